// The socket layer's fetched pages with the real page fetcher, on file:///
// pages: the events of a connection (connect, a read event per piece, the
// end), the bytes of the file in order, the failures as a connection's, and
// no fetcher left once the socket is closed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win16.h"
#include "tests/table.h"

namespace {

constexpr UINT kNetMessage = 0xD25E;

struct Event {
  WORD event;
  WORD error;
};
std::vector<Event> g_events;
std::string g_page;  // what the read events took, as the scanner takes it

LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kNetMessage) {
    g_events.push_back({WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
    if (WSAGETSELECTEVENT(lParam) == FD_READ) {
      win16::u_long n = 0;
      ioctlsocket(static_cast<SOCKET>(wParam), FIONREAD, &n);
      std::string buf(n, '\0');
      const INT got = recv(static_cast<SOCKET>(wParam), buf.data(), static_cast<INT>(n), 0);
      if (got > 0) g_page.append(buf.data(), static_cast<size_t>(got));
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool Count(WORD event, WORD* error = nullptr) {
  for (const Event& e : g_events) {
    if (e.event == event) {
      if (error) *error = e.error;
      return true;
    }
  }
  return false;
}

// Whether a process runs with `text` in its command line.
bool ProcessWith(const std::string& text) {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (dirent* e = readdir(proc)) {
    std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) found = true;
  }
  closedir(proc);
  return found;
}

class FetchPage : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_page.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "FetchTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwnd_ = CreateWindowEx(0, "FetchTest", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    ASSERT_NE(hwnd_, 0);
    ASSERT_EQ(WSAStartup(0x0101, &data_), 0);
    char dir[] = "/tmp/marvisto-fetch-test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    WSACleanup();
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  SOCKET Fetch(const std::string& address, LONG events) {
    const SOCKET s = win16::FetchPage(address.c_str());
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, events), 0);
    return s;
  }

  HWND hwnd_ = 0;
  WSADATA data_{};
  std::string dir_;
};

TEST_F(FetchPage, AFileArrivesWholeAndInOrderThenEnds) {
  // Larger than what the layer holds at once, so the fetcher has to wait.
  std::string page;
  for (int i = 0; page.size() < 1200 * 1024; ++i) page += "<li>item " + std::to_string(i) + "\n";
  std::ofstream(dir_ + "/page.html") << page;
  const SOCKET s = Fetch("file://" + dir_ + "/page.html", FD_READ | FD_CONNECT | FD_CLOSE);
  ASSERT_TRUE(win16::testing::PumpUntil([] { return Count(FD_CLOSE); }, 10000));
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events.front().event, FD_CONNECT);
  EXPECT_EQ(g_events.front().error, 0);
  EXPECT_EQ(g_events.back().event, FD_CLOSE);
  EXPECT_EQ(g_events.back().error, 0);
  EXPECT_EQ(g_page.size(), page.size());
  EXPECT_TRUE(g_page == page) << "the bytes differ from the file's";
  char c;
  EXPECT_EQ(recv(s, &c, 1, 0), 0) << "the stream has ended";
  EXPECT_EQ(closesocket(s), 0);
}

struct FailRow {
  const char* name;
  const char* path;  // behind "file://"; @ is the test's folder
  WORD error;
};
const FailRow kFailRows[] = {
    {"a missing file", "@/missing.html", WSAECONNREFUSED},
    {"a folder", "@", WSAECONNREFUSED},
    {"a path that is not absolute", "relative/page.html", WSAECONNREFUSED},
};

class FetchPageFails : public FetchPage, public ::testing::WithParamInterface<FailRow> {};

TEST_P(FetchPageFails, AsAConnectionThatFailed) {
  std::string path = GetParam().path;
  if (path[0] == '@') path = dir_ + path.substr(1);
  const SOCKET s = Fetch("file://" + path, FD_READ | FD_CONNECT | FD_CLOSE);
  ASSERT_TRUE(win16::testing::PumpUntil([] { return Count(FD_CONNECT); }, 10000));
  win16::testing::PumpUntil([] { return false; }, 200);
  ASSERT_EQ(g_events.size(), 1u) << "nothing but the connect event";
  EXPECT_EQ(g_events[0].error, GetParam().error);
  char c;
  EXPECT_EQ(recv(s, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  closesocket(s);
}

INSTANTIATE_TEST_SUITE_P(Files, FetchPageFails, ::testing::ValuesIn(kFailRows), ByName());

TEST_F(FetchPage, TakesNoRequestAndNoAddress) {
  std::ofstream(dir_ + "/page.html") << "<li>a\n";
  const SOCKET s = Fetch("file://" + dir_ + "/page.html", FD_CONNECT);
  EXPECT_EQ(send(s, "GET /", 5, 0), SOCKET_ERROR);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  EXPECT_EQ(win16::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  closesocket(s);
}

TEST_F(FetchPage, ClosingTheSocketEndsAFetcherThatWaits) {
  // A pipe with no writer: the fetcher waits on it for as long as it is let.
  const std::string fifo = dir_ + "/waits.html";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const SOCKET s = Fetch("file://" + fifo, FD_READ | FD_CONNECT);
  ASSERT_TRUE(win16::testing::PumpUntil([&] { return ProcessWith(fifo); }, 5000)) << "the fetcher started";
  win16::testing::PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(ProcessWith(fifo)) << "still waiting";
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_FALSE(ProcessWith(fifo)) << "the fetcher outlived its socket";
}

}  // namespace
