// How the saver's module-wide globals are written: once, in a list in their
// module's header that gives each one's type, name and start value.
//
//   #define SCANNER_GLOBALS(X) X(char[QUOTE_SIZE], szQuote, {}) X(INT, iQuoteCnt, 0) ...
//   SCANNER_GLOBALS(DECLARE_GLOBAL)   in the header
//   SCANNER_GLOBALS(DEFINE_GLOBAL)    in the module's source
//
// written one global a line, each with its comment in /* */ (a // comment
// would swallow the line after it).
//
// The tests set every global of every list back to its start value before
// each case (tests/saver_state.h), so a global in a list never leaks from one
// case into the next, and a check holds the saver's objects to the lists.
// An array's type is written whole (char[22]): type_identity_t lets it stand
// before the name, which gives the same declaration as char name[22].
#pragma once

#include <type_traits>

#define DECLARE_GLOBAL(type, name, start) extern std::type_identity_t<type> name;
#define DEFINE_GLOBAL(type, name, start) std::type_identity_t<type> name = start;
