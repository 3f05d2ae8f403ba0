// Procedure instances and exported entry points. The layer calls the
// program's procedures directly, so an instance is the procedure itself
// (none only when a test makes one fail).
#include "platform/kernel/procinst.h"

#include <cstdint>

#include "platform/kernel/api.h"
#include "platform/kernel/exports.h"
#include "platform/seams.h"

namespace win16 {
namespace procinst {
namespace {

// The module handle that stands for the pen extension when a test makes one present.
constexpr HMODULE kPenModule = 0x7E57;

FARPROC PenRegisterApp() {
  seams::Seams* s = seams::Current();
  return s ? s->PenRegisterApp() : nullptr;
}

}  // namespace

HMODULE PenModule() { return PenRegisterApp() ? kPenModule : 0; }

}  // namespace procinst

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
  return seams::Fails(seams::Call::MakeProcInstance) ? nullptr : proc;
}
void FreeProcInstance(FARPROC) {}

namespace procinst {
namespace {

// An entry named by ordinal: MAKEINTRESOURCE(n), or the text "#n".
bool Ordinal(LPCSTR name, WORD* ordinal) {
  const auto bits = reinterpret_cast<uintptr_t>(name);
  if (bits <= 0xFFFF) {
    *ordinal = static_cast<WORD>(bits);
    return true;
  }
  if (name[0] != '#' || name[1] == '\0') return false;
  uint32_t value = 0;
  for (const char* p = name + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint32_t>(*p - '0');
    if (value > 0xFFFF) return false;
  }
  *ordinal = static_cast<WORD>(value);
  return true;
}

FARPROC ProgramExport(LPCSTR name) {
  using exports::kModuleExportCount;
  using exports::kModuleExports;
  WORD ordinal = 0;
  const bool byOrdinal = Ordinal(name, &ordinal);
  for (size_t i = 0; i < kModuleExportCount; ++i) {
    const exports::ExportEntry& entry = kModuleExports[i];
    if (byOrdinal ? entry.ordinal == ordinal : lstrcmpi(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}

}  // namespace
}  // namespace procinst

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == 0 || !name) return nullptr;
  if (module == exports::kProgramModule) return procinst::ProgramExport(name);
  if (module != procinst::PenModule()) return nullptr;
  // The pen extension is only ever asked for one entry, by name.
  if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return nullptr;
  return lstrcmpi(name, "RegisterPenApp") == 0 ? procinst::PenRegisterApp() : nullptr;
}

}  // namespace win16
