// Whole runs of the saver inside one process: the saver window, its timer,
// the page fetch and the end of the run, as WINMAIN drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "display/marvisto.h"
#include "display/settings.h"
#include "platform/testing.h"
#include "retrieval/network.h"
#include "retrieval/scanner.h"
#include "shell/password.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"
#include "tests/unit/loopback_server.h"
#include "tests/table.h"

// The messages the saver window's procedure hands on to its default
// handling. The linker sends the calls of DEFSCREENSAVERPROC in this test
// program to the wrapper first (see the test's link options), which passes
// each on unchanged.
std::vector<UINT> g_handedOn;
LRESULT RealDefSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) __asm__("__real__Z18DEFSCREENSAVERPROCtttl");
LRESULT WrappedDefSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) __asm__("__wrap__Z18DEFSCREENSAVERPROCtttl");
LRESULT WrappedDefSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_handedOn.push_back(msg);
  return RealDefSaverProc(hWnd, msg, wParam, lParam);
}

namespace {

using namespace win16::testing;
using loopback::Server;
using loopback::Step;

const char kPage[] = "<HTML>\n<BODY>\n<UL>\n<li>zero\n<li>one\n<li>two\n</UL>\n</BODY>\n</HTML>\n";

class SaverRun : public ::testing::Test {
 protected:
  void SetUp() override { g_handedOn.clear(); }
  // The saver started as its WinMain starts it with no arguments: its
  // instance, its name, then AppInit.
  static BOOL StartSaver() {
    hMainInstance = 1;
    LoadString(1, 1007, szAppName, sizeof szAppName);
    char cmd[] = "";
    return AppInit(1, 0, SW_SHOWNORMAL, cmd);
  }
  void Settings(const std::string& host, const std::string& more = "") {
    dir.Write("[ScreenSaver.Marvisto]\nQuoteHost=" + host + "\n" + more);
  }
  static std::string Stored(const char* key) {
    char buf[40];
    GetPrivateProfileString("ScreenSaver.Marvisto", key, "", buf, sizeof buf, "control.ini");
    return buf;
  }
  static bool AnyLit(HWND hwnd) {
    const auto frame = Capture(hwnd);
    for (uint32_t p : frame.pixels)
      if (p & 0xFFFFFF) return true;
    return false;
  }
  TempWindir dir;
};

TEST(Modes, ArgumentsAreComparedWholeAndInAnyCase) {
  struct Row {
    const char* arg;
    INT mode;
  } rows[] = {{"/s", MODE_RUN},  {"-S", MODE_RUN},  {"s", MODE_RUN},  {"/S", MODE_RUN},
              {"/c", MODE_CONFIGURE_OWNED}, {"-C", MODE_CONFIGURE_OWNED}, {"C", MODE_CONFIGURE_OWNED},
              {"", MODE_CONFIGURE}, {" /s", MODE_CONFIGURE}, {"/s ", MODE_CONFIGURE}, {"/s now", MODE_CONFIGURE},
              {"/p", MODE_CONFIGURE}, {"x", MODE_CONFIGURE}, {"//s", MODE_CONFIGURE}};
  for (const Row& r : rows) EXPECT_EQ(ChooseMode(r.arg), r.mode) << '"' << r.arg << '"';
}

// The window that desktops and other programs look for: the saver class's
// one top-most pop-up, untitled, over the whole screen.
TEST_F(SaverRun, TheSaverWindowIsAnUntitledTopMostPopUpOfTheSaverClass) {
  SetScreenSize(800, 600);
  Settings("ftp://nowhere/");  // no fetch: only the window is looked at
  ASSERT_TRUE(StartSaver());
  char title[40] = "<untouched>";
  EXPECT_EQ(GetWindowText(hMainWindow, title, sizeof title), 0);
  EXPECT_STREQ(title, "");
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "WindowsScreenSaverClass";
  EXPECT_EQ(RegisterClass(&wc), 0) << "the saver's class goes by another name";
  EXPECT_EQ(GetWindowLong(hMainWindow, GWL_STYLE) & (WS_POPUP | WS_VISIBLE | WS_CAPTION), WS_POPUP | WS_VISIBLE);
  EXPECT_NE(GetWindowLong(hMainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT rc{};
  GetWindowRect(hMainWindow, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 800);
  EXPECT_EQ(rc.bottom, 600);
}

TEST_F(SaverRun, ARunFetchesDrawsAStarThenTheQuoteAndEndsOnAMouseMove) {
  UseVirtualClock();
  // The server sends the page only once a tick has drawn, so the tick comes
  // in between however slowly the first frame is drawn.
  Server server({Step::Await("Content-length: 0\n")});
  Settings("http://127.0.0.1:" + std::to_string(server.Port()) + "/quotes.html", "Speed=5\nCurrent Quote=1\n");
  HWND saver = 0;
  bool blackBeforeTick = false, starDrawn = false, quoteDrawn = false, cursorBeforeInput = true;
  WhenIdle([&] {
    saver = hMainWindow;
    blackBeforeTick = !AnyLit(saver);
    cursorBeforeInput = CursorShown();
    ASSERT_TRUE(PumpUntil([] { return is_connected != 0; }, 5000));
    AdvanceClock(5000);
    PumpPending();
    starDrawn = !done_reading && AnyLit(saver);
    server.Then(Step::Send(kPage));
    server.Then(Step::Close());
    ASSERT_TRUE(PumpUntil([] { return done_reading != 0; }, 5000));
    AdvanceClock(5000);
    PumpPending();
    quoteDrawn = AnyLit(saver);
    // A small movement does not end the run; a large one does.
    MoveMouse(100, 100);
    MoveMouse(102, 101);
    MoveMouse(112, 101);
  });
  char cmd[] = "/s";
  EXPECT_EQ(WINMAIN(1, 0, cmd, SW_SHOWNORMAL), 0);
  EXPECT_TRUE(blackBeforeTick);
  EXPECT_FALSE(cursorBeforeInput) << "the cursor shows over the saver until the pointer first moves";
  EXPECT_TRUE(starDrawn);
  EXPECT_TRUE(quoteDrawn);
  EXPECT_STREQ(szQuote, "one");
  EXPECT_EQ(Stored("Current Quote"), "2");
  EXPECT_FALSE(IsWindow(saver));
}

struct Speed {
  const char* name;
  const char* speed;
  uint64_t intervalMs;
};
const Speed kSpeeds[] = {{"5", "5", 5000}, {"66", "66", 66000}, {"0", "0", 55}};

class SaverRunAtSpeed : public SaverRun, public ::testing::WithParamInterface<Speed> {};

TEST_P(SaverRunAtSpeed, TheTimerFollowsSpeedAndTicksDrawOnlyOnceTheNetworkIsActive) {
  const Speed& r = GetParam();
  UseVirtualClock();
  Server server;  // accepts, never sends
  Settings("http://127.0.0.1:" + std::to_string(server.Port()) + "/", std::string("Speed=") + r.speed + "\n");
  ASSERT_TRUE(StartSaver());
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_NE(wTimer, 0);
  EXPECT_EQ(std::count(g_handedOn.begin(), g_handedOn.end(), WM_CREATE), 1) << "the creation was not handed on";
  // The first tick comes when the interval is up, not before.
  AdvanceClock(r.intervalMs - 1);
  PumpPending();
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, hMainWindow, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  AdvanceClock(1);
  EXPECT_TRUE(PeekMessage(&msg, hMainWindow, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ASSERT_TRUE(PumpUntil([] { return is_connected != 0; }, 5000));
  EXPECT_FALSE(done_reading);
  AdvanceClock(r.intervalMs);
  PumpPending();
  EXPECT_TRUE(AnyLit(hMainWindow)) << "the star after the connect";
  DestroyWindow(hMainWindow);
}
INSTANTIATE_TEST_SUITE_P(Speeds, SaverRunAtSpeed, ::testing::ValuesIn(kSpeeds), ByName());

// A run whose socket never reports anything: the timer runs, but its ticks
// draw nothing until a network message has come.
TEST_F(SaverRun, TicksBeforeAnyNetworkMessageDrawNothing) {
  UseVirtualClock();
  Server server;  // accepts, never sends
  Settings("http://127.0.0.1:" + std::to_string(server.Port()) + "/", "Speed=2\n");
  ASSERT_TRUE(StartSaver());
  ASSERT_NE(s, INVALID_SOCKET);
  ASSERT_EQ(WSAAsyncSelect(s, hMainWindow, 0, 0), 0);  // no event will ever be posted
  for (int tick = 0; tick < 3; ++tick) {
    AdvanceClock(2000);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hMainWindow, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << tick;
    PumpPending();
    EXPECT_FALSE(AnyLit(hMainWindow)) << "tick " << tick;
  }
  EXPECT_EQ(is_connected, 0);
  SendMessage(hMainWindow, WM_NETWORK, s, MAKELPARAM(FD_ACCEPT, 0));  // any network message
  AdvanceClock(2000);
  PumpPending();
  EXPECT_TRUE(AnyLit(hMainWindow)) << "the star once the network is active";
  DestroyWindow(hMainWindow);
}

// The redraw timer is number 200, and the window's destruction kills it
// (sent here to the window procedure alone, so the window and any timer it
// still had would stay).
TEST_F(SaverRun, TheRedrawTimerIsNumber200AndDestructionKillsIt) {
  UseVirtualClock();
  Server server;
  Settings("http://127.0.0.1:" + std::to_string(server.Port()) + "/", "Speed=3\n");
  ASSERT_TRUE(StartSaver());
  AdvanceClock(3000);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, hMainWindow, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 200u);
  EXPECT_EQ(msg.hwnd, hMainWindow);

  ScreenSaverProc(hMainWindow, WM_DESTROY, 0, 0);
  ASSERT_TRUE(IsWindow(hMainWindow));
  // What DEFSCREENSAVERPROC posted; it would be taken ahead of any tick.
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_QUIT);
  AdvanceClock(30000);
  EXPECT_FALSE(PeekMessage(&msg, hMainWindow, WM_TIMER, WM_TIMER, PM_REMOVE)) << "a tick after WM_DESTROY";
  EXPECT_FALSE(KillTimer(hMainWindow, 200)) << "timer 200 outlived WM_DESTROY";
  DestroyWindow(hMainWindow);
}

// SetTimer failing: no tick ever comes, so nothing is drawn even once the
// network is active, and WM_DESTROY kills no timer (a timer 200 that the
// test sets itself afterwards survives it).
TEST_F(SaverRun, AFailedSetTimerDrawsNothingAndKillsNoTimer) {
  UseVirtualClock();
  Server server;
  Settings("http://127.0.0.1:" + std::to_string(server.Port()) + "/", "Speed=1\n");
  FailSetTimer(true);
  ASSERT_TRUE(StartSaver());
  FailSetTimer(false);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(wTimer, 0);
  ASSERT_TRUE(PumpUntil([] { return is_connected != 0; }, 5000));
  for (int i = 0; i < 5; ++i) {
    AdvanceClock(1000);
    PumpPending();
  }
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, hMainWindow, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_FALSE(AnyLit(hMainWindow));

  ASSERT_NE(SetTimer(hMainWindow, 200, 60000, nullptr), 0u);  // the test's own
  ScreenSaverProc(hMainWindow, WM_DESTROY, 0, 0);
  EXPECT_TRUE(KillTimer(hMainWindow, 200)) << "WM_DESTROY killed a timer it never started";
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  DestroyWindow(hMainWindow);
}

// The generator is seeded with the low 16 bits of the calendar time at
// creation: the first frame is the one that seed draws, and another seed
// draws another frame. (So times that differ only above the low 16 bits
// give the same frame.)
struct StartTime {
  const char* name;
  int32_t calendar;
  UINT otherSeed;  // one whose frame is not this one's
};
const StartTime kStartTimes[] = {{"0x2A5B1234", 0x2A5B1234, 0x4321},
                                 {"0x2A5C1234", 0x2A5C1234, 0x4321},
                                 {"0x11114321", 0x11114321, 0xFFFF},
                                 {"0x0000FFFF", 0x0000FFFF, 0x4321}};

class SaverRunStartedAt : public SaverRun, public ::testing::WithParamInterface<StartTime> {};

TEST_P(SaverRunStartedAt, TheFirstFrameIsTheOneTheTimesLow16BitsSeed) {
  const StartTime& r = GetParam();
  UseVirtualClock(0, r.calendar);
  Server server;
  Settings("http://127.0.0.1:" + std::to_string(server.Port()) + "/", "Speed=1\n");
  ASSERT_TRUE(StartSaver());
  ASSERT_TRUE(PumpUntil([] { return is_connected != 0; }, 5000));
  AdvanceClock(1000);
  PumpPending();
  const Frame first = Capture(hMainWindow);
  ASSERT_TRUE(AnyLit(hMainWindow));

  // The same frame drawn again from the predicted seed, and another from another.
  win16::srand(static_cast<UINT>(r.calendar & 0xFFFF));
  MoveQuote(hMainWindow);
  EXPECT_EQ(Capture(hMainWindow).pixels, first.pixels);
  win16::srand(r.otherSeed);
  MoveQuote(hMainWindow);
  EXPECT_NE(Capture(hMainWindow).pixels, first.pixels) << "another seed, another frame";
  DestroyWindow(hMainWindow);
}
INSTANTIATE_TEST_SUITE_P(Times, SaverRunStartedAt, ::testing::ValuesIn(kStartTimes), ByName());

// A connect event that reports a failure goes through the saver window's own
// procedure like a success: the connect steps run (the request is built and
// its blocks given back, the page counters reset) and the ticks start drawing.
TEST_F(SaverRun, AConnectEventCarryingAnErrorRunsTheConnectStepsAndStartsTheStar) {
  UseVirtualClock();
  Server server;
  const uint16_t port = server.Port();
  server.StopListening();
  Settings("http://127.0.0.1:" + std::to_string(port) + "/quotes.html", "Speed=1\n");
  // Leftovers that the connect steps must clear.
  iQuoteCnt = 5;
  iCurQuoteFound = 1;
  done_reading = 1;
  profile_written = 1;
  std::strcpy(szQuote, "Earlier");
  ASSERT_TRUE(StartSaver());
  ASSERT_NE(s, INVALID_SOCKET);
  ASSERT_NE(hostpath, nullptr);
  MSG msg{};
  bool arrived = false;
  for (int i = 0; i < 500 && !arrived; ++i) {
    arrived = PeekMessage(&msg, hMainWindow, WM_NETWORK, WM_NETWORK, PM_NOREMOVE) != 0;
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(arrived);
  EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_CONNECT);
  EXPECT_EQ(WSAGETSELECTERROR(msg.lParam), WSAECONNREFUSED);
  PumpPending();
  EXPECT_EQ(is_connected, 1);
  EXPECT_EQ(hostpath, nullptr);
  EXPECT_EQ(LiveGlobalBlocks(), 0);
  EXPECT_EQ(iQuoteCnt, 0);
  EXPECT_EQ(iCurQuoteFound, 0);
  EXPECT_EQ(done_reading, 0);
  EXPECT_EQ(profile_written, 0);
  AdvanceClock(1000);
  PumpPending();
  EXPECT_TRUE(AnyLit(hMainWindow)) << "the star";
  DestroyWindow(hMainWindow);
}

TEST_F(SaverRun, NetworkEventsOtherThanReadAndConnectOnlyMarkTheNetworkActive) {
  Settings("ftp://nowhere/");  // the fetch fails to start: no timer, no socket
  ASSERT_TRUE(StartSaver());
  EXPECT_EQ(s, INVALID_SOCKET);
  EXPECT_EQ(wTimer, 0);
  EXPECT_EQ(SendMessage(hMainWindow, WM_ERASEBKGND, 0, 0), 0);
  SendMessage(hMainWindow, WM_NETWORK, 0, MAKELPARAM(FD_ACCEPT, 0));
  EXPECT_EQ(is_connected, 1);
  EXPECT_EQ(iQuoteCnt, 0);
  EXPECT_STREQ(szQuote, "");
}

// The creation of a run whose fetch failed to start is the saver's own
// business: answered with 0, it is never handed on to the default saver
// behaviour, unlike the messages after it (and the creation of a run that
// fetches, seen in the runs at each speed).
TEST_F(SaverRun, TheCreationOfARunWhoseFetchFailedIsNotHandedOn) {
  Settings("ftp://nowhere/");
  ASSERT_TRUE(StartSaver());
  ASSERT_EQ(s, INVALID_SOCKET);
  EXPECT_EQ(std::count(g_handedOn.begin(), g_handedOn.end(), WM_CREATE), 0);
  SendMessage(hMainWindow, WM_TIMER, 200, 0);
  ASSERT_FALSE(g_handedOn.empty());
  EXPECT_EQ(g_handedOn.back(), WM_TIMER);
}

TEST_F(SaverRun, AnotherCopyRunningEndsAtOnceAndConfigureEndsWithOne) {
  char run[] = "/s";
  EXPECT_EQ(WINMAIN(1, 2, run, SW_SHOWNORMAL), 0);
  EXPECT_EQ(hMainWindow, 0);
  for (const char* arg : {"/c", "", "whatever"}) {
    PressKey(VK_ESCAPE, 0x1B);
    std::string a = arg;
    EXPECT_EQ(WINMAIN(1, 0, a.data(), SW_SHOWNORMAL), 1) << arg;
  }
  EXPECT_EQ(dir.Read(), "");  // Escape writes nothing
}

std::vector<std::pair<WORD, BOOL>> g_penCalls;
void PenApp(WORD flags, BOOL on) { g_penCalls.push_back({flags, on}); }

TEST_F(SaverRun, StartUpAndCleanUpRunInEveryMode) {
  SetPenExtension(PenApp);
  PressKey(VK_ESCAPE, 0x1B);
  char cfg[] = "/c";
  EXPECT_EQ(WINMAIN(1, 0, cfg, SW_SHOWNORMAL), 1);
  EXPECT_NE(MyHelpMessage, 0);
  char run[] = "/s";
  EXPECT_EQ(WINMAIN(1, 7, run, SW_SHOWNORMAL), 0);  // a run that cannot start cleans up too
  ASSERT_EQ(g_penCalls.size(), 4u);
  EXPECT_EQ(g_penCalls[0], (std::pair<WORD, BOOL>{1, TRUE}));
  EXPECT_EQ(g_penCalls[1], (std::pair<WORD, BOOL>{1, FALSE}));
  // The hook is gone after each run: a message filter call finds no hook.
  MSG msg{0, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_FALSE(CallMsgFilter(&msg, MSGF_DIALOGBOX));

  FailRegisterWindowMessage(true);
  PressKey(VK_ESCAPE, 0x1B);
  EXPECT_EQ(WINMAIN(1, 0, cfg, SW_SHOWNORMAL), 1);
  EXPECT_EQ(MyHelpMessage, 0);
}

// A whole protected run whose prompt fails: keys, clicks, movement, the
// desktop's close and losing the keyboard all leave it running; once the
// prompt opens again, a wrong password leaves it running and the right one
// ends it with code 0.
TEST_F(SaverRun, AProtectedRunWhosePromptFailsGoesOnUntilTheRightPassword) {
  std::string scrambled = "right";
  ConvertString(scrambled.data());
  Settings("ftp://nowhere/", "PWProtected=1\n[ScreenSaver]\nPassword=" + scrambled + "\n");
  struct Round {
    WORD failingTemplate;
    bool failInstances;
  } rounds[] = {{2001, false}, {0, true}};
  HWND saver = 0;
  int roundsSurvived = 0;
  bool survivedWrong = false;
  WhenIdle([&] {
    saver = hMainWindow;
    for (const Round& r : rounds) {
      FailDialogBox(r.failingTemplate);
      FailEveryMakeProcInstance(r.failInstances);
      PressKey('K', 'k');
      Click(10, 10);
      MoveMouse(200, 200);
      MoveMouse(260, 260);
      RequestClose(saver);
      LoseKeyboard();
      MoveMouse(20, 20);
      LoseKeyboard();
      PumpPending();
      if (IsWindow(saver) && !bEnding) ++roundsSurvived;
    }
    FailDialogBox(0);
    FailEveryMakeProcInstance(false);
    // The prompt opens on the key; a wrong password brings the notice, whose
    // Enter is queued when it is up.
    TypeText("kwrong\r");
    WhenIdle([] { PressKey(VK_RETURN, '\r'); });
    PumpPending();
    survivedWrong = IsWindow(saver) && !bEnding;
    TypeText("kright\r");
  });
  char cmd[] = "/s";
  EXPECT_EQ(WINMAIN(1, 0, cmd, SW_SHOWNORMAL), 0);
  EXPECT_EQ(roundsSurvived, 2);
  EXPECT_TRUE(survivedWrong);
  EXPECT_FALSE(IsWindow(saver));
}

}  // namespace
