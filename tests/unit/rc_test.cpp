// The resource compiler: scripts in, generated tables out, faults with their line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/rc/emit.h"
#include "tools/rc/lexer.h"
#include "tools/rc/parser.h"

namespace {

namespace fs = std::filesystem;
namespace rc = marvisto::rc;

using Strings = std::vector<std::pair<uint16_t, std::string>>;

int OctalDigit(char c) { return (c >= '0' && c <= '7') ? c - '0' : -1; }

// Reads back a literal the way the emitter promises to write it: printable
// ASCII, with quote, backslash, '?' and every other byte as a three-digit
// octal escape. Anything else is a fault of the emitter.
std::optional<std::string> DecodeEmittedLiteral(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  literal = literal.substr(1, literal.size() - 2);
  std::string bytes;
  for (size_t i = 0; i < literal.size(); ++i) {
    const char c = literal[i];
    if (c == '\\') {
      if (i + 3 >= literal.size()) return std::nullopt;
      const int a = OctalDigit(literal[i + 1]);
      const int b = OctalDigit(literal[i + 2]);
      const int d = OctalDigit(literal[i + 3]);
      if (a < 0 || b < 0 || d < 0 || a > 3) return std::nullopt;
      bytes += static_cast<char>(a * 64 + b * 8 + d);
      i += 3;
    } else if (c < 0x20 || c > 0x7E || c == '"' || c == '?') {
      return std::nullopt;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// The rows of the generated string table, in the order they were written,
// checked against their length fields.
Strings EmittedStrings(const std::string& cpp) {
  static const std::regex kRow(R"(^    \{(\d+), (\d+), (".*")\},$)");
  Strings rows;
  std::istringstream lines(cpp);
  std::string line;
  bool in_table = false;
  while (std::getline(lines, line)) {
    if (line.find("StringResource kStrings[] = {") != std::string::npos) {
      in_table = true;
    } else if (in_table && line == "};") {
      in_table = false;
    } else if (in_table) {
      std::smatch m;
      if (!std::regex_match(line, m, kRow)) {
        ADD_FAILURE() << "unexpected table line: " << line;
        continue;
      }
      const std::optional<std::string> text = DecodeEmittedLiteral(m[3].str());
      if (!text) {
        ADD_FAILURE() << "literal breaks the escaping rules: " << m[3].str();
        continue;
      }
      EXPECT_EQ(std::stoul(m[2].str()), text->size()) << "length field of id " << m[1].str();
      rows.emplace_back(static_cast<uint16_t>(std::stoul(m[1].str())), *text);
    }
  }
  EXPECT_FALSE(in_table) << "string table not closed";
  return rows;
}

Strings Compile(const std::string& source) {
  return EmittedStrings(rc::EmitCpp(rc::Parse(source), "test.rc"));
}

struct GoodScript {
  const char* name;
  std::string source;
  Strings expected;  // sorted by id
};

TEST(ResourceCompiler, CompilesGoodScripts) {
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
    SCOPED_TRACE(row.name);
    try {
      EXPECT_EQ(Compile(row.source), row.expected);
    } catch (const rc::Error& e) {
      ADD_FAILURE() << "line " << e.line() << ": " << e.what();
    }
  }
}

TEST(ResourceCompiler, EveryByteRoundTrips) {
  std::string source = "STRINGTABLE BEGIN 1 \"";
  std::string all;
  for (int b = 0; b < 256; ++b) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", b);
    source += escape;
    all += static_cast<char>(b);
  }
  // Digits after an escaped byte must stay digits in the generated literal.
  source += "\" 2 \"\\0012\\?\\?=\" END";
  EXPECT_EQ(Compile(source), (Strings{{1, all}, {2, "\0012\?\?="}}));
}

TEST(ResourceCompiler, ScriptWithoutStringsStillDefinesTheTables) {
  const std::string cpp = rc::EmitCpp(rc::Parse("STRINGTABLE { }"), "x.rc");
  EXPECT_NE(cpp.find("#include \"platform/kernel/resources.h\""), std::string::npos);
  EXPECT_NE(cpp.find("const win16::res::ResourceTables win16::res::kModuleResources = {"),
            std::string::npos);
  EXPECT_EQ(cpp.find("kStrings"), std::string::npos) << "a zero-length array is not C++";
}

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
      {"resource type not known", "\n2003 DIALOG 0, 0, 10, 10\n", 2,
       "unknown resource type 'DIALOG'"},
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
      {"stray character", "\n#define X 1\n", 2, "stray '#'"},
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
  for (const BadScript& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      rc::Parse(row.source);
      ADD_FAILURE() << "accepted";
    } catch (const rc::Error& e) {
      EXPECT_EQ(e.line(), row.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

// ---- The tool as the build runs it ------------------------------------------

std::string Quote(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class RcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marvisto_rc_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool; gives its exit code and leaves its stderr in err_.
  int Run(const std::string& args) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = Quote(MARVISTO_RC_TOOL) + " " + args + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    err_ = ReadFile(err);
    fs::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Files the tool left in the directory, apart from the given ones.
  std::vector<std::string> Leftovers(const std::vector<fs::path>& expected) const {
    std::vector<std::string> extra;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      bool known = false;
      for (const fs::path& p : expected) known = known || entry.path() == p;
      if (!known) extra.push_back(entry.path().filename().string());
    }
    return extra;
  }

  fs::path dir_;
  std::string err_;
};

TEST_F(RcTool, WritesTheTablesOfAGoodScript) {
  const fs::path in = dir_ / "good.rc";
  const fs::path out = dir_ / "good.cpp";
  WriteFile(in, "STRINGTABLE BEGIN 2 \"two\" 1 \"one\" END\n");
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 0);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(EmittedStrings(ReadFile(out)), (Strings{{1, "one"}, {2, "two"}}));
  EXPECT_EQ(Leftovers({in, out}), std::vector<std::string>{});
}

TEST_F(RcTool, BadScriptFailsWithFileAndLineAndLeavesNoOutput) {
  const fs::path in = dir_ / "bad.rc";
  const fs::path out = dir_ / "bad.cpp";
  WriteFile(in, "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n");
  WriteFile(out, "stale output of an earlier run");
  EXPECT_EQ(Run(Quote(in) + " " + Quote(out)), 1);
  EXPECT_EQ(err_, in.string() + ":4: error: duplicate string id 1 (first defined on line 3)\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Leftovers({in}), std::vector<std::string>{});
}

TEST_F(RcTool, UnreadableInputAndWrongUsageFail) {
  const fs::path missing = dir_ / "missing.rc";
  const fs::path out = dir_ / "out.cpp";
  EXPECT_EQ(Run(Quote(missing) + " " + Quote(out)), 1);
  EXPECT_EQ(err_.rfind(missing.string() + ": error: cannot read", 0), 0u) << err_;
  EXPECT_FALSE(fs::exists(out));

  EXPECT_EQ(Run(Quote(missing)), 2);
  EXPECT_NE(err_.find("usage:"), std::string::npos) << err_;
}

}  // namespace
