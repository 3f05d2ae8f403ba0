// Procedure instances and exported entry points. The layer calls the
// program's procedures directly, so an instance is the procedure itself
// (none only when a test makes one fail).
#include "platform/kernel/procinst.h"

#include <cstdint>

#include "platform/kernel/api.h"
#include "platform/kernel/exports.h"

namespace win16 {
namespace procinst {
namespace {

struct State {
  bool failAll = false;  // every instance fails
  bool penExtension = false;
  FARPROC registerPenApp = nullptr;
  int failSkip = -1;  // instances still made before one fails; -1: none fails
};

State& state() {
  static State s;
  return s;
}

// The module handle that stands for the pen extension when a test installs one.
constexpr HMODULE kPenModule = 0x7E57;

}  // namespace

void SetPenExtension(FARPROC registerPenApp) {
  state().penExtension = registerPenApp != nullptr;
  state().registerPenApp = registerPenApp;
}

HMODULE PenModule() { return state().penExtension ? kPenModule : 0; }

void FailMake(int skip) { state().failSkip = skip; }
void FailEvery(bool fail) { state().failAll = fail; }

void Reset() { state() = State{}; }

}  // namespace procinst

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
  if (procinst::state().failAll) return nullptr;
  int& skip = procinst::state().failSkip;
  if (skip == 0) {
    skip = -1;
    return nullptr;
  }
  if (skip > 0) --skip;
  return proc;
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
  return lstrcmpi(name, "RegisterPenApp") == 0 ? procinst::state().registerPenApp : nullptr;
}

}  // namespace win16
