// The page request's start-up paths that need no server.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "retrieval/network.h"
#include "tests/table.h"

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

// 0: the text names no port.
TEST(QuotePort, FollowsThePortText) {
  struct Row {
    const char* text;
    WORD port;
  } rows[] = {{"", 80},         {"8080", 8080},   {"1", 1},        {"65535", 65535}, {"0080", 80},
              {" 81", 81},      {"+82", 82},      {"8080abc", 0},  {"18699xyz", 0},  {"x80", 0},
              {"-1", 0},        {"0", 0},         {"-0", 0},       {"65536", 0},     {"84235", 0},
              {"99999999999999", 0}, {"80:81", 0}, {"80 ", 0},     {"+", 0},         {" ", 0}};
  for (const Row& r : rows) EXPECT_EQ(QuotePort(r.text), r.port) << '"' << r.text << '"';
}

TEST_F(GetQuotesFails, NonHttpAddressGivesMinusOneQuietly) {
  for (const char* address : {"ftp://localhost/", "http:/", "", "localhost:8080/quotes.html"}) {
    EXPECT_EQ(GetQuotes(hwnd, address), INVALID_SOCKET) << address;
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

// A port text that names no port makes no request, as no other malformed
// address does: nothing is shown and the socket layer is not even started.
struct BadPort {
  const char* name;
  const char* address;
};
const BadPort kBadPorts[] = {
    {"84235, past 65535", "http://127.0.0.1:84235/quotes.html"},
    {"letters after the digits", "http://127.0.0.1:18699xyz/quotes.html"},
    {"minus 1", "http://127.0.0.1:-1/quotes.html"},
    {"0", "http://127.0.0.1:0/quotes.html"},
    {"a second colon", "http://127.0.0.1:8080:81/quotes.html"},
    {"no digits", "http://127.0.0.1:http/quotes.html"},
};

class GetQuotesOfBadPort : public GetQuotesFails, public ::testing::WithParamInterface<BadPort> {};

TEST_P(GetQuotesOfBadPort, MakesNoRequestQuietly) {
  EXPECT_EQ(GetQuotes(hwnd, GetParam().address), INVALID_SOCKET);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_FALSE(LayerStarted());
  win16::testing::PumpUntil([] { return g_networkMessages > 0; }, 100);
  EXPECT_EQ(g_networkMessages, 0);
}
INSTANTIATE_TEST_SUITE_P(Ports, GetQuotesOfBadPort, ::testing::ValuesIn(kBadPorts), ByName());

TEST_F(GetQuotesFails, ThePortsAtTheEndsOfTheRangeStillMakeARequest) {
  for (const char* address : {"http://127.0.0.1:1/", "http://127.0.0.1:65535/", "http://127.0.0.1/"}) {
    const SOCKET s = GetQuotes(hwnd, address);
    EXPECT_NE(s, INVALID_SOCKET) << address;
    closesocket(s);
  }
}

// 299 bytes and the terminating zero fill the request buffer: "GET /", the
// path and 216 bytes of header lines leave 78 for the path. (The request
// test sees those 299 bytes on the wire.)
TEST_F(GetQuotesFails, PathThatWouldNotFitTheRequestIsRefusedQuietly) {
  const std::string tooLong = "http://localhost/" + std::string(79, 'p');
  EXPECT_EQ(GetQuotes(hwnd, tooLong.c_str()), INVALID_SOCKET);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_FALSE(LayerStarted());  // refused before the socket layer was started

  const std::string fits = "http://127.0.0.1:1/" + std::string(78, 'p');
  EXPECT_NE(GetQuotes(hwnd, fits.c_str()), INVALID_SOCKET);
}

// The box is shown and the fetch goes on: the socket it then asks for cannot
// be had while the layer is not started.
TEST_F(GetQuotesFails, StartupErrorIsShownWithItsCodeAndEndsInMinusOne) {
  win16::testing::FailWSAStartup(WSASYSNOTREADY);
  win16::testing::PressKey(VK_RETURN, '\r');  // the user dismisses the box
  WSASetLastError(0);
  EXPECT_EQ(GetQuotes(hwnd, "http://localhost:8080/quotes.html"), INVALID_SOCKET);
  ExpectOneBox("Error while WSAStartup 10091");
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(GetQuotesFails, FailedBindReturnsTheSocketAndNothingFollows) {
  win16::testing::FailBind(WSAEADDRINUSE);
  const SOCKET s = GetQuotes(hwnd, "http://127.0.0.1:1/");
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_TRUE(MessageBoxes().empty());
  win16::testing::PumpUntil([] { return g_networkMessages > 0; }, 200);
  EXPECT_EQ(g_networkMessages, 0);  // no event selection, no connect
}

// The error the failed lookup gives for `host`, found with a start-up of its own.
INT LookupError(const char* host) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_EQ(gethostbyname(host), nullptr) << host;
  const INT error = WSAGetLastError();
  WSACleanup();
  return error;
}

struct UnknownHost {
  const char* name;
  const char* address;
  const char* host;
};
const UnknownHost kUnknownHosts[] = {
    {"no such host", "http://no-such-host.invalid:8080/quotes.html", "no-such-host.invalid"},
    {"no host at all", "http:///quotes.html", ""},
};

class GetQuotesOfUnknownHost : public GetQuotesFails, public ::testing::WithParamInterface<UnknownHost> {};

TEST_P(GetQuotesOfUnknownHost, IsShownWithTheWholeAddressAndTheLayerStopped) {
  const UnknownHost& r = GetParam();
  const INT lookupError = LookupError(r.host);
  ASSERT_NE(lookupError, WSANOTINITIALISED);
  win16::testing::PressKey(VK_RETURN, '\r');
  EXPECT_EQ(GetQuotes(hwnd, r.address), INVALID_SOCKET);
  // The event selection came while the layer was still started: a
  // selection after the clean-up would have left WSANOTINITIALISED.
  EXPECT_EQ(WSAGetLastError(), lookupError);
  ExpectOneBox(std::string("Could not get host address ") + r.address);
  EXPECT_FALSE(LayerStarted());
}
INSTANTIATE_TEST_SUITE_P(Hosts, GetQuotesOfUnknownHost, ::testing::ValuesIn(kUnknownHosts), ByName());

// With the layer held open by a start-up of its own, the socket of a fetch
// whose host was not found outlives the fetch's clean-up: it was selected,
// so it can no longer be made to block.
TEST_F(GetQuotesFails, UnknownHostStillSelectsTheSocketsEvents) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  win16::testing::PressKey(VK_RETURN, '\r');
  EXPECT_EQ(GetQuotes(hwnd, "http:///quotes.html"), INVALID_SOCKET);
  ExpectOneBox("Could not get host address http:///quotes.html");
  const SOCKET first = 1;  // the first handle the layer hands out after its reset
  win16::u_long waiting = 99;
  ASSERT_EQ(ioctlsocket(first, FIONREAD, &waiting), 0) << "the fetch's socket";
  win16::u_long blocking = 0;
  EXPECT_EQ(ioctlsocket(first, FIONBIO, &blocking), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  WSACleanup();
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
