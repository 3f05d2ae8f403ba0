// What the X server shows is what the saver drew: runs of the saver window,
// its page fetched and its quotation drawn tick after tick at a random place
// in a random colour, on the X11 backend in this process, on an Xvfb of the
// case's own size. After every tick the screen is read back from the server
// and compared pixel for pixel with the same frame drawn again by the
// plainest means (tests/reference_words.h). The frame the
// layer itself reads back is compared too, so a failure says on which side
// of the backend it lies. Also: the pointer shows no cursor over the saver
// from its first frame, before any input. The cases need $DISPLAY like the
// other X cases (CI runs them under Xvfb) and skip without it; each starts
// an Xvfb of its own of the case's size.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/marvisto.h"
#include "display/settings.h"
#include "platform/backend/backend.h"
#include "platform/backend/x11/x11.h"
#include "platform/testing.h"
#include "platform/user/scene.h"
#include "retrieval/scanner.h"
#include "shell/skeleton.h"
#include "tests/integration/cursor_shown.h"
#include "tests/integration/own_xvfb.h"
#include "tests/reference_words.h"
#include "tests/table.h"
#include "tests/temp_windir.h"
#include "tests/unit/loopback_server.h"

#ifndef MARVISTO_SOURCE_DIR
#error "the demo page is read from the source tree"
#endif

namespace {

using loopback::Server;
using loopback::Step;
using reference::Plain;
using win16::backend::x11::X11;

// ---- The X server's side ----

class Reader {
 public:
  Reader() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) throw std::runtime_error("the test cannot connect to the display");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Reader() { xcb_disconnect(c_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The root window as the server shows it, 0x00RRGGBB, in bands of rows
  // (one reply of a 3840x2160 screen would be 33 MB).
  Plain Screen(int width, int height) {
    Plain out(width, height);
    const int band = std::max(1, (4 << 20) / (width * 4));
    for (int top = 0; top < height; top += band) {
      const int rows = std::min(band, height - top);
      auto* r = xcb_get_image_reply(c_,
                                    xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, static_cast<int16_t>(top),
                                                  static_cast<uint16_t>(width), static_cast<uint16_t>(rows), ~0u),
                                    nullptr);
      if (!r) throw std::runtime_error("GetImage failed");
      const size_t bytes = static_cast<size_t>(xcb_get_image_data_length(r));
      if (r->depth != 24 || bytes != static_cast<size_t>(width) * static_cast<size_t>(rows) * 4) {
        std::free(r);
        throw std::runtime_error("GetImage gave " + std::to_string(bytes) + " bytes at depth 24");
      }
      uint32_t* to = out.px.data() + static_cast<size_t>(top) * static_cast<size_t>(width);
      std::memcpy(to, xcb_get_image_data(r), bytes);
      std::free(r);
      for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(rows); ++i) to[i] &= 0xFFFFFFu;
    }
    return out;
  }

  bool CursorVisible() { return ::CursorVisible(c_); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

// ---- The runs ----

std::string Page(const std::vector<std::string>& items) {
  std::string page = "<HTML>\n<BODY>\n<UL>\n";
  for (const std::string& item : items) page += "<li>" + item + "\n";
  return page + "</UL>\n</BODY>\n</HTML>\n";
}

std::string DemoPage() {
  std::ifstream in(MARVISTO_SOURCE_DIR "/examples/quotes.html", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Block(const std::string& line, int lines) {
  std::string text = line;
  for (int i = 1; i < lines; ++i) text += "\n" + line;
  return text;
}

struct Text {
  std::string page;
  int items;   // runs, one for each item from the first, the frames shared among them
  int draws;   // WriteWords calls in a frame: the tick's, then more over it
};

enum class Kind { LongLine, TwoLines, ColourOverText, DemoPage };

Text TextOf(Kind kind) {
  switch (kind) {
    // Each holds a 'j' after an opening bracket or a low line: at every one
    // of these sizes its hook reaches under the soft edge of the glyph before
    // it, so a glyph lands on ink already in its tile after its first rows.
    case Kind::LongLine:
      return {Page({"A fjord (jam) [jaw] {jot} a_jar -- whether you think you can, or you think you can't, you're right."}),
              1, 1};
    case Kind::TwoLines:
      return {Page({"Hello World, (jam) [jaw],\n{jot} a_jar: the quick brown fox jumps over the lazy dog."}), 1, 1};
    case Kind::ColourOverText:
      // Tall and wide enough that two places on any screen overlap.
      return {Page({Block("Simplicity is prerequisite for reliability.", 20)}), 1, 2};
    case Kind::DemoPage:
      return {DemoPage(), 24, 1};
  }
  return {};
}

// How frames go to the server: text as coverage the server mixes in (what a
// run does on a local server), everything in full colour, or in PutImage
// pieces with no shared memory.
enum class Path { Coverage, FullColour, NoSharedMemory };

struct Case {
  const char* name;
  int width;
  int height;
  Kind text;
  int frames;
  Path path = Path::Coverage;
};

// Dozens of frames each, at every size, and the other two ways frames go at one.
const Case kCases[] = {
    {"640x480, a long line", 640, 480, Kind::LongLine, 48},
    {"640x480, two lines", 640, 480, Kind::TwoLines, 48},
    {"640x480, a colour over text", 640, 480, Kind::ColourOverText, 48},
    {"640x480, the demo page", 640, 480, Kind::DemoPage, 48},
    {"1024x768, a long line", 1024, 768, Kind::LongLine, 48},
    {"1024x768, two lines", 1024, 768, Kind::TwoLines, 48},
    {"1024x768, a colour over text", 1024, 768, Kind::ColourOverText, 48},
    {"1024x768, the demo page", 1024, 768, Kind::DemoPage, 48},
    {"1920x1080, a long line", 1920, 1080, Kind::LongLine, 48},
    {"1920x1080, two lines", 1920, 1080, Kind::TwoLines, 48},
    {"1920x1080, a colour over text", 1920, 1080, Kind::ColourOverText, 48},
    {"1920x1080, the demo page", 1920, 1080, Kind::DemoPage, 48},
    {"3840x2160, a long line", 3840, 2160, Kind::LongLine, 48},
    {"3840x2160, two lines", 3840, 2160, Kind::TwoLines, 48},
    {"3840x2160, a colour over text", 3840, 2160, Kind::ColourOverText, 48},
    {"3840x2160, the demo page", 3840, 2160, Kind::DemoPage, 48},
    {"1024x768, a colour over text, in full colour", 1024, 768, Kind::ColourOverText, 48, Path::FullColour},
    {"1024x768, the demo page, in full colour", 1024, 768, Kind::DemoPage, 48, Path::FullColour},
    {"1024x768, a colour over text, without shared memory", 1024, 768, Kind::ColourOverText, 48,
     Path::NoSharedMemory},
    {"1024x768, the demo page, without shared memory", 1024, 768, Kind::DemoPage, 48, Path::NoSharedMemory},
};

class ScreenFrames : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display ($DISPLAY); CI runs it under Xvfb";
    xvfb_ = std::make_unique<OwnXvfb>(GetParam().width, GetParam().height);
    ASSERT_TRUE(xvfb_->Running()) << "no Xvfb of " << GetParam().width << "x" << GetParam().height << " could start";
    X11::Options options;
    options.coverage = GetParam().path == Path::Coverage;
    options.sharedMemory = GetParam().path != Path::NoSharedMemory;
    auto x = std::make_unique<X11>(options);
    x11_ = x.get();
    win16::backend::Select(std::move(x));
    reader_ = std::make_unique<Reader>();
  }
  void TearDown() override {
    // The layer's windows and the backend go before their server does.
    win16::testing::Reset();
    reader_.reset();
    xvfb_.reset();
  }

  // One run of the saver on `page` from item `item`, as WINMAIN runs it,
  // for `frames` ticks; then its window goes, which ends the run.
  void Run(const std::string& page, int item, int frames, int draws) {
    Server server({Step::Send(page), Step::Close()});
    dir_.Write("[ScreenSaver.Marvisto]\nQuoteHost=http://127.0.0.1:" + std::to_string(server.Port()) +
               "/quotes.html\nSpeed=1\nCurrent Quote=" + std::to_string(item) + "\n");
    bool ran = false;
    win16::testing::WhenIdle([&] {
      ran = true;
      const HWND saver = hMainWindow;
      Frames(item, frames, draws);
      DestroyWindow(saver);
    });
    char cmd[] = "/s";
    EXPECT_EQ(WINMAIN(1, 0, cmd, SW_SHOWNORMAL), 0);
    ASSERT_TRUE(ran) << "the run never waited";
    // The next run registers the saver's class again, as a new process would.
    UnregisterClass("WindowsScreenSaverClass", 1);
  }

  void Frames(int item, int frames, int draws) {
    const HWND saver = hMainWindow;
    // The loop's first wait: its first frame is on the screen, and no input came.
    Show();
    if (reader_->CursorVisible()) ++cursorShown_;
    ASSERT_EQ(x11_->SharedMemory(), GetParam().path != Path::NoSharedMemory);
    ASSERT_EQ(x11_->Coverage(), GetParam().path == Path::Coverage);
    ASSERT_TRUE(win16::testing::PumpUntil([] { return done_reading != 0; }, 5000)) << "the page was not read";
    ASSERT_EQ(screen_rect.right, GetParam().width);
    ASSERT_EQ(screen_rect.bottom, GetParam().height);
    for (int frame = 0; frame < frames; ++frame) {
      const UINT seed = static_cast<UINT>(0x9E37u * static_cast<unsigned>(frames_ + 1) + 0x79B9u);
      win16::srand(seed);
      win16::testing::AdvanceClock(1000);  // the tick: MoveQuote through the saver's own procedure
      ASSERT_GT(win16::testing::PumpPending(), 0);
      for (int more = 1; more < draws; ++more) {  // another colour over the tick's text
        HDC dc = GetDC(saver);
        WriteWords(dc, szQuote);
        ReleaseDC(saver, dc);
      }
      Show();
      const Plain screen = reader_->Screen(GetParam().width, GetParam().height);
      const win16::testing::Frame layer = win16::testing::Capture(saver);

      Plain ref(GetParam().width, GetParam().height);
      win16::srand(seed);
      for (int d = 0; d < draws; ++d) reference::DrawWords(ref, saver, szQuote);
      Compare("item " + std::to_string(item) + " frame " + std::to_string(frame), ref, screen.px, layer.pixels);
      ++frames_;
    }
    Show();
    if (reader_->CursorVisible()) ++cursorShown_;
  }

  // The frame to the server, and a round trip on the backend's connection so
  // the server has done all of it before the test reads the screen.
  void Show() {
    x11_->Present(win16::scene::Build());
    (void)x11_->CursorPos();
  }

  void Compare(const std::string& what, const Plain& ref, const std::vector<uint32_t>& screen,
               const std::vector<uint32_t>& layer) {
    int onScreen = 0, inLayer = 0;
    size_t first = 0;
    for (size_t i = 0; i < ref.px.size(); ++i) {
      if (screen[i] != ref.px[i] && onScreen++ == 0) first = i;
      inLayer += layer[i] != ref.px[i];
    }
    if (onScreen) {
      ++screenFrames_;
      if (report_.size() < 2000) {
        const int x = static_cast<int>(first % static_cast<size_t>(ref.width)),
                  y = static_cast<int>(first / static_cast<size_t>(ref.width));
        char line[200];
        std::snprintf(line, sizeof line, "  %s: %d pixels differ on the screen, %d in the layer; first at %d,%d: %06X, not %06X\n",
                      what.c_str(), onScreen, inLayer, x, y, screen[first], ref.px[first]);
        report_ += line;
      }
    }
    if (inLayer) ++layerFrames_;
  }

  TempWindir dir_;
  std::unique_ptr<OwnXvfb> xvfb_;
  std::unique_ptr<Reader> reader_;
  X11* x11_ = nullptr;
  int frames_ = 0;
  int screenFrames_ = 0;  // frames the screen shows otherwise
  int layerFrames_ = 0;   // frames the layer reads back otherwise
  int cursorShown_ = 0;   // looks at the cursor, at a run's first frame and after its last, that saw one
  std::string report_;
};

TEST_P(ScreenFrames, EveryFrameOnTheScreenIsTheFrameDrawnPlainly) {
  const Case& c = GetParam();
  const Text text = TextOf(c.text);
  ASSERT_FALSE(text.page.empty());
  win16::testing::UseVirtualClock();
  const auto start = std::chrono::steady_clock::now();
  const int runs = text.items;
  for (int r = 0; r < runs; ++r) {
    Run(text.page, r, c.frames / runs + (r < c.frames % runs ? 1 : 0), text.draws);
    if (HasFatalFailure()) return;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d frames in %d runs compared in %.1f s; %d differ on the screen, %d in the layer\n", c.name,
              frames_, runs, seconds, screenFrames_, layerFrames_);
  EXPECT_EQ(frames_, c.frames);
  EXPECT_EQ(screenFrames_, 0) << "frames on the screen that are not the frame drawn plainly:\n" << report_;
  EXPECT_EQ(layerFrames_, 0) << "frames the layer reads back that are not the frame drawn plainly";
  EXPECT_EQ(cursorShown_, 0) << "times the cursor showed over the saver, at a run's first frame or after its last, "
                                 "with no input at all";
}
INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFrames, ::testing::ValuesIn(kCases), ByName());

}  // namespace
