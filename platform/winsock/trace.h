// Internal: the fetch trace. With MARVISTO_TRACE=1 in the environment the
// socket layer writes one line on standard error for each step it sees of a
// connection: the lookup of the host and its result, the connect and its
// outcome, the request it sends, the bytes it receives, the answer's status
// line, whether the page's body end came, and how the connection ended.
// Without the variable nothing is written. The layer sees all of this on the
// wire, so the program's own code is the same with the trace on or off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/winsock/page_watch.h"

namespace win16::winsock::trace {

// The trace is on (MARVISTO_TRACE set to anything but "" or "0").
bool On();

// Lookups and what they found: `error` a WSA code (0 when found), the
// entry's name and addresses (network byte order, as is `addr`).
void LookingUpName(const char* name);
void FoundName(const char* name, int error, const std::vector<uint32_t>& addresses);
void LookingUpAddress(uint32_t addr);
void FoundAddress(uint32_t addr, int error, const std::string& name);
void Connecting(uint32_t addr, uint16_t port);  // network byte order
// A page that the page fetcher fetches, and a line it sent for the trace
// (a status line, a redirect, why the page did not come).
void Fetching(const char* address);
void Note(const std::string& text);
// A send of `len` bytes from `buf` gave `result` (bytes, or -1 with `error`).
void Sent(const char* buf, long len, long result, int error);

// One connection: how its connect ended and what arrives on it. Its end, or
// the socket's, closes its account with a line on the body end when a
// connected page never showed it.
class Stream {
 public:
  Stream() = default;
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The connect to `addr` and `port` (network byte order) ended with `error`
  // (0: connected).
  void ConnectOutcome(uint32_t addr, uint16_t port, int error);
  // A fetched page opened, or could not be opened (`error` a WSA code).
  void Opened();
  void OpenFailed(int error, const std::string& reason);
  void Received(const char* bytes, long n);
  void ReceiveFailed(int error);
  // The peer closed (`error` 0) or reset the connection.
  void Ended(int error);
  // The layer stopped reading: the connection handed over `limit` bytes.
  void Stopped(uint64_t limit);

 private:
  void Account();

  PageWatch page_;
  bool fetched_ = false;  // a page the page fetcher fetched, not a connection
  bool statusTold_ = false;
  bool connected_ = false;
  bool accounted_ = false;
};

// Whether the trace is on and where its lines go. Plain values outside the
// layer: lines may still be written while the program's statics are being
// destroyed (a connection's account at exit).
struct State {
  int on = -1;               // -1: MARVISTO_TRACE not read yet
  std::FILE* out = nullptr;  // nullptr: standard error
  bool anyLine = false;      // a line was written
};
extern State state;

}  // namespace win16::winsock::trace
