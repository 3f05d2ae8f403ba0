// Windows Sockets 1.1 over BSD sockets: TCP over IPv4, blocking until
// WSAAsyncSelect, then never blocking, with events posted through the loop.
//
// Implemented: start-up and clean-up, stream sockets, bind, connect (blocking
// or not), send, recv, ioctlsocket (FIONREAD, FIONBIO), inet_addr,
// gethostbyname, gethostbyaddr, WSAAsyncSelect with FD_CONNECT, FD_READ and
// FD_CLOSE, and (an extension) FetchPage, a socket that reads as the page at
// an https:// or file:// address, fetched by the page fetcher in a process of
// its own (fetch_frames.h). Not implemented: datagram sockets, listen/accept (so FD_ACCEPT
// never arises), FD_WRITE and FD_OOB (selecting them is allowed; they are
// never posted), select(), shutdown(), the asynchronous lookups.
//
// SOCKET values are handles into this file's table, never descriptors. A
// connection hands the program at most kMaxStreamBytes; then its stream ends.
// With MARVISTO_TRACE=1 each step is also told on standard error (trace.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/seams.h"
#include "platform/layer.h"
#include "platform/user/loop.h"
#include "platform/win16.h"
#include "platform/winsock/bsd.h"
#include "platform/winsock/dotted.h"
#include "platform/winsock/fetch_frames.h"
#include "platform/winsock/fetch_start.h"
#include "platform/winsock/trace.h"
#include "platform/winsock/winsock_internal.h"

namespace win16 {
namespace {

namespace bsd = winsock::bsd;
using winsock::Link;
using winsock::Socket;

constexpr WORD kVersion = 0x0101;  // 1.1: major in the low byte
constexpr size_t kMaxSockets = 256;
constexpr INT kMsgPeek = 2;  // MSG_PEEK
constexpr LONG kKnownEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

winsock::State& state() { return layer().winsock; }

INT Fail(INT code) {
  state().lastError = code;
  return SOCKET_ERROR;
}

SOCKET FailSocket(INT code) {
  state().lastError = code;
  return INVALID_SOCKET;
}

hostent* FailLookup(INT code) {
  state().lastError = code;
  return nullptr;
}

bool Started() {
  if (state().startups > 0) return true;
  state().lastError = WSANOTINITIALISED;
  return false;
}

// The socket behind `h`, or nullptr with the last error set.
Socket* Use(SOCKET h) {
  if (!Started()) return nullptr;
  const auto it = state().sockets.find(h);
  if (it == state().sockets.end()) {
    state().lastError = WSAENOTSOCK;
    return nullptr;
  }
  return &it->second;
}

Socket* Find(SOCKET h) {
  const auto it = state().sockets.find(h);
  return it == state().sockets.end() ? nullptr : &it->second;
}

// The next free handle, going round so that a closed handle is not handed out
// again at once (a message for the old socket may still be queued).
std::optional<SOCKET> NewHandle() {
  winsock::State& l = state();
  if (l.sockets.size() >= kMaxSockets) return std::nullopt;
  for (;;) {
    const SOCKET h = l.nextHandle;
    l.nextHandle = (h >= INVALID_SOCKET - 1) ? 1 : static_cast<SOCKET>(h + 1);
    if (!l.sockets.contains(h)) return h;
  }
}

// ---- Event delivery ----------------------------------------------------------

void Notify(SOCKET h, const Socket& s, LONG event, int error) {
  loop::Post(MSG{s.hwnd, s.message, h,
                 MAKELPARAM(static_cast<WORD>(event), static_cast<WORD>(error)), GetTickCount(),
                 {0, 0}});
}

void OnReady(SOCKET h);

// How much of a fetched page the layer holds before it stops reading the
// link: the fetcher then waits, and its page waits in the kernel and on the
// wire instead of in this program's memory.
constexpr size_t kFetchHeld = 256 * 1024;

// Points the socket's watch at what it is waiting for now. A socket that waits
// for nothing is not polled at all: a closed or never-connected TCP socket
// reports POLLHUP whatever it is asked, which would spin the loop.
void Rearm(SOCKET h, Socket& s) {
  short want = 0;
  if (s.fetcher) {
    if (s.events != 0 && !s.fetcher->stream.Finished() && !s.capped && s.fetcher->stream.Held() < kFetchHeld) {
      want = bsd::kPollIn;
    }
  } else if (s.events != 0) {
    if (s.link == Link::Connecting) {
      want = bsd::kPollOut;  // writable once the connect has its outcome
    } else if (s.link == Link::Connected && (s.events & (FD_READ | FD_CLOSE)) && !s.readNoticed &&
               !s.endNoticed && !s.capped) {
      want = bsd::kPollIn;
    }
  }
  if (want == s.watched) return;
  if (s.watchId == 0) {
    s.watchId = loop::Watch(s.fd, want, [h](short) { OnReady(h); });
  } else {
    loop::Modify(s.watchId, want);
  }
  s.watched = want;
}

void FinishConnect(SOCKET h, Socket& s) {
  const int error = s.earlyOutcome ? *s.earlyOutcome : bsd::TakePendingError(s.fd);
  s.earlyOutcome.reset();
  s.link = error == 0 ? Link::Connected : Link::Failed;
  if (s.trace) s.trace->ConnectOutcome(s.peerAddr, s.peerPort, error);
  if (s.events & FD_CONNECT) Notify(h, s, FD_CONNECT, error);
}

void NoticeReadable(SOCKET h, Socket& s) {
  const bsd::Result waiting = bsd::BytesWaiting(s.fd);
  if (waiting.ok() && waiting.value > 0) {
    if (s.events & FD_READ) Notify(h, s, FD_READ, 0);
    s.readNoticed = true;  // the end, if any, can be seen only once these are read
    return;
  }
  // Readable with nothing waiting: the peer closed or reset the connection.
  s.endNoticed = true;
  int error = s.resetSeen ? WSAECONNRESET : 0;
  if (s.events & FD_CLOSE) {
    if (const int pending = bsd::TakePendingError(s.fd); pending != 0) error = pending;
    Notify(h, s, FD_CLOSE, error);
  }
  if (s.trace) s.trace->Ended(error);
}

// A fetched page: what waits is told as a connection's bytes are, and its end
// once all of it has been read.
void NoticeFetched(SOCKET h, Socket& s) {
  if (s.link != Link::Connected || s.capped) return;
  winsock::fetch::Stream& stream = s.fetcher->stream;
  if (stream.Waiting() > 0) {
    if (!s.readNoticed && (s.events & FD_READ)) Notify(h, s, FD_READ, 0);
    s.readNoticed = true;
    return;
  }
  if (stream.Finished() && !s.endNoticed) {
    s.endNoticed = true;
    if (s.events & FD_CLOSE) Notify(h, s, FD_CLOSE, s.fetcher->endError);
    if (s.trace) s.trace->Ended(s.fetcher->endError);
  }
}

void StopFetcher(Socket& s) {
  if (s.fetcher && s.fetcher->pid > 0) {
    winsock::fetch::Stop(s.fetcher->pid);
    s.fetcher->pid = -1;
  }
}

void OnFetcherReady(SOCKET h, Socket& s) {
  winsock::fetch::Stream& stream = s.fetcher->stream;
  char buf[64 * 1024];
  const bsd::Result got = bsd::Recv(s.fd, buf, sizeof buf, 0);
  std::vector<winsock::fetch::Event> events;
  if (got.ok() && got.value > 0) events = stream.Take(buf, static_cast<size_t>(got.value));
  else if (got.ok() || got.error != WSAEWOULDBLOCK) events = stream.Closed();
  using Type = winsock::fetch::Event::Type;
  for (const winsock::fetch::Event& e : events) {
    switch (e.type) {
      case Type::Opened:
        s.link = Link::Connected;
        if (s.trace) s.trace->Opened();
        if (s.events & FD_CONNECT) Notify(h, s, FD_CONNECT, 0);
        break;
      case Type::OpenFailed:
        s.link = Link::Failed;
        if (s.trace) s.trace->OpenFailed(e.error, e.text);
        if (s.events & FD_CONNECT) Notify(h, s, FD_CONNECT, e.error);
        break;
      case Type::Note:
        winsock::trace::Note(e.text);
        break;
      case Type::Ended:
        s.fetcher->endError = e.error;
        if (e.error != 0 && !e.text.empty()) winsock::trace::Note(e.text);
        break;
    }
  }
  // Nothing more comes from a fetcher that has told its end.
  if (stream.Finished()) StopFetcher(s);
  NoticeFetched(h, s);
}

void OnReady(SOCKET h) {
  Socket* s = Find(h);
  if (!s) return;
  if (s->fetcher) {
    OnFetcherReady(h, *s);
  } else if (s->link == Link::Connecting) {
    FinishConnect(h, *s);
  } else if (s->link == Link::Connected) {
    NoticeReadable(h, *s);
  }
  Rearm(h, *s);
}

// The connection has handed over all it may: the stream ends for the
// program here, as if the peer had closed it, and the connection is shut so
// that the peer stops sending too.
void Cap(SOCKET h, Socket& s) {
  s.capped = true;
  bsd::Shutdown(s.fd);
  StopFetcher(s);
  if (s.events & FD_CLOSE) Notify(h, s, FD_CLOSE, WSAECONNABORTED);
  if (s.trace) s.trace->Stopped(winsock::kMaxStreamBytes);
  Rearm(h, s);
}

// What the program may still take from the connection.
size_t Allowance(const Socket& s) {
  return s.capped ? 0 : static_cast<size_t>(winsock::kMaxStreamBytes - s.delivered);
}

// A receive from a fetched page: from the piece that waits first.
INT ReceiveFetched(SOCKET h, Socket& s, char* buf, INT len, INT flags) {
  if (flags != 0) return Fail(WSAEOPNOTSUPP);  // nothing peeks at a page, and a page has no urgent bytes
  if (s.link != Link::Connected) return Fail(WSAENOTCONN);
  winsock::fetch::Stream& stream = s.fetcher->stream;
  if (stream.Waiting() == 0) {
    if (stream.Finished()) return 0;
    return Fail(WSAEWOULDBLOCK);
  }
  const size_t n = stream.Read(buf, std::min(static_cast<size_t>(len), Allowance(s)));
  if (s.trace) s.trace->Received(buf, static_cast<long>(n));
  s.delivered += n;
  if (Allowance(s) == 0) Cap(h, s);
  NoticeFetched(h, s);
  Rearm(h, s);
  return static_cast<INT>(n);
}

void CloseSocket(Socket& s) {
  if (s.watchId != 0) loop::Unwatch(s.watchId);
  StopFetcher(s);
  bsd::Close(s.fd);
}

void CloseAll() {
  for (auto& [h, s] : state().sockets) CloseSocket(s);
  state().sockets.clear();
}

// ---- Addresses ---------------------------------------------------------------

// The family, port and address of a caller's sockaddr_in, or an error code.
struct Endpoint {
  uint32_t addr = 0;  // network byte order
  uint16_t port = 0;  // network byte order
  INT error = 0;
};

Endpoint ReadEndpoint(const sockaddr* name, INT namelen) {
  if (!name || namelen < static_cast<INT>(sizeof(sockaddr_in))) return {0, 0, WSAEFAULT};
  sockaddr_in in;
  std::memcpy(&in, name, sizeof in);
  if (in.sin_family != AF_INET) return {0, 0, WSAEAFNOSUPPORT};
  return {in.sin_addr.s_addr, in.sin_port, 0};
}

// Failures that belong to the connection rather than to the call; they reach
// the application as FD_CONNECT's error, the way a slower network would.
bool IsConnectionFailure(int error) {
  return error == WSAECONNREFUSED || error == WSAENETUNREACH || error == WSAEHOSTUNREACH ||
         error == WSAETIMEDOUT || error == WSAECONNRESET;
}

// ---- Host entries ------------------------------------------------------------

// The per-thread entry that the lookups hand out; valid until the next lookup.
struct HostStorage {
  std::string name;
  std::vector<std::vector<char>> addresses;
  std::vector<char*> addressList;
  std::vector<char*> aliasList;
  hostent entry{};
};

thread_local HostStorage hostStorage;

hostent* Publish(const bsd::HostLookup& found) {
  HostStorage& st = hostStorage;
  st.name = found.name;
  st.addresses.clear();
  for (const uint32_t a : found.addresses) {
    std::vector<char> bytes(4);
    std::memcpy(bytes.data(), &a, 4);  // already in network byte order
    st.addresses.push_back(std::move(bytes));
  }
  st.addressList.clear();
  for (auto& bytes : st.addresses) st.addressList.push_back(bytes.data());
  st.addressList.push_back(nullptr);
  st.aliasList.assign(1, nullptr);
  st.entry = hostent{st.name.data(), st.aliasList.data(), AF_INET, 4, st.addressList.data()};
  return &st.entry;
}

hostent* PublishOrFail(const bsd::HostLookup& found) {
  return found.error != 0 ? FailLookup(static_cast<INT>(found.error)) : Publish(found);
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------

INT WSAStartup(WORD versionRequested, LPWSADATA data) {
  winsock::State& l = state();
  if (const int code = seams::Fails(seams::Call::WSAStartup)) return static_cast<INT>(code);
  const int major = versionRequested & 0xFF;
  const int minor = versionRequested >> 8;
  if (major < 1) return WSAVERNOTSUPPORTED;
  if (!data) return WSAEFAULT;
  *data = WSADATA{};
  data->wVersion = (major == 1 && minor < 1) ? versionRequested : kVersion;
  data->wHighVersion = kVersion;
  std::strcpy(data->szDescription, "Marvisto Windows Sockets 1.1 over BSD sockets");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = static_cast<u_short>(kMaxSockets);
  data->iMaxUdpDg = 0;  // no datagram sockets
  data->lpVendorInfo = nullptr;
  ++l.startups;
  return 0;
}

INT WSACleanup() {
  if (!Started()) return SOCKET_ERROR;
  // The last clean-up ends the layer and with it every socket still open.
  if (--state().startups == 0) CloseAll();
  return 0;
}

INT WSAGetLastError() { return state().lastError; }

void WSASetLastError(INT error) { state().lastError = error; }

// ---- Sockets -----------------------------------------------------------------

SOCKET socket(INT af, INT type, INT protocol) {
  if (!Started()) return INVALID_SOCKET;
  if (af != AF_INET) return FailSocket(WSAEAFNOSUPPORT);
  constexpr INT kTcp = 6;
  if (type != SOCK_STREAM || (protocol != 0 && protocol != kTcp)) {
    return FailSocket(WSAEPROTONOSUPPORT);
  }
  const auto handle = NewHandle();
  if (!handle) return FailSocket(WSAEMFILE);
  const bsd::Result opened = bsd::OpenStream();
  if (!opened.ok()) return FailSocket(static_cast<INT>(opened.error));
  Socket s;
  s.fd = static_cast<int>(opened.value);
  state().sockets.emplace(*handle, std::move(s));
  return *handle;
}

INT closesocket(SOCKET h) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  CloseSocket(*s);
  state().sockets.erase(h);
  return 0;
}

INT bind(SOCKET h, const sockaddr* name, INT namelen) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  if (const int error = seams::Fails(seams::Call::Bind)) return Fail(static_cast<INT>(error));
  if (s->fetcher) return Fail(WSAEINVAL);  // a fetched page has no local address to choose
  const Endpoint local = ReadEndpoint(name, namelen);
  if (local.error != 0) return Fail(local.error);
  if (const int error = bsd::Bind(s->fd, local.addr, local.port); error != 0) {
    return Fail(static_cast<INT>(error));
  }
  return 0;
}

INT connect(SOCKET h, const sockaddr* name, INT namelen) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  const Endpoint remote = ReadEndpoint(name, namelen);
  if (remote.error != 0) return Fail(remote.error);
  // Neither "any address" nor port 0 names a peer.
  if (remote.addr == INADDR_ANY || remote.port == 0) return Fail(WSAEADDRNOTAVAIL);
  if (s->fetcher) return Fail(s->link == Link::Connecting ? WSAEALREADY : WSAEISCONN);
  if (s->link == Link::Connecting) return Fail(WSAEALREADY);
  if (s->link == Link::Connected) return Fail(WSAEISCONN);

  if (winsock::trace::On()) {
    s->peerAddr = remote.addr;
    s->peerPort = remote.port;
    s->trace = std::make_unique<winsock::trace::Stream>();
    winsock::trace::Connecting(remote.addr, remote.port);
  }
  const bsd::Connecting started = bsd::Connect(s->fd, remote.addr, remote.port);
  if (s->trace && started.state == bsd::ConnectStart::Failed && !IsConnectionFailure(started.error)) {
    s->trace->ConnectOutcome(remote.addr, remote.port, started.error);
  }
  if (!s->nonBlocking && started.state != bsd::ConnectStart::InProgress) {
    if (started.state == bsd::ConnectStart::Connected) {
      if (s->trace) s->trace->ConnectOutcome(remote.addr, remote.port, 0);
      s->link = Link::Connected;
      Rearm(h, *s);
      return 0;
    }
    if (IsConnectionFailure(started.error)) {
      if (s->trace) s->trace->ConnectOutcome(remote.addr, remote.port, started.error);
      s->link = Link::Failed;
    }
    return Fail(static_cast<INT>(started.error));
  }

  switch (started.state) {
    case bsd::ConnectStart::InProgress:
      s->earlyOutcome.reset();
      break;
    case bsd::ConnectStart::Connected:
      s->earlyOutcome = 0;
      break;
    case bsd::ConnectStart::Failed:
      if (!IsConnectionFailure(started.error)) return Fail(static_cast<INT>(started.error));
      s->earlyOutcome = started.error;
      break;
  }
  s->link = Link::Connecting;
  // Nobody to tell: settle a known outcome now rather than wait for a select.
  if (s->events == 0 && s->earlyOutcome) {
    s->link = *s->earlyOutcome == 0 ? Link::Connected : Link::Failed;
    if (s->trace) s->trace->ConnectOutcome(remote.addr, remote.port, *s->earlyOutcome);
    s->earlyOutcome.reset();
  }
  Rearm(h, *s);
  return Fail(WSAEWOULDBLOCK);
}

INT send(SOCKET h, const char* buf, INT len, INT flags) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  if (len < 0) return Fail(WSAEINVAL);
  if (!buf && len > 0) return Fail(WSAEFAULT);
  // The fetcher makes a fetched page's request; nothing goes the other way.
  if (s->fetcher) return Fail(s->link == Link::Connected ? WSAESHUTDOWN : WSAENOTCONN);
  const bsd::Result sent = bsd::Send(s->fd, buf, static_cast<size_t>(len), flags);
  int error = sent.error;
  if (error == WSAECONNRESET) s->resetSeen = true;
  // The kernel says "broken pipe" both for a socket that never connected and
  // for one whose connection is gone; the platform tells the two apart.
  if (error == WSAESHUTDOWN && s->link != Link::Connected) error = WSAENOTCONN;
  if (s->trace) winsock::trace::Sent(buf, len, sent.ok() ? sent.value : -1, error);
  if (sent.ok()) return static_cast<INT>(sent.value);
  return Fail(static_cast<INT>(error));
}

INT recv(SOCKET h, char* buf, INT len, INT flags) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  // Any recv, even one that fails, lets the next FD_READ through.
  s->readNoticed = false;
  Rearm(h, *s);
  if (const int error = seams::Fails(seams::Call::Recv)) return Fail(static_cast<INT>(error));
  if (len < 0) return Fail(WSAEINVAL);
  if (!buf && len > 0) return Fail(WSAEFAULT);
  // A refused socket reads as an ended stream to the kernel; it never had one.
  if (s->link == Link::Failed) return Fail(WSAENOTCONN);
  // Past the connection's allowance the stream has ended for the program.
  if (len > 0 && Allowance(*s) == 0) return 0;
  if (s->fetcher) return ReceiveFetched(h, *s, buf, len, flags);
  const size_t want = std::min(static_cast<size_t>(len), Allowance(*s));
  const bsd::Result got = bsd::Recv(s->fd, buf, want, flags);
  if (s->trace) {
    if (got.ok()) s->trace->Received(buf, got.value);
    else s->trace->ReceiveFailed(got.error);
  }
  if (got.ok()) {
    if (!(flags & kMsgPeek)) {  // a peek takes nothing
      s->delivered += static_cast<uint64_t>(got.value);
      if (Allowance(*s) == 0) Cap(h, *s);
    }
    return static_cast<INT>(got.value);
  }
  if (got.error == WSAECONNRESET) s->resetSeen = true;
  return Fail(static_cast<INT>(got.error));
}

INT ioctlsocket(SOCKET h, LONG cmd, u_long* argp) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  if (!argp) return Fail(WSAEFAULT);
  if (cmd == FIONREAD && s->fetcher) {
    // One piece at a time, as it came: each read event takes one.
    *argp = static_cast<u_long>(std::min(s->fetcher->stream.Waiting(), Allowance(*s)));
    return 0;
  }
  if (cmd == FIONREAD) {
    const bsd::Result waiting = bsd::BytesWaiting(s->fd);
    if (!waiting.ok()) return Fail(static_cast<INT>(waiting.error));
    *argp = static_cast<u_long>(std::min(static_cast<size_t>(waiting.value), Allowance(*s)));
    return 0;
  }
  if (cmd == FIONBIO) {
    const bool on = *argp != 0;
    // A selected socket must not block: its events would stop coming.
    if (!on && s->events != 0) return Fail(WSAEINVAL);
    if (const int error = bsd::SetNonBlocking(s->fd, on); error != 0) return Fail(static_cast<INT>(error));
    s->nonBlocking = on;
    return 0;
  }
  return Fail(WSAEINVAL);
}

INT WSAAsyncSelect(SOCKET h, HWND hwnd, UINT msg, LONG events) {
  Socket* s = Use(h);
  if (!s) return SOCKET_ERROR;
  if ((events & ~kKnownEvents) != 0 || (events != 0 && hwnd == 0)) return Fail(WSAEINVAL);
  // The socket stays non-blocking even when events are cancelled.
  if (const int error = bsd::SetNonBlocking(s->fd, true); error != 0) return Fail(static_cast<INT>(error));
  s->nonBlocking = true;
  s->hwnd = hwnd;
  s->message = msg;
  s->events = events;
  // A new selection starts afresh: what is waiting now is reported again.
  s->readNoticed = false;
  s->endNoticed = false;
  Rearm(h, *s);
  if (s->fetcher) NoticeFetched(h, *s);
  return 0;
}

SOCKET FetchPage(const char* address) {
  if (!Started()) return INVALID_SOCKET;
  if (!address) return FailSocket(WSAEFAULT);
  const auto handle = NewHandle();
  if (!handle) return FailSocket(WSAEMFILE);
  if (winsock::trace::On()) winsock::trace::Fetching(address);
  const winsock::fetch::Started started = winsock::fetch::Start(address);
  if (started.fd < 0) {
    winsock::trace::Note("the page fetcher could not be started");
    return FailSocket(started.error);
  }
  Socket s;
  s.fd = started.fd;
  s.nonBlocking = true;
  s.link = Link::Connecting;
  s.fetcher = std::make_unique<winsock::FetchChild>();
  s.fetcher->pid = started.pid;
  if (winsock::trace::On()) s.trace = std::make_unique<winsock::trace::Stream>();
  state().sockets.emplace(*handle, std::move(s));
  return *handle;
}

// ---- Names and addresses -----------------------------------------------------

u_long inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  const auto parsed = winsock::ParseDotted(cp);
  return parsed ? htonl(*parsed) : INADDR_NONE;
}

hostent* gethostbyname(const char* name) {
  if (!Started()) return nullptr;
  if (!name) return FailLookup(WSAEFAULT);
  winsock::trace::LookingUpName(name);
  if (*name == '\0') {
    winsock::trace::FoundName(name, WSAHOST_NOT_FOUND, {});
    return FailLookup(WSAHOST_NOT_FOUND);
  }
  const bsd::HostLookup found = [&] {
    const loop::BlockingCall waiting;  // on the name server, for as long as it takes
    return bsd::ResolveName(name);
  }();
  winsock::trace::FoundName(name, found.error, found.addresses);
  return PublishOrFail(found);
}

hostent* gethostbyaddr(const char* addr, INT len, INT type) {
  if (!Started()) return nullptr;
  if (!addr || len != 4) return FailLookup(WSAEFAULT);
  if (type != AF_INET) return FailLookup(WSAEAFNOSUPPORT);
  uint32_t a = 0;
  std::memcpy(&a, addr, 4);
  winsock::trace::LookingUpAddress(a);
  const bsd::HostLookup found = [&] {
    const loop::BlockingCall waiting;
    return bsd::ResolveAddress(a);
  }();
  winsock::trace::FoundAddress(a, found.error, found.name);
  return PublishOrFail(found);
}

// ---- Start state -------------------------------------------------------------

namespace winsock {

State::~State() {
  for (auto& [h, socket] : sockets) {
    bsd::Close(socket.fd);
    if (socket.fetcher && socket.fetcher->pid > 0) fetch::Stop(socket.fetcher->pid);
  }
}

}  // namespace winsock
}  // namespace win16
