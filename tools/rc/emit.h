// C++ source for a compiled script: the tables of platform/kernel/resources.h.
#pragma once

#include <string>
#include <string_view>

#include "tools/rc/parser.h"

namespace win16::rc {

// A C++ string literal that holds exactly these bytes. Anything outside
// printable ASCII, and the quote, backslash and question mark, is written as a
// three-digit octal escape, so no following character can extend it.
std::string CppStringLiteral(std::string_view bytes);

// The whole generated file; `sourceName` appears only in its header comment.
// Every table is sorted by id so that look-ups can bisect; an empty one is a
// null pointer, as C++ has no zero-length arrays.
std::string EmitCpp(const Script& script, std::string_view sourceName);

}  // namespace win16::rc
