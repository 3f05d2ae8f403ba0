// ScanChunk over any page cut into any chunks. Each chunk sits in a block of
// exactly its size, so a read past it is caught. After every chunk szQuote is
// terminated within its array and the line index is inside the line. Any cuts
// give the state of the page in one chunk, and that state is the one that the
// byte-at-a-time rules of the scanner give.
//
// Input: the page, then from the end the item number to show and the cuts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/scanner.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/saver_state.h"

namespace {

// A page of at most this size has fewer items than the 16-bit item counter
// holds (an item takes at least five bytes: "\n<li>").
constexpr size_t kMaxPage = 128 * 1024;
constexpr size_t kMaxCuts = 24;

struct State {
  std::string quote;
  std::string line;  // the unfinished line
  bool feedWaits = false;  // a line feed ended the last chunk
  int items = 0, found = 0, done = 0, written = 0, quoteNum = 0;
  bool operator==(const State&) const = default;
};

std::string Describe(const State& s) {
  return "{quote \"" + fuzz::Escaped(s.quote) + "\", line \"" + fuzz::Escaped(s.line) + "\"" + (s.feedWaits ? " and a line feed" : "") + ", items " +
         std::to_string(s.items) + ", found " + std::to_string(s.found) + ", done " + std::to_string(s.done) +
         ", written " + std::to_string(s.written) + ", number " + std::to_string(s.quoteNum) + "}";
}

void Expect(const State& got, const State& want, const char* what) {
  if (got == want) return;
  std::fprintf(stderr, "got  %s\nwant %s\n", Describe(got).c_str(), Describe(want).c_str());
  fuzz::Check(false, what);
}

void CheckLimits() {
  fuzz::Check(std::memchr(szQuote, '\0', sizeof szQuote) != nullptr, "szQuote holds at most 1023 characters");
  fuzz::Check(cur_input_idx >= 0 && cur_input_idx < LINE_SIZE, "cur_input_idx stays inside the line");
}

State Observed() {
  return {szQuote, std::string(cur_input, static_cast<size_t>(cur_input_idx)), lf_pending != 0, iQuoteCnt,
          iCurQuoteFound, done_reading, profile_written, iCurQuoteNum};
}

// Calls `scan` for each chunk of `page` that ends before one of `cuts`
// (ascending) and for the rest behind the last.
template <typename Scan>
void ForEachChunk(const std::string& page, const std::vector<size_t>& cuts, Scan scan) {
  size_t from = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t to = i < cuts.size() ? cuts[i] : page.size();
    scan(page.data() + from, to - from);
    from = to;
  }
}

State Scanned(const std::string& page, const std::vector<size_t>& cuts, INT quoteNum) {
  ResetSaverState();
  iCurQuoteNum = quoteNum;
  ForEachChunk(page, cuts, [](const char* bytes, size_t n) {
    const std::unique_ptr<char[]> block(new char[n]);
    if (n > 0) std::memcpy(block.get(), bytes, n);
    ScanChunk(block.get(), static_cast<INT>(n));
    CheckLimits();
  });
  return Observed();
}

// The scanner's rules taken one byte at a time: a line feed is judged by the
// byte after it, once that has come.
class Rules {
 public:
  explicit Rules(int quoteNum) { state_.quoteNum = quoteNum; }

  void Scan(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (state_.feedWaits) {
        state_.feedWaits = false;
        if (c == '<') LineEnd();
        else if (state_.line.size() < kLineChars) state_.line += '\n';
      }
      if (c == '\n') {
        state_.feedWaits = true;
      } else if (c != '\r' && c >= 0x20 && c <= 0x7E && state_.line.size() < kLineChars) {
        state_.line += static_cast<char>(c);
      }
    }
  }
  const State& state() const { return state_; }

 private:
  static constexpr size_t kLineChars = LINE_SIZE - 1;

  void LineEnd() {
    const std::string& line = state_.line;
    if (line.starts_with("</BODY>")) state_.done = 1;
    if (line.starts_with("<li>")) {
      if (state_.items == 0) state_.quote = line.substr(4);
      if (state_.items == state_.quoteNum) {
        state_.quote = line.substr(4);
        state_.found = 1;
      }
      ++state_.items;
    }
    state_.line.clear();
  }

  State state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Mostly a small number, so that it meets the page's items; now and then
  // any, negative ones included (the settings file can hold those).
  const INT quoteNum = input.ConsumeBool() ? input.ConsumeIntegral<int16_t>()
                                           : input.ConsumeIntegralInRange<int16_t>(0, 15);
  std::vector<uint16_t> cutSeeds(input.ConsumeIntegralInRange<size_t>(0, kMaxCuts));
  for (uint16_t& seed : cutSeeds) seed = input.ConsumeIntegral<uint16_t>();
  const std::string page = input.ConsumeRemainingBytesAsString();
  if (page.size() > kMaxPage) return -1;

  std::vector<size_t> cuts;
  for (const uint16_t seed : cutSeeds) cuts.push_back(seed % (page.size() + 1));
  std::sort(cuts.begin(), cuts.end());

  const State chunked = Scanned(page, cuts, quoteNum);
  Rules rules(quoteNum);
  rules.Scan(page.data(), page.size());
  Expect(chunked, rules.state(), "the scanner follows its rules byte by byte");
  if (!cuts.empty()) Expect(chunked, Scanned(page, {}, quoteNum), "where the page is cut changes nothing");
  return 0;
}
