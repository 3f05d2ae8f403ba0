// One frame of the saver screen on the headless backend, against a bare
// FillRect that paints every pixel of the same screen, measured side by side
// in one run. (The frame's own black fill over a black screen costs next
// to nothing: it is measured too, for reference.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench/headless_screen.h"
#include "display/marvisto.h"
#include "platform/testing.h"
#include "platform/win16.h"
#include "retrieval/scanner.h"
#include "shell/skeleton.h"
#include "tests/saver_state.h"

namespace {

constexpr const char* kThreeLines =
    "The only way to make sense out of change\nis to plunge into it, move with it,\nand join the dance.";

// The screen of a frame, its random numbers always the same.
HWND MakeScreen(INT width, INT height) {
  const HWND hwnd = HeadlessScreen(width, height, kThreeLines);
  win16::srand(1);
  return hwnd;
}

bool CheckSurface(benchmark::State& state, HWND hwnd, INT width, INT height) {
  if (!hwnd) {
    state.SkipWithError("no window");
    return false;
  }
  const win16::testing::Frame f = win16::testing::Capture(hwnd);
  if (f.width != width || f.height != height) {
    state.SkipWithError("the window's surface is not the size of the screen");
    return false;
  }
  return true;
}

void BM_StartQuote(benchmark::State& state) {
  const auto width = static_cast<INT>(state.range(0));
  const auto height = static_cast<INT>(state.range(1));
  const HWND hwnd = MakeScreen(width, height);
  if (!CheckSurface(state, hwnd, width, height)) return;
  StartQuote(hwnd);  // the first frame finds and opens the font
  for (auto _ : state) {
    StartQuote(hwnd);
    benchmark::ClobberMemory();
  }
  state.SetLabel("three-line quotation");
  if (win16::testing::LiveDCs() != 0) state.SkipWithError("a drawing context was left open");
  // A frame that drew no text would not be measuring the text: some frame of
  // a few more (a random colour can be black) must light pixels.
  bool lit = false;
  for (int i = 0; i < 16 && !lit; ++i) {
    StartQuote(hwnd);
    const win16::testing::Frame f = win16::testing::Capture(hwnd);
    for (const uint32_t p : f.pixels) {
      if (p != 0) {
        lit = true;
        break;
      }
    }
  }
  if (!lit) state.SkipWithError("no frame drew any text");
  win16::testing::Reset();
}

// A bare fill of the screen on a context got once: with the stock brush
// given, the same FillRect that begins a frame.
void Fill(benchmark::State& state, int stockBrush) {
  const auto width = static_cast<INT>(state.range(0));
  const auto height = static_cast<INT>(state.range(1));
  const HWND hwnd = MakeScreen(width, height);
  if (!CheckSurface(state, hwnd, width, height)) return;
  const HDC dc = GetDC(hwnd);
  const auto brush = static_cast<HBRUSH>(GetStockObject(stockBrush));
  for (auto _ : state) {
    FillRect(dc, &screen_rect, brush);
    benchmark::ClobberMemory();
  }
  ReleaseDC(hwnd, dc);
  win16::testing::Reset();
}

// Every pixel painted: what the screen's area costs.
void BM_PaintScreen(benchmark::State& state) { Fill(state, WHITE_BRUSH); }
// Black over black, as between two frames of a blank screen.
void BM_FillRect(benchmark::State& state) { Fill(state, BLACK_BRUSH); }

// The fill with the context got and released around it, as StartQuote does.
void BM_FillRectWithDC(benchmark::State& state) {
  const auto width = static_cast<INT>(state.range(0));
  const auto height = static_cast<INT>(state.range(1));
  const HWND hwnd = MakeScreen(width, height);
  if (!CheckSurface(state, hwnd, width, height)) return;
  const auto brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (auto _ : state) {
    const HDC dc = GetDC(hwnd);
    FillRect(dc, &screen_rect, brush);
    ReleaseDC(hwnd, dc);
    benchmark::ClobberMemory();
  }
  win16::testing::Reset();
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PaintScreen)->Apply(Sizes);
BENCHMARK(BM_FillRect)->Apply(Sizes);
BENCHMARK(BM_FillRectWithDC)->Apply(Sizes);
BENCHMARK(BM_StartQuote)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
