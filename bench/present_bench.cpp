// Presenting one frame of the saver window on the X11 backend, against a
// plain copy of the same framebuffer, measured side by side in one run. The
// time of a frame runs until the server has answered a question asked after
// it, so the server's own copy of the frame is counted too.
// Needs an X display of the size measured (scripts/bench starts an Xvfb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/x11/x11.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/surface_of.h"
#include "platform/testing.h"
#include "platform/user/scene.h"
#include "platform/win16.h"

namespace {

using Clock = std::chrono::steady_clock;

// The X11 backend over the display, with one shown saver window over all of
// it, as a run has it once its window is up. Made once for every case.
struct Screen {
  win16::backend::x11::X11* x11 = nullptr;
  HWND saver = 0;
  INT width = 0;
  INT height = 0;
};

Screen* Open() {
  static Screen* screen = [] {
    auto* s = new Screen;
    std::unique_ptr<win16::backend::x11::X11> x11;
    try {
      x11 = std::make_unique<win16::backend::x11::X11>();
    } catch (const std::runtime_error&) {
      return s;  // no display: every case says so
    }
    s->x11 = x11.get();
    win16::backend::Select(std::move(x11));
    s->width = GetSystemMetrics(SM_CXSCREEN);
    s->height = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PresentBench";
    if (RegisterClass(&wc) == 0) return s;
    s->saver = CreateWindowEx(WS_EX_TOPMOST, "PresentBench", "", WS_POPUP | WS_VISIBLE, 0, 0, s->width, s->height, 0,
                              0, 1, nullptr);
    SetActiveWindow(s->saver);
    win16::testing::PumpPending();
    // Maps the window: the cases measure frames, not the first showing.
    win16::backend::Current().Present(win16::scene::Build());
    return s;
  }();
  return screen;
}

bool Ready(benchmark::State& state, const Screen* s) {
  const auto width = static_cast<INT>(state.range(0));
  const auto height = static_cast<INT>(state.range(1));
  if (!s->x11) {
    state.SkipWithError("no X display to present on ($DISPLAY)");
    return false;
  }
  if (s->width != width || s->height != height) {
    state.SkipWithError("the display is not the size measured");
    return false;
  }
  const std::shared_ptr<win16::gdi::Surface> surface = win16::gdi::SurfaceOf(s->saver);
  if (!surface || surface->Width() != width || surface->Height() != height) {
    state.SkipWithError("the saver window's surface is not the size of the screen");
    return false;
  }
  if (!s->x11->NativeOf(s->saver) || !s->x11->NativeOf(s->saver)->shown) {
    state.SkipWithError("the saver window is not shown");
    return false;
  }
  return true;
}

// A new frame in the whole surface, as every tick of the saver makes one:
// all of it filled, in a colour that differs from the last frame's, with a
// mark in it so that no two frames are alike. Not timed.
void NewFrame(const Screen* s, int n) {
  const HDC dc = GetDC(s->saver);
  const RECT all{0, 0, s->width, s->height};
  const HBRUSH brush = CreateSolidBrush(n % 2 ? RGB(0, 0, 0) : RGB(0, 0, 8));
  FillRect(dc, &all, brush);
  const RECT mark{static_cast<INT>(n % 1000), 10, static_cast<INT>(n % 1000 + 40), 50};
  FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(s->saver, dc);
  DeleteObject(brush);
}

void BM_Present(benchmark::State& state) {
  const Screen* s = Open();
  if (!Ready(state, s)) return;
  const std::shared_ptr<win16::gdi::Surface> surface = win16::gdi::SurfaceOf(s->saver);
  int n = 0;
  for (auto _ : state) {
    NewFrame(s, ++n);
    const uint64_t before = surface->Generation();
    const auto start = Clock::now();
    win16::backend::Current().Present(win16::scene::Build());
    (void)s->x11->CursorPos();  // a round trip: the server has taken the frame
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (surface->Generation() != before) {
      state.SkipWithError("presenting changed the frame");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * surface->Width() * surface->Height() * 4);
}

// The plain copy: the same surface, after the same new frame, read whole
// into a buffer of its size.
void BM_CopyFrame(benchmark::State& state) {
  const Screen* s = Open();
  if (!Ready(state, s)) return;
  const std::shared_ptr<win16::gdi::Surface> surface = win16::gdi::SurfaceOf(s->saver);
  const size_t count = static_cast<size_t>(surface->Width()) * static_cast<size_t>(surface->Height());
  const size_t bytes = count * sizeof(uint32_t);
  std::vector<uint32_t> to(count, 1u);  // touched, so the copy meets no first-use faults
  int n = 0;
  for (auto _ : state) {
    NewFrame(s, ++n);
    const auto start = Clock::now();
    surface->Read(surface->Bounds(), to.data(), static_cast<size_t>(surface->Width()));
    benchmark::ClobberMemory();
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  std::vector<uint32_t> again(count);
  surface->Read(surface->Bounds(), again.data(), static_cast<size_t>(surface->Width()));
  if (std::memcmp(to.data(), again.data(), bytes) != 0) state.SkipWithError("the copy differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CopyFrame)->Apply(Sizes);
BENCHMARK(BM_Present)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
