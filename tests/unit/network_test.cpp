// The page request's start-up paths that need no server.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "retrieval/network.h"

namespace {

using win16::testing::MessageBoxes;

int g_networkMessages = 0;

LRESULT CountNetwork(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NETWORK) ++g_networkMessages;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class GetQuotesFails : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = CountNetwork;
    g_networkMessages = 0;
    wc.lpszClassName = "Saver";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "Saver", "", WS_POPUP, 0, 0, 640, 480, 0, 0, 1, nullptr);
    hostpath = nullptr;
  }
  static void ExpectOneBox(const std::string& text) {
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, text);
    EXPECT_EQ(MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(MessageBoxes()[0].type, MB_OK);
    EXPECT_EQ(MessageBoxes()[0].owner, 0);
  }
  static bool LayerStarted() {
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe == INVALID_SOCKET) return WSAGetLastError() != WSANOTINITIALISED;
    closesocket(probe);
    return true;
  }
  HWND hwnd = 0;
};

TEST(QuotePort, FollowsThePortText) {
  struct Row {
    const char* text;
    WORD port;
  } rows[] = {{"", 80}, {"8080", 8080}, {"8080abc", 8080}, {"x80", 0}, {"-1", 65535}, {"65536", 0}, {" 81", 81}};
  for (const Row& r : rows) EXPECT_EQ(QuotePort(r.text), r.port) << '"' << r.text << '"';
}

TEST_F(GetQuotesFails, NonHttpAddressGivesMinusOneQuietly) {
  for (const char* address : {"ftp://localhost/", "http:/", "", "localhost:8080/quotes.html"}) {
    EXPECT_EQ(GetQuotes(hwnd, address), INVALID_SOCKET) << address;
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(GetQuotesFails, PathThatWouldNotFitTheRequestIsRefusedQuietly) {
  ASSERT_GE(MAX_REQUEST_PATH, 75);
  const std::string tooLong = "http://localhost/" + std::string(MAX_REQUEST_PATH + 1, 'p');
  EXPECT_EQ(GetQuotes(hwnd, tooLong.c_str()), INVALID_SOCKET);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_FALSE(LayerStarted());  // refused before the socket layer was started

  const std::string fits = "http://127.0.0.1:1/" + std::string(MAX_REQUEST_PATH, 'p');
  EXPECT_NE(GetQuotes(hwnd, fits.c_str()), INVALID_SOCKET);
}

TEST_F(GetQuotesFails, StartupErrorIsShownWithItsCodeAndEndsInMinusOne) {
  win16::testing::FailWSAStartup(WSASYSNOTREADY);
  win16::testing::PressKey(VK_RETURN, '\r');  // the user dismisses the box
  EXPECT_EQ(GetQuotes(hwnd, "http://localhost:8080/quotes.html"), INVALID_SOCKET);
  ExpectOneBox("Error while WSAStartup 10091");
}

TEST_F(GetQuotesFails, FailedBindReturnsTheSocketAndNothingFollows) {
  win16::testing::FailBind(WSAEADDRINUSE);
  const SOCKET s = GetQuotes(hwnd, "http://127.0.0.1:1/");
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_TRUE(MessageBoxes().empty());
  win16::testing::PumpUntil([] { return g_networkMessages > 0; }, 200);
  EXPECT_EQ(g_networkMessages, 0);  // no event selection, no connect
}

TEST_F(GetQuotesFails, UnknownHostIsShownWithTheWholeAddressAndTheLayerStopped) {
  for (const char* address : {"http://no-such-host.invalid:8080/quotes.html", "http:///quotes.html"}) {
    win16::testing::Reset();
    SetUp();
    win16::testing::PressKey(VK_RETURN, '\r');
    EXPECT_EQ(GetQuotes(hwnd, address), INVALID_SOCKET) << address;
    ExpectOneBox(std::string("Could not get host address ") + address);
    EXPECT_FALSE(LayerStarted()) << address;
  }
}

TEST_F(GetQuotesFails, BlocksThatCannotBeHadAreNeverWritten) {
  win16::testing::FailGlobalAlloc(1);  // the path block
  EXPECT_EQ(GetQuotes(hwnd, "http://localhost/"), INVALID_SOCKET);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
  EXPECT_EQ(hostpath, nullptr);

  win16::testing::FailGlobalLock(0);  // the host block
  EXPECT_EQ(GetQuotes(hwnd, "http://localhost/"), INVALID_SOCKET);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
  EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
