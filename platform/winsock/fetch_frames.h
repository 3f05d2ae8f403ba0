// Internal: the link between the socket layer and the page fetcher
// (marvisto-fetch), the program that fetches an https:// or file:// page in a
// process of its own. The fetcher writes frames on its standard output, a
// socket pair whose other end the program sees as the page's socket:
//
//   kind (1 byte) | payload length (4 bytes, big-endian) | payload
//
//   'O' open    the page answers (connected, or the file opened); no payload
//   'D' data    bytes of the page, one frame for each piece as it arrived
//   'F' failed  a WSA code (4 bytes, big-endian) and the reason in words;
//               before 'O' the page never opened, after it the page broke off
//   'N' note    a line for the fetch trace (a status line, a redirect)
//   'E' end     the whole page has come
//
// Nothing follows 'F' or 'E'. A link that closes without either, or a frame
// that breaks these rules, is a fetch that broke off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace win16::winsock::fetch {

// The most a page hands the program: 64 MiB, room for 32,767 items of the
// longest length kept with their tags. Past it the stream ends for the
// program, so a server that never stops sending costs a bounded amount of
// reading instead of a core for the whole run.
inline constexpr uint64_t kMaxStreamBytes = 64ull * 1024 * 1024;

enum class Kind : char { Open = 'O', Data = 'D', Failed = 'F', Note = 'N', End = 'E' };

// The largest payload a frame may carry; a longer one breaks the link.
inline constexpr size_t kMaxPayload = 1 << 20;

std::string Frame(Kind kind, const char* payload, size_t n);
std::string FailedFrame(int error, const std::string& reason);

// What the layer makes of the frames, in the order they came.
struct Event {
  enum class Type { Opened, OpenFailed, Note, Ended };
  Type type;
  int error = 0;     // OpenFailed and Ended: a WSA code (Ended: 0 for a whole page)
  std::string text;  // Note, and the reason of a failure
  bool operator==(const Event&) const = default;
};

// One fetch as the program's socket shows it: the pieces of the page waiting
// to be read, and the events its frames make.
class Stream {
 public:
  // Bytes from the link, cut anywhere.
  std::vector<Event> Take(const char* bytes, size_t n);
  // The link closed on the fetcher's side.
  std::vector<Event> Closed();

  // Bytes of the first waiting piece not yet read; a receive takes from it.
  size_t Waiting() const { return pieces_.empty() ? 0 : pieces_.front().size() - offset_; }
  // All bytes held, read or not.
  size_t Held() const { return held_; }
  size_t Read(char* buf, size_t len);
  bool Opened() const { return opened_; }
  // The end or a failure has been told: nothing more comes.
  bool Finished() const { return finished_; }

 private:
  void Broke(std::vector<Event>& events, const char* why);

  std::string partial_;  // an incomplete frame
  std::deque<std::string> pieces_;
  size_t offset_ = 0;
  size_t held_ = 0;
  bool opened_ = false;
  bool finished_ = false;
};

}  // namespace win16::winsock::fetch
