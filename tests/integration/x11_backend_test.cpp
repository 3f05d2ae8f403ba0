// The X11 backend on a real X server: what reaches the screen, what real
// input becomes, the lock against another client, the primary monitor of
// two, and that waiting for input costs no CPU. The cases need $DISPLAY (CI
// runs them under Xvfb) and skip without it; the two-monitor cases start an
// Xvfb of their own. The screen is read back with ImageMagick's `import`;
// keys and the pointer come from xdotool; another client is played by a
// connection of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/uio.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/x11/x11.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/surface_of.h"
#include "platform/testing.h"
#include "platform/user/loop.h"
#include "platform/user/scene.h"
#include "platform/user/styles.h"
#include "platform/win16.h"
#include "tests/integration/cursor_shown.h"

namespace {

using win16::backend::x11::X11;

// ---- Helpers ----

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({hwnd, msg, wParam, lParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool Saw(HWND hwnd, UINT msg, WPARAM wParam) {
  for (const Seen& s : g_seen) {
    if (s.hwnd == hwnd && s.msg == msg && s.wParam == wParam) return true;
  }
  return false;
}

std::optional<Seen> Last(HWND hwnd, UINT msg) {
  for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it) {
    if (it->hwnd == hwnd && it->msg == msg) return *it;
  }
  return std::nullopt;
}

// Runs a command to its end; its standard output.
std::string Shell(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) throw std::runtime_error(command + " failed with status " + std::to_string(status));
  return out;
}

// The X screen as it is, 0x00RRGGBB.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::string rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(rgb[i])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(rgb[i + 1])) << 8 | static_cast<uint8_t>(rgb[i + 2]);
  }
};

Screenshot Shoot(int width, int height) {
  Screenshot s{width, height, Shell("import -window root -depth 8 rgb:-")};
  if (s.rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    throw std::runtime_error("the screenshot has " + std::to_string(s.rgb.size()) + " bytes");
  return s;
}

// Another client on the same display: the test's own connection.
class Client {
 public:
  Client() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) throw std::runtime_error("the test cannot connect to the display");
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~Client() { xcb_disconnect(c_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  xcb_connection_t* c() const { return c_; }
  xcb_window_t root() const { return screen_->root; }

  // A window of one colour, mapped; override-redirect ones are out of any
  // window manager's hands, as a hostile client's would be.
  xcb_window_t Window(int x, int y, int w, int h, uint32_t rgb, bool overrideRedirect) {
    const xcb_window_t win = xcb_generate_id(c_);
    const uint32_t values[] = {rgb, overrideRedirect ? 1u : 0u};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, screen_->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, win);
    Sync();
    return win;
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_window_t Focus() {
    auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t f = r ? r->focus : 0;
    std::free(r);
    return f;
  }
  // Both grabs tried and let go at once: true while another client holds both.
  bool SeesBothGrabbed() {
    const xcb_window_t w = screen_->root;
    auto* k = xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 0, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    auto* p = xcb_grab_pointer_reply(c_,
                                     xcb_grab_pointer(c_, 0, w, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                     nullptr);
    const bool both = k && p && k->status == XCB_GRAB_STATUS_ALREADY_GRABBED &&
                      p->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (k && k->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    if (p && p->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    std::free(k);
    std::free(p);
    Sync();
    return both;
  }
  bool GrabKeyboard() {
    auto* k = xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 0, screen_->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool ok = k && k->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(k);
    return ok;
  }
  // The root's children, bottom to top.
  std::vector<xcb_window_t> Stacking() {
    std::vector<xcb_window_t> out;
    if (auto* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr)) {
      const xcb_window_t* w = xcb_query_tree_children(t);
      out.assign(w, w + xcb_query_tree_children_length(t));
      std::free(t);
    }
    return out;
  }
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry GeometryOf(xcb_window_t w) {
    Geometry g;
    if (auto* r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr)) {
      g = {r->x, r->y, r->width, r->height};
      std::free(r);
    }
    return g;
  }
  bool OverrideRedirect(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool o = a && a->override_redirect;
    std::free(a);
    return o;
  }
  bool Viewable(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return v;
  }
  xcb_window_t Parent(xcb_window_t w) {
    xcb_window_t p = 0;
    if (auto* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr)) {
      p = t->parent;
      std::free(t);
    }
    return p;
  }
  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }
  std::vector<uint32_t> Property32(xcb_window_t w, xcb_atom_t property) {
    std::vector<uint32_t> out;
    if (auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                         nullptr)) {
      if (r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
      }
      std::free(r);
    }
    return out;
  }
  std::string Property8(xcb_window_t w, xcb_atom_t property) {
    std::string out;
    if (auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                         nullptr)) {
      if (r->format == 8)
        out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   static_cast<size_t>(xcb_get_property_value_length(r)));
      std::free(r);
    }
    return out;
  }
  // The server's screen saver as an idle watcher (xss-lock) sets it up:
  // while it is on, the server maps a screen-saver window of 1x1 off the
  // screen, made from these attributes, instead of blanking. False without
  // the MIT-SCREEN-SAVER extension. (Its requests by hand: no library.)
  bool RegisterScreenSaverWindow() {
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(c_, ScreenSaverExtension());
    if (!e || !e->present) return false;
    struct {
      uint8_t major, minor;
      uint16_t length;
      uint32_t drawable;
      int16_t x, y;
      uint16_t width, height, borderWidth;
      uint8_t windowClass, depth;  // both CopyFromParent
      uint32_t visual, valueMask;  // CopyFromParent, no values
    } request{0, 0, 0, screen_->root, -1, -1, 1, 1, 0, 0, 0, 0, 0};
    static_assert(sizeof request == 28);
    iovec parts[3];  // xcb_send_request uses the two before the request
    parts[2] = {&request, sizeof request};
    xcb_protocol_request_t setAttributes{1, ScreenSaverExtension(), 3, 1};
    const xcb_void_cookie_t cookie{xcb_send_request(c_, XCB_REQUEST_CHECKED, parts + 2, &setAttributes)};
    xcb_generic_error_t* error = xcb_request_check(c_, cookie);
    std::free(error);
    return error == nullptr;
  }
  // The server's screen saver: 0 off, 1 on, 3 disabled.
  int ScreenSaverState() {
    struct {
      uint8_t major, minor;
      uint16_t length;
      uint32_t drawable;
    } request{0, 0, 0, screen_->root};
    iovec parts[3];
    parts[2] = {&request, sizeof request};
    xcb_protocol_request_t queryInfo{1, ScreenSaverExtension(), 1, 0};
    const unsigned sequence = xcb_send_request(c_, 0, parts + 2, &queryInfo);
    void* reply = xcb_wait_for_reply(c_, sequence, nullptr);
    const int state = reply ? static_cast<const uint8_t*>(reply)[1] : -1;
    std::free(reply);
    return state;
  }
  // Back to off, as input would make it.
  void ResetScreenSaver() {
    xcb_force_screen_saver(c_, XCB_SCREEN_SAVER_RESET);
    Sync();
  }
  // What a window manager sends when the user closes a window.
  void SendClose(xcb_window_t w) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = Atom("WM_PROTOCOLS");
    m.data.data32[0] = Atom("WM_DELETE_WINDOW");
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    Sync();
  }
  // A key press made up with SendEvent, as a program can send any window.
  void SendKey(xcb_window_t w, uint8_t keycode) {
    xcb_key_press_event_t k{};
    k.response_type = XCB_KEY_PRESS;
    k.detail = keycode;
    k.root = screen_->root;
    k.event = w;
    k.same_screen = 1;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&k));
    Sync();
  }

 private:
  static xcb_extension_t* ScreenSaverExtension() {
    static xcb_extension_t extension{"MIT-SCREEN-SAVER", 0};
    return &extension;
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_;
};

// Xvfb starts over when its last client goes and refuses connections while
// it does; ctest's one process per case meets that moment between cases.
// (Started with -noreset it never does.)
std::unique_ptr<X11> StartX11() {
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<X11>();
    } catch (const std::runtime_error&) {
      if (attempt == 20) throw;
      usleep(100000);
    }
  }
}

class X11Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display ($DISPLAY); CI runs it under Xvfb";
    Open();
  }

  void Open() {
    g_seen.clear();
    auto x = StartX11();  // a failure here is the test's failure
    x11_ = x.get();
    win16::backend::Select(std::move(x));
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "X11TestClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    WNDCLASS bare = wc;
    bare.hbrBackground = 0;  // nothing paints these: their surfaces stay as made
    bare.lpszClassName = "X11BareClass";
    ASSERT_NE(RegisterClass(&bare), 0);
  }

  HWND MakeSaver() {
    const HWND h = CreateWindowEx(WS_EX_TOPMOST, "X11TestClass", "", WS_POPUP | WS_VISIBLE, 0, 0, width_, height_, 0,
                                  0, 1, nullptr);
    EXPECT_NE(h, 0);
    SetActiveWindow(h);
    win16::testing::PumpPending();
    return h;
  }

  HWND MakePopup(const char* title, DWORD style, INT x, INT y, INT cx, INT cy, HWND owner,
                 const char* cls = "X11TestClass") {
    const HWND h = CreateWindowEx(0, cls, title, WS_POPUP | WS_VISIBLE | style, x, y, cx, cy, owner, 0, 1, nullptr);
    EXPECT_NE(h, 0);
    win16::testing::PumpPending();
    return h;
  }

  static void Fill(HWND h, RECT r, COLORREF c) {
    const HDC dc = GetDC(h);
    const HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    ReleaseDC(h, dc);
    DeleteObject(brush);
  }

  static void Present() { win16::backend::Current().Present(win16::scene::Build()); }

  // Pumps until `done`, for at most 5 s, the loop sleeping on the backend
  // between events. `done` may wait on the server's state, which posts no
  // message, and may itself take longer than a round of the loop (a
  // screenshot): it is asked between rounds of 50 ms, never instead of them.
  static bool Until(const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (Clock::now() >= end) return false;
      win16::testing::PumpUntil([] { return false; }, 50);
    }
    return true;
  }

  bool InputReadable() const {
    pollfd p{x11_->InputFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

  // Waits as the loop does, and like it tells the backend when its
  // descriptor became readable.
  void WaitForInput(int ms) {
    pollfd p{x11_->InputFd(), POLLIN, 0};
    if (poll(&p, 1, ms) == 1) x11_->InputFdReady();
  }

  X11* x11_ = nullptr;
  INT width_ = 0;
  INT height_ = 0;
};

// ---- What reaches the screen ----

TEST_F(X11Backend, OneMonitorMakesTheWholeRootTheScreen) {
  EXPECT_EQ(x11_->ScreenWidth(), width_);
  const std::string geometry = Shell("xdotool getdisplaygeometry");
  EXPECT_EQ(geometry, std::to_string(width_) + " " + std::to_string(height_) + "\n");
  EXPECT_EQ(x11_->Monitor().left, 0);
  EXPECT_EQ(x11_->Monitor().top, 0);
}

// A protected run on X: grabs and override-redirect windows go with the
// client that holds them, so the lock is its guardian's, beside the saver.
TEST_F(X11Backend, ALockEndsWithItsClientAndIsHeldByTheGuardianBesideTheSaver) {
  const win16::backend::LockAbilities can = x11_->Locking();
  EXPECT_TRUE(can.lock) << "Xvfb is no XWayland";
  EXPECT_TRUE(can.endsWithClient);
  EXPECT_EQ(can.guardian, win16::backend::LockAbilities::Guardian::Beside);
}

TEST_F(X11Backend, TheSaverWindowShowsItsSurfaceOverTheWholeScreen) {
  const HWND saver = MakeSaver();
  Fill(saver, {100, 100, 300, 200}, RGB(255, 0, 0));
  Fill(saver, {static_cast<INT>(width_ - 50), static_cast<INT>(height_ - 40), width_, height_}, RGB(0, 0, 255));
  Present();

  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->saver);
  EXPECT_TRUE(view->shown);
  EXPECT_EQ(view->rect.left, 0);
  EXPECT_EQ(view->rect.top, 0);
  EXPECT_EQ(view->rect.right, width_);
  EXPECT_EQ(view->rect.bottom, height_);

  const Screenshot shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(100, 100), 0xFF0000u);
  EXPECT_EQ(shot.At(299, 199), 0xFF0000u);
  EXPECT_EQ(shot.At(300, 199), 0x000000u);
  EXPECT_EQ(shot.At(width_ - 1, height_ - 1), 0x0000FFu);
  EXPECT_EQ(shot.At(width_ - 50, height_ - 40), 0x0000FFu);
  EXPECT_EQ(shot.At(0, 0), 0x000000u);
  EXPECT_EQ(shot.At(width_ / 2, height_ / 2), 0x000000u);

  // A change to part of the frame reaches the screen too.
  Fill(saver, {10, 10, 20, 20}, RGB(0, 255, 0));
  Present();
  EXPECT_EQ(Shoot(width_, height_).At(15, 15), 0x00FF00u);
}

TEST_F(X11Backend, WhatTurnsBlackAgainIsBlackOnTheScreenWithAndWithoutSharedMemory) {
  for (const bool shared : {true, false}) {
    X11::Options options;
    options.sharedMemory = shared;
    auto x = std::make_unique<X11>(options);
    x11_ = x.get();
    win16::backend::Select(std::move(x));
    const HWND saver = MakeSaver();
    Fill(saver, {100, 100, 700, 300}, RGB(255, 0, 0));
    Fill(saver, {130, 110, 140, 120}, RGB(0, 0, 255));
    Present();
    ASSERT_EQ(Shoot(width_, height_).At(650, 250), 0xFF0000u) << shared;
    // The whole screen black again but for a mark: the red goes from the
    // screen, the mark comes, and what stayed black stays so.
    Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 0));
    Fill(saver, {600, 280, 610, 290}, RGB(0, 255, 0));
    Present();
    const Screenshot shot = Shoot(width_, height_);
    EXPECT_EQ(shot.At(100, 100), 0x000000u) << shared;
    EXPECT_EQ(shot.At(135, 115), 0x000000u) << shared;
    EXPECT_EQ(shot.At(650, 250), 0x000000u) << shared;
    EXPECT_EQ(shot.At(599, 279), 0x000000u) << shared;
    EXPECT_EQ(shot.At(605, 285), 0x00FF00u) << shared;
    EXPECT_EQ(shot.At(width_ - 1, height_ - 1), 0x000000u) << shared;
    DestroyWindow(saver);
    Present();
  }
}

TEST_F(X11Backend, FrameAfterFrameTheScreenIsWhatTheSurfaceHolds) {
  // As the saver draws: the screen black, then ink at places off the tiles'
  // grid, some frames over where the last ink was. Only the ink and the
  // ink shown before are sent, so any of it left behind or cut short shows.
  const HWND saver = MakeSaver();
  const auto surface = win16::gdi::SurfaceOf(saver);
  unsigned seed = 7;
  auto next = [&](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(below));
  };
  for (int frame = 0; frame < 6; ++frame) {
    Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 0));
    for (int i = 0; i < 3; ++i) {
      const int x = next(width_ - 200), y = next(height_ - 100);
      const RECT r{static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(x + 1 + next(199)),
                   static_cast<INT>(y + 1 + next(99))};
      Fill(saver, r, RGB(1 + next(255), next(256), next(256)));
    }
    Present();
    const Screenshot shot = Shoot(width_, height_);
    int wrong = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) wrong += shot.At(x, y) != surface->Pixel(x, y);
    }
    EXPECT_EQ(wrong, 0) << "frame " << frame;
  }
  DestroyWindow(saver);
  Present();
}

TEST_F(X11Backend, TextMixedByTheServerIsWhatTheSurfaceHolds) {
  // Text holds one colour over black: it goes as coverage and the server
  // mixes the colour in. Glyph-like masks of every coverage, in a new
  // colour each frame at places off the tiles' grid, at last partly under a
  // window drawn into the saver; after each frame the screen must be the surface,
  // pixel for pixel, as it is when the frames go in full colour.
  std::vector<uint8_t> glyph(150 * 40);
  for (size_t i = 0; i < glyph.size(); ++i) glyph[i] = static_cast<uint8_t>(i % 11 < 3 ? 0 : i % 11 < 6 ? 255 : i * 29);
  for (const bool coverage : {true, false}) {
    X11::Options options;
    options.coverage = coverage;
    auto backend = std::make_unique<X11>(options);
    x11_ = backend.get();
    win16::backend::Select(std::move(backend));
    const HWND saver = MakeSaver();
    const HWND popup = MakePopup("", 0, 600, 300, 120, 90, saver);  // the last frame's text reaches it
    Fill(popup, {0, 0, 120, 90}, RGB(40, 200, 90));
    const auto surface = win16::gdi::SurfaceOf(saver);
    const auto over = win16::gdi::SurfaceOf(popup);
    for (int frame = 0; frame < 5; ++frame) {
      Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 0));
      const uint32_t colour = 0x010101u * static_cast<uint32_t>(frame * 50 + 5) ^ 0x3F7A00u;
      for (int word = 0; word < 3; ++word) {
        const int left = 130 + frame * 37 + word * 161, top = 170 + frame * 23 + word * 9;
        surface->BlendMask({left, top, left + 150, top + 40}, glyph.data(), 150, colour);
      }
      Present();
      if (frame == 0) {
        ASSERT_EQ(x11_->Coverage(), coverage);
      }
      const Screenshot shot = Shoot(width_, height_);
      int wrong = 0;
      for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
          const bool under = x >= 600 && x < 720 && y >= 300 && y < 390;
          wrong += shot.At(x, y) != (under ? over->Pixel(x - 600, y - 300) : surface->Pixel(x, y));
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << frame << (coverage ? ", as coverage" : ", in full colour");
    }
    DestroyWindow(popup);
    DestroyWindow(saver);
    Present();
  }
}

TEST_F(X11Backend, TextDrawnAgainElsewhereInAnotherColourIsSentOnceAndShowsAsTheSurfaceHoldsIt) {
  // As the saver draws: black, then the same words in the same font and
  // box at a new place in a new colour each frame, cut by the screen's
  // edges too. The text's mask goes to the server once; each frame the screen
  // must be the surface, pixel for pixel.
  const HWND saver = MakeSaver();
  const auto surface = win16::gdi::SurfaceOf(saver);
  LOGFONT lf{};
  lf.lfHeight = -37;
  lstrcpyn(lf.lfFaceName, "Arial", sizeof lf.lfFaceName);
  const HFONT font = CreateFontIndirect(&lf);
  const char* texts[] = {"Whether you think you can, or you think you can't", "you're right"};
  for (const char* text : texts) {
    for (int frame = 0; frame < 4; ++frame) {
      const HDC dc = GetDC(saver);
      const HGDIOBJ old = SelectObject(dc, font);
      RECT all{0, 0, width_, height_};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      SetBkColor(dc, RGB(0, 0, 0));
      SetTextColor(dc, RGB(40 + frame * 50, 250 - frame * 40, 90 + frame * 30));
      // The last two frames cut by the screen's edges, at the right, then at the left and top.
      const INT left = static_cast<INT>(frame == 2 ? width_ - 200 : frame == 3 ? -150 : 17 + frame * 131);
      const INT top = static_cast<INT>(frame == 3 ? -12 : 23 + frame * 97);
      RECT r{left, top, static_cast<INT>(left + 900), static_cast<INT>(top + 200)};
      DrawText(dc, text, -1, &r, DT_WORDBREAK);
      SelectObject(dc, old);
      ReleaseDC(saver, dc);
      Present();
      const Screenshot shot = Shoot(width_, height_);
      int wrong = 0, lit = 0;
      for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
          wrong += shot.At(x, y) != surface->Pixel(x, y);
          lit += surface->Pixel(x, y) != 0;
        }
      }
      EXPECT_GT(lit, 100) << text << ", frame " << frame;
      EXPECT_EQ(wrong, 0) << text << ", frame " << frame;
    }
    if (x11_->Coverage()) {
      EXPECT_EQ(x11_->MaskUploads(), text == texts[0] ? 1u : 2u) << "once for each text";
    }
  }
  DeleteObject(font);
  DestroyWindow(saver);
  Present();
}

TEST_F(X11Backend, FramesThatCannotGoThroughSharedMemoryGoInPiecesBelowTheLargestRequest) {
  EXPECT_TRUE(x11_->SharedMemory()) << "Xvfb on a local socket has MIT-SHM";
  // Requests of 4 KiB: less than a row of the screen each, so rows go in
  // more than one piece, and a small rect's rows several to a piece.
  auto x = std::make_unique<X11>(X11::Options{false, 4096, {}});
  x11_ = x.get();
  win16::backend::Select(std::move(x));
  ASSERT_FALSE(x11_->SharedMemory());

  const HWND saver = MakeSaver();
  for (INT i = 0; i < 8; ++i) {
    const INT x0 = static_cast<INT>(i * width_ / 8);
    Fill(saver, {x0, 0, static_cast<INT>(x0 + width_ / 16), height_}, RGB(32 * i, 255 - 32 * i, 128));
  }
  Fill(saver, {0, static_cast<INT>(height_ - 3), width_, height_}, RGB(250, 250, 0));
  const HWND prompt = MakePopup("Password", 0, 300, 200, 200, 100, saver);
  Fill(prompt, {0, 0, 200, 100}, RGB(0, 200, 200));
  Present();
  const auto surface = win16::gdi::SurfaceOf(saver);
  ASSERT_TRUE(surface);
  Screenshot shot = Shoot(width_, height_);
  int differ = 0;
  for (int y = 0; y < height_; y += 7) {
    for (int xx = 0; xx < width_; xx += 5) {
      const bool inPrompt = xx >= 300 && xx < 500 && y >= 200 && y < 300;
      differ += shot.At(xx, y) != (inPrompt ? 0x00C8C8u : surface->Pixel(xx, y));
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(shot.At(width_ - 1, height_ - 1), 0xFAFA00u);

  // A change to the saver alone, the prompt gone.
  DestroyWindow(prompt);
  Fill(saver, {static_cast<INT>(width_ - 40), 10, width_, 30}, RGB(255, 0, 0));
  Present();
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(width_ - 1, 20), 0xFF0000u);
  EXPECT_EQ(shot.At(350, 250), surface->Pixel(350, 250));
}

TEST_F(X11Backend, TheSaverIsOutOfTheWindowManagersReachOverTheWholeRoot) {
  const HWND saver = MakeSaver();
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Client other;
  // The saver window lies in a cover that no window manager manages, the
  // topmost window of the root, as large as the root.
  EXPECT_EQ(other.Parent(view->window), view->cover);
  EXPECT_TRUE(other.OverrideRedirect(view->cover));
  EXPECT_EQ(other.Parent(view->cover), other.root());
  ASSERT_FALSE(other.Stacking().empty());
  EXPECT_EQ(other.Stacking().back(), view->cover);
  const Client::Geometry g = other.GeometryOf(view->cover);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, width_);
  EXPECT_EQ(g.height, height_);
  EXPECT_TRUE(other.Viewable(view->window));
  // Its properties say whose it is (xdotool's search by process finds it).
  EXPECT_EQ(other.Property32(view->window, other.Atom("_NET_WM_PID")),
            std::vector<uint32_t>{static_cast<uint32_t>(getpid())});
  EXPECT_EQ(other.Property8(view->window, XCB_ATOM_WM_CLASS), std::string("marvisto\0marvisto\0", 18));
}

TEST_F(X11Backend, ANewSaverWindowIsBlackOverWhatWasOnTheScreen) {
  const HWND before = MakePopup("Before", 0, 0, 0, 400, 300, 0);
  Fill(before, {0, 0, 400, 300}, RGB(255, 255, 255));
  Present();
  ASSERT_EQ(Shoot(width_, height_).At(200, 150), 0xFFFFFFu);

  MakeSaver();  // painted by nothing but its black class brush
  Present();
  const Screenshot shot = Shoot(width_, height_);
  for (int x = 0; x < 400; x += 37) {
    for (int y = 0; y < 300; y += 29) EXPECT_EQ(shot.At(x, y), 0x000000u) << x << "," << y;
  }
}

// An idle watcher starts the saver when the server's own screen saver goes
// on. The server's saver window is then alone in the root: Xorg puts the
// cover over it and, until the server's saver goes off, leaves the cover out
// of the root's tree. The screen shows the saver all the same.
TEST_F(X11Backend, TheSaverShowsWhileTheServersOwnScreenSaverIsOn) {
  Client watcher;
  if (!watcher.RegisterScreenSaverWindow()) GTEST_SKIP() << "the X server has no MIT-SCREEN-SAVER extension";
  struct Off {
    Client& c;
    ~Off() { c.ResetScreenSaver(); }
  } off{watcher};
  xcb_force_screen_saver(watcher.c(), XCB_SCREEN_SAVER_ACTIVE);
  watcher.Sync();
  ASSERT_EQ(watcher.ScreenSaverState(), 1);

  const HWND saver = MakeSaver();
  Fill(saver, {100, 100, 300, 200}, RGB(255, 0, 0));
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  EXPECT_TRUE(watcher.Viewable(view->window));
  EXPECT_TRUE(Until([&] { return Shoot(width_, height_).At(150, 150) == 0xFF0000u; }));
  EXPECT_TRUE(watcher.SeesBothGrabbed());
  // Shown while the server's saver is still on, not after it went off.
  EXPECT_EQ(watcher.ScreenSaverState(), 1);
}

TEST_F(X11Backend, AWindowNeverDrawnShowsBlackNotWhatWasBelowIt) {
  const HWND before = MakePopup("Before", 0, 0, 0, 400, 300, 0);
  Fill(before, {0, 0, 400, 300}, RGB(255, 255, 255));
  Present();
  ASSERT_EQ(Shoot(width_, height_).At(200, 150), 0xFFFFFFu);

  // Nothing paints it: no frame is uploaded, and the server shows black.
  const HWND bare = MakePopup("Bare", 0, 50, 50, 200, 150, 0, "X11BareClass");
  Present();
  ASSERT_TRUE(x11_->NativeOf(bare));
  const Screenshot shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(60, 60), 0x000000u);
  EXPECT_EQ(shot.At(240, 190), 0x000000u);
  EXPECT_EQ(shot.At(300, 250), 0xFFFFFFu);  // the window below, outside the new one
}

TEST_F(X11Backend, WindowsTheSaverOwnsAreDrawnIntoItAboveIt) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 128));
  const HWND prompt = MakePopup("Password", 0, 400, 300, 200, 100, saver);
  Fill(prompt, {0, 0, 200, 100}, RGB(0, 200, 0));
  const HWND notice = MakePopup("Notice", 0, 500, 350, 100, 100, prompt);
  Fill(notice, {0, 0, 100, 100}, RGB(200, 200, 0));
  Present();

  EXPECT_FALSE(x11_->NativeOf(prompt));  // no window of its own
  EXPECT_FALSE(x11_->NativeOf(notice));
  Screenshot shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(10, 10), 0x000080u);
  EXPECT_EQ(shot.At(410, 310), 0x00C800u);
  EXPECT_EQ(shot.At(599, 340), 0x00C800u);
  EXPECT_EQ(shot.At(550, 380), 0xC8C800u);  // the notice, above the prompt
  EXPECT_EQ(shot.At(650, 380), 0x000080u);

  // A change in an owned window alone reaches the screen too.
  Fill(prompt, {0, 0, 20, 20}, RGB(255, 0, 255));
  Present();
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(405, 305), 0xFF00FFu);

  // Gone, it leaves the saver's own pixels.
  DestroyWindow(prompt);
  Present();
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(410, 310), 0x000080u);
  EXPECT_EQ(shot.At(550, 380), 0x000080u);
}

TEST_F(X11Backend, OtherWindowsAreManagedWindowsAtTheirRects) {
  const HWND dialog = MakePopup("X11 Test Dialog", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 150, 320, 200, 0);
  SetActiveWindow(dialog);
  win16::testing::PumpPending();
  Fill(dialog, {10, 10, 60, 40}, RGB(0, 128, 255));
  Present();

  const auto view = x11_->NativeOf(dialog);
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->saver);
  EXPECT_TRUE(view->shown);
  EXPECT_EQ(view->cover, 0u);
  EXPECT_EQ(view->rect.left, 200);
  EXPECT_EQ(view->rect.top, 150);
  EXPECT_EQ(view->rect.right, 520);
  EXPECT_EQ(view->rect.bottom, 350);

  // The X server agrees: a window of that title at that place and size, for
  // the window manager to manage.
  const std::string id = Shell("xdotool search --name '^X11 Test Dialog$'");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(std::stoul(id), view->window);
  const std::string geometry = Shell("xdotool getwindowgeometry " + id.substr(0, id.find('\n')));
  EXPECT_NE(geometry.find("Position: 200,150"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 320x200"), std::string::npos) << geometry;
  Client other;
  EXPECT_FALSE(other.OverrideRedirect(view->window));
  EXPECT_EQ(other.Property8(view->window, other.Atom("_NET_WM_NAME")), "X11 Test Dialog");
  EXPECT_EQ(other.Property32(view->window, other.Atom("WM_PROTOCOLS")),
            std::vector<uint32_t>{other.Atom("WM_DELETE_WINDOW")});
  // Borderless: the layer draws the caption and the frame.
  const std::vector<uint32_t> motif = other.Property32(view->window, other.Atom("_MOTIF_WM_HINTS"));
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(motif[0] & 2u, 2u);
  EXPECT_EQ(motif[2], 0u);

  // It shows the layer's drawing, caption and frame included, pixel for pixel.
  const auto surface = win16::gdi::SurfaceOf(dialog);
  ASSERT_TRUE(surface);
  const Screenshot shot = Shoot(width_, height_);
  int differ = 0;
  for (int y = 0; y < 200; y += 3) {
    for (int x = 0; x < 320; x += 3) differ += shot.At(200 + x, 150 + y) != surface->Pixel(x, y);
  }
  EXPECT_EQ(differ, 0);
  POINT inFill{20, 20};
  ClientToScreen(dialog, &inFill);
  EXPECT_EQ(shot.At(inFill.x, inFill.y), 0x0080FFu);
}

TEST_F(X11Backend, TitlesAreUtf8FromTheCodePage) {
  // "Café – €" in Windows-1252: é 0xE9, en dash 0x96, euro 0x80.
  const HWND dialog = MakePopup("Caf\xE9 \x96 \x80", WS_CAPTION, 100, 100, 200, 100, 0);
  Present();
  const auto view = x11_->NativeOf(dialog);
  ASSERT_TRUE(view);
  Client other;
  EXPECT_EQ(other.Property8(view->window, other.Atom("_NET_WM_NAME")), "Caf\xC3\xA9 \xE2\x80\x93 \xE2\x82\xAC");
}

TEST_F(X11Backend, OwnedWindowsStayAboveTheirOwnersAndAreTheirTransients) {
  const HWND dialog = MakePopup("Owner", WS_CAPTION, 100, 100, 300, 200, 0);
  Fill(dialog, {0, 0, 300, 200}, RGB(255, 0, 0));
  const HWND box = MakePopup("Owned", WS_CAPTION, 250, 200, 300, 200, dialog);
  Fill(box, {0, 0, 300, 200}, RGB(0, 255, 0));
  SetActiveWindow(box);
  Present();
  Screenshot shot = Shoot(width_, height_);
  ASSERT_EQ(shot.At(300, 250), 0x00FF00u);  // where both lie
  EXPECT_EQ(shot.At(150, 250), 0xFF0000u);
  Client other;
  EXPECT_EQ(other.Property32(x11_->NativeOf(box)->window, XCB_ATOM_WM_TRANSIENT_FOR),
            std::vector<uint32_t>{x11_->NativeOf(dialog)->window});

  // The owner brought to the front of the layer's order: still below.
  SetActiveWindow(dialog);
  win16::testing::PumpPending();
  Fill(dialog, {0, 0, 300, 200}, RGB(255, 0, 0));
  Fill(box, {0, 0, 300, 200}, RGB(0, 255, 0));
  Present();
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(300, 250), 0x00FF00u);
}

TEST_F(X11Backend, WindowsFollowMovesHidingAndDestruction) {
  const HWND dialog = MakePopup("Mover", WS_CAPTION, 100, 100, 200, 120, 0);
  Present();
  ASSERT_TRUE(x11_->NativeOf(dialog));

  MoveWindow(dialog, 300, 250, 260, 150, TRUE);
  win16::testing::PumpPending();
  Fill(dialog, {0, 0, 260, 150}, RGB(255, 128, 0));
  Present();
  auto view = x11_->NativeOf(dialog);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->rect.left, 300);
  EXPECT_EQ(view->rect.top, 250);
  EXPECT_EQ(view->rect.right, 560);
  EXPECT_EQ(view->rect.bottom, 400);
  Screenshot shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(555, 395), 0xFF8000u);  // the grown part shows the new pixels

  // Hidden, it has no window on the screen.
  ShowWindow(dialog, SW_HIDE);
  Present();
  EXPECT_FALSE(x11_->NativeOf(dialog));
  shot = Shoot(width_, height_);
  EXPECT_NE(shot.At(400, 300), 0xFF8000u);

  ShowWindow(dialog, SW_SHOW);
  Present();
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(400, 300), 0xFF8000u);  // shown again, drawn again

  DestroyWindow(dialog);
  Present();
  EXPECT_FALSE(x11_->NativeOf(dialog));
  EXPECT_EQ(Shell("xdotool search --name '^Mover$' || true"), "");
}

TEST_F(X11Backend, AnExposedWindowIsDrawnAgain) {
  const HWND dialog = MakePopup("Exposed", WS_CAPTION, 100, 100, 300, 200, 0);
  Fill(dialog, {0, 0, 300, 200}, RGB(0, 160, 160));
  Present();
  // Another client's window over it, then gone: the server has no pixels
  // of ours there until we send them again.
  Client other;
  const xcb_window_t over = other.Window(150, 150, 100, 80, 0xFF00FF, true);
  ASSERT_EQ(Shoot(width_, height_).At(200, 200), 0xFF00FFu);
  xcb_destroy_window(other.c(), over);
  other.Sync();
  ASSERT_TRUE(Until([&] { return Shoot(width_, height_).At(200, 200) == 0x00A0A0u; }));
}

// ---- Input ----

TEST_F(X11Backend, RealPointerMovesArriveInScreenCoordinates) {
  const HWND saver = MakeSaver();
  Present();
  Shell("xdotool mousemove 321 234");
  ASSERT_TRUE(Until([&] {
    const auto m = Last(saver, WM_MOUSEMOVE);
    return m && m->lParam == MAKELPARAM(321, 234);
  }));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 321);
  EXPECT_EQ(p.y, 234);

  Shell("xdotool mousemove 5 6");
  ASSERT_TRUE(Until([&] {
    const auto m = Last(saver, WM_MOUSEMOVE);
    return m && m->lParam == MAKELPARAM(5, 6);
  }));
}

TEST_F(X11Backend, RealButtonsArrive) {
  const HWND saver = MakeSaver();
  Present();
  Shell("xdotool mousemove 40 50 click 1 click 3 click 2");
  EXPECT_TRUE(Until([&] {
    return Last(saver, WM_LBUTTONDOWN) && Last(saver, WM_LBUTTONUP) && Last(saver, WM_RBUTTONDOWN) &&
           Last(saver, WM_RBUTTONUP) && Last(saver, WM_MBUTTONDOWN) && Last(saver, WM_MBUTTONUP);
  }));
  const auto down = Last(saver, WM_LBUTTONDOWN);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->lParam, MAKELPARAM(40, 50));
}

TEST_F(X11Backend, RealKeysArriveWithTheirVirtualKeysAndCharacters) {
  const HWND saver = MakeSaver();
  Present();
  Shell("xdotool key a shift+b F1 Escape 7");
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_KEYUP, '7'); }));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, 'A'));
  EXPECT_TRUE(Saw(saver, WM_CHAR, 'a'));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, VK_SHIFT));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, 'B'));
  EXPECT_TRUE(Saw(saver, WM_CHAR, 'B'));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, VK_F1));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, VK_ESCAPE));
  EXPECT_TRUE(Saw(saver, WM_CHAR, 0x1B));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, '7'));
  EXPECT_TRUE(Saw(saver, WM_CHAR, '7'));
  EXPECT_FALSE(Saw(saver, WM_CHAR, 'A'));  // no Shift, no capital
}

TEST_F(X11Backend, AltMakesSystemKeys) {
  const HWND saver = MakeSaver();
  Present();
  Shell("xdotool key alt+x");
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_SYSKEYUP, VK_MENU) || Saw(saver, WM_KEYUP, VK_MENU); }));
  EXPECT_TRUE(Saw(saver, WM_SYSKEYDOWN, 'X'));
  EXPECT_FALSE(Saw(saver, WM_KEYDOWN, 'X'));
}

TEST_F(X11Backend, KeysMadeUpByAnotherClientAreNoInput) {
  const HWND saver = MakeSaver();
  Present();
  Client other;
  other.SendKey(x11_->NativeOf(saver)->window, 38);  // 'a' on the server's keymap
  Shell("xdotool key b");
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_KEYUP, 'B'); }));
  EXPECT_FALSE(Saw(saver, WM_KEYDOWN, 'A'));
}

TEST_F(X11Backend, KeysReachTheActiveWindow) {
  const HWND first = MakePopup("First", WS_CAPTION, 50, 50, 200, 150, 0);
  const HWND second = MakePopup("Second", WS_CAPTION, 400, 300, 200, 150, 0);
  SetActiveWindow(second);
  Present();
  Shell("xdotool key q");
  ASSERT_TRUE(Until([&] { return Saw(second, WM_KEYUP, 'Q'); }));
  EXPECT_TRUE(Saw(second, WM_KEYDOWN, 'Q'));

  SetActiveWindow(first);
  Present();
  Shell("xdotool key w");
  ASSERT_TRUE(Until([&] { return Saw(first, WM_KEYUP, 'W'); }));
  EXPECT_TRUE(Saw(first, WM_KEYDOWN, 'W'));
}


// The change goes out without a round trip: another client's question may
// reach the server first, so it is asked again for up to a second.
bool CursorComesTo(Client& other, bool visible) {
  for (int i = 0; i < 100; ++i) {
    if (CursorVisible(other.c()) == visible) return true;
    usleep(10000);
  }
  return false;
}

TEST_F(X11Backend, TheCursorIsHiddenOverTheSaverWhileTheLayerHidesIt) {
  MakeSaver();
  Present();
  Client other;
  Shell("xdotool mousemove 100 100");
  ASSERT_TRUE(CursorVisible(other.c()));
  ShowCursor(FALSE);
  EXPECT_TRUE(CursorComesTo(other, false));
  ShowCursor(TRUE);
  EXPECT_TRUE(CursorComesTo(other, true));
}

// Where the X server says the pointer is, as "x,y".
std::string ServerPointer() {
  const std::string out = Shell("xdotool getmouselocation --shell");
  auto value = [&](const std::string& key) {
    const size_t at = out.find(key + "=");
    return at == std::string::npos ? std::string("?")
                                   : out.substr(at + key.size() + 1, out.find('\n', at) - at - key.size() - 1);
  };
  return value("X") + "," + value("Y");
}

TEST_F(X11Backend, SetCursorPosMovesTheRealPointerClippedToTheScreen) {
  MakeSaver();
  Present();
  SetCursorPos(600, 400);
  EXPECT_EQ(ServerPointer(), "600,400");
  SetCursorPos(static_cast<INT>(width_ + 10), -3);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, width_ - 1);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(ServerPointer(), std::to_string(width_ - 1) + ",0");
}

TEST_F(X11Backend, InputAlreadyReadOffTheConnectionStillWakesTheLoop) {
  const HWND saver = MakeSaver();
  Present();
  win16::testing::PumpPending();
  Present();
  ASSERT_FALSE(InputReadable());

  Shell("xdotool key k");
  // A round trip to the server reads the key's events into the client's
  // queue: the connection has nothing more to read, yet input is waiting.
  (void)x11_->CursorPos();
  Present();
  EXPECT_TRUE(InputReadable());
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_KEYUP, 'K'); }));

  // Everything taken: nothing left to wake for, so no spinning.
  Present();
  EXPECT_FALSE(InputReadable());
}

TEST_F(X11Backend, WaitingWithNothingToDoUsesNoCpu) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, 100, 100}, RGB(10, 20, 30));
  win16::testing::PumpPending();
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  MSG msg;
  const bool got = win16::loop::NextMessage(&msg, 0, 0, 0, true, 300);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_FALSE(got);
  auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
  const long long cpu = us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
  EXPECT_LT(cpu, 30000) << "microseconds of CPU in one idle wait of 300 ms";
}

// ---- Window requests ----

std::string XWindowRoot() {
  const std::string ids = Shell("xdotool search --maxdepth 0 --name ''");
  return ids.substr(0, ids.find('\n'));
}

// The first X window of that title, as xdotool names it.
std::string XWindowNamed(const std::string& title) {
  const std::string ids = Shell("xdotool search --name '^" + title + "$'");
  return ids.substr(0, ids.find('\n'));
}

TEST_F(X11Backend, KeyboardLeavingAllOurWindowsIsADeactivation) {
  const HWND first = MakePopup("Focus One", WS_CAPTION, 50, 50, 200, 150, 0);
  const HWND second = MakePopup("Focus Two", WS_CAPTION, 400, 300, 200, 150, 0);
  SetActiveWindow(first);
  Present();
  win16::backend::WindowRequest r;
  while (x11_->NextWindowRequest(&r)) {
  }

  // Between our own windows: no deactivation.
  Shell("xdotool windowfocus --sync " + XWindowNamed("Focus Two"));
  Present();
  EXPECT_FALSE(x11_->NextWindowRequest(&r));

  // To a window that is not ours (the root): one, for the window that had it.
  Shell("xdotool windowfocus --sync " + XWindowRoot());
  bool got = false;
  for (int i = 0; i < 20 && !got; ++i) {
    WaitForInput(250);
    got = x11_->NextWindowRequest(&r);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(r.kind, win16::backend::WindowRequest::Kind::Deactivate);
  EXPECT_EQ(r.hwnd, second);
}

TEST_F(X11Backend, TheSaverLosingTheFocusIsNoDeactivation) {
  MakeSaver();
  Present();
  win16::backend::WindowRequest r;
  while (x11_->NextWindowRequest(&r)) {
  }
  Shell("xdotool windowfocus --sync " + XWindowRoot());
  for (int i = 0; i < 4; ++i) {
    WaitForInput(100);
    EXPECT_FALSE(x11_->NextWindowRequest(&r));
  }
}

TEST_F(X11Backend, ACloseAskedOfAWindowIsKeptForTheLayer) {
  const HWND dialog = MakePopup("Closer", WS_CAPTION, 100, 100, 200, 120, 0);
  Present();
  const auto view = x11_->NativeOf(dialog);
  ASSERT_TRUE(view);
  Client wm;
  wm.SendClose(view->window);
  win16::backend::WindowRequest r;
  bool got = false;
  for (int i = 0; i < 20 && !got; ++i) {
    WaitForInput(250);
    got = x11_->NextWindowRequest(&r);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(r.kind, win16::backend::WindowRequest::Kind::Close);
  EXPECT_EQ(r.hwnd, dialog);
  EXPECT_FALSE(x11_->NextWindowRequest(&r));
}

// ---- The lock ----

TEST_F(X11Backend, TheSaverHoldsBothGrabs) {
  MakeSaver();
  Present();
  Client other;
  EXPECT_TRUE(other.SeesBothGrabbed());
  // Let go with the window.
  DestroyWindow(GetActiveWindow());
  Present();
  EXPECT_FALSE(other.SeesBothGrabbed());
}

// Should the saver die, keys go to the focus until the guardian grabs: a
// focus another client takes meanwhile (a window manager giving it to a
// new window) comes back to the saver.
TEST_F(X11Backend, TheFocusAnotherClientTakesDuringTheGrabComesBack) {
  const HWND saver = MakeSaver();
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Client other;
  ASSERT_TRUE(Until([&] { return other.SeesBothGrabbed(); }));
  const xcb_window_t mine = other.Window(0, 0, 100, 100, 0xFF00FF, true);
  for (const uint32_t to : {mine, uint32_t{XCB_INPUT_FOCUS_POINTER_ROOT}}) {
    ASSERT_TRUE(Until([&] { return other.Focus() == view->window; }));
    xcb_set_input_focus(other.c(), XCB_INPUT_FOCUS_PARENT, to, XCB_CURRENT_TIME);
    other.Sync();
    // Taken back at most ten times a second.
    win16::testing::PumpUntil([] { return false; }, 150);
    EXPECT_TRUE(Until([&] { return other.Focus() == view->window; })) << "focus given to " << to;
  }
}

TEST_F(X11Backend, AGrabAnotherClientHoldsIsAskedForAgainUntilItIsLetGo) {
  Client other;
  ASSERT_TRUE(other.GrabKeyboard());
  MakeSaver();
  Present();
  // Asked every 100 ms for the first two seconds: let go after 300 ms.
  win16::testing::PumpUntil([] { return false; }, 300);
  xcb_ungrab_keyboard(other.c(), XCB_CURRENT_TIME);
  other.Sync();
  EXPECT_TRUE(Until([&] { return other.SeesBothGrabbed(); }));
}

TEST_F(X11Backend, AWindowMappedOverTheSaverGoesUnderItAgain) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 96));
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Client other;
  const xcb_window_t over = other.Window(0, 0, width_, height_, 0xFF00FF, true);
  ASSERT_TRUE(Until([&] { return other.Stacking().back() == view->cover; }));
  EXPECT_TRUE(Until([&] { return Shoot(width_, height_).At(width_ / 2, height_ / 2) == 0x000060u; }));

  // Raised again over it: so is the saver.
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(other.c(), over, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  other.Sync();
  EXPECT_TRUE(Until([&] { return other.Stacking().back() == view->cover; }));
}

TEST_F(X11Backend, UnmappedMovedOrReparentedTheSaverComesBackWithItsGrabs) {
  const HWND saver = MakeSaver();
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Client other;
  xcb_unmap_window(other.c(), view->window);
  other.Sync();
  EXPECT_TRUE(Until([&] { return other.Viewable(view->window) && other.SeesBothGrabbed(); }));

  xcb_unmap_window(other.c(), view->cover);
  other.Sync();
  EXPECT_TRUE(Until([&] { return other.Viewable(view->window) && other.SeesBothGrabbed(); }));

  const uint32_t place[] = {100, 100, 50, 50};
  xcb_configure_window(other.c(), view->cover,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       place);
  other.Sync();
  EXPECT_TRUE(Until([&] {
    const Client::Geometry g = other.GeometryOf(view->cover);
    return g.x == 0 && g.y == 0 && g.width == width_ && g.height == height_;
  }));

  const xcb_window_t trap = other.Window(0, 0, 10, 10, 0xFF00FF, false);
  xcb_reparent_window(other.c(), view->cover, trap, 0, 0);
  other.Sync();
  EXPECT_TRUE(Until([&] {
    return other.Parent(view->cover) == other.root() && other.Viewable(view->window) && other.SeesBothGrabbed();
  }));
}

TEST_F(X11Backend, DestroyedByAnotherClientTheSaverIsMadeAnew) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 96));
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Client other;
  other.Window(0, 0, width_, height_, 0xFF00FF, false);  // what would show
  xcb_destroy_window(other.c(), view->cover);
  other.Sync();
  EXPECT_TRUE(Until([&] {
    const auto now = x11_->NativeOf(saver);
    return now && now->cover != view->cover && other.Viewable(now->window) && other.SeesBothGrabbed();
  }));
  EXPECT_TRUE(Until([&] { return Shoot(width_, height_).At(width_ / 2, height_ / 2) == 0x000060u; }));
}

// A shape of another client's that leaves nothing of the saver's windows:
// they are made whole again at once, and the saver shows.
TEST_F(X11Backend, ShapedEmptyByAnotherClientTheSaverIsWholeAgain) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 96));
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Client other;
  other.Window(0, 0, width_, height_, 0xFF00FF, false);  // what would show
  for (const xcb_window_t w : {view->window, view->cover}) {
    xcb_shape_rectangles(other.c(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 0,
                         nullptr);
  }
  other.Sync();
  auto shaped = [&](xcb_window_t w) {
    auto* r = xcb_shape_query_extents_reply(other.c(), xcb_shape_query_extents(other.c(), w), nullptr);
    const bool is = !r || r->bounding_shaped;
    std::free(r);
    return is;
  };
  EXPECT_TRUE(Until([&] { return !shaped(view->window) && !shaped(view->cover); }));
  EXPECT_TRUE(Until([&] { return Shoot(width_, height_).At(width_ / 2, height_ / 2) == 0x000060u; }));
}

// ---- Two monitors ----

// An Xvfb of the test's own, 2560x1024 as two monitors side by side, on a
// free display in $MARVISTO_XVFB_RANGE (default 400-899).
class TwoMonitors : public X11Backend {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "runs beside the other X cases, which need $DISPLAY";
    saved_ = display;
    StartServer();
    if (pid_ <= 0) GTEST_SKIP() << "no Xvfb could start";
  }
  void TearDown() override {
    // The layer's windows and the backend go before their server does.
    win16::testing::Reset();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!saved_.empty()) setenv("DISPLAY", saved_.c_str(), 1);
  }

  void StartServer() {
    int first = 400, last = 899;
    if (const char* range = std::getenv("MARVISTO_XVFB_RANGE")) std::sscanf(range, "%d-%d", &first, &last);
    for (int n = first + static_cast<int>(getpid()) % (last - first + 1), tries = 0; tries <= last - first;
         ++tries, n = n >= last ? first : n + 1) {
      struct stat st{};
      const std::string name = ":" + std::to_string(n);
      if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0 ||
          stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0)
        continue;
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "2560x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      setenv("DISPLAY", name.c_str(), 1);
      for (int k = 0; k < 100; ++k) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // lost the race for the number
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool up = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (up) {
          pid_ = pid;
          return;
        }
        usleep(50000);
      }
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t pid_ = -1;
  std::string saved_;
};

TEST_F(TwoMonitors, TheScreenIsThePrimaryMonitorAndTheOtherIsCoveredBlack) {
  Shell("xrandr --setmonitor L 1280/338x1024/270+0+0 screen && xrandr --setmonitor '*R' 1280/338x1024/270+1280+0 none");
  Open();
  EXPECT_EQ(width_, 1280);
  EXPECT_EQ(height_, 1024);
  EXPECT_EQ(x11_->Monitor().left, 1280);
  EXPECT_EQ(x11_->Monitor().top, 0);

  // A bright window of another client on each monitor, before the run.
  Client other;
  other.Window(100, 100, 400, 300, 0xFF00FF, false);
  other.Window(1380, 100, 400, 300, 0xFF00FF, false);
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, 10, 10}, RGB(255, 0, 0));        // the primary's top-left
  Fill(saver, {1270, 1014, 1280, 1024}, RGB(0, 0, 255));  // its bottom-right
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  const Client::Geometry g = other.GeometryOf(view->window);
  EXPECT_EQ(g.x, 1280);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 1024);

  const Screenshot shot = Shoot(2560, 1024);
  EXPECT_EQ(shot.At(1280, 0), 0xFF0000u);
  EXPECT_EQ(shot.At(1289, 9), 0xFF0000u);
  EXPECT_EQ(shot.At(2559, 1023), 0x0000FFu);
  int lit = 0;
  for (int y = 0; y < 1024; y += 8) {
    for (int x = 0; x < 1280; x += 8) lit += shot.At(x, y) != 0;
  }
  EXPECT_EQ(lit, 0) << "pixels of the other monitor that are not black";
  EXPECT_NE(shot.At(1500, 200), 0xFF00FFu);

  // Pointer and warps are in the primary monitor's coordinates.
  Shell("xdotool mousemove 1380 50");
  ASSERT_TRUE(Until([&] {
    const auto m = Last(saver, WM_MOUSEMOVE);
    return m && m->lParam == MAKELPARAM(100, 50);
  }));
  SetCursorPos(10, 20);
  EXPECT_EQ(ServerPointer(), "1290,20");
}

TEST_F(TwoMonitors, WithoutAPrimaryTheMonitorAtTheOriginIsTheScreen) {
  Shell("xrandr --setmonitor R 1000/338x1024/270+1280+0 none && xrandr --setmonitor L 1280/338x1024/270+0+0 screen");
  Open();
  EXPECT_EQ(width_, 1280);
  EXPECT_EQ(x11_->Monitor().left, 0);
}

TEST_F(TwoMonitors, AScreenThatGrowsDuringARunIsCoveredAtOnce) {
  Shell("xrandr --fb 1280x1024 2>/dev/null || true");
  Open();
  ASSERT_EQ(width_, 1280);
  Client other;
  other.Window(1400, 100, 400, 300, 0xFF00FF, false);  // beyond the screen's edge, for now
  const HWND saver = MakeSaver();
  Present();
  const auto view = x11_->NativeOf(saver);
  ASSERT_TRUE(view);
  Shell("xrandr --fb 2560x1024");
  EXPECT_TRUE(Until([&] { return other.GeometryOf(view->cover).width == 2560; }));
  const Screenshot shot = Shoot(2560, 1024);
  EXPECT_EQ(shot.At(1500, 200), 0x000000u);
  EXPECT_EQ(other.Stacking().back(), view->cover);
}

// The dialogs' scale as the desktop states it (Xft.dpi), else as the
// primary monitor's size suggests; neither, and the backend does not know.
TEST_F(TwoMonitors, TheScaleIsXftDpiElseThePrimaryMonitorsDotsPerInch) {
  Shell("xrandr --setmonitor L 1280/338x1024/270+0+0 screen && xrandr --setmonitor '*R' 1280/169x1024/135+1280+0 none");
  Shell("xrdb -remove 2>/dev/null; true");
  Open();
  EXPECT_DOUBLE_EQ(x11_->Scale(), 0);
  EXPECT_DOUBLE_EQ(x11_->GuessedScale(), 2);  // 1280 px in 169 mm: 192 dpi
  Shell("echo 'Xft.dpi: 144' | xrdb -merge");
  EXPECT_DOUBLE_EQ(x11_->Scale(), 1.5);
  Shell("xrdb -remove");
}

}  // namespace
