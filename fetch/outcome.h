// What a failed fetch means to the program: the Windows Sockets code that its
// page socket reports (so that the program meets a failure it already knows:
// a host not found, a connection that failed), and the words the trace gives.
#pragma once

#include <curl/curl.h>

#include <string>

namespace marvisto::fetch {

// The Windows Sockets codes a fetch ends with; the layer's header has the same
// numbers but cannot be included next to the system's (libcurl's) headers.
namespace wsa {
inline constexpr int kNoBufs = 10055;           // WSAENOBUFS
inline constexpr int kConnAborted = 10053;      // WSAECONNABORTED
inline constexpr int kConnReset = 10054;        // WSAECONNRESET
inline constexpr int kTimedOut = 10060;         // WSAETIMEDOUT
inline constexpr int kConnRefused = 10061;      // WSAECONNREFUSED
inline constexpr int kHostNotFound = 11001;     // WSAHOST_NOT_FOUND
}  // namespace wsa

struct Outcome {
  int error;          // a WSA code
  const char* words;  // why, for the trace
};

// The outcome of a transfer that ended with `code` (not CURLE_OK).
Outcome OutcomeOf(CURLcode code);

// The trace's reason: the words, then what libcurl said when it said more.
std::string Reason(CURLcode code, const char* detail);

}  // namespace marvisto::fetch
