// The SDL backend on a real X display: what reaches the screen, what real
// input becomes, and that waiting for input costs no CPU. The display cases
// need $DISPLAY (CI runs them under Xvfb) and skip without it; they read the
// screen back with ImageMagick's `import` and type and point with xdotool.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl/sdl.h"
#include "platform/backend/sdl/sdl_keys.h"
#include "platform/backend/sdl/x11.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/surface_of.h"
#include "platform/testing.h"
#include "platform/user/loop.h"
#include "platform/user/scene.h"
#include "platform/user/styles.h"
#include "platform/win16.h"

namespace {

using win16::backend::sdl::Sdl;

// ---- Keys ----

SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym) {
  // Zeroed first, so the modifier state is none and a row is judged by its scancode and sym alone.
  SDL_Keysym k{};
  k.scancode = scancode;
  k.sym = sym;
  return k;
}

// The scancode is the key's place on the keyboard, the sym what the layout prints there. Expected
// vk 0 stands for a key that has no virtual key in this mapping.
struct KeyRow {
  SDL_Scancode scancode;
  SDL_Keycode sym;
  WORD vk;
};

// The rows where place and print disagree fix the precedence. A Latin letter in sym wins over the
// place, so Q's place printing a gives 'A'. A sym that is no Latin letter falls back to the place,
// and so does a symbol printed on the digit row.
TEST(SdlKeys, KeysBecomeTheirVirtualKeys) {
  const KeyRow rows[] = {
      {SDL_SCANCODE_A, SDLK_a, 'A'},
      {SDL_SCANCODE_Z, SDLK_z, 'Z'},
      // A French layout: the key in Q's place prints A and is VK 'A'.
      {SDL_SCANCODE_Q, SDLK_a, 'A'},
      // A layout without Latin letters: the key's place decides.
      {SDL_SCANCODE_D, 0x432, 'D'},
      {SDL_SCANCODE_1, SDLK_1, '1'},
      {SDL_SCANCODE_0, SDLK_0, '0'},
      // The digit row stays digits where the layout prints symbols on it.
      {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
      {SDL_SCANCODE_9, SDLK_CARET, '9'},
      {SDL_SCANCODE_F1, SDLK_F1, VK_F1},
      {SDL_SCANCODE_F4, SDLK_F4, VK_F4},
      {SDL_SCANCODE_F12, SDLK_F12, 0x7B},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE},
      {SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK_BACK},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE},
      {SDL_SCANCODE_HOME, SDLK_HOME, VK_HOME},
      {SDL_SCANCODE_END, SDLK_END, VK_END},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT},
      {SDL_SCANCODE_UP, SDLK_UP, VK_UP},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK_RIGHT},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL},
      {SDL_SCANCODE_LALT, SDLK_LALT, VK_MENU},
      {SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, 0x67},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 0x60},
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, 0xBF},
      {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0},
  };
  // One loop checks the whole table, so the scancode and sym in the failure text are what
  // identifies the row. EXPECT lets the later rows run after a mismatch.
  for (const KeyRow& r : rows) {
    EXPECT_EQ(win16::backend::sdl::VirtualKey(Key(r.scancode, r.sym)), r.vk)
        << "scancode " << r.scancode << " sym " << r.sym;
  }
}

// ---- On a real display ----

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Filled by RecordProc for every window of the test class and cleared in SetUp. Nothing is removed
// during a test, so Saw and Last search the test's whole history, creation messages included.
std::vector<Seen> g_seen;

// Records before handing on, so messages that DefWindowProc sends in turn stand after the one that
// caused them. Default handling must still run, because the tests rely on the class brush being
// painted.
LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({hwnd, msg, wParam, lParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Ignores lParam and time: a match from any earlier moment of the test counts. A wait built on
// this needs a key that the same test has not used before on that window.
bool Saw(HWND hwnd, UINT msg, WPARAM wParam) {
  for (const Seen& s : g_seen) {
    if (s.hwnd == hwnd && s.msg == msg && s.wParam == wParam) return true;
  }
  return false;
}

// Searches from the newest entry back, so a later pointer position hides the earlier ones. It
// returns a copy, which stays valid when further messages make g_seen grow.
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
  // The output is appended by count, not as a C string, because a raw screenshot is full of zero
  // bytes.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // This is the raw wait status, so on Linux an exit code of 1 is reported as 256. A command whose
  // failure is an acceptable answer has to hide it itself, as the search with "|| true" does
  // below.
  const int status = pclose(p);
  if (status != 0) throw std::runtime_error(command + " failed with status " + std::to_string(status));
  return out;
}

// The X screen as it is, 0x00RRGGBB.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::string rgb;
  // Rows run from the top, three bytes a pixel: with width 640, At(2, 1) starts at (640 + 2) * 3 =
  // 1926. The inner cast to uint8_t matters where char is signed, since 0xFF would otherwise widen
  // to 0xFFFFFFFF and spoil the other channels. There is no range check, so the point must lie on
  // the screen.
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(rgb[i])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(rgb[i + 1])) << 8 | static_cast<uint8_t>(rgb[i + 2]);
  }
};

// The rgb format has no header, so 640 by 480 must give exactly 921600 bytes. The size check stops
// a wrong width from silently shifting the rows that At reads. Callers present the scene first, as
// this reads the screen and not the layer's surfaces.
Screenshot Shoot(int width, int height) {
  Screenshot s{width, height, Shell("import -window root -depth 8 rgb:-")};
  if (s.rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    throw std::runtime_error("the screenshot has " + std::to_string(s.rgb.size()) + " bytes");
  return s;
}

// Xvfb starts over when its last client goes and refuses connections while
// it does; ctest's one process per case meets that moment between cases.
// (Started with -noreset it never does.)
std::unique_ptr<Sdl> StartSdl() {
  // The loop has no end condition: it leaves by the return or by the rethrow on attempt 20. That
  // makes at most 19 pauses of 100 ms, about two seconds. Exceptions other than runtime_error pass
  // straight through.
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<Sdl>();
    } catch (const std::runtime_error&) {
      if (attempt == 20) throw;
      usleep(100000);
    }
  }
}

class SdlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset and an empty DISPLAY both skip. GTEST_SKIP returns from SetUp at once and the test
    // body is not run, so sdl_ is not used while it is null.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display ($DISPLAY); CI runs it under Xvfb";
    g_seen.clear();
    auto sdl = StartSdl();  // a failure here is the test's failure
    // Taken before the move below, which leaves the local pointer empty. sdl_ owns nothing and is
    // good for as long as this backend stays selected.
    sdl_ = sdl.get();
    win16::backend::Select(std::move(sdl));
    // Asked after Select, so that the size is that of the display just opened. The windows, the
    // screenshots and the clipping checks are all measured by it.
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordProc;
    // The tests count on this brush: pixels that no Fill touched are expected to read 0x000000.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "SdlTestClass";
    ASSERT_NE(RegisterClass(&wc), 0);
  }

  // A topmost popup of exactly the screen's size, which the tests expect the backend to report as
  // the saver. The pump lets pending paints, with their black erase, happen now and not over a
  // later Fill.
  HWND MakeSaver() {
    const HWND h = CreateWindowEx(WS_EX_TOPMOST, "SdlTestClass", "", WS_POPUP | WS_VISIBLE, 0, 0, width_, height_, 0,
                                  0, 1, nullptr);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so need a
    // void function.
    EXPECT_NE(h, 0);
    SetActiveWindow(h);
    win16::testing::PumpPending();
    return h;
  }

  // An owner of 0 makes an unowned window. The new window is not activated here; tests that depend
  // on activation call SetActiveWindow themselves.
  HWND MakePopup(const char* title, DWORD style, INT x, INT y, INT cx, INT cy, HWND owner) {
    const HWND h = CreateWindowEx(0, "SdlTestClass", title, WS_POPUP | WS_VISIBLE | style, x, y, cx, cy, owner, 0, 1,
                                  nullptr);
    EXPECT_NE(h, 0);
    win16::testing::PumpPending();
    return h;
  }

  // The rectangle is in client coordinates and is clipped to the client area, so a window with a
  // caption may be filled with its full outer size. RGB() keeps red in the low byte while a
  // Screenshot has it on top: RGB(0, 128, 255) is looked for as 0x0080FF.
  static void Fill(HWND h, RECT r, COLORREF c) {
    const HDC dc = GetDC(h);
    const HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    ReleaseDC(h, dc);
    DeleteObject(brush);
  }

  // Pumps until `done`, the loop sleeping on the backend between events.
  static bool Until(const std::function<bool()>& done) { return win16::testing::PumpUntil(done, 5000); }

  // A timeout of zero asks without waiting and takes nothing off the descriptor, so the check does
  // not change what it measures.
  bool InputReadable() const {
    pollfd p{sdl_->InputFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

  Sdl* sdl_ = nullptr;
  INT width_ = 0;
  INT height_ = 0;
};

TEST_F(SdlBackend, ScreenIsTheWholeDesktop) {
  EXPECT_EQ(sdl_->ScreenWidth(), width_);
  // Xvfb's screen, as the test's display reports it.
  const std::string geometry = Shell("xdotool getdisplaygeometry");
  // xdotool prints the two numbers with a space between and a line feed after, for instance "1024
  // 768\n".
  EXPECT_EQ(geometry, std::to_string(width_) + " " + std::to_string(height_) + "\n");
}

TEST_F(SdlBackend, TheSaverWindowShowsItsSurfaceOverTheWholeScreen) {
  const HWND saver = MakeSaver();
  Fill(saver, {100, 100, 300, 200}, RGB(255, 0, 0));
  Fill(saver, {static_cast<INT>(width_ - 50), static_cast<INT>(height_ - 40), width_, height_}, RGB(0, 0, 255));
  // The fills change the window's surface; a scene built after them carries them to the screen.
  // Every later change needs a new Build and Present before it is looked for in a screenshot.
  win16::backend::Current().Present(win16::scene::Build());

  const auto view = sdl_->NativeOf(saver);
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
  // Right and bottom edges are exclusive: the fill from 100 to 300 ends at pixel 299, and 300 is
  // still the black background.
  EXPECT_EQ(shot.At(300, 199), 0x000000u);
  EXPECT_EQ(shot.At(width_ - 1, height_ - 1), 0x0000FFu);
  EXPECT_EQ(shot.At(width_ - 50, height_ - 40), 0x0000FFu);
  EXPECT_EQ(shot.At(0, 0), 0x000000u);
  EXPECT_EQ(shot.At(width_ / 2, height_ / 2), 0x000000u);
}

TEST_F(SdlBackend, ANewSaverWindowIsBlackOverWhatWasOnTheScreen) {
  // Something bright on the screen first: a window of our own.
  const HWND before = MakePopup("Before", 0, 0, 0, 400, 300, 0);
  Fill(before, {0, 0, 400, 300}, RGB(255, 255, 255));
  win16::backend::Current().Present(win16::scene::Build());
  // Without bright pixels proven to be there first, finding black later would show nothing.
  ASSERT_EQ(Shoot(width_, height_).At(200, 150), 0xFFFFFFu);

  MakeSaver();  // painted by nothing but its black class brush
  win16::backend::Current().Present(win16::scene::Build());
  const Screenshot shot = Shoot(width_, height_);
  // Steps of 37 and 29 sample 11 by 11 points across the whole area that was white, and a failure
  // names its point.
  for (int x = 0; x < 400; x += 37) {
    for (int y = 0; y < 300; y += 29) EXPECT_EQ(shot.At(x, y), 0x000000u) << x << "," << y;
  }
}

TEST_F(SdlBackend, ANativeWindowThatIsMappedBeforeItsFirstFrameShowsBlack) {
  // What a window shows between appearing and its first frame is the
  // server's to paint: black, not the bright window underneath.
  const HWND before = MakePopup("Before", 0, 0, 0, 400, 300, 0);
  Fill(before, {0, 0, 400, 300}, RGB(255, 255, 255));
  win16::backend::Current().Present(win16::scene::Build());
  ASSERT_EQ(Shoot(width_, height_).At(200, 150), 0xFFFFFFu);

  // Created hidden so that StartBlack runs before the window is mapped. It is made directly with
  // SDL and nothing draws into it, so the screenshot shows what the server painted.
  SDL_Window* bare = SDL_CreateWindow("bare", 50, 50, 200, 150, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(bare, nullptr);
  win16::backend::sdl::x11::StartBlack(bare);
  SDL_ShowWindow(bare);
  SDL_RaiseWindow(bare);
  const Screenshot shot = Shoot(width_, height_);
  SDL_DestroyWindow(bare);
  // The window covers x 50 to 249 and y 50 to 199, so these two points lie near its opposite
  // corners.
  EXPECT_EQ(shot.At(60, 60), 0x000000u);
  EXPECT_EQ(shot.At(240, 190), 0x000000u);
  EXPECT_EQ(shot.At(300, 250), 0xFFFFFFu);  // the window below, outside the new one
}

TEST_F(SdlBackend, WindowsTheSaverOwnsAreDrawnIntoItAboveIt) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, width_, height_}, RGB(0, 0, 128));
  const HWND prompt = MakePopup("Password", 0, 400, 300, 200, 100, saver);
  Fill(prompt, {0, 0, 200, 100}, RGB(0, 200, 0));
  // Owned by the prompt, not by the saver directly: the rule has to hold down a chain of owners.
  const HWND notice = MakePopup("Notice", 0, 500, 350, 100, 100, prompt);
  Fill(notice, {0, 0, 100, 100}, RGB(200, 200, 0));
  win16::backend::Current().Present(win16::scene::Build());

  EXPECT_FALSE(sdl_->NativeOf(prompt));  // no native window of its own
  EXPECT_FALSE(sdl_->NativeOf(notice));
  Screenshot shot = Shoot(width_, height_);
  // The prompt covers x 400 to 599, y 300 to 399, and the notice x 500 to 599, y 350 to 449. So
  // (599, 340) is prompt just above the notice, (550, 380) lies in both, and (650, 380) is right
  // of both.
  EXPECT_EQ(shot.At(10, 10), 0x000080u);
  EXPECT_EQ(shot.At(410, 310), 0x00C800u);
  EXPECT_EQ(shot.At(599, 340), 0x00C800u);
  EXPECT_EQ(shot.At(550, 380), 0xC8C800u);  // the notice, above the prompt
  EXPECT_EQ(shot.At(650, 380), 0x000080u);

  // A change in an owned window alone reaches the screen too.
  Fill(prompt, {0, 0, 20, 20}, RGB(255, 0, 255));
  win16::backend::Current().Present(win16::scene::Build());
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(405, 305), 0xFF00FFu);

  // Gone, it leaves the saver's own pixels.
  DestroyWindow(prompt);
  win16::backend::Current().Present(win16::scene::Build());
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(410, 310), 0x000080u);
  // Destroying an owner destroys what it owns, so the notice has gone from here as well.
  EXPECT_EQ(shot.At(550, 380), 0x000080u);
}

TEST_F(SdlBackend, OtherWindowsAreNativeWindowsAtTheirRects) {
  const HWND dialog =
      MakePopup("Sdl Test Dialog", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 150, 320, 200, 0);
  SetActiveWindow(dialog);
  win16::testing::PumpPending();
  Fill(dialog, {10, 10, 60, 40}, RGB(0, 128, 255));
  win16::backend::Current().Present(win16::scene::Build());

  const auto view = sdl_->NativeOf(dialog);
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->saver);
  EXPECT_TRUE(view->shown);
  EXPECT_EQ(view->rect.left, 200);
  EXPECT_EQ(view->rect.top, 150);
  EXPECT_EQ(view->rect.right, 520);
  EXPECT_EQ(view->rect.bottom, 350);

  // The X server agrees: a window of that title at that place and size.
  const std::string id = Shell("xdotool search --name '^Sdl Test Dialog$'");
  ASSERT_FALSE(id.empty());
  // A search prints one id per line and the first is taken. The anchored pattern above keeps out
  // windows whose titles merely contain this one.
  const std::string geometry = Shell("xdotool getwindowgeometry " + id.substr(0, id.find('\n')));
  EXPECT_NE(geometry.find("Position: 200,150"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 320x200"), std::string::npos) << geometry;

  // It shows the layer's drawing, caption and frame included, pixel for pixel.
  const auto surface = win16::gdi::SurfaceOf(dialog);
  ASSERT_TRUE(surface);
  const Screenshot shot = Shoot(width_, height_);
  int differ = 0;
  for (int y = 0; y < 200; y += 3) {
    // Every third pixel both ways, 107 by 67 points, is counted so that a mismatch gives one
    // number and not thousands of failures. No messages are pumped after the Present, so the
    // surface still holds what was presented.
    for (int x = 0; x < 320; x += 3) differ += shot.At(200 + x, 150 + y) != surface->Pixel(x, y);
  }
  EXPECT_EQ(differ, 0);
  // Caption and frame push the client area away from the window's corner, so the point is
  // converted and not simply added to 200,150.
  POINT inFill{20, 20};
  ClientToScreen(dialog, &inFill);
  EXPECT_EQ(shot.At(inFill.x, inFill.y), 0x0080FFu);
}

TEST_F(SdlBackend, OwnedWindowsStayAboveTheirOwners) {
  const HWND dialog = MakePopup("Owner", WS_CAPTION, 100, 100, 300, 200, 0);
  Fill(dialog, {0, 0, 300, 200}, RGB(255, 0, 0));
  const HWND box = MakePopup("Owned", WS_CAPTION, 250, 200, 300, 200, dialog);
  Fill(box, {0, 0, 300, 200}, RGB(0, 255, 0));
  SetActiveWindow(box);
  win16::backend::Current().Present(win16::scene::Build());
  Screenshot shot = Shoot(width_, height_);
  // The two windows share x 250 to 399 and y 200 to 299. This must hold before the owner is
  // activated, or the later check would have no starting point.
  ASSERT_EQ(shot.At(300, 250), 0x00FF00u);  // where both lie
  EXPECT_EQ(shot.At(150, 250), 0xFF0000u);

  // The owner brought to the front of the layer's order: still below.
  SetActiveWindow(dialog);
  win16::testing::PumpPending();
  // Both are filled again, so that a repaint caused by the activation cannot decide the colour at
  // the shared point.
  Fill(dialog, {0, 0, 300, 200}, RGB(255, 0, 0));
  Fill(box, {0, 0, 300, 200}, RGB(0, 255, 0));
  win16::backend::Current().Present(win16::scene::Build());
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(300, 250), 0x00FF00u);
}

TEST_F(SdlBackend, NativeWindowsFollowMovesHidingAndDestruction) {
  const HWND dialog = MakePopup("Mover", WS_CAPTION, 100, 100, 200, 120, 0);
  win16::backend::Current().Present(win16::scene::Build());
  ASSERT_TRUE(sdl_->NativeOf(dialog));

  MoveWindow(dialog, 300, 250, 260, 150, TRUE);
  win16::testing::PumpPending();
  Fill(dialog, {0, 0, 260, 150}, RGB(255, 128, 0));
  win16::backend::Current().Present(win16::scene::Build());
  auto view = sdl_->NativeOf(dialog);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->rect.left, 300);
  EXPECT_EQ(view->rect.top, 250);
  EXPECT_EQ(view->rect.right, 560);
  EXPECT_EQ(view->rect.bottom, 400);
  Screenshot shot = Shoot(width_, height_);
  // At the old size of 200 by 120 the window would end at (500, 370), so this point is covered
  // only if the native window grew as well as moved.
  EXPECT_EQ(shot.At(555, 395), 0xFF8000u);  // the grown part shows the new pixels

  ShowWindow(dialog, SW_HIDE);
  win16::backend::Current().Present(win16::scene::Build());
  view = sdl_->NativeOf(dialog);
  // Hiding keeps the native window and reports it as not shown; only destruction, below, makes
  // NativeOf come back empty.
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->shown);
  shot = Shoot(width_, height_);
  // Not equal, because what lies beneath belongs to the display and not to this test.
  EXPECT_NE(shot.At(400, 300), 0xFF8000u);

  ShowWindow(dialog, SW_SHOW);
  win16::backend::Current().Present(win16::scene::Build());
  shot = Shoot(width_, height_);
  EXPECT_EQ(shot.At(400, 300), 0xFF8000u);  // shown again, drawn again

  DestroyWindow(dialog);
  win16::backend::Current().Present(win16::scene::Build());
  EXPECT_FALSE(sdl_->NativeOf(dialog));
  // xdotool search exits with a failure when it finds nothing, which is the wanted result here,
  // and Shell would throw on it.
  EXPECT_EQ(Shell("xdotool search --name '^Mover$' || true"), "");
}

TEST_F(SdlBackend, RealPointerMovesArriveInScreenCoordinates) {
  const HWND saver = MakeSaver();
  win16::backend::Current().Present(win16::scene::Build());
  Shell("xdotool mousemove 321 234");
  // Waits for the newest move to match, as other positions may be reported first. The saver lies
  // at 0,0 without a frame, so client and screen coordinates agree.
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

TEST_F(SdlBackend, RealButtonsArrive) {
  const HWND saver = MakeSaver();
  win16::backend::Current().Present(win16::scene::Build());
  Shell("xdotool mousemove 40 50 click 1 click 3 click 2");
  EXPECT_TRUE(Until([&] {
    // The buttons were clicked as 1, 3, 2, which X counts as left, right and middle. Waiting for
    // all six messages makes the test independent of how they are spread over pump rounds.
    return Last(saver, WM_LBUTTONDOWN) && Last(saver, WM_LBUTTONUP) && Last(saver, WM_RBUTTONDOWN) &&
           Last(saver, WM_RBUTTONUP) && Last(saver, WM_MBUTTONDOWN) && Last(saver, WM_MBUTTONUP);
  }));
  const auto down = Last(saver, WM_LBUTTONDOWN);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->lParam, MAKELPARAM(40, 50));
}

TEST_F(SdlBackend, RealKeysArriveWithTheirVirtualKeysAndCharacters) {
  const HWND saver = MakeSaver();
  win16::backend::Current().Present(win16::scene::Build());
  Shell("xdotool key a shift+b F1 Escape 7");
  // 7 is the last key typed, so once its release is in, the earlier keys have arrived and the
  // checks below need no waiting of their own.
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_KEYUP, '7'); }));
  EXPECT_TRUE(Saw(saver, WM_KEYDOWN, 'A'));
  // The virtual key is 'A' with or without Shift; the case shows up only in WM_CHAR.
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

TEST_F(SdlBackend, AltMakesSystemKeys) {
  const HWND saver = MakeSaver();
  win16::backend::Current().Present(win16::scene::Build());
  Shell("xdotool key alt+x");
  // Alt is released after X, so its release marks the end of the input. It is accepted as either
  // message, since the test is about X alone.
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_SYSKEYUP, VK_MENU) || Saw(saver, WM_KEYUP, VK_MENU); }));
  EXPECT_TRUE(Saw(saver, WM_SYSKEYDOWN, 'X'));
  EXPECT_FALSE(Saw(saver, WM_KEYDOWN, 'X'));
}

TEST_F(SdlBackend, KeysReachTheActiveNativeWindow) {
  const HWND first = MakePopup("First", WS_CAPTION, 50, 50, 200, 150, 0);
  const HWND second = MakePopup("Second", WS_CAPTION, 400, 300, 200, 150, 0);
  SetActiveWindow(second);
  win16::backend::Current().Present(win16::scene::Build());
  Shell("xdotool key q");
  ASSERT_TRUE(Until([&] { return Saw(second, WM_KEYUP, 'Q'); }));
  EXPECT_TRUE(Saw(second, WM_KEYDOWN, 'Q'));

  // Going back to the older window shows that keys follow the activation and not simply the newest
  // window. The Present stands between the activation and the key both times.
  SetActiveWindow(first);
  win16::backend::Current().Present(win16::scene::Build());
  Shell("xdotool key w");
  ASSERT_TRUE(Until([&] { return Saw(first, WM_KEYUP, 'W'); }));
  EXPECT_TRUE(Saw(first, WM_KEYDOWN, 'W'));
}

// Where the X server says the pointer is, as "x,y".
std::string ServerPointer() {
  const std::string out = Shell("xdotool getmouselocation --shell");
  auto value = [&](const std::string& key) {
    const size_t at = out.find(key + "=");
    // For key Y in "X=600\nY=400\n" the match is at 6, the value starts at 8 and the line feed is
    // at 11, giving 11 - 6 - 1 - 1 = 3 characters, "400". A missing key gives "?", which fails the
    // comparison readably.
    return at == std::string::npos ? std::string("?") : out.substr(at + key.size() + 1, out.find('\n', at) - at - key.size() - 1);
  };
  return value("X") + "," + value("Y");
}

TEST_F(SdlBackend, SetCursorPosMovesTheRealPointerClippedToTheScreen) {
  MakeSaver();
  win16::backend::Current().Present(win16::scene::Build());
  SetCursorPos(600, 400);
  // Asked through a separate client, so it proves that the move has reached the server and is not
  // just remembered on our side.
  EXPECT_EQ(ServerPointer(), "600,400");
  SetCursorPos(static_cast<INT>(width_ + 10), -3);
  POINT p;
  GetCursorPos(&p);
  // One past the edge would be width_, so the last column is width_ - 1; the -3 becomes row 0. The
  // layer and the server must agree on the clipped place.
  EXPECT_EQ(p.x, width_ - 1);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(ServerPointer(), std::to_string(width_ - 1) + ",0");
}

TEST_F(SdlBackend, InputAlreadyReadOffTheConnectionStillWakesTheLoop) {
  const HWND saver = MakeSaver();
  win16::backend::Current().Present(win16::scene::Build());
  // Showing a window brings events of its own. They are taken first, so that a readable descriptor
  // further down can only mean the key.
  win16::testing::PumpPending();
  win16::backend::Current().Present(win16::scene::Build());
  ASSERT_FALSE(InputReadable());

  Shell("xdotool key k");
  // A round trip to the server reads the key's events into the client's
  // queue: the connection has nothing more to read, yet input is waiting.
  (void)sdl_->CursorPos();
  win16::backend::Current().Present(win16::scene::Build());
  // Polling the socket alone would miss this key, so the descriptor has to signal events already
  // in the client's queue too. Without that the loop would sleep on input it already has.
  EXPECT_TRUE(InputReadable());
  ASSERT_TRUE(Until([&] { return Saw(saver, WM_KEYUP, 'K'); }));

  // Everything taken: nothing left to wake for, so no spinning.
  win16::backend::Current().Present(win16::scene::Build());
  EXPECT_FALSE(InputReadable());
}

TEST_F(SdlBackend, WaitingWithNothingToDoUsesNoCpu) {
  const HWND saver = MakeSaver();
  Fill(saver, {0, 0, 100, 100}, RGB(10, 20, 30));
  // A message still waiting would end the wait below at once, and then the idle time would not be
  // measured.
  win16::testing::PumpPending();
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  MSG msg;
  const bool got = win16::loop::NextMessage(&msg, 0, 0, 0, true, 300);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_FALSE(got);
  // Widened before multiplying, so the seconds cannot overflow: 1 s and 250000 us give 1250000.
  // User and system time are added below, since a loop of short polls spends much of its time in
  // the kernel.
  auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
  const long long cpu = us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
  // A tenth of the 300 ms wait. A busy loop would use close to 300000, so the limit leaves room
  // for noise and still tells the two apart.
  EXPECT_LT(cpu, 30000) << "microseconds of CPU in one idle wait of 300 ms";
}

std::string XWindowRoot() {
  // Depth 0 keeps the search at the root itself and out of the windows below it.
  const std::string ids = Shell("xdotool search --maxdepth 0 --name ''");
  return ids.substr(0, ids.find('\n'));
}

// The first X window of that title, as xdotool names it.
std::string XWindowNamed(const std::string& title) {
  // The title goes unescaped into a quoted shell word and a regular expression, so it must hold no
  // quote and no pattern characters. Shell throws when no window matches.
  const std::string ids = Shell("xdotool search --name '^" + title + "$'");
  return ids.substr(0, ids.find('\n'));
}

TEST_F(SdlBackend, KeyboardLeavingAllOurWindowsIsKeptAsADeactivation) {
  const HWND first = MakePopup("Focus One", WS_CAPTION, 50, 50, 200, 150, 0);
  const HWND second = MakePopup("Focus Two", WS_CAPTION, 400, 300, 200, 150, 0);
  SetActiveWindow(first);
  win16::backend::Current().Present(win16::scene::Build());
  Sdl::WindowRequest r;
  // Empties the queue of requests left from creating and activating the windows, so that the
  // checks below see only what the focus changes cause.
  while (sdl_->NextWindowRequest(&r)) {
  }

  // Between our own windows: no deactivation.
  Shell("xdotool windowfocus --sync " + XWindowNamed("Focus Two"));
  win16::backend::Current().Present(win16::scene::Build());
  EXPECT_FALSE(sdl_->NextWindowRequest(&r));

  // To a window that is not ours (the root): one, for the window that had it.
  Shell("xdotool windowfocus --sync " + XWindowRoot());
  bool got = false;
  // Focus news comes in its own time: up to 20 waits of 250 ms, five seconds in all. The queue is
  // asked after a timeout too, in case the request was already read in.
  for (int i = 0; i < 20 && !got; ++i) {
    pollfd p{sdl_->InputFd(), POLLIN, 0};
    poll(&p, 1, 250);
    got = sdl_->NextWindowRequest(&r);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(r.kind, Sdl::WindowRequest::Kind::Deactivate);
  // The layer last activated the first window, but the keyboard had since moved to the second by
  // way of the server, and that is the window that lost it.
  EXPECT_EQ(r.hwnd, second);
}

TEST_F(SdlBackend, ACloseAskedOfANativeWindowIsKeptForTheLayer) {
  const HWND dialog = MakePopup("Closer", WS_CAPTION, 100, 100, 200, 120, 0);
  win16::backend::Current().Present(win16::scene::Build());
  const auto view = sdl_->NativeOf(dialog);
  ASSERT_TRUE(view);
  // What SDL reports when the window manager asks the window to close.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = view->id;
  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on failure.
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Sdl::WindowRequest r;
  ASSERT_TRUE(sdl_->NextWindowRequest(&r));
  EXPECT_EQ(r.kind, Sdl::WindowRequest::Kind::Close);
  EXPECT_EQ(r.hwnd, dialog);
  // One event makes one request, and asking for it removes it.
  EXPECT_FALSE(sdl_->NextWindowRequest(&r));
}

}  // namespace
