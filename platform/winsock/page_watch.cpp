/*
 * Scans a received byte stream for its first line, for list items and for the body end. Take runs
 * two separate passes, one filling firstLine_ and one cutting lines through Store and LineEnd.
 * Only the open line's first seven characters are kept, enough to tell either tag.
 */
#include "platform/winsock/page_watch.h"

#include <cctype>
#include <string_view>

namespace win16::winsock::trace {
namespace {

constexpr std::string_view kBodyEnd = "</BODY>";
constexpr std::string_view kItem = "<li>";

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

bool PageWatch::Take(const char* bytes, size_t n) {
  const bool before = bodyEnd_;
  for (size_t i = 0; i < n && !firstLineDone_; ++i) {
    const char c = bytes[i];
    // With 200 characters stored, the next byte completes the line and is itself left out.
    if (c == '\n' || firstLine_.size() >= kFirstLineMax) {
      firstLineDone_ = true;
    } else if (c != '\r') {
      firstLine_ += c;
    }
  }
  bytes_ += n;
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    // A feed that ended the last receive is settled by this byte, which is then handled as usual:
    // a feed, then "<li>" in the next receive, ends the old line and opens a new one with '<'.
    if (pendingFeed_) {
      pendingFeed_ = false;
      if (c == '<') LineEnd();
      else Store('\n');
    }
    if (c == '\n') {
      if (i + 1 == n) pendingFeed_ = true;  // the next receive decides
      else if (bytes[i + 1] == '<') LineEnd();
      else Store('\n');
    } else if (Printable(static_cast<unsigned char>(c))) {
      Store(c);
    }
  }
  return bodyEnd_ && !before;
}

// A page that stops at "</BODY>" and a line feed still counts as open, since that feed waits in
// pendingFeed_.
bool PageWatch::OpenLineIsBodyEnd() const { return head_ == kBodyEnd; }

void PageWatch::Store(char c) {
  if (head_.size() < kBodyEnd.size()) head_ += c;
}

void PageWatch::LineEnd() {
  const std::string_view head = head_;
  if (head == kBodyEnd) bodyEnd_ = true;
  else if (SameLetters(head, kBodyEnd)) ++otherCaseBodyEnds_;
  if (head.starts_with(kItem)) ++items_;
  else if (head.size() >= kItem.size() && SameLetters(head.substr(0, kItem.size()), kItem)) ++otherCaseItems_;
  head_.clear();
}

}  // namespace win16::winsock::trace
