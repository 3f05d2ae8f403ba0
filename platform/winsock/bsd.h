// Internal: the real BSD sockets under the Windows Sockets layer, behind plain
// types so that winsock.cpp never sees the system headers (their macros and
// names clash with the platform's). Addresses and ports are in network byte
// order; every error comes back already translated to a WSA code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win16::winsock::bsd {

// A count or descriptor, or a WSA code in `error` (then `value` is -1).
struct Result {
  long value = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

// poll(2) bits, for the loop's watches.
extern const short kPollIn;
extern const short kPollOut;

// A TCP/IPv4 stream socket, blocking, not inherited by child processes.
Result OpenStream();
void Close(int fd);
// Ends both directions of a connection; the descriptor stays open.
void Shutdown(int fd);

// 0 or a WSA code.
int Bind(int fd, uint32_t addr, uint16_t port);
int SetNonBlocking(int fd, bool on);

// The outcome of starting a connect. A non-blocking socket may still report
// the outcome at once (on loopback a refusal often does).
enum class ConnectStart { Connected, InProgress, Failed };
struct Connecting {
  ConnectStart state = ConnectStart::Failed;
  int error = 0;  // WSA code when Failed
};
Connecting Connect(int fd, uint32_t addr, uint16_t port);

// SO_ERROR as a WSA code (0: none); reading it clears it.
int TakePendingError(int fd);

// Flags are the Windows Sockets MSG_* bits (MSG_OOB 1, MSG_PEEK 2,
// MSG_DONTROUTE 4). A send never raises SIGPIPE.
Result Send(int fd, const char* buf, size_t len, int flags);
Result Recv(int fd, char* buf, size_t len, int flags);
Result BytesWaiting(int fd);

// Blocking name and address resolution, IPv4 only.
struct HostLookup {
  int error = 0;  // WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA ...
  std::string name;
  std::vector<uint32_t> addresses;  // network byte order, without repeats
};
HostLookup ResolveName(const std::string& name);
HostLookup ResolveAddress(uint32_t addr);

// errno as a WSA code.
int ErrorFromErrno(int err);

}  // namespace win16::winsock::bsd
