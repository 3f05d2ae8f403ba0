// The resource script as a model: what the statements of the script define.
//
// Statements come in two forms, both found through one table keyed by their
// keyword: those that begin with it (STRINGTABLE ...) and named resources that
// give an identifier first (<id> KEYWORD ...).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rc/lexer.h"

namespace win16::rc {

struct StringEntry {
  uint16_t id = 0;
  std::string text;  // bytes as the program sees them
  int line = 0;      // where the script defines it
};

// One control of a dialog, with its statement's default style folded in.
struct ControlEntry {
  int16_t id = 0;          // ids above 32767 keep their 16-bit pattern (65535 is -1)
  std::string className;  // upper case
  std::string text;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  int line = 0;
};

struct DialogEntry {
  uint16_t id = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;    // empty when none
  std::string fontName;  // empty when none
  uint16_t pointSize = 0;
  std::vector<ControlEntry> controls;  // in template order
  int line = 0;
};

struct IconEntry {
  uint16_t id = 0;
  std::string file;   // as the script names it
  std::string bytes;  // the whole .ico file
  int line = 0;
};

// A name that #define gives a number.
struct NameEntry {
  std::string name;
  uint32_t value = 0;
  std::string file;  // the included file that defines it; empty for the script itself
  int line = 0;
};

struct Script {
  // In script order; ids are unique within each kind.
  std::vector<StringEntry> strings;
  std::vector<DialogEntry> dialogs;
  std::vector<IconEntry> icons;
  std::vector<NameEntry> names;  // in the order they were first defined
};

// Gives the bytes of a file that the script names, such as an icon. On failure
// returns false and says why.
using FileReader =
    std::function<bool(const std::string& name, std::string& bytes, std::string& why)>;

// Throws Error at the first fault of the script. Without a reader, a statement
// that names a file is a fault.
Script Parse(std::string_view source, const FileReader& readFile = {});

}  // namespace win16::rc
