// The module's identity and exports: the table built from resources/marvisto.def,
// GetProcAddress over it, the .def reader of the resource compiler, and the
// desktop entry that takes its name from the description.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/marvisto.h"
#include "tests/rc_tool_fixture.h"
#include "display/marvisto_dialog.h"
#include "platform/gdi/png.h"
#include "platform/kernel/exports.h"
#include "platform/testing.h"
#include "platform/user/icons.h"
#include "shell/password.h"
#include "shell/skeleton.h"
#include "tools/rc/lexer.h"
#include "tools/rc/module_def.h"

namespace {

namespace fs = std::filesystem;
namespace rc = win16::rc;
using win16::exports::kModuleExportCount;
using win16::exports::kModuleExports;
using win16::exports::kProgramModule;

// Casts a callback of whatever signature to FARPROC, so that procedures of different types fit in
// one table and can be compared for equality. The tests compare these addresses and do not call
// through them, since a call through the wrong function type is undefined.
template <typename Proc>
FARPROC AddressOf(Proc proc) {
  return reinterpret_cast<FARPROC>(proc);
}

// What one export must look like from outside. The name is in upper case because the table check
// compares it byte by byte, although GetProcAddress itself ignores case.
struct Export {
  uint16_t ordinal;
  const char* name;
  FARPROC address;
};

// What the platform is promised: these callbacks, by these ordinals.
const std::vector<Export>& ExpectedExports() {
  // Built once, on the first call, and handed out by reference to the table, lookup and tool
  // tests. Keep the rows in ascending ordinal order, because the table test compares them by
  // index. The step from 2 to 4 is deliberate: another test requires ordinal 3 to stay unused.
  static const std::vector<Export> rows = {
      {1, "SCREENSAVERPROC", AddressOf(&ScreenSaverProc)},
      {2, "SCREENSAVERCONFIGUREDIALOG", AddressOf(&ScreenSaverConfigureDialog)},
      {4, "DLGCHANGEPASSWORD", AddressOf(&DLGCHANGEPASSWORD)},
      {5, "DLGGETPASSWORD", AddressOf(&DLGGETPASSWORD)},
      {6, "DLGINVALIDPASSWORD", AddressOf(&DLGINVALIDPASSWORD)},
      {7, "HELPMESSAGEFILTERHOOKFUNCTION", AddressOf(&HELPMESSAGEFILTERHOOKFUNCTION)},
  };
  return rows;
}

TEST(ModuleExports, TableHoldsTheSixCallbacksInOrdinalOrder) {
  const std::vector<Export>& expected = ExpectedExports();
  // This has to be an ASSERT. The loop below indexes kModuleExports by the expected count, so a
  // shorter table would be read past its end if the test went on.
  ASSERT_EQ(kModuleExportCount, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(kModuleExports[i].ordinal, expected[i].ordinal);
    // STREQ compares the characters. A plain EXPECT_EQ on two char pointers would compare where
    // the strings are stored.
    EXPECT_STREQ(kModuleExports[i].name, expected[i].name);
    EXPECT_EQ(kModuleExports[i].address, expected[i].address);
  }
}

TEST(ModuleExports, OrdinalThreeIsFree) {
  // The gap must hold in the table and in both spellings of an ordinal lookup: the number packed
  // into the pointer by MAKEINTRESOURCE, and the text "#3". A new export that took the free number
  // would fail here.
  for (size_t i = 0; i < kModuleExportCount; ++i) EXPECT_NE(kModuleExports[i].ordinal, 3);
  EXPECT_EQ(GetProcAddress(kProgramModule, MAKEINTRESOURCE(3)), nullptr);
  EXPECT_EQ(GetProcAddress(kProgramModule, "#3"), nullptr);
}

TEST(ModuleExports, ModuleNameAndDescription) {
  EXPECT_STREQ(win16::exports::kModuleName, "MARVISTO");
  EXPECT_STREQ(win16::exports::kModuleDescription, "SCRNSAVE : Marvisto");
}

// An export can be asked for in three ways, and all three must lead to the same address. For
// DLGCHANGEPASSWORD they are the name itself, MAKEINTRESOURCE(4) and the string "#4".
TEST(ModuleExports, GetProcAddressFindsEachExportByNameAndOrdinal) {
  for (const Export& e : ExpectedExports()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(GetProcAddress(kProgramModule, e.name), e.address);
    EXPECT_EQ(GetProcAddress(kProgramModule, MAKEINTRESOURCE(e.ordinal)), e.address);
    const std::string hash = "#" + std::to_string(e.ordinal);
    EXPECT_EQ(GetProcAddress(kProgramModule, hash.c_str()), e.address);
  }
}

// Fixes the matching rules. Case is ignored but the whole name must match, "#" introduces a
// decimal ordinal that must use up the rest of the string, and the module handle must be the
// program's own.
TEST(ModuleExports, GetProcAddressComparesNamesAsThePlatformDoes) {
  struct Row {
    HMODULE module;
    const char* name;
    FARPROC expected;
  };
  const FARPROC proc = AddressOf(&ScreenSaverProc);
  const FARPROC hook = AddressOf(&HELPMESSAGEFILTERHOOKFUNCTION);
  // The two near misses of SCREENSAVERPROC, one letter short and one letter long, rule out prefix
  // matching in either direction. "#07" still finds ordinal 7, so leading zeros are accepted,
  // while "#1x" shows that digits followed by something else are refused rather than cut off at
  // the digits.
  const Row rows[] = {
      {kProgramModule, "ScreenSaverProc", proc},
      {kProgramModule, "screensaverproc", proc},
      {kProgramModule, "HelpMessageFilterHookFunction", hook},
      {kProgramModule, "#07", hook},
      {kProgramModule, "SCREENSAVERPRO", nullptr},
      {kProgramModule, "SCREENSAVERPROCX", nullptr},
      {kProgramModule, " SCREENSAVERPROC", nullptr},
      {kProgramModule, "", nullptr},
      {kProgramModule, "#", nullptr},
      {kProgramModule, "#0", nullptr},
      {kProgramModule, "#8", nullptr},
      {kProgramModule, "#1x", nullptr},
      {kProgramModule, "#-1", nullptr},
      {kProgramModule, "#65537", nullptr},  // would wrap to 1 in 16 bits
      {kProgramModule, "RegisterPenApp", nullptr},
      {kProgramModule, nullptr, nullptr},
      {0, "SCREENSAVERPROC", nullptr},
      {2, "SCREENSAVERPROC", nullptr},
      {0, "#1", nullptr},
  };
  for (const Row& row : rows) {
    // A null name is a legal row here, but building a std::string from a null pointer is
    // undefined, so the trace prints the word null instead.
    SCOPED_TRACE(std::string("module ") + std::to_string(row.module) + ", " +
                 (row.name ? std::string("\"") + row.name + "\"" : "null"));
    EXPECT_EQ(GetProcAddress(row.module, row.name), row.expected);
  }
  // These are the packed counterparts of "#0" and "#8": 0 lies below the lowest ordinal in the
  // table, and 8 is one past the highest, 7.
  EXPECT_EQ(GetProcAddress(kProgramModule, MAKEINTRESOURCE(0)), nullptr);
  EXPECT_EQ(GetProcAddress(kProgramModule, MAKEINTRESOURCE(8)), nullptr);
}

// The body is empty because only the address matters: the test checks that looking up the name
// gives back this very function.
void FakeRegisterPenApp(WORD, BOOL) {}

// The steps depend on their order. The first two checks need the state without a pen extension,
// and installing the fake changes what the metric and the lookups return afterwards.
TEST(ModuleExports, PenExtensionIsAModuleOfItsOwn) {
  EXPECT_EQ(GetSystemMetrics(SM_PENWINDOWS), 0);
  EXPECT_EQ(GetProcAddress(0, "RegisterPenApp"), nullptr);

  win16::testing::SetPenExtension(&FakeRegisterPenApp);
  // The metric is more than a yes or no: its nonzero value is the module handle of the pen
  // extension, and it can be passed straight to GetProcAddress.
  const auto pen = static_cast<HMODULE>(GetSystemMetrics(SM_PENWINDOWS));
  // If the handle were 0 or equal to the program's, the lookups below would not tell two modules
  // apart, so the test stops here.
  ASSERT_NE(pen, 0);
  ASSERT_NE(pen, kProgramModule);
  EXPECT_EQ(GetProcAddress(pen, "RegisterPenApp"), AddressOf(&FakeRegisterPenApp));
  EXPECT_EQ(GetProcAddress(pen, "REGISTERPENAPP"), AddressOf(&FakeRegisterPenApp));
  // The two modules must not share a table. The name and the ordinal asked for here both exist in
  // the program, so a lookup that ignored the handle would find them.
  EXPECT_EQ(GetProcAddress(pen, "SCREENSAVERPROC"), nullptr);
  EXPECT_EQ(GetProcAddress(pen, MAKEINTRESOURCE(1)), nullptr);
  // The program's exports stay where they are.
  EXPECT_EQ(GetProcAddress(kProgramModule, "SCREENSAVERPROC"), AddressOf(&ScreenSaverProc));
}

// ---- The .def reader ----------------------------------------------------------

using rc_tool::ReadFile;
using rc_tool::WriteFile;

// A comparable copy of the fields of rc::ExportDef that the tests check. The two flags default to
// false, so an expected row without options can stop after the ordinal.
struct ExportRow {
  std::string name;
  std::string internal;
  uint16_t ordinal;
  bool resident = false;
  bool noData = false;

  // Compares all five members, and the strings with regard to case. EXPECT_EQ on whole vectors of
  // rows relies on it.
  bool operator==(const ExportRow&) const = default;
};

// GoogleTest prints a mismatch through this operator. A row comes out much as a .def file spells
// it, for example OUTER=Inner @16 RESIDENTNAME NODATA.
std::ostream& operator<<(std::ostream& os, const ExportRow& e) {
  return os << e.name << '=' << e.internal << " @" << e.ordinal << (e.resident ? " RESIDENTNAME" : "")
            << (e.noData ? " NODATA" : "");
}

// Keeps the order in which the parser lists the exports. As vectors compare element by element,
// the tests also require that order to be the file's: the row with ordinals 65535 and 1 expects
// 65535 first.
std::vector<ExportRow> Rows(const rc::ModuleDefinition& m) {
  std::vector<ExportRow> rows;
  for (const rc::ExportDef& e : m.exports) {
    rows.push_back({e.name, e.internalName, e.ordinal, e.residentName, e.noData});
  }
  return rows;
}

struct GoodDef {
  const char* name;
  std::string source;
  std::string module;
  bool library;
  std::string description;
  std::vector<ExportRow> exports;
};

TEST(DefParser, ReadsGoodFiles) {
  // An export without "=" stands for a procedure of the same name, so the internal name must come
  // back filled in with the exported one and not empty.
  const std::vector<ExportRow> ours = {
      {"SCREENSAVERPROC", "SCREENSAVERPROC", 1},
      {"SCREENSAVERCONFIGUREDIALOG", "SCREENSAVERCONFIGUREDIALOG", 2},
      {"DLGCHANGEPASSWORD", "DLGCHANGEPASSWORD", 4},
      {"DLGGETPASSWORD", "DLGGETPASSWORD", 5},
      {"DLGINVALIDPASSWORD", "DLGINVALIDPASSWORD", 6},
      {"HELPMESSAGEFILTERHOOKFUNCTION", "HELPMESSAGEFILTERHOOKFUNCTION", 7},
  };
  // Keywords are matched in any case, but names keep the case they were written in: "name Lower"
  // gives the module "Lower". A quote is doubled to stand for itself, so 'it''s' reads as it's,
  // and the ordinal @0x10 is hexadecimal and becomes 16. Statements may come in any order, since
  // one row puts EXPORTS before NAME. MOVABLE and MOVEABLE are both accepted.
  const GoodDef rows[] = {
      {"the program's own file", ReadFile(MARVISTO_DEF_FILE), "MARVISTO", false,
       "SCRNSAVE : Marvisto", ours},
      {"a name alone", "NAME ONLY", "ONLY", false, "", {}},
      {"keywords in any case, comments", "; head\nname Lower ; trailing\ndescription 'd'\nexports\n f @1\n",
       "Lower", false, "d", {{"f", "f", 1}}},
      {"double quotes and a doubled quote", "NAME A\nDESCRIPTION \"it's \"\"x\"\"\"\n", "A", false,
       "it's \"x\"", {}},
      {"doubled single quote", "NAME A\nDESCRIPTION 'it''s'\n", "A", false, "it's", {}},
      {"a backslash is itself", "NAME A\nSTUB 'C:\\BIN\\WINSTUB.EXE'\n", "A", false, "", {}},
      {"a library", "LIBRARY LIB\nEXPORTS\n WEP @1 RESIDENTNAME\n", "LIB", true, "",
       {{"WEP", "WEP", 1, true}}},
      {"renamed, options, hex ordinal",
       "NAME A WINDOWAPI\nEXPORTS\n OUTER=Inner @0x10 RESIDENTNAME NODATA\n B @2 NODATA\n", "A",
       false, "", {{"OUTER", "Inner", 16, true, true}, {"B", "B", 2, false, true}}},
      {"two EXPORTS sections, the largest ordinal",
       "EXPORTS\n X @65535\nNAME A\nEXPORTS Y @1\n", "A", false, "",
       {{"X", "X", 65535}, {"Y", "Y", 1}}},
      {"load options and sizes",
       "NAME A\nEXETYPE windows\nPROTMODE\nCODE PRELOAD MOVABLE DISCARDABLE\n"
       "DATA PRELOAD MOVEABLE MULTIPLE\nHEAPSIZE 0\nSTACKSIZE 65535\n",
       "A", false, "", {}},
  };
  for (const GoodDef& row : rows) {
    SCOPED_TRACE(row.name);
    // The parser reports faults by throwing. Catching inside the loop turns a rejected row into
    // one failure that carries the parser's line and message, and the remaining rows still run.
    try {
      const rc::ModuleDefinition m = rc::ParseModuleDefinition(row.source);
      EXPECT_EQ(m.name, row.module);
      EXPECT_EQ(m.library, row.library);
      EXPECT_EQ(m.description, row.description);
      EXPECT_EQ(Rows(m), row.exports);
    } catch (const rc::Error& e) {
      ADD_FAILURE() << "line " << e.line() << ": " << e.what();
    }
  }
}

TEST(DefParser, KeepsTheLoadOptions) {
  const rc::ModuleDefinition m = rc::ParseModuleDefinition(ReadFile(MARVISTO_DEF_FILE));
  // Ties the test to the layout of the program's .def file: NAME must stand on its seventh line,
  // so a comment line added or removed above it means changing this number too.
  EXPECT_EQ(m.nameLine, 7);
  EXPECT_EQ(m.exeType, "WINDOWS");
  EXPECT_EQ(m.stub, "WINSTUB.EXE");
  EXPECT_EQ(m.codeAttributes, (std::vector<std::string>{"PRELOAD", "MOVEABLE", "DISCARDABLE"}));
  EXPECT_EQ(m.dataAttributes, (std::vector<std::string>{"PRELOAD", "MOVEABLE", "MULTIPLE"}));
  // The sizes are optional, so a missing statement differs from a size of 0. Comparing with an
  // engaged optional makes a missing HEAPSIZE a plain failure, with no need to dereference it
  // first.
  EXPECT_EQ(m.heapSize, std::optional<uint16_t>(1024));
  EXPECT_EQ(m.stackSize, std::optional<uint16_t>(8192));
  EXPECT_FALSE(m.protectedMode);
}

// The line must match exactly, while the message need only occur somewhere in the error's text, so
// the parser may put more words around it.
struct BadDef {
  const char* name;
  std::string source;
  int line;
  const char* message;  // contained in the error
};

TEST(DefParser, ReportsEachFaultAtItsLine) {
  const BadDef rows[] = {
      {"missing NAME", "DESCRIPTION 'x'\nEXPORTS\n F @1\n", 1, "no NAME or LIBRARY statement"},
      {"empty file", "", 1, "no NAME or LIBRARY statement"},
      {"NAME without a name", "\nNAME\n", 2, "expected the module name after NAME, found end of file"},
      {"NAME is a keyword", "NAME EXPORTS\n", 1, "expected the module name after NAME, found 'EXPORTS'"},
      {"duplicate NAME", "NAME A\n\nNAME B\n", 3, "duplicate NAME statement (first on line 1)"},
      {"NAME and LIBRARY", "NAME A\nLIBRARY B\n", 2, "LIBRARY conflicts with NAME on line 1"},
      {"duplicate DESCRIPTION", "NAME A\nDESCRIPTION 'a'\nDESCRIPTION 'b'\n", 3,
       "duplicate DESCRIPTION statement (first on line 2)"},
      {"DESCRIPTION without quotes", "NAME A\nDESCRIPTION Marvisto\n", 2,
       "expected the quoted description after DESCRIPTION, found 'Marvisto'"},
      {"DESCRIPTION too long", "NAME A\nDESCRIPTION '" + std::string(256, 'x') + "'\n", 2,
       "DESCRIPTION is longer than 255 bytes"},
      {"unterminated quote", "NAME A\nDESCRIPTION 'SCRNSAVE : Marvisto\nEXPORTS\n", 2,
       "unterminated string literal"},
      {"unterminated double quote", "NAME A\n\nSTUB \"WINSTUB.EXE", 3, "unterminated string literal"},
      {"quotes do not mix", "NAME A\nDESCRIPTION 'x\"\n", 2, "unterminated string literal"},
      {"non-ASCII text", "NAME A\nDESCRIPTION 'caf\xE9'\n", 2, "non-ASCII byte 0xE9 in a string literal"},
      {"bad ordinal: zero", "NAME A\nEXPORTS\n F @1\n G @0\n", 4, "ordinal 0 of 'G' is out of range 1..65535"},
      {"bad ordinal: too large", "NAME A\nEXPORTS\n G @65536\n", 3,
       "ordinal 65536 of 'G' is out of range 1..65535"},
      {"bad ordinal: a name", "NAME A\nEXPORTS\n G @ONE\n", 3,
       "expected the ordinal of 'G' after '@', found 'ONE'"},
      {"bad ordinal: negative", "NAME A\nEXPORTS\n G @-1\n", 3, "stray '-'"},
      {"bad ordinal: nothing", "NAME A\nEXPORTS\n G @\n", 3,
       "expected the ordinal of 'G' after '@', found end of file"},
      {"bad ordinal: malformed", "NAME A\nEXPORTS\n G @1x\n", 3, "malformed number '1x'"},
      {"no ordinal", "NAME A\nEXPORTS\n F @1\n G\n", 4, "export 'G' has no ordinal (@<number>)"},
      {"duplicate ordinal", "NAME A\nEXPORTS\n F @2\n\n G @2\n", 5,
       "ordinal 2 of 'G' is already given to 'F' on line 3"},
      {"duplicate name", "NAME A\nEXPORTS\n F @1\n F @2\n", 4,
       "duplicate export name 'F' (first on line 3)"},
      {"duplicate name in another case", "NAME A\nEXPORTS\n DlgProc @1\nEXPORTS\n DLGPROC @2\n", 5,
       "duplicate export name 'DLGPROC' (first on line 3)"},
      {"'=' without an internal name", "NAME A\nEXPORTS\n F = @1\n", 3,
       "expected the internal name of 'F' after '=', found '@'"},
      {"a number where an export goes", "NAME A\nEXPORTS\n F @1 2\n", 3,
       "expected an export name or a statement, found number 2"},
      {"export name too long", "NAME A\nEXPORTS\n " + std::string(256, 'F') + " @1\n", 3,
       "export name is longer than 255 bytes"},
      {"unknown statement", "NAME A\nVERSOIN 1\n", 2, "expected a statement, found 'VERSOIN'"},
      {"unsupported statement", "NAME A\nEXPORTS\n F @1\nIMPORTS\n", 4, "IMPORTS statements are not supported"},
      {"unsupported EXETYPE", "NAME A\nEXETYPE OS2\n", 2, "EXETYPE OS2 is not supported"},
      {"unknown CODE attribute", "NAME A\nCODE PRELOAD MOVEABEL\n", 2, "unknown CODE attribute 'MOVEABEL'"},
      {"CODE attribute under DATA", "NAME A\nDATA CONFORMING\n", 2, "unknown DATA attribute 'CONFORMING'"},
      {"CODE without attributes", "NAME A\nCODE\nDATA SINGLE\n", 3, "expected CODE attributes, found 'DATA'"},
      {"HEAPSIZE too large", "NAME A\nHEAPSIZE 65536\n", 2, "HEAPSIZE 65536 is out of range 0..65535"},
      {"STACKSIZE not a number", "NAME A\nSTACKSIZE big\n", 2,
       "expected a size in bytes after STACKSIZE, found 'big'"},
      {"a // comment is not a comment", "NAME A // no\n", 1, "stray '/'"},
  };
  for (const BadDef& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      rc::ParseModuleDefinition(row.source);
      // Reached only when the parser returns without throwing, which for these inputs is itself
      // the failure.
      ADD_FAILURE() << "accepted";
    } catch (const rc::Error& e) {
      EXPECT_EQ(e.line(), row.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

// One row of the generated export table: ordinal, name, procedure; nothing
// when the line is not in the form the emitter promises.
std::optional<std::vector<std::string>> ExportRowOf(const std::string& line) {
  // The only accepted form, pieced together from these constants, looks like {1, "FIRST",
  // reinterpret_cast<win16::FARPROC>(win16::exports::Callback(first_impl))}, with four spaces
  // before it and a comma after. That line gives the three strings 1, FIRST and first_impl. The
  // variable at moves to the right past each piece that matched.
  static const std::string kOpen = "    {";
  static const std::string kAddress = ", reinterpret_cast<win16::FARPROC>(win16::exports::Callback(";
  static const std::string kClose = "))},";
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  if (line.rfind(kOpen, 0) != 0) return std::nullopt;
  size_t at = kOpen.size();
  const size_t digits = line.find_first_not_of("0123456789", at);
  // Turns away a line with no digits after the brace, and one that is digits to its end. Testing
  // for npos first also keeps compare from being given a position outside the string, which would
  // throw.
  if (digits == at || digits == std::string::npos || line.compare(digits, 3, ", \"") != 0) return std::nullopt;
  const std::string ordinal = line.substr(at, digits - at);
  at = digits + 3;
  const size_t quote = line.find('"', at);
  if (quote == std::string::npos || quote == at) return std::nullopt;
  const std::string name = line.substr(at, quote - at);
  at = quote + 1;
  if (line.compare(at, kAddress.size(), kAddress) != 0) return std::nullopt;
  at += kAddress.size();
  // The length test comes first: it ensures that the closing text does not overlap what was
  // already matched, and that the subtractions here and below cannot wrap around.
  if (line.size() < at + kClose.size() || line.compare(line.size() - kClose.size(), kClose.size(), kClose) != 0) {
    return std::nullopt;
  }
  const std::string proc = line.substr(at, line.size() - kClose.size() - at);
  // Whatever lay between the fixed pieces must be a bare identifier. Without this check, a
  // procedure such as "a), b(" would slip through as one name.
  if (proc.empty() || !std::all_of(name.begin(), name.end(), isWord) ||
      !std::all_of(proc.begin(), proc.end(), isWord)) {
    return std::nullopt;
  }
  return std::vector<std::string>{ordinal, name, proc};
}

// Rows of the generated export table; a line of another form is kept whole.
std::vector<std::vector<std::string>> EmittedExports(const std::string& cpp) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(cpp);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    // Only the exact opening line starts the table, so a "};" elsewhere in the generated source is
    // ignored. If the opening line does not occur at all, the result is simply empty.
    if (line == "const win16::exports::ExportEntry win16::exports::kModuleExports[] = {") {
      inTable = true;
    } else if (inTable && line == "};") {
      inTable = false;
    } else if (inTable) {
      // An odd line becomes a row of one string rather than being dropped, so the comparison fails
      // and shows its text. The test without exports uses this to recognise the placeholder row.
      rows.push_back(ExportRowOf(line).value_or(std::vector<std::string>{line}));
    }
  }
  EXPECT_FALSE(inTable) << "export table not closed";
  return rows;
}

TEST(DefEmitter, WritesTheConstantsAndATableByOrdinalThatNamesEachProcedure) {
  // The exports are written in the order 9, 1, 5 and expected back as 1, 5, 9, so the emitter has
  // to sort them. Only FIRST has an internal name of its own, and that is the procedure its row
  // must refer to.
  const rc::ModuleDefinition m = rc::ParseModuleDefinition(
      "NAME MOD\nDESCRIPTION 'a \"b\" ?'\nEXPORTS\n LAST @9\n FIRST=first_impl @1\n MID @5\n");
  const std::string cpp = rc::EmitExportsCpp(m, "mod.def", {"a/one.h", "two.h"});
  EXPECT_NE(cpp.find("#include \"platform/kernel/exports.h\"\n"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("\n#include \"a/one.h\"\n#include \"two.h\"\n"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("const char win16::exports::kModuleName[] = \"MOD\";\n"), std::string::npos) << cpp;
  // In the generated source the double quotes appear as \042 and the question mark as \077. An
  // octal escape ends after three digits, so the letter b after the first one stays a letter. A
  // hexadecimal \x22 would have taken the b as another digit.
  EXPECT_NE(cpp.find("const char win16::exports::kModuleDescription[] = \"a \\042b\\042 \\077\";\n"),
            std::string::npos)
      << cpp;
  EXPECT_EQ(EmittedExports(cpp), (std::vector<std::vector<std::string>>{
                                     {"1", "FIRST", "first_impl"},
                                     {"5", "MID", "MID"},
                                     {"9", "LAST", "LAST"},
                                 }));
  EXPECT_NE(cpp.find("const size_t win16::exports::kModuleExportCount = 3;\n"), std::string::npos) << cpp;
}

TEST(DefEmitter, NoExportsStillDefinesTheTable) {
  const std::string cpp = rc::EmitExportsCpp(rc::ParseModuleDefinition("NAME M\n"), "m.def", {});
  // C++ has no arrays without elements, so an empty export list still yields one null row. The
  // count of 0 checked below is what tells a reader of the table not to use it.
  EXPECT_EQ(EmittedExports(cpp), (std::vector<std::vector<std::string>>{{"    {0, nullptr, nullptr},"}}));
  EXPECT_NE(cpp.find("kModuleDescription[] = \"\";"), std::string::npos) << cpp;
  EXPECT_NE(cpp.find("kModuleExportCount = 0;"), std::string::npos) << cpp;
}

// ---- The tool ---------------------------------------------------------------------

using rc_tool::Quote;
using DefTool = rc_tool::ToolTest;

TEST_F(DefTool, WritesTheExportsOfTheProgramsFile) {
  const fs::path out = dir_ / "exports.cpp";
  // Runs the tool itself instead of calling the parser and the emitter. Run gives the exit status,
  // and err_ must stay empty on success, so even a warning would fail the test.
  EXPECT_EQ(Run("--def " + Quote(MARVISTO_DEF_FILE) + " " + Quote(out) +
                " --include display/marvisto.h --include shell/skeleton.h"),
            0);
  EXPECT_EQ(err_, "");
  const std::string cpp = ReadFile(out);
  EXPECT_NE(cpp.find("#include \"display/marvisto.h\"\n#include \"shell/skeleton.h\"\n"),
            std::string::npos)
      << cpp;
  std::vector<std::vector<std::string>> expected;
  // The name stands in twice, as exported name and as procedure, because the program's exports are
  // not renamed. This holds the tool's output to the same list as the table linked into the test.
  for (const Export& e : ExpectedExports()) expected.push_back({std::to_string(e.ordinal), e.name, e.name});
  EXPECT_EQ(EmittedExports(cpp), expected);
}

TEST_F(DefTool, BadFileFailsWithFileAndLineAndLeavesNoOutput) {
  const fs::path in = dir_ / "bad.def";
  const fs::path out = dir_ / "bad.cpp";
  WriteFile(in, "NAME A\nEXPORTS\n F @1\n G @1\n");
  // Planting an old output file makes the last check meaningful: the tool has to remove what is
  // there, not merely refrain from writing. A build could otherwise go on with a stale file.
  WriteFile(out, "stale output of an earlier run");
  EXPECT_EQ(Run("--def " + Quote(in) + " " + Quote(out)), 1);
  EXPECT_EQ(err_, in.string() + ":4: error: ordinal 1 of 'G' is already given to 'F' on line 3\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(DefTool, WrongUsageFails) {
  const fs::path in = dir_ / "a.def";
  const fs::path out = dir_ / "a.cpp";
  WriteFile(in, "NAME A\n");
  // The rows are a missing output path, --include without a value, a stray argument, a header name
  // containing a double quote, and --include without --def. They must end with status 2, which
  // sets wrong usage apart from the 1 given for a faulty input file.
  const std::string rows[] = {
      "--def " + Quote(in),
      "--def " + Quote(in) + " " + Quote(out) + " --include",
      "--def " + Quote(in) + " " + Quote(out) + " x.h",
      "--def " + Quote(in) + " " + Quote(out) + " --include 'a\"b.h'",
      Quote(in) + " " + Quote(out) + " --include x.h",  // a script takes no headers
  };
  for (const std::string& args : rows) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err_.find("usage:"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(out));
  }
}

// ---- The desktop entry ---------------------------------------------------------

uint32_t Big32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The pixels of a PNG of stored deflate blocks (the only kind the build writes),
// as 0xAARRGGBB; every checksum is verified on the way.
std::optional<win16::icons::Image> ReadStoredRgbaPng(const std::string& file) {
  namespace png = win16::gdi::png;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  // The length 8 is passed explicitly and the match is pinned to position 0, so the signature has
  // to open the file.
  if (file.rfind(std::string("\x89PNG\r\n\x1A\n", 8), 0) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return std::nullopt;
  }
  std::string ihdr, idat;
  bool ended = false;
  for (size_t at = 8; at < file.size() && !ended;) {
    // A chunk is its length, its type, its data and a checksum, which makes 12 bytes besides the
    // data. This test has to come before the next one, whose subtraction of 12 would wrap around
    // on a shorter rest.
    if (file.size() - at < 12) return std::nullopt;
    const uint32_t size = Big32(file, at);
    if (file.size() - at - 12 < size) return std::nullopt;
    const std::string type = file.substr(at + 4, 4);
    // The checksum covers the type and the data but not the length field, hence the start at
    // offset 4 and the four extra bytes.
    EXPECT_EQ(Big32(file, at + 8 + size), png::Crc32(bytes + at + 4, size + 4)) << type;
    const std::string data = file.substr(at + 8, size);
    if (type == "IHDR") ihdr = data;
    // The compressed stream may be spread over several IDAT chunks, so their data is joined before
    // it is read as one zlib stream.
    if (type == "IDAT") idat += data;
    ended = type == "IEND";
    at += 12 + size;
  }
  EXPECT_TRUE(ended) << "no IEND";
  if (ihdr.size() != 13) return std::nullopt;
  win16::icons::Image image;
  image.width = static_cast<int>(Big32(ihdr, 0));
  image.height = static_cast<int>(Big32(ihdr, 4));
  EXPECT_EQ(ihdr.substr(8), std::string("\x08\x06\x00\x00\x00", 5)) << "not 8-bit RGBA";
  // Even an empty zlib stream needs its two header bytes and a four-byte checksum.
  if (idat.size() < 6) return std::nullopt;
  std::string raw;
  size_t at = 2;  // zlib header
  for (bool last = false; !last;) {
    // A stored block opens with five bytes: one of flags, two for the length and two for the
    // length's complement. Bit 0 of the flags marks the last block, and bits 1 and 2 are zero for
    // a stored one.
    if (idat.size() - at < 5) return std::nullopt;
    const auto header = static_cast<uint8_t>(idat[at]);
    EXPECT_EQ(header & 6, 0) << "not a stored block";
    last = header & 1;
    // Unlike the PNG fields, the block length has its low byte first.
    const uint32_t n = static_cast<uint8_t>(idat[at + 1]) | static_cast<uint8_t>(idat[at + 2]) << 8;
    raw += idat.substr(at + 5, n);
    at += 5 + n;
  }
  // After the last block, at stands on the Adler-32 of the uncompressed bytes, which is stored
  // with the high byte first.
  EXPECT_EQ(Big32(idat, at), png::Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
  // Each row has one filter byte ahead of its pixels. At 32 pixels a row takes 129 bytes, and 32
  // rows must come to exactly 4128.
  const size_t stride = 1 + 4 * static_cast<size_t>(image.width);
  if (raw.size() != stride * static_cast<size_t>(image.height)) return std::nullopt;
  for (int y = 0; y < image.height; ++y) {
    const std::string row = raw.substr(stride * static_cast<size_t>(y), stride);
    EXPECT_EQ(row[0], 0) << "row filter of row " << y;
    for (int x = 0; x < image.width; ++x) {
      // Gives channel i of pixel x, with the 1 skipping the filter byte. The file's order is red,
      // green, blue, alpha, so the next line moves channel 3 to the top to form 0xAARRGGBB.
      const auto c = [&row, x](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(row[1 + 4 * x + i])); };
      image.argb.push_back(c(3) << 24 | c(0) << 16 | c(1) << 8 | c(2));
    }
  }
  return image;
}

TEST(DesktopIcon, IsTheIconsImageAsAPngWithItsTransparency) {
  const std::string ico = ReadFile(MARVISTO_ICO_FILE);
  // The reference picture comes from the .ico file through the platform's own decoder, so a
  // changed icon needs no new numbers here, only a PNG built from it.
  const std::optional<win16::icons::Image> expected = win16::icons::DecodeIco(
      std::span(reinterpret_cast<const uint8_t*>(ico.data()), ico.size()));
  ASSERT_TRUE(expected.has_value());
  const std::optional<win16::icons::Image> png = ReadStoredRgbaPng(ReadFile(MARVISTO_ICON_PNG));
  ASSERT_TRUE(png.has_value()) << MARVISTO_ICON_PNG;
  EXPECT_EQ(png->width, 32);
  EXPECT_EQ(png->height, 32);
  EXPECT_EQ(png->argb, expected->argb);
  // Counts the fully transparent and the fully opaque pixels. Needing some of both guards against
  // an alpha channel that is constant in both pictures, which the comparison above would accept.
  size_t clear = 0, opaque = 0;
  for (uint32_t px : png->argb) {
    clear += (px >> 24) == 0;
    opaque += (px >> 24) == 0xFF;
  }
  EXPECT_GT(clear, 0u);
  EXPECT_GT(opaque, 0u);
}

// key=value lines of each [group] of a desktop file.
using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Groups stay in file order, because ExpectEntry looks at which one comes first. Blank lines and #
// comments are skipped, other lines are kept whole, and an entry ahead of the first header fails
// the test.
Groups ReadGroups(const std::string& text) {
  Groups groups;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      groups.emplace_back(line.substr(1, line.size() - 2), std::vector<std::string>{});
    } else if (!groups.empty()) {
      groups.back().second.push_back(line);
    } else {
      ADD_FAILURE() << "line before the first group: " << line;
    }
  }
  return groups;
}

std::optional<std::string> Value(const Groups& groups, const std::string& group, const std::string& key) {
  for (const auto& [name, entries] : groups) {
    if (name != group) continue;
    for (const std::string& entry : entries) {
      // The "=" is part of the prefix and the match is pinned to the start. So "Name" does not
      // pick up a translated "Name[de]=", and "Exec" does not pick up "TryExec=". A key with
      // nothing after the "=" gives an empty string, which differs from a missing key.
      if (entry.rfind(key + "=", 0) == 0) return entry.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

struct EntryRow {
  const char* group;
  const char* key;
  const char* value;  // nullptr: the key must be absent
};

void ExpectEntry(const char* path, const std::vector<EntryRow>& rows) {
  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty()) << path;
  const Groups groups = ReadGroups(text);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front().first, "Desktop Entry");

  const std::string prefix = "SCRNSAVE : ";
  const std::string description = win16::exports::kModuleDescription;
  // The entry's name is the module description without its "SCRNSAVE : " prefix, so "SCRNSAVE :
  // Marvisto" leaves "Marvisto". Without the prefix, the substr below would cut the wrong
  // characters off, so the helper returns here.
  ASSERT_EQ(description.rfind(prefix, 0), 0u) << description;
  EXPECT_EQ(Value(groups, "Desktop Entry", "Name"), description.substr(prefix.size()));
  EXPECT_EQ(Value(groups, "Desktop Entry", "Name"), "Marvisto");
  for (const EntryRow& row : rows) {
    SCOPED_TRACE(std::string(path) + ": " + row.group + " " + row.key);
    // A null value in the row becomes an empty optional, so one comparison covers both "has this
    // value" and "is absent".
    EXPECT_EQ(Value(groups, row.group, row.key), row.value ? std::optional<std::string>(row.value) : std::nullopt);
  }
  EXPECT_TRUE(Value(groups, "Desktop Entry", "Comment").has_value());
  EXPECT_EQ(text.find('@'), std::string::npos) << "unconfigured variable left:\n" << text;
}

// The menu's entry opens the configuration (no argument), and its action
// starts the saver.
TEST(DesktopEntry, TheMenuEntryOpensTheConfiguration) {
  // The semicolon in "Start;" ends a list item, and the item names the group "Desktop Action
  // Start". The two have to change together, or the menu would offer an action without a command.
  ExpectEntry(MARVISTO_DESKTOP_FILE, {
                                         {"Desktop Entry", "Type", "Application"},
                                         {"Desktop Entry", "Exec", "marvisto"},
                                         {"Desktop Entry", "TryExec", "marvisto"},
                                         {"Desktop Entry", "Icon", "marvisto"},
                                         {"Desktop Entry", "Categories", "Settings;DesktopSettings;"},
                                         {"Desktop Entry", "OnlyShowIn", nullptr},
                                         {"Desktop Entry", "Actions", "Start;"},
                                         {"Desktop Action Start", "Exec", "marvisto /s"},
                                         {"Desktop Action Start", "Name", "Start Marvisto Now"},
                                     });
}

// The entry that screen-saver frameworks list: the reserved category needs
// the desktops that read it named.
TEST(DesktopEntry, TheScreenSaverEntryIsInTheReservedCategoryForTheDesktopThatReadsIt) {
  // TryExec names the program alone, since it is a test for an executable and takes no arguments,
  // while Exec adds -root. This entry must have no Actions at all.
  ExpectEntry(MARVISTO_SCREENSAVER_DESKTOP_FILE, {
                                                     {"Desktop Entry", "Type", "Application"},
                                                     {"Desktop Entry", "Exec", "marvisto -root"},
                                                     {"Desktop Entry", "TryExec", "marvisto"},
                                                     {"Desktop Entry", "Icon", "marvisto"},
                                                     {"Desktop Entry", "Categories", "Screensaver;"},
                                                     {"Desktop Entry", "OnlyShowIn", "MATE;"},
                                                     {"Desktop Entry", "Actions", nullptr},
                                                 });
}

// Each image of the icon theme has its folder's size.
TEST(DesktopIcon, TheThemeHasEverySizeAtItsFoldersSize) {
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const fs::path png = fs::path(MARVISTO_ICON_THEME_DIR) / (std::to_string(size) + "x" + std::to_string(size)) /
                         "apps" / "marvisto.png";
    const std::string bytes = ReadFile(png.string());
    // The width and the height end at byte 24: 8 of signature, 4 of length, 4 of type and 4 for
    // each number. The reads below need that many bytes. Pixel data is not looked at here, so
    // these images may be compressed in any way.
    ASSERT_GE(bytes.size(), 24u) << png;
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(Big32(bytes, 16), static_cast<uint32_t>(size));
    EXPECT_EQ(Big32(bytes, 20), static_cast<uint32_t>(size));
  }
}

}  // namespace
