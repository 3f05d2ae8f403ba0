// The layer's help engine: help files read into topics, and WinHelp's help
// window: what it shows of the program's own help file, how it scrolls, how
// it ends, and its size at the display's scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user/help_text.h"
#include "platform/win16.h"
#include "tests/table.h"

namespace {

using namespace win16::testing;
using win16::help::Block;
using Kind = win16::help::Block::Kind;

// ---- Help files ---------------------------------------------------------------

struct FileRow {
  const char* name;
  std::string file;
  uint32_t context;
  // When false, the test stops after the lookup, so the title and blocks of such a row are not
  // compared.
  bool found;
  std::string title;
  // Compared as a whole vector, so the number of blocks, their order, kinds and joined texts must
  // all match.
  std::vector<Block> blocks;
};

// One text serves several rows: its first topic has LF line ends, its second CR LF. Lines of a
// paragraph or item are expected back joined by one space, so "One line" and "and its next line."
// give "One line and its next line."
const std::string kTwoTopics =
    "; a comment before the first topic\n"
    "#10 First\n"
    "One line\nand its next line.\n"
    "\n"
    "= A heading\n"
    "- an item\n"
    "  that goes on\n"
    "- another item\n"
    "\n"
    "After the list.\n"
    "#20 Second topic\r\n"
    "Its text.\r\n";

// The last row asks for the value the number would have if it wrapped at 32 bits: 99999999999 - 23
// * 4294967296 = 1215752191. A parser that let it wrap would find the topic and fail the row. The
// file without topics is asked for 0, so a number left at zero cannot pass for a match either.
const FileRow kFiles[] = {
    {"the first topic",
     kTwoTopics,
     10,
     true,
     "First",
     {{Kind::Paragraph, "One line and its next line."},
      {Kind::Heading, "A heading"},
      {Kind::Item, "an item that goes on"},
      {Kind::Item, "another item"},
      {Kind::Paragraph, "After the list."}}},
    {"the last topic, with CR LF line ends", kTwoTopics, 20, true, "Second topic", {{Kind::Paragraph, "Its text."}}},
    {"a topic the file lacks", kTwoTopics, 30, false, "", {}},
    {"a file without topics", "; only a comment\nand text\n", 0, false, "", {}},
    {"a topic without text", "#5 Empty", 5, true, "Empty", {}},
    {"a number too large is no topic", "#99999999999 Big\ntext\n", 1215752191, false, "", {}},
};

class HelpFile : public ::testing::TestWithParam<FileRow> {};

TEST_P(HelpFile, ReadsTopicsAndTheirBlocks) {
  const FileRow& row = GetParam();
  const auto topic = win16::help::FindTopic(row.file, row.context);
  // A fatal check: past it the topic is there exactly when the row expects one, so the return
  // below is taken only by rows that expect none.
  ASSERT_EQ(topic.has_value(), row.found);
  if (!topic) return;
  EXPECT_EQ(topic->context, row.context);
  EXPECT_EQ(topic->title, row.title);
  EXPECT_EQ(topic->blocks, row.blocks);
}

INSTANTIATE_TEST_SUITE_P(Files, HelpFile, ::testing::ValuesIn(kFiles), ByName());

TEST(HelpFileContents, IsTheFirstTopic) {
  const auto first = win16::help::FirstTopic(kTwoTopics);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "First");
  // Text without a topic line gives an empty result, not a topic with an empty title.
  EXPECT_FALSE(win16::help::FirstTopic("no topic at all"));
}

// ---- The help window ------------------------------------------------------------

constexpr DWORD kConfigurationTopic = 9000;

class HelpEngine : public ::testing::Test {
 protected:
  // The layer's engine is chosen before any test calls WinHelp.
  void SetUp() override {
    UseLayerHelpEngine();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Asker";
    RegisterClass(&wc);
    asker_ = CreateWindowEx(0, "Asker", "Asker", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200, 0, 0, 1,
                            nullptr);
    // A fatal failure here makes gtest skip the test's body, so no test runs with a null asker.
    ASSERT_NE(asker_, 0);
  }
  BOOL Open() { return WinHelp(asker_, "control.hlp", HELP_CONTEXT, kConfigurationTopic); }
  // Dispatches what the input made.
  static void Pump() { PumpUntil([] { return false; }, 50); }

  HWND asker_ = 0;
};

TEST_F(HelpEngine, OpensOnTheConfigurationTopicOfTheProgramsHelpFile) {
  ASSERT_EQ(Open(), TRUE);
  const HWND help = HelpWindow();
  ASSERT_NE(help, 0);
  EXPECT_TRUE(IsWindowVisible(help));
  EXPECT_EQ(GetWindowWord(help, GWW_HWNDPARENT), asker_) << "owned by the window that asked";
  char caption[128];
  GetWindowText(help, caption, sizeof caption);
  EXPECT_STREQ(caption, "Marvisto Settings - Help");
  EXPECT_TRUE(MessageBoxes().empty());
  // A second request shows its topic in the same window.
  EXPECT_EQ(Open(), TRUE);
  // The same handle shows that the open window was used again and no second one took its place.
  EXPECT_EQ(HelpWindow(), help);
}

// What the topic tells: each field of the dialog, the page format, where the
// settings live.
struct Phrase {
  const char* name;
  // Searched for as an exact, case-sensitive substring of the window's text, so rewording the help
  // file means changing the phrase here too.
  const char* text;
};
const Phrase kPhrases[] = {
    {"the delay", "Move Time Delay"},
    {"the address", "Quote Host Server"},
    {"the address form", "http://host:port/path"},
    {"protection", "Password Protected"},
    {"the password button", "Set Password..."},
    {"OK and Cancel", "OK stores all three settings; Cancel stores none."},
    {"an item line", "A line that begins with <li>"},
    {"the body end", "A line that begins with </BODY>"},
    {"a line end", "A line ends at a line feed that is directly followed by \"<\"."},
    {"the ampersand", "write && for an ampersand"},
    {"the settings file", "In the file control.ini"},
    {"its folders", "$MARVISTO_WINDIR when that is set, else in $XDG_CONFIG_HOME/marvisto, else in ~/.config/marvisto"},
    {"the trace", "MARVISTO_TRACE=1"},
};

// HelpEngine already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HelpWindowTells : public HelpEngine, public ::testing::WithParamInterface<Phrase> {};

TEST_P(HelpWindowTells, WhatTheSettingsAreAndWhereTheyLive) {
  ASSERT_EQ(Open(), TRUE);
  EXPECT_NE(HelpText().find(GetParam().text), std::string::npos) << HelpText();
}

INSTANTIATE_TEST_SUITE_P(Phrases, HelpWindowTells, ::testing::ValuesIn(kPhrases), ByName());

// How the help window ends: HELP_QUIT, its Close button, Escape, the close
// box; HELP_QUIT with no window open does nothing and succeeds.
struct EndRow {
  const char* name;
  // A plain function pointer, which the lambdas below convert to because they capture nothing.
  // Each gets both windows and uses the one it needs.
  void (*end)(HWND asker, HWND help);
};

// Clicks the middle of a control, in screen coordinates: edges 100 and 180 give x = 140. The inner
// call must stay qualified, because this function hides the one of the same name that the using
// directive brings in.
void Click(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  win16::testing::Click(static_cast<INT>((r.left + r.right) / 2), static_cast<INT>((r.top + r.bottom) / 2));
}

const EndRow kEnds[] = {
    {"HELP_QUIT", [](HWND asker, HWND) { EXPECT_EQ(WinHelp(asker, "control.hlp", HELP_QUIT, 0), TRUE); }},
    {"the Close button", [](HWND, HWND help) { Click(GetDlgItem(help, IDOK)); }},
    {"Escape", [](HWND, HWND) { PressKey(VK_ESCAPE, 0x1B); }},
    {"the close box", [](HWND, HWND help) { RequestClose(help); }},
};

class HelpWindowEnds : public HelpEngine, public ::testing::WithParamInterface<EndRow> {};

TEST_P(HelpWindowEnds, AndTheNextRequestOpensItAgain) {
  ASSERT_EQ(Open(), TRUE);
  // Kept from before the end, since HelpWindow() gives 0 afterwards and the old handle is still
  // needed to check that the window was destroyed, not just hidden.
  const HWND help = HelpWindow();
  ASSERT_NE(help, 0);
  GetParam().end(asker_, help);
  Pump();
  EXPECT_FALSE(IsWindow(help));
  EXPECT_EQ(HelpWindow(), 0);
  EXPECT_EQ(WinHelp(asker_, "control.hlp", HELP_QUIT, 0), TRUE);
  ASSERT_EQ(Open(), TRUE);
  EXPECT_NE(HelpWindow(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, HelpWindowEnds, ::testing::ValuesIn(kEnds), ByName());

TEST_F(HelpEngine, ScrollsWithTheKeysAndTheScrollBar) {
  ASSERT_EQ(Open(), TRUE);
  Pump();
  const int max = HelpMaxScroll();
  // With nothing to scroll the checks below would prove nothing, so the test stops here.
  ASSERT_GT(max, 0) << "the topic is longer than the window";
  EXPECT_EQ(HelpScroll(), 0);
  PressKey(VK_NEXT);
  Pump();
  const int page = HelpScroll();
  EXPECT_GT(page, 0);
  PressKey(VK_DOWN);
  Pump();
  EXPECT_GT(HelpScroll(), page);
  PressKey(VK_END);
  Pump();
  EXPECT_EQ(HelpScroll(), max);
  PressKey(VK_NEXT);
  Pump();
  EXPECT_EQ(HelpScroll(), max) << "not past the end";
  PressKey(VK_HOME);
  Pump();
  // Back at the top, the click on the lower arrow starts from 0, so the position it leads to is
  // also the size of one step.
  EXPECT_EQ(HelpScroll(), 0);

  // The scroll bar on the view's right: its lower arrow, then the track
  // below the thumb, then the upper arrow.
  RECT view;
  GetWindowRect(GetDlgItem(HelpWindow(), 100), &view);
  const INT x = static_cast<INT>(view.right - 6);
  win16::testing::Click(x, static_cast<INT>(view.bottom - 6));
  Pump();
  const int line = HelpScroll();
  EXPECT_GT(line, 0);
  // Higher up than the arrow but still below the thumb, which is near the top after a single step.
  win16::testing::Click(x, static_cast<INT>(view.bottom - 30));
  Pump();
  EXPECT_GT(HelpScroll(), line);
  const int paged = HelpScroll();
  win16::testing::Click(x, static_cast<INT>(view.top + 6));
  Pump();
  // The upper arrow must take back exactly one step: with a step of 16 and a position of 216, it
  // leads to 200.
  EXPECT_EQ(HelpScroll(), paged - line);
}

TEST_F(HelpEngine, AFileOrTopicItDoesNotHaveStartsNoHelp) {
  // Each request has one thing wrong: here a known file with an unknown topic, next a known topic
  // in an unknown file.
  EXPECT_EQ(WinHelp(asker_, "control.hlp", HELP_CONTEXT, 1234), FALSE);
  EXPECT_EQ(WinHelp(asker_, "other.hlp", HELP_CONTEXT, kConfigurationTopic), FALSE);
  EXPECT_EQ(HelpWindow(), 0);
}

// The help window is a dialog of the layer: at twice the scale it is twice
// the size, as every dialog is.
TEST_F(HelpEngine, GrowsWithTheDisplaysScale) {
  // The scale is set before the window opens, and the window is closed again each time, because a
  // request made while it is open would reuse it at its old size. The checks inside are EXPECT, as
  // ASSERT cannot be used in a function that returns a value.
  const auto sizeAt = [&](double scale) {
    SetDisplayScale(scale);
    EXPECT_EQ(Open(), TRUE);
    RECT r;
    GetClientRect(HelpWindow(), &r);
    WinHelp(asker_, "control.hlp", HELP_QUIT, 0);
    return r;
  };
  const RECT one = sizeAt(1);
  const RECT two = sizeAt(2);
  // A client rectangle starts at 0,0, so right and bottom are its width and height. Two pixels are
  // left for rounding: a width of 401 accepts 800 to 804.
  EXPECT_NEAR(two.right, 2 * one.right, 2);
  EXPECT_NEAR(two.bottom, 2 * one.bottom, 2);
  EXPECT_GT(one.right, 300) << "a window to read in";
}

}  // namespace
