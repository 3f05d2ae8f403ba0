// What every statement parser needs: the tokens, readers for the fields that
// statements share, and the script being built, which refuses duplicate ids.
// Internal to the compiler; the public face is Parse() in parser.h.
//
// The reader also carries out the two directives a script may hold, so that
// its ids can have the names the program's C++ gives them:
//   #define NAME number     from here on NAME reads as that number
//   #include "file"         reads the #define lines of a header (found as the
//                           script's other files are); it may hold nothing else
// Any other directive is a fault, and so is a name defined twice with two
// values (twice with one value is not: a header may be read twice).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tools/rc/lexer.h"
#include "tools/rc/parser.h"

namespace win16::rc {

// The opening of a statement: the resource's identifier (named form only) and
// the keyword that chose the statement.
struct StatementHead {
  std::optional<Token> name;
  Token keyword;
};

class Reader {
 public:
  Reader(std::string_view source, const FileReader& readFile)
      : lexer_(source), readFile_(readFile) {}

  // The script's tokens with its directives carried out and each defined
  // name read as its number (a kNumber whose text is the name).
  const Token& Peek();
  Token Next();

  static bool IsBegin(const Token& t) { return IsKeyword(t, "BEGIN") || IsPunct(t, '{'); }
  static bool IsEnd(const Token& t) { return IsKeyword(t, "END") || IsPunct(t, '}'); }

  // Load and memory options after a resource keyword, read and dropped.
  void SkipMemoryOptions(std::string_view statement);
  Token ExpectBegin(std::string_view statement);

  // How a token reads where a number was expected: a name that no #define
  // gives a value says so.
  static std::string Found(const Token& token);

  // A 16-bit unsigned number already read.
  uint16_t ReadId(const Token& token, std::string_view what) const;
  // The numeric identifier of a named resource.
  uint16_t ResourceId(const StatementHead& head, std::string_view what) const;

  // One or more adjacent string literals, joined.
  std::string ReadText(const std::string& what);
  // A number with an optional minus sign, within [min, max].
  int32_t ReadSigned(const std::string& what, int32_t min, int32_t max);
  void ExpectComma(const std::string& after);
  // Takes a ',' if one comes next: the start of an optional field.
  bool TakeComma();
  // Terms joined by '|': a style name of platform/user/styles.h or a number
  // sets its bits, NOT <term> clears them; applied left to right to `base`.
  uint32_t ReadStyle(uint32_t base, const std::string& what);

  // The bytes of a file the script names; `at` is where it is named.
  std::string ReadFile(const Token& at, const std::string& name);

  void AddString(uint16_t id, std::string text, int line);
  void AddDialog(DialogEntry dialog);
  void AddIcon(IconEntry icon);

  Script TakeScript() { return std::move(script_); }

 private:
  void Directive(Lexer& lexer, const Token& directive, const std::string& file);
  void Define(Lexer& lexer, const Token& directive, const std::string& file);
  void Include();
  // The rest of a directive's line must be empty.
  static void ExpectEndOfLine(Lexer& lexer, const std::string& after);

  Lexer lexer_;
  std::optional<Token> peeked_;
  std::unordered_map<std::string, size_t> names_;  // where in script_.names
  const FileReader& readFile_;
  Script script_;
  std::unordered_map<uint16_t, int> stringLines_;
  std::unordered_map<uint16_t, int> dialogLines_;
  std::unordered_map<uint16_t, int> iconLines_;
};

}  // namespace win16::rc
