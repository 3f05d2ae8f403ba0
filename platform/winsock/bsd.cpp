// The real socket calls. Only this file sees the system headers.
#include "platform/winsock/bsd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace win16::winsock::bsd {

// Wraps the system's IPv4 stream sockets and name resolver in plain integers and small structs,
// and turns their failures into Windows Sockets codes. Calls that yield a number return a Result,
// with -1 and a code on failure; others return the bare code, 0 for success, and lookups carry it
// inside HostLookup. Addresses and ports pass through in network byte order. A connect still in
// progress is settled by polling for kPollOut and then reading TakePendingError. No state is kept
// between calls: each works on the descriptor it is given.
const short kPollIn = POLLIN;
const short kPollOut = POLLOUT;

namespace {

// The WSA codes this file produces; the public header of the layer has the
// same numbers but cannot be included next to the system headers.
namespace wsa {
constexpr int kIntr = 10004;
constexpr int kAccess = 10013;
constexpr int kFault = 10014;
constexpr int kInval = 10022;
constexpr int kMFile = 10024;
constexpr int kWouldBlock = 10035;
constexpr int kInProgress = 10036;
constexpr int kAlready = 10037;
constexpr int kNotSock = 10038;
constexpr int kDestAddrReq = 10039;
constexpr int kMsgSize = 10040;
constexpr int kProtoType = 10041;
constexpr int kNoProtoOpt = 10042;
constexpr int kProtoNoSupport = 10043;
constexpr int kSockTNoSupport = 10044;
constexpr int kOpNotSupp = 10045;
constexpr int kPfNoSupport = 10046;
constexpr int kAfNoSupport = 10047;
constexpr int kAddrInUse = 10048;
constexpr int kAddrNotAvail = 10049;
constexpr int kNetDown = 10050;
constexpr int kNetUnreach = 10051;
constexpr int kNetReset = 10052;
constexpr int kConnAborted = 10053;
constexpr int kConnReset = 10054;
constexpr int kNoBufs = 10055;
constexpr int kIsConn = 10056;
constexpr int kNotConn = 10057;
constexpr int kShutdown = 10058;
constexpr int kTimedOut = 10060;
constexpr int kConnRefused = 10061;
constexpr int kLoop = 10062;
constexpr int kNameTooLong = 10063;
constexpr int kHostDown = 10064;
constexpr int kHostUnreach = 10065;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;
constexpr int kNoRecovery = 11003;
constexpr int kNoData = 11004;
}  // namespace wsa

// Windows Sockets MSG_* bits.
constexpr int kMsgOob = 0x1;
constexpr int kMsgPeek = 0x2;
constexpr int kMsgDontRoute = 0x4;

Result Failure(int wsaError) { return {-1, wsaError}; }
// Must come straight after the failed call, before anything else can overwrite errno.
Result FromErrno() { return Failure(ErrorFromErrno(errno)); }

// Both values are stored as they come, without swapping: the caller has already put them in
// network byte order. Port 80 arrives as htons(80), which reads as 0x5000 on a little-endian
// machine.
sockaddr_in MakeAddress(uint32_t addr, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = port;
  sa.sin_addr.s_addr = addr;
  return sa;
}

// The two sets of flags are mapped bit by bit, as their values need not agree between platforms.
// An unknown bit refuses the whole call: 0x3 becomes MSG_OOB | MSG_PEEK, while 0x8 gives false and
// leaves *out untouched.
bool TranslateFlags(int flags, int* out) {
  if (flags & ~(kMsgOob | kMsgPeek | kMsgDontRoute)) return false;
  *out = 0;
  if (flags & kMsgOob) *out |= MSG_OOB;
  if (flags & kMsgPeek) *out |= MSG_PEEK;
  if (flags & kMsgDontRoute) *out |= MSG_DONTROUTE;
  return true;
}

// The resolver has an error numbering of its own, apart from errno, so its codes cannot go through
// ErrorFromErrno.
int ErrorFromResolver(int gai) {
  switch (gai) {
    case EAI_NONAME:
      return wsa::kHostNotFound;
    case EAI_AGAIN:
      return wsa::kTryAgain;
#ifdef EAI_NODATA
    // Not every C library defines this code and the next one, hence the guards around them.
    case EAI_NODATA:
      return wsa::kNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
      return wsa::kNoData;
#endif
    case EAI_MEMORY:
      return wsa::kNoBufs;
    case EAI_FAMILY:
      return wsa::kAfNoSupport;
    case EAI_SYSTEM:
      // Here the resolver leaves the true reason in errno, which has to be read before another
      // call changes it.
      return ErrorFromErrno(errno);
    default:
      return wsa::kNoRecovery;
  }
}

struct FreeAddrInfo {
  void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
};

}  // namespace

int ErrorFromErrno(int err) {
  switch (err) {
    // Zero stays zero, so TakePendingError can pass on a socket's "no error" unchanged.
    case 0:
      return 0;
    case EINTR:
      return wsa::kIntr;
    case EACCES:
    case EPERM:
      return wsa::kAccess;
    case EFAULT:
      return wsa::kFault;
    case EINVAL:
      return wsa::kInval;
    case EMFILE:
    case ENFILE:
      return wsa::kMFile;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where the two names share one value, as on Linux, a second case label for it would not
    // compile.
    case EWOULDBLOCK:
#endif
      return wsa::kWouldBlock;
    case EINPROGRESS:
      return wsa::kInProgress;
    case EALREADY:
      return wsa::kAlready;
    // A descriptor that is not open and one that is open but no socket are the same to the caller:
    // the handle names no socket.
    case EBADF:
    case ENOTSOCK:
      return wsa::kNotSock;
    case EDESTADDRREQ:
      return wsa::kDestAddrReq;
    case EMSGSIZE:
      return wsa::kMsgSize;
    case EPROTOTYPE:
      return wsa::kProtoType;
    case ENOPROTOOPT:
      return wsa::kNoProtoOpt;
    case EPROTONOSUPPORT:
      return wsa::kProtoNoSupport;
    case ESOCKTNOSUPPORT:
      return wsa::kSockTNoSupport;
    case EOPNOTSUPP:
      return wsa::kOpNotSupp;
    case EPFNOSUPPORT:
      return wsa::kPfNoSupport;
    case EAFNOSUPPORT:
      return wsa::kAfNoSupport;
    case EADDRINUSE:
      return wsa::kAddrInUse;
    case EADDRNOTAVAIL:
      return wsa::kAddrNotAvail;
    case ENETDOWN:
      return wsa::kNetDown;
    case ENETUNREACH:
      return wsa::kNetUnreach;
    case ENETRESET:
      return wsa::kNetReset;
    case ECONNABORTED:
      return wsa::kConnAborted;
    case ECONNRESET:
      return wsa::kConnReset;
    case ENOBUFS:
    case ENOMEM:
      return wsa::kNoBufs;
    case EISCONN:
      return wsa::kIsConn;
    case ENOTCONN:
      return wsa::kNotConn;
    // Writing to a connection that can no longer be written to gives EPIPE, reported here like a
    // send after shutdown.
    case EPIPE:
    case ESHUTDOWN:
      return wsa::kShutdown;
    case ETIMEDOUT:
      return wsa::kTimedOut;
    case ECONNREFUSED:
      return wsa::kConnRefused;
    case ELOOP:
      return wsa::kLoop;
    case ENAMETOOLONG:
      return wsa::kNameTooLong;
    case EHOSTDOWN:
      return wsa::kHostDown;
    case EHOSTUNREACH:
      return wsa::kHostUnreach;
    default:
      return wsa::kNetDown;  // the platform's "the network failed" catch-all
  }
}

Result OpenStream() {
  // SOCK_CLOEXEC keeps the socket from leaking into programs the process starts; set at creation,
  // it leaves no moment in which a fork and exec could inherit it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return FromErrno();
  return {fd, 0};
}

void Close(int fd) { ::close(fd); }

// Ends both directions but keeps the descriptor, so its number cannot be given to another socket
// until Close.
void Shutdown(int fd) { ::shutdown(fd, SHUT_RDWR); }

int Bind(int fd, uint32_t addr, uint16_t port) {
  const sockaddr_in sa = MakeAddress(addr, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return ErrorFromErrno(errno);
  return 0;
}

int SetNonBlocking(int fd, bool on) {
  // The present flags are read first so that the others survive the change; the second call is
  // skipped when the mode is already as wanted.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return ErrorFromErrno(errno);
  const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) != 0) return ErrorFromErrno(errno);
  return 0;
}

Connecting Connect(int fd, uint32_t addr, uint16_t port) {
  const sockaddr_in sa = MakeAddress(addr, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
    return {ConnectStart::Connected, 0};
  }
  // On a non-blocking socket this is the normal start and not a failure. The outcome comes later,
  // when the socket turns writable and TakePendingError is asked for it.
  if (errno == EINPROGRESS) return {ConnectStart::InProgress, 0};
  return {ConnectStart::Failed, ErrorFromErrno(errno)};
}

// Reading SO_ERROR also clears it, so the result of a connect can be fetched once; a second call
// would report 0. A failure of getsockopt itself comes back through the same return value.
int TakePendingError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return ErrorFromErrno(errno);
  return ErrorFromErrno(err);
}

Result Send(int fd, const char* buf, size_t len, int flags) {
  int sysFlags = 0;
  if (!TranslateFlags(flags, &sysFlags)) return Failure(wsa::kOpNotSupp);
  for (;;) {
    // Without MSG_NOSIGNAL a send on a broken connection raises SIGPIPE, which ends the process by
    // default. The count returned may be smaller than len, and the caller has to send the rest.
    const ssize_t n = ::send(fd, buf, len, sysFlags | MSG_NOSIGNAL);
    if (n >= 0) return {static_cast<long>(n), 0};
    // A signal that arrives before any byte has moved is no error of the socket, so the call is
    // simply made again.
    if (errno != EINTR) return FromErrno();
  }
}

Result Recv(int fd, char* buf, size_t len, int flags) {
  int sysFlags = 0;
  if (!TranslateFlags(flags, &sysFlags)) return Failure(wsa::kOpNotSupp);
  for (;;) {
    const ssize_t n = ::recv(fd, buf, len, sysFlags);
    // With a len above zero, a count of 0 means that the peer has closed its side, not that
    // nothing has arrived yet; that case is kWouldBlock on a non-blocking socket.
    if (n >= 0) return {static_cast<long>(n), 0};
    if (errno != EINTR) return FromErrno();
  }
}

Result BytesWaiting(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return FromErrno();
  return {n, 0};
}

// Waits until the resolver answers, which may take as long as its timeouts. The stream hint keeps
// it from listing each address once per socket type.
HostLookup ResolveName(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* raw = nullptr;
  const int gai = ::getaddrinfo(name.c_str(), nullptr, &hints, &raw);
  if (gai != 0) return {ErrorFromResolver(gai), {}, {}};
  // Taken over only after success, as a failed lookup leaves no list to free. From here on each
  // way out releases it.
  const std::unique_ptr<addrinfo, FreeAddrInfo> list(raw);

  HostLookup found;
  // The canonical name is set on the first entry of the list alone; the name asked for stands in
  // when there is none.
  found.name = (raw->ai_canonname && *raw->ai_canonname) ? raw->ai_canonname : name;
  for (const addrinfo* ai = raw; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in sa;
    // Copied out instead of read through a cast pointer, which keeps clear of alignment and
    // aliasing rules.
    std::memcpy(&sa, ai->ai_addr, sizeof sa);
    const uint32_t addr = sa.sin_addr.s_addr;
    // Repeated addresses are dropped while the resolver's order is kept, so the first one stays
    // the preferred one: A, B, A becomes A, B.
    if (std::find(found.addresses.begin(), found.addresses.end(), addr) == found.addresses.end()) {
      found.addresses.push_back(addr);
    }
  }
  if (found.addresses.empty()) found.error = wsa::kNoData;
  return found;
}

HostLookup ResolveAddress(uint32_t addr) {
  const sockaddr_in sa = MakeAddress(addr, 0);
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail; otherwise the resolver would hand back its
  // digits as if they were a host name.
  const int gai = ::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host,
                                nullptr, 0, NI_NAMEREQD);
  if (gai != 0) return {ErrorFromResolver(gai), {}, {}};
  return {0, host, {addr}};
}

}  // namespace win16::winsock::bsd
