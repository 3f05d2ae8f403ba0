/*
 * Reads a string table's body token by token, handing each id and its joined text to the reader's
 * script until the block closes.
 */
#include <utility>

#include "tools/rc/statements.h"

namespace win16::rc {

void ParseStringTable(Reader& reader, const StatementHead&) {
  reader.SkipMemoryOptions("STRINGTABLE");
  const Token begin = reader.ExpectBegin("STRINGTABLE");
  for (;;) {
    const Token token = reader.Next();
    if (Reader::IsEnd(token)) return;
    // Blames the opening line, since the file's end can't show which block was left open.
    if (token.kind == TokenKind::kEndOfFile) {
      throw Error(begin.line, "no END for the STRINGTABLE opened here");
    }
    if (token.kind != TokenKind::kNumber) {
      throw Error(token.line, "expected a string id or END, found " + Reader::Found(token));
    }
    const uint16_t id = reader.ReadId(token, "string id");
    // Peeking keeps the comma optional: 5, "Hi" and 5 "Hi" read alike.
    if (IsPunct(reader.Peek(), ',')) reader.Next();
    std::string text = reader.ReadText("the text of string " + std::to_string(id));
    // Passes the id's line, as its text may sit on later ones.
    reader.AddString(id, std::move(text), token.line);
  }
}

}  // namespace win16::rc
