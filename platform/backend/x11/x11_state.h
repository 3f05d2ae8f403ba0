// Internal: the X11 backend's state, in one struct, shared by its files.
#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/damage.h"
#include "platform/backend/wake.h"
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

// Memory that the server reads pixels from itself (MIT-SHM over a memfd):
// small, whatever the screen's size, and used again for every upload; the
// changed parts of a frame are composed into it a piece at a time. When
// the server mixes colours for us, the same memory is also an 8-bit
// pixmap of kCoverageWidth columns, for coverage (a byte a pixel).
class Segment {
 public:
  static constexpr size_t kPixels = 128 * 1024;  // 512 KiB
  static constexpr int kCoverageWidth = 4096;  // a line of text across a 4K screen in one piece
  static constexpr int kCoverageRows = static_cast<int>(kPixels * 4 / kCoverageWidth);
  // Null when the server will not attach the memory. With `a8`, a format
  // for 8-bit alpha, the coverage pixmap is made when the server can.
  static std::unique_ptr<Segment> Make(xcb_connection_t* c, xcb_window_t root, xcb_render_pictformat_t a8);
  ~Segment();
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  uint32_t* Data() const { return data_; }
  uint8_t* Bytes() const { return reinterpret_cast<uint8_t*>(data_); }
  uint32_t Id() const { return id_; }
  // The coverage pixmap's picture; 0 without one.
  xcb_render_picture_t Coverage() const { return coverage_; }

 private:
  Segment() = default;
  xcb_connection_t* c_ = nullptr;
  uint32_t* data_ = nullptr;
  uint32_t id_ = 0;
  xcb_pixmap_t pixmap_ = 0;
  xcb_render_picture_t coverage_ = 0;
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
  // Raises and grabs what is due. Present() calls it every time; `woken`
  // says the loop woke since the last call, so the timer may have fired.
  void Hold(bool woken);
  // Another process holds the grabs for the run (its guardian): none are
  // asked for from now on, and those held go.
  void LeaveGrabs();
  // Lets the grabs and the windows go.
  void Release();
  // An event from the server; true when it left something for Hold to do.
  bool Seen(const xcb_generic_event_t* event);
  // Seen's judgement of `event`, without the raise it may call for.
  bool Looked(const xcb_generic_event_t* event);
  bool Grabbed() const { return keyboard_ && pointer_; }

 private:
  void Raise();
  void Grab();
  void Arm();
  // Another client moved the focus while the grab holds: back to the saver.
  void TakeFocusBack();

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t cover_ = 0;
  xcb_window_t saver_ = 0;
  gdi::Box coverAt_;  // in the root
  gdi::Box saverAt_;  // in the cover
  bool keyboard_ = false;
  bool pointer_ = false;
  bool guarded_ = false;     // the guardian holds the grabs
  uint8_t shapeEvent_ = 0;   // first event of SHAPE; 0 without it
  bool misplaced_ = false;   // moved, resized or reparented by another client
  LockSchedule schedule_;
  int timer_ = -1;
  std::optional<uint64_t> armedAt_;
  uint64_t focusTakenAt_ = 0;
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
  DamageGrid damage;               // window coordinates, still to upload
};

struct X11::State {
  static constexpr size_t kMaxRequests = 16;  // kept until the layer takes them

  Connection conn;  // first, so that it closes after every window is gone
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_visualid_t visual = 0;
  Atoms atoms;
  bool shm = false;
  bool shmPixmaps = false;  // the server takes pixmaps in shared memory
  // RENDER's formats for 8-bit alpha and for our windows' pixels; 0 when
  // the server has no RENDER (or coverage is not wanted).
  xcb_render_pictformat_t a8 = 0;
  xcb_render_pictformat_t rgb24 = 0;
  uint8_t randrEvent = 0;  // first event of RandR; 0 without it
  uint8_t xkbEvent = 0;    // first event of XKB, once the keymap is loaded
  Wake wake;
  Lock lock;
  gdi::Box monitor;        // the primary monitor, root coordinates: the layer's screen
  int monitorWidthMm = 0;  // its size, for the scale's guess
  int monitorHeightMm = 0;
  gdi::Box rootRect;
  xcb_gcontext_t gc = 0;   // for uploads, and black fills; made at the first
  std::unique_ptr<Segment> segment;  // MIT-SHM: made at the first upload
  // The last text mask a surface was stamped with, kept on the server: a
  // frame that only moves and recolours it sends no pixels.
  struct KeptMask {
    uint64_t id = 0;
    xcb_pixmap_t pixmap = 0;
    xcb_render_picture_t picture = 0;
    uint64_t uploads = 0;  // for tests
  } kept;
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

  // A protected run's link to its guardian, which holds the grabs and
  // passes input on (see guardian/protocol.h); -1 otherwise.
  int link = -1;
  // A run's cover, mapped before its window is made (CoverScreen).
  xcb_window_t earlyCover = 0;

  // Focus bookkeeping during one drain.
  HWND focusLostBy = 0;
  bool focusCameBack = false;

  explicit State(const Options& options);
  ~State();

  Native* ByWindow(xcb_window_t w);
  // Moves every event the connection has into the queues; the count of
  // inputs, requests and things to redraw or hold it added.
  size_t Drain();
  // `forwarded`: from the guardian, which read it off its own connection.
  void Take(const xcb_generic_event_t* e, size_t* added, bool forwarded = false);
  // Take's steps: keys, buttons and moves; what the server tells of the
  // screen and the keyboard; of our windows; another client's destruction.
  void TakeInput(const xcb_generic_event_t* e, size_t* added);
  bool TakeScreenNotice(const xcb_generic_event_t* e, size_t* added);
  void TakeWindowNotice(const xcb_generic_event_t* e, size_t* added);
  void Destroyed(const xcb_destroy_notify_event_t& d, size_t* added);
  // Every message the guardian sent so far: input to Take, pings answered.
  // A guardian that is gone ends the run: without it nothing locks.
  void TakeLink(size_t* added);
  void Key(const xcb_key_press_event_t& e, bool down, size_t* added);
  void Request(WindowRequest::Kind kind, HWND hwnd);
  bool LoadKeyboard();
  void MonitorsChanged();
  void AttachHost(xcb_window_t w);
  void Destroy(Native& n);
  void SetCursorOf(xcb_window_t w);
  // Sends what `n.damage` holds, and empties it.
  void Upload(Native& n);
  // The server's copy of `stamp`'s mask, sent if it has another; 0 when
  // it cannot be made.
  xcb_render_picture_t KeptMaskOf(const gdi::Surface::Stamp& stamp);
  // The parts of `rects` that hold something, through the segment.
  void UploadShared(const Native& n, const std::vector<DamageGrid::Rect>& rects);
  // Window mode: the host window's part beyond the layer's screen, black.
  void FillBeyond(const gdi::Box& exposed);
  // Window mode: the host window took a new size. The view shown in it is
  // asked to follow (a Resize request); the screen takes the size only as
  // the layer takes that request, so that no scene sees a screen its saver
  // window no longer covers.
  void HostResized(int width, int height, size_t* added);
  void AskToFollowHost(const Native& n);
  gdi::Box HostScreen() const;
};

// The primary monitor and the root's rectangle, asked of the server.
struct Screens {
  gdi::Box monitor;
  gdi::Box root;
  int monitorWidthMm = 0;  // the monitor's size as it reports it; 0 when it does not
  int monitorHeightMm = 0;
};
Screens QueryScreens(xcb_connection_t* c, xcb_window_t root, bool randr);
// A black override-redirect window over the whole root, not mapped yet.
xcb_window_t MakeCover(X11::State& s);

}  // namespace win16::backend::x11
