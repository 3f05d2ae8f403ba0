// The resource script as a model: what the statements of the script define.
//
// Statements come in two forms, both found through one table keyed by their
// keyword: those that begin with it (STRINGTABLE ...) and named resources that
// give an identifier first (<id> KEYWORD ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rc/lexer.h"

namespace marvisto::rc {

struct StringEntry {
  uint16_t id = 0;
  std::string text;  // bytes as the program sees them
  int line = 0;      // where the script defines it
};

struct Script {
  std::vector<StringEntry> strings;  // in script order; ids are unique
};

// Throws Error at the first fault of the script.
Script Parse(std::string_view source);

}  // namespace marvisto::rc
