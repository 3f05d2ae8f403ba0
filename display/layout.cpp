#include "display/layout.h"

namespace {

constexpr DWORD kWidest = 32767;  // the most a 16-bit coordinate holds

DWORD Widest(DWORD width) { return width < kWidest ? width : kWidest; }

// A line too long for the 255 characters of `line` is measured where it
// lies in `words`, a piece between carriage returns at a time. The widths
// add up past 16 bits on a large screen, so the sum stops at kWidest, which
// is at least any screen's width.
DWORD MeasureInPlace(LPCSTR from, LPCSTR to, LINEMEASURE measure, void* context) {
  DWORD width = 0;
  WORD height = 0;
  LPCSTR piece = from;
  for (LPCSTR p = from;; ++p) {
    if (p == to || *p == '\r') {
      if (p > piece) {
        const DWORD dwExtent = measure(context, piece, static_cast<INT>(p - piece));
        width = Widest(width + LOWORD(dwExtent));
        height = HIWORD(dwExtent);
      }
      piece = p + 1;
      if (p == to) break;
    }
  }
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(width), height));
}

}  // namespace

INT TextSizeFor(INT screenWidth) { return static_cast<INT>(screenWidth / 60); }

// MulDiv rounds to nearest: 10 points at 96 dots per inch is 13.33, giving -13.
INT FontHeightFor(INT iTextSize, INT logPixelsY) { return static_cast<INT>(-MulDiv(iTextSize, logPixelsY, 72)); }

void MeasureWords(LPCSTR words, LINEMEASURE measure, void* context, WORDSIZE* size) {
  char line[256];
  INT line_idx = 0;
  INT line_cnt = 0;
  INT w = 0;
  DWORD dwExtent = 0;
  LPCSTR line_start = words;

  for (LPCSTR p = words;; ++p) {
    const char c = *p;
    if (c == '\n' || c == '\0') {
      if (line_idx < static_cast<INT>(sizeof line)) {
        line[line_idx] = '\0';
        dwExtent = measure(context, line, line_idx);
      } else {
        dwExtent = MeasureInPlace(line_start, p, measure, context);
      }
      line_cnt = static_cast<INT>(line_cnt + 1);
      // A width past 32,767 is no negative number but wider than any screen.
      const INT width = static_cast<INT>(Widest(LOWORD(dwExtent)));
      if (width > w) w = width;
      line_idx = 0;
      line_start = p + 1;
      if (c == '\0') break;
    } else if (c != '\r') {
      if (line_idx < static_cast<INT>(sizeof line) - 1) line[line_idx] = c;
      if (line_idx < 32767) line_idx = static_cast<INT>(line_idx + 1);
    }
  }
  size->line_cnt = line_cnt;
  size->w = w;
  size->h = static_cast<INT>(HIWORD(dwExtent) * line_cnt);
  size->dwExtent = dwExtent;
}

void WrapWords(LPCSTR words, const RECT* screen, WRAPMEASURE wrap, void* context, WORDSIZE* size) {
  if (size->w < screen->right) return;
  size->w = screen->right;
  size->h = wrap(context, words, screen->right);
}

void PlaceWords(const WORDSIZE* size, const RECT* screen, RECT* rect) {
  const INT width = screen->right;
  const INT height = screen->bottom;
  // Equality belongs here too, since a remainder by 0 is undefined. With width 640 and w 200, left
  // is 0 to 439.
  if (size->w >= width) {
    rect->left = 0;
  } else {
    rect->left = static_cast<INT>(rand() % static_cast<INT>(width - size->w));
  }
  if (size->h >= height) {
    rect->top = 0;
  } else {
    rect->top = static_cast<INT>(rand() % static_cast<INT>(height - size->h));
  }
  rect->right = static_cast<INT>(rect->left + size->w);
  rect->bottom = static_cast<INT>(rect->top + size->h);
}
