#include "tools/rc/module_def.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "tools/rc/emit.h"
#include "tools/rc/lexer.h"

namespace win16::rc {
namespace {

constexpr uint32_t kMaxOrdinal = 0xFFFF;
constexpr uint32_t kMaxSize = 0xFFFF;  // HEAPSIZE and STACKSIZE are 16-bit fields
// Names and the description are stored with a one-byte length.
constexpr size_t kMaxTextBytes = 255;

constexpr std::string_view kCodeAttributes[] = {
    "PRELOAD",     "LOADONCALL",  "MOVEABLE", "MOVABLE",    "FIXED",         "DISCARDABLE",
    "NONDISCARDABLE", "SHARED",   "NONSHARED", "PURE",      "IMPURE",        "EXECUTEONLY",
    "EXECUTEREAD", "READONLY",    "READWRITE", "CONFORMING", "NONCONFORMING", "IOPL",
    "NOIOPL",
};
constexpr std::string_view kDataAttributes[] = {
    "PRELOAD", "LOADONCALL", "MOVEABLE", "MOVABLE",  "FIXED",     "DISCARDABLE", "SHARED",
    "NONSHARED", "SINGLE",   "MULTIPLE", "NONE",     "READONLY",  "READWRITE",   "IOPL",
    "NOIOPL",
};
constexpr std::string_view kNameOptions[] = {"WINDOWAPI", "WINDOWCOMPAT", "NOTWINDOWCOMPAT"};

// Statements of the format that this tool does not build; they still end an
// EXPORTS list, so their message names them instead of a bad export.
constexpr std::string_view kUnsupported[] = {"IMPORTS", "SEGMENTS", "OLD", "REALMODE",
                                             "APPLOADER"};

bool IsOneOf(const Token& token, const auto& keywords) {
  return std::any_of(std::begin(keywords), std::end(keywords),
                     [&token](std::string_view k) { return IsKeyword(token, k); });
}

class DefParser;

struct StatementKind {
  std::string_view keyword;
  std::string_view slot;  // statements that set the same thing; empty when one may repeat
  void (DefParser::*parse)(const Token& keyword);
};

class DefParser {
 public:
  explicit DefParser(std::string_view source) : lexer_(source, Dialect::kModuleDefinition) {}

  ModuleDefinition Parse();

  void ParseName(const Token& keyword);
  void ParseDescription(const Token& keyword);
  void ParseExeType(const Token& keyword);
  void ParseStub(const Token& keyword);
  void ParseCode(const Token& keyword);
  void ParseData(const Token& keyword);
  void ParseHeapSize(const Token& keyword);
  void ParseStackSize(const Token& keyword);
  void ParseProtMode(const Token& keyword);
  void ParseExports(const Token& keyword);

 private:
  void ParseStatement();
  bool AtStatement();
  std::string ReadString(const Token& keyword, std::string_view what);
  uint16_t ReadSize(const Token& keyword);
  std::vector<std::string> ReadAttributes(const Token& keyword,
                                          const std::vector<std::string_view>& known);
  void ParseExport();

  Lexer lexer_;
  ModuleDefinition module_;
  std::unordered_map<std::string_view, std::pair<std::string, int>> slots_;  // keyword and line
  std::unordered_map<std::string, int> exportLines_;                        // upper-case name
  std::unordered_map<uint16_t, size_t> exportOrdinals_;                     // index in exports
};

// Every statement the tool knows.
constexpr StatementKind kStatements[] = {
    {"NAME", "module", &DefParser::ParseName},
    {"LIBRARY", "module", &DefParser::ParseName},
    {"DESCRIPTION", "DESCRIPTION", &DefParser::ParseDescription},
    {"EXETYPE", "EXETYPE", &DefParser::ParseExeType},
    {"STUB", "STUB", &DefParser::ParseStub},
    {"CODE", "CODE", &DefParser::ParseCode},
    {"DATA", "DATA", &DefParser::ParseData},
    {"HEAPSIZE", "HEAPSIZE", &DefParser::ParseHeapSize},
    {"STACKSIZE", "STACKSIZE", &DefParser::ParseStackSize},
    {"PROTMODE", "PROTMODE", &DefParser::ParseProtMode},
    {"EXPORTS", "", &DefParser::ParseExports},
};

const StatementKind* FindStatement(const Token& token) {
  for (const StatementKind& kind : kStatements) {
    if (IsKeyword(token, kind.keyword)) return &kind;
  }
  return nullptr;
}

ModuleDefinition DefParser::Parse() {
  while (lexer_.Peek().kind != TokenKind::kEndOfFile) ParseStatement();
  if (module_.name.empty()) throw Error(1, "no NAME or LIBRARY statement: the module has no name");
  return std::move(module_);
}

bool DefParser::AtStatement() {
  const Token& next = lexer_.Peek();
  return FindStatement(next) != nullptr || IsOneOf(next, kUnsupported);
}

void DefParser::ParseStatement() {
  const Token keyword = lexer_.Next();
  const StatementKind* kind = FindStatement(keyword);
  if (!kind) {
    if (IsOneOf(keyword, kUnsupported)) {
      throw Error(keyword.line, UpperCase(keyword.text) + " statements are not supported");
    }
    throw Error(keyword.line, "expected a statement, found " + Describe(keyword));
  }
  if (!kind->slot.empty()) {
    const auto [it, added] = slots_.emplace(kind->slot, std::pair(UpperCase(keyword.text), keyword.line));
    if (!added) {
      const auto& [first, line] = it->second;
      const std::string here = UpperCase(keyword.text);
      const std::string where = std::to_string(line);
      if (first == here) {
        throw Error(keyword.line, "duplicate " + here + " statement (first on line " + where + ")");
      }
      throw Error(keyword.line, here + " conflicts with " + first + " on line " + where);
    }
  }
  (this->*kind->parse)(keyword);
}

std::string DefParser::ReadString(const Token& keyword, std::string_view what) {
  const Token token = lexer_.Next();
  if (token.kind != TokenKind::kString) {
    throw Error(token.line, "expected " + std::string(what) + " after " + UpperCase(keyword.text) +
                                ", found " + Describe(token));
  }
  return token.text;
}

uint16_t DefParser::ReadSize(const Token& keyword) {
  const Token token = lexer_.Next();
  if (token.kind != TokenKind::kNumber) {
    throw Error(token.line, "expected a size in bytes after " + UpperCase(keyword.text) + ", found " +
                                Describe(token));
  }
  if (token.number > kMaxSize) {
    throw Error(token.line, UpperCase(keyword.text) + " " + token.text + " is out of range 0..65535");
  }
  return static_cast<uint16_t>(token.number);
}

std::vector<std::string> DefParser::ReadAttributes(const Token& keyword,
                                                   const std::vector<std::string_view>& known) {
  std::vector<std::string> attributes;
  while (lexer_.Peek().kind == TokenKind::kName && !AtStatement()) {
    const Token attribute = lexer_.Next();
    if (!IsOneOf(attribute, known)) {
      throw Error(attribute.line,
                  "unknown " + UpperCase(keyword.text) + " attribute " + Describe(attribute));
    }
    attributes.push_back(UpperCase(attribute.text));
  }
  if (attributes.empty()) {
    throw Error(lexer_.Peek().line, "expected " + UpperCase(keyword.text) + " attributes, found " +
                                        Describe(lexer_.Peek()));
  }
  return attributes;
}

void DefParser::ParseName(const Token& keyword) {
  const Token name = lexer_.Next();
  if (name.kind != TokenKind::kName || FindStatement(name) || IsOneOf(name, kUnsupported)) {
    throw Error(name.line, "expected the module name after " + UpperCase(keyword.text) + ", found " +
                               Describe(name));
  }
  module_.name = name.text;
  module_.library = IsKeyword(keyword, "LIBRARY");
  module_.nameLine = name.line;
  if (!module_.library && IsOneOf(lexer_.Peek(), kNameOptions)) lexer_.Next();
}

void DefParser::ParseDescription(const Token& keyword) {
  const int line = lexer_.Peek().line;
  module_.description = ReadString(keyword, "the quoted description");
  if (module_.description.size() > kMaxTextBytes) {
    throw Error(line, "DESCRIPTION is longer than 255 bytes");
  }
}

void DefParser::ParseExeType(const Token& keyword) {
  const Token type = lexer_.Next();
  if (type.kind != TokenKind::kName) {
    throw Error(type.line, "expected the executable type after " + UpperCase(keyword.text) +
                               ", found " + Describe(type));
  }
  if (!IsKeyword(type, "WINDOWS")) {
    throw Error(type.line, "EXETYPE " + UpperCase(type.text) + " is not supported; only WINDOWS is");
  }
  module_.exeType = "WINDOWS";
}

void DefParser::ParseStub(const Token& keyword) {
  module_.stub = ReadString(keyword, "the quoted stub file name");
}

void DefParser::ParseCode(const Token& keyword) {
  module_.codeAttributes = ReadAttributes(keyword, {std::begin(kCodeAttributes), std::end(kCodeAttributes)});
}

void DefParser::ParseData(const Token& keyword) {
  module_.dataAttributes = ReadAttributes(keyword, {std::begin(kDataAttributes), std::end(kDataAttributes)});
}

void DefParser::ParseHeapSize(const Token& keyword) { module_.heapSize = ReadSize(keyword); }

void DefParser::ParseStackSize(const Token& keyword) { module_.stackSize = ReadSize(keyword); }

void DefParser::ParseProtMode(const Token&) { module_.protectedMode = true; }

void DefParser::ParseExports(const Token&) {
  while (lexer_.Peek().kind != TokenKind::kEndOfFile && !AtStatement()) ParseExport();
}

// <name> [=<internal>] @<ordinal> [RESIDENTNAME] [NODATA]
void DefParser::ParseExport() {
  const Token name = lexer_.Next();
  if (name.kind != TokenKind::kName) {
    throw Error(name.line, "expected an export name or a statement, found " + Describe(name));
  }
  if (name.text.size() > kMaxTextBytes) {
    throw Error(name.line, "export name is longer than 255 bytes");
  }
  ExportDef entry;
  entry.name = name.text;
  entry.internalName = name.text;
  entry.line = name.line;

  if (IsPunct(lexer_.Peek(), '=')) {
    lexer_.Next();
    const Token internal = lexer_.Next();
    if (internal.kind != TokenKind::kName) {
      throw Error(internal.line, "expected the internal name of '" + entry.name +
                                     "' after '=', found " + Describe(internal));
    }
    entry.internalName = internal.text;
  }

  if (!IsPunct(lexer_.Peek(), '@')) {
    throw Error(name.line, "export '" + entry.name + "' has no ordinal (@<number>)");
  }
  lexer_.Next();
  const Token ordinal = lexer_.Next();
  if (ordinal.kind != TokenKind::kNumber) {
    throw Error(ordinal.line, "expected the ordinal of '" + entry.name + "' after '@', found " +
                                  Describe(ordinal));
  }
  if (ordinal.number == 0 || ordinal.number > kMaxOrdinal) {
    throw Error(ordinal.line, "ordinal " + ordinal.text + " of '" + entry.name +
                                  "' is out of range 1..65535");
  }
  entry.ordinal = static_cast<uint16_t>(ordinal.number);

  if (IsKeyword(lexer_.Peek(), "RESIDENTNAME")) {
    lexer_.Next();
    entry.residentName = true;
  }
  if (IsKeyword(lexer_.Peek(), "NODATA")) {
    lexer_.Next();
    entry.noData = true;
  }

  // The platform finds exports by name without regard to case, so names that
  // differ only in case would be one export.
  const auto [nameIt, newName] = exportLines_.emplace(UpperCase(entry.name), entry.line);
  if (!newName) {
    throw Error(entry.line, "duplicate export name '" + entry.name + "' (first on line " +
                                std::to_string(nameIt->second) + ")");
  }
  const auto [ordinalIt, newOrdinal] =
      exportOrdinals_.emplace(entry.ordinal, module_.exports.size());
  if (!newOrdinal) {
    const ExportDef& first = module_.exports[ordinalIt->second];
    throw Error(ordinal.line, "ordinal " + std::to_string(entry.ordinal) + " of '" + entry.name +
                                  "' is already given to '" + first.name + "' on line " +
                                  std::to_string(first.line));
  }
  module_.exports.push_back(std::move(entry));
}

}  // namespace

ModuleDefinition ParseModuleDefinition(std::string_view source) {
  return DefParser(source).Parse();
}

std::string EmitExportsCpp(const ModuleDefinition& module, std::string_view sourceName,
                           const std::vector<std::string>& includes) {
  std::vector<const ExportDef*> sorted;
  for (const ExportDef& entry : module.exports) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(),
            [](const ExportDef* a, const ExportDef* b) { return a->ordinal < b->ordinal; });

  std::string out;
  out += "// Generated by marvisto_rc from " + std::string(sourceName) + ". Do not edit.\n";
  out += "// Each address names its procedure, so an export the program does not\n";
  out += "// define fails to compile here.\n";
  out += "#include \"platform/kernel/exports.h\"\n";
  if (!includes.empty()) out += "\n";
  for (const std::string& header : includes) out += "#include \"" + header + "\"\n";
  out += "\n";
  out += "const char win16::exports::kModuleName[] = " + CppStringLiteral(module.name) + ";\n";
  out += "const char win16::exports::kModuleDescription[] = " +
         CppStringLiteral(module.description) + ";\n\n";
  out += "const win16::exports::ExportEntry win16::exports::kModuleExports[] = {\n";
  for (const ExportDef* entry : sorted) {
    out += "    {" + std::to_string(entry->ordinal) + ", " + CppStringLiteral(entry->name) +
           ", reinterpret_cast<win16::FARPROC>(win16::exports::Callback(" + entry->internalName +
           "))},\n";
  }
  // C++ has no empty arrays; the count says there is nothing.
  if (sorted.empty()) out += "    {0, nullptr, nullptr},\n";
  out += "};\n";
  out += "const size_t win16::exports::kModuleExportCount = " + std::to_string(sorted.size()) +
         ";\n";
  return out;
}

}  // namespace win16::rc
