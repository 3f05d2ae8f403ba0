// Internal: the display's scale, by which the layer's own look grows on
// screens of many dots per inch: dialogs, their fonts and controls, frames,
// captions, icons. The saver's drawing does not follow it (its device stays
// at 96 dpi), so a quotation keeps its share of the screen.
#pragma once

namespace win16::scale {

inline constexpr double kMinScale = 0.5;
inline constexpr double kMaxScale = 8;  // dialogs stay well inside 16-bit coordinates

// Where a scale may come from; nullptr for a variable that is not set.
struct Sources {
  const char* marvistoScale = nullptr;  // MARVISTO_SCALE: the user's (or a test's) word
  double backend = 0;                   // what the display reports, 0 for unknown
  const char* gdkScale = nullptr;       // GDK_SCALE
  const char* qtScaleFactor = nullptr;  // QT_SCALE_FACTOR
  double guessed = 0;                   // the display's guess from the monitor's size, 0 for none
};

// The first source that gives a positive number, in the order of the
// fields, kept between kMinScale and kMaxScale; 1 when none does.
double Choose(const Sources& sources);

// The scale in use: chosen from the environment and the backend on first
// use, then kept.
double DisplayScale();

// A measure of the look in pixels at 96 dpi, at the display's scale,
// rounded to the nearest pixel; a measure that is not zero stays at least
// one pixel.
int Px(int pixels);
// The same for a measure scaled by a given factor.
int Px(int pixels, double factor);

// A font's pixel size (lfHeight, either sign) at the display's scale,
// rounded toward zero: a text that fits its control at 96 dpi still fits
// when the scale is not a whole number. At least one pixel.
int FontPx(int pixels);
int FontPx(int pixels, double factor);

struct State {
  double chosen = 0;  // 0 until chosen; a new State chooses again at the next use
};

}  // namespace win16::scale
