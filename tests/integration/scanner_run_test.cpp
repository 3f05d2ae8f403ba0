// Whole page fetches over real loopback connections: a window that hands the
// network events to the scanner as the saver window does, a server that
// sends the page in chunks and closes, and the settings file afterwards.
#include <gtest/gtest.h>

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

std::string Line() { return std::string(cur_input, static_cast<size_t>(cur_input_idx)); }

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
