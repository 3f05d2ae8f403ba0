// A module-definition (.def) file as a model: the module's name and
// description, its load options, and the entry points it exports.
//
// Statements, each found through one table keyed by its keyword:
//   NAME <module> [WINDOWAPI|WINDOWCOMPAT|NOTWINDOWCOMPAT]   or   LIBRARY <module>
//   DESCRIPTION '<text>'
//   EXETYPE WINDOWS
//   STUB '<file>'
//   CODE <attributes>            DATA <attributes>
//   HEAPSIZE <bytes>             STACKSIZE <bytes>
//   PROTMODE
//   EXPORTS { <name> [=<internal>] @<ordinal> [RESIDENTNAME] [NODATA] [<words>] }
// Every export needs an ordinal here: the generated table is the module's
// entry table, and the program's callbacks are exported by ordinal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::rc {

struct ExportDef {
  std::string name;           // as exported
  std::string internalName;  // the program's procedure; `name` unless renamed with '='
  uint16_t ordinal = 0;
  bool residentName = false;
  bool noData = false;
  int line = 0;
};

struct ModuleDefinition {
  std::string name;  // from NAME, or LIBRARY when `library`
  bool library = false;
  int nameLine = 0;
  std::string description;  // empty when none
  std::string exeType;     // "WINDOWS", or empty when none
  std::string stub;
  std::vector<std::string> codeAttributes;  // upper case, as given
  std::vector<std::string> dataAttributes;
  std::optional<uint16_t> heapSize;
  std::optional<uint16_t> stackSize;
  bool protectedMode = false;
  std::vector<ExportDef> exports;  // in file order
};

// Throws Error at the first fault of the file.
ModuleDefinition ParseModuleDefinition(std::string_view source);

// The C++ source of platform/kernel/exports.h's tables. Each address names
// its procedure, so the headers in `includes` must declare every one; a
// missing procedure is then a compile error. `sourceName` appears only in
// the header comment.
std::string EmitExportsCpp(const ModuleDefinition& module, std::string_view sourceName,
                           const std::vector<std::string>& includes);

}  // namespace win16::rc
