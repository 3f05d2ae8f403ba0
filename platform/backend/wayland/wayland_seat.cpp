// The seat: keys through xkbcommon (with the repeat the compositor leaves
// to its clients), the pointer over our surfaces, and where the keyboard is.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/backend/wayland/wayland_state.h"

namespace win16::backend::wayland {
namespace {

using State = Wayland::State;

// Each listener here is registered with the State as its data, and the Feed functions pass &s the
// same way, so events from the compositor and from the guardian's link run through the same
// handlers. The Feed functions give null proxies and zero serials, so the handlers they call must
// not use those arguments.
State& Of(void* data) { return *static_cast<State*>(data); }

// ---- Keyboard ----

void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  // The descriptor is ours from here on and is closed on each path out; TakeLink counts on that
  // and does not close it again.
  State& s = Of(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid once its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED) return;
  // The text may end with its NUL, and xkbcommon reads up to it.
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(s.xkb, static_cast<const char*>(map), size - 1,
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  // A text that does not compile leaves the previous keymap and keyboard in use.
  if (!keymap) return;
  try {
    s.keys = std::make_unique<xkb::Keyboard>(keymap);
  } catch (const std::exception&) {
    xkb_keymap_unref(keymap);
    return;
  }
  // The old keymap is let go only after the keyboard built on it has been replaced.
  if (s.keymap) xkb_keymap_unref(s.keymap);
  s.keymap = keymap;
}

void Enter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
  State& s = Of(data);
  s.keyboardFocus = s.Of(surface);
}

void Leave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
  State& s = Of(data);
  Native* n = s.Of(surface);
  // Only noted here: Settled() makes it a Deactivate request if no Enter has set keyboardFocus
  // again by then. A surface already dropped from natives is not found, so it notes nothing.
  if (n && n == s.keyboardFocus) s.focusLostBy = n->hwnd;
  s.keyboardFocus = nullptr;
  s.StopRepeat();
}

void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t code, uint32_t pressed) {
  State& s = Of(data);
  if (!s.keys) return;
  const xkb_keycode_t key = code + 8;  // evdev to xkb
  InputEvent e;
  e.kind = pressed == WL_KEYBOARD_KEY_STATE_PRESSED ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  e.vk = s.keys->VirtualKey(key);
  if (e.kind == InputEvent::Kind::KeyUp) {
    // Letting go of another key leaves the repeat running.
    if (code == s.repeating) s.StopRepeat();
  } else {
    e.ch = s.keys->Typed(key);
  }
  // Checked after the release above, so a key without a virtual key can still end a repeat.
  if (e.vk == 0) return;
  s.Push(e);
  // The latest repeating key takes over from the one before. The rate test also guards the
  // division below.
  if (e.kind == InputEvent::Kind::KeyDown && s.repeatRate > 0 && xkb_keymap_key_repeats(s.keymap, key)) {
    s.repeating = code;
    s.repeatEvent = e;
    // The rate is in keys a second, the interval in milliseconds: 25 gives 40.
    s.wake.Repeat(s.repeatDelay, 1000 / s.repeatRate);
  }
}

void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
               uint32_t group) {
  State& s = Of(data);
  if (s.keys) s.keys->SetModifiers(depressed, latched, locked, group);
}

void RepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  State& s = Of(data);
  // The upper bound keeps 1000 / rate from becoming 0, as a rate of 2000 would make it.
  s.repeatRate = std::clamp(rate, 0, 1000);
  s.repeatDelay = std::max(delay, 0);
  // Any other change of rate or delay takes effect at the next key press; a repeat under way keeps
  // its timing.
  if (s.repeatRate == 0) s.StopRepeat();
}

const wl_keyboard_listener kKeyboard = {&Keymap, &Enter, &Leave, &Key, &Modifiers, &RepeatInfo};

// ---- Pointer ----

void Moved(State& s, wl_fixed_t x, wl_fixed_t y) {
  if (!s.pointerOver) return;
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  // Surface coordinates lose their fraction: with the origin at 100, an x of 10.5 is reported as
  // 110.
  e.x = static_cast<INT>(s.pointerOver->origin.x + wl_fixed_to_int(x));
  e.y = static_cast<INT>(s.pointerOver->origin.y + wl_fixed_to_int(y));
  s.pointerAt = {e.x, e.y};
  s.Push(e);
}

void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  State& s = Of(data);
  s.pointerOver = s.Of(surface);
  // ApplyCursor() sends this serial and needs pointerOver, so both are set before it is called.
  s.pointerSerial = serial;
  s.ApplyCursor();
  Moved(s, x, y);
}

void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { Of(data).pointerOver = nullptr; }

void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { Moved(Of(data), x, y); }

void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t pressed) {
  State& s = Of(data);
  if (!s.pointerOver) return;
  InputEvent e;
  switch (button) {
    case BTN_LEFT: e.button = 0; break;
    case BTN_RIGHT: e.button = 1; break;
    case BTN_MIDDLE: e.button = 2; break;
    default: return;
  }
  e.kind = pressed == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  // Button events carry no position, so they take that of the last move.
  e.x = s.pointerAt.x;
  e.y = s.pointerAt.y;
  s.Push(e);
}

void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void Frame(void*, wl_pointer*) {}
void AxisSource(void*, wl_pointer*, uint32_t) {}
void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// The last entry is for an event newer than version 5, the most BindSeat asks for, so it is not
// sent to us.
const wl_pointer_listener kPointer = {&PointerEnter, &PointerLeave, &Motion,     &Button,       &Axis,
                                      &Frame,        &AxisSource,   &AxisStop,   &AxisDiscrete, nullptr};

// ---- Seat ----

void Capabilities(void* data, wl_seat* seat, uint32_t caps) {
  State& s = Of(data);
  // Kept as the compositor gave them, before the guardian masks them, so ApplyCapabilities() can
  // make the keyboard and pointer once the guardian has gone.
  s.seatCaps = caps;
  // Under a guardian the compositor gives our surfaces no input: it all
  // comes over the link.
  if (s.guarded) caps = 0;
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  // The release requests exist from version 3; before that only our proxy can be destroyed.
  const bool release = wl_seat_get_version(seat) >= 3;
  if (keyboard && !s.keyboard) {
    s.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s.keyboard, &kKeyboard, &s);
  } else if (!keyboard && s.keyboard) {
    release ? wl_keyboard_release(s.keyboard) : wl_keyboard_destroy(s.keyboard);
    s.keyboard = nullptr;
    // No Leave can arrive through a destroyed keyboard, so the loss of focus is noted here, before
    // the pointer to the surface is cleared.
    if (s.keyboardFocus) s.focusLostBy = s.keyboardFocus->hwnd;
    s.keyboardFocus = nullptr;
    s.StopRepeat();
  }
  if (pointer && !s.pointer) {
    s.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s.pointer, &kPointer, &s);
  } else if (!pointer && s.pointer) {
    release ? wl_pointer_release(s.pointer) : wl_pointer_destroy(s.pointer);
    s.pointer = nullptr;
    s.pointerOver = nullptr;
  }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeat = {&Capabilities, &SeatName};

}  // namespace

void FeedKeymap(State& s, int fd, uint32_t size) { Keymap(&s, nullptr, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size); }

void FeedKey(State& s, uint32_t code, bool pressed) {
  Key(&s, nullptr, 0, 0, code, pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void FeedModifiers(State& s, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  Modifiers(&s, nullptr, 0, depressed, latched, locked, group);
}

void FeedRepeat(State& s, int32_t rate, int32_t delay) { RepeatInfo(&s, nullptr, rate, delay); }

// The keyboard went (or left the guardian's surfaces): no key is held any
// more. No deactivation: the lock is still the guardian's.
void FeedKeysGone(State& s) { s.StopRepeat(); }

void FeedPointer(State& s, uint32_t output, int32_t x, int32_t y) {
  // The guardian's overlay lies under ours on the same output, at the same
  // place and size, so its surface's coordinates are ours.
  s.pointerOver = nullptr;
  // Without an overlay on that output pointerOver stays null, and the move and any button after it
  // are dropped.
  for (const auto& n : s.natives) {
    if (n->role == Native::Role::Overlay && n->output == output) s.pointerOver = n.get();
  }
  Moved(s, wl_fixed_from_int(x), wl_fixed_from_int(y));
}

// The position and the surface come from the FeedPointer before it.
void FeedButton(State& s, uint32_t button, bool pressed) {
  Button(&s, nullptr, 0, 0, button, pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
}

// Run again with the saved capabilities after guarded has changed; what already exists is left
// alone.
void ApplyCapabilities(State& s) {
  if (s.seat) Capabilities(&s, s.seat, s.seatCaps);
}

void BindSeat(State& s, uint32_t name, uint32_t version) {
  // Version 4 brings the repeat rate, 5 the pointer's frames (which we
  // take as they come).
  s.seat = static_cast<wl_seat*>(wl_registry_bind(s.registry, name, &wl_seat_interface, std::min(version, 5u)));
  // GlobalRemove compares this name to tell when our seat is the one that went.
  s.seatName = name;
  wl_seat_add_listener(s.seat, &kSeat, &s);
}

void ForgetSeat(State& s) {
  // No capabilities means the keyboard and pointer are released first, while the seat still
  // exists, and the repeat stops. The caller has checked that there is a seat.
  Capabilities(&s, s.seat, 0);
  if (wl_seat_get_version(s.seat) >= 5) wl_seat_release(s.seat);
  else wl_seat_destroy(s.seat);
  s.seat = nullptr;
  s.seatName = 0;
}

}  // namespace win16::backend::wayland
