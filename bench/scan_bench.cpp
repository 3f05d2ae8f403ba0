// The page scanner over pages of list items, against memchr looking for the
// line feeds of the same buffer, and its growth with the size of the page.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "display/settings.h"
#include "retrieval/scanner.h"

namespace {

// A page as the server sends it: a head, `bytes` (about) of list items, one
// per line, and the closing body line.
const std::string& Page(size_t bytes) {
  static std::map<size_t, std::string> pages;
  auto it = pages.find(bytes);
  if (it != pages.end()) return it->second;
  std::string page = "<html>\r\n<head><title>Quotes</title></head>\r\n<body>\r\n<ul>\r\n";
  page.reserve(bytes + 256);
  const char* const texts[] = {
      "The only way to make sense out of change is to plunge into it, move with it, and join the dance.",
      "Well begun is half done.",
      "A journey of a thousand miles begins with a single step, and most of it is walking.",
      "Simplicity is prerequisite for reliability.",
  };
  char item[256];
  for (int n = 0; page.size() < bytes; ++n) {
    const int len = std::snprintf(item, sizeof item, "<li>%d. %s\r\n", n, texts[n % 4]);
    page.append(item, static_cast<size_t>(len));
  }
  page += "</ul>\r\n</BODY>\r\n</html>\r\n";
  return pages.emplace(bytes, std::move(page)).first->second;
}

void ResetScanner() {
  cur_input_idx = 0;
  iQuoteCnt = 0;
  quote_cnt_full = 0;
  iCurQuoteFound = 0;
  done_reading = 0;
  profile_written = 0;
  lf_pending = 0;
  iCurQuoteNum = 7;
}

// The page in parts of at most 32,767 bytes, the most one scan takes.
void ScanPage(const std::string& page) {
  const char* p = page.data();
  size_t left = page.size();
  while (left > 0) {
    size_t part = left < static_cast<size_t>(MAX_CHUNK) ? left : static_cast<size_t>(MAX_CHUNK);
    ScanChunk(p, static_cast<INT>(part));
    p += part;
    left -= part;
  }
}

void BM_ScanChunk(benchmark::State& state) {
  const std::string& page = Page(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    ResetScanner();
    ScanPage(page);
    benchmark::DoNotOptimize(iQuoteCnt);
    benchmark::ClobberMemory();
  }
  if (!done_reading || iQuoteCnt == 0 || !iCurQuoteFound) state.SkipWithError("the page was not scanned to its end");
  state.counters["items"] = iQuoteCnt;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_MemchrLineFeeds(benchmark::State& state) {
  const std::string& page = Page(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    const char* p = page.data();
    const char* const end = p + page.size();
    while (p < end) {
      const void* hit = std::memchr(p, '\n', static_cast<size_t>(end - p));
      if (!hit) break;
      ++lines;
      p = static_cast<const char*>(hit) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kMB = 1000 * 1000;

BENCHMARK(BM_MemchrLineFeeds)->Arg(kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanChunk)->Arg(kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanChunk)->Arg(1 * kMB)->Arg(10 * kMB)->Arg(100 * kMB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
