/*
 * Turns script text into a Script, one statement at a time, until the end of the file. The leading
 * tokens select a handler from a table, and that handler reads the rest of its statement from the
 * same Reader, so it has to stop where the next statement begins. Entries gather in the Reader and
 * are taken only after the loop; a fault leaves as a thrown Error, so no partial script is
 * returned.
 */
#include "tools/rc/parser.h"

#include <utility>

#include "tools/rc/reader.h"
#include "tools/rc/statements.h"

namespace win16::rc {
namespace {

enum class Form {
  kKeywordFirst,  // KEYWORD ...
  kNamed,         // <id> KEYWORD ...
};

struct StatementKind {
  std::string_view keyword;
  Form form;
  void (*parse)(Reader&, const StatementHead&);
};

// Every statement the compiler knows.
constexpr StatementKind kStatements[] = {
    {"STRINGTABLE", Form::kKeywordFirst, &ParseStringTable},
    {"DIALOG", Form::kNamed, &ParseDialog},
    {"ICON", Form::kNamed, &ParseIcon},
};

// The form must match as well as the word, so a statement that opens with ICON is not dispatched
// without an id.
const StatementKind* FindStatement(const Token& keyword, Form form) {
  for (const StatementKind& kind : kStatements) {
    if (kind.form == form && IsKeyword(keyword, kind.keyword)) return &kind;
  }
  return nullptr;
}

void ParseStatement(Reader& reader) {
  Token first = reader.Next();
  if (const StatementKind* kind = FindStatement(first, Form::kKeywordFirst)) {
    kind->parse(reader, StatementHead{std::nullopt, std::move(first)});
    return;
  }
  const bool mayName = first.kind == TokenKind::kName || first.kind == TokenKind::kNumber;
  // For 12 ICON, the number becomes the head's name and ICON selects the handler.
  if (mayName && reader.Peek().kind == TokenKind::kName) {
    Token keyword = reader.Next();
    if (const StatementKind* kind = FindStatement(keyword, Form::kNamed)) {
      kind->parse(reader, StatementHead{std::move(first), std::move(keyword)});
      return;
    }
    // After a number the second word is reported as the bad type; for FOO BAR the error below
    // names FOO instead.
    if (first.kind == TokenKind::kNumber) {
      throw Error(keyword.line, "unknown resource type " + Describe(keyword));
    }
  }
  throw Error(first.line, "expected a statement, found " + Describe(first));
}

}  // namespace

Script Parse(std::string_view source, const FileReader& readFile) {
  Reader reader(source, readFile);
  while (reader.Peek().kind != TokenKind::kEndOfFile) ParseStatement(reader);
  return reader.TakeScript();
}

}  // namespace win16::rc
