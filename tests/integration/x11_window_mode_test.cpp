// Window mode on a real X server: a whole run of the saver (settings, fetch,
// ticks, "Current Quote") drawn into a window that another client (the
// test) made, at that window's size, with no window, grab or input of its
// own; the window's destruction and SIGTERM end the run with 0. The cases
// need $DISPLAY (CI runs them under Xvfb) and skip without it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/layout.h"
#include "display/marvisto.h"
#include "platform/backend/backend.h"
#include "platform/backend/x11/x11.h"
#include "platform/crt/end_signals.h"
#include "platform/testing.h"
#include "retrieval/scanner.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"
#include "tests/unit/loopback_server.h"

namespace {

using loopback::Server;
using loopback::Step;
using win16::backend::x11::X11;
using namespace win16::testing;

const char kPage[] = "<HTML>\n<BODY>\n<UL>\n<li>ZERO\n<li>HELLO\n<li>TWO\n</UL>\n</BODY>\n</HTML>\n";
constexpr uint32_t kGreen = 0x00FF00;

// The host: another client, which makes the window and looks at it.
class Host {
 public:
  Host() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) throw std::runtime_error("the test cannot connect to the display");
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~Host() { xcb_disconnect(c_); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // A mapped window of one colour, as a framework's preview would be.
  xcb_window_t Window(int x, int y, int w, int h, uint32_t rgb) {
    const xcb_window_t win = xcb_generate_id(c_);
    const uint32_t values[] = {rgb, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, screen_->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, win);
    Sync();
    return win;
  }
  void Destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    Sync();
  }
  void Resize(xcb_window_t w, int width, int height) {
    const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    Sync();
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_window_t root() const { return screen_->root; }

  // The window's pixels as the server has them, 0x00RRGGBB.
  std::vector<uint32_t> Pixels(xcb_window_t w, int width, int height) {
    std::vector<uint32_t> out;
    auto* r = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (!r) return out;
    const auto* p = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
    out.assign(p, p + static_cast<size_t>(width) * static_cast<size_t>(height));
    std::free(r);
    for (uint32_t& v : out) v &= 0xFFFFFF;
    return out;
  }
  std::vector<xcb_window_t> RootChildren() {
    std::vector<xcb_window_t> out;
    if (auto* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr)) {
      const xcb_window_t* w = xcb_query_tree_children(t);
      out.assign(w, w + xcb_query_tree_children_length(t));
      std::free(t);
    }
    return out;
  }
  // Both grabs tried and let go at once: true when both could be had.
  bool GrabsFree() {
    auto* k = xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 0, screen_->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    auto* p = xcb_grab_pointer_reply(c_,
                                     xcb_grab_pointer(c_, 0, screen_->root, XCB_EVENT_MASK_BUTTON_PRESS,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                      XCB_CURRENT_TIME),
                                     nullptr);
    const bool both = k && p && k->status == XCB_GRAB_STATUS_SUCCESS && p->status == XCB_GRAB_STATUS_SUCCESS;
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    std::free(k);
    std::free(p);
    Sync();
    return both;
  }
  // The events every client together asked of the window.
  uint32_t AllEventMasks(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const uint32_t v = a ? a->all_event_masks : 0;
    std::free(a);
    return v;
  }
  bool Viewable(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return v;
  }

 private:
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
};

// Where in `pixels` (width `w`) anything but black and `except` lies.
struct Lit {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  size_t count = 0;
  size_t except = 0;  // pixels of the `except` colour
};
Lit LitArea(const std::vector<uint32_t>& pixels, int w, uint32_t except) {
  Lit l;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == except) ++l.except;
    if (pixels[i] == 0 || pixels[i] == except) continue;
    const int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
    l.left = std::min(l.left, x);
    l.top = std::min(l.top, y);
    l.right = std::max(l.right, x + 1);
    l.bottom = std::max(l.bottom, y + 1);
    ++l.count;
  }
  return l;
}

class WindowMode : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display ($DISPLAY); CI runs it under Xvfb";
    host_ = std::make_unique<Host>();
  }

  // The backend showing the run in `w`; Xvfb may be starting over between
  // cases (its last client gone), when it refuses connections for a moment.
  X11* Attach(xcb_window_t w) {
    X11::Options options;
    options.host.id = w;
    for (int attempt = 1;; ++attempt) {
      try {
        auto x = std::make_unique<X11>(options);
        X11* p = x.get();
        win16::backend::Select(std::move(x));
        return p;
      } catch (const std::runtime_error&) {
        if (attempt == 20) throw;
        usleep(100000);
      }
    }
  }

  void Settings(const Server& server, const std::string& more) {
    dir_.Write("[ScreenSaver.Marvisto]\nQuoteHost=http://127.0.0.1:" + std::to_string(server.Port()) +
               "/quotes.html\n" + more);
  }
  std::string Stored(const char* key) {
    char buf[40];
    GetPrivateProfileString("ScreenSaver.Marvisto", key, "", buf, sizeof buf, "control.ini");
    return buf;
  }

  // Pumps in rounds of 50 ms until `done`, for at most 5 s.
  static bool Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      PumpUntil([] { return false; }, 50);
    }
    return true;
  }

  std::unique_ptr<Host> host_;
  TempWindir dir_;
};

TEST_F(WindowMode, AWholeRunIsDrawnInTheHostsWindowAtItsSizeAndEndsWhenTheHostDestroysIt) {
  UseVirtualClock();
  const xcb_window_t w = host_->Window(40, 30, 320, 240, kGreen);
  const std::vector<xcb_window_t> before = host_->RootChildren();
  const uint32_t eventsBefore = host_->AllEventMasks(w);
  X11* x11 = Attach(w);
  EXPECT_EQ(x11->Host(), w);
  Server server({Step::Await("Content-length: 0\n"), Step::Send(kPage), Step::Close()});
  Settings(server, "Speed=1\nCurrent Quote=1\nPWProtected=1\n");

  bool ran = false;
  WhenIdle([&] {
    ran = true;
    // The layer's screen is the window, so the saver's is too.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
    EXPECT_EQ(screen_rect.right, 320);
    EXPECT_EQ(screen_rect.bottom, 240);
    ASSERT_TRUE(PumpUntil([] { return done_reading != 0; }, 5000));
    AdvanceClock(1000);
    PumpPending();
    // The whole window is drawn (no green of the host's left), the
    // quotation in it, in the font for a screen 320 pixels wide.
    Lit lit;
    EXPECT_TRUE(Until([&] {
      lit = LitArea(host_->Pixels(w, 320, 240), 320, kGreen);
      return lit.count > 0 && lit.except == 0;
    })) << lit.count << " lit, " << lit.except << " green";
    const int fontPixels = -FontHeightFor(TextSizeFor(320), 96);
    EXPECT_EQ(fontPixels, 7);
    EXPECT_GE(lit.left, 0);
    EXPECT_LE(lit.right, 320);
    EXPECT_LE(lit.bottom, 240);
    EXPECT_GT(lit.bottom - lit.top, 2);
    EXPECT_LE(lit.bottom - lit.top, fontPixels + 1) << "the text is taller than the 320-pixel screen's font";
    // Nothing of ours on the screen, no grab, the host's window as it was.
    EXPECT_EQ(host_->RootChildren(), before);
    EXPECT_TRUE(host_->GrabsFree());
    EXPECT_TRUE(host_->Viewable(w));
    // Only exposures and structure are asked of the window: no input.
    const uint32_t asked = host_->AllEventMasks(w) & ~eventsBefore;
    EXPECT_EQ(asked & (XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION), 0u);
    // Real input over the window and anywhere else does not end the run,
    // protected as it is: no prompt, the host owns input and locking.
    system("xdotool mousemove 100 100 mousemove 300 200 click 1 key a >/dev/null 2>&1");
    EXPECT_FALSE(PumpUntil([] { return !IsWindow(hMainWindow); }, 1000)) << "input ended the run";
    EXPECT_EQ(GetActiveWindow(), hMainWindow);
    host_->Destroy(w);
  });
  char cmd[] = "/s";
  EXPECT_EQ(WINMAIN(1, 0, cmd, SW_SHOWNORMAL), 0);
  EXPECT_TRUE(ran);
  EXPECT_STREQ(szQuote, "HELLO");
  EXPECT_EQ(Stored("Current Quote"), "2");
  EXPECT_FALSE(IsWindow(hMainWindow));
}

TEST_F(WindowMode, SigtermEndsTheRunAsTheProgramEndsIt) {
  const xcb_window_t w = host_->Window(0, 0, 200, 100, kGreen);
  Attach(w);
  // Before the server's thread starts, which takes this thread's signal mask.
  ASSERT_TRUE(win16::crt::EndRunOnSignals(&hMainWindow));
  Server server;  // accepts, never sends
  Settings(server, "Speed=1\n");
  bool ran = false;
  WhenIdle([&] {
    ran = IsWindow(hMainWindow);
    kill(getpid(), SIGTERM);  // blocked: it waits for the loop
  });
  char cmd[] = "/s";
  EXPECT_EQ(WINMAIN(1, 0, cmd, SW_SHOWNORMAL), 0);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(IsWindow(hMainWindow));
  // The host's window is left as it was: only the run's drawing is in it.
  EXPECT_TRUE(host_->Viewable(w));
}

TEST_F(WindowMode, TheScreenAndTheSaverWindowFollowTheHostsWindowAsItChangesSize) {
  const xcb_window_t w = host_->Window(0, 0, 160, 120, kGreen);
  X11* x11 = Attach(w);
  Server server;
  Settings(server, "Speed=1\n");
  const std::vector<xcb_window_t> before = host_->RootChildren();
  WhenIdle([&] {
    EXPECT_TRUE(Until([&] { return LitArea(host_->Pixels(w, 160, 120), 160, kGreen).except == 0; }));
    struct Size {
      int width, height;
    };
    for (const Size size : {Size{300, 200}, Size{120, 90}, Size{320, 240}}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      host_->Resize(w, size.width, size.height);
      EXPECT_TRUE(Until([&] {
        return GetSystemMetrics(SM_CXSCREEN) == size.width && GetSystemMetrics(SM_CYSCREEN) == size.height;
      })) << GetSystemMetrics(SM_CXSCREEN) << "x" << GetSystemMetrics(SM_CYSCREEN);
      EXPECT_EQ(x11->HostSize().right, size.width);
      // The saver window covers the new screen, and the whole host window
      // is drawn: none of its green shows, the part that is new black.
      RECT client;
      GetClientRect(hMainWindow, &client);
      EXPECT_EQ(client.right, size.width);
      EXPECT_EQ(client.bottom, size.height);
      EXPECT_TRUE(Until([&] {
        return LitArea(host_->Pixels(w, size.width, size.height), size.width, kGreen).except == 0;
      })) << "the host's green shows";
      // Still drawn in the host's window, never in one of its own.
      EXPECT_EQ(host_->RootChildren(), before);
      // The saver reads its screen's size once, as its run starts.
      EXPECT_EQ(screen_rect.right, 160);
      EXPECT_EQ(screen_rect.bottom, 120);
    }
    host_->Destroy(w);
  });
  char cmd[] = "/s";
  EXPECT_EQ(WINMAIN(1, 0, cmd, SW_SHOWNORMAL), 0);
}

TEST_F(WindowMode, AWindowThatDoesNotExistIsRefused) {
  X11::Options options;
  options.host.id = 0x7FFFFFF;
  EXPECT_THROW(X11{options}, std::runtime_error);
}

}  // namespace
