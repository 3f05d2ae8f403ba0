/*
 * Reads a resource script as a stream of tokens with one token of lookahead, on which the helpers
 * for ids, texts, numbers, styles and options are built. Peek carries out #define and #include
 * lines as it meets them and swaps defined names for their numbers, so the helpers that go through
 * Peek and Next see neither directives nor defined names. Results gather in script_, while side
 * maps by name and by id find repeats. A fault is thrown as an Error with its line, and the first
 * one ends the reading.
 */
#include "tools/rc/reader.h"

#include <utility>

#include "tools/rc/style_names.h"

namespace win16::rc {
namespace {

constexpr uint32_t kMaxId = 0xFFFF;
constexpr size_t kMaxStringBytes = 0xFFFF;  // the tables keep 16-bit lengths

// Load and memory options RC accepts after a resource keyword. Our program is
// loaded whole, so they are read and dropped.
constexpr std::string_view kMemoryOptions[] = {
    "DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE",  "FIXED",
    "PURE",        "IMPURE",  "SHARED",     "NONSHARED",
};

// Records the line of an id, refusing one that is already there.
void Claim(std::unordered_map<uint16_t, int>& lines, uint16_t id, int line, std::string_view kind) {
  // emplace leaves an existing entry alone, so the message can still give the line of the first
  // definition.
  const auto [it, added] = lines.emplace(id, line);
  if (!added) {
    throw Error(line, "duplicate " + std::string(kind) + " id " + std::to_string(id) +
                          " (first defined on line " + std::to_string(it->second) + ")");
  }
}

// Where a name was defined, for a message.
std::string Where(const std::string& file, int line) {
  return (file.empty() ? "" : "in " + file + " ") + "on line " + std::to_string(line);
}

}  // namespace

const Token& Reader::Peek() {
  // Loops because a directive yields no token for the caller. Once peeked_ is filled, further
  // calls return the same token until Next takes it.
  while (!peeked_) {
    Token token = lexer_.Next();
    if (token.kind == TokenKind::kDirective) {
      // Handled on the spot, so a directive may stand even in the middle of a statement. It
      // affects only tokens read after it: a name used before its #define stays a name.
      Directive(lexer_, token, "");
      continue;
    }
    if (token.kind == TokenKind::kName) {
      const auto it = names_.find(token.text);
      if (it != names_.end()) {
        // Only kind and number change. The text stays the name as written, so a later range
        // message shows the name and not its value.
        token.kind = TokenKind::kNumber;
        token.number = script_.names[it->second].value;
      }
    }
    peeked_ = std::move(token);
  }
  return *peeked_;
}

Token Reader::Next() {
  Peek();
  Token token = std::move(*peeked_);
  // Without the reset the next Peek would hand out the token just moved from.
  peeked_.reset();
  return token;
}

void Reader::Directive(Lexer& lexer, const Token& directive, const std::string& file) {
  if (directive.text == "define") {
    Define(lexer, directive, file);
  } else if (directive.text == "include" && file.empty()) {
    Include();
  } else if (directive.text == "include") {
    throw Error(directive.line, "an included file may not #include another");
  } else {
    throw Error(directive.line,
                "unknown directive " + Describe(directive) + ": only #define and #include are read");
  }
}

void Reader::Define(Lexer& lexer, const Token& directive, const std::string& file) {
  // Reads from the lexer and not through Next, which would turn an already defined name into a
  // number and make a repeated #define fail here. For the same reason a value must be a literal
  // number, not another defined name.
  const Token name = lexer.Next();
  if (name.kind != TokenKind::kName) {
    throw Error(name.line, "expected a name after #define, found " + Describe(name));
  }
  const Token value = lexer.Next();
  if (value.kind != TokenKind::kNumber) {
    throw Error(value.line,
                "the value of " + name.text + " must be a number, found " + Describe(value));
  }
  ExpectEndOfLine(lexer, "the value of " + name.text);
  // The index stored is the place the entry takes in script_.names just below, so the two must
  // grow together. Entries there must not be removed or reordered.
  const auto [it, added] = names_.emplace(name.text, script_.names.size());
  if (added) {
    script_.names.push_back(NameEntry{name.text, value.number, file, directive.line});
    return;
  }
  const NameEntry& first = script_.names[it->second];
  // Defining a name again with the same value is accepted and the first entry stays; with 5 and
  // then 6 it is a fault.
  if (first.value != value.number) {
    throw Error(name.line, name.text + " is defined again as " + value.text + " (it is " +
                               std::to_string(first.value) + ", defined " +
                               Where(first.file, first.line) + ")");
  }
}

void Reader::Include() {
  const Token name = lexer_.Next();
  if (name.kind != TokenKind::kString) {
    throw Error(name.line,
                "expected a file name in quotes after #include, found " + Describe(name));
  }
  ExpectEndOfLine(lexer_, "the file name of #include");
  // Read outside the try block, so a file that cannot be read is reported at the #include line of
  // the script, not inside the header.
  const std::string bytes = ReadFile(name, name.text);
  Lexer header(bytes);
  try {
    for (;;) {
      const Token token = header.Next();
      if (token.kind == TokenKind::kEndOfFile) return;
      if (token.kind != TokenKind::kDirective) {
        throw Error(token.line, "an included file holds only #define lines, found " +
                                    Describe(token));
      }
      Directive(header, token, name.text);
    }
  } catch (const Error& e) {
    // Faults in the header carry only a line, so the header's name is added here; otherwise the
    // line would be taken for one of the script.
    if (!e.file().empty()) throw;
    throw Error(name.text, e.line(), e.what());
  }
}

void Reader::ExpectEndOfLine(Lexer& lexer, const std::string& after) {
  const Token token = lexer.Next();
  if (token.kind != TokenKind::kEndOfLine) {
    throw Error(token.line,
                "expected the end of the line after " + after + ", found " + Describe(token));
  }
}

std::string Reader::Found(const Token& token) {
  if (token.kind == TokenKind::kName && !IsBegin(token) && !IsEnd(token)) {
    return Describe(token) + ", which no #define gives a value";
  }
  return Describe(token);
}

void Reader::SkipMemoryOptions(std::string_view statement) {
  // Stops at BEGIN or at the first token that is not a name, such as a quoted file name or a
  // number, and leaves it for the caller.
  while (Peek().kind == TokenKind::kName && !IsBegin(Peek())) {
    const Token option = Next();
    bool known = false;
    for (std::string_view name : kMemoryOptions) known = known || IsKeyword(option, name);
    if (!known) {
      throw Error(option.line, "unknown " + std::string(statement) + " option " + Describe(option));
    }
  }
}

Token Reader::ExpectBegin(std::string_view statement) {
  Token token = Next();
  if (!IsBegin(token)) {
    throw Error(token.line,
                "expected BEGIN after " + std::string(statement) + ", found " + Describe(token));
  }
  return token;
}

uint16_t Reader::ReadId(const Token& token, std::string_view what) const {
  // The caller must have checked that the token is a number; only the range is tested here.
  if (token.number > kMaxId) {
    throw Error(token.line, std::string(what) + " " + token.text + " is out of range 0..65535");
  }
  return static_cast<uint16_t>(token.number);
}

uint16_t Reader::ResourceId(const StatementHead& head, std::string_view what) const {
  const Token& name = *head.name;
  if (name.kind != TokenKind::kNumber) {
    throw Error(name.line, std::string(what) + " id must be a number, found " + Found(name));
  }
  return ReadId(name, std::string(what) + " id");
}

std::string Reader::ReadText(const std::string& what) {
  const Token first = Next();
  if (first.kind != TokenKind::kString) {
    throw Error(first.line, "expected " + what + ", found " + Describe(first));
  }
  std::string text = first.text;
  while (Peek().kind == TokenKind::kString) text += Next().text;
  // Adjacent strings are joined first, so the limit applies to the whole text: 40000 and 30000
  // bytes fail together though each would pass alone.
  if (text.size() > kMaxStringBytes) {
    throw Error(first.line, what + " is longer than 65535 bytes");
  }
  return text;
}

int32_t Reader::ReadSigned(const std::string& what, int32_t min, int32_t max) {
  const bool negative = IsPunct(Peek(), '-');
  const Token sign = negative ? Next() : Token{};
  const Token number = Next();
  if (number.kind != TokenKind::kNumber) {
    throw Error(number.line, "expected " + what + ", found " + Found(number));
  }
  // Widened to 64 bits before negating, so a large unsigned number cannot wrap into range:
  // -4294967295 stays that value instead of becoming 1.
  const int64_t value = negative ? -static_cast<int64_t>(number.number) : number.number;
  if (value < min || value > max) {
    throw Error(number.line, what + " (" + (negative ? "-" : "") + number.text +
                                 ") is out of range " + std::to_string(min) + ".." +
                                 std::to_string(max));
  }
  return static_cast<int32_t>(value);
}

void Reader::ExpectComma(const std::string& after) {
  const Token token = Next();
  if (!IsPunct(token, ',')) {
    throw Error(token.line, "expected ',' after " + after + ", found " + Describe(token));
  }
}

bool Reader::TakeComma() {
  if (!IsPunct(Peek(), ',')) return false;
  Next();
  return true;
}

uint32_t Reader::ReadStyle(uint32_t base, const std::string& what) {
  uint32_t style = base;
  for (;;) {
    Token term = Next();
    const bool clear = IsKeyword(term, "NOT");
    if (clear) term = Next();
    uint32_t bits = 0;
    if (term.kind == TokenKind::kNumber) {
      bits = term.number;
    } else if (term.kind == TokenKind::kName && !IsBegin(term) && !IsEnd(term)) {
      // A name the script defines arrives as a number and took the branch above, so it wins over a
      // built-in style of the same name.
      const std::optional<uint32_t> value = LookUpStyle(term.text);
      if (!value) throw Error(term.line, "unknown style name " + Describe(term) + " in " + what);
      bits = *value;
    } else {
      throw Error(term.line,
                  "expected a style name or number in " + what + ", found " + Describe(term));
    }
    // Terms apply from left to right, and NOT can also clear bits of the base. From 0x50000000,
    // "NOT 0x10000000 | 0x00800000" gives 0x40000000, then 0x40800000.
    style = clear ? (style & ~bits) : (style | bits);
    if (!IsPunct(Peek(), '|')) return style;
    Next();
  }
}

std::string Reader::ReadFile(const Token& at, const std::string& name) {
  if (!readFile_) throw Error(at.line, "cannot read '" + name + "': no folder to read files from");
  std::string bytes;
  std::string why;
  if (!readFile_(name, bytes, why)) throw Error(at.line, "cannot read '" + name + "': " + why);
  return bytes;
}

void Reader::AddString(uint16_t id, std::string text, int line) {
  // Each kind has its own map, so a string and an icon may share an id. Claiming comes first, so a
  // duplicate throws before anything is added.
  Claim(stringLines_, id, line, "string");
  script_.strings.push_back(StringEntry{id, std::move(text), line});
}

void Reader::AddDialog(DialogEntry dialog) {
  Claim(dialogLines_, dialog.id, dialog.line, "dialog");
  script_.dialogs.push_back(std::move(dialog));
}

void Reader::AddIcon(IconEntry icon) {
  Claim(iconLines_, icon.id, icon.line, "icon");
  script_.icons.push_back(std::move(icon));
}

}  // namespace win16::rc
