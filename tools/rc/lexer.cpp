/*
 * Turns source text into tokens on demand, in one of two dialects. Peek and Next both go through
 * Scan, which skips blanks and comments, picks a scanner by the next character and lets it leave
 * pos_ just past the token. The position, the line and the directive flag carry over from one
 * token to the next, and a fault leaves as an Error with its line. The source is viewed, not
 * copied, so its text must outlive the Lexer.
 */
#include "tools/rc/lexer.h"

#include <cstdio>
#include <string_view>

namespace win16::rc {
namespace {

// The minus sign is a token of its own, so a number token never carries a sign.
constexpr std::string_view kPunctuation = ",|{}()-+~";
constexpr std::string_view kDefinitionPunctuation = "@=";
constexpr uint64_t kNumberLimit = 0xFFFFFFFFu;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsOctalDigit(unsigned char c) { return c >= '0' && c <= '7'; }
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c); }
bool IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The caller must already know that c is a hex digit; anything else gives a meaningless value.
// Decimal digits pass through here as well.
int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Gives two upper-case digits after "0x", such as 0x0A for a line feed. ScanString cuts off the
// first two characters to build its \x advice, so the prefix must stay that long.
std::string HexByte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

// How a character that starts no token reads in a message.
std::string DescribeChar(unsigned char c) {
  if (IsPrintable(c)) return std::string("'") + static_cast<char>(c) + "'";
  return "byte " + HexByte(c);
}

}  // namespace

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kName:
    case TokenKind::kPunct:
      return "'" + token.text + "'";
    case TokenKind::kNumber:
      return "number " + std::to_string(token.number);
    case TokenKind::kString:
      return "a string";
    case TokenKind::kDirective:
      return "'#" + token.text + "'";
    case TokenKind::kEndOfLine:
      return "the end of the line";
    case TokenKind::kEndOfFile:
      break;
  }
  return "end of file";
}

// A string literal that spells a keyword does not match, because the kind is tested first. The
// equal lengths make the shared index below valid for both texts.
bool IsKeyword(const Token& token, std::string_view keyword) {
  if (token.kind != TokenKind::kName || token.text.size() != keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (ToUpper(token.text[i]) != ToUpper(keyword[i])) return false;
  }
  return true;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = ToUpper(c);
  return text;
}

bool IsPunct(const Token& token, char c) {
  return token.kind == TokenKind::kPunct && token.text.size() == 1 && token.text[0] == c;
}

// The reference points into peeked_, so it is good only until the next call to Next.
const Token& Lexer::Peek() {
  if (!peeked_) peeked_ = Scan();
  return *peeked_;
}

Token Lexer::Next() {
  Peek();
  Token token = std::move(*peeked_);
  peeked_.reset();
  return token;
}

// Gives 0 past the end, so a look ahead needs no bounds test. Cur has none, which is why the loops
// here test AtEnd before it.
unsigned char Lexer::At(size_t offset) const {
  return pos_ + offset < src_.size() ? static_cast<unsigned char>(src_[pos_ + offset]) : 0;
}

// A message about the end of the file points at its last line, not at the
// empty line after a final line feed.
int Lexer::EndOfFileLine() const {
  if (line_ > 1 && !src_.empty() && src_.back() == '\n') return line_ - 1;
  return line_;
}

Token Lexer::Scan() {
  SkipBlanksAndComments();
  // The line feed stays unread: with the flag cleared, the next Scan skips it and counts the line.
  // A directive on the last line without a line feed still gets its end-of-line token before the
  // end-of-file token.
  if (inDirective_ && (AtEnd() || Cur() == '\n')) {
    inDirective_ = false;
    return Token{TokenKind::kEndOfLine, AtEnd() ? EndOfFileLine() : line_, {}, 0};
  }
  if (AtEnd()) return Token{TokenKind::kEndOfFile, EndOfFileLine(), {}, 0};
  // Must be worked out before lastTokenLine_ is updated, or no '#' would ever count as first on
  // its line.
  const bool firstOnLine = lastTokenLine_ != line_;
  lastTokenLine_ = line_;
  const unsigned char c = Cur();
  if (c == '#' && !IsDefinition()) {
    if (!firstOnLine) throw Error(line_, "stray '#': a directive begins its line");
    return ScanDirective();
  }
  if (IsNameStart(c)) return ScanName();
  if (IsDigit(c)) return ScanNumber();
  if (c == '"' || (IsDefinition() && c == '\'')) return ScanString();
  const std::string_view punctuation = IsDefinition() ? kDefinitionPunctuation : kPunctuation;
  if (punctuation.find(static_cast<char>(c)) != std::string_view::npos) {
    ++pos_;
    return Token{TokenKind::kPunct, line_, std::string(1, static_cast<char>(c)), 0};
  }
  throw Error(line_, "stray " + DescribeChar(c));
}

void Lexer::SkipBlanksAndComments() {
  while (!AtEnd()) {
    const unsigned char c = Cur();
    if (c == '\n') {
      if (inDirective_) return;
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (IsDefinition()) {
      if (c != ';') return;
      while (!AtEnd() && Cur() != '\n') ++pos_;
    } else if (c == '/' && At(1) == '/') {
      while (!AtEnd() && Cur() != '\n') ++pos_;
    } else if (c == '/' && At(1) == '*') {
      const int startLine = line_;
      pos_ += 2;
      while (!AtEnd() && !(Cur() == '*' && At(1) == '/')) {
        // Line feeds inside the comment are counted here and do not end a directive, which goes on
        // after the comment closes.
        if (Cur() == '\n') ++line_;
        ++pos_;
      }
      if (AtEnd()) throw Error(startLine, "unterminated comment");
      pos_ += 2;
    } else {
      return;
    }
  }
}

// The '#' and the name after it; blanks may come between them.
Token Lexer::ScanDirective() {
  ++pos_;
  while (!AtEnd() && (Cur() == ' ' || Cur() == '\t')) ++pos_;
  if (AtEnd() || !IsNameStart(Cur())) throw Error(line_, "expected a directive name after '#'");
  Token token = ScanName();
  // The changed kind keeps IsKeyword from taking a directive's name for a keyword.
  token.kind = TokenKind::kDirective;
  inDirective_ = true;
  return token;
}

Token Lexer::ScanName() {
  const size_t start = pos_;
  while (!AtEnd() && IsNameChar(Cur())) ++pos_;
  return Token{TokenKind::kName, line_, std::string(src_.substr(start, pos_ - start)), 0};
}

Token Lexer::ScanNumber() {
  const size_t start = pos_;
  const bool hex = Cur() == '0' && (At(1) == 'x' || At(1) == 'X');
  if (hex) pos_ += 2;
  // A leading zero does not mean octal: 010 is ten.
  const unsigned base = hex ? 16 : 10;
  uint64_t value = 0;
  size_t digits = 0;
  while (!AtEnd() && (hex ? IsHexDigit(Cur()) : IsDigit(Cur()))) {
    value = value * base + static_cast<unsigned>(HexValue(Cur()));
    // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // the 64-bit sum cannot wrap, however many digits follow.
    if (value > kNumberLimit) throw Error(line_, "number does not fit in 32 bits");
    ++pos_;
    ++digits;
  }
  // RC's long and unsigned suffixes change nothing here.
  while (!AtEnd() && (Cur() == 'L' || Cur() == 'l' || Cur() == 'U' || Cur() == 'u')) ++pos_;
  // Catches "0x" with no digits and numbers that run into a name. For 12ab the loop below takes in
  // the rest, so that the message shows the whole word and not just 12.
  if (digits == 0 || (!AtEnd() && IsNameChar(Cur()))) {
    while (!AtEnd() && IsNameChar(Cur())) ++pos_;
    throw Error(line_, "malformed number '" + std::string(src_.substr(start, pos_ - start)) + "'");
  }
  return Token{TokenKind::kNumber, line_, std::string(src_.substr(start, pos_ - start)),
               static_cast<uint32_t>(value)};
}

Token Lexer::ScanString() {
  const int startLine = line_;
  const unsigned char quote = Cur();
  ++pos_;
  std::string bytes;
  for (;;) {
    if (AtEnd() || Cur() == '\n') throw Error(startLine, "unterminated string literal");
    const unsigned char c = Cur();
    if (c == quote) {
      ++pos_;
      // A quote followed by another one does not end the string: "a""b" gives a"b.
      if (AtEnd() || Cur() != quote) break;
      bytes += static_cast<char>(quote);  // a doubled quote stands for one
      ++pos_;
    } else if (c == '\\' && !IsDefinition()) {
      ++pos_;
      bytes += ScanEscape(startLine);
    } else if (c >= 0x80 && IsDefinition()) {
      throw Error(line_, "non-ASCII " + DescribeChar(c) + " in a string literal");
    } else if (c >= 0x80) {
      throw Error(line_, "non-ASCII " + DescribeChar(c) +
                             " in a string literal; write it as an escape such as \\x" +
                             HexByte(c).substr(2));
    } else if (!IsPrintable(c) && c != '\t') {
      throw Error(line_, "control character " + HexByte(c) + " in a string literal" +
                             (IsDefinition() ? "" : "; write it as an escape"));
    } else {
      bytes += static_cast<char>(c);
      ++pos_;
    }
  }
  return Token{TokenKind::kString, startLine, std::move(bytes), 0};
}

// Reads the escape after a backslash and gives its byte.
char Lexer::ScanEscape(int startLine) {
  if (AtEnd() || Cur() == '\n') throw Error(startLine, "unterminated string literal");
  const unsigned char c = Cur();
  ++pos_;
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case '\\': return '\\';
    case '"': return '"';
    case '\'': return '\'';
    case '?': return '?';
    default: break;
  }
  if (IsOctalDigit(c)) {
    // Up to two more digits follow the first, so \1234 is the byte of \123 and then the character
    // 4. Three digits can exceed a byte: \377 is 255 and passes, \400 is 256 and is refused.
    unsigned value = c - '0';
    for (int i = 0; i < 2 && !AtEnd() && IsOctalDigit(Cur()); ++i, ++pos_) {
      value = value * 8 + (Cur() - '0');
    }
    if (value > 0xFF) throw Error(line_, "octal escape is larger than one byte");
    return static_cast<char>(value);
  }
  if (c == 'x') {
    if (AtEnd() || !IsHexDigit(Cur())) throw Error(line_, "\\x without hex digits");
    unsigned value = 0;
    // Stops after two digits, so \x41B is the byte 0x41 followed by the letter B.
    for (int i = 0; i < 2 && !AtEnd() && IsHexDigit(Cur()); ++i, ++pos_) {
      value = value * 16 + static_cast<unsigned>(HexValue(Cur()));
    }
    return static_cast<char>(value);
  }
  const std::string shown = IsPrintable(c) ? std::string(1, static_cast<char>(c)) : HexByte(c);
  throw Error(line_, "unknown escape sequence \\" + shown);
}

}  // namespace win16::rc
