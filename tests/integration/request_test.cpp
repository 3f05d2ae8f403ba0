// The page request over real loopback connections: the connect event reaches
// the window, and exactly the request goes on the wire, once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "retrieval/network.h"
#include "tests/unit/loopback_server.h"
#include "tests/table.h"

// The version each start-up of the socket layer asks for. The linker hands
// every call of WSAStartup in this test program to the wrapper first (see
// the test's link options), which passes it on unchanged.
std::vector<WORD> g_startupVersions;
INT RealWSAStartup(WORD versionRequested, LPWSADATA data) __asm__("__real__ZN5win1610WSAStartupEtPNS_7WSADATAE");
INT WrappedWSAStartup(WORD versionRequested, LPWSADATA data) __asm__("__wrap__ZN5win1610WSAStartupEtPNS_7WSADATAE");
INT WrappedWSAStartup(WORD versionRequested, LPWSADATA data) {
  g_startupVersions.push_back(versionRequested);
  return RealWSAStartup(versionRequested, data);
}

namespace {

using loopback::Server;
using loopback::Step;

std::vector<UINT> g_messages;  // the number of each network message
std::vector<LPARAM> g_events;
std::vector<WPARAM> g_sockets;
SOCKET g_socket = INVALID_SOCKET;
std::string g_page;  // what the read events took

// What the saver window does with the connect event: send the request; and
// with a read event: take what is waiting.
LRESULT SaverLike(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NETWORK) {
    g_messages.push_back(msg);
    g_events.push_back(lParam);
    g_sockets.push_back(wParam);
    if (WSAGETSELECTEVENT(lParam) == FD_CONNECT) Network_Send(g_socket);
    if (WSAGETSELECTEVENT(lParam) == FD_READ) {
      char buf[512];
      INT got;
      while ((got = recv(g_socket, buf, sizeof buf, 0)) > 0) g_page.append(buf, static_cast<size_t>(got));
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::string WireRequest(const std::string& path) {
  return "GET /" + path +
         "\nReferer: http://localhost/"
         "\nUser-Agent: Mozilla/1.0N(X11; SunOS 5.3 sun4m)"
         "\nAccept: * / *"
         "\nAccept: image/gif"
         "\nAccept: image/x-xbitmap"
         "\nAccept: image/jpeg"
         "\nContent-type: application/x-www-form-urlencoded"
         "\nContent-length: 0\n";
}

// 78 characters, each telling its place, so a cut shows where it fell.
const std::string kLongestPath = [] {
  std::string p;
  for (int i = 0; i < 78; ++i) p += static_cast<char>('a' + i % 26);
  return p;
}();

class Request : public ::testing::Test {
 protected:
  void SetUp() override {
    g_startupVersions.clear();
    g_messages.clear();
    g_events.clear();
    g_sockets.clear();
    g_page.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = SaverLike;
    wc.lpszClassName = "Saver";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "Saver", "", WS_POPUP, 0, 0, 640, 480, 0, 0, 1, nullptr);
  }
  // Starts the fetch and waits for its connect event.
  void Fetch(const std::string& address) {
    g_socket = GetQuotes(hwnd, address.c_str());
    ASSERT_NE(g_socket, INVALID_SOCKET) << address;
    ASSERT_TRUE(win16::testing::PumpUntil([] { return !g_events.empty(); }, 5000)) << address;
  }
  HWND hwnd = 0;
};

struct Path {
  const char* name;
  std::string host;
  std::string listen;
  std::string path;  // as typed after the host and port
  std::string sent;  // the path the request line carries
};
const Path kPaths[] = {
    {"none", "127.0.0.1", "127.0.0.1", "", ""},
    {"a slash alone", "127.0.0.1", "127.0.0.1", "/", ""},
    {"a file on a named host", "localhost", "127.0.0.1", "/quotes.html", "quotes.html"},
    {"a query and a fragment", "127.0.0.1", "127.0.0.1", "/cgi/q.pl?topic=wit&n=3#top", "cgi/q.pl?topic=wit&n=3#top"},
    // A dotted number with no name on record is still connected to.
    {"on a dotted number with no name", "127.0.0.2", "127.0.0.2", "/x", "x"},
    // The longest path that fits: the request fills 299 bytes of its buffer.
    {"the longest that fits", "127.0.0.1", "127.0.0.1", "/" + kLongestPath, kLongestPath},
};

class RequestForPath : public Request, public ::testing::WithParamInterface<Path> {};

TEST_P(RequestForPath, IsSentExactlyOnce) {
  const Path& r = GetParam();
  Server server({}, r.listen);
  Fetch("http://" + r.host + ":" + std::to_string(server.Port()) + r.path);
  // The layer was started as version 1.1, and the events come as the
  // program's own message number.
  EXPECT_EQ(g_startupVersions, std::vector<WORD>{0x0101});
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_messages[0], 0xD25Eu);
  EXPECT_EQ(WSAGETSELECTEVENT(g_events[0]), FD_CONNECT);
  EXPECT_EQ(WSAGETSELECTERROR(g_events[0]), 0);
  EXPECT_EQ(g_sockets[0], g_socket);
  EXPECT_EQ(hostpath, nullptr);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);

  EXPECT_EQ(Network_Send(g_socket), 1);  // a second connect event sends nothing
  closesocket(g_socket);
  ASSERT_TRUE(server.WaitUntilPeerClosed(5000));
  EXPECT_EQ(server.Received(), WireRequest(r.sent));
  EXPECT_TRUE(win16::testing::MessageBoxes().empty());
}
INSTANTIATE_TEST_SUITE_P(Paths, RequestForPath, ::testing::ValuesIn(kPaths), ByName());

TEST_F(Request, TheRequestHasNoCarriageReturnNoVersionAndNoBlankLine) {
  const std::string req = WireRequest("quotes.html");
  EXPECT_EQ(req.find('\r'), std::string::npos);
  EXPECT_EQ(req.find("HTTP/"), std::string::npos);
  EXPECT_EQ(req.find("\n\n"), std::string::npos);
  EXPECT_EQ(std::string(szRequestHeaders), req.substr(req.find('\n')));
  EXPECT_EQ(WireRequest("").size(), 204u + std::string("http://localhost/").size());
  EXPECT_EQ(WireRequest(kLongestPath).size(), 299u);  // with its zero, the whole 300-byte buffer
}

TEST_F(Request, RefusedConnectionArrivesAsAConnectEventWithItsErrorAndTheSendFailsQuietly) {
  Server server;
  const uint16_t port = server.Port();
  server.StopListening();
  Fetch("http://127.0.0.1:" + std::to_string(port) + "/quotes.html");
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(WSAGETSELECTEVENT(g_events[0]), FD_CONNECT);
  EXPECT_EQ(WSAGETSELECTERROR(g_events[0]), WSAECONNREFUSED);
  // The send on the unconnected socket failed, and the blocks were given back.
  EXPECT_EQ(hostpath, nullptr);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
  EXPECT_TRUE(win16::testing::MessageBoxes().empty());
  // No read event follows.
  EXPECT_FALSE(win16::testing::PumpUntil([] { return g_events.size() > 1; }, 200));
}

TEST_F(Request, ThePortTextChoosesThePortAndTheServerSeesOnlyRequestBytes) {
  Server server({Step::Await("Content-length: 0\n"), Step::Send("<li>hi\n</BODY>\n"), Step::Close()});
  Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/quotes.html");
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  EXPECT_EQ(server.Received(), WireRequest("quotes.html"));
  // The page arrives as a read event on the same window.
  ASSERT_TRUE(win16::testing::PumpUntil([] { return g_events.size() >= 2; }, 5000));
  EXPECT_EQ(WSAGETSELECTEVENT(g_events[1]), FD_READ);
}

// The read, accept and connect events are asked for, and no others: the
// end of the stream is never reported, not even once the page is all read.
TEST_F(Request, TheEndOfTheStreamIsNeverReported) {
  const std::string page = "<li>hi\n</BODY>\n</HTML>\n";
  Server server({Step::Await("Content-length: 0\n"), Step::Send(page), Step::Close()});
  Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/quotes.html");
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  ASSERT_TRUE(win16::testing::PumpUntil([&] { return g_page == page; }, 5000)) << g_page;
  const auto other = [] {
    for (const LPARAM e : g_events)
      if (WSAGETSELECTEVENT(e) != FD_CONNECT && WSAGETSELECTEVENT(e) != FD_READ) return true;
    return false;
  };
  EXPECT_FALSE(win16::testing::PumpUntil(other, 500)) << "event " << WSAGETSELECTEVENT(g_events.back());
  EXPECT_EQ(WSAGETSELECTEVENT(g_events[0]), FD_CONNECT);
}

// A port text that only begins with the server's port, or names it plus
// 65536, reaches no server: no request is made at all.
struct NotThePort {
  const char* name;
  std::string (*text)(uint16_t port);
};
const NotThePort kNotThePorts[] = {
    {"letters after the digits", [](uint16_t port) { return std::to_string(port) + "abc"; }},
    {"the port plus 65536", [](uint16_t port) { return std::to_string(port + 65536); }},
    {"a second colon", [](uint16_t port) { return std::to_string(port) + ":1"; }},
};

class RequestToNotThePort : public Request, public ::testing::WithParamInterface<NotThePort> {};

TEST_P(RequestToNotThePort, ReachesNoServer) {
  Server server({Step::Await("Content-length: 0\n"), Step::Send("<li>hi\n</BODY>\n"), Step::Close()});
  const std::string address = "http://127.0.0.1:" + GetParam().text(server.Port()) + "/quotes.html";
  EXPECT_EQ(GetQuotes(hwnd, address.c_str()), INVALID_SOCKET) << address;
  EXPECT_FALSE(server.WaitUntilAccepted(300)) << address;
  EXPECT_FALSE(win16::testing::PumpUntil([] { return !g_events.empty(); }, 100));
  EXPECT_TRUE(win16::testing::MessageBoxes().empty());
}
INSTANTIATE_TEST_SUITE_P(Texts, RequestToNotThePort, ::testing::ValuesIn(kNotThePorts), ByName());

}  // namespace
