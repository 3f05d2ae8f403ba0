// Internal: what the fetch trace learns from the bytes a connection delivers:
// the first line of the answer, and the page's lines as the page format cuts
// them. A line ends at a line feed directly followed by "<", wherever the
// receives cut the stream; carriage returns and other unprintable bytes are
// not part of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win16::winsock::trace {

class PageWatch {
 public:
  // Bytes one receive delivered. True when the body end was seen in them.
  bool Take(const char* bytes, size_t n);

  uint64_t Bytes() const { return bytes_; }
  // A line that begins with "</BODY>" has ended.
  bool BodyEndSeen() const { return bodyEnd_; }
  uint64_t Items() const { return items_; }  // ended lines that begin with "<li>"
  // Ended lines that begin with these tags in another letter case.
  uint64_t OtherCaseBodyEnds() const { return otherCaseBodyEnds_; }
  uint64_t OtherCaseItems() const { return otherCaseItems_; }
  // The line still open, which nothing has ended yet, begins with "</BODY>".
  bool OpenLineIsBodyEnd() const;

  // The answer's first line so far (carriage returns dropped); complete once
  // its line feed has come or it has kFirstLineMax characters.
  static constexpr size_t kFirstLineMax = 200;
  bool FirstLineComplete() const { return firstLineDone_; }
  const std::string& FirstLine() const { return firstLine_; }

 private:
  void Store(char c);
  void LineEnd();

  uint64_t bytes_ = 0;
  std::string head_;          // the first characters of the open line, up to 7
  bool pendingFeed_ = false;  // the last byte received was a line feed
  bool bodyEnd_ = false;
  uint64_t items_ = 0;
  uint64_t otherCaseBodyEnds_ = 0;
  uint64_t otherCaseItems_ = 0;
  std::string firstLine_;
  bool firstLineDone_ = false;
};

}  // namespace win16::winsock::trace
