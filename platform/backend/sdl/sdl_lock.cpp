// The saver window as a screen lock: its grabs, taken and checked through
// the X connection and asked for again on the lock's schedule, and its place
// above every other window.
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/backend/sdl/sdl_state.h"
#include "platform/backend/sdl/x11.h"

namespace win16::backend::sdl {
namespace {

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

Lock::Lock() {
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_ < 0) throw std::runtime_error(std::string("cannot make the lock's timer: ") + std::strerror(errno));
}

// The windows are SDL's and may be gone by now; their grabs end with them.
Lock::~Lock() { close(timer_); }

void Lock::Take(SDL_Window* saver) {
  if (saver == window_) return;
  Release(window_);
  window_ = saver;
  rootWatched_ = x11::WatchOver(saver);
  schedule_.Start(NowMs());
}

void Lock::Hold() {
  if (!window_) return;
  const uint64_t now = NowMs();
  // Whatever fell due is done below; the timer must not stay readable.
  uint64_t expired = 0;
  while (read(timer_, &expired, sizeof expired) > 0) {
  }
  // Raised (and mapped again) before the grabs, which need it viewable.
  if (schedule_.RaiseDue(now)) {
    x11::Raise(window_);
    schedule_.Raised(now);
  }
  if (schedule_.GrabDue(now)) {
    if (!keyboard_) keyboard_ = x11::GrabKeyboard(window_);
    if (!pointer_) pointer_ = x11::GrabPointer(window_);
    schedule_.Tried(keyboard_ && pointer_, now);
  }
  Arm();
}

void Lock::Recheck(SDL_Window* window) {
  if (!window || window != window_) return;
  // At once, not at the next Hold: SDL has just let go, and any key typed
  // until the grab is back goes to the focus. Asking for a grab this client
  // still holds only confirms it.
  keyboard_ = x11::GrabKeyboard(window_);
  pointer_ = x11::GrabPointer(window_);
  if (!keyboard_ || !pointer_) schedule_.Start(NowMs());  // someone was quicker: the schedule again
}

void Lock::Release(SDL_Window* window) {
  if (!window || window != window_) return;
  if (keyboard_ || pointer_) x11::Ungrab(window);
  x11::Unwatch(window, rootWatched_);
  window_ = nullptr;
  keyboard_ = pointer_ = rootWatched_ = false;
  schedule_.Stop();
  Arm();
}

bool Lock::Seen(const SDL_SysWMmsg& msg) {
  if (!window_) return false;
  switch (x11::ForLock(msg, window_)) {
    case x11::LockEvent::Covered:
      schedule_.Covered();
      return true;
    case x11::LockEvent::Unmapped:
      // An unviewable window holds no grab: map it again, then ask anew.
      keyboard_ = pointer_ = false;
      schedule_.Start(NowMs());
      schedule_.Covered();
      return true;
    case x11::LockEvent::Nothing:
      return false;
  }
  return false;
}

void Lock::Arm() {
  const std::optional<uint64_t> at = schedule_.WakeAtMs();
  if (at == armedAt_) return;
  itimerspec when{};
  if (at) {
    // Absolute, so a due time already past fires at once; 0 would disarm.
    const uint64_t ms = *at > 0 ? *at : 1;
    when.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  }
  timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
  armedAt_ = at;
}

}  // namespace win16::backend::sdl
