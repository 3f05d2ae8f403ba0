// Present(): the scene's views as X windows. A saver view is an
// override-redirect cover over the whole root with the saver window inside
// it over the primary monitor; every other view is a window of the window
// manager's, at its rect.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/x11/x11.h"
#include "platform/backend/x11/x11_state.h"
#include "platform/kernel/ansi.h"

namespace win16::backend::x11 {
namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

uint16_t Side(LONG v) { return v < 1 ? uint16_t{1} : static_cast<uint16_t>(std::min<LONG>(v, 0x7FFF)); }

// Titles are Windows-1252: as UTF-8 for _NET_WM_NAME, as Latin-1 for
// WM_NAME, which has no place for the code page's 0x80-0x9F.
std::string Latin1(std::string text) {
  for (char& c : text) {
    if (static_cast<uint8_t>(c) >= 0x80 && static_cast<uint8_t>(c) < 0xA0) c = '?';
  }
  return text;
}

void SetString(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& s) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<uint32_t>(s.size()), s.data());
}

void SetCardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<uint32_t>& v) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, static_cast<uint32_t>(v.size()), v.data());
}

}  // namespace

namespace {

// What every window of ours says of itself.
void Describe(const X11::State& s, xcb_window_t w, const std::string& title) {
  static const std::string kClass("marvisto\0marvisto\0", 18);
  SetString(s.c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kClass);
  SetString(s.c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, Latin1(title));
  if (s.atoms.netWmName && s.atoms.utf8) SetString(s.c, w, s.atoms.netWmName, s.atoms.utf8, ansi::ToUtf8(title));
  // A guarded run's windows belong to the lock, the process the caller
  // started (the guardian, this one's parent), which is what a desktop or
  // a script that started the run knows it by.
  const pid_t owner = s.link >= 0 ? getppid() : getpid();
  if (s.atoms.netWmPid) SetCardinals(s.c, w, s.atoms.netWmPid, XCB_ATOM_CARDINAL, {static_cast<uint32_t>(owner)});
  if (s.atoms.protocols && s.atoms.deleteWindow)
    SetCardinals(s.c, w, s.atoms.protocols, XCB_ATOM_ATOM, {s.atoms.deleteWindow});
}

// Where the window manager is to put a window, and that it keeps its size
// (the layer's windows change size only when the layer says so).
void SetSizeHints(const X11::State& s, xcb_window_t w, const RECT& r) {
  const uint32_t x = static_cast<uint32_t>(r.left + s.monitor.left);
  const uint32_t y = static_cast<uint32_t>(r.top + s.monitor.top);
  const uint32_t width = Side(r.right - r.left), height = Side(r.bottom - r.top);
  constexpr uint32_t kFlags = 1 | 2 | 4 | 8 | 16 | 32;  // US and P position and size, min and max size
  SetCardinals(s.c, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
               {kFlags, x, y, width, height, width, height, width, height, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

xcb_window_t CreateWindow(X11::State& s, const View& v) {
  const xcb_window_t w = xcb_generate_id(s.c);
  constexpr uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE |
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Black until the first frame: the server paints it so, never showing
  // what was on the screen before.
  const uint32_t values[] = {s.conn.screen().black_pixel, kEvents};
  xcb_create_window(s.c, XCB_COPY_FROM_PARENT, w, s.root, static_cast<int16_t>(v.rect.left + s.monitor.left),
                    static_cast<int16_t>(v.rect.top + s.monitor.top), Side(v.rect.right - v.rect.left),
                    Side(v.rect.bottom - v.rect.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s.visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  Describe(s, w, v.title);
  SetSizeHints(s, w, v.rect);
  // Borderless: the layer draws caption and frame itself.
  if (s.atoms.motifHints) SetCardinals(s.c, w, s.atoms.motifHints, s.atoms.motifHints, {2, 0, 0, 0, 0});
  // The window takes the keyboard when the window manager offers it.
  SetCardinals(s.c, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {1, 1, 0, 0, 0, 0, 0, 0, 0});
  if (!s.cursorShown) s.SetCursorOf(w);
  return w;
}

}  // namespace

xcb_window_t MakeCover(X11::State& s) {
  const xcb_window_t cover = xcb_generate_id(s.c);
  const uint32_t coverValues[] = {s.conn.screen().black_pixel, 1,
                                  XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_VISIBILITY_CHANGE};
  xcb_create_window(s.c, XCB_COPY_FROM_PARENT, cover, s.root, 0, 0, Side(s.rootRect.right), Side(s.rootRect.bottom), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, s.visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, coverValues);
  return cover;
}

void X11::CoverScreen() {
  State& s = *s_;
  if (s.host || s.earlyCover || s.link >= 0) return;
  s.earlyCover = MakeCover(s);
  static const std::string kClass("marvisto\0marvisto\0", 18);
  SetString(s.c, s.earlyCover, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kClass);
  xcb_map_window(s.c, s.earlyCover);
  // Input from now on is the run's, kept until its window takes it: one
  // attempt each, as the grabs are asked for again once the window shows.
  const xcb_grab_keyboard_cookie_t k =
      xcb_grab_keyboard(s.c, 0, s.earlyCover, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  const xcb_grab_pointer_cookie_t p = xcb_grab_pointer(
      s.c, 0, s.earlyCover, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  std::free(xcb_grab_keyboard_reply(s.c, k, nullptr));
  std::free(xcb_grab_pointer_reply(s.c, p, nullptr));
}

namespace {

// The saver: a cover over the whole root, out of the window manager's
// reach, and the saver window in it over the primary monitor.
void CreateSaver(X11::State& s, Native& n, const View& v) {
  // The cover mapped before the saver window was made, when there is one.
  n.cover = s.earlyCover ? s.earlyCover : MakeCover(s);
  s.earlyCover = 0;
  n.window = xcb_generate_id(s.c);
  constexpr uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
  const uint32_t values[] = {s.conn.screen().black_pixel, kEvents};
  xcb_create_window(s.c, XCB_COPY_FROM_PARENT, n.window, n.cover, static_cast<int16_t>(s.monitor.left),
                    static_cast<int16_t>(s.monitor.top), Side(v.rect.right - v.rect.left),
                    Side(v.rect.bottom - v.rect.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s.visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  static const std::string kClass("marvisto\0marvisto\0", 18);
  SetString(s.c, n.cover, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kClass);
  Describe(s, n.window, v.title);
  if (!s.cursorShown) {
    s.SetCursorOf(n.cover);
    s.SetCursorOf(n.window);
  }
  s.lock.Place(s.rootRect, {s.monitor.left, s.monitor.top, s.monitor.left + Side(v.rect.right - v.rect.left),
                            s.monitor.top + Side(v.rect.bottom - v.rect.top)});
}

// What of the window's layers changed since they were uploaded, in window
// coordinates: the tiles drawn since, and where a layer came, went or
// moved. A new window is black already: only what is drawn goes to it.
void Damage(Native& n, const View& v, bool fresh) {
  const int width = static_cast<int>(n.placed.right - n.placed.left);
  const int height = static_cast<int>(n.placed.bottom - n.placed.top);
  if (n.damage.Width() != width || n.damage.Height() != height) {
    n.damage.Reset(width, height, fresh);
    if (!fresh) n.damage.Add({0, 0, width, height});
  }
  auto boxOf = [&](const Layer& l) {
    const int x = static_cast<int>(l.rect.left - n.placed.left), y = static_cast<int>(l.rect.top - n.placed.top);
    return gdi::Box{x, y, x + l.surface->Width(), y + l.surface->Height()};
  };
  auto samePlace = [](const Layer& a, const Layer& b) { return a.surface == b.surface && Same(a.rect, b.rect); };
  auto changes = [&](const Layer& l, uint64_t since) {
    const gdi::Box at = boxOf(l);
    n.damage.AddChanges(*l.surface, since, at.left, at.top, at);
  };
  // Layers that stayed where they were, in the order they were: only their
  // tiles drawn since. Any other change of the order is all of it again.
  std::vector<const Layer*> kept, keptBefore;
  for (const Layer& l : v.layers) {
    if (std::any_of(n.drawn.begin(), n.drawn.end(), [&](const Layer& d) { return samePlace(d, l); })) kept.push_back(&l);
  }
  for (const Layer& d : n.drawn) {
    if (std::any_of(v.layers.begin(), v.layers.end(), [&](const Layer& l) { return samePlace(d, l); }))
      keptBefore.push_back(&d);
  }
  bool sameOrder = kept.size() == keptBefore.size();
  for (size_t i = 0; sameOrder && i < kept.size(); ++i) sameOrder = samePlace(*kept[i], *keptBefore[i]);
  if (fresh) {
    for (const Layer& l : v.layers) changes(l, 0);
  } else if (!sameOrder) {
    n.damage.Add({0, 0, width, height});
  } else {
    for (const Layer& d : n.drawn) {
      if (std::none_of(v.layers.begin(), v.layers.end(), [&](const Layer& l) { return samePlace(d, l); }))
        n.damage.Add(boxOf(d));  // gone or moved: what lay beneath shows again
    }
    for (const Layer& l : v.layers) {
      const auto before = std::find_if(n.drawn.begin(), n.drawn.end(), [&](const Layer& d) { return samePlace(d, l); });
      if (before == n.drawn.end()) n.damage.Add(boxOf(l));  // came or moved
      else if (before->generation != l.generation) changes(l, before->generation);
    }
  }
  n.drawn = v.layers;
}

// A native window for a view seen the first time: the host's window, the
// saver's cover and window, or a window of the window manager's.
std::unique_ptr<Native> MakeNative(X11::State& s, const View& v) {
  auto n = std::make_unique<Native>();
  n->hwnd = v.hwnd;
  n->serial = v.serial;
  n->saver = v.kind == View::Kind::Saver;
  n->placed = v.rect;
  n->title = v.title;
  if (n->saver && s.host) {
    n->hosted = true;
    n->window = s.host;
    if (s.hostGone) {
      n->gone = true;
      s.Request(WindowRequest::Kind::End, n->hwnd);
    } else {
      s.AskToFollowHost(*n);  // when it changed size before the view was shown
    }
  } else if (n->saver) {
    CreateSaver(s, *n, v);
  } else {
    n->window = CreateWindow(s, v);
  }
  return n;
}

// A window of the window manager's takes its view's place, title and owner.
void Follow(X11::State& s, Native& n, const View& v, bool fresh) {
  if (!n.saver && !Same(n.placed, v.rect)) {
    const uint32_t place[] = {static_cast<uint32_t>(v.rect.left + s.monitor.left),
                              static_cast<uint32_t>(v.rect.top + s.monitor.top), Side(v.rect.right - v.rect.left),
                              Side(v.rect.bottom - v.rect.top)};
    SetSizeHints(s, n.window, v.rect);
    xcb_configure_window(s.c, n.window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         place);
    n.placed = v.rect;
    n.drawn.clear();  // all of it again
  }
  if (n.title != v.title && !n.hosted) {
    Describe(s, n.window, v.title);
    n.title = v.title;
  }
  if (!n.saver && (fresh || n.owner != v.owner)) {
    // Owned windows stay above their owners (and their window manager
    // treats them as the owner's dialogs).
    const Native* owner = nullptr;
    for (const auto& o : s.natives) {
      if (o->hwnd == v.owner && !o->saver) owner = o.get();
    }
    if (owner) SetCardinals(s.c, n.window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, {owner->window});
    else if (!fresh) xcb_delete_property(s.c, n.window, XCB_ATOM_WM_TRANSIENT_FOR);
    n.owner = v.owner;
  }
}

// Maps a window not yet shown; true for the saver's, which covers the
// whole screen black from here on.
bool Map(X11::State& s, Native& n) {
  if (n.mapped) return false;
  n.mapped = true;
  if (n.hosted) return false;  // shown or not, it is the host's to map
  xcb_map_window(s.c, n.window);
  if (!n.saver) return false;
  xcb_map_window(s.c, n.cover);
  return true;
}

// Back to front, so owned windows end above their owners; the cover
// stays above them all.
void Restack(X11::State& s, const std::vector<xcb_window_t>& stacking, const Native* saver) {
  if (stacking == s.stacking) return;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  for (const xcb_window_t w : stacking) xcb_configure_window(s.c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  if (saver) xcb_configure_window(s.c, saver->cover, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  s.stacking = stacking;
}

// The keyboard follows the scene's active view (the saver window's is its
// grab's; the focus goes there too, for when the grab is another's).
void Focus(X11::State& s, HWND active) {
  for (const auto& n : s.natives) {
    if (n->hwnd != active || n->window == s.focusGiven || n->hosted) continue;
    // A guarded run's keyboard is the guardian's grab: the focus stays
    // where the user had it, to be found there after the run.
    if (n->saver && s.link >= 0) continue;
    xcb_set_input_focus(s.c, XCB_INPUT_FOCUS_PARENT, n->window, XCB_CURRENT_TIME);
    if (!n->saver && s.atoms.netActiveWindow) {
      xcb_client_message_event_t m{};
      m.response_type = XCB_CLIENT_MESSAGE;
      m.format = 32;
      m.window = n->window;
      m.type = s.atoms.netActiveWindow;
      m.data.data32[0] = 1;  // from an application
      m.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(s.c, 0, s.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&m));
    }
    s.focusGiven = n->window;
  }
}

}  // namespace

void X11::Present(const Scene& scene) {
  State& s = *s_;
  auto viewOf = [&](const Native& n) -> const View* {
    for (const View& v : scene.views) {
      if (v.hwnd == n.hwnd && v.serial == n.serial && (v.kind == View::Kind::Saver) == n.saver) return &v;
    }
    return nullptr;
  };
  // Windows follow their views: gone with them, made anew when a window
  // turns into the saver or back, or when another client destroyed it.
  std::erase_if(s.natives, [&](const std::unique_ptr<Native>& n) {
    // The host's window, once gone, is never made anew: its run ends.
    if (viewOf(*n) && (!n->gone || n->hosted)) return false;
    s.Destroy(*n);
    return true;
  });

  Native* saver = nullptr;
  bool saverNew = false;
  std::vector<xcb_window_t> stacking;
  for (const View& v : scene.views) {
    auto it = std::find_if(s.natives.begin(), s.natives.end(), [&](const auto& n) { return n->hwnd == v.hwnd; });
    const bool fresh = it == s.natives.end();
    if (fresh) {
      s.natives.push_back(MakeNative(s, v));
      it = s.natives.end() - 1;
    }
    Native& n = **it;
    Follow(s, n, v, fresh);
    // The host's window shows whatever it showed before: all of it is drawn.
    Damage(n, v, fresh && !n.hosted);
    saverNew |= Map(s, n);
    if (n.hosted) continue;
    if (n.saver) saver = &n;
    else stacking.push_back(n.window);
  }
  if (saverNew) {
    xcb_flush(s.c);
    s.lock.Take(s.c, s.root, saver->cover, saver->window);
  }

  Restack(s, stacking, saver);
  Focus(s, scene.active);

  // Run mode: grabs first, frames after, so that nothing typed while the
  // first frame goes out reaches another program.
  if (saver) s.lock.Hold(s.wake.Stirred());

  for (const auto& n : s.natives) {
    // A host window that is gone takes no more pixels.
    if (n->hosted && n->gone) (void)n->damage.Take();
    else s.Upload(*n);
  }
  xcb_flush(s.c);

  // The loop sleeps next. Whatever the calls above read off the connection
  // sits in xcb's queue, where poll(2) cannot see it: take it now, and say
  // so through the eventfd. All that was readable has been read by now.
  s.wake.Lower();
  if (s.Drain() > 0) s.wake.Raise();
  s.wake.Settle();
}

}  // namespace win16::backend::x11
