// The compiled resources of the program, as the resource compiler emits them
// (tools/rc). Each table is sorted by identifier so look-ups can bisect.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win16::res {

struct StringResource {
  uint16_t id;
  uint16_t length;   // bytes, without the terminating NUL
  const char* text;  // Windows-1252 bytes, NUL-terminated
};

// One instance per module. Fields added for further resource kinds (dialogs,
// icons) are zero in a table that was generated before they existed.
struct ResourceTables {
  const StringResource* strings;
  size_t string_count;
};

// Defined by the generated source of resources/marvisto.rc.
extern const ResourceTables kModuleResources;

// The string with this identifier, or nullptr.
const StringResource* FindString(uint16_t id);

// The same look-up in any table sorted by id (the module's, or one of a test).
const StringResource* FindString(const ResourceTables& tables, uint16_t id);

}  // namespace win16::res
