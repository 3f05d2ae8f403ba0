// The display's scale: what an X desktop states (Xft.dpi, the monitor's
// size), and the layer's choice among the user's word, the display's and the
// environment's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/backend/display_scale.h"
#include "platform/testing.h"
#include "platform/user/scale.h"

namespace {

namespace ds = win16::backend::display_scale;
namespace scale = win16::scale;

TEST(XftDpi, ReadsTheResourceOutOfTheWholeProperty) {
  struct Row {
    std::string resources;
    double dpi;
  } rows[] = {
      {"", 0},
      {"Xft.dpi:\t192\n", 192},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\nXft.rgba:\trgb\n", 144},
      {"Xft.dpi:\t120.5", 120.5},              // the last line without its line feed
      {"  Xft.dpi :  96 \r\n", 96},
      {"Xft*dpi:\t144\n", 144},                // the loose binding
      {"Xft*dpi:\t144\nXft.dpi:\t192\n", 192},  // the tight one wins, before or after
      {"Xft.dpi:\t192\nXft*dpi:\t144\n", 192},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},   // stated again, the later line counts
      {"Xft.dpi:\t0\n", 0},
      {"Xft.dpi:\t-96\n", 0},
      {"Xft.dpi:\t192dpi\n", 0},
      {"Xft.dpi:\t\n", 0},
      {"Xft.dpi:\tnan\n", 0},
      {"Xft.dpi:\tinf\n", 0},
      {"Xft.dpi\t192\n", 0},                   // no colon: not a resource line
      {"*dpi:\t192\n", 0},
      {"Xft.dpix:\t192\nXXft.dpi:\t192\n", 0},
      {"Gtk.dpi:\t192\nxft.dpi:\t192\n", 0},    // resource names keep their case
  };
  for (const Row& r : rows) EXPECT_EQ(ds::XftDpi(r.resources), r.dpi) << r.resources;
}

TEST(MonitorDpi, ComesFromTheSizeUnlessTheSizeIsMissingOrAbsurd) {
  struct Row {
    ds::MonitorSize m;
    double dpi;
    const char* what;
  } rows[] = {
      {{3840, 2160, 597, 336}, 163.3, "a 27-inch 4K monitor"},
      {{2160, 3840, 597, 336}, 163.3, "the same turned on its side"},
      {{1920, 1080, 510, 287}, 95.6, "a 23-inch full-HD monitor"},
      {{3840, 2160, 508, 286}, 192.0, "a 20-inch 4K monitor"},
      {{1920, 1080, 1430, 804}, 34.1, "a 65-inch television: large, but true"},
      {{1920, 1080, 0, 0}, 96, "no size"},
      {{1920, 1080, 510, 0}, 96, "half a size"},
      {{0, 0, 510, 287}, 96, "no mode"},
      {{1920, 1080, 160, 90}, 96, "16:9 in centimetres"},
      {{1920, 1200, 160, 100}, 96, "16:10 in centimetres"},
      {{1920, 1080, 16, 9}, 96, "16:9 in millimetres"},
      {{1920, 1080, 600, 100}, 96, "resolutions across and down that disagree"},
      {{3840, 2160, 100, 56}, 96, "a thousand dots per inch"},
  };
  for (const Row& r : rows) EXPECT_NEAR(ds::MonitorDpi(r.m), r.dpi, 0.1) << r.what;
}

TEST(X11Scale, XftDpiAsItIsElseTheMonitorsGuessInQuarterStepsFromOne) {
  struct Row {
    std::string resources;
    ds::MonitorSize m;
    double scale;
  } rows[] = {
      {"Xft.dpi:\t192\n", {1920, 1080, 510, 287}, 2.0},
      {"Xft.dpi:\t120\n", {3840, 2160, 597, 336}, 1.25},
      {"Xft.dpi:\t72\n", {1920, 1080, 510, 287}, 0.75},   // the desktop's choice, even a small one
      {"Xft.dpi:\t96\n", {3840, 2160, 344, 194}, 1.0},
      {"", {3840, 2160, 597, 336}, 1.5},     // 163 dpi: 1.70 rounds down to 1.5
      {"", {3840, 2160, 508, 286}, 2.0},     // 192 dpi
      {"", {3840, 2160, 509, 287}, 2.0},     // 191.6 dpi: a hair under the step
      {"", {3840, 2160, 344, 194}, 2.75},    // a 15.6-inch 4K laptop, 283 dpi
      {"", {2560, 1440, 597, 336}, 1.0},     // 109 dpi
      {"", {1920, 1080, 1430, 804}, 1.0},    // never below one
      {"", {1920, 1080, 160, 90}, 1.0},      // absurd size
      {"Xft.dpi:\tbig\n", {3840, 2160, 508, 286}, 2.0},  // a resource that is no number is not set
  };
  for (const Row& r : rows) {
    const double stated = ds::StatedScale(r.resources);
    EXPECT_DOUBLE_EQ(stated > 0 ? stated : ds::GuessedScale(r.m), r.scale)
        << r.resources << " " << r.m.widthPx << "x" << r.m.heightPx << " " << r.m.widthMm << "x" << r.m.heightMm;
  }
}

TEST(ChooseScale, TheUsersWordThenTheDisplayThenTheDesktopsEnvironmentThenTheHardwaresGuess) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    scale::Sources s;
    double scale;
  } rows[] = {
      {{nullptr, 0, nullptr, nullptr}, 1},
      {{"2", 1.5, "3", "4"}, 2},
      {{"1.25", 0, nullptr, nullptr}, 1.25},
      {{"two", 1.5, nullptr, nullptr}, 1.5},  // not a number: the next source
      {{"0", 1.5, nullptr, nullptr}, 1.5},
      {{"-2", 0, "2", nullptr}, 2},
      {{nullptr, 1.25, "2", "3"}, 1.25},
      {{nullptr, 0, "2", "3"}, 2},
      {{nullptr, -1, "", "1.5"}, 1.5},
      {{nullptr, nan, nullptr, "1.5"}, 1.5},
      {{nullptr, 0, "x", "y"}, 1},
      {{"100", 0, nullptr, nullptr}, scale::kMaxScale},  // kept inside 16-bit coordinates
      {{"0.1", 0, nullptr, nullptr}, scale::kMinScale},
      {{nullptr, 50, nullptr, nullptr}, scale::kMaxScale},
      {{nullptr, 0, nullptr, nullptr, 1.5}, 1.5},  // only the monitor's size tells
      {{nullptr, 0, "2", nullptr, 1.5}, 2},        // the desktop's environment before the guess
      {{nullptr, 1.25, nullptr, nullptr, 2}, 1.25},
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(scale::Choose(r.s), r.scale)
        << (r.s.marvistoScale ? r.s.marvistoScale : "-") << " " << r.s.backend << " "
        << (r.s.gdkScale ? r.s.gdkScale : "-") << " " << (r.s.qtScaleFactor ? r.s.qtScaleFactor : "-");
  }
}

TEST(ScaledPixels, RoundToTheNearestPixelAndKeepAtLeastOne) {
  struct Row {
    int px;
    double factor;
    int scaled;
  } rows[] = {{20, 1, 20},  {20, 2, 40}, {20, 1.5, 30}, {13, 1.25, 16}, {1, 1.25, 1}, {1, 1.5, 2},
              {3, 0.5, 2},  {1, 0.5, 1}, {2, 0.5, 1},   {0, 2, 0},      {-3, 2, -6}, {-1, 0.5, -1}};
  for (const Row& r : rows) EXPECT_EQ(scale::Px(r.px, r.factor), r.scaled) << r.px << " x " << r.factor;
}

TEST(ScaledPixels, FontSizesRoundDownSoTextStillFits) {
  struct Row {
    int px;
    double factor;
    int scaled;
  } rows[] = {{-11, 1, -11}, {-11, 1.25, -13}, {-11, 1.5, -16}, {-11, 2, -22}, {16, 1.5, 24},
              {13, 1.25, 16}, {-11, 0.5, -5},  {-1, 0.5, -1},   {0, 2, 0},     {-3, 1.0 / 3 * 3, -3}};
  for (const Row& r : rows) EXPECT_EQ(scale::FontPx(r.px, r.factor), r.scaled) << r.px << " x " << r.factor;
}

// The variable is set for one case and put back as it was.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(DisplayScale, TakesTheHeadlessDisplaysScaleUnlessMarvistoScaleSaysOtherwise) {
  EnvVar marvisto("MARVISTO_SCALE", nullptr), gdk("GDK_SCALE", "3"), qt("QT_SCALE_FACTOR", nullptr);
  EXPECT_EQ(scale::DisplayScale(), 1);  // a plain screen until a test says otherwise
  win16::testing::SetDisplayScale(2);
  EXPECT_EQ(scale::DisplayScale(), 2);
  EXPECT_EQ(scale::Px(20), 40);
  win16::testing::SetDisplayScale(0);  // a display that does not know: the desktop's environment
  EXPECT_EQ(scale::DisplayScale(), 3);
  {
    EnvVar set("MARVISTO_SCALE", "1.5");
    EXPECT_EQ(scale::DisplayScale(), 3) << "chosen once, kept until asked again";
    win16::testing::SetDisplayScale(0);  // asked again; the display still does not know
    EXPECT_EQ(scale::DisplayScale(), 1.5);
  }
  win16::testing::SetDisplayScale(1);
  EXPECT_EQ(scale::DisplayScale(), 1) << "the display's own word comes before the desktop's environment";
}

}  // namespace
