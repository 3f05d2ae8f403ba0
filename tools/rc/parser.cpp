#include "tools/rc/parser.h"

#include <optional>
#include <unordered_map>
#include <utility>

namespace marvisto::rc {
namespace {

constexpr uint32_t kMaxId = 0xFFFF;
constexpr size_t kMaxStringBytes = 0xFFFF;  // the table keeps 16-bit lengths

// Load and memory options RC accepts after a resource keyword. Our program is
// loaded whole, so they are read and dropped.
constexpr std::string_view kMemoryOptions[] = {
    "DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE",  "FIXED",
    "PURE",        "IMPURE",  "SHARED",     "NONSHARED",
};

// The opening of a statement: the resource's identifier (named form only) and
// the keyword that chose the statement.
struct StatementHead {
  std::optional<Token> name;
  Token keyword;
};

class Parser {
 public:
  explicit Parser(std::string_view source) : lexer_(source) {}

  Script Run();

  // Helpers for the statement parsers.
  const Token& Peek() { return lexer_.Peek(); }
  Token Next() { return lexer_.Next(); }
  void SkipMemoryOptions(std::string_view statement);
  Token ExpectBegin(std::string_view statement);
  uint16_t ReadId(const Token& token, std::string_view what) const;
  std::string ReadText(const std::string& what);
  void AddString(uint16_t id, std::string text, int line);

  static bool IsBegin(const Token& t) { return IsKeyword(t, "BEGIN") || IsPunct(t, '{'); }
  static bool IsEnd(const Token& t) { return IsKeyword(t, "END") || IsPunct(t, '}'); }

 private:
  void ParseStatement();

  Lexer lexer_;
  Script script_;
  std::unordered_map<uint16_t, int> string_lines_;
};

// STRINGTABLE [options] BEGIN { <id> [,] "<text>"... } END
void ParseStringTable(Parser& parser, const StatementHead&) {
  parser.SkipMemoryOptions("STRINGTABLE");
  const Token begin = parser.ExpectBegin("STRINGTABLE");
  for (;;) {
    const Token token = parser.Next();
    if (Parser::IsEnd(token)) return;
    if (token.kind == TokenKind::kEndOfFile) {
      throw Error(begin.line, "no END for the STRINGTABLE opened here");
    }
    if (token.kind != TokenKind::kNumber) {
      throw Error(token.line, "expected a string id or END, found " + Describe(token));
    }
    const uint16_t id = parser.ReadId(token, "string id");
    if (IsPunct(parser.Peek(), ',')) parser.Next();
    std::string text = parser.ReadText("the text of string " + std::to_string(id));
    parser.AddString(id, std::move(text), token.line);
  }
}

enum class Form {
  kKeywordFirst,  // KEYWORD ...
  kNamed,         // <id> KEYWORD ...
};

struct StatementKind {
  std::string_view keyword;
  Form form;
  void (*parse)(Parser&, const StatementHead&);
};

// Every statement the compiler knows. A named resource such as a dialog or an
// icon is one more row of Form::kNamed.
constexpr StatementKind kStatements[] = {
    {"STRINGTABLE", Form::kKeywordFirst, &ParseStringTable},
};

const StatementKind* FindStatement(const Token& keyword, Form form) {
  for (const StatementKind& kind : kStatements) {
    if (kind.form == form && IsKeyword(keyword, kind.keyword)) return &kind;
  }
  return nullptr;
}

Script Parser::Run() {
  while (Peek().kind != TokenKind::kEndOfFile) ParseStatement();
  return std::move(script_);
}

void Parser::ParseStatement() {
  Token first = Next();
  if (const StatementKind* kind = FindStatement(first, Form::kKeywordFirst)) {
    kind->parse(*this, StatementHead{std::nullopt, std::move(first)});
    return;
  }
  const bool may_name = first.kind == TokenKind::kName || first.kind == TokenKind::kNumber;
  if (may_name && Peek().kind == TokenKind::kName) {
    Token keyword = Next();
    if (const StatementKind* kind = FindStatement(keyword, Form::kNamed)) {
      kind->parse(*this, StatementHead{std::move(first), std::move(keyword)});
      return;
    }
    if (first.kind == TokenKind::kNumber) {
      throw Error(keyword.line, "unknown resource type " + Describe(keyword));
    }
  }
  throw Error(first.line, "expected a statement, found " + Describe(first));
}

void Parser::SkipMemoryOptions(std::string_view statement) {
  while (Peek().kind == TokenKind::kName && !IsBegin(Peek())) {
    const Token option = Next();
    bool known = false;
    for (std::string_view name : kMemoryOptions) known = known || IsKeyword(option, name);
    if (!known) {
      throw Error(option.line, "unknown " + std::string(statement) + " option " + Describe(option));
    }
  }
}

Token Parser::ExpectBegin(std::string_view statement) {
  Token token = Next();
  if (!IsBegin(token)) {
    throw Error(token.line,
                "expected BEGIN after " + std::string(statement) + ", found " + Describe(token));
  }
  return token;
}

uint16_t Parser::ReadId(const Token& token, std::string_view what) const {
  if (token.number > kMaxId) {
    throw Error(token.line, std::string(what) + " " + token.text + " is out of range 0..65535");
  }
  return static_cast<uint16_t>(token.number);
}

// One or more adjacent string literals, joined.
std::string Parser::ReadText(const std::string& what) {
  const Token first = Next();
  if (first.kind != TokenKind::kString) {
    throw Error(first.line, "expected " + what + ", found " + Describe(first));
  }
  std::string text = first.text;
  while (Peek().kind == TokenKind::kString) text += Next().text;
  if (text.size() > kMaxStringBytes) {
    throw Error(first.line, what + " is longer than 65535 bytes");
  }
  return text;
}

void Parser::AddString(uint16_t id, std::string text, int line) {
  const auto [it, added] = string_lines_.emplace(id, line);
  if (!added) {
    throw Error(line, "duplicate string id " + std::to_string(id) + " (first defined on line " +
                          std::to_string(it->second) + ")");
  }
  script_.strings.push_back(StringEntry{id, std::move(text), line});
}

}  // namespace

Script Parse(std::string_view source) { return Parser(source).Run(); }

}  // namespace marvisto::rc
