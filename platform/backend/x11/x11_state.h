// Internal: the X11 backend's state, in one struct, shared by its files.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/x11/lock_schedule.h"
#include "platform/backend/x11/x11.h"
#include "platform/backend/xkb/keys.h"
#include "platform/gdi/surface.h"

namespace win16::backend::x11 {

// The display connection, closed last.
class Connection {
 public:
  Connection();  // throws std::runtime_error when there is no display
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  xcb_connection_t* get() const { return c_; }
  const xcb_screen_t& screen() const { return *screen_; }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

struct Atoms {
  xcb_atom_t protocols = 0;
  xcb_atom_t deleteWindow = 0;
  xcb_atom_t netWmName = 0;
  xcb_atom_t utf8 = 0;
  xcb_atom_t netWmPid = 0;
  xcb_atom_t netActiveWindow = 0;
  xcb_atom_t motifHints = 0;
};

// The poll(2) side of the backend: an epoll set over the connection, the
// lock's timer, and an eventfd that Present() raises for events already
// read off the connection, where poll(2) no longer sees them.
class Wake {
 public:
  Wake();
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  int Fd() const { return epoll_; }
  void Watch(int fd);
  void Raise();
  void Lower();

 private:
  int epoll_ = -1;
  int event_ = -1;
};

// A window's pixels in memory that the server reads itself (MIT-SHM over a
// memfd). A surface of the window's size may draw straight into it (Lend);
// its pixels go back into memory of its own before the segment goes.
class Frame {
 public:
  // Null when the server will not attach the memory.
  static std::unique_ptr<Frame> Make(xcb_connection_t* c, int width, int height);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  uint32_t* Data() const { return data_; }
  uint32_t Segment() const { return segment_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Lent() const;
  void Lend(const std::shared_ptr<gdi::Surface>& surface);
  void Return();

 private:
  Frame() = default;
  xcb_connection_t* c_ = nullptr;
  uint32_t* data_ = nullptr;
  size_t bytes_ = 0;
  uint32_t segment_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::weak_ptr<gdi::Surface> lent_;
};

// The saver window as a screen lock: the keyboard and pointer grabs it
// holds, asked for again while another client holds one or after they were
// lost, and the cover it lies in put back on top, in place and mapped when
// another client changes it. Its timer wakes the loop only while something
// is missing, never while the lock is whole.
class Lock {
 public:
  Lock();  // throws std::runtime_error when there is no timer
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  int Fd() const { return timer_; }
  // Holds `saver`, which lies in `cover`; both are where `Place` put them.
  void Take(xcb_connection_t* c, xcb_window_t root, xcb_window_t cover, xcb_window_t saver);
  // Where the cover lies in the root and the saver in the cover.
  void Place(const gdi::Box& cover, const gdi::Box& saver);
  bool Holds(xcb_window_t w) const { return w && (w == saver_ || w == cover_); }
  // Raises and grabs what is due. Present() calls it every time.
  void Hold();
  // Another client let go of the grabs it held for us (a protected run's
  // guardian): ask for them now, not at the next try.
  void Retake();
  // Lets the grabs and the windows go.
  void Release();
  // An event from the server; true when it left something for Hold to do.
  bool Seen(const xcb_generic_event_t* event);
  bool Grabbed() const { return keyboard_ && pointer_; }

 private:
  void Raise();
  void Grab();
  void Arm();

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t cover_ = 0;
  xcb_window_t saver_ = 0;
  gdi::Box coverAt_;  // in the root
  gdi::Box saverAt_;  // in the cover
  bool keyboard_ = false;
  bool pointer_ = false;
  bool misplaced_ = false;   // moved, resized or reparented by another client
  LockSchedule schedule_;
  int timer_ = -1;
  std::optional<uint64_t> armedAt_;
};

// One top-level view on the screen.
struct Native {
  HWND hwnd = 0;
  uint32_t serial = 0;       // the layer window's, so a reused handle is a new view
  bool saver = false;
  xcb_window_t window = 0;
  xcb_window_t cover = 0;    // the saver's: the override-redirect window it lies in
  RECT placed{};             // layer coordinates
  std::string title;
  HWND owner = 0;
  bool mapped = false;
  bool gone = false;         // another client destroyed its window: made anew
  bool hosted = false;       // window mode: its window is the host's, not ours
  std::vector<Layer> drawn;        // what the window shows, as uploaded
  std::vector<gdi::Box> damage;    // window coordinates, still to upload
  std::unique_ptr<Frame> frame;    // MIT-SHM: the window's pixels
};

struct X11::State {
  static constexpr size_t kMaxRequests = 16;  // kept until the layer takes them

  Connection conn;  // first, so that it closes after every window is gone
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_visualid_t visual = 0;
  Atoms atoms;
  bool shm = false;
  uint8_t randrEvent = 0;  // first event of RandR; 0 without it
  uint8_t xkbEvent = 0;    // first event of XKB, once the keymap is loaded
  Wake wake;
  Lock lock;
  gdi::Box monitor;        // the primary monitor, root coordinates: the layer's screen
  gdi::Box rootRect;
  xcb_gcontext_t gc = 0;   // for uploads; made at the first
  xcb_cursor_t blank = 0;  // the invisible cursor; made at the first hide
  uint32_t maxRequestBytes = 0;
  // Window mode: the window the saver is drawn in, which another client
  // owns, its size as last heard, and a black fill for beyond the screen.
  xcb_window_t host = 0;
  gdi::Box hostSize;
  xcb_gcontext_t hostFill = 0;
  bool hostGone = false;

  std::vector<std::unique_ptr<Native>> natives;
  std::vector<xcb_window_t> stacking;  // window views, back to front, as last raised
  xcb_window_t focusGiven = 0;         // the window we last gave the keyboard
  std::deque<InputEvent> input;
  std::deque<WindowRequest> requests;
  POINT pointer{};                     // where the layer last heard the pointer was
  bool cursorShown = true;

  // The keyboard, loaded at the first key.
  xkb_context* xkbContext = nullptr;
  std::unique_ptr<xkb::Keyboard> keyboard;
  bool keyboardFailed = false;

  // Focus bookkeeping during one drain.
  HWND focusLostBy = 0;
  bool focusCameBack = false;

  explicit State(const Options& options);
  ~State();

  Native* ByWindow(xcb_window_t w);
  // Moves every event the connection has into the queues; the count of
  // inputs, requests and things to redraw or hold it added.
  size_t Drain();
  void Take(const xcb_generic_event_t* e, size_t* added);
  void Key(const xcb_key_press_event_t& e, bool down, size_t* added);
  void Request(WindowRequest::Kind kind, HWND hwnd);
  bool LoadKeyboard();
  void MonitorsChanged();
  void AttachHost(xcb_window_t w);
  void Destroy(Native& n);
  void SetCursorOf(xcb_window_t w);
  void Upload(Native& n, const std::vector<gdi::Box>& rects);
  // Window mode: the host window's part beyond the layer's screen, black.
  void FillBeyond(const gdi::Box& exposed);
};

// The primary monitor and the root's rectangle, asked of the server.
struct Screens {
  gdi::Box monitor;
  gdi::Box root;
};
Screens QueryScreens(xcb_connection_t* c, xcb_window_t root, bool randr);

}  // namespace win16::backend::x11
