// Internal: the arithmetic of a display's scale as an X desktop states it,
// apart from the fetching. A backend reads the root window's
// RESOURCE_MANAGER property and the primary monitor's size (RandR) and
// hands them here; nothing in this file talks to a display.
#pragma once

#include <string_view>

namespace win16::backend::display_scale {

// A text that is a whole positive finite number ("192", "1.5"): its value;
// 0 for anything else.
double PositiveNumber(std::string_view text);

// The dots per inch that are taken when a monitor does not tell.
inline constexpr double kPlainDpi = 96;

// The Xft.dpi resource in the text of a RESOURCE_MANAGER property (lines of
// "name:\tvalue"): its value, or 0 when it is not set or is not a positive
// number. "Xft.dpi" wins over the looser "Xft*dpi".
double XftDpi(std::string_view resources);

// A monitor's mode in pixels and its size in millimetres, as RandR gives them.
struct MonitorSize {
  int widthPx = 0;
  int heightPx = 0;
  int widthMm = 0;
  int heightMm = 0;
};

// The monitor's dots per inch; kPlainDpi when its size is missing (zero),
// absurd (an aspect ratio standing in for a size, horizontal and vertical
// resolutions that disagree, more than kMaxDpi), or the pixels are not known.
// The mode and the size may be rotated against each other.
inline constexpr double kMaxDpi = 500;
double MonitorDpi(const MonitorSize& m);

// The scale an X desktop states: Xft.dpi / 96 when the resource is set (the
// desktop's own choice, taken as it is); 0 when it states none.
double StatedScale(std::string_view resources);

// The scale guessed from the hardware alone: the primary monitor's dots per
// inch / 96, rounded down to a quarter step and never below 1 (a guess only
// enlarges, and only by steps).
double GuessedScale(const MonitorSize& primary);

}  // namespace win16::backend::display_scale
