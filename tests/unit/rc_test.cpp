// The resource compiler: scripts in, generated tables out, faults with their line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/styles.h"
#include "tools/rc/emit.h"
#include "tools/rc/ico_format.h"
#include "tools/rc/lexer.h"
#include "tools/rc/parser.h"
#include "tools/rc/style_names.h"
#include "tests/rc_tool_fixture.h"
#include "tests/table.h"

namespace {

namespace fs = std::filesystem;
namespace rc = win16::rc;

using Strings = std::vector<std::pair<uint16_t, std::string>>;

// The -1 for a character outside 0..7 lets the caller test three digits by sign alone, before it
// combines them into a byte.
int OctalDigit(char c) { return (c >= '0' && c <= '7') ? c - '0' : -1; }

// Reads back a literal the way the emitter promises to write it: printable
// ASCII, with quote, backslash, '?' and every other byte as a three-digit
// octal escape. Anything else is a fault of the emitter.
std::optional<std::string> DecodeEmittedLiteral(std::string_view literal) {
  // The size test has to come first: a lone quote is both front and back of its string, and the
  // substr below would then subtract 2 from 1 and wrap around.
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  literal = literal.substr(1, literal.size() - 2);
  std::string bytes;
  // Walks the text between the quotes byte by byte. An escape consumes four characters and yields
  // one byte, so the result can be shorter than the literal.
  for (size_t i = 0; i < literal.size(); ++i) {
    const char c = literal[i];
    if (c == '\\') {
      // The third digit sits at i + 3 and must still lie inside the text. For \101 alone the size
      // is 4 and i is 0, so 3 >= 4 is false and the digits are read; with \10 the size is 3 and
      // the literal is refused.
      if (i + 3 >= literal.size()) return std::nullopt;
      const int a = OctalDigit(literal[i + 1]);
      const int b = OctalDigit(literal[i + 2]);
      const int d = OctalDigit(literal[i + 3]);
      // A first digit above 3 would give more than a byte: \377 is 3*64 + 7*8 + 7 = 255, while
      // \400 would be 256.
      if (a < 0 || b < 0 || d < 0 || a > 3) return std::nullopt;
      // For \101 the sum is 1*64 + 0*8 + 1 = 65, the letter A.
      bytes += static_cast<char>(a * 64 + b * 8 + d);
      // Moves to the last digit of the escape; the loop's own increment then steps past it.
      i += 3;
    } else if (c < 0x20 || c > 0x7E || c == '"' || c == '?') {
      // Reached by a raw byte that had to be escaped. Where char is signed, bytes from 0x80 up are
      // negative and fall under the < 0x20 test; where it is unsigned, the > 0x7E test catches
      // them. A bare '?' is refused because two of them can begin a trigraph.
      return std::nullopt;
    } else {
      bytes += c;
    }
  }
  // The result may hold NUL bytes, so callers must compare it as a std::string with its size and
  // not as a C string.
  return bytes;
}

// The rows of the generated string table, in the order they were written,
// checked against their length fields.
Strings EmittedStrings(const std::string& cpp) {
  // One row per line, as in `    {7, 3, "abc"},`: id, byte count, literal. The greedy .* runs to
  // the last quote before the closing brace, so a stray quote inside the text ends up in the
  // captured literal and is refused by DecodeEmittedLiteral.
  static const std::regex kRow(R"(^    \{(\d+), (\d+), (".*")\},$)");
  Strings rows;
  std::istringstream lines(cpp);
  std::string line;
  // Lines outside the string table are skipped, so the other tables and declarations of the
  // generated file don't disturb the reading.
  bool inTable = false;
  while (std::getline(lines, line)) {
    // Searched for anywhere in the line, because other words of the declaration may stand before
    // the type name.
    if (line.find("StringResource kStrings[] = {") != std::string::npos) {
      inTable = true;
    } else if (inTable && line == "};") {
      inTable = false;
    } else if (inTable) {
      std::smatch m;
      if (!std::regex_match(line, m, kRow)) {
        // ADD_FAILURE records the fault and goes on, so one bad row doesn't hide the others. The
        // ASSERT macros can't be used here, as they return without a value and the function has to
        // return its rows.
        ADD_FAILURE() << "unexpected table line: " << line;
        continue;
      }
      const std::optional<std::string> text = DecodeEmittedLiteral(m[3].str());
      if (!text) {
        ADD_FAILURE() << "literal breaks the escaping rules: " << m[3].str();
        continue;
      }
      // The length field counts the bytes after decoding, not the characters of the literal:
      // "\101" has to be written with length 1. Embedded NUL bytes count too.
      EXPECT_EQ(std::stoul(m[2].str()), text->size()) << "length field of id " << m[1].str();
      rows.emplace_back(static_cast<uint16_t>(std::stoul(m[1].str())), *text);
    }
  }
  // Holds as well when no table was found at all: inTable was then never set, and the empty result
  // matches a script without strings.
  EXPECT_FALSE(inTable) << "string table not closed";
  return rows;
}

// Runs the whole path in one step: parse the script, emit the C++ text, read the string rows back
// out of that text. An rc::Error from the parser passes through to the caller, which has to catch
// it to report the line.
Strings Compile(const std::string& source) {
  return EmittedStrings(rc::EmitCpp(rc::Parse(source), "test.rc"));
}

// A script that has to compile, with the strings expected in the generated table.
struct GoodScript {
  const char* name;
  std::string source;
  Strings expected;  // sorted by id
};

// Each row is compiled inside its own try block, so a script that is wrongly refused is reported
// with its line and the rows after it still run.
TEST(ResourceCompiler, CompilesGoodScripts) {
  // Some rows turn on where an escape stops. \0101 is the octal escape \010 (a backspace) followed
  // by the digit 1, and \x414 is \x41 (A) followed by 4. The expected texts that hold a NUL are
  // built with an explicit length of 6, since a plain C string would end at the NUL. Ids are
  // compared by value, so 0x1aU comes out as 26 and sorts between 16 and 65535.
  const GoodScript rows[] = {
      {"begin-end", "STRINGTABLE\nBEGIN\n    1, \"one\"\nEND\n", {{1, "one"}}},
      {"braces, no commas", "STRINGTABLE { 1 \"a\" 2 \"b\" }", {{1, "a"}, {2, "b"}}},
      {"BEGIN closed by a brace", "STRINGTABLE BEGIN 3 \"c\" }", {{3, "c"}}},
      {"memory options", "STRINGTABLE DISCARDABLE PRELOAD moveable Pure\nBEGIN 7, \"x\" END",
       {{7, "x"}}},
      {"keywords in any case", "stringtable begin 1 \"a\" End", {{1, "a"}}},
      {"hex, decimal and suffixed ids",
       "STRINGTABLE BEGIN 0x10, \"h\" 0XFFFF \"top\" 0 \"zero\" 10L \"ten\" 0x1aU \"u\" END",
       {{0, "zero"}, {10, "ten"}, {16, "h"}, {26, "u"}, {65535, "top"}}},
      {"simple escapes", R"(STRINGTABLE BEGIN 1 "\n\t\r\\\"\a\b\f\v\'\?" END)",
       {{1, "\n\t\r\\\"\a\b\f\v'?"}}},
      {"octal escapes take at most three digits", R"(STRINGTABLE BEGIN 1 "\101\0\7\0101\377" END)",
       {{1, std::string("A\0\a\b1\xff", 6)}}},
      {"hex escapes take at most two digits", R"(STRINGTABLE BEGIN 1 "\x41\x4a\xfF\x0\x414" END)",
       {{1, std::string("AJ\xff\0A4", 6)}}},
      {"doubled quote", R"(STRINGTABLE BEGIN 1 "say ""hi""" 2 """" END)",
       {{1, "say \"hi\""}, {2, "\""}}},
      {"adjacent literals join, across lines and comments",
       "STRINGTABLE BEGIN 1 \"ab\" \"cd\"\n   /* between */ \"ef\" // end\n \"\" \"g\" END",
       {{1, "abcdefg"}}},
      {"comments everywhere",
       "// leading\n/* multi\nline */ STRINGTABLE /* x */ BEGIN // 1 \"no\"\n"
       " 1 \"a/*not a comment*/ // nor this\" /**/END//",
       {{1, "a/*not a comment*/ // nor this"}}},
      {"sorted by id",
       "STRINGTABLE BEGIN 30 \"c\" 2 \"b\" 65535 \"z\" 0 \"a\" 1000 \"m\" END",
       {{0, "a"}, {2, "b"}, {30, "c"}, {1000, "m"}, {65535, "z"}}},
      {"tables merge", "STRINGTABLE BEGIN 9 \"nine\" END\nSTRINGTABLE { 4 \"four\" }",
       {{4, "four"}, {9, "nine"}}},
      {"empty text and raw tab", "STRINGTABLE BEGIN 1 \"\" 2 \"a\tb\" END", {{1, ""}, {2, "a\tb"}}},
      {"CRLF lines", "STRINGTABLE\r\nBEGIN\r\n 1, \"x\"\r\nEND\r\n", {{1, "x"}}},
      {"empty table", "STRINGTABLE BEGIN END", {}},
      {"nothing but comments", "// nothing\n/* here */\n", {}},
  };
  for (const GoodScript& row : rows) {
    // Adds the row's name to the failures below it, including those recorded inside
    // EmittedStrings, which doesn't know the row.
    SCOPED_TRACE(row.name);
    try {
      EXPECT_EQ(Compile(row.source), row.expected);
    } catch (const rc::Error& e) {
      ADD_FAILURE() << "line " << e.line() << ": " << e.what();
    }
  }
}

// Puts all 256 byte values into one string as hex escapes and expects the same bytes back from the
// generated literal, so the reading of escapes and the emitter's own escaping are checked against
// each other.
TEST(ResourceCompiler, EveryByteRoundTrips) {
  std::string source = "STRINGTABLE BEGIN 1 \"";
  std::string all;
  for (int b = 0; b < 256; ++b) {
    char escape[8];
    // Two digits are written even for small values, because the lexer takes at most two: \x0
    // before a hex digit would swallow it. The text is four characters and the closing NUL, five
    // of the eight bytes of the buffer.
    std::snprintf(escape, sizeof escape, "\\x%02x", b);
    source += escape;
    all += static_cast<char>(b);
  }
  // Digits after an escaped byte must stay digits in the generated literal.
  source += "\" 2 \"\\0012\\?\\?=\" END";
  EXPECT_EQ(Compile(source), (Strings{{1, all}, {2, "\0012\?\?="}}));
}

// The tables object has to be defined even when the script holds nothing, or code that refers to
// kModuleResources would fail to link.
TEST(ResourceCompiler, ScriptWithoutStringsStillDefinesTheTables) {
  const std::string cpp = rc::EmitCpp(rc::Parse("STRINGTABLE { }"), "x.rc");
  EXPECT_NE(cpp.find("#include \"platform/kernel/resources.h\""), std::string::npos);
  EXPECT_NE(cpp.find("const win16::res::ResourceTables win16::res::kModuleResources = {"),
            std::string::npos);
  EXPECT_EQ(cpp.find("kStrings"), std::string::npos) << "a zero-length array is not C++";
}

// A script that has to be refused, with the line and part of the message that the rc::Error must
// carry.
struct BadScript {
  const char* name;
  std::string source;
  int line;
  const char* message;  // contained in the error
};

TEST(ResourceCompiler, ReportsEachFaultAtItsLine) {
  const BadScript rows[] = {
      {"unknown statement", "\n\nFOO 1\n", 3, "expected a statement, found 'FOO'"},
      {"misspelt keyword", "STRINGTALBE DISCARDABLE\nBEGIN END", 1,
       "expected a statement, found 'STRINGTALBE'"},
      {"resource type not known", "\n2003 MENU 0, 0, 10, 10\n", 2,
       "unknown resource type 'MENU'"},
      {"entry outside a table", "\n1000, \"x\"\n", 2, "expected a statement, found number 1000"},
      {"stray END", "STRINGTABLE BEGIN END\nEND\n", 2, "expected a statement, found 'END'"},
      {"stray string", "\"abc\"", 1, "expected a statement, found a string"},
      {"unterminated string", "STRINGTABLE\nBEGIN\n 1, \"abc\nEND\n", 3,
       "unterminated string literal"},
      {"unterminated string at the end", "STRINGTABLE\nBEGIN\n 1, \"abc", 3,
       "unterminated string literal"},
      {"backslash ends the line", "STRINGTABLE BEGIN\n 1 \"abc\\\n\" END", 2,
       "unterminated string literal"},
      {"unterminated comment", "STRINGTABLE\n/* open\n\n", 2, "unterminated comment"},
      {"missing END", "STRINGTABLE\nBEGIN\n 1 \"a\"\n\n", 2, "no END"},
      {"missing BEGIN", "STRINGTABLE\n 1 \"a\"\nEND", 2,
       "expected BEGIN after STRINGTABLE, found number 1"},
      {"nothing after STRINGTABLE", "\nSTRINGTABLE\n", 2,
       "expected BEGIN after STRINGTABLE, found end of file"},
      {"unknown option", "STRINGTABLE DISCARDBLE\nBEGIN END", 1,
       "unknown STRINGTABLE option 'DISCARDBLE'"},
      {"duplicate id", "STRINGTABLE\nBEGIN\n 5 \"a\"\n 0x5 \"b\"\nEND", 4,
       "duplicate string id 5 (first defined on line 3)"},
      {"duplicate id across tables", "STRINGTABLE { 7 \"a\" }\n\nSTRINGTABLE { 7 \"b\" }", 3,
       "duplicate string id 7 (first defined on line 1)"},
      {"id above 65535", "STRINGTABLE BEGIN\n\n65536 \"a\" END", 3,
       "string id 65536 is out of range 0..65535"},
      {"hex id above 65535", "STRINGTABLE BEGIN\n0x10000 \"a\" END", 2,
       "string id 0x10000 is out of range 0..65535"},
      {"number beyond 32 bits", "STRINGTABLE BEGIN\n4294967296 \"a\" END", 2,
       "number does not fit in 32 bits"},
      {"negative id", "STRINGTABLE BEGIN\n-1, \"a\" END", 2,
       "expected a string id or END, found '-'"},
      {"name as id", "STRINGTABLE BEGIN\nIDS_X, \"a\" END", 2,
       "expected a string id or END, found 'IDS_X'"},
      {"stray comma after the text", "STRINGTABLE BEGIN\n1 \"a\",\n2 \"b\" END", 2,
       "expected a string id or END, found ','"},
      {"text missing", "STRINGTABLE BEGIN\n1,\n\nEND", 4,
       "expected the text of string 1, found 'END'"},
      {"two commas", "STRINGTABLE BEGIN\n1,, \"a\" END", 2,
       "expected the text of string 1, found ','"},
      {"non-ASCII byte in a literal", "STRINGTABLE BEGIN\n1 \"caf\xC3\xA9\" END", 2,
       "non-ASCII byte 0xC3 in a string literal"},
      {"control byte in a literal", "STRINGTABLE BEGIN\n\n1 \"a\x01\" END", 3,
       "control character 0x01 in a string literal"},
      {"stray character", "\n$X 1\n", 2, "stray '$'"},
      {"stray byte", "STRINGTABLE BEGIN \xC3\xA9 END", 1, "stray byte 0xC3"},
      {"unknown escape", "STRINGTABLE BEGIN\n1 \"\\q\" END", 2, "unknown escape sequence \\q"},
      {"octal escape beyond a byte", "STRINGTABLE BEGIN\n1 \"\\777\" END", 2,
       "octal escape is larger than one byte"},
      {"\\x without digits", "STRINGTABLE BEGIN\n1 \"\\xg\" END", 2, "\\x without hex digits"},
      {"malformed number", "STRINGTABLE BEGIN\n12abc \"a\" END", 2, "malformed number '12abc'"},
      {"hex prefix alone", "STRINGTABLE BEGIN\n0x \"a\" END", 2, "malformed number '0x'"},
      {"lines counted through comments", "/*\n\n*/ // x\n\nFOO", 5,
       "expected a statement, found 'FOO'"},
      {"text longer than 65535 bytes",
       "STRINGTABLE BEGIN\n1 \"" + std::string(65535, 'a') + "\" \"b\" END", 2,
       "the text of string 1 is longer than 65535 bytes"},
  };
  // Parse throws at the first fault, so each script tests a single one. A row with two faults
  // would check just the earlier.
  for (const BadScript& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // Parsing alone has to find the fault; nothing is emitted in this test.
      rc::Parse(row.source);
      ADD_FAILURE() << "accepted";
    } catch (const rc::Error& e) {
      EXPECT_EQ(e.line(), row.line) << e.what();
      // The message is matched as a part of the text, so the words around it may change without
      // touching the table. The line is checked separately and exactly.
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

// ---- Dialogs ----------------------------------------------------------------

using namespace win16;  // style names, as the scripts write them

// The bits that the control statements in these tables start from, CONTROL with style 0 included.
// NOT WS_VISIBLE in a script takes one of them away again.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// The style of a dialog whose script has no STYLE statement. Its value is 0x80880000, which the
// test of the emitted dialog table expects in that form.
constexpr uint32_t kDialogDefault = WS_POPUP | WS_BORDER | WS_SYSMENU;

// A control or dialog as the test states it, with the fields the model keeps.
struct Control {
  // Holds the 16-bit pattern read as a signed number: a script's 65535 is kept as -1 and 32768 as
  // -32768.
  int id;
  // In upper case, whatever the script wrote: "Foo" becomes FOO and the bare name static becomes
  // STATIC.
  std::string className;
  std::string text;
  uint32_t style;
  int x, y, cx, cy;
  // Compares all fields, so a field added to the struct takes part in the comparison at once. The
  // tables fill the struct by position, which makes the order of the fields matter too.
  bool operator==(const Control&) const = default;
};

// Filled by position in the tables below: id, style, extended style, position, size, caption,
// font, point size, controls. Swapping two fields of like type would still compile and change the
// meaning of the rows.
struct Dialog {
  int id;
  uint32_t style;
  uint32_t exStyle;
  int x, y, cx, cy;
  std::string caption;
  // Empty, with pointSize 0, when the script has no FONT statement.
  std::string fontName;
  int pointSize;
  // In the order of the script; the comparison of vectors depends on it.
  std::vector<Control> controls;
  bool operator==(const Dialog&) const = default;
};

// Used by gtest to print both sides when a comparison fails. It has to be in the namespace of
// Control, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Control& c) {
  // std::hex stays set on the stream, so std::dec has to follow the style or the position and size
  // would print in hex.
  return os << "{" << c.id << " " << c.className << " \"" << c.text << "\" 0x" << std::hex
            << c.style << std::dec << " " << c.x << "," << c.y << " " << c.cx << "x" << c.cy << "}";
}

std::ostream& operator<<(std::ostream& os, const Dialog& d) {
  os << "{dialog " << d.id << " 0x" << std::hex << d.style << " ex 0x" << d.exStyle << std::dec
     << " " << d.x << "," << d.y << " " << d.cx << "x" << d.cy << " \"" << d.caption << "\" \""
     << d.fontName << "\" " << d.pointSize << "\n";
  // Puts the controls on lines of their own, so that a difference in a long dialog is easy to find
  // in the output.
  for (const Control& c : d.controls) os << "    " << c << "\n";
  return os << "}";
}

// Copies the parser's model into the plain structs above, which can be compared and printed. Both
// the dialogs and their controls keep the order in which the parser holds them; nothing is sorted
// here.
std::vector<Dialog> Dialogs(const rc::Script& script) {
  std::vector<Dialog> out;
  for (const rc::DialogEntry& d : script.dialogs) {
    // The values go in by position and have to follow the order of the fields in Dialog. The
    // controls start empty and are added by the inner loop.
    Dialog dialog{d.id, d.style,   d.exStyle,  d.x,          d.y, d.cx,
                  d.cy, d.caption, d.fontName, d.pointSize, {}};
    for (const rc::ControlEntry& c : d.controls) {
      dialog.controls.push_back(Control{c.id, c.className, c.text, c.style, c.x, c.y, c.cx, c.cy});
    }
    out.push_back(std::move(dialog));
  }
  return out;
}

// A script of dialogs that has to parse, with the model expected from it.
struct GoodDialogScript {
  const char* name;
  std::string source;
  std::vector<Dialog> expected;  // in script order
};

TEST(ResourceCompiler, CompilesGoodDialogs) {
  // Styles are worked out bit by bit. WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so
  // WS_CAPTION | NOT WS_BORDER leaves WS_DLGFRAME, and a plain 0x100 is DS_NOIDLEMSG. A control's
  // style is OR-ed into its statement's default, and NOT clears bits of that default, while STYLE
  // replaces the dialog's default altogether. FONT adds DS_SETFONT on whichever side of STYLE it
  // stands. An ICON given by number gets its text as "#100".
  const GoodDialogScript rows[] = {
      {"no statements: the default style",
       "1 DIALOG 0, 0, 10, 20\nBEGIN\nEND\n",
       {{1, kDialogDefault, 0, 0, 0, 10, 20, "", "", 0, {}}}},
      {"FONT alone adds DS_SETFONT to the default",
       "2 DIALOG 1, 2, 3, 4 FONT 8, \"Helv\" BEGIN END",
       {{2, kDialogDefault | DS_SETFONT, 0, 1, 2, 3, 4, "", "Helv", 8, {}}}},
      {"STYLE replaces the default; FONT before it still sets DS_SETFONT",
       "3 DIALOG 0, 0, 5, 5\nFONT 10, \"MS Sans \" \"Serif\"\nSTYLE WS_POPUP | WS_CAPTION\n"
       "BEGIN END",
       {{3, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 5, 5, "", "MS Sans Serif", 10, {}}}},
      {"NOT, numbers and every style family in STYLE and EXSTYLE",
       "4 DIALOG 0, 0, 5, 5\nSTYLE WS_POPUP | WS_CAPTION | NOT WS_BORDER | 0x100 | DS_MODALFRAME\n"
       "EXSTYLE WS_EX_TOPMOST | 0x20 | NOT WS_EX_TRANSPARENT\nBEGIN END",
       {{4,
         WS_POPUP | WS_DLGFRAME | DS_NOIDLEMSG | DS_MODALFRAME,
         WS_EX_TOPMOST,
         0,
         0,
         5,
         5,
         "",
         "",
         0,
         {}}}},
      {"NOT of a bit never set, and a leading NOT",
       "5 DIALOG 0, 0, 5, 5 STYLE NOT WS_VISIBLE | WS_CHILD BEGIN END",
       {{5, WS_CHILD, 0, 0, 0, 5, 5, "", "", 0, {}}}},
      {"braces, keywords in any case, options in any order, memory options",
       "6 dialog discardable preload -1, -2, 300, 200 caption \"Tit\" \"le\" style WS_POPUP "
       "Font 9, \"Helv\" { }",
       {{6, WS_POPUP | DS_SETFONT, 0, -1, -2, 300, 200, "Title", "Helv", 9, {}}}},
      {"each control statement's defaults",
       "7 DIALOG 0, 0, 100, 100\nBEGIN\n"
       "  LTEXT \"l\", 1, 1, 2, 3, 4\n"
       "  RTEXT \"r\", 2, 1, 2, 3, 4\n"
       "  CTEXT \"c\", 3, 1, 2, 3, 4\n"
       "  PUSHBUTTON \"p\", 4, 1, 2, 3, 4\n"
       "  DEFPUSHBUTTON \"d\", 5, 1, 2, 3, 4\n"
       "  GROUPBOX \"g\", 6, 1, 2, 3, 4\n"
       "  CHECKBOX \"k\", 7, 1, 2, 3, 4\n"
       "  AUTOCHECKBOX \"a\", 8, 1, 2, 3, 4\n"
       "  EDITTEXT 9, 1, 2, 3, 4\n"
       "  ICON \"i\", 10, 1, 2\n"
       "  CONTROL \"x\", 11, \"Foo\", 0, 1, 2, 3, 4\n"
       "END\n",
       {{7,
         kDialogDefault,
         0,
         0,
         0,
         100,
         100,
         "",
         "",
         0,
         {
             {1, "STATIC", "l", kChild | SS_LEFT | WS_GROUP, 1, 2, 3, 4},
             {2, "STATIC", "r", kChild | SS_RIGHT | WS_GROUP, 1, 2, 3, 4},
             {3, "STATIC", "c", kChild | SS_CENTER | WS_GROUP, 1, 2, 3, 4},
             {4, "BUTTON", "p", kChild | WS_TABSTOP | BS_PUSHBUTTON, 1, 2, 3, 4},
             {5, "BUTTON", "d", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 1, 2, 3, 4},
             {6, "BUTTON", "g", kChild | BS_GROUPBOX, 1, 2, 3, 4},
             {7, "BUTTON", "k", kChild | WS_TABSTOP | BS_CHECKBOX, 1, 2, 3, 4},
             {8, "BUTTON", "a", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 1, 2, 3, 4},
             {9, "EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_LEFT, 1, 2, 3, 4},
             {10, "STATIC", "i", kChild | SS_ICON, 1, 2, 0, 0},
             {11, "FOO", "x", kChild, 1, 2, 3, 4},
         }}}},
      {"a given style is OR-ed into the default, NOT clears from it",
       "8 DIALOG 0, 0, 100, 100\nBEGIN\n"
       "  LTEXT \"a\", 1, 0, 0, 9, 9, NOT WS_GROUP | SS_NOPREFIX\n"
       "  EDITTEXT 2, 0, 0, 9, 9, ES_PASSWORD | NOT WS_BORDER | ES_AUTOHSCROLL\n"
       "  PUSHBUTTON \"b\", 3, 0, 0, 9, 9, NOT WS_VISIBLE | WS_DISABLED\n"
       "  DEFPUSHBUTTON \"c\", 4, 0, 0, 9, 9, WS_GROUP\n"
       "  AUTOCHECKBOX \"d\", 5, 0, 0, 9, 9, NOT WS_TABSTOP\n"
       "  GROUPBOX \"e\", 6, 0, 0, 9, 9, 0x8000\n"
       "  ICON \"\", 7, 0, 0, 32, 32, WS_DISABLED\n"
       "  CONTROL \"f\", 8, \"button\", BS_AUTOCHECKBOX | WS_TABSTOP | NOT WS_VISIBLE, 0, 0, 9, 9\n"
       "END\n",
       {{8,
         kDialogDefault,
         0,
         0,
         0,
         100,
         100,
         "",
         "",
         0,
         {
             {1, "STATIC", "a", kChild | SS_LEFT | SS_NOPREFIX, 0, 0, 9, 9},
             {2, "EDIT", "", kChild | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 0, 9, 9},
             {3, "BUTTON", "b", WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 9, 9},
             {4, "BUTTON", "c", kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 9, 9},
             {5, "BUTTON", "d", kChild | BS_AUTOCHECKBOX, 0, 0, 9, 9},
             {6, "BUTTON", "e", kChild | BS_GROUPBOX | 0x8000, 0, 0, 9, 9},
             {7, "STATIC", "", kChild | WS_DISABLED | SS_ICON, 0, 0, 32, 32},
             {8, "BUTTON", "f", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 9, 9},
         }}}},
      {"CONTROL: class upper case, as a string or a bare name, exstyle 0",
       "9 DIALOG 0, 0, 50, 50 {\n"
       "  CONTROL \"\", 1, \"Edit\", ES_LEFT | WS_BORDER, 1, 1, 9, 9, 0\n"
       "  CONTROL \"s\", 2, static, SS_ICON, 2, 2, 0, 0\n"
       "}",
       {{9,
         kDialogDefault,
         0,
         0,
         0,
         50,
         50,
         "",
         "",
         0,
         {
             {1, "EDIT", "", kChild | WS_BORDER, 1, 1, 9, 9},
             {2, "STATIC", "s", kChild | SS_ICON, 2, 2, 0, 0},
         }}}},
      {"ids -1, 65535 and 32768 keep their 16-bit pattern; negative positions",
       "10 DIALOG 0, 0, 50, 50 BEGIN\n"
       "  LTEXT \"a\", -1, -5, -6, 7, 8\n"
       "  LTEXT \"b\", 65535, -32768, 32767, 0, 0\n"
       "  LTEXT \"c\", 32768, 0, 0, 0, 0\n"
       "  LTEXT \"d\", -32768, 0, 0, 0, 0\n"
       "END",
       {{10,
         kDialogDefault,
         0,
         0,
         0,
         50,
         50,
         "",
         "",
         0,
         {
             {-1, "STATIC", "a", kChild | SS_LEFT | WS_GROUP, -5, -6, 7, 8},
             {-1, "STATIC", "b", kChild | SS_LEFT | WS_GROUP, -32768, 32767, 0, 0},
             {-32768, "STATIC", "c", kChild | SS_LEFT | WS_GROUP, 0, 0, 0, 0},
             {-32768, "STATIC", "d", kChild | SS_LEFT | WS_GROUP, 0, 0, 0, 0},
         }}}},
      {"ICON: a name, a number, a size, a size and a style",
       "11 DIALOG 0, 0, 50, 50 BEGIN\n"
       "  ICON \"app\", 1, 1, 2\n"
       "  ICON 100, 2, 3, 4, 16, 16\n"
       "  ICON \"#5\", -1, 5, 6, 0, 0, NOT WS_VISIBLE\n"
       "END",
       {{11,
         kDialogDefault,
         0,
         0,
         0,
         50,
         50,
         "",
         "",
         0,
         {
             {1, "STATIC", "app", kChild | SS_ICON, 1, 2, 0, 0},
             {2, "STATIC", "#100", kChild | SS_ICON, 3, 4, 16, 16},
             {-1, "STATIC", "#5", WS_CHILD | SS_ICON, 5, 6, 0, 0},
         }}}},
      {"texts: escapes, doubled quotes, adjacent literals across lines",
       "12 DIALOG 0, 0, 50, 50 CAPTION \"say \"\"hi\"\"\" BEGIN\n"
       "  LTEXT \"one.  \"\n        \"two\\n\\x41\", 1, 0, 0, 9, 9\n"
       "END",
       {{12,
         kDialogDefault,
         0,
         0,
         0,
         50,
         50,
         "say \"hi\"",
         "",
         0,
         {{1, "STATIC", "one.  two\nA", kChild | SS_LEFT | WS_GROUP, 0, 0, 9, 9}}}}},
      {"several dialogs among strings, in script order; a dialog may share a string's id",
       "STRINGTABLE BEGIN 20 \"s\" END\n20 DIALOG 0, 0, 1, 1 BEGIN END\n"
       "3 DIALOG 0, 0, 2, 2 BEGIN END\n",
       {{20, kDialogDefault, 0, 0, 0, 1, 1, "", "", 0, {}},
        {3, kDialogDefault, 0, 0, 0, 2, 2, "", "", 0, {}}}},
  };
  for (const GoodDialogScript& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // Compares the parsed model and not the generated text, so a failure here points to the
      // parser; the emitted dialog tables have their own test.
      EXPECT_EQ(Dialogs(rc::Parse(row.source)), row.expected);
    } catch (const rc::Error& e) {
      ADD_FAILURE() << "line " << e.line() << ": " << e.what();
    }
  }
}

// The faults of DIALOG and ICON statements. Scripts that name icon files read
// them from this set.
const std::map<std::string, std::string>& TestFiles();

// The counterpart of the loop in ReportsEachFaultAtItsLine for scripts that may name files: it
// passes a reader to Parse, so no file on disk is touched. It calls TestFiles, whose body needs
// helpers that stand further down; hence the declaration above.
void ExpectFaults(const std::vector<BadScript>& rows) {
  // Answers as the parser expects of a FileReader: true with the contents in `bytes`, or false
  // with the reason in `why`. The parser puts the reason into its message, as in "cannot read
  // 'missing.ico': no such test file".
  const rc::FileReader reader = [](const std::string& name, std::string& bytes, std::string& why) {
    const auto it = TestFiles().find(name);
    if (it == TestFiles().end()) {
      why = "no such test file";
      return false;
    }
    bytes = it->second;
    return true;
  };
  for (const BadScript& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      rc::Parse(row.source, reader);
      // Reached when Parse returned normally, which means a faulty script got through.
      ADD_FAILURE() << "accepted";
    } catch (const rc::Error& e) {
      EXPECT_EQ(e.line(), row.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

TEST(ResourceCompiler, ReportsEachDialogFaultAtItsLine) {
  // A left-out number is noticed late, because the numbers after it move up. In `CONTROL "c", 1,
  // "EDIT", 2, 3, 4, 5` the 2 is taken as the style, 3 and 4 as the position and 5 as the width,
  // so the message asks for a comma after the width and names the line of END. Positions have to
  // fit -32768..32767, but ids may go up to 65535, since both the signed and the unsigned reading
  // of 16 bits are accepted for them.
  ExpectFaults({
      {"unknown style name in a control",
       "1 DIALOG 0, 0, 9, 9\nBEGIN\n LTEXT \"a\", 1, 2, 3, 4, 5, WS_FOO\nEND", 3,
       "unknown style name 'WS_FOO' in the style of LTEXT"},
      {"unknown style name in STYLE",
       "1 DIALOG 0, 0, 9, 9\nSTYLE WS_POPUP |\n WS_POPUPP\nBEGIN END", 3,
       "unknown style name 'WS_POPUPP' in the STYLE of dialog 1"},
      {"style names are case-sensitive", "1 DIALOG 0, 0, 9, 9\nEXSTYLE ws_ex_topmost BEGIN END", 2,
       "unknown style name 'ws_ex_topmost' in the EXSTYLE of dialog 1"},
      {"'|' with nothing after it", "1 DIALOG 0, 0, 9, 9\nSTYLE WS_POPUP |\nBEGIN END", 3,
       "expected a style name or number in the STYLE of dialog 1, found 'BEGIN'"},
      {"NOT with nothing after it",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n EDITTEXT 1, 2, 3, 4, 5, NOT | WS_GROUP\nEND", 2,
       "expected a style name or number in the style of EDITTEXT, found '|'"},
      {"two styles without '|' in STYLE",
       "1 DIALOG 0, 0, 9, 9\nSTYLE WS_POPUP\n  WS_CAPTION\nBEGIN END", 3,
       "style name 'WS_CAPTION' here needs a '|' before it"},
      {"two styles without '|' in a control",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n LTEXT \"a\", 1, 2, 3, 4, 5, SS_LEFT WS_GROUP\nEND", 2,
       "style name 'WS_GROUP' here needs a '|' before it"},
      {"missing height of a control", "1 DIALOG 0, 0, 9, 9\nBEGIN\n LTEXT \"a\", 1, 2, 3, 4\nEND",
       4, "expected ',' after the width of LTEXT, found 'END'"},
      {"missing comma", "1 DIALOG 0, 0, 9, 9 BEGIN\n\n EDITTEXT 1 2, 3, 4, 5\nEND", 3,
       "expected ',' after the id of EDITTEXT, found number 2"},
      {"missing text", "1 DIALOG 0, 0, 9, 9 BEGIN\n PUSHBUTTON 1, 2, 3, 4, 5\nEND", 2,
       "expected the text of PUSHBUTTON, found number 1"},
      {"name as a control id",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n DEFPUSHBUTTON \"OK\", IDOK, 1, 2, 3, 4\nEND", 2,
       "expected the id of DEFPUSHBUTTON, found 'IDOK'"},
      {"minus without a number", "1 DIALOG 0, 0, 9, 9 BEGIN\n GROUPBOX \"g\", 1, -, 2, 3, 4\nEND",
       2, "expected the x of GROUPBOX, found ','"},
      {"malformed number", "1 DIALOG 0, 0, 9, 9 BEGIN\n CHECKBOX \"c\", 1, 2, 3x, 4, 5\nEND", 2,
       "malformed number '3x'"},
      {"position beyond 16 bits",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n AUTOCHECKBOX \"c\", 1, 32768, 3, 4, 5\nEND", 2,
       "the x of AUTOCHECKBOX (32768) is out of range -32768..32767"},
      {"negative position beyond 16 bits",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n RTEXT \"c\", 1, 2, -32769, 4, 5\nEND", 2,
       "the y of RTEXT (-32769) is out of range -32768..32767"},
      {"control id beyond 16 bits",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n CTEXT \"c\", 65536, 2, 3, 4, 5\nEND", 2,
       "the id of CTEXT (65536) is out of range -32768..65535"},
      {"missing class of CONTROL",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n CONTROL \"c\", 1, 0, 2, 3, 4, 5\nEND", 2,
       "expected the class of CONTROL, found number 0"},
      {"empty class of CONTROL",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n CONTROL \"c\", 1, \"\", 0, 2, 3, 4, 5\nEND", 2,
       "the class of CONTROL is empty"},
      {"missing style of CONTROL",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n CONTROL \"c\", 1, \"EDIT\", 2, 3, 4, 5\nEND", 3,
       "expected ',' after the width of CONTROL, found 'END'"},
      {"extended style of a control",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n\n CONTROL \"c\", 1, BUTTON, 0, 2, 3, 4, 5, WS_EX_TOPMOST\nEND",
       3, "the extended style of CONTROL must be 0"},
      {"ICON without its id", "1 DIALOG 0, 0, 9, 9 BEGIN\n ICON \"i\"\nEND", 3,
       "expected ',' after the icon name of ICON, found 'END'"},
      {"ICON with a width but no height", "1 DIALOG 0, 0, 9, 9 BEGIN\n ICON \"i\", 1, 2, 3, 4\nEND",
       3, "expected ',' after the width of ICON, found 'END'"},
      {"unknown control statement",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n LTEXT \"a\", 1, 2, 3, 4, 5\n RADIOBUTTON \"r\", 2, 2, 3, 4, "
       "5\nEND",
       3, "expected a control statement or END, found 'RADIOBUTTON'"},
      {"string in place of a control statement",
       "1 DIALOG 0, 0, 9, 9 BEGIN\n \"a\", 1, 2, 3, 4, 5\nEND", 2,
       "expected a control statement or END, found a string"},
      {"missing END", "1 DIALOG 0, 0, 9, 9\nBEGIN\n LTEXT \"a\", 1, 2, 3, 4, 5\n\n", 2,
       "no END for the DIALOG opened here"},
      {"missing BEGIN", "1 DIALOG 0, 0, 9, 9\n LTEXT \"a\", 1, 2, 3, 4, 5\nEND", 2,
       "expected STYLE, EXSTYLE, CAPTION, FONT or BEGIN, found 'LTEXT'"},
      {"unknown dialog statement", "1 DIALOG 0, 0, 9, 9\nMENU 5\nBEGIN END", 2,
       "expected STYLE, EXSTYLE, CAPTION, FONT or BEGIN, found 'MENU'"},
      {"nothing after the size", "\n1 DIALOG 0, 0, 9, 9\n", 2,
       "expected BEGIN after DIALOG, found end of file"},
      {"size incomplete", "1 DIALOG 0, 0, 9\nBEGIN END", 2,
       "expected ',' after the width of DIALOG, found 'BEGIN'"},
      {"size missing", "1 DIALOG\nBEGIN END", 2, "expected the x of DIALOG, found 'BEGIN'"},
      {"unknown load option", "1 DIALOG DISCARDBLE 0, 0, 9, 9 BEGIN END", 1,
       "unknown DIALOG option 'DISCARDBLE'"},
      {"second STYLE",
       "1 DIALOG 0, 0, 9, 9\nSTYLE WS_POPUP\nCAPTION \"a\"\nSTYLE WS_CHILD\nBEGIN END", 4,
       "second STYLE in dialog 1 (first on line 2)"},
      {"second FONT", "1 DIALOG 0, 0, 9, 9\nFONT 8, \"a\" font 9, \"b\"\nBEGIN END", 2,
       "second FONT in dialog 1 (first on line 2)"},
      {"CAPTION without text", "1 DIALOG 0, 0, 9, 9\nCAPTION\nBEGIN END", 3,
       "expected the CAPTION of dialog 1, found 'BEGIN'"},
      {"FONT without a face", "1 DIALOG 0, 0, 9, 9\nFONT 8\nBEGIN END", 3,
       "expected ',' after the FONT point size of dialog 1, found 'BEGIN'"},
      {"FONT with an empty face", "1 DIALOG 0, 0, 9, 9\nFONT 8, \"\"\nBEGIN END", 2,
       "the FONT face of dialog 1 is empty"},
      {"FONT of no size", "1 DIALOG 0, 0, 9, 9\nFONT 0, \"Helv\"\nBEGIN END", 2,
       "the FONT point size of dialog 1 (0) is out of range 1..65535"},
      {"dialog named, not numbered", "\nIDD_MAIN DIALOG 0, 0, 9, 9 BEGIN END", 2,
       "dialog id must be a number, found 'IDD_MAIN'"},
      {"dialog id beyond 16 bits", "70000 DIALOG 0, 0, 9, 9 BEGIN END", 1,
       "dialog id 70000 is out of range 0..65535"},
      {"duplicate dialog id", "5 DIALOG 0, 0, 9, 9 BEGIN END\n\n0x5 DIALOG 0, 0, 9, 9 BEGIN END", 3,
       "duplicate dialog id 5 (first defined on line 1)"},
  });
}

// ---- Icons ------------------------------------------------------------------

struct IcoImage {
  uint32_t size;    // the directory's byte count
  uint32_t offset;  // where the directory says the image starts
};

// Low byte first, as the .ico format stores its numbers: 0x4D42 is written as 42 4D. Bits above
// the lowest 16 are dropped.
void PutLe16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so the four bytes come out in little-endian order: 0xFFFFFFF0 is written as F0
// FF FF FF.
void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// An .ico header and directory as given, then `tail` bytes of image data.
std::string Ico(uint32_t reserved, uint32_t type, const std::vector<IcoImage>& images,
                size_t tail) {
  // The header takes 6 bytes and each directory entry 16, so the image data begins at 6 + 16 *
  // count: 22 for one image, 38 for two. Sizes and offsets are written as given and not checked,
  // which lets the rows below describe faulty files.
  std::string out;
  PutLe16(out, reserved);
  PutLe16(out, type);
  // The count is taken from the list and so agrees with the directory written. A directory that is
  // too short is made by cutting the result, as the "directory cut short" row does.
  PutLe16(out, static_cast<uint32_t>(images.size()));
  for (const IcoImage& image : images) {
    // The explicit length is needed: without it the string would end at the first zero byte, and
    // the entry would be two bytes short.
    out += std::string("\x20\x20\x00\x00", 4);  // 32x32, no palette
    PutLe16(out, 1);                            // planes
    PutLe16(out, 32);                           // bits per pixel
    PutLe32(out, image.size);
    PutLe32(out, image.offset);
  }
  // A pattern rather than zeros, so that bytes lost, moved or repeated show up in a comparison.
  // The cast keeps the low 8 bits: i = 37 gives 259, stored as 3. As 7 is odd, the values repeat
  // only after 256 bytes.
  for (size_t i = 0; i < tail; ++i) out += static_cast<char>(i * 7);
  return out;
}

// A well-formed file: a directory of two images and the 300 bytes they fill.
const std::string kGoodIco = Ico(0, 1, {{100, 38}, {200, 138}}, 300);

const std::map<std::string, std::string>& TestFiles() {
  // Built at the first call, when a test is running and kGoodIco has been initialised. In kGoodIco
  // the first image spans 38..137 and the second 138..337, which is the end of its 338 bytes. In
  // sub/other.ico one image of 4 bytes follows the 22 bytes of header and directory. The explicit
  // length of short.ico keeps its zero bytes.
  static const std::map<std::string, std::string> files = {
      {"good.ico", kGoodIco},
      {"sub/other.ico", Ico(0, 1, {{4, 22}}, 4)},
      {"type2.ico", Ico(0, 2, {{4, 22}}, 4)},
      {"short.ico", std::string("\0\0\1", 3)},
  };
  return files;
}

// Calls the format check directly, without a script, so that it covers faults for which the parser
// tests have no file.
TEST(IcoFormat, AcceptsWellFormedFilesAndNamesEachFault) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* fault;  // contained in the message; nullptr when well-formed
  };
  // The rows sit at the edges of the checks. One image of 5 bytes at 22 ends at 27 in a file of
  // 26. With two images and 5 bytes of data the file has 43 bytes, and the second image, 4 bytes
  // at 40, ends at 44. In the last row 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would
  // look like an end inside the file, so the sum has to be checked without wrapping.
  const Row rows[] = {
      {"two images filling the file", kGoodIco, nullptr},
      {"image data after the last image is allowed", Ico(0, 1, {{4, 22}}, 10), nullptr},
      {"images in either order, sharing no bytes", Ico(0, 1, {{4, 42}, {4, 38}}, 8), nullptr},
      {"empty file", "", "shorter than the 6-byte header"},
      {"five bytes", std::string("\0\0\1\0\1", 5), "shorter than the 6-byte header"},
      {"reserved not 0", Ico(1, 1, {{4, 22}}, 4), "reserved field is not 0"},
      {"cursor type", Ico(0, 2, {{4, 22}}, 4), "type is 2, not 1"},
      {"bitmap-like type", Ico(0, 0x4D42, {{4, 22}}, 4), "type is 19778, not 1"},
      {"no images", Ico(0, 1, {}, 0), "no images"},
      {"directory cut short", Ico(0, 1, {{4, 22}}, 0).substr(0, 21),
       "directory of 1 images runs past the end"},
      {"empty image", Ico(0, 1, {{0, 22}}, 4), "image 1 is empty"},
      {"image inside the directory", Ico(0, 1, {{4, 21}}, 4), "image 1 starts inside the header"},
      {"image one byte past the end", Ico(0, 1, {{5, 22}}, 4), "image 1 runs past the end"},
      {"second image past the end", Ico(0, 1, {{4, 38}, {4, 40}}, 5), "image 2 runs past the end"},
      {"offset and size that wrap in 32 bits", Ico(0, 1, {{0xFFFFFFF0u, 0x20}}, 4),
       "image 1 runs past the end"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No value means that the file is well-formed; otherwise the text names the fault, without a
    // file name or a line, which the parser adds.
    const std::optional<std::string> fault = rc::IcoFault(row.bytes);
    if (!row.fault) {
      // Compared with nullopt instead of tested as a bool, so that a wrong refusal prints the
      // fault it gave.
      EXPECT_EQ(fault, std::nullopt);
    } else if (!fault) {
      // Handled before the last branch, because that one dereferences the optional and it must
      // hold a value there.
      ADD_FAILURE() << "accepted";
    } else {
      EXPECT_NE(fault->find(row.fault), std::string::npos) << *fault;
    }
  }
}

// The parsed icon holds the complete file, header and directory included, and not just the image
// data. Icons stay in script order here, 100 before 7; sorting is left to EmitCpp.
TEST(ResourceCompiler, EmbedsEachIconFileWhole) {
  const rc::FileReader reader = [](const std::string& name, std::string& bytes, std::string&) {
    // at() throws for a name that is not in the set, so a file name garbled by the parser fails
    // the test instead of reading as an empty icon.
    bytes = TestFiles().at(name);
    return true;
  };
  const rc::Script script =
      rc::Parse("// icons\n100 ICON \"good.ico\"\n7 icon discardable \"sub/other.ico\"\n", reader);
  // An ASSERT and not an EXPECT, since the lines below index the first two icons.
  ASSERT_EQ(script.icons.size(), 2u);
  EXPECT_EQ(script.icons[0].id, 100);
  EXPECT_EQ(script.icons[0].file, "good.ico");
  EXPECT_EQ(script.icons[0].bytes, kGoodIco);
  // The comment on the first line of the script is counted.
  EXPECT_EQ(script.icons[0].line, 2);
  EXPECT_EQ(script.icons[1].id, 7);
  EXPECT_EQ(script.icons[1].bytes, TestFiles().at("sub/other.ico"));
}

TEST(ResourceCompiler, ReportsEachIconFaultAtItsLine) {
  ExpectFaults({
      {"file not found", "\n100 ICON \"missing.ico\"", 2,
       "cannot read 'missing.ico': no such test file"},
      {"not an icon", "100 ICON\n\"type2.ico\"", 2,
       "'type2.ico' is not an icon file: header type is 2, not 1"},
      {"truncated", "100 ICON \"short.ico\"", 1,
       "'short.ico' is not an icon file: shorter than the 6-byte header"},
      {"no file name", "100 ICON\n5", 2, "expected the file name of icon 100, found number 5"},
      {"unknown load option", "100 ICON LOADONCALL PRELOADED \"good.ico\"", 1,
       "unknown ICON option 'PRELOADED'"},
      {"named, not numbered", "APPICON ICON \"good.ico\"", 1,
       "icon id must be a number, found 'APPICON'"},
      {"duplicate id", "1 ICON \"good.ico\"\n1 ICON \"sub/other.ico\"", 2,
       "duplicate icon id 1 (first defined on line 1)"},
  });
  // Parse can be called without a reader, as the string tests do. An ICON statement must then fail
  // like an unreadable file, with its line, rather than call an empty reader or yield an icon
  // without bytes.
  try {
    rc::Parse("\n1 ICON \"good.ico\"");
    ADD_FAILURE() << "an icon was read with no folder to read it from";
  } catch (const rc::Error& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(std::string(e.what()).find("cannot read 'good.ico'"), std::string::npos) << e.what();
  }
}

// ---- Directives -------------------------------------------------------------

// The headers that the directive cases include.
const std::map<std::string, std::string>& TestHeaders() {
  // Some of these are sound and some faulty. The faulty ones have their fault on a known line, 3
  // for bad_value.h and 2 for unterminated.h, so a test can tell a line of the header from a line
  // of the script that includes it.
  static const std::map<std::string, std::string> files = {
      {"ids.h", "#define IDS_A 1\n#define IDS_B 0x20\n"},
      {"commented.h", "// ids\n/* of the\n   program */\n\n#define C 3  // three\n  #  define D 4\n"},
      {"no_final_newline.h", "#define E 5"},
      {"crlf.h", "#define F 6\r\n#define G 7\r\n"},
      {"statement.h", "#define A 1\nSTRINGTABLE BEGIN END\n"},
      {"nested.h", "\n#include \"ids.h\"\n"},
      {"guarded.h", "#ifndef IDS_H\n#define IDS_H 1\n#endif\n"},
      {"bad_value.h", "#define A 1\n\n#define B\n"},
      {"unterminated.h", "#define A 1\n/* open\n"},
  };
  return files;
}

// Parses a script whose #include lines are answered from TestHeaders. An rc::Error passes through,
// and its file() tells whether the fault lies in a header or in the script itself.
rc::Script ParseWithHeaders(const std::string& source) {
  const rc::FileReader reader = [](const std::string& name, std::string& bytes, std::string& why) {
    const auto it = TestHeaders().find(name);
    if (it == TestHeaders().end()) {
      // Becomes the last part of the message expected by the "a header that cannot be read" case.
      why = "no such test file";
      return false;
    }
    bytes = it->second;
    return true;
  };
  return rc::Parse(source, reader);
}

// A script with directives and the strings it has to produce; the names in it must appear as
// numbers in the generated table.
struct DirectiveCase {
  const char* name;
  std::string source;
  Strings expected;  // sorted by id
};

// Holds no state of its own. The base class supplies GetParam, and gtest runs the test body once
// for each row of the table it is instantiated with.
class DefinedNames : public ::testing::TestWithParam<DirectiveCase> {};

// Goes through the emitter as well as the parser, so it also shows that the ids written are
// numbers and sorted by value: with X as 0x10 and Y as 9, Y comes first.
TEST_P(DefinedNames, StandForTheirNumbers) {
  const DirectiveCase& row = GetParam();
  try {
    EXPECT_EQ(EmittedStrings(rc::EmitCpp(ParseWithHeaders(row.source), "test.rc")), row.expected);
  } catch (const rc::Error& e) {
    // file() is empty when the fault is in the script itself, and then just the line is printed.
    ADD_FAILURE() << (e.file().empty() ? "" : e.file() + ":") << "line " << e.line() << ": "
                  << e.what();
  }
}

// Definitions are compared by value, not by spelling, so 5 and then 0x5 for the same name is
// accepted, and so is reading a header twice. A comment that runs over a line end doesn't break
// the directive it follows. Names inside a string stay text. The directive on a last line without
// a line feed must still be complete.
const DirectiveCase kDirectiveCases[] = {
    {"a name defined in the script", "#define IDS_A 7\nSTRINGTABLE BEGIN IDS_A, \"a\" END",
     {{7, "a"}}},
    {"hex and suffixed values", "#define X 0x10L\n#define Y 9u\nSTRINGTABLE { X \"x\" Y \"y\" }",
     {{9, "y"}, {16, "x"}}},
    {"blanks before and after the '#'", "  \t#  define X 5\nSTRINGTABLE { X \"x\" }", {{5, "x"}}},
    {"comments on a directive's line",
     "#define X 5 // five\n#define Y /* six */ 6 /* a comment\n over two lines */\n"
     "STRINGTABLE { X \"x\" Y \"y\" }",
     {{5, "x"}, {6, "y"}}},
    {"after a comment on its line", "/* ids */ #define X 5\nSTRINGTABLE { X \"x\" }", {{5, "x"}}},
    {"defined again with the same value", "#define X 5\n#define X 0x5\nSTRINGTABLE { X \"x\" }",
     {{5, "x"}}},
    {"the last line with no line feed", "STRINGTABLE { 1 \"a\" }\n#define X 5", {{1, "a"}}},
    {"CRLF lines", "#define X 5\r\nSTRINGTABLE\r\nBEGIN\r\n X, \"x\"\r\nEND\r\n", {{5, "x"}}},
    {"names of an included header",
     "#include \"ids.h\"\nSTRINGTABLE BEGIN IDS_B, \"b\" IDS_A, \"a\" END", {{1, "a"}, {32, "b"}}},
    {"a header read twice", "#include \"ids.h\"\n#include \"ids.h\"\nSTRINGTABLE { IDS_A \"a\" }",
     {{1, "a"}}},
    {"a header with comments and blank lines",
     "#include \"commented.h\"\nSTRINGTABLE { C \"c\" D \"d\" }", {{3, "c"}, {4, "d"}}},
    {"a header with no final line feed", "#include \"no_final_newline.h\"\nSTRINGTABLE { E \"e\" }",
     {{5, "e"}}},
    {"a header with CRLF lines", "#include \"crlf.h\"\nSTRINGTABLE { F \"f\" G \"g\" }",
     {{6, "f"}, {7, "g"}}},
    {"the script defines a header's name again the same way",
     "#include \"ids.h\"\n#define IDS_B 32\nSTRINGTABLE { IDS_B \"b\" }", {{32, "b"}}},
    {"a string that holds a name", "#define X 5\nSTRINGTABLE { X \"X #define\" }",
     {{5, "X #define"}}},
};
// Makes a separate test of each row, so a single case can be run or fail by itself, unlike the
// looped tables above. The last argument generates the test names.
INSTANTIATE_TEST_SUITE_P(ResourceCompiler, DefinedNames, ::testing::ValuesIn(kDirectiveCases),
                         ByName());

// Every field that takes an id or a number takes a name too.
TEST(ResourceCompiler, NamesStandForTheIdsOfDialogsControlsAndIcons) {
  const rc::FileReader reader = [](const std::string& name, std::string& bytes, std::string&) {
    bytes = TestFiles().at(name);
    return true;
  };
  // X stands for 7 in both places, as a position of the dialog and of the control. `ICON ID_APP,
  // -ID_APP` uses one name twice: as the icon it becomes the text "#100", and with the minus it
  // becomes the control id -100.
  const rc::Script script = rc::Parse(
      "#define DLG_MAIN 2003\n#define ID_HOST 1003\n#define ID_APP 100\n#define X 7\n"
      "ID_APP ICON \"good.ico\"\n"
      "DLG_MAIN DIALOG X, 16, 190, 114\nBEGIN\n"
      "  EDITTEXT ID_HOST, X, 55, 180, 17\n  ICON ID_APP, -ID_APP, 3, 3\nEND\n",
      reader);
  // Guards the index on the next line.
  ASSERT_EQ(script.icons.size(), 1u);
  EXPECT_EQ(script.icons[0].id, 100);
  EXPECT_EQ(Dialogs(script),
            (std::vector<Dialog>{{2003,
                                  kDialogDefault,
                                  0,
                                  7,
                                  16,
                                  190,
                                  114,
                                  "",
                                  "",
                                  0,
                                  {{1003, "EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_LEFT, 7,
                                    55, 180, 17},
                                   {-100, "STATIC", "#100", kChild | SS_ICON, 3, 3, 0, 0}}}}));
  // The script's model also keeps the names themselves, in the order of their #define lines and
  // not sorted by name or value.
  const std::vector<std::pair<std::string, uint32_t>> expectedNames = {
      {"DLG_MAIN", 2003}, {"ID_HOST", 1003}, {"ID_APP", 100}, {"X", 7}};
  std::vector<std::pair<std::string, uint32_t>> names;
  for (const rc::NameEntry& n : script.names) names.emplace_back(n.name, n.value);
  EXPECT_EQ(names, expectedNames);
}

// Like BadScript, with the file of the fault added, as a fault can lie in an included header.
struct DirectiveFault {
  const char* name;
  std::string source;
  std::string file;  // where the fault is: empty for the script itself
  int line;
  const char* message;  // contained in the error
};

// A fixture without state, separate from DefinedNames because its rows have another type.
class DirectiveFaults : public ::testing::TestWithParam<DirectiveFault> {};

// Checks file, line and message independently. A right line with the wrong file would send the
// reader to the wrong place, so an empty file name is compared just like a header's.
TEST_P(DirectiveFaults, AreReportedWithFileAndLine) {
  const DirectiveFault& row = GetParam();
  try {
    ParseWithHeaders(row.source);
    ADD_FAILURE() << "accepted";
  } catch (const rc::Error& e) {
    EXPECT_EQ(e.file(), row.file) << e.what();
    EXPECT_EQ(e.line(), row.line) << e.what();
    EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
  }
}

const DirectiveFault kDirectiveFaults[] = {
    {"an unknown directive", "STRINGTABLE { }\n#pragma once\n", "", 2,
     "unknown directive '#pragma': only #define and #include are read"},
    {"a conditional", "\n\n#ifdef X\n", "", 3, "unknown directive '#ifdef'"},
    {"directive names in upper case", "#DEFINE X 1\n", "", 1, "unknown directive '#DEFINE'"},
    {"a hash after a token on its line", "STRINGTABLE\nBEGIN #define X 1\nEND", "", 2,
     "stray '#': a directive begins its line"},
    {"a hash with no name", "\n#\n", "", 2, "expected a directive name after '#'"},
    {"a hash before a number", "# 12\n", "", 1, "expected a directive name after '#'"},
    {"#define with no name", "#define\nSTRINGTABLE { }", "", 1,
     "expected a name after #define, found the end of the line"},
    {"#define of a number", "#define 12 13\n", "", 1, "expected a name after #define, found number 12"},
    {"#define with no value", "#define X\n", "", 1,
     "the value of X must be a number, found the end of the line"},
    {"#define with no value on the last line", "\n#define X", "", 2,
     "the value of X must be a number, found the end of the line"},
    {"a value on the next line", "#define X\n5\n", "", 1,
     "the value of X must be a number, found the end of the line"},
    {"a macro with parameters", "#define F(x) 1\n", "", 1,
     "the value of F must be a number, found '('"},
    {"a name as the value", "#define A 1\n#define B A\n", "", 2,
     "the value of B must be a number, found 'A'"},
    {"a negative value", "#define X -1\n", "", 1, "the value of X must be a number, found '-'"},
    {"a string as the value", "#define X \"x\"\n", "", 1,
     "the value of X must be a number, found a string"},
    {"an expression", "#define X 1 + 2\n", "", 1,
     "expected the end of the line after the value of X, found '+'"},
    {"two values", "#define X 1 2\n", "", 1,
     "expected the end of the line after the value of X, found number 2"},
    {"a value beyond 32 bits", "#define X 0x100000000\n", "", 1, "number does not fit in 32 bits"},
    {"defined again with another value", "#define X 1\n\n#define X 2\n", "", 3,
     "X is defined again as 2 (it is 1, defined on line 1)"},
    {"a header's name defined again by the script", "#include \"ids.h\"\n#define IDS_A 0x9\n", "",
     2, "IDS_A is defined again as 0x9 (it is 1, defined in ids.h on line 1)"},
    {"a script's name defined again by a header", "#define IDS_B 1\n#include \"ids.h\"\n", "ids.h",
     2, "IDS_B is defined again as 0x20 (it is 1, defined on line 1)"},
    {"a name used before its #define", "STRINGTABLE { X \"a\" }\n#define X 1\n", "", 1,
     "expected a string id or END, found 'X', which no #define gives a value"},
    {"names are case-sensitive", "#define IDS_A 1\nSTRINGTABLE { ids_a \"a\" }", "", 2,
     "expected a string id or END, found 'ids_a', which no #define gives a value"},
    {"an undefined control id", "1 DIALOG 0, 0, 9, 9 BEGIN\n EDITTEXT ID_X, 1, 2, 3, 4\nEND", "",
     2, "expected the id of EDITTEXT, found 'ID_X', which no #define gives a value"},
    {"an undefined dialog id", "\nDLG_X DIALOG 0, 0, 9, 9 BEGIN END", "", 2,
     "dialog id must be a number, found 'DLG_X', which no #define gives a value"},
    {"a name out of range as a string id", "#define BIG 70000\nSTRINGTABLE { BIG \"a\" }", "", 2,
     "string id BIG is out of range 0..65535"},
    {"a name out of range as a control id",
     "#define BIG 70000\n1 DIALOG 0, 0, 9, 9 BEGIN\n EDITTEXT BIG, 1, 2, 3, 4\nEND", "", 3,
     "the id of EDITTEXT (BIG) is out of range -32768..65535"},
    {"an #include of a name", "#include ids\n", "", 1,
     "expected a file name in quotes after #include, found 'ids'"},
    {"an #include in angle brackets", "#include <ids.h>\n", "", 1, "stray '<'"},
    {"an #include with nothing", "\n#include\n", "", 2,
     "expected a file name in quotes after #include, found the end of the line"},
    {"more after the file name", "#include \"ids.h\" 5\n", "", 1,
     "expected the end of the line after the file name of #include, found number 5"},
    {"a header that cannot be read", "\n\n#include \"missing.h\"\n", "", 3,
     "cannot read 'missing.h': no such test file"},
    {"a statement in a header", "#include \"statement.h\"\n", "statement.h", 2,
     "an included file holds only #define lines, found 'STRINGTABLE'"},
    {"an #include in a header", "#include \"nested.h\"\n", "nested.h", 2,
     "an included file may not #include another"},
    {"a guard in a header", "#include \"guarded.h\"\n", "guarded.h", 1,
     "unknown directive '#ifndef'"},
    {"a bad #define in a header, at its own line", "\n\n\n#include \"bad_value.h\"\n",
     "bad_value.h", 3, "the value of B must be a number, found the end of the line"},
    {"an unterminated comment in a header", "#include \"unterminated.h\"\n", "unterminated.h", 2,
     "unterminated comment"},
};
// The rows become tests of their own, like those of DefinedNames.
INSTANTIATE_TEST_SUITE_P(ResourceCompiler, DirectiveFaults, ::testing::ValuesIn(kDirectiveFaults),
                         ByName());

// ---- Style names ------------------------------------------------------------

// The compiler's names must be exactly those of the platform's header, with
// its values: read the header itself and hold the table to it.
TEST(StyleNames, EveryNameOfThePlatformHeaderIsKnownWithItsValue) {
  // Goes up from the test's own source path: the first parent_path gives tests/unit, the second
  // tests, the third the root of the tree. Moving the test to another depth, or compiling it with
  // a path that can't be resolved where it runs, breaks the lookup.
  const fs::path header =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "platform/user/styles.h";
  std::ifstream in(header);
  // Stops here if the header can't be opened; the loop would otherwise read nothing, and just the
  // count at the end would show it.
  ASSERT_TRUE(in) << header;
  // Matches a definition on one line whose value is a plain hex or decimal number. A constant
  // built from other constants doesn't match and isn't compared here.
  static const std::regex kDefinition(
      R"(^inline constexpr uint32_t (\w+) = (0x[0-9A-Fa-f]+|[0-9]+);)");
  int definitions = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kDefinition)) continue;
    ++definitions;
    SCOPED_TRACE(m[1].str());
    // Base 0 lets stoul go by the prefix, so the same call reads both 0x00800000 and a decimal
    // value.
    EXPECT_EQ(rc::LookUpStyle(m[1].str()),
              static_cast<uint32_t>(std::stoul(m[2].str(), nullptr, 0)));
  }
  // Keeps the loop from passing without having checked anything: if the header's way of writing
  // definitions changed, the expression would match no line and no comparison would run.
  EXPECT_GE(definitions, 60) << "the header's definitions were not recognised";
  // Near misses that a loose lookup could accept: wrong case, a character too many, a bare prefix,
  // the empty string, the NOT keyword and a qualified name.
  for (const char* unknown : {"ws_popup", "WS_POPUPX", "WS_", "", "NOT", "win16::WS_POPUP"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(rc::LookUpStyle(unknown), std::nullopt);
  }
}

// ---- The generated tables of dialogs and icons ------------------------------

// The values of `.field = <value>` in the rows of the table `name`, in order.
std::vector<std::string> TableColumn(const std::string& cpp, const std::string& table,
                                     const std::string& field) {
  std::vector<std::string> values;
  // The space in front makes the name match as a whole word, and the brackets after it end it, so
  // a table whose name merely contains the one asked for isn't taken.
  const size_t start = cpp.find(" " + table + "[] = {\n");
  // A table that isn't there gives an empty list, which fails any comparison with expected rows.
  if (start == std::string::npos) return values;
  // The first line that consists of a closing brace and semicolon ends the table, so rows of later
  // tables aren't read.
  const size_t end = cpp.find("\n};\n", start);
  std::istringstream rows(cpp.substr(start, end - start));
  std::string row;
  std::getline(rows, row);  // the opening line
  // The escaped dot before the field keeps `style` from matching inside `.exStyle`, and `x` inside
  // `.cx`. The value ends at the first comma or brace, so a text that contains one would be cut
  // short; scripts read back through this function must avoid both in their texts.
  const std::regex value("\\." + field + " = ([^,}]+)");
  while (std::getline(rows, row)) {
    std::smatch m;
    // A row without the field still adds an entry, so the values keep their places and a gap is
    // visible in the comparison.
    values.push_back(std::regex_search(row, m, value) ? m[1].str() : "<missing>");
  }
  return values;
}

// The bytes of `const uint8_t <name>[] = { 0x.., ... };`.
std::optional<std::string> ByteArray(const std::string& cpp, const std::string& name) {
  // The bytes may be spread over several lines, as everything up to the closing brace and
  // semicolon is taken as one text.
  const size_t start = cpp.find("const uint8_t " + name + "[] = {");
  if (start == std::string::npos) return std::nullopt;
  const size_t end = cpp.find("};", start);
  const std::string body = cpp.substr(start, end - start);
  // Expects two upper-case digits and a comma, after the last byte too. A byte written in another
  // way is passed over, and the result is then too short to equal the file.
  static const std::regex kByte("0x([0-9A-F]{2}),");
  std::string bytes;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), kByte);
       it != std::sregex_iterator(); ++it) {
    bytes += static_cast<char>(std::stoi((*it)[1].str(), nullptr, 16));
  }
  // An array that exists but holds no bytes gives an empty string, distinct from the nullopt for
  // an array that is missing.
  return bytes;
}

// Reads the generated text back by table and column, so the checks depend on the field names and
// the one-row-per-line layout and not on the order of the fields within a row.
TEST(ResourceCompiler, EmitsDialogsAndIconsSortedById) {
  const rc::FileReader reader = [](const std::string& name, std::string& bytes, std::string&) {
    bytes = TestFiles().at(name);
    return true;
  };
  // The ids are out of order in the script, 30, 2, 7 for the dialogs and 9, 1 for the icons, so
  // that the sorting shows. The caption holds a quote and a '?', two characters that must be
  // escaped in the output.
  const std::string cpp = rc::EmitCpp(
      rc::Parse("30 DIALOG 0, 0, 1, 1 CAPTION \"t\\\"?\" BEGIN LTEXT \"a\\n\", -1, 1, 2, 3, 4 END\n"
                "2 DIALOG 0, 0, 1, 1 BEGIN END\n"
                "7 DIALOG 0, 0, 1, 1 STYLE 0xFFFFFFFF BEGIN EDITTEXT 5, -1, -2, 3, 4 END\n"
                "9 ICON \"good.ico\"\n1 ICON \"sub/other.ico\"\n",
                reader),
      "t.rc");
  // Sorted as numbers: sorted as text, 30 would come before 7.
  EXPECT_EQ(TableColumn(cpp, "kDialogs", "id"), (std::vector<std::string>{"2", "7", "30"}));
  EXPECT_EQ(TableColumn(cpp, "kDialogs", "items"),
            (std::vector<std::string>{"nullptr", "kDialog7Items", "kDialog30Items"}))
      << "a dialog without controls has no array";
  EXPECT_EQ(TableColumn(cpp, "kDialogs", "itemCount"), (std::vector<std::string>{"0", "1", "1"}));
  // In the order of the ids, 2, 7, 30. The first and last have no STYLE and show the default,
  // WS_POPUP | WS_BORDER | WS_SYSMENU. The full 32 bits of dialog 7 show that the value is written
  // unsigned.
  EXPECT_EQ(TableColumn(cpp, "kDialogs", "style"),
            (std::vector<std::string>{"0x80880000u", "0xFFFFFFFFu", "0x80880000u"}));
  EXPECT_EQ(TableColumn(cpp, "kDialog7Items", "x"), std::vector<std::string>{"-1"});
  EXPECT_EQ(TableColumn(cpp, "kDialog7Items", "className"), std::vector<std::string>{"\"EDIT\""});
  const std::vector<std::string> captions = TableColumn(cpp, "kDialogs", "caption");
  // The caption of dialog 30 is at index 2 after sorting, so there must be three rows before it is
  // read.
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_EQ(DecodeEmittedLiteral(captions[2]), "t\"?");
  const std::vector<std::string> texts = TableColumn(cpp, "kDialog30Items", "text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(DecodeEmittedLiteral(texts[0]), "a\n");

  EXPECT_EQ(TableColumn(cpp, "kIcons", "id"), (std::vector<std::string>{"1", "9"}));
  // The size column has to give the length of the whole file: 26 bytes for icon 1 (22 of header
  // and directory and 4 of image) and 338 for icon 9.
  EXPECT_EQ(TableColumn(cpp, "kIcons", "size"),
            (std::vector<std::string>{std::to_string(TestFiles().at("sub/other.ico").size()),
                                      std::to_string(kGoodIco.size())}));
  EXPECT_EQ(ByteArray(cpp, "kIcon9Bytes"), kGoodIco);
  EXPECT_EQ(ByteArray(cpp, "kIcon1Bytes"), TestFiles().at("sub/other.ico"));
  // The count is written as an expression over the array, so it can't disagree with the number of
  // rows.
  EXPECT_NE(
      cpp.find(".dialogs = kDialogs,\n    .dialog_count = sizeof kDialogs / sizeof kDialogs[0],"),
      std::string::npos);
  EXPECT_NE(cpp.find(".icons = kIcons,\n    .icon_count = sizeof kIcons / sizeof kIcons[0],"),
            std::string::npos);
}

// A kind of resource that the script doesn't use has to be told by a null pointer and a count of
// 0, and its array must not appear at all, since C++ has no arrays of length zero.
TEST(ResourceCompiler, AbsentKindsAreNullTables) {
  const std::string cpp = rc::EmitCpp(rc::Parse("STRINGTABLE { 1 \"a\" }"), "x.rc");
  EXPECT_NE(cpp.find(".dialogs = nullptr,\n    .dialog_count = 0,"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find(".icons = nullptr,\n    .icon_count = 0,"), std::string::npos) << cpp;
  EXPECT_EQ(cpp.find("kDialogs"), std::string::npos);
  EXPECT_EQ(cpp.find("kIcons"), std::string::npos);
}

// ---- The tool as the build runs it ------------------------------------------

using rc_tool::Quote;
using rc_tool::ReadFile;
using rc_tool::WriteFile;
using RcTool = rc_tool::ToolTest;

TEST_F(RcTool, WritesTheTablesOfAGoodScript) {
  const fs::path in = dir_ / "good.rc";
  const fs::path out = dir_ / "good.cpp";
  // Written with the ids out of order, so the comparison below also shows that the tool sorts
  // them.
  WriteFile(in, "STRINGTABLE BEGIN 2 \"two\" 1 \"one\" END\n");
  // Both paths are quoted, because they go into one argument string and may hold characters that
  // would split it.
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 0);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(EmittedStrings(ReadFile(out)), (Strings{{1, "one"}, {2, "two"}}));
  EXPECT_EQ(Leftovers({in, out}), std::vector<std::string>{});
}

// The build runs the tool from its own folder: icon files are found beside
// the script, not in the working directory.
TEST_F(RcTool, ReadsIconFilesFromTheScriptsFolder) {
  // The script goes into a folder of its own, with the icon one level further down, so the name in
  // the script has to be resolved from the script's folder.
  fs::create_directories(dir_ / "res" / "art");
  const fs::path in = dir_ / "res" / "app.rc";
  const fs::path out = dir_ / "app.cpp";
  WriteFile(in, "// app\n5 ICON \"art/app.ico\"\n");
  WriteFile(dir_ / "res" / "art" / "app.ico", kGoodIco);
  // A precondition of the test: if the working directory were the script's folder, the icon would
  // be found there by either rule and the result would prove nothing.
  ASSERT_NE(fs::current_path(), in.parent_path());
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 0);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(ByteArray(ReadFile(out), "kIcon5Bytes"), kGoodIco);
}

// The whole error output is compared, not just a part: script path, line, the word error and the
// message, in the form that editors and build tools can follow to the line.
TEST_F(RcTool, MissingOrBadIconFailsAtItsLine) {
  struct Row {
    const char* name;
    std::string icon;  // written as x.ico unless empty
    std::string error;
  };
  // The first row leaves x.ico out, and the reason at the end of the message is the system's own
  // text for a missing file. In the second, the letters BM stand where the header has its reserved
  // field, so that field is not 0.
  const Row rows[] = {
      {"missing", "", ":2: error: cannot read 'x.ico': No such file or directory\n"},
      {"not an icon", "BM not an icon",
       ":2: error: 'x.ico' is not an icon file: header "
       "reserved field is not 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path in = dir_ / "i.rc";
    const fs::path out = dir_ / "i.cpp";
    // The rows share one folder, so an icon left by an earlier row has to go first, or the result
    // of "missing" would depend on the order of the rows. Removing a file that doesn't exist is no
    // error.
    fs::remove(dir_ / "x.ico");
    if (!row.icon.empty()) WriteFile(dir_ / "x.ico", row.icon);
    WriteFile(in, "\n1 ICON \"x.ico\"\n");
    EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 1);
    EXPECT_EQ(err_, in.string() + row.error);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(RcTool, BadScriptFailsWithFileAndLineAndLeavesNoOutput) {
  const fs::path in = dir_ / "bad.rc";
  const fs::path out = dir_ / "bad.cpp";
  WriteFile(in, "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n");
  // An output file is put there beforehand, so the check below shows that a failed run removes it
  // and doesn't merely refrain from writing. A build that found the old file could go on with
  // tables that no longer match the script.
  WriteFile(out, "stale output of an earlier run");
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 1);
  EXPECT_EQ(err_, in.string() + ":4: error: duplicate string id 1 (first defined on line 3)\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Leftovers({in}), std::vector<std::string>{});
}

// The header of ids is found beside the script, and a fault in it is told with
// the header's own path and line.
TEST_F(RcTool, ReadsTheIncludedHeaderBesideTheScriptAndTellsItsFaultsByItsPath) {
  fs::create_directories(dir_ / "res");
  const fs::path in = dir_ / "res" / "app.rc";
  const fs::path header = dir_ / "res" / "app_ids.h";
  const fs::path out = dir_ / "app.cpp";
  // The script uses IDS_TWO before IDS_ONE, and the expected rows are again in the order of the
  // ids.
  WriteFile(in, "#include \"app_ids.h\"\nSTRINGTABLE BEGIN IDS_TWO \"two\" IDS_ONE \"one\" END\n");
  WriteFile(header, "// ids\n#define IDS_ONE 1\n#define IDS_TWO 2\n");
  ASSERT_NE(fs::current_path(), in.parent_path());
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 0);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(EmittedStrings(ReadFile(out)), (Strings{{1, "one"}, {2, "two"}}));

  WriteFile(header, "// ids\n#define IDS_ONE 1\n#pragma once\n");
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 1);
  EXPECT_EQ(err_, header.string() +
                      ":3: error: unknown directive '#pragma': only #define and #include are read\n");
  // The first run did write this file, so its absence shows that the failed second run removed it.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(RcTool, UnreadableInputAndWrongUsageFail) {
  const fs::path missing = dir_ / "missing.rc";
  const fs::path out = dir_ / "out.cpp";
  EXPECT_EQ(Run(Quote(missing) + " " + Quote(out)), 1);
  // rfind with position 0 matches nowhere but at the start, so the message has to begin with the
  // path. No line number follows it, as there is no line to name when the script can't be read.
  EXPECT_EQ(err_.rfind(missing.string() + ": error: cannot read", 0), 0u) << err_;
  EXPECT_FALSE(fs::exists(out));

  // With the output path left out, the tool has to explain its usage. The status is 2 here, so a
  // wrong call can be told from a script that failed, which gives 1.
  EXPECT_EQ(Run(Quote(missing)), 2);
  EXPECT_NE(err_.find("usage:"), std::string::npos) << err_;
}

}  // namespace
