// Whole page fetches over real loopback connections: a window that hands the
// network events to the scanner as the saver window does, a server that
// sends the page in chunks and closes, and the settings file afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
#include "shell/skeleton.h"
#include "tests/integration/burst_page.h"
#include "tests/saver_state.h"
#include "tests/temp_windir.h"
#include "tests/unit/loopback_server.h"
#include "tests/table.h"

namespace {

using loopback::Server;
using loopback::Step;
using win16::testing::LiveGlobalBlocks;
using win16::testing::PumpPending;
using win16::testing::PumpUntil;

std::vector<WORD> g_connectErrors;           // one per connect event
std::vector<win16::u_long> g_waitingAtRead;  // bytes waiting when each read event came

LRESULT SaverLike(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NETWORK) {
    const WORD event = WSAGETSELECTEVENT(lParam);
    if (event == FD_READ) {
      win16::u_long n = 0;
      ioctlsocket(s, FIONREAD, &n);
      g_waitingAtRead.push_back(n);
      OnNetRead();
    } else if (event == FD_CONNECT) {
      g_connectErrors.push_back(WSAGETSELECTERROR(lParam));
      OnNetConnect();
    }
    is_connected = 1;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The unfinished last line, a line feed that waits for the next byte included.
std::string Line() {
  std::string line(cur_input, static_cast<size_t>(cur_input_idx));
  if (lf_pending && line.size() < LINE_SIZE - 1) line += '\n';
  return line;
}

struct Outcome {
  std::string quote;
  INT items = 0;
  INT found = 0;
  INT done = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{quote \"" << o.quote << "\", items " << o.items << ", found " << o.found << ", done " << o.done
            << "}";
}

Outcome Observed() { return {szQuote, iQuoteCnt, iCurQuoteFound, done_reading}; }

// A scan of its own inside a case, to compare with the case's run: the
// scanner's globals at their start values.
void StartAnotherScan() { ResetSaverState(); }

// Cut points of about `size` bytes that never fall behind a line feed, so no
// chunk boundary separates a line feed from the "<" after it.
std::vector<std::string> Pieces(const std::string& page, size_t size) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (from < page.size()) {
    size_t to = from + size;
    while (to < page.size() && page[to - 1] == '\n') ++to;
    if (to > page.size()) to = page.size();
    pieces.push_back(page.substr(from, to - from));
    from = to;
  }
  return pieces;
}

// Waits for the request, sends `page` in pieces with pauses, then closes.
std::vector<Step> ChunkedPage(const std::string& page, size_t size, int pauseMs) {
  std::vector<Step> script{Step::Await("Content-length: 0\n")};
  for (const std::string& piece : Pieces(page, size)) {
    if (script.size() > 1) script.push_back(Step::Pause(pauseMs));
    script.push_back(Step::Send(piece));
  }
  script.push_back(Step::Close());
  return script;
}

class ScanRun : public ::testing::Test {
 protected:
  // What a start of the saver does before its window asks for the page: the
  // settings read from the file.
  void StartProgram() {
    g_connectErrors.clear();
    g_waitingAtRead.clear();
    hMainInstance = 1;
    LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
    GetIniSettings();
    WNDCLASS wc{};
    wc.lpfnWndProc = SaverLike;
    wc.lpszClassName = "Saver";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "Saver", "", WS_POPUP, 0, 0, 640, 480, 0, 0, 1, nullptr);
  }
  void Fetch(uint16_t port) {
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/quotes.html";
    s = GetQuotes(hwnd, address.c_str());
    ASSERT_NE(s, INVALID_SOCKET);
  }
  // Runs the message loop until the page's unfinished last line is in the
  // scanner, so every byte has been scanned; then, once the server has
  // closed, lets the end of the stream be noticed, which is no read event.
  static void TakePage(const Server& server, const std::string& lastLine) {
    ASSERT_TRUE(PumpUntil([&] { return Line() == lastLine; }, 5000)) << "the scanner holds \"" << Line() << '"';
    ASSERT_TRUE(server.WaitUntilScriptDone(5000));
    PumpPending();
  }
  // Sends `pieces` one at a time, each the one read event of its own: the
  // next goes once the window has taken the one before; then closes.
  static void InLockstep(Server& server, const std::vector<std::string>& pieces) {
    ASSERT_TRUE(PumpUntil([] { return !g_connectErrors.empty(); }, 5000));
    ASSERT_TRUE(server.WaitUntilReceived("Content-length: 0\n", 5000));
    for (const std::string& piece : pieces) {
      const size_t reads = g_waitingAtRead.size();
      server.Then(Step::Send(piece));
      // Not a message is taken until the whole piece waits on the socket.
      win16::u_long waiting = 0;
      for (int i = 0; i < 500000 && waiting < piece.size(); ++i) {
        if (i > 1000) std::this_thread::sleep_for(std::chrono::microseconds(10));
        ioctlsocket(s, FIONREAD, &waiting);
      }
      ASSERT_EQ(waiting, piece.size());
      ASSERT_TRUE(PumpUntil([&] { return g_waitingAtRead.size() > reads; }, 5000));
    }
    server.Then(Step::Close());
    ASSERT_TRUE(server.WaitUntilScriptDone(5000));
    PumpPending();
  }
  static std::string Stored() {
    char buf[40];
    GetPrivateProfileString(szAppName, szCurQuoteNum, "absent", buf, sizeof buf, szIniFile);
    return buf;
  }
  TempWindir dir;
  HWND hwnd = 0;
};

// Successive runs, each started with the number the run before stored.
struct Start {
  const char* name;
  const char* storedBefore;  // "absent": no number stored
  const char* quote;
  const char* storedAfter;
  size_t chunk;  // bytes per send
};
const Start kStarts[] = {
    {"the first", "absent", "Alpha", "1", 5},
    {"the second", "1", "Beta, in two\nsource lines</li>", "2", 11},
    {"the third", "2", "Gamma", "3", 17},
    {"the fourth wraps to the first item", "3", "Alpha", "1", 23},  // no item 3: item 0 is shown and 1 stored
};

class ScanRunInTurn : public ScanRun, public ::testing::WithParamInterface<Start> {};

TEST_P(ScanRunInTurn, ShowsTheItemAndStoresTheNextNumber) {
  const std::string page =
      "<html><head><title>Quotes</title></head>\n<body>\n<ul>\n<li>Alpha\n<li>Beta, in two\nsource lines</li>\n"
      "<li>Gamma\n</ul>\n</BODY>\n</HTML>\n";
  const Start& r = GetParam();
  if (std::string(r.storedBefore) != "absent") {
    dir.Write(std::string("[ScreenSaver.Marvisto]\nCurrent Quote=") + r.storedBefore + "\n");
  }
  StartProgram();
  ASSERT_EQ(Stored(), r.storedBefore);
  Server server(ChunkedPage(page, r.chunk, 15));
  Fetch(server.Port());
  TakePage(server, "</HTML>\n");

  EXPECT_EQ(g_connectErrors, std::vector<WORD>{0});
  EXPECT_GT(g_waitingAtRead.size(), 1u) << "the page came in one read event; chunk " << r.chunk;
  EXPECT_STREQ(szQuote, r.quote);
  EXPECT_EQ(done_reading, 1);
  EXPECT_EQ(profile_written, 1);
  EXPECT_EQ(iQuoteCnt, 3);
  EXPECT_EQ(Stored(), r.storedAfter);
  EXPECT_EQ(LiveGlobalBlocks(), 0);
}
INSTANTIATE_TEST_SUITE_P(Starts, ScanRunInTurn, ::testing::ValuesIn(kStarts), ByName());

// The same runs with the page cut at random places, line feeds and the "<"
// behind them parted too, each piece a read event of its own.
struct RandomCut {
  const char* name;
  uint32_t seed;
};
const RandomCut kRandomCuts[] = {{"seed 1", 1}, {"seed 2", 2}, {"seed 3", 3}, {"seed 4", 4},
                                 {"seed 5", 5}, {"seed 6", 6}, {"seed 7", 7}, {"seed 8", 8}};

class ScanRunRandomCut : public ScanRun, public ::testing::WithParamInterface<RandomCut> {};

TEST_P(ScanRunRandomCut, ShowsTheItemAndStoresTheNumberOfThePageInOnePiece) {
  const std::string page =
      "<html><head><title>Quotes</title></head>\n<body>\n<ul>\n<li>Alpha\n<li>Beta, in two\nsource lines</li>\n"
      "<li>Gamma\n</ul>\n</BODY>\n</HTML>\n";
  uint32_t state = GetParam().seed;
  const auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  const Start& start = kStarts[next(4)];
  std::vector<size_t> cuts;
  for (size_t at = 1; at < page.size(); ++at) {
    if (page[at - 1] == '\n' ? next(2) == 0 : next(12) == 0) cuts.push_back(at);
  }
  std::vector<std::string> pieces;
  size_t from = 0;
  for (const size_t cut : cuts) {
    pieces.push_back(page.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(page.substr(from));
  if (std::string(start.storedBefore) != "absent") {
    dir.Write(std::string("[ScreenSaver.Marvisto]\nCurrent Quote=") + start.storedBefore + "\n");
  }
  StartProgram();
  Server server({Step::Await("Content-length: 0\n")});
  Fetch(server.Port());
  InLockstep(server, pieces);

  ASSERT_EQ(g_waitingAtRead.size(), pieces.size());
  const INT found = std::string(start.storedBefore) == "3" ? 0 : 1;  // the page has no item 3
  EXPECT_EQ(Observed(), (Outcome{start.quote, 3, found, 1})) << start.name << ", " << pieces.size() << " pieces";
  EXPECT_EQ(Stored(), start.storedAfter);
  EXPECT_EQ(Line(), "</HTML>\n");
}
INSTANTIATE_TEST_SUITE_P(Seeds, ScanRunRandomCut, ::testing::ValuesIn(kRandomCuts), ByName());

// A page of 1,000 items with CR LF line ends, as a web server serves it.
std::string ThousandItems() {
  std::string page = "<html>\r\n<head><title>Quotes</title></head>\r\n<body>\r\n<ul>\r\n";
  const char* const texts[] = {
      "The only way to make sense out of change is to plunge into it, move with it, and join the dance.",
      "Well begun is half done.",
      "A journey of a thousand miles begins with a single step, and most of it is walking.",
      "Simplicity is prerequisite for reliability.",
  };
  for (int n = 0; n < 1000; ++n) page += "<li>" + std::to_string(n) + ". " + texts[n % 4] + "\r\n";
  return page + "</ul>\r\n</BODY>\r\n</html>\r\n";
}

std::vector<std::string> EveryLine(const std::string& page) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < page.size();) {
    const size_t to = std::min(page.find('\n', from), page.size() - 1) + 1;
    lines.push_back(page.substr(from, to - from));
    from = to;
  }
  return lines;
}

std::vector<std::string> Every(const std::string& page, size_t size) {
  std::vector<std::string> pieces;
  for (size_t from = 0; from < page.size(); from += size) pieces.push_back(page.substr(from, size));
  return pieces;
}

// However the network cuts the page, each cut its own read event, the run
// shows the same item and stores the same number as when it comes whole.
struct Cutting {
  const char* name;
  std::vector<std::string> (*cut)(const std::string& page);
};
const Cutting kCuttings[] = {
    {"in 536-byte pieces", [](const std::string& p) { return Every(p, 536); }},
    {"in 1,448-byte pieces", [](const std::string& p) { return Every(p, 1448); }},
    {"a line per send", EveryLine},
    {"a byte at a time", [](const std::string& p) { return Every(p, 1); }},
    {"whole", [](const std::string& p) { return std::vector<std::string>{p}; }},
};

class ScanRunCut : public ScanRun, public ::testing::WithParamInterface<Cutting> {};

TEST_P(ScanRunCut, AThousandItemPageGivesEveryItemTheQuoteAndTheNumber) {
  const std::string page = ThousandItems();
  const std::vector<std::string> pieces = GetParam().cut(page);
  dir.Write("[ScreenSaver.Marvisto]\nCurrent Quote=997\n");
  StartProgram();
  Server server({Step::Await("Content-length: 0\n")});
  Fetch(server.Port());
  InLockstep(server, pieces);

  std::vector<win16::u_long> sizes;
  for (const std::string& piece : pieces) sizes.push_back(static_cast<win16::u_long>(piece.size()));
  ASSERT_EQ(g_waitingAtRead, sizes) << "each piece was not a read event of its own";
  EXPECT_EQ(Observed(), (Outcome{"997. Well begun is half done.", 1000, 1, 1}));
  EXPECT_EQ(Stored(), "998");
  EXPECT_EQ(Line(), "</html>\n");
  EXPECT_EQ(LiveGlobalBlocks(), 0);
}
INSTANTIATE_TEST_SUITE_P(Cuttings, ScanRunCut, ::testing::ValuesIn(kCuttings), ByName());

TEST_F(ScanRun, ItemsInALaterReadEventAreCountedButNothingIsStoredAgain) {
  dir.Write("[ScreenSaver.Marvisto]\nCurrent Quote=1\n");
  StartProgram();
  ASSERT_EQ(iCurQuoteNum, 1);
  // Item 1 follows the end of the body in the same chunk; the rotation is
  // settled only after the whole chunk.
  Server server({Step::Await("Content-length: 0\n"), Step::Send("<html>\n<li>a\n</BODY>\n<li>b\n<p>")});
  Fetch(server.Port());
  ASSERT_TRUE(PumpUntil([] { return profile_written == 1; }, 5000));
  EXPECT_STREQ(szQuote, "b");
  EXPECT_EQ(iCurQuoteNum, 2);
  EXPECT_EQ(Stored(), "2");

  server.Then(Step::Send("more\n<li>c\n<li>d\n</HTML>\n"));
  server.Then(Step::Close());
  TakePage(server, "</HTML>\n");
  EXPECT_EQ(g_waitingAtRead.size(), 2u);
  // Item 2 matches the number that the rotation has already advanced to.
  EXPECT_EQ(Observed(), (Outcome{"c", 4, 1, 1}));
  EXPECT_EQ(iCurQuoteNum, 2);
  EXPECT_EQ(Stored(), "2");
}

TEST_F(ScanRun, ARefusedConnectStillRunsTheConnectStepsAndNothingIsRead) {
  StartProgram();
  Server server;
  const uint16_t port = server.Port();
  server.StopListening();
  // Leftovers that the connect steps must clear, and some they must keep.
  iQuoteCnt = 5;
  iCurQuoteFound = 1;
  done_reading = 1;
  profile_written = 1;
  std::strcpy(szQuote, "Earlier");
  std::strcpy(cur_input, "<p>");
  cur_input_idx = 3;

  Fetch(port);
  ASSERT_TRUE(PumpUntil([] { return !g_connectErrors.empty(); }, 5000));
  PumpPending();
  EXPECT_EQ(g_connectErrors, std::vector<WORD>{WSAECONNREFUSED});
  EXPECT_TRUE(g_waitingAtRead.empty());
  EXPECT_EQ(hostpath, nullptr);  // the request was built and its blocks given back
  EXPECT_EQ(LiveGlobalBlocks(), 0);
  EXPECT_EQ(Observed(), (Outcome{"Earlier", 0, 0, 0}));
  EXPECT_EQ(profile_written, 0);
  EXPECT_EQ(Line(), "<p>");
  EXPECT_EQ(is_connected, 1);
  EXPECT_EQ(Stored(), "absent");
}

TEST_F(ScanRun, AHundredThousandBytesInOneReadEventScanLikeSmallChunks) {
  int behind = 0;
  int items = 0;
  const std::string page = BurstPage(100000, &behind, &items);
  ASSERT_EQ(page.size(), 100000u);
  ASSERT_EQ(page.substr(32766, 5), "\n<li>");
  ASSERT_EQ(page.substr(65532, 5), "\n<li>");
  ASSERT_EQ(page.substr(98298, 5), "\n<li>");
  dir.Write("[ScreenSaver.Marvisto]\nCurrent Quote=" + std::to_string(behind) + "\n");
  StartProgram();

  Server server({Step::Await("Content-length: 0\n"), Step::Send(page), Step::Close()});
  Fetch(server.Port());
  ASSERT_TRUE(PumpUntil([] { return !g_connectErrors.empty(); }, 5000));
  // Not a message is taken until the whole page waits on the socket.
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  win16::u_long waiting = 0;
  for (int i = 0; i < 500; ++i) {
    ioctlsocket(s, FIONREAD, &waiting);
    if (waiting >= page.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(waiting, page.size()) << "the kernel did not queue the whole page";

  TakePage(server, "</HTML>\n");
  ASSERT_EQ(g_waitingAtRead, std::vector<win16::u_long>{100000u});
  const Outcome run = Observed();
  EXPECT_EQ(run, (Outcome{"Quote " + std::to_string(behind) + ", one of many.", static_cast<INT>(items), 1, 1}));
  EXPECT_EQ(Stored(), std::to_string(behind + 1));
  EXPECT_EQ(LiveGlobalBlocks(), 0);

  StartAnotherScan();
  iCurQuoteNum = static_cast<INT>(behind);
  for (const std::string& piece : Pieces(page, 700)) ScanChunk(piece.data(), static_cast<INT>(piece.size()));
  EXPECT_EQ(run, Observed());
  EXPECT_EQ(Line(), "</HTML>\n");
}

}  // namespace
