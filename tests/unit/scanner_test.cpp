// The page scanner: lines, items and the end of the body from chunks of page
// text, and the taking of a chunk from a real loopback socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "display/marvisto.h"
#include "display/settings.h"
#include "platform/testing.h"
#include "retrieval/network.h"
#include "retrieval/scanner.h"
#include "tests/saver_state.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"
#include "tests/unit/loopback_server.h"
#include "tests/table.h"

namespace {

using namespace std::string_literals;
using loopback::Server;
using loopback::Step;

// A scan of its own inside a case, to compare with the case's first: the
// scanner's globals as the program starts them, and the number to show.
void StartAnotherScan(INT quoteNum) {
  ResetSaverState();
  iCurQuoteNum = quoteNum;
}

// What a page leaves in the scanner.
struct Outcome {
  std::string quote;
  INT items = 0;
  INT found = 0;
  INT done = 0;
  std::string line;  // the unfinished last line, a line feed that waits for the next byte included
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{quote \"" << o.quote << "\", items " << o.items << ", found " << o.found << ", done " << o.done
            << ", line \"" << o.line << "\"}";
}

Outcome Observed() {
  std::string line(cur_input, static_cast<size_t>(cur_input_idx));
  if (lf_pending && line.size() < LINE_SIZE - 1) line += '\n';
  return {szQuote, iQuoteCnt, iCurQuoteFound, done_reading, line};
}

// Scans `page` as chunks that end before each of `cuts` (ascending).
void Feed(const std::string& page, const std::vector<size_t>& cuts) {
  size_t from = 0;
  for (const size_t cut : cuts) {
    ScanChunk(page.data() + from, static_cast<INT>(cut - from));
    from = cut;
  }
  ScanChunk(page.data() + from, static_cast<INT>(page.size() - from));
}

// Scans a page of any length in chunks of `step` bytes.
void FeedInPieces(const std::string& page, size_t step) {
  std::vector<size_t> cuts;
  for (size_t cut = step; cut < page.size(); cut += step) cuts.push_back(cut);
  Feed(page, cuts);
}

// Digits going round, so a cut-off copy shows where it was cut.
std::string Pattern(size_t n) {
  std::string p;
  for (size_t i = 0; i < n; ++i) p += static_cast<char>('0' + i % 10);
  return p;
}

const std::string kThree = "<li>first\n<li>second\n<li>third\n</BODY>\n<p>after</p>";

struct Page {
  const char* name;
  std::string page;
  std::vector<size_t> cuts;
  INT quoteNum;
  std::string quoteBefore;
  Outcome want;
};
const Page kPages[] = {
    {"a chunk that ends on an item's line feed still ends the line", "<li>one\n<li>two\n</BODY>\n<x>", {8}, 0, "",
     {"one", 2, 1, 1, "<x>"}},
    {"a line feed that ends a chunk stays in the line when the next begins with a blank",
     "<li>one\n <li>two\n</BODY>\n<x>", {8}, 0, "", {"one\n <li>two", 1, 1, 1, "<x>"}},
    {"a line feed that ends a chunk waits over empty chunks", "<li>one\n<li>two\n</BODY>\n<x>", {8, 8, 8}, 1, "",
     {"two", 2, 1, 1, "<x>"}},
    {"the body end line ended by the next chunk", "<li>one\n</BODY>\n</HTML>", {16}, 0, "",
     {"one", 1, 1, 1, "</HTML>"}},
    {"a line feed into a full line that ends a chunk is dropped, its end is still found",
     "<li>" + Pattern(1019) + "\nlost\n<li>next\n</BODY>\n<x>", {1024, 1029}, 1, "", {"next", 2, 1, 1, "<x>"}},
    {"three items, number 0", kThree, {}, 0, "", {"first", 3, 1, 1, "<p>after</p>"}},
    {"three items, number 2", kThree, {}, 2, "", {"third", 3, 1, 1, "<p>after</p>"}},
    {"three items, number 3 is past the last", kThree, {}, 3, "", {"first", 3, 0, 1, "<p>after</p>"}},
    {"the end of the body on the last line never ends", "<li>first\n<li>second\n<li>third\n</BODY>", {}, 0, "",
     {"first", 3, 1, 0, "</BODY>"}},
    {"a line feed as the page's last byte ends nothing", "<li>first\n<li>second\n</BODY>\n", {}, 1, "",
     {"second", 2, 1, 0, "</BODY>\n"}},
    {"CR LF line ends", "<li>first\r\n<li>second\r\n</BODY>\r\n</HTML>\r\n", {}, 1, "",
     {"second", 2, 1, 1, "</HTML>\n"}},
    {"tabs, controls, DEL and bytes 0x80-0xFF are dropped",
     "<li>one\ttwo \x80three\xFF \xE9t\xE9\x7F\x01\x1B!~\n</BODY>\n<x>", {}, 0, "",
     {"onetwo three t!~", 1, 1, 1, "<x>"}},
    {"NUL is dropped and a line feed before it ends nothing", "<li>a\0b\n\0<li>c\n</BODY>\n<x>"s, {}, 0, "",
     {"ab\n<li>c", 1, 1, 1, "<x>"}},
    {"an item over two source lines keeps its line feed and closing tags",
     "<li>first half\nsecond <i>half</i></li>\n</BODY>\n<x>", {}, 0, "",
     {"first half\nsecond <i>half</i></li>", 1, 1, 1, "<x>"}},
    {"a blank line after an item leaves a trailing line feed", "<li>first\n\n<li>second\n</BODY>\n<x>", {}, 0, "",
     {"first\n", 2, 1, 1, "<x>"}},
    {"a 1,100-character line keeps its first 1,023 and the next line is found",
     "<li>" + Pattern(1096) + "\n<li>next\n</BODY>\n<x>", {}, 0, "", {Pattern(1019), 2, 1, 1, "<x>"}},
    {"a line feed into a full line is dropped, its end is still found",
     "<li>" + Pattern(1019) + "\nlost\n<li>next\n</BODY>\n<x>", {}, 0, "", {Pattern(1019), 2, 1, 1, "<x>"}},
    {"a line feed ending a chunk takes the last place of the line",
     "<li>" + Pattern(1018) + "\nZ\n<li>next\n</BODY>\n<x>", {4 + 1018 + 1}, 0, "",
     {Pattern(1018) + "\n", 2, 1, 1, "<x>"}},
    {"the end of the body with no item keeps the earlier text", "<html>\n<p>nothing</p>\n</BODY> trailing\n</HTML>",
     {}, 0, "earlier", {"earlier", 0, 0, 1, "</HTML>"}},
    {"items after the end of the body in the same chunk", "<li>first\n</BODY>\n<li>second\n<li>third\n</HTML>",
     {}, 2, "", {"third", 3, 1, 1, "</HTML>"}},
    // Only the whole tags count: "<li" and "</BODY" begin other tags too.
    {"a line that only begins like an item is not one", "<link rel=\"up\">\n<li>real\n</BODY>\n<x>", {}, 0, "",
     {"real", 1, 1, 1, "<x>"}},
    {"a line that only begins like the body's end ends nothing", "<li>real\n</BODYGUARD>\n</BODY \n<x>", {}, 0, "",
     {"real", 1, 1, 0, "<x>"}},
    {"tags in other letter cases and an indented item are not recognised",
     "<LI>upper\n<Li>mixed\n<li>lower\n  <li>indented\n</body>\n</Body>\n<x>", {}, 0, "",
     {"lower\n  <li>indented", 1, 1, 0, "<x>"}},
    {"status and header lines fall into the first line",
     "HTTP/1.0 200 OK\nContent-type: text/html\n\n<li>first\n</BODY>\n<x>", {}, 0, "",
     {"first", 1, 1, 1, "<x>"}},
};

class ScanChunkPage : public ::testing::TestWithParam<Page> {};

TEST_P(ScanChunkPage, GivesItsOutcome) {
  const Page& r = GetParam();
  iCurQuoteNum = r.quoteNum;
  std::strcpy(szQuote, r.quoteBefore.c_str());
  Feed(r.page, r.cuts);
  EXPECT_EQ(Observed(), r.want);
  EXPECT_EQ(iCurQuoteNum, r.quoteNum);  // the rotation is not the scanner's business
}
INSTANTIATE_TEST_SUITE_P(PagesAndChunkings, ScanChunkPage, ::testing::ValuesIn(kPages), ByName());

struct Number {
  const char* name;
  INT quoteNum;
  Outcome want;
};
const Number kCutPageNumbers[] = {
    {"0", 0, {"Alphaone", 4, 1, 1, "</html>\n"}},
    {"1", 1, {"Beta  two\nsecond line</li>\n", 4, 1, 1, "</html>\n"}},
    {"3", 3, {"Delta", 4, 1, 1, "</html>\n"}},
    {"4", 4, {"Alphaone", 4, 0, 1, "</html>\n"}},
};

class ScanChunkCuts : public ::testing::TestWithParam<Number> {};

TEST_P(ScanChunkCuts, EveryCutGivesTheOneChunkResult) {
  const std::string page =
      "HTTP/1.0 200 OK\r\n\r\n<html><body>\r\n<li>Alpha\tone\r\n<li>Beta \xC3\xA9 two\r\nsecond line</li>\r\n\r\n"
      "<li>Gamma\r\n</BODY>\r\n<li>Delta\r\n</html>\r\n";
  const Number& c = GetParam();
  iCurQuoteNum = c.quoteNum;
  Feed(page, {});
  ASSERT_EQ(Observed(), c.want) << "in one chunk";
  int splits = 0;
  for (size_t i = 1; i < page.size(); ++i) {
    for (size_t j = i; j < page.size(); ++j) {
      StartAnotherScan(c.quoteNum);
      Feed(page, j == i ? std::vector<size_t>{i} : std::vector<size_t>{i, j});
      ASSERT_EQ(Observed(), c.want) << "cut at " << i << " and " << j;
      ++splits;
    }
  }
  EXPECT_GT(splits, 5000);
}
INSTANTIATE_TEST_SUITE_P(Numbers, ScanChunkCuts, ::testing::ValuesIn(kCutPageNumbers), ByName());

// Random pages of the pieces that matter, cut at random into chunks (empty
// ones and one-byte ones included): the scanner ends in the state of the page
// in one chunk, whatever the cuts.
TEST(ScanChunk, RandomPagesInRandomChunksGiveTheOneChunkState) {
  const std::vector<std::string> pieces = {"\n", "\n", "\n", "<", "<li>", "<li>", "item ", "</BODY>", "</body>",
                                           "\r", "x", " ", std::string(1, '\0'), "\xFF", "\t", "</BOD", "<LI>"};
  uint32_t state = 2027;
  const auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  int differentChunkings = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string page;
    const uint32_t length = 1 + next(60);
    for (uint32_t i = 0; i < length; ++i) page += pieces[next(static_cast<uint32_t>(pieces.size()))];
    const INT quoteNum = static_cast<INT>(next(6));
    StartAnotherScan(quoteNum);
    Feed(page, {});
    const Outcome whole = Observed();
    std::vector<size_t> cuts;
    for (uint32_t k = next(8); k > 0; --k) cuts.push_back(next(static_cast<uint32_t>(page.size() + 1)));
    std::sort(cuts.begin(), cuts.end());
    StartAnotherScan(quoteNum);
    Feed(page, cuts);
    ASSERT_EQ(Observed(), whole) << "round " << round << ", " << cuts.size() << " cuts";
    // A byte at a time, too.
    std::vector<size_t> everyByte;
    for (size_t at = 1; at < page.size(); ++at) everyByte.push_back(at);
    StartAnotherScan(quoteNum);
    Feed(page, everyByte);
    ASSERT_EQ(Observed(), whole) << "round " << round << ", a byte at a time";
    differentChunkings += cuts.empty() ? 0 : 1;
  }
  EXPECT_GT(differentChunkings, 3000);
}

// The count is 16-bit: item 32,767 still has its number, but a page with
// more items than that must not wrap the count round to 0 and to the wanted
// number again, nor let a later item pass for number 32,767, either of which
// would replace the quotation with a later item.
const Number kManyItemsNumbers[] = {
    {"5", 5, {"item 5", 32767, 1, 1, "<x>"}},
    {"32766", 32766, {"item 32766", 32767, 1, 1, "<x>"}},
    {"32767, the last the count holds", 32767, {"item 32767", 32767, 1, 1, "<x>"}},
    {"minus 32768, a stored 32768", -32768, {"item 0", 32767, 0, 1, "<x>"}},  // no item's number
};

// `n` items, then the end of the body.
std::string ManyItems(int n) {
  std::string page;
  for (int i = 0; i < n; ++i) page += "<li>item " + std::to_string(i) + "\n";
  return page + "</BODY>\n<x>";
}

class ScanChunkManyItems : public ::testing::TestWithParam<Number> {};

TEST_P(ScanChunkManyItems, ItemsBeyondWhatTheCountCanNumberAreNotCounted) {
  iCurQuoteNum = GetParam().quoteNum;
  FeedInPieces(ManyItems(70000), 30000);
  EXPECT_EQ(Observed(), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Numbers, ScanChunkManyItems, ::testing::ValuesIn(kManyItemsNumbers), ByName());

TEST(ScanChunk, OfExactly32768ItemsTheLastIsStillShown) {
  iCurQuoteNum = 32767;
  FeedInPieces(ManyItems(32768), 30000);
  EXPECT_EQ(Observed(), (Outcome{"item 32767", 32767, 1, 1, "<x>"}));
}

// ---- Taking a chunk from the socket -------------------------------------

int g_connects = 0;

// The connect event sends the request as the saver window would; read events
// are left alone so that each test takes its chunks itself.
LRESULT ConnectOnly(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NETWORK) {
    if (WSAGETSELECTEVENT(lParam) == FD_CONNECT) {
      ++g_connects;
      OnNetConnect();
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

win16::u_long Waiting() {
  win16::u_long n = 0;
  ioctlsocket(s, FIONREAD, &n);
  return n;
}

std::string StoredQuoteNumber() {
  char buf[40];
  GetPrivateProfileString(szAppName, szCurQuoteNum, "absent", buf, sizeof buf, szIniFile);
  return buf;
}

// A page of more than one scan's worth: short items, then a pad item sized
// so that `seam`, which begins with the pad item's line end, has its byte
// `at` first in the second part that a read event takes; then "</BODY>" and
// a last line. The pad item's number goes to `padNumber`, its text to `padText`.
std::string AcrossTheSeam(const std::string& seam, size_t at, int* padNumber, std::string* padText) {
  const size_t firstOfNext = static_cast<size_t>(MAX_CHUNK);
  std::string page = "<html>\n";
  int n = 0;
  while (page.size() + 60 + at < firstOfNext) page += "<li>Quote " + std::to_string(n++) + "\n";
  *padNumber = n;
  *padText = "Pad " + std::string(firstOfNext - at - page.size() - 8, 'p');
  page += "<li>" + *padText + seam + "</BODY>\n</HTML>\n";
  return page;
}

class ScanFromSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    g_connects = 0;
    hMainInstance = 1;
    LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
    WNDCLASS wc{};
    wc.lpfnWndProc = ConnectOnly;
    wc.lpszClassName = "Saver";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "Saver", "", WS_POPUP, 0, 0, 640, 480, 0, 0, 1, nullptr);
  }
  // Starts the fetch from `server` and takes its connect event.
  void Connect(const Server& server) {
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/quotes.html";
    s = GetQuotes(hwnd, address.c_str());
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(win16::testing::PumpUntil([] { return g_connects == 1; }, 5000));
  }
  // Waits, without taking anything, until all `n` bytes that the server sent
  // wait on the socket; they only have to cross the loopback device.
  static void AwaitWaiting(const Server& server, win16::u_long n) {
    ASSERT_TRUE(server.WaitUntilScriptDone(5000));
    for (int i = 0; i < 500 && Waiting() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Waiting(), n);
  }
  TempWindir dir;
  HWND hwnd = 0;
};

struct Seam {
  const char* name;
  std::string seam;
  size_t at;          // the byte of `seam` that begins the second part
  int show;           // the item to show, counted from the pad item
  std::string quote;  // its text; behind the pad item's text when `show` is 0
  int items;          // items counted from the pad item on
};
const Seam kSeams[] = {
    {"a line end split between the parts", "\n<li>Behind\n", 1, 1, "Behind", 2},
    {"a line feed ending the part, not followed by <", "\nmore</li>\n<li>Behind\n", 1, 0, "\nmore</li>", 2},
    {"two line feeds, the second ending the part", "\n\n<li>Behind\n", 2, 0, "\n", 2},
    {"a carriage return ending the part", "\r\n<li>Behind\n", 1, 1, "Behind", 2},
    {"a line end just inside the first part", "\n<li>Behind\n", 2, 1, "Behind", 2},
    {"the end of the body just behind the seam", "\n", 1, 0, "", 1},
    {"a full line whose line end is split", "\n<li>" + Pattern(1019) + "\n<li>Behind\n", 1025, 2, "Behind", 3},
};

class ScanFromSocketSeam : public ScanFromSocket, public ::testing::WithParamInterface<Seam> {};

TEST_P(ScanFromSocketSeam, AWaitingCountBeyondOneScanIsTakenInPartsLikeOneChunk) {
  const Seam& r = GetParam();
  int pad = 0;
  std::string padText;
  const std::string page = AcrossTheSeam(r.seam, r.at, &pad, &padText);
  ASSERT_EQ(page[MAX_CHUNK], (r.seam + "</BODY>")[r.at]);
  ASSERT_GT(page.size(), static_cast<size_t>(MAX_CHUNK));
  const INT quoteNum = static_cast<INT>(pad + r.show);
  iCurQuoteNum = quoteNum;
  Server server({Step::Await("Content-length: 0\n"), Step::Send(page)});
  Connect(server);
  AwaitWaiting(server, static_cast<win16::u_long>(page.size()));

  EXPECT_EQ(CheckNetwork(s), 0);
  const Outcome taken = Observed();
  EXPECT_EQ(Waiting(), 0u);  // this one read event took it all
  EXPECT_EQ(is_connected, 1);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
  EXPECT_EQ(taken, (Outcome{(r.show == 0 ? padText : "") + r.quote, static_cast<INT>(pad + r.items), 1, 1,
                            "</HTML>\n"}));

  StartAnotherScan(quoteNum);
  FeedInPieces(page, 1000);
  EXPECT_EQ(taken, Observed()) << "not the result of chunks that keep every line end";
}
INSTANTIATE_TEST_SUITE_P(Seams, ScanFromSocketSeam, ::testing::ValuesIn(kSeams), ByName());

struct FailedTake {
  const char* name;
  void (*inject)(int);
  int skip;  // the parts that are still taken
  std::string page;
  INT quoteNum;
  const char* text;
  Outcome failed;   // the scanner right after the failure, the text aside
  INT connected;    // is_connected then
  size_t left;      // the bytes still waiting then
  Outcome taken;    // after the next read event has taken the rest
};

std::vector<FailedTake> FailedTakes() {
  int pad = 0;
  std::string padText;
  const std::string big = AcrossTheSeam("\n<li>Behind\n", 1, &pad, &padText);
  const std::string small = "<li>Only\n</BODY>\n</HTML>\n";
  const Outcome smallTaken{"Only", 1, 1, 1, "</HTML>\n"};
  // A failure in the second part ends the read event after the first part:
  // the line feed that ended it waits, and the next read event's first byte
  // ends the pad item's line, as behind any chunk that ends on a line feed.
  const Outcome bigTaken{padText, static_cast<INT>(pad + 2), 1, 1, "</HTML>\n"};
  const Outcome bigFailed{"", static_cast<INT>(pad), 0, 0, "<li>" + padText + "\n"};
  const size_t bigLeft = big.size() - MAX_CHUNK;
  return {
      {"no block", win16::testing::FailGlobalAlloc, 0, small, 0, "Out of Memory", {}, 0, small.size(), smallTaken},
      {"no lock", win16::testing::FailGlobalLock, 0, small, 0, "Cannot lock Memory", {}, 0, small.size(),
       smallTaken},
      {"no block for the second part", win16::testing::FailGlobalAlloc, 1, big, static_cast<INT>(pad),
       "Out of Memory", bigFailed, 1, bigLeft, bigTaken},
      {"no lock for the second part", win16::testing::FailGlobalLock, 1, big, static_cast<INT>(pad),
       "Cannot lock Memory", bigFailed, 1, bigLeft, bigTaken},
  };
}

class ScanFromSocketFailedTake : public ScanFromSocket, public ::testing::WithParamInterface<FailedTake> {};

TEST_P(ScanFromSocketFailedTake, LeavesItsTextAndTheBytesNotTakenWaiting) {
  const FailedTake& r = GetParam();
  iCurQuoteNum = r.quoteNum;
  Server server({Step::Await("Content-length: 0\n"), Step::Send(r.page)});
  Connect(server);
  AwaitWaiting(server, static_cast<win16::u_long>(r.page.size()));
  std::strcpy(szQuote, "Earlier");

  r.inject(r.skip);
  EXPECT_EQ(CheckNetwork(s), 0);
  Outcome failed = r.failed;
  failed.quote = r.text;
  EXPECT_EQ(Observed(), failed);
  EXPECT_EQ(is_connected, r.connected);
  EXPECT_EQ(Waiting(), static_cast<win16::u_long>(r.left));
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);  // a block that could not be locked is freed too

  CheckNetwork(s);
  EXPECT_EQ(Observed(), r.taken);
  EXPECT_EQ(is_connected, 1);
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
}
INSTANTIATE_TEST_SUITE_P(Failures, ScanFromSocketFailedTake, ::testing::ValuesIn(FailedTakes()), ByName());

// A receive that fails because nothing can be taken now reports itself in
// szQuote; one that fails for any other reason has no effect on the scanner.
// Either way the bytes stay waiting for the next read event.
struct FailedReceive {
  const char* name;
  INT error;
  const char* quote;  // szQuote afterwards; it held "Earlier"
  INT connected;      // is_connected afterwards
};
const FailedReceive kFailedReceives[] = {
    {"would block", WSAEWOULDBLOCK, "SOCKET_ERROR", 0},   {"connection reset", WSAECONNRESET, "Earlier", 1},
    {"not connected", WSAENOTCONN, "Earlier", 1},         {"interrupted", WSAEINTR, "Earlier", 1},
    {"connection aborted", WSAECONNABORTED, "Earlier", 1},
};

class ScanFromSocketFailedReceive : public ScanFromSocket, public ::testing::WithParamInterface<FailedReceive> {};

TEST_P(ScanFromSocketFailedReceive, ReportsOnlyThatItWouldBlock) {
  const FailedReceive& r = GetParam();
  const std::string page = "<li>Only\n</BODY>\n</HTML>\n";
  Server server({Step::Await("Content-length: 0\n"), Step::Send(page)});
  Connect(server);
  AwaitWaiting(server, static_cast<win16::u_long>(page.size()));
  std::strcpy(szQuote, "Earlier");
  std::strcpy(cur_input, "<p>");
  cur_input_idx = 3;

  win16::testing::FailRecv(r.error);
  EXPECT_EQ(CheckNetwork(s), 0);
  EXPECT_EQ(Observed(), (Outcome{r.quote, 0, 0, 0, "<p>"}));
  EXPECT_EQ(is_connected, r.connected);
  EXPECT_EQ(Waiting(), static_cast<win16::u_long>(page.size()));
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);

  win16::testing::FailRecv(0);
  cur_input_idx = 0;
  OnNetRead();
  EXPECT_STREQ(szQuote, "Only");
  EXPECT_EQ(StoredQuoteNumber(), "1");
}
INSTANTIATE_TEST_SUITE_P(Errors, ScanFromSocketFailedReceive, ::testing::ValuesIn(kFailedReceives), ByName());

// One read event that takes a whole page: the rotation is settled and stored
// only when a "</BODY>" line has ended in it.
const std::string kThreeItems = "<li>a\n<li>b\n<li>c\n</BODY>\n</HTML>\n";
const std::string kNoItem = "<html>\n<p>no items</p>\n</BODY>\n</HTML>\n";

struct WholePage {
  const char* name;
  std::string page;
  INT quoteNum;
  const char* quote;   // szQuote afterwards; it held "Earlier"
  const char* stored;  // "Current Quote" afterwards
  INT numberAfter;     // iCurQuoteNum afterwards
};
const WholePage kWholePages[] = {
    {"three items, number 2", kThreeItems, 2, "c", "3", 3},
    {"three items, number 3 is past the last", kThreeItems, 3, "a", "1", 1},
    {"a page end with no item, number 0", kNoItem, 0, "Earlier", "1", 1},
    {"a page end with no item, number 4", kNoItem, 4, "Earlier", "1", 1},
    {"</BODY> on the very last line", "<li>a\n<li>b\n<li>c\n</BODY>", 1, "b", "absent", 1},
    {"</BODY> and a line feed end the page", "<li>a\n<li>b\n</BODY>\n", 0, "a", "absent", 0},
};

class ScanFromSocketWholePage : public ScanFromSocket, public ::testing::WithParamInterface<WholePage> {};

TEST_P(ScanFromSocketWholePage, AReadEventStoresTheNextNumberOnlyOnceThePageEndHasEnded) {
  const WholePage& r = GetParam();
  iCurQuoteNum = r.quoteNum;
  Server server({Step::Await("Content-length: 0\n"), Step::Send(r.page)});
  Connect(server);
  AwaitWaiting(server, static_cast<win16::u_long>(r.page.size()));
  std::strcpy(szQuote, "Earlier");

  OnNetRead();
  EXPECT_STREQ(szQuote, r.quote);
  EXPECT_EQ(StoredQuoteNumber(), r.stored);
  EXPECT_EQ(iCurQuoteNum, r.numberAfter);
  const bool settled = std::string(r.stored) != "absent";
  EXPECT_EQ(done_reading, settled ? 1 : 0);
  EXPECT_EQ(profile_written, settled ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Pages, ScanFromSocketWholePage, ::testing::ValuesIn(kWholePages), ByName());

TEST_F(ScanFromSocket, NothingToTakeGivesNoBytes) {
  Server server({Step::Await("Content-length: 0\n")});
  Connect(server);
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  std::strcpy(szQuote, "Earlier");
  OnNetRead();  // before the page
  EXPECT_STREQ(szQuote, "no bytes");
  EXPECT_EQ(is_connected, 0);
  EXPECT_EQ(StoredQuoteNumber(), "absent");

  const std::string page = "<li>Only\n</BODY>\n</HTML>\n";
  server.Then(Step::Send(page));
  AwaitWaiting(server, static_cast<win16::u_long>(page.size()));
  OnNetRead();
  EXPECT_STREQ(szQuote, "Only");
  EXPECT_EQ(StoredQuoteNumber(), "1");

  // After the end of the body the text replaces the quotation for good, and
  // the rotation is not settled again.
  OnNetRead();
  EXPECT_STREQ(szQuote, "no bytes");
  EXPECT_EQ(done_reading, 1);
  EXPECT_EQ(iCurQuoteNum, 1);
  EXPECT_EQ(StoredQuoteNumber(), "1");
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);

  // A socket whose count cannot be learned.
  closesocket(s);
  std::strcpy(szQuote, "Earlier");
  EXPECT_EQ(CheckNetwork(s), 0);
  EXPECT_STREQ(szQuote, "no bytes");
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
}

}  // namespace
