/*
 * Builds the frames of the fetcher's link and turns the byte stream back into events and page
 * data. Take gathers bytes in partial_ until a frame is whole, queues data payloads in pieces_ and
 * reports the other kinds as events, while Read drains the queue. opened_ and finished_ hold the
 * link to its order: the open frame before data or end, and nothing after the finish.
 */
#include "platform/winsock/fetch_frames.h"

#include <algorithm>
#include <cstring>

#include "platform/winsock/api.h"

namespace win16::winsock::fetch {

namespace {

void PutWord(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the higher ones;
// 00 00 01 02 gives 258.
uint32_t GetWord(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

constexpr size_t kHeader = 5;

}  // namespace

std::string Frame(Kind kind, const char* payload, size_t n) {
  std::string out;
  out.reserve(kHeader + n);
  out += static_cast<char>(kind);
  PutWord(out, static_cast<uint32_t>(n));
  out.append(payload, n);
  return out;
}

std::string FailedFrame(int error, const std::string& reason) {
  std::string payload;
  PutWord(payload, static_cast<uint32_t>(error));
  payload += reason;
  return Frame(Kind::Failed, payload.data(), payload.size());
}

// Clearing partial_ invalidates the head and payload pointers in Take, which must return right
// after the call. Pieces already queued stay readable.
void Stream::Broke(std::vector<Event>& events, const char* why) {
  finished_ = true;
  partial_.clear();
  const Event::Type type = opened_ ? Event::Type::Ended : Event::Type::OpenFailed;
  events.push_back({type, WSAECONNABORTED, why});
}

std::vector<Event> Stream::Take(const char* bytes, size_t n) {
  std::vector<Event> events;
  if (finished_) return events;
  partial_.append(bytes, n);
  size_t at = 0;
  while (!finished_ && partial_.size() - at >= kHeader) {
    const char* head = partial_.data() + at;
    const size_t length = GetWord(head + 1);
    // Tested before the payload is awaited, so an oversized length cannot make partial_ grow while
    // Take waits for the rest.
    if (length > kMaxPayload) {
      Broke(events, "the page fetcher sent a frame too long");
      return events;
    }
    // The tail stays for the next call: a 'D' frame of length 3 with two bytes come is 7 of 8, so
    // it waits.
    if (partial_.size() - at < kHeader + length) break;
    const char* payload = head + kHeader;
    switch (static_cast<Kind>(head[0])) {
      case Kind::Open:
        if (opened_) {
          Broke(events, "the page fetcher opened the page twice");
          return events;
        }
        opened_ = true;
        events.push_back({Event::Type::Opened, 0, ""});
        break;
      case Kind::Data:
        if (!opened_) {
          Broke(events, "the page fetcher sent bytes before the page opened");
          return events;
        }
        // An empty piece at the front would make Waiting() report 0 while later pieces still hold
        // bytes.
        if (length > 0) {
          pieces_.emplace_back(payload, length);
          held_ += length;
        }
        break;
      case Kind::Failed: {
        if (length < 4) {
          Broke(events, "the page fetcher sent a failure without its code");
          return events;
        }
        int error = static_cast<int>(GetWord(payload));
        if (error == 0) error = WSAECONNABORTED;  // a failure is never "no error"
        finished_ = true;
        events.push_back({opened_ ? Event::Type::Ended : Event::Type::OpenFailed, error,
                          std::string(payload + 4, length - 4)});
        break;
      }
      case Kind::Note:
        events.push_back({Event::Type::Note, 0, std::string(payload, length)});
        break;
      case Kind::End:
        if (!opened_) {
          Broke(events, "the page fetcher ended a page that never opened");
          return events;
        }
        finished_ = true;
        events.push_back({Event::Type::Ended, 0, ""});
        break;
      default:
        Broke(events, "the page fetcher sent a frame of no known kind");
        return events;
    }
    at += kHeader + length;
  }
  // Erased once after the loop, because head and payload point into partial_ while frames are
  // handled.
  partial_.erase(0, at);
  if (finished_) partial_.clear();
  return events;
}

std::vector<Event> Stream::Closed() {
  std::vector<Event> events;
  if (!finished_) Broke(events, "the page fetcher ended before the page did");
  return events;
}

// Takes from one piece at most, even when more wait: a 10-byte piece read with len 4 gives 4, 4
// and then 2.
size_t Stream::Read(char* buf, size_t len) {
  if (pieces_.empty()) return 0;
  const std::string& piece = pieces_.front();
  const size_t n = std::min(len, piece.size() - offset_);
  std::memcpy(buf, piece.data() + offset_, n);
  offset_ += n;
  held_ -= n;
  if (offset_ == piece.size()) {
    pieces_.pop_front();
    offset_ = 0;
  }
  return n;
}

}  // namespace win16::winsock::fetch
