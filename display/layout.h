// The arithmetic of a frame's layout: the font size for the screen, the size
// of the text in lines, and where on the screen it goes. Plain logic: the
// measuring of a line is handed in, so it runs without a display.
#pragma once

#include "platform/win16.h"

// Measures `count` characters at `text` as one line, as GetTextExtent does:
// the width in the low word, the height in the high word.
using LINEMEASURE = DWORD (*)(void* context, LPCSTR text, INT count);
// The height of `text` broken between words at `width` pixels, as DrawText
// with DT_WORDBREAK lays it out.
using WRAPMEASURE = INT (*)(void* context, LPCSTR text, INT width);

struct WORDSIZE {
  INT line_cnt;    // line feeds + 1
  INT w;           // width of the widest line, at most 32,767
  INT h;           // line height x line_cnt, in 16 bits
  DWORD dwExtent;  // the last line's measurement
};

// iTextSize: the screen width / 60, in points.
INT TextSizeFor(INT screenWidth);
// The lfHeight that asks for a character height of iTextSize points.
INT FontHeightFor(INT iTextSize, INT logPixelsY);
// Walks `words`: a line feed ends a line, a carriage return is skipped and
// not measured, every line is measured once.
void MeasureWords(LPCSTR words, LINEMEASURE measure, void* context, WORDSIZE* size);
// A text whose widest line is at least as wide as `screen` is broken between
// words at the screen's width: `w` becomes that width and `h` the height of
// the broken lines. A text that fits is left as it was measured.
void WrapWords(LPCSTR words, const RECT* screen, WRAPMEASURE wrap, void* context, WORDSIZE* size);
// Places a text of `size` at random on `screen` (left and top 0): one rand()
// for the left edge unless the text is as wide as the screen, then one for
// the top unless it is as tall. `rect` gets the text's rectangle.
void PlaceWords(const WORDSIZE* size, const RECT* screen, RECT* rect);
