// Tokens of a resource script.
//
// Names are letters, digits and '_' (not starting with a digit); keywords are
// names and compare without regard to case. Numbers are decimal or 0x hex, with
// optional L/U suffixes. String literals decode to bytes: "" is one quote, and
// the escapes are \n \t \r \a \b \f \v \\ \" \' \? , \ooo (1-3 octal digits)
// and \xhh (1-2 hex digits). A raw byte outside printable ASCII (tab aside) is
// refused inside a literal so the script's encoding never leaks into the
// program; it must be written as an escape. Comments are // and /* */.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marvisto::rc {

// A fault in the script, at a 1-based line.
class Error : public std::runtime_error {
 public:
  Error(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

enum class TokenKind { kName, kNumber, kString, kPunct, kEndOfFile };

struct Token {
  TokenKind kind = TokenKind::kEndOfFile;
  int line = 1;
  std::string text;     // name spelling, decoded string bytes, or the punctuation character
  uint32_t number = 0;  // value of a kNumber
};

// How a token reads in a message: 'BEGIN', number 12, a string, end of file.
std::string Describe(const Token& token);

// True if the token is the name `keyword`, ignoring letter case.
bool IsKeyword(const Token& token, std::string_view keyword);

// True if the token is the punctuation character `c`.
bool IsPunct(const Token& token, char c);

// Reads tokens on demand, so the first fault in file order is the one reported.
class Lexer {
 public:
  explicit Lexer(std::string_view source) : src_(source) {}

  const Token& Peek();
  Token Next();

 private:
  Token Scan();
  void SkipBlanksAndComments();
  Token ScanName();
  Token ScanNumber();
  Token ScanString();
  char ScanEscape(int start_line);
  int EndOfFileLine() const;

  bool AtEnd() const { return pos_ >= src_.size(); }
  unsigned char Cur() const { return static_cast<unsigned char>(src_[pos_]); }
  unsigned char At(size_t offset) const;

  std::string_view src_;
  size_t pos_ = 0;
  int line_ = 1;
  std::optional<Token> peeked_;
};

}  // namespace marvisto::rc
