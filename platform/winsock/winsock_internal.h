// Internal: the Windows Sockets layer's state and its watches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/win16.h"
#include "platform/winsock/trace.h"

namespace win16::winsock {

// The sockets, the start-ups and the last error of the Windows Sockets layer.
enum class Link { Fresh, Connecting, Connected, Failed };

// The most a connection hands the program: 64 MiB, room for 32,767 items of
// the longest length kept with their tags. Past it the stream ends for the
// program, so a server that never stops sending costs a bounded amount of
// reading instead of a core for the whole run.
inline constexpr uint64_t kMaxStreamBytes = 64ull * 1024 * 1024;

struct Socket {
  int fd = -1;
  bool nonBlocking = false;
  // WSAAsyncSelect's target; events 0 means no notifications.
  HWND hwnd = 0;
  UINT message = 0;
  LONG events = 0;
  Link link = Link::Fresh;
  // A connect whose outcome the kernel reported at once; FD_CONNECT tells it.
  std::optional<int> earlyOutcome;
  bool readNoticed = false;  // FD_READ posted; quiet until the next recv
  bool endNoticed = false;   // end of stream seen; no more reading watch
  bool resetSeen = false;    // a call already took the reset from the kernel
  uint64_t delivered = 0;    // bytes recv has handed the program
  bool capped = false;       // kMaxStreamBytes delivered: nothing more is read
  int watchId = 0;
  short watched = 0;
  // The peer of the last connect and what arrives from it, while tracing.
  uint32_t peerAddr = 0;
  uint16_t peerPort = 0;
  std::unique_ptr<winsock::trace::Stream> trace;
};

struct State {
  std::map<SOCKET, Socket> sockets;
  SOCKET nextHandle = 1;
  int startups = 0;
  INT lastError = 0;
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();  // closes the sockets still open
};

}  // namespace win16::winsock
