// Profile text: a line index over the bytes, then lookups and splices on it.
#include "platform/kernel/profile_text.h"

#include <cstddef>
#include <vector>

#include "platform/kernel/ansi.h"

namespace win16::profile {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Offsets into the text: [begin, contentEnd) is the line, [contentEnd, end)
// its ending ("", "\n" or "\r\n").
struct Line {
  size_t begin;
  size_t contentEnd;
  size_t end;
};

enum class Kind { Blank, Comment, Section, Key, Other };

struct Parsed {
  Kind kind = Kind::Other;
  std::string_view name;   // section or key name, trimmed
  size_t valueBegin = 0;   // key lines: offset of the value, after '=' and blanks
  std::string_view value;  // key lines: the value, trimmed
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      break;
    }
    const size_t contentEnd = (lf > begin && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back({begin, contentEnd, lf + 1});
    begin = lf + 1;
  }
  return lines;
}

Parsed Classify(std::string_view text, const Line& line) {
  size_t start = line.begin;
  // An editor may have put a byte-order mark before the first line.
  if (start == 0 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom) start = kUtf8Bom.size();
  if (start > line.contentEnd) start = line.contentEnd;
  const std::string_view content = text.substr(start, line.contentEnd - start);

  Parsed p;
  const std::string_view body = TrimBlanks(content);
  if (body.empty()) {
    p.kind = Kind::Blank;
    return p;
  }
  if (body.front() == ';') {
    p.kind = Kind::Comment;
    return p;
  }
  if (body.front() == '[') {
    const size_t close = body.find(']');
    if (close != std::string_view::npos) {
      p.kind = Kind::Section;
      p.name = TrimBlanks(body.substr(1, close - 1));
      return p;
    }
  }
  const size_t eq = content.find('=');
  if (eq == std::string_view::npos) return p;
  const std::string_view name = TrimBlanks(content.substr(0, eq));
  if (name.empty()) return p;
  size_t valueBegin = eq + 1;
  while (valueBegin < content.size() && IsBlank(content[valueBegin])) ++valueBegin;
  p.kind = Kind::Key;
  p.name = name;
  p.valueBegin = start + valueBegin;
  p.value = TrimBlanks(content.substr(valueBegin));
  return p;
}

bool SameName(std::string_view a, std::string_view b) {
  return ansi::EqualNoCase(a.data(), a.size(), b.data(), b.size());
}

// The text split into lines, with each line's meaning.
class Document {
 public:
  explicit Document(std::string_view text) : text_(text), lines_(SplitLines(text)) {
    parsed_.reserve(lines_.size());
    for (const Line& line : lines_) parsed_.push_back(Classify(text_, line));
  }

  size_t size() const { return lines_.size(); }
  const Line& line(size_t i) const { return lines_[i]; }
  const Parsed& parsed(size_t i) const { return parsed_[i]; }
  std::string_view text() const { return text_; }

  bool IsSection(size_t i, std::string_view name) const {
    return parsed_[i].kind == Kind::Section && SameName(parsed_[i].name, name);
  }

  // The header of the first section named `name`, from line `from` on.
  std::optional<size_t> FindSection(std::string_view name, size_t from = 0) const {
    for (size_t i = from; i < lines_.size(); ++i) {
      if (IsSection(i, name)) return i;
    }
    return std::nullopt;
  }

  // One past the last line of the section whose header is `header`.
  size_t SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && parsed_[i].kind != Kind::Section) ++i;
    return i;
  }

  bool IsKey(size_t i, std::string_view name) const {
    return parsed_[i].kind == Kind::Key && SameName(parsed_[i].name, name);
  }

  // The line ending that new lines get: the first line's, LF when it has none.
  std::string_view NewLineEnding() const {
    if (!lines_.empty() && lines_[0].end - lines_[0].contentEnd == 2) return "\r\n";
    return "\n";
  }

 private:
  std::string_view text_;
  std::vector<Line> lines_;
  std::vector<Parsed> parsed_;
};

// What closes `line` before a new line goes behind it: nothing when it has an
// ending already. A line that ends in a lone CR gets one more CR, since a bare
// LF would take its CR into the ending and out of the line's value.
std::string_view Closing(const Document& doc, const Line& line) {
  if (line.end != line.contentEnd) return "";
  if (line.contentEnd > line.begin && doc.text()[line.contentEnd - 1] == '\r') return "\r\n";
  return doc.NewLineEnding();
}

// The text with the lines whose flag is set left out.
std::string WithoutLines(const Document& doc, const std::vector<bool>& drop) {
  std::string out;
  out.reserve(doc.text().size());
  for (size_t i = 0; i < doc.size(); ++i) {
    if (drop[i]) continue;
    const Line& l = doc.line(i);
    out.append(doc.text().substr(l.begin, l.end - l.begin));
  }
  return out;
}

std::string AppendSection(const Document& doc, std::string_view section, std::string_view key,
                          std::string_view value) {
  const std::string_view eol = doc.NewLineEnding();
  std::string out(doc.text());
  if (doc.size() > 0) {
    out.append(Closing(doc, doc.line(doc.size() - 1)));
    // One blank line sets the new section apart, unless the text already ends in one.
    if (doc.parsed(doc.size() - 1).kind != Kind::Blank) out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol);
  out.append(key).append("=").append(value).append(eol);
  return out;
}

std::string InsertKey(const Document& doc, size_t header, std::string_view key,
                      std::string_view value) {
  size_t last = header;
  for (size_t i = header + 1, end = doc.SectionEnd(header); i < end; ++i) {
    if (doc.parsed(i).kind != Kind::Blank) last = i;
  }
  const std::string_view eol = doc.NewLineEnding();
  const Line& after = doc.line(last);
  const std::string_view text = doc.text();
  std::string out(text.substr(0, after.end));
  out.append(Closing(doc, after));  // the text may have ended without a line end
  out.append(key).append("=").append(value).append(eol);
  out.append(text.substr(after.end));
  return out;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  const Document doc(text);
  const auto header = doc.FindSection(section);
  if (!header) return std::nullopt;
  for (size_t i = *header + 1, end = doc.SectionEnd(*header); i < end; ++i) {
    if (doc.IsKey(i, key)) return doc.parsed(i).value;
  }
  return std::nullopt;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  const Document doc(text);
  const auto header = doc.FindSection(section);
  if (!header) return AppendSection(doc, section, key, value);
  for (size_t i = *header + 1, end = doc.SectionEnd(*header); i < end; ++i) {
    if (!doc.IsKey(i, key)) continue;
    const Line& l = doc.line(i);
    const size_t from = doc.parsed(i).valueBegin;
    std::string out(text.substr(0, from));
    out.append(value);
    out.append(text.substr(l.contentEnd));
    return out;
  }
  return InsertKey(doc, *header, key, value);
}

std::string RemoveKey(std::string_view text, std::string_view section, std::string_view key) {
  const Document doc(text);
  const auto header = doc.FindSection(section);
  if (!header) return std::string(text);
  // Every copy goes, so that a later duplicate cannot stand in for the removed key.
  std::vector<bool> drop(doc.size(), false);
  for (size_t i = *header + 1, end = doc.SectionEnd(*header); i < end; ++i) {
    drop[i] = doc.IsKey(i, key);
  }
  return WithoutLines(doc, drop);
}

std::string RemoveSection(std::string_view text, std::string_view section) {
  const Document doc(text);
  std::vector<bool> drop(doc.size(), false);
  for (auto header = doc.FindSection(section); header;
       header = doc.FindSection(section, *header + 1)) {
    for (size_t i = *header, end = doc.SectionEnd(*header); i < end; ++i) drop[i] = true;
  }
  return WithoutLines(doc, drop);
}

bool WritableValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool WritableSection(std::string_view section) {
  return WritableValue(section) && section.find(']') == std::string_view::npos;
}

bool WritableKey(std::string_view key) {
  if (key.empty() || !WritableValue(key)) return false;
  if (key.find('=') != std::string_view::npos) return false;
  return key.front() != ';' && key.front() != '[';
}

}  // namespace win16::profile
