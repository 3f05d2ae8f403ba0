// The system controls: EDIT, BUTTON and STATIC, driven by messages and by
// injected input, judged by their text, state, notifications and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user/icons.h"
#include "platform/user/look.h"
#include "platform/win16.h"

namespace {

namespace t = win16::testing;

// One WM_COMMAND as the parent received it. The comparison lets a test check the id, the code and
// the sender in one go.
struct Note {
  INT id;
  WORD code;
  HWND from;
  bool operator==(const Note&) const = default;
};
// Global because a window procedure has no access to the fixture. Many tests clear it again after
// their set-up, so that only the notifications of the step under test are counted.
std::vector<Note> g_notes;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // The notification packs two values into lParam: the code in the high word and the control's
      // window in the low word. The id comes in wParam.
      g_notes.push_back({static_cast<INT>(wParam), HIWORD(static_cast<uint32_t>(lParam)),
                         LOWORD(static_cast<uint32_t>(lParam))});
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // A plain white ground for the controls to lie on. Several tests take 0xFFFFFF as "nothing
      // drawn here".
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ControlsParent";
    ASSERT_NE(RegisterClass(&wc), 0);
    // A popup with no caption or border, so its client area starts at the window's corner. A child
    // placed at x 10 is then 10 pixels from the parent's edge on the screen, which the icon test
    // measures.
    parent_ = CreateWindowEx(0, "ControlsParent", "", WS_POPUP | WS_VISIBLE, 20, 10, 400, 300, 0, 0, 1, nullptr);
    ASSERT_NE(parent_, 0);
    LOGFONT lf{};
    // 8 points at 96 dots per inch: 8 * 96 / 72 is 10.67, which MulDiv rounds to 11. The minus
    // sign asks for the character height rather than the cell height.
    lf.lfHeight = static_cast<INT>(-MulDiv(8, 96, 72));
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
    font_ = CreateFontIndirect(&lf);
    ASSERT_NE(font_, 0);
  }
  void TearDown() override {
    // SetUp may have stopped before the window was made, hence the test. The window goes first
    // because its children go with it, and they still use the font that is deleted next.
    if (IsWindow(parent_)) DestroyWindow(parent_);
    DeleteObject(font_);
  }

  // Creates a visible child of the parent window. A child has no menu, so the menu argument
  // carries its id. On failure it returns 0 and sends no font.
  HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    const auto n = [](int v) { return static_cast<INT>(v); };
    const HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, n(x), n(y), n(w), n(h), parent_,
                                  static_cast<HMENU>(id), 1, nullptr);
    // All controls get the font that Width measures with, so measured text and drawn text agree.
    if (c) SendMessage(c, WM_SETFONT, font_, FALSE);
    return c;
  }
  HWND Edit(DWORD style = ES_AUTOHSCROLL, int w = 150, int id = 101, int y = 10) {
    return Make("EDIT", "", WS_BORDER | WS_TABSTOP | style, 10, y, w, 20, id);
  }

  // Sends WM_CHAR straight to the window, past the input queue and whatever the focus. The cast
  // through uint8_t keeps a character such as 0xE9 from being sign-extended to a negative value.
  static void Chars(HWND h, const std::string& s) {
    for (char c : s) SendMessage(h, WM_CHAR, static_cast<WPARAM>(static_cast<uint8_t>(c)), 1);
  }
  // Sends a key-down and a key-up but no WM_CHAR, so it types nothing. In the key-up the two top
  // bits say that the key was down before and is now being released.
  static void Key(HWND h, WORD vk) {
    SendMessage(h, WM_KEYDOWN, vk, 1);
    SendMessage(h, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  }
  static std::string Text(HWND h) {
    char buf[512];
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  // EM_GETSEL answers with the start in the low word and the end in the high word. Equal values
  // mean a caret with no selection.
  static std::pair<int, int> Sel(HWND h) {
    const auto r = static_cast<uint32_t>(SendMessage(h, EM_GETSEL, 0, 0));
    return {LOWORD(r), HIWORD(r)};
  }
  // Both ends travel in lParam, the start in the low word. A -1 becomes 0xFFFF there.
  static void SetSel(HWND h, int a, int b) {
    SendMessage(h, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(b)));
  }
  // The old font is selected back before the context is released, so the context does not go back
  // holding the fixture's font.
  int Width(const std::string& s) const {
    const HDC dc = GetDC(parent_);
    const HGDIOBJ old = SelectObject(dc, font_);
    const int w = LOWORD(GetTextExtent(dc, s.c_str(), static_cast<INT>(s.size())));
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
    return w;
  }
  static std::vector<WORD> Codes(INT id) {
    std::vector<WORD> v;
    for (const Note& n : g_notes)
      if (n.id == id) v.push_back(n.code);
    return v;
  }
  // Handles the waiting messages first, paint messages among them. A capture without this could
  // show the control as it was before the last change.
  static t::Frame Painted(HWND h) {
    t::PumpPending();
    return t::Capture(h);
  }
  // The darkest channel value in the picture: 0 where black ink is.
  static int Darkest(const t::Frame& f) {
    // Looks at the three colour bytes of each pixel separately. A pure red pixel therefore counts
    // as 0 just as black does, while a grey of 0x80 gives 128.
    int d = 255;
    for (uint32_t px : f.pixels)
      for (int s : {0, 8, 16}) d = std::min(d, static_cast<int>((px >> s) & 0xFF));
    return d;
  }
  POINT ScreenCentre(HWND h) const {
    RECT r;
    GetWindowRect(h, &r);
    return {static_cast<INT>((r.left + r.right) / 2), static_cast<INT>((r.top + r.bottom) / 2)};
  }

  HWND parent_ = 0;
  HFONT font_ = 0;
};

// ---- EDIT ----

TEST_F(Controls, EditKeysAndTypingGiveTextAndCaret) {
  using Op = std::function<void(HWND)>;
  // These build steps that run later on a window that does not exist yet. They capture their
  // arguments by value, since those are gone by the time the step runs.
  auto chars = [](std::string s) { return Op([s](HWND h) { Chars(h, s); }); };
  auto key = [](WORD vk) { return Op([vk](HWND h) { Key(h, vk); }); };
  auto sel = [](int a, int b) { return Op([a, b](HWND h) { SetSel(h, a, b); }); };
  struct Case {
    const char* name;
    const char* start;  // set with WM_SETTEXT, which leaves the caret at 0
    std::vector<Op> ops;
    std::string text;
    std::pair<int, int> selection;
  };
  // Two rows traced. In "abcd", End and two Lefts put the caret at 2, and Backspace then removes
  // the "b", leaving "acd" with the caret at 1. In the -1 row the selection from 1 to 3 is dropped
  // and the caret stays at 3, so "x" gives "helxlo" with the caret at 4.
  const std::vector<Case> cases = {
      {"typing into an empty box", "", {chars("abc")}, "abc", {3, 3}},
      {"a new text puts the caret first", "abc", {chars("x")}, "xabc", {1, 1}},
      {"End then type appends", "abc", {key(VK_END), chars("de")}, "abcde", {5, 5}},
      {"Left twice and Backspace", "abcd", {key(VK_END), key(VK_LEFT), key(VK_LEFT), key(VK_BACK)}, "acd", {1, 1}},
      {"Delete takes the character after the caret", "abcd", {key(VK_RIGHT), key(VK_DELETE)}, "acd", {1, 1}},
      {"Backspace at the start does nothing", "ab", {key(VK_HOME), key(VK_BACK)}, "ab", {0, 0}},
      {"Delete at the end does nothing", "ab", {key(VK_END), key(VK_DELETE)}, "ab", {2, 2}},
      {"Left at the start and Right at the end stop", "ab", {key(VK_LEFT), key(VK_END), key(VK_RIGHT)}, "ab", {2, 2}},
      {"Home after End", "abc", {key(VK_END), key(VK_HOME), chars("x")}, "xabc", {1, 1}},
      {"select all and type replaces everything", "hello", {sel(0, -1), chars("x")}, "x", {1, 1}},
      {"a selection and Backspace removes it", "hello", {sel(1, 3), key(VK_BACK)}, "hlo", {1, 1}},
      {"a selection and Delete removes it", "hello", {sel(1, 3), key(VK_DELETE)}, "hlo", {1, 1}},
      {"Left collapses a selection to its start", "hello", {sel(1, 3), key(VK_LEFT), chars("x")}, "hxello", {2, 2}},
      {"Right collapses a selection to its end", "hello", {sel(1, 3), key(VK_RIGHT), chars("x")}, "helxlo", {4, 4}},
      {"a selection made backwards reads forwards", "hello", {sel(4, 1)}, "hello", {1, 4}},
      {"selection past the end stops at the end", "abc", {sel(5, 9)}, "abc", {3, 3}},
      {"start -1 drops the selection, caret stays", "hello", {sel(1, 3), sel(-1, 0), chars("x")}, "helxlo", {4, 4}},
      {"control characters type nothing", "ab", {chars("\b\t\r\x1b\x7f")}, "ab", {0, 0}},
      {"characters above 0x7F are text", "", {chars("\xE9\xFC")}, "\xE9\xFC", {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new box for each case, so that no text, caret or selection carries over from the one
    // before.
    const HWND e = Edit();
    ASSERT_NE(e, 0);
    SetWindowText(e, c.start);
    for (const Op& op : c.ops) op(e);
    EXPECT_EQ(Text(e), c.text);
    EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(c.text.size()));
    EXPECT_EQ(Sel(e), c.selection);
    DestroyWindow(e);
  }
}

TEST_F(Controls, EditShiftWithArrowsExtendsTheSelection) {
  const HWND e = Edit();
  SetWindowText(e, "hello");
  // Injected keys go to the window with the focus, so the box needs it here, unlike with Key and
  // Chars.
  SetFocus(e);
  // Shift is injected because it has to count as held while the arrows are handled. The messages
  // Key sends leave the keyboard state alone.
  t::InjectKey(VK_SHIFT, true);
  t::PressKey(VK_RIGHT);
  t::PressKey(VK_RIGHT);
  t::PressKey(VK_RIGHT);
  t::PressKey(VK_LEFT);
  t::InjectKey(VK_SHIFT, false);
  t::PumpPending();
  // The selection is anchored at 0. Three steps right and one left bring the caret to 2, so "he"
  // is selected and the "J" replaces it.
  EXPECT_EQ(Sel(e), std::make_pair(0, 2));
  Chars(e, "J");
  EXPECT_EQ(Text(e), "Jllo");
}

TEST_F(Controls, EditGetTextCopiesAtMostTheBufferLessOne) {
  const HWND e = Edit();
  SetWindowText(e, "abcdef");
  // Filled with 'x' so that a missing terminator would show. Of the four bytes three take
  // characters and the last the terminator, and the return value leaves the terminator out.
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(SendMessage(e, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_STREQ(buf, "abc");
  // With a buffer size of 0 there is no room even for the terminator, and the answer is 0.
  EXPECT_EQ(SendMessage(e, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buf)), 0);
}

TEST_F(Controls, EditLimitTextStopsTyping) {
  struct Case {
    WPARAM limit;  // 0: the largest limit
    int typed;
    size_t kept;
  };
  // Each typed character ends in one of two notifications. With a limit of 20 and 25 typed, 20
  // report EN_CHANGE and 5 report EN_MAXTEXT.
  const Case cases[] = {{20, 25, 20}, {20, 20, 20}, {1, 3, 1}, {0, 60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    g_notes.clear();
    const HWND e = Edit(ES_AUTOHSCROLL, 150);
    SendMessage(e, EM_LIMITTEXT, c.limit, 0);
    Chars(e, std::string(static_cast<size_t>(c.typed), 'w'));
    EXPECT_EQ(Text(e).size(), c.kept);
    const std::vector<WORD> codes = Codes(101);
    const auto changes = std::count(codes.begin(), codes.end(), EN_CHANGE);
    const auto full = std::count(codes.begin(), codes.end(), EN_MAXTEXT);
    EXPECT_EQ(changes, static_cast<long>(c.kept)) << "a refused character changes nothing";
    EXPECT_EQ(full, static_cast<long>(c.typed - static_cast<int>(c.kept))) << "each refusal says so";
    DestroyWindow(e);
  }
}

// The box is full at 5 characters, yet "X" is accepted because it replaces the two selected ones,
// leaving 4. "Y" then fills the last place and "Z" is refused.
TEST_F(Controls, EditLimitCountsTheSelectionBeingReplaced) {
  const HWND e = Edit();
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  Chars(e, "abcde");
  SetSel(e, 1, 3);
  Chars(e, "X");
  EXPECT_EQ(Text(e), "aXde");
  Chars(e, "YZ");
  EXPECT_EQ(Text(e), "aXYde") << "the limit is 5";
}

TEST_F(Controls, EditWithoutAutoHScrollTakesOnlyWhatItsWidthShows) {
  const std::string digits = "0123456789012345";
  // Two boxes of the same width that differ in ES_AUTOHSCROLL. Their separate ids let Codes pick
  // out the refusals of the narrow one.
  const HWND narrow = Edit(0, 40, 101, 10);
  const HWND scrolling = Edit(ES_AUTOHSCROLL, 40, 102, 40);
  Chars(narrow, digits);
  Chars(scrolling, digits);

  const std::string kept = Text(narrow);
  RECT client;
  GetClientRect(narrow, &client);
  // If the box had kept nothing, or everything, the comparisons below would prove little, so the
  // test stops here in either case.
  ASSERT_FALSE(kept.empty());
  ASSERT_LT(kept.size(), digits.size());
  EXPECT_EQ(kept, digits.substr(0, kept.size())) << "the first characters are the ones kept";
  EXPECT_LE(Width(kept), client.right) << "all that is kept is in view";
  // One more digit would have come within 8 pixels of the right edge or beyond it. The allowance
  // covers space the box keeps free beside its text.
  EXPECT_GT(Width(digits.substr(0, kept.size() + 1)), client.right - 8) << "it took all that fitted";
  const std::vector<WORD> codes = Codes(101);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), static_cast<long>(digits.size() - kept.size()));

  EXPECT_EQ(Text(scrolling), digits) << "an auto-scrolling box takes them all";
  // Deleting one makes room for one more.
  Key(narrow, VK_BACK);
  Chars(narrow, "x");
  EXPECT_EQ(Text(narrow), kept.substr(0, kept.size() - 1) + "x");
}

TEST_F(Controls, EditWithAutoHScrollKeepsTheCaretEndInView) {
  // Two long texts that differ only in their last character look different
  // only if the box scrolled to show the end.
  const HWND a = Edit(ES_AUTOHSCROLL, 60, 101, 10);
  const HWND b = Edit(ES_AUTOHSCROLL, 60, 102, 40);
  Chars(a, "abcdefghijklmnopqrstuvwx");
  Chars(b, "abcdefghijklmnopqrstuvwW");
  // Each frame is a capture of one box alone, so the different positions of the two in the parent
  // do not matter.
  const t::Frame fa = Painted(a), fb = Painted(b);
  EXPECT_NE(fa.pixels, fb.pixels);
  // And Home brings back the start, where the two are alike.
  Key(a, VK_HOME);
  Key(b, VK_HOME);
  EXPECT_EQ(Painted(a).pixels, Painted(b).pixels);
}

TEST_F(Controls, EditPasswordKeepsTheTextButShowsMasks) {
  struct Case {
    DWORD style;
    bool sameLook;  // do "aaaa" and "bbbb" look alike
  };
  // The second row is the counter-check: without ES_PASSWORD the two texts must look different,
  // which shows that the picture comparison can tell them apart at all.
  for (const Case& c : {Case{ES_PASSWORD, true}, Case{0, false}}) {
    SCOPED_TRACE(c.style);
    const HWND a = Edit(c.style, 100, 101, 10);
    const HWND b = Edit(c.style, 100, 102, 40);
    const HWND empty = Edit(c.style, 100, 103, 70);
    Chars(a, "aaaa");
    Chars(b, "bbbb");
    EXPECT_EQ(Text(a), "aaaa");
    EXPECT_EQ(Text(b), "bbbb");
    const t::Frame fa = Painted(a), fb = Painted(b), fe = Painted(empty);
    EXPECT_EQ(fa.pixels == fb.pixels, c.sameLook);
    // An empty box of the same style is the reference. Two boxes that both drew nothing would also
    // look alike, and this excludes that.
    EXPECT_NE(fa.pixels, fe.pixels) << "something is drawn for the characters";
    DestroyWindow(a);
    DestroyWindow(b);
    DestroyWindow(empty);
  }
}

// A password is kept only in the box's own buffer, which is cleared when it
// is given back; the window's title, which is freed uncleared, never holds it.
TEST_F(Controls, EditPasswordLeavesNoCopyInTheWindowTitle) {
  for (const DWORD style : {DWORD{ES_PASSWORD}, DWORD{0}}) {
    SCOPED_TRACE(style);
    const HWND h = Edit(style, 100, 101, 10);
    Chars(h, "Sekrit9");
    // Removes the "9". In the plain box the title must follow this deletion too, and not only the
    // typing.
    SendMessage(h, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(Text(h), "Sekrit");
    char title[32] = "unchanged";
    // Called directly, past the control's own answer to WM_GETTEXT, so it returns the text kept as
    // the window's title. The buffer starts as "unchanged" to show that an empty title was really
    // copied.
    DefWindowProc(h, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title));
    EXPECT_STREQ(title, style == ES_PASSWORD ? "" : "Sekrit");
    DestroyWindow(h);
  }
}

TEST_F(Controls, EditNotifiesItsParentOfChangesAndFocus) {
  const HWND e = Edit(ES_AUTOHSCROLL, 150, 104, 10);
  const HWND other = Edit(ES_AUTOHSCROLL, 150, 105, 40);
  g_notes.clear();
  Chars(e, "ab");
  // Each character brings its own pair, EN_UPDATE before EN_CHANGE, so two characters give four
  // codes.
  EXPECT_EQ(Codes(104), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(g_notes.front(), (Note{104, EN_UPDATE, e})) << "wParam the id, lParam the window and the code";

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<WORD> codes;
  };
  // The rows share one box and must run in this order. The second empties it, which the Backspace
  // row needs, and the caret row types a "q" and steps left of it, which gives the Delete row
  // something to remove.
  const std::vector<Case> cases = {
      {"SetWindowText", [&] { SetWindowText(e, "xyz"); }, {EN_UPDATE, EN_CHANGE}},
      {"emptying by SetDlgItemText", [&] { SetDlgItemText(parent_, 104, ""); }, {EN_UPDATE, EN_CHANGE}},
      {"Backspace in an empty box", [&] { Key(e, VK_BACK); }, {}},
      {"moving the caret", [&] { Chars(e, "q"); g_notes.clear(); Key(e, VK_LEFT); }, {}},
      {"Delete", [&] { Key(e, VK_DELETE); }, {EN_UPDATE, EN_CHANGE}},
      {"taking the focus", [&] { SetFocus(e); }, {EN_SETFOCUS}},
      {"losing the focus", [&] { SetFocus(other); }, {EN_KILLFOCUS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_notes.clear();
    c.act();
    EXPECT_EQ(Codes(104), c.codes);
  }
  // The notes were last cleared before the final row, so this sees only what the other box sent
  // when it took the focus in that row.
  EXPECT_EQ(Codes(105), std::vector<WORD>{EN_SETFOCUS});
}

TEST_F(Controls, EditAnswersTheDialogManagersQuestions) {
  const HWND e = Edit();
  // DLGC_WANTARROWS keeps the arrow keys for the caret, where a dialog would otherwise use them to
  // move between controls. Tab is not claimed, so it still moves the focus.
  EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_EQ(SendMessage(e, WM_GETFONT, 0, 0), font_);
}

TEST_F(Controls, EditClickTakesTheFocusAndPlacesTheCaret) {
  const HWND e = Edit(ES_AUTOHSCROLL, 150);
  SetWindowText(e, "abcdef");
  ASSERT_NE(GetFocus(), e);
  // The width of the first three characters. A click 2 pixels further on falls close to the gap
  // between "c" and "d", so the caret goes to 3.
  const int mid = Width("abc");
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(mid + 2), 8));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(mid + 2), 8));
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Sel(e), std::make_pair(3, 3));
  // x 140 is still inside the box of 150 but well past its six characters.
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(140, 8));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(140, 8));
  EXPECT_EQ(Sel(e), std::make_pair(6, 6)) << "past the end is the end";
  // A press at the left edge anchors the selection at 0. The move with the button held carries the
  // other end to 3, and the release leaves the selection as it is.
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 8));
  SendMessage(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(mid + 2), 8));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(mid + 2), 8));
  EXPECT_EQ(Sel(e), std::make_pair(0, 3)) << "dragging selects";
}

TEST_F(Controls, EditTakesInjectedTypingWhenFocused) {
  const HWND e = Edit(ES_AUTOHSCROLL, 150);
  const POINT c = ScreenCentre(e);
  // The click gives the box the focus, and without that the typed text would not reach it.
  t::Click(c.x, c.y);
  t::TypeText("Hi there\b\b!");
  t::PumpPending();
  EXPECT_EQ(GetFocus(), e);
  // The two backspaces take the "re" off "Hi there" before the "!" is added.
  EXPECT_EQ(Text(e), "Hi the!");
}

TEST_F(Controls, EditCaretIsDrawnOnlyWhileFocused) {
  const HWND e = Edit(ES_AUTOHSCROLL, 150);
  SetWindowText(e, "ab");
  // Puts the caret behind the text, where no letter shares its column and the difference between
  // the two pictures is the caret alone.
  Key(e, VK_END);
  const t::Frame unfocused = Painted(e);
  SetFocus(e);
  const t::Frame focused = Painted(e);
  ASSERT_EQ(unfocused.width, focused.width);
  // The caret is one column of black just after the text.
  int changedColumns = 0;
  // Counts a column once however many of its pixels changed, so a caret of any height gives 1 as
  // long as it is one pixel wide.
  for (int x = 0; x < focused.width; ++x) {
    bool changed = false;
    for (int y = 0; y < focused.height; ++y) changed |= focused.At(x, y) != unfocused.At(x, y);
    changedColumns += changed;
  }
  EXPECT_EQ(changedColumns, 1);
}

// ---- BUTTON ----

TEST_F(Controls, PushButtonClicksBySpaceAndByMouse) {
  struct Case {
    const char* name;
    std::vector<std::pair<UINT, LPARAM>> input;  // messages with their lParam (x, y)
    int clicks;
  };
  // The button is 80 wide, so x 10 lies inside it and x 200 well outside.
  const LPARAM in = MAKELPARAM(10, 10), out = MAKELPARAM(200, 10);
  // The click comes on release, not on press: a press alone gives none, and repeats while Space is
  // held still give one. With the mouse it is the place of the release that decides, so moving out
  // and back in counts as a click.
  const std::vector<Case> cases = {
      {"Space down and up", {{WM_KEYDOWN, 0}, {WM_KEYUP, 0}}, 1},
      {"Space down alone", {{WM_KEYDOWN, 0}}, 0},
      {"Space held with repeats", {{WM_KEYDOWN, 0}, {WM_KEYDOWN, 0}, {WM_KEYUP, 0}}, 1},
      {"press and release inside", {{WM_LBUTTONDOWN, in}, {WM_LBUTTONUP, in}}, 1},
      {"press inside, release outside", {{WM_LBUTTONDOWN, in}, {WM_MOUSEMOVE, out}, {WM_LBUTTONUP, out}}, 0},
      {"out and back in", {{WM_LBUTTONDOWN, in}, {WM_MOUSEMOVE, out}, {WM_MOUSEMOVE, in}, {WM_LBUTTONUP, in}}, 1},
      {"release without a press", {{WM_LBUTTONUP, in}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND b = Make("BUTTON", "OK", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, IDOK);
    g_notes.clear();
    for (const auto& [msg, lp] : c.input) {
      // Key messages carry the space bar in wParam and mouse messages 0, which is why the table
      // lists only the message and its lParam.
      SendMessage(b, msg, msg == WM_KEYDOWN || msg == WM_KEYUP ? VK_SPACE : 0, lp);
    }
    EXPECT_EQ(static_cast<int>(g_notes.size()), c.clicks);
    for (const Note& n : g_notes) EXPECT_EQ(n, (Note{IDOK, BN_CLICKED, b}));
    // A press takes the mouse capture so that the button sees a release outside itself. If it were
    // kept, other windows would stop getting the mouse.
    EXPECT_EQ(GetCapture(), 0) << "no capture is left behind";
    DestroyWindow(b);
  }
}

TEST_F(Controls, ButtonsTakeRealClicks) {
  const HWND b = Make("BUTTON", "Go", BS_PUSHBUTTON, 10, 10, 80, 24, 7);
  const POINT c = ScreenCentre(b);
  // Goes through the input queue and the search for the window under the point, which the messages
  // sent in the test above skip.
  t::Click(c.x, c.y);
  t::PumpPending();
  EXPECT_EQ(g_notes, (std::vector<Note>{{7, BN_CLICKED, b}}));
  EXPECT_EQ(GetFocus(), b) << "a click gives the button the focus";
}

TEST_F(Controls, PushButtonStyleFollowsBmSetStyle) {
  const HWND b = Make("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  struct Case {
    UINT style;
    LRESULT code;
    uint32_t innerFrame;  // the pixel just inside the outer frame
  };
  // The third row repeats the first, to show that a default button goes back to a plain one
  // completely, in its dialog code, its style bits and its picture.
  for (const Case& c : {Case{BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0xFFFFFF},
                        Case{BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, 0x000000},
                        Case{BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0xFFFFFF}}) {
    SCOPED_TRACE(c.style);
    SendMessage(b, BM_SETSTYLE, c.style, TRUE);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code);
    // The low four bits of the style hold the kind of button, and BM_SETSTYLE must change the
    // stored value there.
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & 0x0F, static_cast<LONG>(c.style));
    // Row 12 is half-way down the button of 24, clear of the corners. The point (40, 3) lies above
    // the label, on the bare face.
    const t::Frame f = Painted(b);
    EXPECT_EQ(f.At(0, 12), 0x000000u) << "the black frame";
    EXPECT_EQ(f.At(1, 12), c.innerFrame) << "a default button's frame is two pixels";
    EXPECT_EQ(f.At(40, 3), win16::look::kButtonFace) << "the grey face";
  }
}

TEST_F(Controls, PushButtonLooksPressedWhileHeld) {
  const HWND b = Make("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  const t::Frame up = Painted(b);
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  // Bit 0x04 of the state is set while the button is pushed in. It must go again with the key-up.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 0x04, 0x04);
  const t::Frame down = Painted(b);
  EXPECT_NE(up.pixels, down.pixels);
  // The same point is white on a plain button that is up, as the style test checks, so the edge
  // has changed from light to shadow.
  EXPECT_EQ(down.At(1, 12), win16::look::kButtonShadow) << "shadow on the top left when pushed in";
  SendMessage(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 0x04, 0);
}

TEST_F(Controls, FocusedButtonShowsAFocusMark) {
  const HWND b = Make("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  // Somewhere for the focus to go, so that the first button can be seen losing it.
  const HWND other = Make("BUTTON", "Other", BS_PUSHBUTTON, 10, 50, 80, 24, 2);
  const t::Frame plain = Painted(b);
  SetFocus(b);
  const t::Frame focused = Painted(b);
  EXPECT_NE(plain.pixels, focused.pixels);
  // Bit 0x08 of the state says that the button has the focus.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 0x08, 0x08);
  SetFocus(other);
  EXPECT_EQ(Painted(b).pixels, plain.pixels) << "the mark goes with the focus";
}

TEST_F(Controls, CheckBoxesToggleAsTheirStyleSays) {
  struct Case {
    const char* name;
    DWORD style;
    int clicks;
    WORD check;
  };
  // A three-state box goes from 0 to 1 to 2, so two clicks leave it at 2. A plain check box
  // reports the click but stays at 0, and changing it is left to the parent.
  const Case cases[] = {
      {"auto, one click", BS_AUTOCHECKBOX, 1, 1},  {"auto, two clicks", BS_AUTOCHECKBOX, 2, 0},
      {"auto, three clicks", BS_AUTOCHECKBOX, 3, 1}, {"plain check box does not toggle itself", BS_CHECKBOX, 1, 0},
      {"auto three-state cycles", BS_AUTO3STATE, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND b = Make("BUTTON", "&Password Protected", c.style | WS_TABSTOP, 10, 10, 150, 16, 108);
    g_notes.clear();
    for (int i = 0; i < c.clicks; ++i) {
      SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.check);
    EXPECT_EQ(IsDlgButtonChecked(parent_, 108), c.check);
    // One BN_CLICKED for each click and nothing else, whether or not the box changed its own
    // state.
    EXPECT_EQ(Codes(108), std::vector<WORD>(static_cast<size_t>(c.clicks), BN_CLICKED));
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
    DestroyWindow(b);
  }
}

// The parent reads the box's state when the click reaches it.
LRESULT g_checkAtNotice = -1;
// Asks the box for its state from inside the notification, the moment at which a dialog would read
// it, and then lets ParentProc record the message as usual.
LRESULT ReadCheckProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_checkAtNotice = SendMessage(LOWORD(static_cast<uint32_t>(lParam)), BM_GETCHECK, 0, 0);
  return ParentProc(hwnd, msg, wParam, lParam);
}

TEST_F(Controls, AutoCheckBoxTogglesBeforeItNotifies) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ReadCheckProc;
  wc.lpszClassName = "ReadCheck";
  ASSERT_NE(RegisterClass(&wc), 0);
  const HWND p = CreateWindowEx(0, "ReadCheck", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 1, nullptr);
  const HWND b = CreateWindowEx(0, "BUTTON", "x", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 100, 16, p, 5, 1,
                                nullptr);
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(b, WM_KEYUP, VK_SPACE, 0);
  // A box that notified first and toggled afterwards would give 0 here, and one that sent no
  // notification would leave the starting -1.
  EXPECT_EQ(g_checkAtNotice, 1);
  // TearDown knows only the fixture's own parent, so this window has to be destroyed here.
  DestroyWindow(p);
}

TEST_F(Controls, BmSetCheckSetsWithoutNotifying) {
  const HWND b = Make("BUTTON", "x", BS_AUTOCHECKBOX, 10, 10, 100, 16, 108);
  const t::Frame clear = Painted(b);
  g_notes.clear();
  SendMessage(b, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
  const t::Frame checked = Painted(b);
  EXPECT_NE(clear.pixels, checked.pixels) << "the cross is drawn";
  // Clears the box by way of its parent and id instead of a message to the box. The picture must
  // then match the first one exactly, with nothing left of the cross.
  CheckDlgButton(parent_, 108, 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(Painted(b).pixels, clear.pixels);
  EXPECT_TRUE(g_notes.empty());

  const HWND push = Make("BUTTON", "OK", BS_PUSHBUTTON, 10, 40, 60, 20, 1);
  SendMessage(push, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), 0) << "a push button has no check";
}

TEST_F(Controls, DisabledControlsTakeNoInput) {
  const HWND push = Make("BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  const HWND check = Make("BUTTON", "x", BS_AUTOCHECKBOX, 10, 40, 80, 16, 2);
  const HWND edit = Edit(ES_AUTOHSCROLL, 150, 3, 70);
  SetWindowText(edit, "keep");
  for (HWND h : {push, check, edit}) EnableWindow(h, FALSE);
  g_notes.clear();

  // Messages sent directly reach a control even when it is disabled, so the controls themselves
  // must refuse them.
  for (HWND h : {push, check}) {
    SendMessage(h, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(h, WM_KEYUP, VK_SPACE, 0);
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  Chars(edit, "zz");
  Key(edit, VK_BACK);
  SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  const POINT c = ScreenCentre(push);
  // The other way in: a real click, which the system has to keep from the disabled button before
  // it gets there.
  t::Click(c.x, c.y);
  t::PumpPending();

  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(Text(edit), "keep");
  EXPECT_NE(GetFocus(), edit);
  EXPECT_NE(GetFocus(), push);

  // Enabled again, they work.
  EnableWindow(edit, TRUE);
  Chars(edit, "!");
  // The "!" lands in front because SetWindowText left the caret at 0. It also shows that the click
  // sent while the box was disabled did not move the caret.
  EXPECT_EQ(Text(edit), "!keep");
}

TEST_F(Controls, DisabledControlsAreDrawnGrey) {
  struct Case {
    const char* cls;
    const char* text;
    DWORD style;
  };
  // Each row is checked twice: enabled, it must have ink darker than 0x40, and disabled, nothing
  // darker than 0x70. The first check makes sure there was something dark to turn grey.
  for (const Case& c : {Case{"BUTTON", "Cancel", BS_PUSHBUTTON}, Case{"BUTTON", "Check", BS_AUTOCHECKBOX},
                        Case{"STATIC", "Label", SS_LEFT}, Case{"EDIT", "Typed", ES_AUTOHSCROLL}}) {
    SCOPED_TRACE(c.cls);
    // A borderless control, so only its text can be dark.
    const HWND h = Make(c.cls, c.text, c.style, 10, 10, 90, 20, 9);
    if (std::string(c.cls) == "BUTTON" && c.style == BS_PUSHBUTTON) {
      // A push button's frame is black whatever its state: look inside it.
      const t::Frame on = Painted(h);
      EnableWindow(h, FALSE);
      const t::Frame off = Painted(h);
      // Cuts 3 pixels off every side, so the 90 by 20 button leaves a picture of 84 by 14 without
      // the frame.
      auto inner = [](const t::Frame& f) {
        t::Frame in;
        in.width = f.width - 6;
        in.height = f.height - 6;
        for (int y = 3; y < f.height - 3; ++y)
          for (int x = 3; x < f.width - 3; ++x) in.pixels.push_back(f.At(x, y));
        return in;
      };
      EXPECT_LT(Darkest(inner(on)), 0x40);
      EXPECT_GE(Darkest(inner(off)), 0x70);
    } else if (std::string(c.cls) == "BUTTON") {
      EXPECT_LT(Darkest(Painted(h)), 0x40);
      EnableWindow(h, FALSE);
      EXPECT_GE(Darkest(Painted(h)), 0x70) << "the box and its text turn grey";
    } else {
      EXPECT_LT(Darkest(Painted(h)), 0x40);
      EnableWindow(h, FALSE);
      EXPECT_GE(Darkest(Painted(h)), 0x70);
    }
    DestroyWindow(h);
  }
}

TEST_F(Controls, GroupBoxIsAFrameThatTakesNothing) {
  const HWND g = Make("BUTTON", "Password Options", BS_GROUPBOX, 10, 10, 200, 60, 0xFFFF);
  EXPECT_EQ(SendMessage(g, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  g_notes.clear();
  const POINT c = ScreenCentre(g);
  // The middle of the group box, where a dialog would have other controls. The click must neither
  // notify the parent nor take the focus.
  t::Click(c.x, c.y);
  SendMessage(g, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(g, WM_KEYUP, VK_SPACE, 0);
  t::PumpPending();
  EXPECT_TRUE(g_notes.empty());
  EXPECT_NE(GetFocus(), g);

  const t::Frame f = Painted(g);
  // The box is 200 by 60, so its last column is 199 and its last row 59.
  EXPECT_EQ(f.At(0, 40), 0x000000u) << "the frame's left side";
  EXPECT_EQ(f.At(199, 40), 0x000000u) << "its right side";
  EXPECT_EQ(f.At(100, 59), 0x000000u) << "its bottom";
  // Copies the strip from x 10 to 69 in the top 12 rows, where the title stands. Darkest reads
  // only the pixels, so they are all that has to be filled in fully.
  EXPECT_LT(Darkest([&] {
              t::Frame title;
              title.width = 60;
              for (int y = 0; y < 12; ++y)
                for (int x = 10; x < 70; ++x) title.pixels.push_back(f.At(x, y));
              return title;
            }()),
            0x40)
      << "the title is written into the top edge";

  // A shorter title leaves nothing of the longer one: past it the top edge is
  // just the frame's line.
  SetWindowText(g, "P");
  const t::Frame shorter = Painted(g);
  int inkAboveLine = 0;
  // Rows 0 to 4 lie above the frame's line. From x 40 on the old title had letters there and the
  // new "P" does not reach that far, so any ink would be left over from before.
  for (int y = 0; y < 5; ++y)
    for (int x = 40; x < 120; ++x) inkAboveLine += shorter.At(x, y) != 0xFFFFFFu;
  EXPECT_EQ(inkAboveLine, 0);
}

// ---- STATIC ----

TEST_F(Controls, StaticIconTakesTheIconsSizeAndDrawsIt) {
  // Created with no size at all: the control takes its size from the icon when it gets one.
  const HWND s = Make("STATIC", "", SS_ICON, 10, 10, 0, 0, 108);
  EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  const HICON hand = LoadIcon(0, MAKEINTRESOURCE(IDI_HAND));
  const HICON bang = LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION));
  // STM_SETICON returns the icon that was there before, and 0 here means there was none.
  EXPECT_EQ(SendMessage(s, STM_SETICON, hand, 0), 0);
  RECT r;
  GetWindowRect(s, &r);
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_EQ(r.bottom - r.top, 32);
  RECT p;
  GetWindowRect(parent_, &p);
  EXPECT_EQ(r.left - p.left, 10) << "it stays where it was put";
  EXPECT_EQ(SendMessage(s, STM_GETICON, 0, 0), hand);

  const win16::icons::Image* img = win16::icons::Find(hand);
  const t::Frame f = Painted(s);
  ASSERT_EQ(f.width, 32);
  // The mask drops the top byte of the image's pixel, which the captured frame does not have.
  EXPECT_EQ(f.At(16, 16), img->At(16, 16) & 0xFFFFFF) << "the middle of the cross";
  EXPECT_EQ(f.At(16, 4), img->At(16, 4) & 0xFFFFFF) << "the red field";
  // The white comes from the parent's own painting, so the icon's corners were left undrawn.
  EXPECT_EQ(f.At(0, 0), 0xFFFFFFu) << "the background shows through the corners";

  EXPECT_EQ(SendMessage(s, STM_SETICON, bang, 0), hand) << "the previous icon comes back";
  EXPECT_NE(Painted(s).pixels, f.pixels);

  // Made larger than the icon, the control shrinks to it.
  const HWND big = Make("STATIC", "", SS_ICON, 60, 10, 48, 52, 109);
  SendMessage(big, STM_SETICON, hand, 0);
  GetWindowRect(big, &r);
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_EQ(r.bottom - r.top, 32);
}

TEST_F(Controls, StaticTextWrapsBreaksAndMarksMnemonics) {
  // Makes, captures and destroys a label of fixed place and size, so that two pictures differ only
  // through the text and the style.
  auto look = [&](const char* text, DWORD style) {
    const HWND s = Make("STATIC", text, style, 10, 10, 120, 60, 0xFFFF);
    t::Frame f = Painted(s);
    DestroyWindow(s);
    return f;
  };
  // True if any pixel from `row` down is not white. Given a multiple of the line height, it tells
  // whether the text goes on past that many lines.
  auto inkBelow = [](const t::Frame& f, int row) {
    for (int y = row; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (f.At(x, y) != 0xFFFFFFu) return true;
    return false;
  };
  TEXTMETRIC tm{};
  {
    const HDC dc = GetDC(parent_);
    // The line height must come from the font the labels are drawn with, so it is selected for the
    // measurement and taken out again afterwards.
    const HGDIOBJ old = SelectObject(dc, font_);
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
  }
  EXPECT_FALSE(inkBelow(look("One line", SS_LEFT), tm.tmHeight));
  EXPECT_TRUE(inkBelow(look("Two\nlines", SS_LEFT), tm.tmHeight)) << "a line break starts a new line";
  EXPECT_TRUE(inkBelow(look("A text much too long to be held on one line of the control", SS_LEFT), tm.tmHeight))
      << "long text wraps";
  // With the empty line kept, "Check" is the third line and starts at twice the line height. If
  // the empty line were dropped, nothing would be drawn that far down.
  EXPECT_TRUE(inkBelow(look("Incorrect password;\n\nCheck", SS_LEFT), 2 * tm.tmHeight)) << "an empty line between";

  // Three pictures that must all differ: the letter underlined, the bare word, and the word with
  // its '&' shown.
  const t::Frame marked = look("&Move", SS_LEFT), plain = look("Move", SS_LEFT);
  const t::Frame raw = look("&Move", SS_LEFT | SS_NOPREFIX);
  EXPECT_NE(marked.pixels, plain.pixels) << "the mnemonic is underlined";
  EXPECT_NE(marked.pixels, raw.pixels) << "SS_NOPREFIX shows the '&' itself";
  EXPECT_NE(raw.pixels, plain.pixels);

  // Alignment: the same word further right for SS_CENTER and SS_RIGHT.
  auto firstInk = [](const t::Frame& f) {
    // Goes column by column from the left, so the first hit is the leftmost ink. A blank picture
    // gives -1.
    for (int x = 0; x < f.width; ++x)
      for (int y = 0; y < f.height; ++y)
        if (f.At(x, y) != 0xFFFFFFu) return x;
    return -1;
  };
  const int left = firstInk(look("sec", SS_LEFT)), centre = firstInk(look("sec", SS_CENTER)),
            right = firstInk(look("sec", SS_RIGHT));
  EXPECT_LT(left, 3);
  // The label is 120 wide and the word short, so each alignment moves it by more than 30 pixels.
  // The wide margin keeps the test from depending on exact letter widths.
  EXPECT_GT(centre, left + 30);
  EXPECT_GT(right, centre + 30);
}

TEST_F(Controls, StaticTextFollowsSetWindowText) {
  const HWND s = Make("STATIC", "before", SS_LEFT, 10, 10, 120, 20, 0xFFFF);
  const t::Frame before = Painted(s);
  SetWindowText(s, "after");
  EXPECT_EQ(Text(s), "after");
  EXPECT_NE(Painted(s).pixels, before.pixels);
}

// Lays the controls out as in a dialog and writes a picture for a person to look at. All it checks
// itself is that the parent could be captured and the file written.
TEST_F(Controls, WritesPicturesOfTheControls) {
  const HWND group = Make("BUTTON", "Password Options", BS_GROUPBOX, 8, 110, 270, 50, 0xFFFF);
  Make("STATIC", "&Move Time Delay:", SS_LEFT, 10, 12, 95, 14, 0xFFFF);
  const HWND delay = Edit(0, 26, 101);
  // Edit places its box at x 10 with a height of 20, so a box that belongs elsewhere is moved
  // after it is made.
  MoveWindow(delay, 110, 8, 26, 20, TRUE);
  Make("STATIC", "sec", SS_LEFT, 140, 12, 20, 14, 0xFFFF);
  const HWND ok = Make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 175, 8, 100, 26, IDOK);
  Make("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 175, 40, 100, 26, IDCANCEL);
  const HWND host = Edit(ES_AUTOHSCROLL, 270, 1003);
  MoveWindow(host, 8, 80, 270, 22, TRUE);
  const HWND check = Make("BUTTON", "&Password Protected", BS_AUTOCHECKBOX | WS_TABSTOP, 16, 130, 130, 16, 108);
  const HWND set = Make("BUTTON", "&Set Password...", BS_PUSHBUTTON | WS_TABSTOP, 170, 126, 100, 24, 109);
  const HWND pw = Edit(ES_PASSWORD, 120, 107);
  MoveWindow(pw, 10, 180, 120, 22, TRUE);
  const HWND icon = Make("STATIC", "", SS_ICON, 150, 175, 0, 0, 20);
  SendMessage(icon, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION)), 0);
  const HWND icon2 = Make("STATIC", "", SS_ICON, 190, 175, 0, 0, 21);
  SendMessage(icon2, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(IDI_HAND)), 0);
  const HWND icon3 = Make("STATIC", "", SS_ICON, 230, 175, 0, 0, 22);
  SendMessage(icon3, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(IDI_QUESTION)), 0);
  const HWND icon4 = Make("STATIC", "", SS_ICON, 270, 175, 0, 0, 23);
  SendMessage(icon4, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(IDI_ASTERISK)), 0);
  const HWND icon5 = Make("STATIC", "", SS_ICON, 310, 175, 0, 0, 24);
  // Instance 1 with a number of its own loads an icon of the program, while the four above come
  // from the system through instance 0.
  SendMessage(icon5, STM_SETICON, LoadIcon(1, MAKEINTRESOURCE(100)), 0);
  (void)group;
  (void)ok;

  SetWindowText(host, "http://www.example.com/quotes/of/the/day.html");
  Chars(delay, "5");
  // From here on the controls are put into states worth seeing: a checked box, a greyed button, a
  // masked password and a caret in the delay box.
  SendMessage(check, BM_SETCHECK, 1, 0);
  EnableWindow(set, FALSE);
  Chars(pw, "secret");
  // Set before the capture so that the caret is in the picture.
  SetFocus(delay);
  EXPECT_TRUE(Painted(parent_).width > 0);
  EXPECT_TRUE(t::WritePng(parent_, "/tmp/marvisto_controls.png"));
}

}  // namespace
