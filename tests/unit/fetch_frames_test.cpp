// The link to the page fetcher as the socket layer reads it: frames cut
// anywhere give the same events and the same pieces of page, in the order
// they came; a link that breaks the rules, or closes early, is a fetch that
// broke off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win16.h"
#include "platform/winsock/fetch_frames.h"
#include "tests/table.h"

namespace {

namespace fetch = win16::winsock::fetch;
using fetch::Event;
using fetch::Kind;
using Type = Event::Type;

// Builds one complete frame, header included. The payload's length comes from the string's size,
// so zero bytes within it count, and leaving the payload out gives a frame that is a header only.
std::string F(Kind kind, const std::string& payload = "") { return fetch::Frame(kind, payload.data(), payload.size()); }

// What one run over a link gave. Read fills it, and the test compares it with the row for each way
// of cutting.
struct Seen {
  std::vector<Event> events;
  std::vector<std::string> pieces;  // each receive of what waited first
  bool finished;
};

// The link's bytes in parts of `cut` bytes (0: whole), then its close when
// `closes`; every piece read as it comes.
Seen Read(const std::string& link, size_t cut, bool closes) {
  fetch::Stream stream;
  Seen seen;
  // Each Take returns only the events its own bytes completed, so they are appended in call order
  // to make one list that no longer shows where the cuts were.
  auto take = [&](const std::vector<Event>& events) {
    seen.events.insert(seen.events.end(), events.begin(), events.end());
  };
  // Waiting gives the size of the first piece, so each pass receives exactly one piece and the
  // borders between pieces stay visible. Draining after every Take also shows that a piece is
  // handed out only once its frame is complete: cut into single bytes, "<li>a\n" must still come
  // as one piece.
  auto drain = [&] {
    while (stream.Waiting() > 0) {
      std::string buf(stream.Waiting(), '\0');
      buf.resize(stream.Read(buf.data(), buf.size()));
      seen.pieces.push_back(buf);
    }
  };
  // An empty link cut whole gives a step of 0, which does no harm because the loop below then
  // never runs.
  const size_t step = cut == 0 ? link.size() : cut;
  for (size_t at = 0; at < link.size(); at += step) {
    take(stream.Take(link.data() + at, std::min(step, link.size() - at)));
    drain();
  }
  // The close comes after the last byte has been taken. For a link that has already ended it must
  // add no event.
  if (closes) take(stream.Closed());
  drain();
  // Asked only after the last drain, so the answer is for a stream with no piece left to read.
  seen.finished = stream.Finished();
  return seen;
}

struct Row {
  const char* name;
  std::string link;
  // When false, the expected events must come from the bytes alone, with the link still open.
  bool closes;
  std::vector<Event> events;
  std::vector<std::string> pieces;
};

// The error code tells the two kinds of end apart: Ended with 0 is a whole page, while a page that
// broke off carries a nonzero code.
const Event kOpened{Type::Opened, 0, ""};
const Event kWhole{Type::Ended, 0, ""};

// The raw strings show the header: one byte of kind, then four of length, high byte first.
// "F\0\0\0\x02" announces the two bytes "ab", and "D\x7f\0\0\0" announces 2130706432, which must
// be refused from the header alone since nothing follows. Their size of 5 is passed because a zero
// byte would otherwise end the literal. In the row cut by substr(0, 7), five header bytes and "ab"
// of "abcdef" arrive, so no piece may come out.
const Row kRows[] = {
    {"a whole page", F(Kind::Open) + F(Kind::Data, "<li>a\n") + F(Kind::Data, "</BODY>\n<") + F(Kind::End), true,
     {kOpened, kWhole}, {"<li>a\n", "</BODY>\n<"}},
    {"an empty page", F(Kind::Open) + F(Kind::End), true, {kOpened, kWhole}, {}},
    {"a page that never opened", F(Kind::Note, "why") + fetch::FailedFrame(WSAHOST_NOT_FOUND, "host not found"), true,
     {{Type::Note, 0, "why"}, {Type::OpenFailed, WSAHOST_NOT_FOUND, "host not found"}}, {}},
    {"a failure after the open ends the page with its code",
     F(Kind::Open) + F(Kind::Data, "x") + fetch::FailedFrame(WSAETIMEDOUT, "late"), true,
     {kOpened, {Type::Ended, WSAETIMEDOUT, "late"}}, {"x"}},
    {"a failure of code 0 is still a failure", fetch::FailedFrame(0, "?"), false,
     {{Type::OpenFailed, WSAECONNABORTED, "?"}}, {}},
    {"notes come where they were sent", F(Kind::Note, "one") + F(Kind::Open) + F(Kind::Note, "two") + F(Kind::End),
     false, {{Type::Note, 0, "one"}, kOpened, {Type::Note, 0, "two"}, kWhole}, {}},
    {"a link that closes before the page ends broke off", F(Kind::Open) + F(Kind::Data, "abc"), true,
     {kOpened, {Type::Ended, WSAECONNABORTED, "the page fetcher ended before the page did"}}, {"abc"}},
    {"a link that closes before the page opens broke off", "", true,
     {{Type::OpenFailed, WSAECONNABORTED, "the page fetcher ended before the page did"}}, {}},
    {"a link that closes inside a frame broke off", F(Kind::Open) + F(Kind::Data, "abcdef").substr(0, 7), true,
     {kOpened, {Type::Ended, WSAECONNABORTED, "the page fetcher ended before the page did"}}, {}},
    {"bytes before the open break the link", F(Kind::Data, "x") + F(Kind::Open), false,
     {{Type::OpenFailed, WSAECONNABORTED, "the page fetcher sent bytes before the page opened"}}, {}},
    {"an end before the open breaks the link", F(Kind::End), false,
     {{Type::OpenFailed, WSAECONNABORTED, "the page fetcher ended a page that never opened"}}, {}},
    {"a second open breaks the link", F(Kind::Open) + F(Kind::Open), false,
     {kOpened, {Type::Ended, WSAECONNABORTED, "the page fetcher opened the page twice"}}, {}},
    {"a frame of no known kind breaks the link", F(Kind::Open) + std::string("Z\0\0\0\0", 5), false,
     {kOpened, {Type::Ended, WSAECONNABORTED, "the page fetcher sent a frame of no known kind"}}, {}},
    {"a frame too long breaks the link", F(Kind::Open) + std::string("D\x7f\0\0\0", 5), false,
     {kOpened, {Type::Ended, WSAECONNABORTED, "the page fetcher sent a frame too long"}}, {}},
    {"a failure without its code breaks the link", std::string("F\0\0\0\x02", 5) + "ab", false,
     {{Type::OpenFailed, WSAECONNABORTED, "the page fetcher sent a failure without its code"}}, {}},
    {"nothing counts after the end", F(Kind::Open) + F(Kind::End) + F(Kind::Data, "late") + F(Kind::Open), true,
     {kOpened, kWhole}, {}},
};

class FetchFrames : public ::testing::TestWithParam<Row> {};

TEST_P(FetchFrames, GiveTheSameEventsAndPiecesHoweverTheLinkIsCut) {
  const Row& r = GetParam();
  // 0 sends the link whole and 1 splits every header. After a five-byte Open frame, 3 cuts inside
  // that header, and 7 delivers it together with two bytes of the next one.
  for (const size_t cut : {size_t{0}, size_t{1}, size_t{3}, size_t{7}}) {
    const Seen seen = Read(r.link, cut, r.closes);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the row's
    // count.
    ASSERT_EQ(seen.events.size(), r.events.size()) << "cut " << cut;
    for (size_t i = 0; i < r.events.size(); ++i) {
      EXPECT_EQ(seen.events[i].type, r.events[i].type) << "cut " << cut << ", event " << i;
      EXPECT_EQ(seen.events[i].error, r.events[i].error) << "cut " << cut << ", event " << i;
      EXPECT_EQ(seen.events[i].text, r.events[i].text) << "cut " << cut << ", event " << i;
    }
    EXPECT_EQ(seen.pieces, r.pieces) << "cut " << cut;
    // The stream counts as finished exactly when its last event is an end or a failed open. The
    // check for empty comes first because back() needs an element.
    const bool ends = !r.events.empty() && (r.events.back().type == Type::Ended || r.events.back().type == Type::OpenFailed);
    EXPECT_EQ(seen.finished, ends) << "cut " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, FetchFrames, ::testing::ValuesIn(kRows), ByName());

TEST(FetchStream, AReceiveTakesFromTheFirstPieceOnlyAndCountsWhatIsHeld) {
  fetch::Stream stream;
  // An Open frame without payload is just its five-byte header.
  stream.Take(F(Kind::Open).data(), 5);
  const std::string two = F(Kind::Data, "abcd") + F(Kind::Data, "ef");
  // Two frames taken in one call stay two pieces: Waiting reports the 4 bytes of the first, Held
  // the 4 + 2 of both.
  stream.Take(two.data(), two.size());
  EXPECT_EQ(stream.Waiting(), 4u);
  EXPECT_EQ(stream.Held(), 6u);
  char buf[16];
  ASSERT_EQ(stream.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(stream.Waiting(), 1u) << "the rest of the first piece, not the next one";
  // The buffer has room for 16, yet only the "d" left of the first piece comes back. A read never
  // runs on into the next piece.
  ASSERT_EQ(stream.Read(buf, sizeof buf), 1u);
  EXPECT_EQ(buf[0], 'd');
  EXPECT_EQ(stream.Waiting(), 2u);
  EXPECT_EQ(stream.Held(), 2u);
}

}  // namespace
