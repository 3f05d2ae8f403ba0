// Internal: the Wayland backend's state, in one struct, shared by its files.
#pragma once

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/wake.h"
#include "platform/backend/wayland/compose.h"
#include "platform/backend/wayland/shm_buffer.h"
#include "platform/backend/wayland/wayland.h"
#include "platform/backend/xkb/keys.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_input_inhibit_manager_v1;
struct zwlr_input_inhibitor_v1;
struct wl_cursor_theme;

namespace win16::backend::wayland {

// The poll(2) side of the backend (the display socket and the eventfd for
// input already in our queues), with the key-repeat timer watched too.
class Wake : public backend::Wake {
 public:
  Wake();  // throws std::runtime_error
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  // The repeat timer: first after `delayMs`, then every `intervalMs`.
  void Repeat(int delayMs, int intervalMs);
  void StopRepeat();
  // Repeats that fell due since the last call.
  uint64_t RepeatsDue();

 private:
  int timer_ = -1;
};

// One output of the compositor, as wl_output describes it.
struct Output {
  uint32_t name = 0;  // the registry's
  wl_output* output = nullptr;
  int32_t x = 0, y = 0;  // in the compositor's layout
  int32_t modeWidth = 0, modeHeight = 0;
  int32_t scale = 1;
  int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  bool described = false;  // its first "done" arrived
};

// The size of an output in logical pixels.
struct Size {
  int width = 0;
  int height = 0;
};
Size LogicalSize(const Output& o);

// One surface of ours on the compositor.
struct Native {
  enum class Role {
    Window,      // an xdg toplevel of its own size
    Fullscreen,  // an xdg toplevel made fullscreen on one output
    Overlay,     // a layer surface over one output, the keyboard exclusive
  };
  Wayland::State* state = nullptr;
  Role role = Role::Window;
  HWND hwnd = 0;         // the layer window it shows (covers: the saver's)
  uint32_t serial = 0;
  bool cover = false;    // black: the saver on an output other than the first
  uint32_t output = 0;   // covers and the saver: the output's registry name
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  bool configured = false;  // the first configure was acknowledged
  bool acked = false;       // a configure was acknowledged and no commit has followed
  bool closed = false;      // the compositor took the layer surface away
  int width = 0;            // of its buffers
  int height = 0;
  int offeredWidth = 0;     // a fullscreen toplevel's size in the configure under way
  int offeredHeight = 0;
  POINT origin{};           // its top-left corner in screen coordinates
  std::string title;        // Windows-1252, as last set
  HWND parent = 0;          // as last set
  std::vector<Piece> drawn;  // what the last committed buffer shows
  bool shown = false;        // a buffer was committed
  std::vector<std::unique_ptr<ShmBuffer>> buffers;

  Native() = default;
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
};

struct Wayland::State {
  static constexpr size_t kMaxRequests = 16;
  static constexpr size_t kMaxInput = 4096;

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  zwlr_input_inhibit_manager_v1* inhibitManager = nullptr;
  zwlr_input_inhibitor_v1* inhibitor = nullptr;
  wl_seat* seat = nullptr;
  uint32_t seatName = 0;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;  // in the order announced: the first is the screen
  Size screen;  // the first output's when the backend started
  std::vector<std::unique_ptr<Native>> natives;
  bool lock = false;  // protected run: the saver is a lock
  // A protected run under marvisto-wguard (guardian/wayland): the guardian
  // holds the input inhibitor and a black overlay beneath ours, and hands
  // on every key and pointer event over this link; our overlays take no
  // input of their own.
  int link = -1;
  bool guarded = false;
  bool saverShown = false;  // a saver surface showed (only such a run can end normally)
  uint32_t seatCaps = 0;    // the seat's capabilities, as last announced

  Wake wake;
  bool prepared = false;  // a read of the socket is prepared (the loop may sleep on it)

  // Keyboard.
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  std::unique_ptr<xkb::Keyboard> keys;  // the compositor's keymap and its modifiers
  int32_t repeatRate = 25;  // keys a second; 0 for none
  int32_t repeatDelay = 600;
  uint32_t repeating = 0;   // the evdev code of the key that repeats, or 0
  InputEvent repeatEvent;
  Native* keyboardFocus = nullptr;
  HWND focusLostBy = 0;  // during a dispatch: the window that lost the keyboard

  // Pointer.
  Native* pointerOver = nullptr;
  uint32_t pointerSerial = 0;  // of the last enter, for set_cursor
  POINT pointerAt{};           // screen coordinates
  bool cursorShown = true;
  wl_cursor_theme* cursorTheme = nullptr;
  wl_surface* cursorSurface = nullptr;

  std::deque<InputEvent> input;
  std::deque<WindowRequest> requests;

  State();
  ~State();
  // Connects and learns the globals; throws std::runtime_error.
  void Connect();

  // Runs what the compositor sent: finishes a prepared read (reading the
  // socket when it has bytes), dispatches, and takes due key repeats.
  void Take();
  // Last before the loop sleeps: nothing left in libwayland's queue, our
  // requests sent, a read prepared, and the eventfd raised for whatever
  // waits in our own queues.
  void Sleep();
  // The connection failed: says so and ends the program.
  [[noreturn]] void Lost(const char* where);
  // After a dispatch: a keyboard that left every surface of ours is a
  // deactivation.
  void Settled();

  const Output* Screen() const;
  Output* OutputByName(uint32_t name);
  Native* Of(wl_surface* surface);
  // Forgets a native that goes (focus, pointer).
  void Forget(const Native* n);
  void Request(WindowRequest::Kind kind, HWND hwnd);
  void Push(const InputEvent& e);
  // Shows or hides the pointer over the surface it is on.
  void ApplyCursor();
  void StopRepeat();
};

// The guardian's link (wayland_guarded.cpp): taken from the environment at
// the start, read for input in Take(); a guardian that goes leaves the run
// to lock alone. It stays open until the process ends, when the run's
// normal end is told over it.
void AdoptGuardian(Wayland::State& s);
// A surface of ours shows for the first time: the guardian's goes beneath.
void SaverShown(Wayland::State& s);
void TakeLink(Wayland::State& s);
void SayToGuardian(Wayland::State& s, uint32_t kind);
// Input the guardian handed on, as if it came from our own seat.
void FeedKeymap(Wayland::State& s, int fd, uint32_t size);
void FeedKey(Wayland::State& s, uint32_t code, bool pressed);
void FeedModifiers(Wayland::State& s, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
void FeedRepeat(Wayland::State& s, int32_t rate, int32_t delay);
void FeedKeysGone(Wayland::State& s);
void FeedPointer(Wayland::State& s, uint32_t output, int32_t x, int32_t y);
void FeedButton(Wayland::State& s, uint32_t button, bool pressed);
// Takes the seat's devices as its capabilities say (again, once unguarded).
void ApplyCapabilities(Wayland::State& s);
// Our overlays take the keyboard and the pointer themselves.
void TakeInput(Native& n);

// Listeners and roles, in their files.
void WatchWmBase(Wayland::State& s);
void BindSeat(Wayland::State& s, uint32_t name, uint32_t version);
void ForgetSeat(Wayland::State& s);
void BindOutput(Wayland::State& s, uint32_t name, uint32_t version);
void ForgetOutput(Wayland::State& s, uint32_t name);
// Gives `n` its surface and role; the first configure comes later.
void MakeRole(Wayland::State& s, Native& n, const Output* on, INT width, INT height);
void SetTitle(Native& n, const std::string& title);
void SetParent(Native& n, const Native* parent);
// A window of a new size: its buffers follow at the next frame.
void Resize(Native& n, INT width, INT height);
// Commits `buffer`, with the parts in `damage` marked.
void Show(Native& n, ShmBuffer& buffer, const std::vector<gdi::Box>& damage);
// Commits what the surface shows, so an acknowledged configure takes effect.
void Recommit(Native& n);

}  // namespace win16::backend::wayland
