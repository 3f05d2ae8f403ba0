// Windows, the queue, timers and the loop's waiting.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/testing.h"
#include "platform/user/loop.h"
#include "platform/win16.h"
#include "tests/unit/loopback_server.h"

namespace {

// One message as the window procedure received it. The list holds the messages of all windows in
// order of arrival, sent and dispatched alike.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
// The answer to WM_CREATE: 0 lets the window be made, -1 makes CreateWindowEx return 0.
LRESULT g_createResult = 0;

// Records before it handles, so a refused creation leaves its WM_CREATE in the list too. WM_CREATE
// stops here; everything else goes on to DefWindowProc, which is what turns WM_CLOSE into the
// window's destruction.
LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_CREATE) return g_createResult;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Loop : public ::testing::Test {
 protected:
  // The two globals outlive a test, so they are reset first; a -1 left in g_createResult would
  // refuse the next test's windows.
  void SetUp() override {
    g_seen.clear();
    g_createResult = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "TestClass";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  static HWND Make() {
    // Hidden, so that no painting mixes with the messages under test.
    return CreateWindowEx(WS_EX_TOPMOST, "TestClass", "", WS_POPUP, 0, 0, 640, 480, 0, 0, 1, nullptr);
  }
  // Filters by handle, so that a test with several windows can check the order of one window's
  // messages alone.
  static std::vector<UINT> Messages(HWND hwnd) {
    std::vector<UINT> v;
    for (const Seen& s : g_seen)
      if (s.hwnd == hwnd) v.push_back(s.msg);
    return v;
  }
};

TEST_F(Loop, CreateSendsCreateWithItsParametersAndMinusOneRefuses) {
  const HWND h = Make();
  ASSERT_NE(h, 0);
  ASSERT_EQ(Messages(h), std::vector<UINT>{WM_CREATE});
  RECT r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), static_cast<LONG>(WS_EX_TOPMOST));
  // The 1 is the instance that Make passes to CreateWindowEx.
  EXPECT_EQ(GetWindowWord(h, GWW_HINSTANCE), 1);

  g_createResult = -1;
  const HWND refused = Make();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
}

TEST_F(Loop, CloseDestroysAndQuitEndsGetMessageAfterPostedMessages) {
  const HWND h = Make();
  PostMessage(h, WM_USER + 1, 7, 9);
  PostMessage(h, WM_CLOSE, 0, 0);
  // The quit is asked for while two messages still wait; GetMessage must hand out both before it
  // returns zero.
  PostQuitMessage(3);
  MSG msg;
  std::vector<UINT> got;
  while (GetMessage(&msg, 0, 0, 0)) {
    got.push_back(msg.message);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_CLOSE}));
  EXPECT_FALSE(IsWindow(h));
  // WM_DESTROY and WM_NCDESTROY are sent straight to the procedure while WM_CLOSE is dispatched,
  // so they appear here but not in `got`, which holds only what came through the queue.
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_CREATE, WM_USER + 1, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));  // a dead window takes no messages
}

TEST_F(Loop, TimersKeepLongIntervalsExactlyAndZeroMeansTheShortestTick) {
  win16::testing::UseVirtualClock();
  const HWND h = Make();
  struct Row {
    DWORD elapse;
    uint64_t firstTickMs;
  } rows[] = {{5000, 5000}, {66000, 66000}, {0, 55}, {65535000u, 65535000u}};
  for (const Row& r : rows) {
    ASSERT_EQ(SetTimer(h, 200, r.elapse, nullptr), 200);
    MSG msg;
    // Stopping 1 ms short pins the tick from both sides: at 4999 ms a 5000 ms timer is silent, at
    // 5000 it fires.
    win16::testing::AdvanceClock(r.firstTickMs - 1);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << r.elapse;
    win16::testing::AdvanceClock(1);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << r.elapse;
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 200);
    EXPECT_EQ(msg.hwnd, h);
    EXPECT_TRUE(KillTimer(h, 200));
  }
  EXPECT_FALSE(KillTimer(h, 200));
}

TEST_F(Loop, LateTicksCollapseAndTimersWaitForAnEmptyQueue) {
  win16::testing::UseVirtualClock();
  const HWND h = Make();
  SetTimer(h, 200, 1000, nullptr);
  win16::testing::AdvanceClock(3500);  // three ticks late
  PostMessage(h, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);  // posted messages come first
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));  // one tick for the three
  // Ticks fell due at 1000, 2000 and 3000. Had the timer restarted from the late retrieval at
  // 3500, the next would come at 4500 and this step to 4000 would find nothing.
  win16::testing::AdvanceClock(500);                     // the cadence holds: next at 4000
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
}

TEST_F(Loop, MoveWindowTellsTheWindowItsNewClientSizeAndAMoveAloneNothing) {
  struct Case {
    const char* what;
    DWORD style;
  };
  for (const Case c : {Case{"popup", WS_POPUP}, Case{"with a caption", WS_POPUP | WS_CAPTION}}) {
    SCOPED_TRACE(c.what);
    const HWND h = CreateWindowEx(0, "TestClass", "", c.style, 0, 0, 640, 480, 0, 0, 1, nullptr);
    ASSERT_NE(h, 0);
    // Drops the WM_CREATE, so that the list holds only what MoveWindow causes and g_seen[0] below
    // is the WM_SIZE.
    g_seen.clear();
    MoveWindow(h, 10, 20, 640, 480, TRUE);
    EXPECT_TRUE(Messages(h).empty()) << "a move alone sent " << Messages(h).size() << " messages";
    MoveWindow(h, 10, 20, 320, 200, TRUE);
    RECT client;
    GetClientRect(h, &client);
    ASSERT_EQ(Messages(h), std::vector<UINT>{WM_SIZE});
    EXPECT_EQ(g_seen[0].wParam, SIZE_RESTORED);
    // Compared with the client rectangle, not with 320 by 200, because a caption can take part of
    // the window's area.
    EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    EXPECT_LE(client.right, 320);
    DestroyWindow(h);
  }
}

TEST_F(Loop, DestroyingAWindowStopsItsTimersAndFailureIsInjectable) {
  win16::testing::UseVirtualClock();
  const HWND h = Make();
  SetTimer(h, 200, 10, nullptr);
  DestroyWindow(h);
  // Long enough for ten ticks of the 10 ms timer, had it outlived its window.
  win16::testing::AdvanceClock(100);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));

  win16::testing::FailSetTimer(true);
  EXPECT_EQ(SetTimer(Make(), 200, 10, nullptr), 0);
}

// Runs on the real clock: the queue is empty, so GetMessage has to sleep until the 20 ms are over.
TEST_F(Loop, RealTimerWakesABlockedGetMessage) {
  const HWND h = Make();
  SetTimer(h, 1, 20, nullptr);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
}

TEST_F(Loop, AWatchedDescriptorWakesTheWaitAndItsCallbackPosts) {
  const HWND h = Make();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int calls = 0;
  // The callback has to read the byte, or the pipe would stay readable and call it again on the
  // next wait. GetMessage returns only for a message, hence the post.
  const int id = win16::loop::Watch(fds[0], POLLIN, [&](short) {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    ++calls;
    PostMessage(h, WM_USER + 5, static_cast<WPARAM>(c), 0);
  });
  // Writes from a second thread after a delay, because this one is meant to be blocked in
  // GetMessage by then.
  std::thread writer([&] {
    usleep(20000);
    ASSERT_EQ(write(fds[1], "k", 1), 1);
  });
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  writer.join();
  EXPECT_EQ(msg.message, WM_USER + 5);
  EXPECT_EQ(msg.wParam, 'k');
  EXPECT_EQ(calls, 1);
  // Unwatched before the close, so that the loop never polls a closed descriptor or a reused
  // number.
  win16::loop::Unwatch(id);
  close(fds[0]);
  close(fds[1]);
}

// A server that sends faster than the program reads keeps its socket readable
// on every round of the loop; the mouse and a due tick must still come
// through, or the user could not end a saver that such a server feeds.
TEST_F(Loop, ASocketThatIsAlwaysReadableLeavesInputAndTimersTheirTurn) {
  win16::testing::UseVirtualClock();
  // Visible, unlike the windows of Make, and covering the point 20,20 where the mouse is moved
  // below.
  const HWND h = CreateWindowEx(0, "TestClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 1, nullptr);
  ASSERT_NE(h, 0);
  loopback::Server server({loopback::Step::Send(std::string(256 * 1024, 'x'))});
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(0x0101, &wsa), 0);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.Port());
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  win16::u_long waiting = 0;
  // Waits in real time, at most 500 times 2 ms, since the virtual clock does not move the server's
  // data. At least 64 KB must be queued before the events are asked for.
  for (int i = 0; i < 500 && waiting < 64 * 1024; ++i) {
    usleep(2000);
    ioctlsocket(s, FIONREAD, &waiting);
  }
  ASSERT_GE(waiting, 64u * 1024u);
  constexpr UINT kNet = WM_USER + 9;
  ASSERT_EQ(WSAAsyncSelect(s, h, kNet, FD_READ), 0);
  SetTimer(h, 1, 1000, nullptr);
  win16::testing::AdvanceClock(1000);
  // The tick is due and the mouse has moved before the first PeekMessage, so both compete with the
  // socket from the first round.
  win16::testing::MoveMouse(20, 20);

  // Each read event takes a few bytes, so thousands of rounds' worth stay waiting.
  bool mouse = false, tick = false;
  int reads = 0;
  MSG msg;
  // Forty rounds read at most 40 * 16 = 640 bytes of the 65536 or more waiting, so the socket
  // cannot run dry and let the others through that way. Each recv also allows the next FD_READ to
  // be posted.
  for (int i = 0; i < 40 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == kNet) {
      char buf[16];
      EXPECT_EQ(recv(s, buf, sizeof buf, 0), 16);
      ++reads;
    }
    mouse = mouse || msg.message == WM_MOUSEMOVE;
    tick = tick || msg.message == WM_TIMER;
    DispatchMessage(&msg);
  }
  EXPECT_TRUE(mouse) << "after " << reads << " read events";
  EXPECT_TRUE(tick) << "after " << reads << " read events";
  // Without a read event the socket would not have competed, and the two checks above would prove
  // nothing.
  EXPECT_GT(reads, 0);
  closesocket(s);
  WSACleanup();
}

TEST_F(Loop, PumpUntilGivesUpWhenNothingComes) {
  Make();
  bool never = false;
  // The condition stays false, so only the limit of 50 can end the call.
  EXPECT_FALSE(win16::testing::PumpUntil([&] { return never; }, 50));
}

}  // namespace
