// Internal: the Windows Sockets layer's state and its watches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/win16.h"
#include "platform/winsock/fetch_frames.h"
#include "platform/winsock/trace.h"

namespace win16::winsock {

// The sockets, the start-ups and the last error of the Windows Sockets layer.
enum class Link { Fresh, Connecting, Connected, Failed };

// The most a connection hands the program (fetch_frames.h says why).
inline constexpr uint64_t kMaxStreamBytes = fetch::kMaxStreamBytes;

// The page fetcher of an https:// or file:// page: its process, and what its
// frames have brought.
struct FetchChild {
  int pid = -1;
  fetch::Stream stream;
  int endError = 0;  // how the page ended: 0 whole, else a WSA code
};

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
  // Set for a page fetched by the page fetcher: `fd` is then the layer's end
  // of the link, and the socket reads as the page's stream.
  std::unique_ptr<FetchChild> fetcher;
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
