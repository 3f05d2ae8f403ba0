// Whether a screenshot of the saver is, pixel for pixel, one of the frames
// it can draw of a page's item, drawn plainly (tests/reference_words.h).
//   marvisto_frame_check <screenshot.ppm> <page> <item>
// The run's random numbers are not known from outside it: the text's colour
// is the most common colour of the shot, and every seed and place in the
// sequence that gives that colour is tried. Exits 0 when one frame is the
// shot, 1 when none is (with the closest one's figures), 2 on bad input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/marvisto.h"
#include "platform/testing.h"
#include "platform/win16.h"
#include "retrieval/scanner.h"
#include "display/settings.h"
#include "tests/reference_words.h"

namespace {

// Binary PPM (P6, 8 bits a channel) as 0x00RRGGBB.
bool ReadPpm(const std::string& path, reference::Plain* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (!in || magic != "P6" || max != 255 || w <= 0 || h <= 0) return false;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!in) return false;
  *out = reference::Plain(w, h);
  for (size_t i = 0; i < out->px.size(); ++i)
    out->px[i] = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  return true;
}

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <screenshot.ppm> <page> <item>\n", argv[0]);
    return 2;
  }
  reference::Plain shot(0, 0);
  if (!ReadPpm(argv[1], &shot)) {
    std::fprintf(stderr, "frame check: %s is no 8-bit binary PPM\n", argv[1]);
    return 2;
  }
  std::ifstream pageIn(argv[2], std::ios::binary);
  std::stringstream page;
  page << pageIn.rdbuf();

  // A layer of its own, headless, at the shot's size.
  win16::testing::Reset();
  win16::testing::SetScreenSize(shot.width, shot.height);
  iCurQuoteNum = static_cast<INT>(std::atoi(argv[3]));
  const std::string bytes = page.str();
  ScanChunk(bytes.data(), static_cast<INT>(bytes.size()));
  if (!done_reading || !iCurQuoteFound) {
    std::fprintf(stderr, "frame check: the page has no item %s and end\n", argv[3]);
    return 2;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "FrameCheck";
  RegisterClass(&wc);
  const HWND window = CreateWindowEx(0, "FrameCheck", "", WS_POPUP, 0, 0, shot.width, shot.height, 0, 0, 1, nullptr);
  screen_rect = RECT{0, 0, static_cast<INT>(shot.width), static_cast<INT>(shot.height)};

  std::map<uint32_t, size_t> counts;
  for (uint32_t p : shot.px)
    if (p) ++counts[p];
  uint32_t colour = 0;
  size_t most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) most = n, colour = c;
  if (!most) {
    std::fprintf(stderr, "frame check: the shot is all black\n");
    return 1;
  }

  // Each seed, and each place in its sequence up to some minutes of ticks.
  constexpr int kSteps = 1500;
  size_t best = shot.px.size() + 1;
  int tried = 0;
  std::vector<INT> r(kSteps + 3);
  for (uint32_t seed = 0; seed <= 0xFFFF; ++seed) {
    win16::srand(static_cast<UINT>(seed));
    for (INT& v : r) v = win16::rand();
    for (int at = 0; at < kSteps; ++at) {
      const uint32_t c = static_cast<uint32_t>(r[at + 2] % 256) << 16 | static_cast<uint32_t>(r[at + 1] % 256) << 8 |
                         static_cast<uint32_t>(r[at] % 256);
      if (c != colour) continue;
      ++tried;
      win16::srand(static_cast<UINT>(seed));
      for (int k = 0; k < at; ++k) win16::rand();
      reference::Plain ref(shot.width, shot.height);
      reference::DrawWords(ref, window, szQuote);
      size_t wrong = 0;
      for (size_t i = 0; i < ref.px.size(); ++i) wrong += ref.px[i] != shot.px[i];
      if (wrong == 0) {
        std::printf("frame check: the shot is the frame of seed %u at its number %d, in %06X (%d frames tried)\n", seed,
                    at, colour, tried);
        return 0;
      }
      if (wrong < best) best = wrong;
    }
  }
  std::printf("frame check: no frame in %06X is the shot: %d tried, the closest differs in %zu pixels\n", colour, tried,
              best);
  return 1;
}
