// The saver window's default behaviour: which input ends the run.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "display/settings.h"
#include "platform/testing.h"
#include "shell/password.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"
#include "tests/table.h"

namespace {

using namespace win16::testing;

LRESULT Saver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DEFSCREENSAVERPROC(hwnd, msg, wParam, lParam); }

class DefSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = 1;
    LoadString(1, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
    WNDCLASS wc{};
    wc.lpfnWndProc = Saver;
    wc.lpszClassName = "Saver";
    RegisterClass(&wc);
    hMainWindow = CreateWindowEx(WS_EX_TOPMOST, "Saver", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 1, nullptr);
    PumpPending();
  }
  // Places the pointer without letting the saver see the move.
  static void PointerAt(INT x, INT y) {
    SetCursorPos(x, y);
    MSG msg;
    while (PeekMessage(&msg, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
  }
  static LRESULT Send(UINT msg, WPARAM wParam = 0) { return DEFSCREENSAVERPROC(hMainWindow, msg, wParam, 0); }
  static bool ClosePosted() {
    MSG msg;
    return PeekMessage(&msg, hMainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
  }
  void Protect() { dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Scrambled("pw") + "\n"); }
  static std::string Scrambled(std::string t) {
    ConvertString(t.data());
    return t;
  }
  TempWindir dir;
};

struct Movement {
  const char* name;
  INT dx, dy;
  bool ends;
};
const Movement kMovements[] = {
    {"3 right", 3, 0, false},      {"2 right 1 down", 2, 1, false}, {"1 left 2 up", -1, -2, false},
    {"none", 0, 0, false},         {"2 right 2 down", 2, 2, true},  {"4 right", 4, 0, true},
    {"3 left 1 down", -3, 1, true}, {"4 up", 0, -4, true},
};

class DefSaverMovement : public DefSaver, public ::testing::WithParamInterface<Movement> {};

TEST_P(DefSaverMovement, EndsTheRunOnlyBeyondThreePixelsFromTheAnchor) {
  const Movement& r = GetParam();
  PointerAt(300, 200);
  Send(WM_MOUSEMOVE);  // the first movement only records the anchor, however far it went
  EXPECT_TRUE(bAnchorSet);
  EXPECT_FALSE(ClosePosted());
  PointerAt(static_cast<INT>(300 + r.dx), static_cast<INT>(200 + r.dy));
  Send(WM_MOUSEMOVE);
  EXPECT_EQ(ClosePosted(), r.ends);
  EXPECT_EQ(bEnding != 0, r.ends);
}
INSTANTIATE_TEST_SUITE_P(Movements, DefSaverMovement, ::testing::ValuesIn(kMovements), ByName());

struct Message {
  const char* name;
  UINT msg;
};
const Message kDeactivations[] = {{"activate", WM_ACTIVATE}, {"activate app", WM_ACTIVATEAPP}};

class DefSaverDeactivation : public DefSaver, public ::testing::WithParamInterface<Message> {};

TEST_P(DefSaverDeactivation, RecordsTheAnchorFirstAndEndsOnlyWhenFarAway) {
  const UINT msg = GetParam().msg;
  PointerAt(50, 50);
  Send(msg, 0);
  EXPECT_TRUE(bAnchorSet);
  EXPECT_FALSE(ClosePosted());
  Send(msg, 1);  // an activation is no input
  PointerAt(52, 51);
  Send(msg, 0);
  EXPECT_FALSE(ClosePosted());
  PointerAt(60, 50);
  Send(msg, 0);
  EXPECT_TRUE(ClosePosted());
}
INSTANTIATE_TEST_SUITE_P(Messages, DefSaverDeactivation, ::testing::ValuesIn(kDeactivations), ByName());

TEST_F(DefSaver, KeysAndClicksEndTheRunOnceAndOtherInputNever) {
  for (UINT msg : {WM_KEYUP, WM_CHAR, WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_SYSKEYUP}) {
    Send(msg, 'A');
    EXPECT_FALSE(ClosePosted()) << std::hex << msg;
  }
  EXPECT_EQ(Send(WM_KEYDOWN, 'A'), 0);
  EXPECT_TRUE(ClosePosted());
  EXPECT_TRUE(bEnding);
  // Until the window is gone, every further attempt answers 0 and posts nothing.
  for (UINT msg : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
    EXPECT_EQ(Send(msg, 'A'), 0);
    EXPECT_FALSE(ClosePosted());
  }
  PointerAt(300, 300);
  Send(WM_MOUSEMOVE);
  PointerAt(400, 400);
  EXPECT_EQ(Send(WM_MOUSEMOVE), 0);
  EXPECT_FALSE(ClosePosted());
}

TEST_F(DefSaver, DeactivationAndSystemCommandsAreRefusedWhileNoAttemptRuns) {
  EXPECT_EQ(Send(WM_NCACTIVATE, 0), 0);
  EXPECT_EQ(Send(WM_NCACTIVATE, 1), TRUE);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_CLOSE), 0);
  EXPECT_TRUE(IsWindow(hMainWindow));
  // Only the whole values are refused: the platform's own close still closes.
  Send(WM_SYSCOMMAND, SC_SCREENSAVE | 1);
  EXPECT_TRUE(IsWindow(hMainWindow));
  bEnding = TRUE;
  EXPECT_EQ(Send(WM_NCACTIVATE, 0), TRUE);
  bEnding = FALSE;
  Send(WM_SYSCOMMAND, SC_CLOSE | 2);
  EXPECT_FALSE(IsWindow(hMainWindow));
}

TEST_F(DefSaver, TheDesktopsCloseIsRefusedAndLosingTheKeyboardCountsAsADeactivation) {
  RequestClose(hMainWindow);
  PumpPending();
  EXPECT_TRUE(IsWindow(hMainWindow));  // SC_CLOSE is refused
  PointerAt(20, 20);
  LoseKeyboard();  // records the anchor
  PumpPending();
  EXPECT_TRUE(bAnchorSet);
  EXPECT_FALSE(ClosePosted());
  PointerAt(40, 20);
  LoseKeyboard();  // far from the anchor: the run ends
  PumpPending();
  EXPECT_FALSE(IsWindow(hMainWindow));
}

TEST_F(DefSaver, CursorIsHiddenAndDestroyPostsTheQuitMessage) {
  Send(WM_SETCURSOR, hMainWindow);
  EXPECT_FALSE(CursorShown());
  DestroyWindow(hMainWindow);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 0);
}

struct ClickAt {
  const char* name;
  INT x, y, wantX, wantY;
};
const ClickAt kClicks[] = {{"inside", 100, 100, 101, 99},
                           {"bottom right corner", 639, 479, 638, 478},
                           {"right edge", 639, 100, 639, 99},
                           {"top edge", 100, 0, 101, 0}};

class DefSaverClick : public DefSaver, public ::testing::WithParamInterface<ClickAt> {};

TEST_P(DefSaverClick, NudgesThePointerAndEndsTheRun) {
  const ClickAt& r = GetParam();
  PointerAt(r.x, r.y);
  Send(WM_LBUTTONDOWN);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, r.wantX);
  EXPECT_EQ(p.y, r.wantY);
  EXPECT_TRUE(ClosePosted());
}
INSTANTIATE_TEST_SUITE_P(Places, DefSaverClick, ::testing::ValuesIn(kClicks), ByName());

// The end attempts of a protected run: a key, a click and a movement far
// from the anchor.
struct Attempt {
  const char* name;
  UINT trigger;
  bool anchorKept;  // the anchor stays recorded after a refused attempt
};
const Attempt kAttempts[] = {
    {"key", WM_KEYDOWN, true}, {"click", WM_LBUTTONDOWN, true}, {"movement", WM_MOUSEMOVE, false}};

class DefSaverAttempt : public DefSaver, public ::testing::WithParamInterface<Attempt> {
 protected:
  // Records the anchor and moves the pointer far from it, unseen.
  void AnchorAndMoveAway() {
    PointerAt(10, 10);
    Send(WM_MOUSEMOVE);
    PointerAt(30, 30);
  }
};

TEST_P(DefSaverAttempt, APromptThatSaysNoKeepsTheRunAndOnlyOnePromptOpens) {
  Protect();
  AnchorAndMoveAway();
  HWND prompt = 0;
  LRESULT nested = -1;
  WhenIdle([&] {
    prompt = GetActiveWindow();
    nested = Send(WM_KEYDOWN, 'B');  // a key while the prompt is open
    EXPECT_EQ(GetActiveWindow(), prompt);
    PressKey(VK_ESCAPE, 0x1B);
  });
  Send(GetParam().trigger, 'A');
  EXPECT_NE(prompt, hMainWindow);
  EXPECT_EQ(nested, 0);
  EXPECT_FALSE(bEnding);
  EXPECT_FALSE(ClosePosted());
  EXPECT_EQ(bAnchorSet != 0, GetParam().anchorKept);
  EXPECT_EQ(GetFocus(), hMainWindow);
  // The right password ends the run.
  TypeText("PW\r");
  Send(WM_KEYDOWN, 'A');
  EXPECT_TRUE(ClosePosted());
}

// A refused attempt gives the saver window the focus back, wherever it was
// (here in a child of the saver: the saver refuses to be deactivated). The
// prompt cannot even be made, so no dialog moves the focus on the way.
TEST_P(DefSaverAttempt, ARefusedOneGivesTheSaverTheFocus) {
  Protect();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Other";
  RegisterClass(&wc);
  const HWND other =
      CreateWindowEx(0, "Other", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, hMainWindow, 0, 1, nullptr);
  AnchorAndMoveAway();
  SetFocus(other);
  ASSERT_EQ(GetFocus(), other);
  FailMakeProcInstance();
  Send(GetParam().trigger, 'A');
  EXPECT_FALSE(bEnding);
  EXPECT_FALSE(ClosePosted());
  EXPECT_EQ(GetFocus(), hMainWindow);
}
INSTANTIATE_TEST_SUITE_P(Attempts, DefSaverAttempt, ::testing::ValuesIn(kAttempts), ByName());

// Every way that input reaches the saver.
struct Input {
  const char* name;
  void (*inject)();
  bool endsUnprotected;  // the end attempt it starts ends a run without protection
};
const Input kInputs[] = {
    {"a key", [] { PressKey('A', 'a'); }, true},
    {"Alt+F4", [] {
       InjectKey(VK_MENU, true);
       PressKey(VK_F4);
       InjectKey(VK_MENU, false);
     }, true},
    {"a click", [] { Click(100, 100); }, true},
    {"a right click", [] {
       MouseButton(1, true);
       MouseButton(1, false);
     }, true},
    {"a middle click", [] {
       MouseButton(2, true);
       MouseButton(2, false);
     }, true},
    {"a movement far from the anchor", [] {
       MoveMouse(300, 300);
       MoveMouse(340, 300);
     }, true},
    {"the keyboard lost twice, the pointer moved between", [] {
       LoseKeyboard();
       PumpPending();
       MoveMouse(500, 400);
       PumpPending();
       LoseKeyboard();
     }, true},
    {"the desktop's close request", [] { RequestClose(hMainWindow); }, false},
};

class DefSaverInput : public DefSaver, public ::testing::WithParamInterface<Input> {};

// Each input does start an end attempt: without protection it ends the run
// (the desktop's close is refused before any attempt).
TEST_P(DefSaverInput, WithoutProtection) {
  GetParam().inject();
  PumpPending();
  EXPECT_EQ(!IsWindow(hMainWindow), GetParam().endsUnprotected);
}
INSTANTIATE_TEST_SUITE_P(Inputs, DefSaverInput, ::testing::ValuesIn(kInputs), ByName());

// A prompt that fails to open.
struct PromptFailure {
  const char* name;
  WORD failingTemplate;
  bool failInstances;
};
const PromptFailure kPromptFailures[] = {{"no procedure instance", 0, true},
                                         {"the prompt cannot be created", 2001, false}};

class DefSaverFailingPrompt
    : public DefSaver, public ::testing::WithParamInterface<std::tuple<PromptFailure, Input>> {};

// With protection on and a prompt that fails to open, no input ends the run;
// once the prompt can open again, only the right password does.
TEST_P(DefSaverFailingPrompt, NeverEndsAProtectedRun) {
  const auto& [failure, input] = GetParam();
  Protect();
  FailDialogBox(failure.failingTemplate);
  FailEveryMakeProcInstance(failure.failInstances);
  input.inject();
  PumpPending();
  EXPECT_TRUE(IsWindow(hMainWindow));
  EXPECT_FALSE(bEnding);
  EXPECT_FALSE(ClosePosted());

  FailDialogBox(0);
  FailEveryMakeProcInstance(false);
  TypeText("x\r");
  WhenIdle([] { PressKey(VK_RETURN, '\r'); });  // dismisses the notice
  Send(WM_KEYDOWN, 'A');
  EXPECT_FALSE(ClosePosted());
  TypeText("pw\r");
  Send(WM_KEYDOWN, 'A');
  EXPECT_TRUE(ClosePosted());
}
INSTANTIATE_TEST_SUITE_P(
    FailuresAndInputs, DefSaverFailingPrompt,
    ::testing::Combine(::testing::ValuesIn(kPromptFailures), ::testing::ValuesIn(kInputs)),
    [](const ::testing::TestParamInfo<std::tuple<PromptFailure, Input>>& row) {
      return CaseName(std::string(std::get<0>(row.param).name) + ", " + std::get<1>(row.param).name);
    });

}  // namespace
