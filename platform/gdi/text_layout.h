// Internal: how DrawText lays a text out in lines, apart from any font: the
// advance of each character is handed in, so the rules are tested alone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace win16::gdi::text {

// One character as drawn, placed from the start of its line.
struct Cell {
  uint8_t ch = 0;
  int x = 0;
  int advance = 0;
  bool underline = false;  // marked by a '&' before it
  bool visible = true;     // false for an expanded tab, which only moves the pen
};

struct Line {
  std::vector<Cell> cells;
  int width = 0;
};

struct LayoutOptions {
  int maxWidth = 0;        // where DT_WORDBREAK breaks
  bool wordBreak = false;
  bool singleLine = false;  // CR and LF are then characters like any other
  bool prefixes = true;     // '&' underlines the next character, "&&" is one '&'
  bool expandTabs = false;
  int tabWidth = 8;         // pixels between tab stops
};

using Advance = std::function<int(uint8_t)>;

// CR LF, a lone CR and a lone LF each end a line (unless singleLine); with
// wordBreak a line also breaks before a word that would pass maxWidth, the
// spaces at the break dropped. A word wider than maxWidth keeps a line of its
// own and is not cut. An empty text has no lines.
std::vector<Line> Layout(const char* text, int count, const LayoutOptions& options, const Advance& advance);

// The characters of `count` bytes laid out in one run with no prefixes or
// breaks, as TextOut draws them.
Line Run(const char* text, int count, const Advance& advance);

}  // namespace win16::gdi::text
