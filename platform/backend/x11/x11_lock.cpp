// The saver window as a screen lock: its grabs, taken and checked and asked
// for again on the lock's schedule, and the cover it lies in kept mapped, in
// place and above every other window.
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/shape.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/backend/x11/x11_state.h"
#include "platform/user/clock.h"

namespace win16::backend::x11 {
namespace {

uint64_t NowMs() { return clock::RealMs(); }

bool At(const gdi::Box& r, int x, int y, int width, int height) {
  return r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height;
}

void Configure(xcb_connection_t* c, xcb_window_t w, const gdi::Box& r) {
  const uint32_t place[] = {static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top),
                            static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)};
  xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       place);
}

// The root's events while a run holds the screen: windows mapped, moved and
// restacked anywhere, besides the root's own size.
constexpr uint32_t kRootWatched = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kRootIdle = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

}  // namespace

Lock::Lock() {
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_ < 0) throw std::runtime_error(std::string("cannot make the lock's timer: ") + std::strerror(errno));
}

Lock::~Lock() { close(timer_); }

void Lock::Take(xcb_connection_t* c, xcb_window_t root, xcb_window_t cover, xcb_window_t saver) {
  if (saver == saver_ && cover == cover_) return;
  Release();
  c_ = c;
  root_ = root;
  cover_ = cover;
  saver_ = saver;
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &kRootWatched);
  // Another client's shape could cut the windows away to nothing.
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c_, &xcb_shape_id);
  shapeEvent_ = shape && shape->present ? shape->first_event : 0;
  if (shapeEvent_) {
    xcb_shape_select_input(c_, cover_, 1);
    xcb_shape_select_input(c_, saver_, 1);
  }
  schedule_.Start(NowMs());
}

void Lock::Place(const gdi::Box& cover, const gdi::Box& saver) {
  coverAt_ = cover;
  saverAt_ = saver;
}

void Lock::Hold(bool woken) {
  if (!saver_) return;
  const uint64_t now = NowMs();
  // Whatever fell due is done below; the timer must not stay readable.
  uint64_t expired = 0;
  while (woken && read(timer_, &expired, sizeof expired) > 0) {
  }
  // Mapped and on top before the grabs, which need the window viewable.
  if (schedule_.RaiseDue(now)) {
    Raise();
    schedule_.Raised(now);
  }
  if (schedule_.GrabDue(now)) {
    if (!guarded_) Grab();
    schedule_.Tried(guarded_ || (keyboard_ && pointer_), now);
  }
  Arm();
}

void Lock::Raise() {
  if (misplaced_) {
    xcb_reparent_window(c_, cover_, root_, static_cast<int16_t>(coverAt_.left), static_cast<int16_t>(coverAt_.top));
    xcb_reparent_window(c_, saver_, cover_, static_cast<int16_t>(saverAt_.left), static_cast<int16_t>(saverAt_.top));
    Configure(c_, cover_, coverAt_);
    Configure(c_, saver_, saverAt_);
    misplaced_ = false;
  }
  // Out of the window manager's hands again first: another client may have
  // cleared override-redirect (no event says so), and a map would then go
  // to the window manager, which frames the window and places it.
  const uint32_t unmanaged = 1;
  xcb_change_window_attributes(c_, cover_, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
  xcb_change_window_attributes(c_, saver_, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
  xcb_map_window(c_, saver_);
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c_, cover_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_map_window(c_, cover_);
  xcb_flush(c_);
}

void Lock::Grab() {
  // Both asked at once, then both answers: GrabSuccess only, for another
  // client's grab, or the window not being viewable, fails it.
  xcb_grab_keyboard_cookie_t k{};
  xcb_grab_pointer_cookie_t p{};
  // Not owner_events: every key and button goes to the saver window,
  // whichever window has the focus or the pointer.
  if (!keyboard_) k = xcb_grab_keyboard(c_, 0, saver_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  constexpr uint16_t kMask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
  if (!pointer_)
    p = xcb_grab_pointer(c_, 0, saver_, kMask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME);
  if (!keyboard_) {
    xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(c_, k, nullptr);
    keyboard_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
  }
  if (!pointer_) {
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(c_, p, nullptr);
    pointer_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
  }
}

void Lock::LeaveGrabs() {
  guarded_ = true;
  if (saver_ && keyboard_) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
  if (saver_ && pointer_) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
  keyboard_ = pointer_ = false;
}

void Lock::Release() {
  if (!saver_) return;
  if (keyboard_) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
  if (pointer_) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &kRootIdle);
  xcb_flush(c_);
  saver_ = cover_ = 0;
  keyboard_ = pointer_ = misplaced_ = false;
  schedule_.Stop();
  Arm();
}

bool Lock::Seen(const xcb_generic_event_t* e) {
  if (!Looked(e)) return false;
  // Back on top at once, before the next event is read: a client that maps
  // or raises windows as fast as the server takes them is then above us
  // for the time of one of its requests, not of a pass of the loop.
  const uint64_t now = NowMs();
  if (schedule_.RaiseDue(now)) {
    Raise();
    schedule_.Raised(now);
  }
  return true;
}

bool Lock::Looked(const xcb_generic_event_t* e) {
  if (!saver_) return false;
  if (shapeEvent_ && (e->response_type & 0x7F) == shapeEvent_ + XCB_SHAPE_NOTIFY) {
    // Whole again, at once: no shape of another client's leaves a hole.
    const auto& s = *reinterpret_cast<const xcb_shape_notify_event_t*>(e);
    if ((s.affected_window != saver_ && s.affected_window != cover_) || !s.shaped) return false;
    xcb_shape_mask(c_, XCB_SHAPE_SO_SET, s.shape_kind, s.affected_window, 0, 0, XCB_NONE);
    xcb_flush(c_);
    return false;
  }
  switch (e->response_type & 0x7F) {
    case XCB_VISIBILITY_NOTIFY: {
      const auto& v = *reinterpret_cast<const xcb_visibility_notify_event_t*>(e);
      if ((v.window != saver_ && v.window != cover_) || v.state == XCB_VISIBILITY_UNOBSCURED) return false;
      schedule_.Covered();
      return true;
    }
    case XCB_MAP_NOTIFY: {
      // A window that appears goes on top of where it was made: perhaps over us.
      const auto& m = *reinterpret_cast<const xcb_map_notify_event_t*>(e);
      if (m.event != root_ || m.window == cover_) return false;
      schedule_.Covered();
      return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& m = *reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      if (m.window == cover_ || m.window == saver_) {
        // Moved or resized by another client: put back.
        if (At(m.window == cover_ ? coverAt_ : saverAt_, m.x, m.y, m.width, m.height)) return false;
        misplaced_ = true;
      } else if (m.event != root_ || m.above_sibling != cover_) {
        return false;  // not restacked directly above us
      }
      schedule_.Covered();
      return true;
    }
    case XCB_CIRCULATE_NOTIFY: {
      const auto& m = *reinterpret_cast<const xcb_circulate_notify_event_t*>(e);
      if (m.event != root_ || m.window == cover_ || m.place != XCB_PLACE_ON_TOP) return false;
      schedule_.Covered();
      return true;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto& m = *reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
      if ((m.window == cover_ && m.parent != root_) || (m.window == saver_ && m.parent != cover_)) {
        misplaced_ = true;
        schedule_.Covered();
        return true;
      }
      return false;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& m = *reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
      if (m.window != cover_ && m.window != saver_) return false;
      // An unviewable window holds no grab: map it again, then ask anew.
      keyboard_ = pointer_ = false;
      schedule_.Start(NowMs());
      schedule_.Covered();
      return true;
    }
    case XCB_FOCUS_OUT: {
      const auto& f = *reinterpret_cast<const xcb_focus_out_event_t*>(e);
      if ((e->response_type & 0x80) || f.event != saver_ || !keyboard_) return false;
      if (f.mode == XCB_NOTIFY_MODE_WHILE_GRABBED) {
        TakeFocusBack();
        return false;
      }
      if (f.mode != XCB_NOTIFY_MODE_UNGRAB) return false;
      // The server ended the keyboard grab (made-up ones do not count).
      keyboard_ = false;
      schedule_.Start(NowMs());
      return true;
    }
    default:
      return false;
  }
}

void Lock::TakeFocusBack() {
  // While the grab holds, the focus decides nothing; but if this process
  // dies, keys go to the focus until the guardian's grab comes, and a
  // window manager may have given it to another program's window. Should
  // one keep taking it, it is taken back at most ten times a second.
  const uint64_t now = NowMs();
  if (now - focusTakenAt_ < 100) return;
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
  const uint32_t mask = xcb_get_setup(c_)->resource_id_mask;
  // Our own windows (a dialog of the run) keep it.
  const bool ours = r && r->focus > XCB_INPUT_FOCUS_POINTER_ROOT && (r->focus & ~mask) == (saver_ & ~mask);
  std::free(r);
  if (ours) return;
  xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, saver_, XCB_CURRENT_TIME);
  xcb_flush(c_);
  focusTakenAt_ = now;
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

}  // namespace win16::backend::x11
