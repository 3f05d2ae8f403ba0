// The program's module identity and exported entry points, as the resource
// compiler emits them from resources/marvisto.def (marvisto_rc --def). The
// generated source is part of the saver, because its addresses name the
// saver's callbacks; the layer only reads the table, as it reads the compiled
// resources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16.h"

namespace win16::exports {

struct ExportEntry {
  uint16_t ordinal;
  const char* name;  // the exported name, as the module-definition file spells it
  FARPROC address;
};

// The program's instance handle, which also names its module in GetProcAddress.
inline constexpr HMODULE kProgramModule = 1;

// Only a procedure can be exported: any other kind of name fails to compile
// in the generated table instead of becoming a bogus address.
template <typename R, typename... Args>
constexpr auto Callback(R (*proc)(Args...)) {
  return proc;
}

// C linkage keeps the symbol names plain, so the build can ask the linker to
// keep the table (see the top-level CMakeLists.txt) whatever links the layer.
extern "C" {
// Sorted by ordinal. There is always at least one element; only the first
// kModuleExportCount are entries.
extern const ExportEntry kModuleExports[];
extern const size_t kModuleExportCount;
extern const char kModuleName[];         // NAME
extern const char kModuleDescription[];  // DESCRIPTION; "" when the file gives none
}

}  // namespace win16::exports
