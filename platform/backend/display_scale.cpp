#include "platform/backend/display_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace win16::backend::display_scale {
namespace {

constexpr double kMmPerInch = 25.4;

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Some monitors put their aspect ratio where their size belongs (EDID keeps
// it in centimetres, so 16:9 arrives as 160 x 90 mm).
bool IsAspectRatio(int longMm, int shortMm) {
  static constexpr int kRatios[][2] = {{16, 9}, {16, 10}, {160, 90}, {160, 100}, {160, 120}};
  for (const auto& r : kRatios) {
    if (longMm == r[0] && shortMm == r[1]) return true;
  }
  return false;
}

}  // namespace

double PositiveNumber(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0) return 0;
  return v;
}

double XftDpi(std::string_view resources) {
  double tight = 0, loose = 0;
  while (!resources.empty()) {
    const size_t eol = resources.find('\n');
    const std::string_view line = resources.substr(0, eol);
    resources.remove_prefix(eol == std::string_view::npos ? resources.size() : eol + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    // A later line states the resource again over an earlier one.
    if (name == "Xft.dpi") tight = PositiveNumber(value);
    else if (name == "Xft*dpi") loose = PositiveNumber(value);
  }
  return tight > 0 ? tight : loose;
}

double MonitorDpi(const MonitorSize& m) {
  if (m.widthPx <= 0 || m.heightPx <= 0 || m.widthMm <= 0 || m.heightMm <= 0) return kPlainDpi;
  // The long sides go together, whichever way the monitor is turned.
  const int longPx = std::max(m.widthPx, m.heightPx), shortPx = std::min(m.widthPx, m.heightPx);
  const int longMm = std::max(m.widthMm, m.heightMm), shortMm = std::min(m.widthMm, m.heightMm);
  if (IsAspectRatio(longMm, shortMm)) return kPlainDpi;
  const double across = longPx * kMmPerInch / longMm;
  const double down = shortPx * kMmPerInch / shortMm;
  // Pixels are square: resolutions that disagree mean the size is not the screen's.
  if (std::max(across, down) > 1.2 * std::min(across, down)) return kPlainDpi;
  const double dpi = std::hypot(longPx, shortPx) * kMmPerInch / std::hypot(longMm, shortMm);
  return dpi > kMaxDpi ? kPlainDpi : dpi;
}

double StatedScale(std::string_view resources) { return XftDpi(resources) / kPlainDpi; }

double GuessedScale(const MonitorSize& primary) {
  // A hair under a step (rounding in the millimetres) still counts as the step.
  const double quarters = std::floor(MonitorDpi(primary) / kPlainDpi * 4 + 0.05);
  return std::max(1.0, quarters / 4);
}

}  // namespace win16::backend::display_scale
