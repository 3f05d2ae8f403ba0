// Events from the server: input for the layer, window requests, exposures
// to redraw, and what the lock must answer.
#include <xcb/randr.h>
// xcb's XKB header names a member `explicit`, which C++ reserves.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "guardian/protocol.h"

#include "platform/backend/x11/local_socket.h"
#include "platform/backend/x11/x11_state.h"

namespace win16::backend::x11 {
namespace {

// Made up by another client with SendEvent: never input. A program that
// wants the saver to end or the prompt to open must go through the devices.
bool MadeUp(const xcb_generic_event_t* e) { return (e->response_type & 0x80) != 0; }

// Focus moving inside a window, or following the pointer, is no change of
// which top-level window has the keyboard; a grab's coming and going neither.
bool FocusMoved(const xcb_focus_in_event_t& f) {
  return f.mode != XCB_NOTIFY_MODE_GRAB && f.mode != XCB_NOTIFY_MODE_UNGRAB && f.detail != XCB_NOTIFY_DETAIL_INFERIOR &&
         f.detail != XCB_NOTIFY_DETAIL_POINTER && f.detail != XCB_NOTIFY_DETAIL_POINTER_ROOT &&
         f.detail != XCB_NOTIFY_DETAIL_NONE;
}

}  // namespace

bool X11::State::LoadKeyboard() {
  if (keyboard) return true;
  if (keyboardFailed) return false;
  uint8_t first = 0;
  if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &first, nullptr)) {
    std::fprintf(stderr, "marvisto: the display has no keyboard extension; keys are not read\n");
    keyboardFailed = true;
    return false;
  }
  const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
  if (!xkbContext) xkbContext = xkb_context_new(
      static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  xkb_keymap* keymap =
      device < 0 || !xkbContext ? nullptr : xkb_x11_keymap_new_from_device(xkbContext, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    std::fprintf(stderr, "marvisto: cannot read the display's keymap; keys are not read\n");
    keyboardFailed = true;
    return false;
  }
  try {
    keyboard = std::make_unique<xkb::Keyboard>(keymap);
  } catch (const std::runtime_error&) {
    keyboardFailed = true;
  }
  xkb_keymap_unref(keymap);
  if (!keyboard) return false;
  const auto id = static_cast<xcb_xkb_device_spec_t>(device);
  // A held key repeats as more presses without releases between them, as
  // the platform reports repeats; and a new keymap is read when it changes.
  constexpr uint32_t kRepeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  xcb_discard_reply(c, xcb_xkb_per_client_flags(c, id, kRepeat, kRepeat, 0, 0, 0).sequence);
  constexpr uint16_t kChanges = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
  xcb_xkb_select_events(c, id, kChanges, 0, kChanges, 0, 0, nullptr);
  xkbEvent = first;
  return true;
}

void X11::State::Key(const xcb_key_press_event_t& e, bool down, size_t* added) {
  if (!LoadKeyboard()) return;
  // The event's state is the core modifiers with the layout in bits 13-14.
  keyboard->SetModifiers(e.state & 0xFF, 0, 0, (e.state >> 13) & 3);
  InputEvent in;
  in.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  in.vk = keyboard->VirtualKey(e.detail);
  if (in.vk == 0) return;
  if (down) in.ch = keyboard->Typed(e.detail);
  input.push_back(in);
  ++*added;
}

void X11::State::TakeLink(size_t* added) {
  namespace protocol = marvisto::guardian;
  while (link >= 0) {
    char m[protocol::kMaxMessage];
    bool gone = false;
    const long n = ReceiveMessage(link, m, sizeof m, &gone);
    if (n < 0 && !gone) return;
    if (gone) {
      std::fprintf(stderr, "marvisto: the guardian is gone, and the lock with it; the run ends\n");
      std::exit(1);
    }
    if (m[0] == protocol::kPing) {
      const char alive = protocol::kAlive;
      SendMessage(link, &alive, 1);
    } else if (m[0] == protocol::kInput && static_cast<size_t>(n) == 1 + protocol::kEventBytes) {
      xcb_generic_event_t e{};
      std::memcpy(&e, m + 1, protocol::kEventBytes);
      Take(&e, added, true);
    }
  }
}

void X11::State::Take(const xcb_generic_event_t* e, size_t* added, bool forwarded) {
  const uint8_t type = e->response_type & 0x7F;
  if (type == 0) return;  // an error: requests here are fire-and-forget
  // In a guarded run input is what the guardian passes on, and only that.
  const bool isInput = type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE || type == XCB_BUTTON_PRESS ||
                       type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY;
  if (isInput && link >= 0 && !forwarded) return;
  if (!isInput && forwarded) return;
  if (lock.Seen(e)) ++*added;  // so the loop comes back to Present() before it sleeps

  if (isInput) {
    if (!MadeUp(e)) TakeInput(e, added);
  } else if (!TakeScreenNotice(e, added)) {
    TakeWindowNotice(e, added);
  }
}

void X11::State::TakeInput(const xcb_generic_event_t* e, size_t* added) {
  const uint8_t type = e->response_type & 0x7F;
  if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
    Key(*reinterpret_cast<const xcb_key_press_event_t*>(e), type == XCB_KEY_PRESS, added);
    return;
  }
  InputEvent in;
  if (type == XCB_MOTION_NOTIFY) {
    const auto& m = *reinterpret_cast<const xcb_motion_notify_event_t*>(e);
    in.kind = InputEvent::Kind::MouseMove;
    in.x = static_cast<INT>(m.root_x - monitor.left);
    in.y = static_cast<INT>(m.root_y - monitor.top);
    // Moves not yet taken are worth only their last position.
    if (!input.empty() && input.back().kind == InputEvent::Kind::MouseMove) input.back() = in;
    else input.push_back(in);
    ++*added;
    return;
  }
  const auto& b = *reinterpret_cast<const xcb_button_press_event_t*>(e);
  switch (b.detail) {
    case 1: in.button = 0; break;
    case 3: in.button = 1; break;
    case 2: in.button = 2; break;
    default: return;  // wheels and the rest
  }
  in.kind = type == XCB_BUTTON_PRESS ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  in.x = static_cast<INT>(b.root_x - monitor.left);
  in.y = static_cast<INT>(b.root_y - monitor.top);
  input.push_back(in);
  ++*added;
}

// True when `e` was of the screen or the keyboard.
bool X11::State::TakeScreenNotice(const xcb_generic_event_t* e, size_t* added) {
  const uint8_t type = e->response_type & 0x7F;
  if (randrEvent && type == randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
    MonitorsChanged();
    ++*added;
    return true;
  }
  if (xkbEvent && type == xkbEvent) {
    // XKB's events share one code; its own kind is the byte after it.
    const uint8_t kind = reinterpret_cast<const uint8_t*>(e)[1];
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) keyboard.reset();
    return true;
  }
  if (type == XCB_MAPPING_NOTIFY) {
    // Keys or modifiers: read again at the next key.
    if (reinterpret_cast<const xcb_mapping_notify_event_t*>(e)->request != XCB_MAPPING_POINTER) keyboard.reset();
    return true;
  }
  if (type == XCB_CONFIGURE_NOTIFY) {
    // RandR tells of a new screen size this way too.
    const auto& m = *reinterpret_cast<const xcb_configure_notify_event_t*>(e);
    if (host && m.window == host) HostResized(m.width, m.height, added);
    if (m.window == root && (m.width != rootRect.right || m.height != rootRect.bottom)) {
      MonitorsChanged();
      ++*added;
    }
    return true;
  }
  return false;
}

void X11::State::TakeWindowNotice(const xcb_generic_event_t* e, size_t* added) {
  switch (e->response_type & 0x7F) {
    case XCB_EXPOSE: {
      const auto& x = *reinterpret_cast<const xcb_expose_event_t*>(e);
      Native* n = ByWindow(x.window);
      if (!n || n->window != x.window) return;
      const gdi::Box exposed{x.x, x.y, x.x + x.width, x.y + x.height};
      n->damage.Add(exposed);
      if (n->hosted) FillBeyond(exposed);
      ++*added;
      return;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& m = *reinterpret_cast<const xcb_client_message_event_t*>(e);
      Native* n = ByWindow(m.window);
      if (!n || m.type != atoms.protocols || m.format != 32 || m.data.data32[0] != atoms.deleteWindow) return;
      Request(WindowRequest::Kind::Close, n->hwnd);
      ++*added;
      return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      if (MadeUp(e)) return;
      const auto& f = *reinterpret_cast<const xcb_focus_in_event_t*>(e);
      const Native* n = ByWindow(f.event);
      // The saver window's keyboard is its grab's, never the focus's: a
      // program taking the focus must not end a run.
      if (!n || n->saver || !FocusMoved(f)) return;
      // Only the last move of a batch counts: ours to ours and then away
      // is a keyboard gone.
      if ((e->response_type & 0x7F) == XCB_FOCUS_IN) {
        focusCameBack = true;
      } else {
        focusLostBy = n->hwnd;
        focusCameBack = false;
      }
      return;
    }
    case XCB_MAP_NOTIFY: {
      // A window of ours that the window manager has now shown can take the
      // keyboard it was to have.
      const auto& m = *reinterpret_cast<const xcb_map_notify_event_t*>(e);
      const Native* n = ByWindow(m.window);
      if (n && !n->saver && m.window == focusGiven)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, m.window, XCB_CURRENT_TIME);
      return;
    }
    case XCB_DESTROY_NOTIFY:
      Destroyed(*reinterpret_cast<const xcb_destroy_notify_event_t*>(e), added);
      return;
    default:
      return;
  }
}

// Only another client destroys a window of ours that is still in use (ours
// go out of the list first): the next Present makes it anew, the saver's
// cover and grabs with it.
void X11::State::Destroyed(const xcb_destroy_notify_event_t& d, size_t* added) {
  // Window mode: the host destroying its window ends the run.
  if (host && d.window == host) {
    hostGone = true;
    for (const auto& h : natives) {
      if (h->hosted && !h->gone) {
        h->gone = true;
        Request(WindowRequest::Kind::End, h->hwnd);
      }
    }
    ++*added;
    return;
  }
  if (Native* n = ByWindow(d.window); n && !n->gone) {
    n->gone = true;
    ++*added;
  }
}

}  // namespace win16::backend::x11
