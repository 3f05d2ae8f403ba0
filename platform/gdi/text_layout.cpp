/*
 * Turns a byte string into placed cells grouped in lines, measuring characters only through the
 * advance callback. Layout cuts the text into paragraphs, then feeds each one word by word to its
 * own LineBuilder, which keeps the pen position and hands over the line at a break. Run does
 * without both and sets each byte after the last.
 */
#include "platform/gdi/text_layout.h"

namespace win16::gdi::text {
namespace {

struct Mark {
  uint8_t ch;
  bool underline;
};

// Splits the text into paragraphs of characters, taking out the line ends
// and the prefix marks.
std::vector<std::vector<Mark>> Paragraphs(const char* text, int count, const LayoutOptions& o) {
  // Starting with one paragraph means a final line end leaves an empty one behind it: "a\n" gives
  // two lines.
  std::vector<std::vector<Mark>> out(1);
  bool pending = false;
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (!o.singleLine && (c == '\r' || c == '\n')) {
      if (c == '\r' && i + 1 < count && text[i + 1] == '\n') ++i;
      out.emplace_back();
      pending = false;
      continue;
    }
    if (o.prefixes && c == '&') {
      // Pairs are taken from the left, so "&&&x" becomes a plain '&' and an underlined x.
      if (i + 1 < count && text[i + 1] == '&') {
        out.back().push_back({'&', pending});
        pending = false;
        ++i;
      } else {
        pending = true;
      }
      continue;
    }
    out.back().push_back({c, pending});
    pending = false;
  }
  return out;
}

class LineBuilder {
 public:
  LineBuilder(const LayoutOptions& o, const Advance& advance) : o_(o), advance_(advance) {}

  // Where the pen would be after `marks` on the current line.
  int Try(const std::vector<Mark>& marks, size_t from, size_t to) const {
    int x = line_.width;
    for (size_t i = from; i < to; ++i) x += Step(marks[i].ch, x);
    return x;
  }
  void Append(const std::vector<Mark>& marks, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const uint8_t c = marks[i].ch;
      const int step = Step(c, line_.width);
      line_.cells.push_back({c, line_.width, step, marks[i].underline, !(o_.expandTabs && c == '\t')});
      line_.width += step;
    }
  }
  Line Take() {
    Line l = std::move(line_);
    // Moving a Line out leaves its width as it was, so without this reset the next line would
    // start at the old pen position.
    line_ = {};
    return l;
  }

 private:
  int Step(uint8_t c, int x) const {
    if (o_.expandTabs && c == '\t') {
      const int tab = o_.tabWidth > 0 ? o_.tabWidth : 1;
      // Always moves on to the next stop: with stops every 8 pixels, x = 10 gives 6 and x = 16
      // gives a full 8.
      return (x / tab + 1) * tab - x;
    }
    return advance_(c);
  }

  const LayoutOptions& o_;
  const Advance& advance_;
  Line line_;
};

}  // namespace

std::vector<Line> Layout(const char* text, int count, const LayoutOptions& options, const Advance& advance) {
  std::vector<Line> lines;
  if (!text || count <= 0) return lines;
  for (const std::vector<Mark>& p : Paragraphs(text, count, options)) {
    LineBuilder b(options, advance);
    bool hasWord = false;
    size_t i = 0;
    while (i < p.size()) {
      size_t wordStart = i;
      while (wordStart < p.size() && p[wordStart].ch == ' ') ++wordStart;
      size_t wordEnd = wordStart;
      while (wordEnd < p.size() && p[wordEnd].ch != ' ') ++wordEnd;
      const bool isWord = wordEnd > wordStart;
      // Requiring an earlier word on the line lets an overlong word through and guarantees
      // progress after a break. With advances of 10 and maxWidth 50, "abc def" would reach 70, so
      // "def" moves down.
      if (options.wordBreak && hasWord && isWord && b.Try(p, i, wordEnd) > options.maxWidth) {
        lines.push_back(b.Take());
        hasWord = false;
        i = wordStart;  // the spaces at the break go
        continue;
      }
      b.Append(p, i, wordEnd);
      hasWord = hasWord || isWord;
      i = wordEnd;
    }
    lines.push_back(b.Take());
  }
  return lines;
}

Line Run(const char* text, int count, const Advance& advance) {
  Line line;
  for (int i = 0; text && i < count; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    const int step = advance(c);
    line.cells.push_back({c, line.width, step, false, true});
    line.width += step;
  }
  return line;
}

}  // namespace win16::gdi::text
