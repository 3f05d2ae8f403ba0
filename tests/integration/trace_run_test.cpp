// The fetch trace over real loopback connections, with the saver's own
// request and scanner: MARVISTO_TRACE=1 gives one line per step, without it
// nothing is written, and the run's outcome is the same either way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "tests/temp_windir.h"
#include "tests/unit/loopback_server.h"
#include "tests/table.h"

namespace {

using loopback::Server;
using loopback::Step;
using win16::testing::PumpPending;

int g_reads = 0;  // read events taken

LRESULT SaverLike(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NETWORK) {
    const WORD event = WSAGETSELECTEVENT(lParam);
    if (event == FD_READ) {
      ++g_reads;
      OnNetRead();
    } else if (event == FD_CONNECT) {
      OnNetConnect();
    }
    is_connected = 1;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

const std::string kPage = "<html>\n<body>\n<ul>\n<li>Alpha\n<li>Beta\n</ul>\n</BODY>\n</HTML>\n";
const std::string kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nServer: test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string kRequestLine = "sent 232 of 232 bytes: \"GET /quotes.html\" and 8 more lines";

class TraceRun : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("MARVISTO_TRACE");
    win16::testing::SetTraceOutput(nullptr);
    if (out_) std::fclose(out_);
  }
  // The start of the saver, with the trace asked for or not.
  void Start(const char* traceValue) {
    g_reads = 0;
    if (traceValue) setenv("MARVISTO_TRACE", traceValue, 1);
    else unsetenv("MARVISTO_TRACE");
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
    win16::testing::SetTraceOutput(out_);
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
  void Fetch(const std::string& address) { s = GetQuotes(hwnd, address.c_str()); }
  // Every line written so far, without the common prefix.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::fflush(out_);
    std::rewind(out_);
    char buf[1024];
    while (std::fgets(buf, sizeof buf, out_)) {
      std::string line = buf;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      const std::string prefix = "marvisto trace: ";
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
      lines.push_back(line.substr(line.rfind(prefix, 0) == 0 ? prefix.size() : 0));
    }
    std::fseek(out_, 0, SEEK_END);
    return lines;
  }
  bool Written(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }
  // The lines with each run of "received" ones folded into one that tells
  // the total: how the kernel cuts the stream into receives varies.
  std::vector<std::string> Steps() const {
    std::vector<std::string> steps;
    for (const std::string& l : Lines()) {
      if (l.rfind("received ", 0) == 0) {
        const std::string total = l.substr(l.find('(') + 1, l.find(" in all") - l.find('(') - 1);
        if (!steps.empty() && steps.back().rfind("received, in all ", 0) == 0) steps.pop_back();
        steps.push_back("received, in all " + total);
      } else {
        steps.push_back(l);
      }
    }
    return steps;
  }
  static std::string Port(const Server& server) { return std::to_string(server.Port()); }
  // Dispatches what is ready until `done` holds, for up to `ms`. The end of a
  // stream is noticed without a message, so waiting for one would not do.
  static bool Settle(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 5) {
      PumpPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  TempWindir dir;
  HWND hwnd = 0;
  std::FILE* out_ = nullptr;
};

std::vector<Step> Answer(const std::string& bytes) {
  return {Step::Await("Content-length: 0\n"), Step::Send(bytes), Step::Close()};
}

TEST_F(TraceRun, AWholeFetchIsOneLinePerStep) {
  Start("1");
  Server server({Step::Await("Content-length: 0\n"), Step::Send(kPage.substr(0, 20)), Step::Pause(30),
                 Step::Send(kPage.substr(20)), Step::Close()});
  Fetch("http://localhost:" + Port(server) + "/quotes.html");
  const std::string ended = "the server ended the connection after " + std::to_string(kPage.size()) + " bytes";
  ASSERT_TRUE(Settle([&] { return Written(ended); }));
  EXPECT_EQ(Steps(), (std::vector<std::string>{
                         "looking up host \"localhost\"",
                         "host \"localhost\" has the address 127.0.0.1",
                         "connecting to 127.0.0.1 port " + Port(server),
                         "connected to 127.0.0.1 port " + Port(server),
                         kRequestLine,
                         "received, in all " + std::to_string(kPage.size()),
                         "body end seen: a line that begins with \"</BODY>\" has ended, after 2 list items",
                         ended,
                     }));
  EXPECT_STREQ(szQuote, "Alpha");
  // Each receive is one line, and they add up.
  long sum = 0;
  for (const std::string& l : Lines())
    if (l.rfind("received ", 0) == 0) sum += std::stol(l.substr(9));
  EXPECT_EQ(sum, static_cast<long>(kPage.size()));
  // Closing the socket afterwards adds nothing: the page was whole.
  const size_t before = Lines().size();
  closesocket(s);
  EXPECT_EQ(Lines().size(), before);
}

struct Unshown {
  const char* name;
  std::string answer;
  std::vector<std::string> tail;  // the lines after the request's
};
const Unshown kUnshown[] = {
    {"a server that refuses the request", kBadRequest,
     {"the answer's status line: \"HTTP/1.1 400 Bad Request\"",
      "the server ended the connection after " + std::to_string(kBadRequest.size()) + " bytes",
      "no body end: no line begins with \"</BODY>\"; 0 list items"}},
    {"the body end in lower case, an item in capitals", "<html>\n<li>a\n<LI>b\n</body>\n</html>\n",
     {"the server ended the connection after 35 bytes",
      "no body end: no line begins with \"</BODY>\"; 1 begins with it in another letter case, and the test is "
      "exact; 1 list item",
      "1 line begins with \"<li>\" in another letter case and is not a list item"}},
    {"the body end on the last line", "<html>\n<li>a\n<li>b\n</BODY>",
     {"the server ended the connection after 26 bytes",
      "no body end: the \"</BODY>\" line is the page's last line, and a line must follow it; 2 list items"}},
    {"a server that says nothing and closes", "",
     {"the server ended the connection after 0 bytes",
      "no body end: nothing was received; the server did not answer the request"}},
};

class TraceRunUnshown : public TraceRun, public ::testing::WithParamInterface<Unshown> {};

TEST_P(TraceRunUnshown, TellsWhyTheQuotationNeverShows) {
  const Unshown& r = GetParam();
  Start("1");
  std::vector<Step> script = {Step::Await("Content-length: 0\n")};
  if (!r.answer.empty()) script.push_back(Step::Send(r.answer));
  script.push_back(Step::Close());
  Server server(script);
  Fetch("http://127.0.0.1:" + Port(server) + "/quotes.html");
  ASSERT_TRUE(Settle([&] { return Written(r.tail.back()); })) << Lines().size() << " lines";
  std::vector<std::string> steps = Steps();
  const std::vector<std::string> head = {
      "looking up address 127.0.0.1", "address 127.0.0.1 is host \"localhost\"",
      "connecting to 127.0.0.1 port " + Port(server), "connected to 127.0.0.1 port " + Port(server),
      kRequestLine};
  ASSERT_GE(steps.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + static_cast<long>(head.size())), head);
  std::vector<std::string> tail(steps.begin() + static_cast<long>(head.size()), steps.end());
  if (!tail.empty() && tail.front().rfind("received, in all ", 0) == 0) {
    EXPECT_EQ(tail.front(), "received, in all " + std::to_string(r.answer.size()));
    tail.erase(tail.begin());
  }
  EXPECT_EQ(tail, r.tail);
  EXPECT_EQ(done_reading, 0);
}
INSTANTIATE_TEST_SUITE_P(Answers, TraceRunUnshown, ::testing::ValuesIn(kUnshown), ByName());

TEST_F(TraceRun, AServerThatNeverAnswersIsToldWhenTheSocketGoes) {
  Start("1");
  Server server({Step::Await("Content-length: 0\n")});
  Fetch("http://127.0.0.1:" + Port(server) + "/quotes.html");
  ASSERT_TRUE(Settle([&] { return Written(kRequestLine); }));
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  PumpPending();
  EXPECT_EQ(Lines().back(), kRequestLine);
  // The program never closes its socket; the layer's end at the program's
  // exit closes the account.
  win16::testing::EndLayer();
  EXPECT_EQ(Lines().back(), "no body end: nothing was received; the server did not answer the request");
}

TEST_F(TraceRun, ARefusedConnect) {
  Start("1");
  Server server;
  const std::string port = Port(server);
  server.StopListening();
  Fetch("http://127.0.0.1:" + port + "/quotes.html");
  const std::string refused =
      "could not connect to 127.0.0.1 port " + port + ": connection refused (WSAECONNREFUSED 10061)";
  ASSERT_TRUE(Settle([&] { return Written(refused); }));
  PumpPending();
  closesocket(s);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "looking up address 127.0.0.1",
                         "address 127.0.0.1 is host \"localhost\"",
                         "connecting to 127.0.0.1 port " + port,
                         refused,
                         "could not send 232 bytes: not connected (WSAENOTCONN 10057)",
                     }));
}

TEST_F(TraceRun, AnUnknownHost) {
  Start("1");
  win16::testing::PressKey(VK_RETURN, '\r');  // the user dismisses the saver's message box
  Fetch("http://no-such-host.invalid/quotes.html");
  EXPECT_EQ(win16::testing::MessageBoxes().size(), 1u);
  EXPECT_EQ(s, INVALID_SOCKET);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "looking up host \"no-such-host.invalid\"");
  // Which of the lookup's failures depends on the machine's resolver.
  EXPECT_EQ(lines[1].rfind("host \"no-such-host.invalid\": ", 0), 0u) << lines[1];
}

// A read event larger than one receive: the trace counts its items as the
// scanner does, even where a part ends at a line feed.
TEST_F(TraceRun, TheTraceCountsTheItemsOfABurstAsTheScannerDoes) {
  int behind = 0;
  int items = 0;
  const std::string page = BurstPage(100000, &behind, &items);
  Start("1");
  Server server({Step::Await("Content-length: 0\n"), Step::Send(page), Step::Close()});
  Fetch("http://127.0.0.1:" + Port(server) + "/quotes.html");
  // Up to the connect event and the request, and not a message further
  // until the whole page waits on the socket.
  ASSERT_TRUE(win16::testing::PumpUntil([] { return hostpath == nullptr; }, 5000));
  ASSERT_TRUE(Written(kRequestLine));
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  win16::u_long waiting = 0;
  for (int i = 0; i < 500 && waiting < page.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ioctlsocket(s, FIONREAD, &waiting);
  }
  ASSERT_EQ(waiting, page.size()) << "the kernel did not queue the whole page";
  ASSERT_TRUE(Settle([] { return done_reading != 0; }));
  EXPECT_EQ(iQuoteCnt, items);
  EXPECT_TRUE(Written("body end seen: a line that begins with \"</BODY>\" has ended, after " +
                      std::to_string(items) + " list items"));
}

// A page sent a line per send, each line a read event of its own: every line
// feed ends a read, and the trace sees the body end as the scanner does.
TEST_F(TraceRun, APageSentALinePerSendIsSeenToItsEnd) {
  Start("1");
  Server server({Step::Await("Content-length: 0\n")});
  Fetch("http://127.0.0.1:" + Port(server) + "/quotes.html");
  ASSERT_TRUE(win16::testing::PumpUntil([] { return hostpath == nullptr; }, 5000));
  ASSERT_TRUE(server.WaitUntilReceived("Content-length: 0\n", 5000));
  int lines = 0;
  for (size_t from = 0; from < kPage.size(); ++lines) {
    const size_t to = kPage.find('\n', from) + 1;
    server.Then(Step::Send(kPage.substr(from, to - from)));
    ASSERT_TRUE(win16::testing::PumpUntil([&] { return g_reads > lines; }, 5000));
    from = to;
  }
  server.Then(Step::Close());
  ASSERT_TRUE(server.WaitUntilScriptDone(5000));
  ASSERT_TRUE(Settle([this] { return Written("the server ended the connection after " + std::to_string(kPage.size()) + " bytes"); }));
  EXPECT_EQ(g_reads, 8);
  EXPECT_EQ(done_reading, 1);
  EXPECT_STREQ(szQuote, "Alpha");
  EXPECT_TRUE(Written("body end seen: a line that begins with \"</BODY>\" has ended, after 2 list items"));
  for (const std::string& line : Lines()) EXPECT_EQ(line.rfind("no body end", 0), std::string::npos) << line;
}

// MARVISTO_TRACE=1 writes the trace; without the variable, or with it empty
// or 0, nothing is written, and the run is the same either way.
struct Variable {
  const char* name;
  const char* value;  // nullptr: unset
  bool traced;
};
const Variable kVariables[] = {
    {"1", "1", true}, {"unset", nullptr, false}, {"empty", "", false}, {"0", "0", false}};

class TraceRunVariable : public TraceRun, public ::testing::WithParamInterface<Variable> {};

TEST_P(TraceRunVariable, WritesTheTraceOnlyWhenOnAndTheRunIsTheSame) {
  dir.Write("[ScreenSaver.Marvisto]\nCurrent Quote=1\n");
  Start(GetParam().value);
  Server server(Answer(kPage));
  Fetch("http://localhost:" + Port(server) + "/quotes.html");
  EXPECT_TRUE(Settle([] { return profile_written != 0; }));
  EXPECT_TRUE(server.WaitUntilScriptDone(5000));
  Settle([] { return false; }, 100);  // the end of the stream, too
  closesocket(s);
  win16::testing::EndLayer();  // and the program's exit
  EXPECT_STREQ(szQuote, "Beta");
  EXPECT_EQ(dir.Read(), "[ScreenSaver.Marvisto]\nCurrent Quote=2\n");
  if (GetParam().traced) {
    EXPECT_GT(Lines().size(), 0u);
  } else {
    EXPECT_EQ(Lines().size(), 0u);
  }
}
INSTANTIATE_TEST_SUITE_P(Values, TraceRunVariable, ::testing::ValuesIn(kVariables), ByName());

// A server that never stops sending: the program takes 64 MiB and reads no
// more, the trace says so, and the run goes on as for any page: without the
// body end "*" stays and nothing is stored; with it the quotation shows and
// its number is stored once.
struct Endless {
  const char* name;
  std::string head;    // sent once, before the endless part
  std::string repeat;  // sent over and over
  bool bodyEnd;
  std::string quote;   // szQuote once reading stopped (drawn only with the body end)
  std::string stored;  // the settings file afterwards
};
const std::string kFiller = "<p>" + std::string(4000, 'x') + "\n";
const Endless kEndless[] = {
    {"items and no body end", "<html>\n<li>Alpha\n<li>Beta\n", kFiller, false, "Alpha", ""},
    {"the body end, then more without end", kPage, kFiller, true, "Beta",
     "[ScreenSaver.Marvisto]\nCurrent Quote=2\n"},
};

class TraceRunEndless : public TraceRun, public ::testing::WithParamInterface<Endless> {};

TEST_P(TraceRunEndless, StopsReadingAfter64MiB) {
  const Endless& r = GetParam();
  if (r.bodyEnd) dir.Write("[ScreenSaver.Marvisto]\nCurrent Quote=1\n");
  Start("1");
  Server server({Step::Await("Content-length: 0\n"), Step::Send(r.head), Step::Endless(r.repeat)});
  Fetch("http://127.0.0.1:" + Port(server) + "/quotes.html");
  const std::string stopped =
      "stopped reading after 67108864 bytes: a page may have at most 64 MiB, and the rest is not read";
  // Twice the limit sent means the reading did not stop there.
  ASSERT_TRUE(Settle([&] { return Written(stopped) || server.EndlessSent() > 2 * (64u << 20); }, 30000));
  ASSERT_TRUE(Written(stopped)) << server.EndlessSent() << " bytes sent";
  // Nothing more is read, however long the run goes on.
  const size_t lines = Lines().size();
  Settle([] { return false; }, 300);
  EXPECT_EQ(Lines().size(), lines);
  EXPECT_TRUE(server.WaitUntilPeerClosed(5000));
  EXPECT_EQ(done_reading != 0, r.bodyEnd);
  EXPECT_STREQ(szQuote, r.quote.c_str());
  EXPECT_EQ(dir.Read(), r.stored);
  if (!r.bodyEnd) {
    EXPECT_EQ(Lines().back(), "no body end: no line begins with \"</BODY>\"; 2 list items");
  }
}
INSTANTIATE_TEST_SUITE_P(Pages, TraceRunEndless, ::testing::ValuesIn(kEndless), ByName());

}  // namespace
