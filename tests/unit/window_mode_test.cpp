// The start-up's window-mode forms: which command lines ask for a run in
// another program's window, and which window they name.
#include "app/window_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using marvisto::app::ParseWindowId;
using marvisto::app::RecogniseWindowMode;

// The whole string must be one number from 1 to 4294967295, the 32-bit limit: 0xffffffff passes,
// while 4294967296 and 0x100000000, one more, give nothing. Zero, a sign, a space at either end or
// a stray letter also gives nothing, so 12abc is not read as 12.
TEST(WindowMode, WindowNumbersAreHexWith0xOrDecimal) {
  struct Row {
    const char* text;
    // Empty where the text must be refused; 0 is never an expected id.
    std::optional<uint32_t> id;
  } rows[] = {
      {"0x1a00003", 0x1a00003}, {"0X1A00003", 0x1a00003}, {"27262979", 27262979}, {"0xffffffff", 0xffffffffu},
      {"4294967295", 0xffffffffu}, {"0x100000000", std::nullopt}, {"4294967296", std::nullopt},
      {"0", std::nullopt}, {"0x0", std::nullopt}, {"0x", std::nullopt}, {"", std::nullopt},
      {"-5", std::nullopt}, {"+5", std::nullopt}, {"12abc", std::nullopt}, {"0x12g", std::nullopt},
      {" 12", std::nullopt}, {"12 ", std::nullopt}, {"abc", std::nullopt}, {nullptr, std::nullopt},
  };
  // The null row goes to the parser as it is; only the failure message swaps in a printable text.
  for (const Row& r : rows) EXPECT_EQ(ParseWindowId(r.text), r.id) << (r.text ? r.text : "(null)");
}

TEST(WindowMode, TheFormsAndTheWindowTheyName) {
  struct Row {
    std::vector<const char*> args;  // after the program's name
    // The third argument of the call, null for no value. It matters only to a lone -root:
    // 0x2a00007 there turns root off and becomes the id, while null, an empty string or an
    // unreadable value leaves root on with id 0.
    const char* xscreensaverWindow;
    // False expects an empty result, and the fields after it are then not compared.
    bool windowMode;
    uint32_t id;
    bool root;
    // True where the form is recognised but its window number is missing or unreadable; id is then
    // 0 and root false, even if -root was given too.
    bool problem;
  } rows[] = {
      {{"-window-id", "0x400001"}, nullptr, true, 0x400001, false, false},
      {{"--window-id", "4194305"}, nullptr, true, 4194305, false, false},
      {{"-window-id", "0x400001"}, "0x500001", true, 0x400001, false, false},  // the named window wins
      {{"-window-id"}, nullptr, true, 0, false, true},
      {{"-window-id", "window"}, nullptr, true, 0, false, true},
      {{"-window-id", "0"}, nullptr, true, 0, false, true},
      {{"-root"}, nullptr, true, 0, true, false},
      {{"--root"}, nullptr, true, 0, true, false},
      {{"-root"}, "0x2a00007", true, 0x2a00007, false, false},
      {{"-root"}, "44040199", true, 44040199, false, false},
      {{"-root"}, "", true, 0, true, false},
      {{"-root"}, "not a window", true, 0, true, false},
      // Both, as a settings preview passes them, in either order: the named window.
      {{"-root", "--window-id", "0x400001"}, nullptr, true, 0x400001, false, false},
      {{"--root", "--window-id", "0x400001"}, nullptr, true, 0x400001, false, false},
      {{"-root", "-window-id", "4194305"}, "0x500001", true, 4194305, false, false},
      {{"--window-id", "0x400001", "--root"}, nullptr, true, 0x400001, false, false},
      {{"-window-id", "0x400001", "-root"}, "0x500001", true, 0x400001, false, false},
      {{"-root", "--window-id"}, nullptr, true, 0, false, true},
      {{"-root", "--window-id", "none"}, "0x500001", true, 0, false, true},
      {{"--window-id", "-root"}, nullptr, true, 0, false, true},
      // Everything else is the program's own to dispatch.
      {{"-root", "-root"}, nullptr, false, 0, false, false},
      {{"-window-id", "0x400001", "-window-id", "0x400002"}, nullptr, false, 0, false, false},
      {{"-root", "--window-id", "0x400001", "extra"}, nullptr, false, 0, false, false},
      {{"-root", "/s"}, nullptr, false, 0, false, false},
      {{"/s"}, "0x2a00007", false, 0, false, false},
      {{"-s"}, nullptr, false, 0, false, false},
      {{"root"}, nullptr, false, 0, false, false},
      {{"-ROOT"}, nullptr, false, 0, false, false},
      {{"---root"}, nullptr, false, 0, false, false},
      {{"-root", "extra"}, nullptr, false, 0, false, false},
      {{"-window-id", "0x400001", "extra"}, nullptr, false, 0, false, false},
      {{"-windowid", "0x400001"}, nullptr, false, 0, false, false},
      {{}, nullptr, false, 0, false, false},
  };
  for (const Row& r : rows) {
    // The recogniser gets argv as main would, program name first, so the row without arguments
    // passes a count of 1.
    std::vector<const char*> argv{"marvisto"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    const auto m = RecogniseWindowMode(static_cast<int>(argv.size()), argv.data(), r.xscreensaverWindow);
    std::string line;
    for (const char* a : r.args) line += std::string(a) + " ";
    // An assertion that stops the test, since the checks below read through m.
    ASSERT_EQ(m.has_value(), r.windowMode) << line;
    if (!m) continue;
    EXPECT_EQ(m->host.id, r.id) << line;
    EXPECT_EQ(m->host.root, r.root) << line;
    // Only the presence of a message is checked, so its wording can change freely.
    EXPECT_EQ(!m->problem.empty(), r.problem) << line;
  }
}

}  // namespace
