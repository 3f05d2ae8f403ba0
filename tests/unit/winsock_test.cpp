// The Windows Sockets layer over real loopback connections: start-up, errors,
// the event messages a selected socket gets, and name resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user/loop.h"
#include "platform/win16.h"
#include "tests/table.h"
#include "tests/unit/loopback_server.h"

namespace {

using loopback::Server;
using loopback::Step;

// Drives the Windows Sockets calls against a scripted loopback server and checks return values,
// last errors and posted messages. The test window's procedure adds socket messages to g_events
// while the tests pump the loop; a test waits for the record to reach a length, pumps on to catch
// extras, then compares. Fixture tests begin with an empty record, a new window and one counted
// start-up, while the start-up tests go without the fixture because they check the state before
// it. The usual order is select, connect, take the connect event off the record, then script the
// server. A test that makes several connections has to clear the shared record between them.
constexpr UINT kNetMessage = 0xD25E;
// FD_CLOSE is absent, so a socket selected with this mask gets no message when its stream ends;
// tests look at WatchedEvents for that instead.
constexpr LONG kSaverEvents = FD_READ | FD_ACCEPT | FD_CONNECT;  // what the saver selects

// One socket message with its lParam already split: the event is the low word and the error the
// high word.
struct Event {
  HWND hwnd;
  WPARAM socket;
  WORD event;
  WORD error;
};
// Grows only while messages are dispatched and is never trimmed from the front, so positions in it
// stay valid until a test clears the whole record.
std::vector<Event> g_events;

// A posted event stays unseen here until some test pumps the loop. Recorded or not, each message
// goes on to DefWindowProc.
LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kNetMessage) {
    g_events.push_back({hwnd, wParam, WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Lets one expectation check both number and order: a read followed by a close must equal
// {FD_READ, FD_CLOSE}.
std::vector<WORD> EventKinds() {
  std::vector<WORD> kinds;
  for (const Event& e : g_events) kinds.push_back(e.event);
  return kinds;
}

// Counts the whole record since the last clear, so a test that has seen one event passes 2 to wait
// for the next. More events than asked for also satisfy it; an exact count needs its own check.
bool PumpUntilEvents(size_t count) {
  return win16::testing::PumpUntil([count] { return g_events.size() >= count; }, 5000);
}

// Dispatches messages until `done` holds, checking it often even when no
// message arrives (a watch can change without posting anything). Bounded.
bool Settle(const std::function<bool()>& done) {
  // 250 rounds of 20 ms give about 5 seconds, the same bound as PumpUntilEvents.
  for (int i = 0; i < 250; ++i) {
    if (win16::testing::PumpUntil(done, 20)) return true;
  }
  // One last look, in case the condition came true just as the final round ran out.
  return done();
}

// Dispatches whatever arrives for a while; used to show that nothing more
// comes. Bounded, and the test asserts on the events, not on the time.
void PumpQuietly() { win16::testing::PumpUntil([] { return false; }, 200); }

// inet_addr already answers in network byte order, so only the port is converted with htons.
sockaddr_in AddressOf(const std::string& host, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = inet_addr(host.c_str());
  return sa;
}

sockaddr_in AddressOf(const Server& server) { return AddressOf(server.Address(), server.Port()); }

const sockaddr* Raw(const sockaddr_in& sa) { return reinterpret_cast<const sockaddr*>(&sa); }

// Copies in memory order, so the first element is the first dotted part on a host of either byte
// order.
std::array<unsigned char, 4> Bytes(win16::u_long addr) {
  std::array<unsigned char, 4> b;
  std::memcpy(b.data(), &addr, 4);
  return b;
}

// Gives each test its window and start-up. The helpers that return a value use EXPECT, because the
// fatal ASSERT macros need a void function; after a failure they carry on and the test sees what
// they return.
class Winsock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is global and outlives a test, so what the previous one left must go first.
    g_events.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "SocketTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwnd_ = CreateWindowEx(0, "SocketTest", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    ASSERT_NE(hwnd_, 0);
    // The answer is kept in a member because the handle-table test compares its iMaxSockets with
    // the number of sockets it could open.
    ASSERT_EQ(WSAStartup(0x0101, &data_), 0);
  }

  // A stream socket bound to any local address, as the saver makes it.
  static SOCKET BoundSocket() {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    // Port 0 lets the system pick a free port, so sockets made here do not compete for one.
    const sockaddr_in any = AddressOf("0.0.0.0", 0);
    EXPECT_EQ(win16::bind(s, Raw(any), sizeof any), 0);
    return s;
  }

  // Selecting events also makes the socket non-blocking, whichever events are asked for. A connect
  // on it therefore answers WSAEWOULDBLOCK and its outcome can only arrive as a message.
  SOCKET SelectedSocket(LONG events) const {
    const SOCKET s = BoundSocket();
    EXPECT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, events), 0);
    return s;
  }

  // A selected socket whose connect to `server` has completed; the connect
  // event is taken off the record.
  SOCKET ConnectedSocket(const Server& server, LONG events) const {
    // FD_CONNECT is added even if the caller did not ask for it, since its message is how this
    // helper learns that the connect has finished.
    const SOCKET s = SelectedSocket(events | FD_CONNECT);
    const sockaddr_in to = AddressOf(server);
    EXPECT_EQ(connect(s, Raw(to), sizeof to), SOCKET_ERROR);
    // This is the normal answer of a connect under way, not a failed one.
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(PumpUntilEvents(1));
    EXPECT_EQ(EventKinds(), std::vector<WORD>{FD_CONNECT});
    // The kernel can complete a connection before the server program accepts it, so both ends are
    // waited for.
    EXPECT_TRUE(server.WaitUntilAccepted(5000));
    g_events.clear();
    // Selecting again replaces the earlier mask, which takes FD_CONNECT out for callers that did
    // not want it.
    if (!(events & FD_CONNECT)) WSAAsyncSelect(s, hwnd_, kNetMessage, events);
    return s;
  }

  static win16::u_long Waiting(SOCKET s) {
    // Starts at a count the tests do not expect, so a call that succeeds without writing its
    // answer cannot pass as "0 bytes waiting".
    win16::u_long n = 12345;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &n), 0);
    return n;
  }

  // Makes a single recv and returns what it took, which may be less than asked: with 6 bytes
  // waiting, a length of 100 gives a 6-character string. An error is recorded as a test failure
  // and gives an empty string.
  static std::string Receive(SOCKET s, INT len) {
    std::string buf(static_cast<size_t>(len), '\0');
    const INT got = recv(s, buf.data(), len, 0);
    EXPECT_GE(got, 0) << "error " << WSAGetLastError();
    buf.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return buf;
  }

  // Needs a non-blocking socket, as a blocking one would hang in recv. It also tells "nothing yet"
  // from the end of the stream, where recv returns 0 and not SOCKET_ERROR.
  static void ExpectWouldBlock(SOCKET s) {
    char c;
    EXPECT_EQ(recv(s, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }

  HWND hwnd_ = 0;
  WSADATA data_{};
};

// ---- Start-up ----------------------------------------------------------------

// Every call but the error calls needs a start-up first.
void ExpectAllNotInitialised(const char* when) {
  const sockaddr_in sa = AddressOf("127.0.0.1", 80);
  char buf[4] = {};
  win16::u_long n = 0;
  const char loopbackAddr[4] = {127, 0, 0, 1};
  // Each row carries its own failure test, because the calls fail in different ways:
  // INVALID_SOCKET, SOCKET_ERROR or a null pointer. Handle 1 need not exist: the missing start-up
  // must be noticed before the handle is looked up, or the error would be WSAENOTSOCK.
  const struct {
    const char* call;
    std::function<bool()> failed;
  } calls[] = {
      {"socket", [] { return socket(AF_INET, SOCK_STREAM, 0) == INVALID_SOCKET; }},
      {"closesocket", [] { return closesocket(1) == SOCKET_ERROR; }},
      {"bind", [&] { return win16::bind(1, Raw(sa), sizeof sa) == SOCKET_ERROR; }},
      {"connect", [&] { return connect(1, Raw(sa), sizeof sa) == SOCKET_ERROR; }},
      {"send", [&] { return send(1, buf, 1, 0) == SOCKET_ERROR; }},
      {"recv", [&] { return recv(1, buf, 1, 0) == SOCKET_ERROR; }},
      {"ioctlsocket", [&] { return ioctlsocket(1, FIONREAD, &n) == SOCKET_ERROR; }},
      {"WSAAsyncSelect", [] { return WSAAsyncSelect(1, 1, kNetMessage, FD_READ) == SOCKET_ERROR; }},
      {"gethostbyname", [] { return gethostbyname("localhost") == nullptr; }},
      {"gethostbyaddr", [&] { return gethostbyaddr(loopbackAddr, 4, AF_INET) == nullptr; }},
      {"WSACleanup", [] { return WSACleanup() == SOCKET_ERROR; }},
  };
  for (const auto& c : calls) {
    // Cleared for each row, so the same error left by the row before cannot satisfy the check.
    WSASetLastError(0);
    EXPECT_TRUE(c.failed()) << c.call << " " << when;
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED) << c.call << " " << when;
  }
}

// Follows the start-up count through 0, 2, 1, 0 and 1 again. Calls work while it is above 0, and
// reaching 0 closes the sockets still open.
TEST(WinsockStartup, EveryCallNeedsAStartupAndTheLastCleanupEndsIt) {
  ExpectAllNotInitialised("before any start-up");

  WSADATA data{};
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(WSACleanup(), 0);
  // One start-up is still counted: the layer and the socket are alive.
  win16::u_long n = 99;
  // n began at 99, so the 0 checked next must have been written by this call.
  EXPECT_EQ(ioctlsocket(s, FIONREAD, &n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(WSACleanup(), 0);
  ExpectAllNotInitialised("after the last clean-up");

  // The last clean-up closed the socket that was still open.
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  // The layer is started again first, so that the error speaks of the handle and not of a missing
  // start-up. A new start-up does not bring old handles back.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(WinsockStartup, ReportsVersionOneOne) {
  // The low byte of a version word is the major number and the high byte the minor one, so 0x0202
  // asks for 2.2.
  const struct {
    WORD requested;
    INT result;
    WORD version;
  } rows[] = {
      {0x0101, 0, 0x0101},
      {0x0202, 0, 0x0101},  // a newer request is answered with what the layer has
      {0x0000, WSAVERNOTSUPPORTED, 0},
  };
  for (const auto& r : rows) {
    WSADATA data{};
    EXPECT_EQ(WSAStartup(r.requested, &data), r.result) << std::hex << r.requested;
    // After a refusal the contents of data are not looked at, so that row's version is never
    // compared.
    if (r.result != 0) continue;
    EXPECT_EQ(data.wVersion, r.version);
    EXPECT_EQ(data.wHighVersion, 0x0101);
    EXPECT_GT(data.iMaxSockets, 0);
    EXPECT_GT(std::strlen(data.szDescription), 0u);
  }
}

TEST(WinsockStartup, InjectedFailureIsReturnedUntilCleared) {
  // Two start-ups in a row must return the injected error, which shows that it is not used up by
  // the first.
  win16::testing::FailWSAStartup(WSASYSNOTREADY);
  WSADATA data{};
  EXPECT_EQ(WSAStartup(0x0101, &data), WSASYSNOTREADY);
  EXPECT_EQ(WSAStartup(0x0101, &data), WSASYSNOTREADY);
  // A start-up that failed adds nothing to the count, so the layer still behaves as never started.
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

  win16::testing::FailWSAStartup(0);
  EXPECT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_NE(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
}

// ---- Sockets and their handles -----------------------------------------------

TEST_F(Winsock, SocketMakesOnlyInternetStreams) {
  // Each refused row changes one argument of the first row, which ties the error to that argument.
  // A wrong family has its own error, while a wrong type and a wrong protocol share
  // WSAEPROTONOSUPPORT.
  const struct {
    INT af, type, protocol;
    INT error;  // 0: made
  } rows[] = {
      {AF_INET, SOCK_STREAM, 0, 0},
      {AF_INET, SOCK_STREAM, 6, 0},
      {23, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
      {AF_INET, 2, 0, WSAEPROTONOSUPPORT},
      {AF_INET, SOCK_STREAM, 17, WSAEPROTONOSUPPORT},
  };
  for (const auto& r : rows) {
    WSASetLastError(0);
    const SOCKET s = socket(r.af, r.type, r.protocol);
    if (r.error == 0) {
      EXPECT_NE(s, INVALID_SOCKET) << r.af << "/" << r.type << "/" << r.protocol;
    } else {
      EXPECT_EQ(s, INVALID_SOCKET);
      EXPECT_EQ(WSAGetLastError(), r.error) << r.af << "/" << r.type << "/" << r.protocol;
    }
  }
}

// Opens sockets without closing any until one is refused, then closes one and opens another. The
// new handle must be a number not given before, so that a stale copy of the closed handle cannot
// reach the new socket.
TEST_F(Winsock, HandlesAreDistinctUntilTheTableIsFullAndDieWithClose) {
  std::set<SOCKET> handles;
  for (;;) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) break;
    EXPECT_NE(s, 0);
    EXPECT_TRUE(handles.insert(s).second) << "handle " << s << " given twice";
    // A 16-bit handle has 65536 values; without 0 and INVALID_SOCKET, 0xFFFE are left, so more
    // distinct handles than that would mean something is wrong.
    ASSERT_LE(handles.size(), 0xFFFEu);
  }
  EXPECT_EQ(WSAGetLastError(), WSAEMFILE);
  // The refusal must come exactly at the limit that start-up announced, neither earlier nor later.
  EXPECT_EQ(handles.size(), data_.iMaxSockets);

  const SOCKET first = *handles.begin();
  EXPECT_EQ(closesocket(first), 0);
  EXPECT_EQ(closesocket(first), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  char c;
  EXPECT_EQ(recv(first, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  const SOCKET again = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_NE(again, INVALID_SOCKET);
  EXPECT_EQ(handles.count(again), 0u) << "a closed handle came back at once";
}

TEST_F(Winsock, BindChecksItsArguments) {
  // Listens for the whole test, so its address and port serve as the pair already in use.
  Server taken;
  // Each failing row spoils one thing about a good bind. The full length is 16, the size of
  // sockaddr_in, so 8 is too short although the pointer is good. The non-local address comes from
  // a range reserved for documentation, so no machine should own it.
  const struct {
    const char* what;
    std::optional<sockaddr_in> addr;  // nullopt: a null pointer
    INT len;
    bool validHandle;
    INT error;  // 0: bound
  } rows[] = {
      {"any address, any port", AddressOf("0.0.0.0", 0), 16, true, 0},
      {"loopback, any port", AddressOf("127.0.0.1", 0), 16, true, 0},
      {"short length", AddressOf("0.0.0.0", 0), 8, true, WSAEFAULT},
      {"null address", std::nullopt, 16, true, WSAEFAULT},
      {"not a socket", AddressOf("0.0.0.0", 0), 16, false, WSAENOTSOCK},
      {"not a local address", AddressOf("192.0.2.1", 0), 16, true, WSAEADDRNOTAVAIL},
      {"a port in use", AddressOf(taken), 16, true, WSAEADDRINUSE},
  };
  for (const auto& r : rows) {
    const SOCKET s = r.validHandle ? socket(AF_INET, SOCK_STREAM, 0) : SOCKET{4321};
    const INT got = win16::bind(s, r.addr ? Raw(*r.addr) : nullptr, r.len);
    if (r.error == 0) {
      EXPECT_EQ(got, 0) << r.what << ": error " << WSAGetLastError();
      // The same address was good a moment ago, so WSAEINVAL here is about the socket, which
      // already has a local address.
      EXPECT_EQ(win16::bind(s, Raw(*r.addr), r.len), SOCKET_ERROR) << "bound twice: " << r.what;
      EXPECT_EQ(WSAGetLastError(), WSAEINVAL) << r.what;
    } else {
      EXPECT_EQ(got, SOCKET_ERROR) << r.what;
      EXPECT_EQ(WSAGetLastError(), r.error) << r.what;
    }
  }
  sockaddr_in otherFamily = AddressOf("0.0.0.0", 0);
  // AddressOf always fills in AF_INET, so another family has to be set by hand and is tested
  // outside the table.
  otherFamily.sin_family = 23;
  EXPECT_EQ(win16::bind(socket(AF_INET, SOCK_STREAM, 0), Raw(otherFamily), 16), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST_F(Winsock, InjectedBindFailureHoldsUntilCleared) {
  const sockaddr_in any = AddressOf("0.0.0.0", 0);
  win16::testing::FailBind(WSAEADDRINUSE);
  for (int i = 0; i < 2; ++i) {
    // A fresh socket each time rules out "already bound" as the reason for the failure.
    EXPECT_EQ(win16::bind(socket(AF_INET, SOCK_STREAM, 0), Raw(any), sizeof any), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  }
  win16::testing::FailBind(0);
  // The same address binds once the injection is cleared, so nothing else was in its way.
  EXPECT_EQ(win16::bind(socket(AF_INET, SOCK_STREAM, 0), Raw(any), sizeof any), 0);
}

// ---- Connecting --------------------------------------------------------------

TEST_F(Winsock, NonBlockingConnectPostsOneConnectEventWithItsOutcome) {
  const struct {
    const char* what;
    const char* listen;
    bool refuse;
    WORD error;
  } rows[] = {
      {"accepted", "127.0.0.1", false, 0},
      {"accepted on another loopback address", "127.0.0.3", false, 0},
      {"refused", "127.0.0.1", true, WSAECONNREFUSED},
  };
  for (const auto& r : rows) {
    g_events.clear();
    Server server({}, r.listen);
    // The server took a port first and then stopped listening on it, which gives an address where
    // a connect is refused.
    if (r.refuse) server.StopListening();
    const SOCKET s = SelectedSocket(kSaverEvents);
    const sockaddr_in to = AddressOf(server);
    EXPECT_EQ(connect(s, Raw(to), sizeof to), SOCKET_ERROR) << r.what;
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << r.what;

    ASSERT_TRUE(PumpUntilEvents(1)) << r.what;
    // The wait above ends at the first event; pumping on gives a wrong second one the chance to
    // show before the count is checked.
    PumpQuietly();
    ASSERT_EQ(g_events.size(), 1u) << r.what;
    EXPECT_EQ(g_events[0].hwnd, hwnd_);
    EXPECT_EQ(g_events[0].socket, s);
    EXPECT_EQ(g_events[0].event, FD_CONNECT);
    EXPECT_EQ(g_events[0].error, r.error) << r.what;

    if (r.refuse) {
      // A failed socket is not watched at all: a closed TCP socket polls as
      // hung up whatever it is asked, which would spin the loop.
      EXPECT_EQ(win16::testing::WatchedEvents(s), 0);
    } else {
      EXPECT_TRUE(server.WaitUntilAccepted(5000));
      // WSAEISCONN from a second connect shows that the first one finished on the socket itself,
      // not just in the message.
      EXPECT_EQ(connect(s, Raw(to), sizeof to), SOCKET_ERROR);
      EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
    }
  }
}

TEST_F(Winsock, ConnectWithoutTheConnectEventSelectedPostsNothing) {
  Server server;
  const SOCKET s = SelectedSocket(FD_READ);
  const sockaddr_in to = AddressOf(server);
  EXPECT_EQ(connect(s, Raw(to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_TRUE(server.WaitUntilAccepted(5000));
  // Pumping begins only after the server has accepted, so silence means the event was withheld,
  // not that the connect is still under way.
  PumpQuietly();
  EXPECT_TRUE(g_events.empty());
  // The connect did complete: data that arrives is reported.
  server.Then(Step::Send("x"));
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ(EventKinds(), std::vector<WORD>{FD_READ});
}

TEST_F(Winsock, BlockingConnectReportsItsOutcomeAtOnce) {
  Server open;
  Server closed;
  closed.StopListening();
  const sockaddr_in toOpen = AddressOf(open);
  const sockaddr_in toClosed = AddressOf(closed);

  // No events are selected on this socket, so it still blocks: connect waits and returns the
  // outcome itself, with no message.
  const SOCKET a = BoundSocket();
  EXPECT_EQ(connect(a, Raw(toOpen), sizeof toOpen), 0) << "error " << WSAGetLastError();
  EXPECT_TRUE(open.WaitUntilAccepted(5000));

  const SOCKET b = BoundSocket();
  EXPECT_EQ(connect(b, Raw(toClosed), sizeof toClosed), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  PumpQuietly();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(Winsock, ConnectRefusesBadAddressesAtOnceEvenWhenNonBlocking) {
  Server server;
  sockaddr_in otherFamily = AddressOf(server);
  otherFamily.sin_family = 23;
  // These addresses are refused before any connection is tried, so the error is immediate instead
  // of WSAEWOULDBLOCK. A length of 15 is just one byte short.
  const struct {
    const char* what;
    sockaddr_in addr;
    INT len;
    INT error;
  } rows[] = {
      {"short length", AddressOf(server), 15, WSAEFAULT},
      {"other family", otherFamily, 16, WSAEAFNOSUPPORT},
      {"any address", AddressOf("0.0.0.0", server.Port()), 16, WSAEADDRNOTAVAIL},
      {"port 0", AddressOf("127.0.0.1", 0), 16, WSAEADDRNOTAVAIL},
  };
  for (const auto& r : rows) {
    const SOCKET s = SelectedSocket(kSaverEvents);
    EXPECT_EQ(connect(s, Raw(r.addr), r.len), SOCKET_ERROR) << r.what;
    EXPECT_EQ(WSAGetLastError(), r.error) << r.what;
  }
  // A connect that never began must not post a connect event later either.
  PumpQuietly();
  EXPECT_TRUE(g_events.empty());
}

// ---- Sending -----------------------------------------------------------------

TEST_F(Winsock, SendPutsTheBytesOnTheWire) {
  Server server;
  const SOCKET s = ConnectedSocket(server, kSaverEvents);
  const std::string request = "GET /quotes.html\nContent-length: 0\n";
  EXPECT_EQ(send(s, request.data(), static_cast<INT>(request.size()), 0), static_cast<INT>(request.size()));
  // The bytes reach the server some time after send returns, and possibly in pieces, so the test
  // waits for the whole request before comparing.
  ASSERT_TRUE(server.WaitUntilReceived(request, 5000));
  EXPECT_EQ(server.Received(), request);
  // The length is signed, so a negative one must be refused and not taken as a huge size.
  EXPECT_EQ(send(s, request.data(), -1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// Without MSG_NOSIGNAL these sends would raise SIGPIPE, whose default action
// ends this test program.
TEST_F(Winsock, SendOnADeadConnectionFailsWithoutASignal) {
  Server refused;
  refused.StopListening();
  const SOCKET s = SelectedSocket(kSaverEvents);
  const sockaddr_in to = AddressOf(refused);
  EXPECT_EQ(connect(s, Raw(to), sizeof to), SOCKET_ERROR);
  ASSERT_TRUE(PumpUntilEvents(1));
  ASSERT_EQ(g_events[0].error, WSAECONNREFUSED);
  // Sent twice because the state has to last: a second send must not find the error already used
  // up.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(send(s, "GET /\n", 6, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  }
  char c;
  EXPECT_EQ(recv(s, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);

  // A connection the server reset: the kernel answers with a reset, then a
  // broken pipe.
  Server resetting({Step::Await("go"), Step::Reset()});
  // The refused connect is still on the record, and ConnectedSocket expects to find nothing there
  // but its own connect event.
  g_events.clear();
  const SOCKET r = ConnectedSocket(resetting, FD_READ);
  // These two bytes release the server's Await step, and the reset follows.
  EXPECT_EQ(send(r, "go", 2, 0), 2);
  ASSERT_TRUE(resetting.WaitUntilScriptDone(5000));
  // FD_CLOSE is not selected, so no message tells of the reset. The watch dropping to 0 is the
  // sign that the layer has noticed it.
  ASSERT_TRUE(Settle([r] { return win16::testing::WatchedEvents(r) == 0; }));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(send(r, "GET /\n", 6, 0), SOCKET_ERROR);
    const INT error = WSAGetLastError();
    EXPECT_TRUE(error == WSAECONNRESET || error == WSAESHUTDOWN) << error;
  }
}

// ---- Reading -----------------------------------------------------------------

TEST_F(Winsock, ReadEventsFollowTheBytesWaiting) {
  // Walks through the rule for read events: one is posted when bytes wait, and no other follows
  // until a recv, which lets the next one through if bytes are still there.
  Server server;
  const SOCKET s = ConnectedSocket(server, kSaverEvents);
  EXPECT_EQ(Waiting(s), 0u);
  ExpectWouldBlock(s);
  PumpQuietly();
  EXPECT_TRUE(g_events.empty()) << "a read event with nothing waiting";

  server.Then(Step::Send("0123456789"));
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ(g_events[0].event, FD_READ);
  EXPECT_EQ(g_events[0].socket, s);
  EXPECT_EQ(g_events[0].error, 0);
  EXPECT_EQ(Waiting(s), 10u);
  PumpQuietly();
  EXPECT_EQ(g_events.size(), 1u) << "no second read event before a recv";

  // Takes 4 of the 10 bytes. The 6 left are enough for a second read event, although the server
  // sends nothing new.
  EXPECT_EQ(Receive(s, 4), "0123");
  ASSERT_TRUE(PumpUntilEvents(2)) << "bytes still wait after a partial recv";
  EXPECT_EQ(g_events[1].event, FD_READ);
  EXPECT_EQ(Waiting(s), 6u);
  EXPECT_EQ(Receive(s, 100), "456789");
  // The recv that empties the socket also allows another event, but with nothing waiting none may
  // come.
  PumpQuietly();
  EXPECT_EQ(g_events.size(), 2u);
  EXPECT_EQ(Waiting(s), 0u);
  ExpectWouldBlock(s);

  // The end of the stream is FD_CLOSE's business, and it is not selected.
  server.Then(Step::Close());
  // The end arrives without a message here, so the test polls the watch instead of waiting for an
  // event.
  ASSERT_TRUE(Settle([s] { return win16::testing::WatchedEvents(s) == 0; }));
  EXPECT_EQ(EventKinds(), (std::vector<WORD>{FD_READ, FD_READ}));
  EXPECT_EQ(Waiting(s), 0u);
  char c;
  EXPECT_EQ(recv(s, &c, 1, 0), 0);  // the end of the stream
  // Nothing is left to wait for: the next wait runs out instead of returning.
  MSG msg;
  EXPECT_FALSE(win16::loop::NextMessage(&msg, 0, 0, 0, true, 200));
  EXPECT_EQ(win16::testing::WatchedEvents(s), 0);
  EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(Winsock, CloseEventReportsTheEndOnceAndOnlyAfterTheBytesAreRead) {
  // In the rows with data, the close has to wait for the reader. For "close after data" the record
  // is {FD_READ} while "abc" waits, and FD_CLOSE joins it only after those 3 bytes are read.
  const struct {
    const char* what;
    std::vector<Step> script;
    LONG events;
    std::vector<WORD> before;  // events before anything is read
    std::string bytes;         // what then waits
    std::vector<WORD> after;   // events once the bytes are read
    WORD closeError;
  } rows[] = {
      {"close", {Step::Close()}, FD_READ | FD_CLOSE, {FD_CLOSE}, "", {FD_CLOSE}, 0},
      {"reset", {Step::Reset()}, FD_READ | FD_CLOSE, {FD_CLOSE}, "", {FD_CLOSE}, WSAECONNRESET},
      {"close after data", {Step::Send("abc"), Step::Close()}, FD_READ | FD_CLOSE, {FD_READ}, "abc",
       {FD_READ, FD_CLOSE}, 0},
      {"close after data, read events only", {Step::Send("abc"), Step::Close()}, FD_READ, {FD_READ}, "abc",
       {FD_READ}, 0},
      {"close, close event only", {Step::Close()}, FD_CLOSE, {FD_CLOSE}, "", {FD_CLOSE}, 0},
  };
  for (const auto& r : rows) {
    g_events.clear();
    Server server;
    const SOCKET s = ConnectedSocket(server, r.events);
    // Scripted only after the connect, so that neither data nor a close can mix with the connect
    // event that ConnectedSocket checks.
    for (const Step& step : r.script) server.Then(step);
    ASSERT_TRUE(server.WaitUntilScriptDone(5000)) << r.what;
    ASSERT_TRUE(PumpUntilEvents(1)) << r.what;
    PumpQuietly();
    EXPECT_EQ(EventKinds(), r.before) << r.what;
    // Rows with no data have nothing to read, so their second list is not compared.
    if (!r.bytes.empty()) {
      EXPECT_EQ(Waiting(s), r.bytes.size()) << r.what;
      EXPECT_EQ(Receive(s, 100), r.bytes) << r.what;
      PumpQuietly();
      EXPECT_EQ(EventKinds(), r.after) << r.what;
    }
    EXPECT_EQ(win16::testing::WatchedEvents(s), 0) << r.what;
    // The record cannot be empty here, as the wait above demanded at least one event. The row
    // without FD_CLOSE ends with a read event and skips the error check.
    if (g_events.back().event == FD_CLOSE) {
      EXPECT_EQ(g_events.back().error, r.closeError) << r.what;
    }
    closesocket(s);
  }
}

TEST_F(Winsock, SelectingAgainReportsWhatWaitsAndZeroEventsCancels) {
  Server server;
  const SOCKET s = ConnectedSocket(server, kSaverEvents);
  ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, 0), 0);
  server.Then(Step::Send("hello"));
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  PumpQuietly();
  EXPECT_TRUE(g_events.empty()) << "events after they were cancelled";
  EXPECT_EQ(Waiting(s), 5u);

  // The 5 bytes came while nothing was selected. Selecting again must report them at once, without
  // new data from the server.
  ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, FD_READ), 0);
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ(EventKinds(), std::vector<WORD>{FD_READ});
  EXPECT_EQ(Receive(s, 5), "hello");
  // Cancelling left the socket non-blocking.
  ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, 0), 0);
  // Had cancelling made the socket blocking again, this recv would hang, as nothing is left to
  // read.
  ExpectWouldBlock(s);

  EXPECT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, 0x40), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(WSAAsyncSelect(999, hwnd_, kNetMessage, FD_READ), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Winsock, RecvLengthsAndFlags) {
  Server server({Step::Send("abcdef")});
  const SOCKET s = ConnectedSocket(server, FD_READ);
  ASSERT_TRUE(PumpUntilEvents(1));
  char buf[8] = {};
  EXPECT_EQ(recv(s, buf, 0, 0), 0);  // nothing asked, nothing taken
  EXPECT_EQ(recv(s, buf, -1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  const INT kPeek = 2;
  // A peek copies bytes without taking them: after looking at 3, all 6 still wait and the next
  // recv starts again at "a".
  EXPECT_EQ(recv(s, buf, 3, kPeek), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(Waiting(s), 6u);
  EXPECT_EQ(Receive(s, 8), "abcdef");
}

TEST_F(Winsock, InjectedRecvFailureTakesNothingAndHoldsUntilCleared) {
  Server server({Step::Send("abcdef")});
  const SOCKET s = ConnectedSocket(server, FD_READ);
  ASSERT_TRUE(PumpUntilEvents(1));
  win16::testing::FailRecv(WSAECONNABORTED);
  char buf[8] = {};
  for (int i = 0; i < 2; ++i) {
    WSASetLastError(0);
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNABORTED);
  }
  // The injected failure left the data alone, and counting the waiting bytes works while recv is
  // made to fail.
  EXPECT_EQ(Waiting(s), 6u);
  ASSERT_TRUE(PumpUntilEvents(2)) << "a failed recv lets the next read event through, as any recv";
  win16::testing::FailRecv(0);
  EXPECT_EQ(Receive(s, 8), "abcdef");
}

TEST_F(Winsock, IoctlSocketCountsAndSwitchesBlocking) {
  Server server;
  // Not selected, so the connect below blocks and returns 0 directly.
  const SOCKET s = BoundSocket();
  const sockaddr_in to = AddressOf(server);
  ASSERT_EQ(connect(s, Raw(to), sizeof to), 0);

  // Blocking until switched: a recv on the empty socket would wait here.
  win16::u_long on = 1;
  ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
  ExpectWouldBlock(s);

  ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kNetMessage, FD_READ), 0);
  server.Then(Step::Send("12345678"));
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ(Waiting(s), 8u);
  EXPECT_EQ(Receive(s, 3), "123");
  EXPECT_EQ(Waiting(s), 5u);

  // FIONBIO reads its argument as a switch, and 0 asks for blocking. That is refused while events
  // are selected.
  win16::u_long off = 0;
  EXPECT_EQ(ioctlsocket(s, FIONBIO, &off), SOCKET_ERROR) << "a selected socket must not block";
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

  const struct {
    const char* what;
    SOCKET s;
    LONG cmd;
    bool nullArg;
    INT error;
  } rows[] = {
      {"unknown command", s, 0x4004667D, false, WSAEINVAL},
      {"no argument", s, FIONREAD, true, WSAEFAULT},
      {"not a socket", 999, FIONREAD, false, WSAENOTSOCK},
  };
  for (const auto& r : rows) {
    win16::u_long arg = 0;
    EXPECT_EQ(ioctlsocket(r.s, r.cmd, r.nullArg ? nullptr : &arg), SOCKET_ERROR) << r.what;
    EXPECT_EQ(WSAGetLastError(), r.error) << r.what;
  }
}

// A server that never stops sending: the connection hands the program 64 MiB
// and then its stream ends, as if the server had closed it. No more read
// events come, nothing waits, the socket is no longer watched, and the
// server is told the connection is over.
struct EndlessRow {
  const char* name;
  LONG events;
  std::vector<WORD> after;  // the events once the limit is reached
};

// The same endless stream under two masks: the cut at the limit is announced by FD_CLOSE only
// where that event is selected.
const EndlessRow kEndless[] = {
    {"read events only", kSaverEvents, {}},
    {"read and close events", kSaverEvents | FD_CLOSE, {FD_CLOSE}},
};

// Joins the fixture to the rows, so each row runs as a test of its own with a new window and
// start-up.
class WinsockEndless : public Winsock, public ::testing::WithParamInterface<EndlessRow> {};

TEST_P(WinsockEndless, AConnectionHandsOverAtMost64MiB) {
  // 67,108,864 bytes, counted in 64 bits as the program's 16-bit INT could not hold it.
  constexpr uint64_t kLimit = 64ull * 1024 * 1024;
  const EndlessRow& row = GetParam();
  Server server;
  const SOCKET s = ConnectedSocket(server, row.events);
  // The text is 4106 bytes long, which does not divide the limit: 16344 copies make 67,108,464
  // bytes, so the cut falls 400 bytes into the next one.
  server.Then(Step::Endless(std::string(4096, 'x') + "\n<li>more\n"));
  std::vector<char> buf(32767);  // the most one recv's 16-bit length asks for
  uint64_t total = 0;
  // Index of the first event not yet handled. The record is not cleared during the run, so this
  // marks how far the loop has got.
  size_t seen = 0;
  std::vector<WORD> others;  // the events besides the read events
  // Reads what each read event offers, as the saver does, until the events
  // stop for half a second or the limit has been passed.
  while (total <= kLimit && win16::testing::PumpUntil([&] { return g_events.size() > seen; }, 500)) {
    for (; seen < g_events.size(); ++seen) {
      if (g_events[seen].event != FD_READ) {
        others.push_back(g_events[seen].event);
        // An end forced by the limit carries an error, unlike a server's ordinary close, which
        // reports 0.
        EXPECT_EQ(g_events[seen].error, WSAECONNABORTED);
        continue;
      }
      // Reads only the count seen now, in pieces that fit the buffer: 70000 bytes would go as
      // 32767, 32767 and 4466 if each recv is filled.
      win16::u_long waiting = Waiting(s);
      while (waiting > 0) {
        const INT want = static_cast<INT>(std::min<win16::u_long>(waiting, static_cast<win16::u_long>(buf.size())));
        const INT got = recv(s, buf.data(), want, 0);
        // Without a byte taken the count would not shrink, so an end or an error has to leave the
        // loop.
        if (got <= 0) break;
        total += static_cast<uint64_t>(got);
        waiting -= static_cast<win16::u_long>(got);
      }
    }
  }
  // The outer loop goes on while the total equals the limit, so even one byte too many would be
  // read and fail this check.
  EXPECT_EQ(total, kLimit);
  EXPECT_EQ(others, row.after);
  EXPECT_EQ(win16::testing::WatchedEvents(s), 0);
  EXPECT_EQ(Waiting(s), 0u);
  char c;
  EXPECT_EQ(recv(s, &c, 1, 0), 0) << "the stream has ended for the program";
  EXPECT_TRUE(server.WaitUntilPeerClosed(5000));
  EXPECT_GT(server.EndlessSent(), kLimit) << "the server had more to send";
}

INSTANTIATE_TEST_SUITE_P(Events, WinsockEndless, ::testing::ValuesIn(kEndless), ByName());

TEST_F(Winsock, ClosingASocketStopsItsEvents) {
  Server server;
  const SOCKET s = ConnectedSocket(server, kSaverEvents);
  server.Then(Step::Send("late"));
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  // The bytes are already sent but nothing has been pumped since, so the close must also silence
  // an event that is on its way.
  EXPECT_EQ(closesocket(s), 0);
  PumpQuietly();
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(server.WaitUntilPeerClosed(5000));
}

// ---- Addresses and names -----------------------------------------------------

TEST_F(Winsock, InetAddrReadsDottedNumbersOnly) {
  using B = std::array<unsigned char, 4>;
  // With fewer than four parts, the last one fills the remaining bytes: 65535 is 255 * 256 + 255
  // and just fits two, while 65536 does not. A single part has all four, and 4294967296 is one
  // more than they hold.
  const struct {
    const char* text;
    std::optional<B> bytes;  // nullopt: INADDR_NONE
  } rows[] = {
      {"127.0.0.1", B{127, 0, 0, 1}},
      {"10.1.2.3", B{10, 1, 2, 3}},
      {"0.0.0.0", B{0, 0, 0, 0}},
      {"255.255.255.254", B{255, 255, 255, 254}},
      {"127.1", B{127, 0, 0, 1}},          // the last part fills the bytes left
      {"1.2.65535", B{1, 2, 255, 255}},
      {"0x7f.0.0.1", B{127, 0, 0, 1}},     // hexadecimal part
      {"010.0.0.1", B{8, 0, 0, 1}},        // octal part
      {"256.1.1.1", std::nullopt},
      {"1.2.3.256", std::nullopt},
      {"1.2.65536", std::nullopt},
      {"08.0.0.1", std::nullopt},          // not an octal digit
      {"", std::nullopt},
      {" ", std::nullopt},
      {"localhost", std::nullopt},
      {"1.2.3.4x", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..2.3", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"-1.2.3.4", std::nullopt},
      {"0x", std::nullopt},
      {"4294967296", std::nullopt},
  };
  for (const auto& r : rows) {
    const win16::u_long got = inet_addr(r.text);
    if (r.bytes) {
      EXPECT_EQ(Bytes(got), *r.bytes) << '"' << r.text << '"';
    } else {
      // INADDR_NONE has the same bits as four parts of 255, so that address cannot be told from a
      // failure; the highest good row therefore ends in 254.
      EXPECT_EQ(got, INADDR_NONE) << '"' << r.text << '"';
    }
  }
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

// A failed ASSERT leaves only this helper, not the test that called it, so callers check for null
// again before using h.
void ExpectWellFormed(const hostent* h, const char* what) {
  ASSERT_NE(h, nullptr) << what;
  EXPECT_EQ(h->h_addrtype, AF_INET) << what;
  EXPECT_EQ(h->h_length, 4) << what;
  ASSERT_NE(h->h_name, nullptr) << what;
  EXPECT_GT(std::strlen(h->h_name), 0u) << what;
  ASSERT_NE(h->h_aliases, nullptr) << what;
  ASSERT_NE(h->h_addr_list, nullptr) << what;
  ASSERT_NE(h->h_addr_list[0], nullptr) << what;
}

// Needs an entry that passed ExpectWellFormed. The list ends with a null pointer, and each address
// is four bytes in network order.
std::vector<std::array<unsigned char, 4>> AddressesOf(const hostent* h) {
  std::vector<std::array<unsigned char, 4>> out;
  for (char** p = h->h_addr_list; *p; ++p) {
    std::array<unsigned char, 4> b;
    std::memcpy(b.data(), *p, 4);
    out.push_back(b);
  }
  return out;
}

TEST_F(Winsock, GetHostByNameResolvesNamesAndDottedNumbers) {
  const std::array<unsigned char, 4> loopbackBytes{127, 0, 0, 1};
  for (const char* name : {"localhost", "127.0.0.1"}) {
    const hostent* h = gethostbyname(name);
    ExpectWellFormed(h, name);
    if (!h) continue;
    const auto addrs = AddressesOf(h);
    // Searches the list instead of comparing it whole, since a name may have further addresses.
    EXPECT_NE(std::find(addrs.begin(), addrs.end(), loopbackBytes), addrs.end()) << name;
  }

  const struct {
    const char* name;
    std::set<INT> errors;
  } misses[] = {
      {"", {WSAHOST_NOT_FOUND}},
      {nullptr, {WSAEFAULT}},
      // No resolver knows the .invalid domain; without one the answer is "try again".
      {"no-such-host.invalid", {WSAHOST_NOT_FOUND, WSANO_DATA, WSATRY_AGAIN}},
  };
  for (const auto& m : misses) {
    WSASetLastError(0);
    EXPECT_EQ(gethostbyname(m.name), nullptr) << (m.name ? m.name : "(null)");
    // Checks that the error is one of those the row allows; a set counts a value as 1 or 0.
    EXPECT_EQ(m.errors.count(WSAGetLastError()), 1u) << WSAGetLastError();
  }
}

TEST_F(Winsock, GetHostByAddrFindsOnlyAddressesWithAName) {
  const char known[4] = {127, 0, 0, 1};
  const hostent* h = gethostbyaddr(known, 4, AF_INET);
  ExpectWellFormed(h, "127.0.0.1");
  if (h) {
    // Unlike a lookup by name, this one must list exactly the address that was asked for.
    EXPECT_EQ(AddressesOf(h), (std::vector<std::array<unsigned char, 4>>{{127, 0, 0, 1}}));
    // The name it found resolves forward again.
    const std::string name = h->h_name;
    // The name was copied into a string first, because another lookup may overwrite the storage
    // that h points to.
    ExpectWellFormed(gethostbyname(name.c_str()), name.c_str());
  }

  const char unnamed[4] = {127, 0, 0, 2};  // not in this machine's hosts file
  // The rows for a short length and another family use the address that was just found, so only
  // the changed argument can be the cause.
  const struct {
    const char* what;
    const char* addr;
    INT len;
    INT type;
    INT error;
  } misses[] = {
      {"no name on record", unnamed, 4, AF_INET, WSAHOST_NOT_FOUND},
      {"short address", known, 3, AF_INET, WSAEFAULT},
      {"null address", nullptr, 4, AF_INET, WSAEFAULT},
      {"other family", known, 4, 23, WSAEAFNOSUPPORT},
  };
  for (const auto& m : misses) {
    WSASetLastError(0);
    EXPECT_EQ(gethostbyaddr(m.addr, m.len, m.type), nullptr) << m.what;
    const INT error = WSAGetLastError();
    // Without a name server to ask, a name not on record is only "try again".
    if (m.error == WSAHOST_NOT_FOUND && error == WSATRY_AGAIN) continue;
    EXPECT_EQ(error, m.error) << m.what;
  }
}

}  // namespace
