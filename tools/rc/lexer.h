// Tokens of a resource script.
//
// Names are letters, digits and '_' (not starting with a digit); keywords are
// names and compare without regard to case. Numbers are decimal or 0x hex, with
// optional L/U suffixes. String literals decode to bytes: "" is one quote, and
// the escapes are \n \t \r \a \b \f \v \\ \" \' \? , \ooo (1-3 octal digits)
// and \xhh (1-2 hex digits). A raw byte outside printable ASCII (tab aside) is
// refused inside a literal so the script's encoding never leaks into the
// program; it must be written as an escape. Comments are // and /* */.
// A '#' that begins a line opens a directive: its name comes as one token and
// the rest of its line as tokens up to an end-of-line token; what a directive
// means is the reader's business.
//
// A module-definition file shares names and numbers but differs elsewhere:
// comments run from ';' to the end of the line, strings are quoted with ' or "
// and hold their bytes as written (a doubled quote is one quote; a backslash
// is just a backslash, as in a path), and its punctuation is '@' and '='.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace win16::rc {

// A fault in the script, at a 1-based line; in a file the script includes
// when `file` is not empty (as the script names it).
class Error : public std::runtime_error {
 public:
  Error(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  Error(std::string file, int line, const std::string& message)
      : std::runtime_error(message), file_(std::move(file)), line_(line) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

enum class Dialect { kResourceScript, kModuleDefinition };

enum class TokenKind {
  kName,
  kNumber,
  kString,
  kPunct,
  kDirective,  // '#' at the start of a line and the name after it, which is the text
  kEndOfLine,  // the end of a directive's line
  kEndOfFile,
};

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

// `text` with its ASCII letters in upper case: how keywords and class names
// are shown and kept.
std::string UpperCase(std::string text);

// True if the token is the punctuation character `c`.
bool IsPunct(const Token& token, char c);

// Reads tokens on demand, so the first fault in file order is the one reported.
class Lexer {
 public:
  explicit Lexer(std::string_view source, Dialect dialect = Dialect::kResourceScript)
      : src_(source), dialect_(dialect) {}

  const Token& Peek();
  Token Next();

 private:
  Token Scan();
  void SkipBlanksAndComments();
  Token ScanName();
  Token ScanNumber();
  Token ScanString();
  Token ScanDirective();
  char ScanEscape(int startLine);
  int EndOfFileLine() const;

  bool IsDefinition() const { return dialect_ == Dialect::kModuleDefinition; }
  bool AtEnd() const { return pos_ >= src_.size(); }
  unsigned char Cur() const { return static_cast<unsigned char>(src_[pos_]); }
  unsigned char At(size_t offset) const;

  std::string_view src_;
  Dialect dialect_;
  size_t pos_ = 0;
  int line_ = 1;
  int lastTokenLine_ = 0;     // the line of the latest token: a '#' after one on its line opens nothing
  bool inDirective_ = false;  // a line feed ends the directive being read
  std::optional<Token> peeked_;
};

}  // namespace win16::rc
