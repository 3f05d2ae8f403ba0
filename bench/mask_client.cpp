// The yardstick for Speed 0: the best a client that draws real text can do
// for the saver's frames. It lays the saver's quotation out as the saver does
// (the saver's own code, on the headless layer), puts its coverage into an
// 8-bit pixmap on the server once, and then, every 55 ms, fills the old box
// black and composites a solid colour through the mask at a new place, with
// one round trip. It prints its own CPU time and the X server's as JSON.
//   marvisto_mask_client --width W --height H --seconds T --xserver-pid PID --text TEXT
#include <dirent.h>
#include <time.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/headless_screen.h"
#include "display/marvisto.h"
#include "display/settings.h"
#include "platform/gdi/surface_of.h"
#include "platform/testing.h"
#include "retrieval/scanner.h"
#include "tests/saver_state.h"

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "mask_client: %s\n", why.c_str());
  std::exit(2);
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A process's CPU time from its threads' schedstat, as the probe counts it.
int64_t CpuNs(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  int64_t ns = 0;
  if (DIR* d = opendir(base.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(base + "/" + e->d_name + "/schedstat");
      long long n = 0;
      f >> n;
      ns += n;
    }
    closedir(d);
  }
  return ns;
}

int64_t SelfCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // rows of `width`
};

// The saver's frame of `text` at W x H, drawn by its own code: the surface
// keeps the mask the text was composed into.
Mask SaverText(int w, int h, const std::string& text) {
  const HWND hwnd = HeadlessScreen(static_cast<INT>(w), static_cast<INT>(h), text.c_str());
  if (!hwnd) Die("no window");
  StartQuote(hwnd);
  const auto surface = win16::gdi::SurfaceOf(hwnd);
  const win16::gdi::Surface::Stamp* stamp = surface ? surface->CurrentStamp() : nullptr;
  if (!stamp) Die("the saver's text left no mask");
  Mask m;
  m.width = stamp->mask->Width();
  m.height = stamp->mask->Height();
  m.coverage.resize(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
  stamp->mask->ReadCoverage(stamp->mask->Bounds(), m.coverage.data(), static_cast<size_t>(m.width));
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int w = 0, h = 0, seconds = 15, xserver = 0;
  std::string text;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--width") w = std::atoi(value.c_str());
    else if (name == "--height") h = std::atoi(value.c_str());
    else if (name == "--seconds") seconds = std::atoi(value.c_str());
    else if (name == "--xserver-pid") xserver = std::atoi(value.c_str());
    else if (name == "--text") text = value;
    else Die("no option " + name);
  }
  if (w <= 0 || h <= 0 || !xserver || text.empty()) Die("needs --width, --height, --xserver-pid and --text");
  const Mask mask = SaverText(w, h, text);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) Die("cannot open the display");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_render_pictformat_t a8 = 0, rgb = 0;
  if (auto* f = xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr)) {
    for (auto it = xcb_render_query_pict_formats_formats_iterator(f); it.rem; xcb_render_pictforminfo_next(&it)) {
      const xcb_render_pictforminfo_t& p = *it.data;
      if (p.type != XCB_RENDER_PICT_TYPE_DIRECT) continue;
      if (p.depth == 8 && p.direct.alpha_mask == 0xFF && !p.direct.red_mask) a8 = p.id;
      if (p.depth == 24 && p.direct.red_mask == 0xFF && !p.direct.alpha_mask && p.direct.red_shift == 16) rgb = p.id;
    }
    std::free(f);
  }
  if (!a8 || !rgb) Die("the server has no RENDER formats for 8-bit alpha and 24-bit colour");

  const xcb_window_t win = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                    values);
  xcb_map_window(c, win);
  const xcb_gcontext_t black = xcb_generate_id(c);
  xcb_create_gc(c, black, win, XCB_GC_FOREGROUND, &screen->black_pixel);
  // The mask, once.
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 8, pixmap, screen->root, static_cast<uint16_t>(mask.width), static_cast<uint16_t>(mask.height));
  const xcb_gcontext_t gc8 = xcb_generate_id(c);
  xcb_create_gc(c, gc8, pixmap, 0, nullptr);
  const size_t pitch = (static_cast<size_t>(mask.width) + 3) & ~size_t{3};
  const int rows = std::max(1, static_cast<int>((xcb_get_maximum_request_length(c) * 4 - 24) / pitch));
  std::vector<uint8_t> piece;
  for (int y = 0; y < mask.height; y += rows) {
    const int n = std::min(rows, mask.height - y);
    piece.assign(pitch * static_cast<size_t>(n), 0);
    for (int r = 0; r < n; ++r)
      std::memcpy(piece.data() + pitch * static_cast<size_t>(r), mask.coverage.data() + static_cast<size_t>(y + r) * static_cast<size_t>(mask.width),
                  static_cast<size_t>(mask.width));
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc8, static_cast<uint16_t>(mask.width), static_cast<uint16_t>(n),
                  0, static_cast<int16_t>(y), 0, 8, static_cast<uint32_t>(piece.size()), piece.data());
  }
  const xcb_render_picture_t maskPicture = xcb_generate_id(c), window = xcb_generate_id(c);
  xcb_render_create_picture(c, maskPicture, pixmap, a8, 0, nullptr);
  xcb_render_create_picture(c, window, win, rgb, 0, nullptr);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  usleep(500000);

  unsigned seed = 1;
  int ox = -1, oy = 0;
  const int64_t x0 = CpuNs(xserver), c0 = SelfCpuNs(), t0 = NowNs();
  for (int64_t next = t0; next < t0 + seconds * 1000000000LL; next += 55000000) {
    const int x = static_cast<int>(rand_r(&seed) % static_cast<unsigned>(std::max(1, w - mask.width + 1)));
    const int y = static_cast<int>(rand_r(&seed) % static_cast<unsigned>(std::max(1, h - mask.height + 1)));
    if (ox >= 0) {
      const xcb_rectangle_t old{static_cast<int16_t>(ox), static_cast<int16_t>(oy), static_cast<uint16_t>(mask.width),
                                static_cast<uint16_t>(mask.height)};
      xcb_poly_fill_rectangle(c, win, black, 1, &old);
    }
    const uint32_t colour = rand_r(&seed) & 0xFFFFFF;
    const auto channel = [&](int shift) { return static_cast<uint16_t>(((colour >> shift) & 0xFF) * 257); };
    const xcb_render_picture_t solid = xcb_generate_id(c);
    xcb_render_create_solid_fill(c, solid, {channel(16), channel(8), channel(0), 0xFFFF});
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, solid, maskPicture, window, 0, 0, 0, 0, static_cast<int16_t>(x),
                         static_cast<int16_t>(y), static_cast<uint16_t>(mask.width), static_cast<uint16_t>(mask.height));
    xcb_render_free_picture(c, solid);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ox = x, oy = y;
    const timespec at{static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
  const double wall = static_cast<double>(NowNs() - t0) / 1e9;
  const double self = static_cast<double>(SelfCpuNs() - c0) / 1e9, server = static_cast<double>(CpuNs(xserver) - x0) / 1e9;
  std::printf("{\"box\":[%d,%d],\"wall_s\":%.3f,\"client_cpu_fraction\":%.6f,\"xserver_sched_fraction\":%.6f}\n",
              mask.width, mask.height, wall, self / wall, server / wall);
  xcb_disconnect(c);
  return 0;
}
