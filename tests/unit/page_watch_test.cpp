// The fetch trace's view of a page: the same body end and the same count of
// items as the scanner, however the page is cut into reads and receives, and
// the answer's first line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winsock/page_watch.h"
#include "tests/saver_state.h"

namespace {

using win16::winsock::trace::PageWatch;

// One read: the bytes that were waiting, taken in one or more receives.
using Read = std::vector<std::string>;

struct Seen {
  bool bodyEnd;
  uint64_t items;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{body end " << s.bodyEnd << ", items " << s.items << "}";
}

// The scanner takes each receive as one chunk.
Seen Scanned(const std::vector<Read>& reads) {
  // The scanner keeps its results in globals, done_reading and iQuoteCnt among them, so without
  // the reset a page would start with what the one before left there.
  ResetSaverState();
  for (const Read& read : reads) {
    for (const std::string& part : read) ScanChunk(part.data(), static_cast<INT>(part.size()));
  }
  return {done_reading != 0, static_cast<uint64_t>(iQuoteCnt)};
}

// The page in one chunk.
Seen ScannedWhole(const std::vector<Read>& reads) {
  std::string page;
  for (const Read& read : reads)
    for (const std::string& part : read) page += part;
  return Scanned({{page}});
}

// Feeds the receives in order; the grouping into reads is not passed on. The watch adds up over
// its calls, so each page needs a new one.
Seen Watched(const std::vector<Read>& reads, PageWatch& watch) {
  for (const Read& read : reads) {
    for (const std::string& part : read) watch.Take(part.data(), part.size());
  }
  return {watch.BodyEndSeen(), watch.Items()};
}

// A line feed ends a line when "<" follows it. In the row whose second read begins with a blank,
// "<li>a\n <li>b" is therefore one line with one item, and </BODY> is ended by the feed before
// "<x", which gives {true, 1}. A </BODY> with nothing after it is still open and does not count.
TEST(PageWatch, SeesTheBodyEndAndTheItemsAsTheScannerDoes) {
  struct Row {
    const char* what;
    // The row with a NUL gives its length, 11, because a plain literal would stop at the zero. The
    // literal with the high bytes is split before BODY because B is a hex digit and would be read
    // into the escape.
    std::vector<Read> reads;
    Seen want;
  } rows[] = {
      {"three items and a line after the body end",
       {{"<html>\n<li>a\n<li>b\n<li>c\n</BODY>\n</HTML>\n"}}, {true, 3}},
      {"the body end on the last line", {{"<li>a\n</BODY>"}}, {false, 1}},
      {"the body end in lower case", {{"<li>a\n</body>\n</html>"}}, {false, 1}},
      {"items in capitals", {{"<LI>a\n<LI>b\n</BODY>\n<x"}}, {true, 0}},
      {"CR LF line ends", {{"<li>a\r\n<li>b\r\n</BODY>\r\n</HTML>\r\n"}}, {true, 2}},
      {"a carriage return inside the tag is dropped", {{"<li>a\n</BO\rDY>\n<x"}}, {true, 1}},
      {"a line feed inside the tag is kept", {{"<li>a\n</BO\nDY>\n<x"}}, {false, 1}},
      {"an indented tag is no line", {{"<li>a\n  </BODY>\n<x"}}, {false, 1}},
      {"a read that ends at the line feed ends the line when the next begins with <",
       {{"<li>a\n"}, {"<li>b\n</BODY>\n<x"}}, {true, 2}},
      {"a read that ends at the line feed keeps it in the line when the next does not begin with <",
       {{"<li>a\n"}, {" <li>b\n</BODY>\n<x"}}, {true, 1}},
      {"every receive ends at a line feed", {{"<li>a\n", "<li>b\n", "</BODY>\n", "<x"}}, {true, 2}},
      {"a read that ends after the body end line's feed", {{"<li>a\n</BODY>\n"}, {"</HTML>"}}, {true, 1}},
      {"a NUL between the feed and the tag", {{"<li>a\n"}, {std::string("\0</BODY>\n<x", 11)}}, {false, 1}},
      {"high bytes in the tag are dropped", {{"<li>a\n</\xC3\x9C" "BODY>\n<x"}}, {true, 1}},
      {"nothing", {}, {false, 0}},
  };
  for (const Row& r : rows) {
    PageWatch watch;
    EXPECT_EQ(Watched(r.reads, watch), r.want) << r.what;
    EXPECT_EQ(Scanned(r.reads), r.want) << r.what << " (the scanner itself)";
    EXPECT_EQ(ScannedWhole(r.reads), r.want) << r.what << " (the page in one chunk)";
  }
}

// Random pages of the pieces that matter, cut at random into reads and
// receives: the watch, the scanner and the page in one chunk never disagree.
TEST(PageWatch, AgreesWithTheScannerOnRandomPagesAndCuts) {
  const std::vector<std::string> pieces = {"\n", "\n", "<", "<li>", "<LI>", "</BODY>", "</body>", "\r",
                                           "x",  " ",  std::string(1, '\0'), "\xFF", "\t", "</BOD"};
  // The fixed seed gives the same pages and cuts on each run, so the round number in a failure is
  // enough to find its page again.
  uint32_t state = 12345;
  const auto next = [&state](uint32_t n) {
    // Unsigned arithmetic wraps at 32 bits, as this generator needs. The result is taken from the
    // upper half because the low bits of such a sequence repeat after few steps. n must not be 0.
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string page;
    const uint32_t length = 1 + next(40);
    for (uint32_t i = 0; i < length; ++i) page += pieces[next(static_cast<uint32_t>(pieces.size()))];
    std::vector<Read> reads;
    size_t at = 0;
    while (at < page.size()) {
      Read read;
      const uint32_t parts = 1 + next(3);
      // The check of at keeps next from being called with 0 once the page is used up. A receive
      // takes at least 1 byte, so the outer loop ends.
      for (uint32_t p = 0; p < parts && at < page.size(); ++p) {
        const size_t n = 1 + next(static_cast<uint32_t>(page.size() - at));
        read.push_back(page.substr(at, n));
        at += n;
      }
      reads.push_back(read);
    }
    PageWatch watch;
    const Seen whole = ScannedWhole(reads);
    ASSERT_EQ(Watched(reads, watch), whole) << "round " << round;
    ASSERT_EQ(Scanned(reads), whole) << "round " << round;
  }
}

TEST(PageWatch, KnowsTheOpenLineAndTheTagsInAnotherLetterCase) {
  PageWatch watch;
  const std::string page = "<html>\n<LI>a\n<Li>b\n<li>c\n</body>\n</Body>\n</BODY>";
  watch.Take(page.data(), page.size());
  EXPECT_FALSE(watch.BodyEndSeen());
  EXPECT_TRUE(watch.OpenLineIsBodyEnd());
  EXPECT_EQ(watch.Items(), 1u);
  EXPECT_EQ(watch.OtherCaseItems(), 2u);
  EXPECT_EQ(watch.OtherCaseBodyEnds(), 2u);
  EXPECT_EQ(watch.Bytes(), page.size());
  // A line after it ends it: now the body end is seen and no line is open.
  EXPECT_TRUE(watch.Take("\n<", 2));
  EXPECT_TRUE(watch.BodyEndSeen());
  EXPECT_FALSE(watch.OpenLineIsBodyEnd());
  // The line still open is the "<" from the call before. These 10 bytes end it and then end a
  // second </BODY> line; the answer is false because the first one was already reported.
  EXPECT_FALSE(watch.Take("\n</BODY>\n<", 10)) << "only the first body end is news";
}

TEST(PageWatch, TakesTheAnswersFirstLine) {
  struct Row {
    std::vector<std::string> receives;
    // True once a line feed has come, and also for 300 letters without one, which are cut to
    // kFirstLineMax. Unlike the page's lines, this one ends at the feed whatever follows: "Server"
    // does not begin with "<".
    bool complete;
    std::string line;
  } rows[] = {
      {{"HTTP/1.1 400 Bad Request\r\nServer: x\r\n\r\n"}, true, "HTTP/1.1 400 Bad Request"},
      {{"HTTP/1.1 40", "0 Bad Request\r", "\nServer: x"}, true, "HTTP/1.1 400 Bad Request"},
      {{"<html>\n<li>a"}, true, "<html>"},
      {{"HTTP/1.1 200 OK"}, false, "HTTP/1.1 200 OK"},
      {{std::string(300, 'a')}, true, std::string(PageWatch::kFirstLineMax, 'a')},
      {{}, false, ""},
  };
  for (const Row& r : rows) {
    PageWatch watch;
    for (const std::string& part : r.receives) watch.Take(part.data(), part.size());
    EXPECT_EQ(watch.FirstLineComplete(), r.complete) << r.line;
    EXPECT_EQ(watch.FirstLine(), r.line);
  }
}

}  // namespace
