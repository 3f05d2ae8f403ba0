// The one seam to the real machine. A backend is chosen once at start-up;
// everything above it is the same for every backend.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend/scene.h"
#include "platform/win16.h"

namespace win16::backend {

// One piece of user input, in screen coordinates.
struct InputEvent {
  enum class Kind { KeyDown, KeyUp, MouseMove, ButtonDown, ButtonUp };
  Kind kind = Kind::KeyDown;
  WORD vk = 0;   // keys: the virtual key
  char ch = 0;   // key downs: the character the key types, 0 for none
  INT x = 0;     // mouse events: the pointer's position
  INT y = 0;
  int button = 0;  // 0 left, 1 right, 2 middle
};

// Something the desktop asked of one of our windows that is not input: to
// close it, the keyboard having left all our windows, (End) the window of
// another program's that a run is shown in having gone, which ends it, or
// (Resize) that window having changed size: the screen, which it is, has
// taken the new size as the request was handed out, and the window shown
// in it is to cover the screen again.
struct WindowRequest {
  enum class Kind { Close, Deactivate, End, Resize };
  Kind kind = Kind::Close;
  HWND hwnd = 0;
};

// What a backend can do for a protected run (a run that a password ends).
struct LockAbilities {
  // Its saver view can be kept out of every other program's reach.
  bool lock = true;
  // The lock ends with the process that holds it, however that ends (X
  // grabs and override-redirect windows, the wlr input inhibitor): a crash
  // of the saver would open it, so a process of its own, the guardian,
  // holds it. False where the lock outlives its client or there is nothing
  // to lock.
  bool endsWithClient = false;
  // The guardian that holds it then.
  enum class Guardian {
    None,
    // marvisto-guardian (guardian/): the caller's process becomes it and
    // holds the grabs; this one goes on as the saver beside it once it has
    // covered the display, with its input from the guardian's link
    // (TakeInputFrom). A run that cannot have it does not start.
    Beside,
    // marvisto-wguard (guardian/wayland): it takes the caller's process
    // and starts the saver anew under it; a run that cannot have it holds
    // the lock alone.
    Above,
  };
  Guardian guardian = Guardian::None;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual INT ScreenWidth() const = 0;
  virtual INT ScreenHeight() const = 0;
  // False when top-level windows cannot be shown at all (no display): the
  // layer then refuses to make them, as the platform does when it is out of
  // resources, and a program that needs one ends the way it ends then.
  virtual bool CanShowWindows() const { return true; }
  // A descriptor that becomes readable when input may be waiting, or -1 when
  // input only arrives from the loop's own thread.
  virtual int InputFd() const { return -1; }
  // The loop found InputFd() readable: until it says so again, nothing new
  // waits there, and the backend need not look.
  virtual void InputFdReady() {}
  // The next input that arrived, without waiting; false when there is none.
  virtual bool NextInput(InputEvent* event) = 0;
  virtual POINT CursorPos() const = 0;
  // Moves the pointer (clipped to the screen, as the platform does).
  virtual void SetCursorPos(INT x, INT y) = 0;
  virtual void ShowCursor(bool show) = 0;
  // Puts `scene` on the screen. The loop calls it before it sleeps, so a
  // burst of painting reaches the screen once.
  virtual void Present(const Scene& scene) = 0;
  // The next window request, without waiting; false when there is none.
  virtual bool NextWindowRequest(WindowRequest*) { return false; }
  // How much larger than at 96 dpi the desktop wants windows drawn; 0 when unknown.
  virtual double Scale() const { return 0; }
  // The same guessed from the hardware (the monitor's size), which the
  // desktop's environment overrides; 0 when unknown.
  virtual double GuessedScale() const { return 0; }
  // A protected run's lock is another process (its guardian), which holds
  // the grabs and passes input on over `link` (see guardian/protocol.h):
  // from now on input comes from there, and this backend holds no grab.
  // Nothing for a backend that has no such lock.
  virtual void TakeInputFrom(int link) { (void)link; }
  // A run is about to make its window, which may take a while (the page's
  // host is looked up then): every monitor is covered black from now on
  // and the input kept for the run. Nothing for a backend that cannot.
  virtual void CoverScreen() {}
  // What this backend can do for a protected run; the start-up decides by
  // it, never by a backend's name.
  virtual LockAbilities Locking() const { return {}; }
  // The run about to start is a protected one (a password ends it): from
  // now on its saver view is kept out of every other program's reach.
  // Called only when Locking().lock says it can be.
  virtual void ProtectRun() {}
};

// Window mode: the window of another program's that a run is shown in, as
// X names it, or (root) the display's root window.
struct HostWindow {
  uint32_t id = 0;
  bool root = false;
};

// The backend in use; the headless one until another is selected.
Backend& Current();
void Select(std::unique_ptr<Backend> backend);
// The program's choice: what the session offers, Wayland (WAYLAND_DISPLAY)
// before X (DISPLAY), unless MARVISTO_BACKEND (wayland, x11, headless) asks
// for one. When no display can be opened, one line on stderr says so, and a
// backend that shows no windows takes its place. With `host` the run is
// shown in that window, which only the X11 backend can do.
void SelectForProgram(const HostWindow* host = nullptr);

}  // namespace win16::backend
