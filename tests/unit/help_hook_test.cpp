// The F1 message-filter hook: which window gets the help message, and what is
// passed on to the hook installed before it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing.h"
#include "shell/skeleton.h"

namespace {

using namespace win16::testing;

// The hook that was there before ours: it records what reaches it.
struct Seen {
  INT code;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
constexpr LRESULT kNextAnswer = 0x2A;

LRESULT NextHook(INT code, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({code, wParam, lParam});
  return kNextAnswer;
}

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

// The help messages waiting in the queue, by window, oldest first.
std::vector<HWND> PostedHelp() {
  std::vector<HWND> to;
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == MyHelpMessage) {
      EXPECT_EQ(m.wParam, 0);
      EXPECT_EQ(m.lParam, 0);
      to.push_back(m.hwnd);
    }
  }
  return to;
}

class HelpHook : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    hMainInstance = 1;
    WNDCLASS wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
  }
  // Windows stay hidden so that the queue holds nothing but what the hook posts.
  static HWND Popup() { return CreateWindow("Plain", "", WS_POPUP, 0, 0, 100, 100, 0, 0, 1, nullptr); }
  static HWND Child(HWND parent) { return CreateWindow("Plain", "", WS_CHILD, 0, 0, 10, 10, parent, 0, 1, nullptr); }
};

TEST_F(HelpHook, InstallRegistersUnderTheAppNameAndChainsToThePreviousHook) {
  SetWindowsHook(WH_MSGFILTER, NextHook);
  InstallHelpHook();
  EXPECT_STREQ(szAppName, "ScreenSaver.Marvisto");
  EXPECT_NE(MyHelpMessage, 0);
  EXPECT_EQ(MyHelpMessage, RegisterWindowMessage("ScreenSaver.Marvisto"));
  EXPECT_EQ(fpMessageFilter, reinterpret_cast<FARPROC>(HELPMESSAGEFILTERHOOKFUNCTION));
  EXPECT_EQ(_fnNextMsgFilterHookFunc, NextHook);

  // Ours is first in the chain: it consumes F1, the previous hook never sees it.
  const HWND dlg = Popup();
  MSG f1{dlg, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(PostedHelp(), std::vector<HWND>{dlg});

  // Removed, F1 goes straight to the previous hook again.
  RemoveHelpHook();
  CallMsgFilter(&f1, MSGF_DIALOGBOX);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].lParam, reinterpret_cast<LPARAM>(&f1));
  EXPECT_TRUE(PostedHelp().empty());
}

TEST_F(HelpHook, RoutesF1ToTheFirstNonChildUpTheChainAndPassesTheRestOn) {
  SetWindowsHook(WH_MSGFILTER, NextHook);
  InstallHelpHook();
  ASSERT_NE(MyHelpMessage, 0);

  const HWND dlg = Popup();
  const HWND ctl = Child(dlg);
  const HWND inner = Child(ctl);
  // A child window whose chain of parents ends without a parent.
  const HWND orphan = Popup();
  SetWindowLong(orphan, GWL_STYLE, static_cast<LONG>(WS_CHILD));
  const HWND orphanCtl = Child(orphan);
  const HWND owned = CreateWindow("Plain", "", WS_POPUP, 0, 0, 50, 50, dlg, 0, 1, nullptr);

  struct Row {
    const char* what;
    INT code;
    UINT message;
    WPARAM key;
    HWND window;
    LRESULT answer;
    HWND postedTo;  // 0: nothing posted
    bool passedOn;
  } rows[] = {
      {"F1 on a control", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, ctl, 1, dlg, false},
      {"F1 on a control's child", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, inner, 1, dlg, false},
      {"F1 on the dialog", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, dlg, 1, dlg, false},
      {"F1 on an owned pop-up stays there", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, owned, 1, owned, false},
      {"F1 under a parentless child", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, orphanCtl, 1, orphan, false},
      {"F1 on a parentless child", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, orphan, 1, orphan, false},
      {"F1 without a window", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, 0, 1, 0, false},
      {"F1 released", MSGF_DIALOGBOX, WM_KEYUP, VK_F1, ctl, kNextAnswer, 0, true},
      {"another key", MSGF_DIALOGBOX, WM_KEYDOWN, VK_F4, ctl, kNextAnswer, 0, true},
      {"'p', same number as F1", MSGF_DIALOGBOX, WM_CHAR, VK_F1, ctl, kNextAnswer, 0, true},
      {"F1 with Alt", MSGF_DIALOGBOX, WM_SYSKEYDOWN, VK_F1, ctl, kNextAnswer, 0, true},
      {"F1 in a menu", MSGF_MENU, WM_KEYDOWN, VK_F1, ctl, 0, 0, false},
      {"a key in a menu", MSGF_MENU, WM_KEYDOWN, VK_F4, ctl, 0, 0, false},
      {"F1 in another loop", 1, WM_KEYDOWN, VK_F1, ctl, 0, 0, false},
      {"F1, pass on only", -1, WM_KEYDOWN, VK_F1, ctl, kNextAnswer, 0, true},
      {"key-up, pass on only", -1, WM_KEYUP, VK_F4, dlg, kNextAnswer, 0, true},
  };
  for (const Row& r : rows) {
    g_seen.clear();
    MSG msg{r.window, r.message, r.key, 0, 0, {0, 0}};
    const WPARAM wParam = 0x1234;
    const LPARAM lParam = reinterpret_cast<LPARAM>(&msg);
    EXPECT_EQ(HELPMESSAGEFILTERHOOKFUNCTION(r.code, wParam, lParam), r.answer) << r.what;
    const std::vector<HWND> posted = PostedHelp();
    EXPECT_EQ(posted, r.postedTo ? std::vector<HWND>{r.postedTo} : std::vector<HWND>{}) << r.what;
    if (r.passedOn) {
      ASSERT_EQ(g_seen.size(), 1u) << r.what;
      EXPECT_EQ(g_seen[0].code, r.code) << r.what;
      EXPECT_EQ(g_seen[0].wParam, wParam) << r.what;
      EXPECT_EQ(g_seen[0].lParam, lParam) << r.what;
    } else {
      EXPECT_TRUE(g_seen.empty()) << r.what;
    }
  }
}

TEST_F(HelpHook, WithoutAHelpMessageNoHookIsInstalledOrRemoved) {
  SetWindowsHook(WH_MSGFILTER, NextHook);
  FailRegisterWindowMessage(true);
  InstallHelpHook();
  EXPECT_EQ(MyHelpMessage, 0);
  EXPECT_EQ(fpMessageFilter, nullptr);
  EXPECT_EQ(_fnNextMsgFilterHookFunc, nullptr);

  const HWND dlg = Popup();
  MSG f1{Child(dlg), WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));  // the previous hook answers
  EXPECT_EQ(g_seen.size(), 1u);

  // The clean-up leaves the other hook where it was.
  RemoveHelpHook();
  CallMsgFilter(&f1, MSGF_DIALOGBOX);
  EXPECT_EQ(g_seen.size(), 2u);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

}  // namespace
