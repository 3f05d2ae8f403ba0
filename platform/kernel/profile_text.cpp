// Profile text: lookups and splices over the bytes, a line at a time.
#include "platform/kernel/profile_text.h"

#include <cstddef>
#include <utility>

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

// The line that starts at `begin` (which is before the end of the text).
Line LineAt(std::string_view text, size_t begin) {
  const size_t lf = text.find('\n', begin);
  if (lf == std::string_view::npos) return {begin, text.size(), text.size()};
  const size_t contentEnd = (lf > begin && text[lf - 1] == '\r') ? lf - 1 : lf;
  return {begin, contentEnd, lf + 1};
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

// The text's lines, walked one at a time: nothing is kept per line, so a
// lookup costs the same memory for one line as for millions.
class Document {
 public:
  explicit Document(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }

  // Calls `visit(line, parsed)` for each line from offset `from` on, in
  // order, until it returns false; gives the offset where the walk stopped
  // (the stopping line's start, or the end of the text).
  template <class Visit>
  size_t Walk(size_t from, Visit visit) const {
    static const Parsed kBlank{Kind::Blank, {}, 0, {}};
    while (from < text_.size()) {
      // An empty line, the bulk of a file padded out, needs no looking into.
      if (text_[from] == '\n') {
        if (!visit(Line{from, from, from + 1}, kBlank)) return from;
        ++from;
        continue;
      }
      if (text_[from] == '\r' && from + 1 < text_.size() && text_[from + 1] == '\n') {
        if (!visit(Line{from, from, from + 2}, kBlank)) return from;
        from += 2;
        continue;
      }
      const Line line = LineAt(text_, from);
      if (!visit(line, Classify(text_, line))) return from;
      from = line.end;
    }
    return text_.size();
  }

  // The header line of the first section named `name`.
  std::optional<Line> FindSection(std::string_view name) const {
    std::optional<Line> found;
    Walk(0, [&](const Line& line, const Parsed& p) {
      if (p.kind == Kind::Section && SameName(p.name, name)) found = line;
      return !found;
    });
    return found;
  }

  // The last line of the text, and whether it is blank; nothing for no text.
  std::optional<std::pair<Line, bool>> LastLine() const {
    if (text_.empty()) return std::nullopt;
    size_t begin = 0;
    if (text_.size() > 1 || text_.back() != '\n') {
      // The line feed before the last line, looked for before the text's own last one.
      const size_t lf = text_.rfind('\n', text_.size() - (text_.back() == '\n' ? 2 : 1));
      begin = lf == std::string_view::npos ? 0 : lf + 1;
    }
    const Line line = LineAt(text_, begin);
    return std::pair{line, Classify(text_, line).kind == Kind::Blank};
  }

  // The line ending that new lines get: the first line's, LF when it has none.
  std::string_view NewLineEnding() const {
    if (text_.empty()) return "\n";
    const Line first = LineAt(text_, 0);
    return first.end - first.contentEnd == 2 ? "\r\n" : "\n";
  }

 private:
  std::string_view text_;
};

// What closes `line` before a new line goes behind it: nothing when it has an
// ending already. A line that ends in a lone CR gets one more CR, since a bare
// LF would take its CR into the ending and out of the line's value.
std::string_view Closing(const Document& doc, const Line& line) {
  if (line.end != line.contentEnd) return "";
  if (line.contentEnd > line.begin && doc.text()[line.contentEnd - 1] == '\r') return "\r\n";
  return doc.NewLineEnding();
}

std::string AppendSection(const Document& doc, std::string_view section, std::string_view key,
                          std::string_view value) {
  const std::string_view eol = doc.NewLineEnding();
  std::string out(doc.text());
  if (const auto last = doc.LastLine()) {
    out.append(Closing(doc, last->first));
    // One blank line sets the new section apart, unless the text already ends in one.
    if (!last->second) out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol);
  out.append(key).append("=").append(value).append(eol);
  return out;
}

// A new key behind the last non-blank line of the section whose header is
// `header`.
std::string InsertKey(const Document& doc, const Line& header, std::string_view key,
                      std::string_view value) {
  Line after = header;
  doc.Walk(header.end, [&](const Line& line, const Parsed& p) {
    if (p.kind == Kind::Section) return false;
    if (p.kind != Kind::Blank) after = line;
    return true;
  });
  const std::string_view eol = doc.NewLineEnding();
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
  std::optional<std::string_view> value;
  doc.Walk(header->end, [&](const Line&, const Parsed& p) {
    if (p.kind == Kind::Section) return false;
    if (p.kind == Kind::Key && SameName(p.name, key)) value = p.value;
    return !value;
  });
  return value;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  const Document doc(text);
  const auto header = doc.FindSection(section);
  if (!header) return AppendSection(doc, section, key, value);
  std::optional<std::pair<Line, size_t>> found;  // the key's line and its value's offset
  doc.Walk(header->end, [&](const Line& line, const Parsed& p) {
    if (p.kind == Kind::Section) return false;
    if (p.kind == Kind::Key && SameName(p.name, key)) found = {line, p.valueBegin};
    return !found;
  });
  if (!found) return InsertKey(doc, *header, key, value);
  std::string out(text.substr(0, found->second));
  out.append(value);
  out.append(text.substr(found->first.contentEnd));
  return out;
}

std::string RemoveKey(std::string_view text, std::string_view section, std::string_view key) {
  const Document doc(text);
  const auto header = doc.FindSection(section);
  if (!header) return std::string(text);
  // Every copy goes, so that a later duplicate cannot stand in for the removed key.
  std::string out(text.substr(0, header->end));
  out.reserve(text.size());
  const size_t rest = doc.Walk(header->end, [&](const Line& line, const Parsed& p) {
    if (p.kind == Kind::Section) return false;
    if (!(p.kind == Kind::Key && SameName(p.name, key))) out.append(text.substr(line.begin, line.end - line.begin));
    return true;
  });
  out.append(text.substr(rest));
  return out;
}

std::string RemoveSection(std::string_view text, std::string_view section) {
  const Document doc(text);
  std::string out;
  out.reserve(text.size());
  bool dropping = false;
  doc.Walk(0, [&](const Line& line, const Parsed& p) {
    if (p.kind == Kind::Section) dropping = SameName(p.name, section);
    if (!dropping) out.append(text.substr(line.begin, line.end - line.begin));
    return true;
  });
  return out;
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
