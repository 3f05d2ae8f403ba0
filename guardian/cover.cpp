#include "guardian/cover.h"

#include <xcb/randr.h>
#include <xcb/shape.h>
// xcb's XKB header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>

#include "platform/backend/x11/blank_cursor.h"

namespace marvisto::guardian {
namespace {

// Writes the key actions of the keymap `r` was read from back with
// `actions` (one per action of `r`, in its order) and the keys' counts.
void SetKeyActions(xcb_connection_t* c, const xcb_xkb_get_map_reply_t& r, std::vector<uint8_t>& counts,
                   std::vector<xcb_xkb_action_t>& actions) {
  xcb_xkb_set_map_values_t values{};
  values.actionsCount = counts.data();
  values.actions = actions.data();
  xcb_xkb_set_map_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_ACTIONS, 0, r.minKeyCode, r.maxKeyCode, 0, 0,
                      0, 0, 0, r.firstKeyAction, r.nKeyActions, r.totalActions, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      &values);
}

constexpr uint16_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

}  // namespace

Cover::~Cover() { Close(); }

void Cover::Close() {
  // Disconnecting also makes the server drop this client's windows and grabs, so they are not
  // undone one by one.
  if (c_) xcb_disconnect(c_);
  c_ = nullptr;
  screens_.clear();
  keyboard_ = pointer_ = false;
}

bool Cover::Show() {
  c_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c_)) return false;
  xcb_prefetch_extension_data(c_, &xcb_randr_id);
  xcb_prefetch_extension_data(c_, &xcb_shape_id);
  const xcb_get_input_focus_cookie_t focus = xcb_get_input_focus(c_);
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
  if (randr && randr->present) randrEvents_ = randr->first_event;
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c_, &xcb_shape_id);
  if (shape && shape->present) shapeEvents_ = shape->first_event;
  if (xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c_, focus, nullptr)) {
    focus_ = f->focus;
    focusRevert_ = f->revert_to;
    free(f);
  }

  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it)) {
    const xcb_screen_t& s = *it.data;
    if (!blank_) blank_ = win16::backend::x11::MakeBlankCursor(c_, s.root);
    Screen screen{s.root, xcb_generate_id(c_), s.width_in_pixels, s.height_in_pixels};
    const uint32_t values[] = {
        s.black_pixel, 1,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY, blank_};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, screen.window, s.root, 0, 0, s.width_in_pixels, s.height_in_pixels,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    static const char kClass[] = "marvisto-guardian\0marvisto\0";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof kClass - 1, kClass);
    if (shapeEvents_) xcb_shape_select_input(c_, screen.window, 1);
    xcb_map_window(c_, screen.window);
    if (randrEvents_) xcb_randr_select_input(c_, s.root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    screens_.push_back(screen);
  }
  // A held key repeats as more presses without releases between them, as
  // the saver expects its keys (it reads them as they arrive here).
  xcb_xkb_use_extension_reply_t* xkb =
      xcb_xkb_use_extension_reply(c_, xcb_xkb_use_extension(c_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  const xcb_query_extension_reply_t* xkbExt = xcb_get_extension_data(c_, &xcb_xkb_id);
  if (xkb && xkb->supported && xkbExt && xkbExt->present) {
    constexpr uint32_t kRepeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_discard_reply(c_, xcb_xkb_per_client_flags(c_, XCB_XKB_ID_USE_CORE_KBD, kRepeat, kRepeat, 0, 0, 0).sequence);
    xkbEvent_ = xkbExt->first_event;
    // A keymap set during the run is looked at again.
    constexpr uint16_t kChanges = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events(c_, XCB_XKB_ID_USE_CORE_KBD, kChanges, 0, kChanges, 0xFFFF, 0xFFFF, nullptr);
    DisarmGrabBreaks();
  }
  free(xkb);
  // The root's focus events tell of a keyboard grab that the server ended.
  for (const Screen& s : screens_) {
    const uint32_t focusEvents = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c_, s.root, XCB_CW_EVENT_MASK, &focusEvents);
  }
  Sync();
  return Alive() && !screens_.empty();
}

int Cover::Fd() const { return c_ ? xcb_get_file_descriptor(c_) : -1; }

bool Cover::Alive() const { return c_ && !xcb_connection_has_error(c_); }

// The focus itself is of no interest: the server answers requests in order, so its reply proves
// that all earlier ones were handled. On failure the reply is null, which free accepts.
void Cover::Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

void Cover::Raise() {
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  // Out of the window manager's hands again first: another client may have
  // cleared override-redirect (no event says so), and the map would then go
  // to the window manager, which frames the window and places it.
  const uint32_t unmanaged = 1;
  for (const Screen& s : screens_) {
    xcb_change_window_attributes(c_, s.window, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    xcb_map_window(c_, s.window);
    xcb_configure_window(c_, s.window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  }
  xcb_flush(c_);
}

bool Cover::Grab() {
  if (screens_.empty()) return false;
  const xcb_window_t root = screens_.front().root;
  // Both asked for at once, then both answers read: one round trip. Not
  // owner_events: every key and button comes here, whichever window has
  // the focus or the pointer.
  xcb_grab_keyboard_cookie_t k{};
  xcb_grab_pointer_cookie_t p{};
  if (!keyboard_) k = xcb_grab_keyboard(c_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  if (!pointer_) {
    p = xcb_grab_pointer(c_, 0, root, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         pointerShown_ ? XCB_NONE : blank_, XCB_CURRENT_TIME);
  }
  if (!keyboard_) {
    xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(c_, k, nullptr);
    keyboard_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
  }
  if (!pointer_) {
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(c_, p, nullptr);
    pointer_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
  }
  return Grabbed();
}

void Cover::ShowPointer(bool shown) {
  if (shown == pointerShown_) return;
  pointerShown_ = shown;
  if (pointer_) xcb_change_active_pointer_grab(c_, shown ? XCB_NONE : blank_, XCB_CURRENT_TIME, kPointerEvents);
  xcb_flush(c_);
}

void Cover::GoBeneathTop() {
  for (const Screen& s : screens_) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, s.root), nullptr);
    if (!tree) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // From the top of the stack down: a window manager may have put the
    // saver's frame beneath the cover, which then goes below it.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i) {
      if (children[i] == s.window) continue;
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr);
      const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
      const bool covers = g && g->x <= 0 && g->y <= 0 && g->x + g->width >= s.width && g->y + g->height >= s.height;
      free(a);
      free(g);
      if (shown && covers) {
        const uint32_t below[] = {children[i], XCB_STACK_MODE_BELOW};
        xcb_configure_window(c_, s.window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
        break;
      }
    }
    free(tree);
  }
  xcb_flush(c_);
}

namespace {

// One of the actions that end the lock's grabs: XKB's private action (type
// 0x86) named "Ungrab" or "ClsGrb" in its data.
bool BreaksGrabs(const uint8_t* action) {
  if (action[0] != 0x86) return false;
  const char* data = reinterpret_cast<const char*>(action + 1);
  return std::strncmp(data, "Ungrab", 7) == 0 || std::strncmp(data, "ClsGrb", 7) == 0;
}

}  // namespace

void Cover::DisarmGrabBreaks() {
  xcb_xkb_get_map_reply_t* r = xcb_xkb_get_map_reply(
      c_,
      xcb_xkb_get_map(c_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0),
      nullptr);
  if (!r) return;
  xcb_xkb_get_map_map_t map{};
  xcb_xkb_get_map_map_unpack(xcb_xkb_get_map_map(r), r->nTypes, r->nKeySyms, r->nKeyActions, r->totalActions,
                             r->totalKeyBehaviors, r->virtualMods, r->totalKeyExplicit, r->totalModMapKeys,
                             r->totalVModMapKeys, r->present, &map);
  std::vector<xcb_xkb_action_t> actions(map.acts_rtrn_acts, map.acts_rtrn_acts + r->totalActions);
  std::vector<Removed> now;
  for (size_t i = 0; i < actions.size(); ++i) {
    auto* bytes = reinterpret_cast<uint8_t*>(&actions[i]);
    if (!BreaksGrabs(bytes)) continue;
    Removed gone;
    gone.index = i;
    std::memcpy(gone.bytes, bytes, sizeof gone.bytes);
    now.push_back(gone);
    std::memset(bytes, 0, sizeof(xcb_xkb_action_t));  // no action
  }
  if (!now.empty()) {
    std::vector<uint8_t> counts(map.acts_rtrn_count, map.acts_rtrn_count + r->nKeyActions);
    SetKeyActions(c_, *r, counts, actions);
    // What a keymap set during the run held replaces what an earlier one did.
    removed_ = now;
    removedTotal_ = r->totalActions;
  }
  free(r);
  xcb_flush(c_);
}

void Cover::RearmGrabBreaks() {
  if (removed_.empty()) return;
  xcb_xkb_get_map_reply_t* r = xcb_xkb_get_map_reply(
      c_,
      xcb_xkb_get_map(c_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0),
      nullptr);
  // Only into the keymap they were taken from: one set since is left as it is.
  if (r && r->totalActions == removedTotal_) {
    xcb_xkb_get_map_map_t map{};
    xcb_xkb_get_map_map_unpack(xcb_xkb_get_map_map(r), r->nTypes, r->nKeySyms, r->nKeyActions, r->totalActions,
                               r->totalKeyBehaviors, r->virtualMods, r->totalKeyExplicit, r->totalModMapKeys,
                               r->totalVModMapKeys, r->present, &map);
    std::vector<xcb_xkb_action_t> actions(map.acts_rtrn_acts, map.acts_rtrn_acts + r->totalActions);
    std::vector<uint8_t> counts(map.acts_rtrn_count, map.acts_rtrn_count + r->nKeyActions);
    for (const Removed& gone : removed_) std::memcpy(&actions[gone.index], gone.bytes, sizeof gone.bytes);
    SetKeyActions(c_, *r, counts, actions);
  }
  free(r);
  removed_.clear();
}

void Cover::GiveBack() {
  if (!Alive()) return;
  RearmGrabBreaks();
  // Only a window that is still there and shown can take it; the others
  // (None, PointerRoot) are given back as they were.
  bool give = focus_ == XCB_NONE || focus_ == XCB_INPUT_FOCUS_POINTER_ROOT;
  if (!give) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, focus_), nullptr);
    give = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
  }
  if (give) xcb_set_input_focus(c_, focusRevert_, focus_, XCB_CURRENT_TIME);
  xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
  xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
  keyboard_ = pointer_ = false;
  Sync();
}

void Cover::Say(const std::vector<std::string>& lines) {
  said_ = lines;
  if (!text_ && !screens_.empty()) {
    // The server's own font: the guardian draws no text of its own.
    const xcb_font_t font = xcb_generate_id(c_);
    xcb_void_cookie_t opened = xcb_open_font_checked(c_, font, 5, "fixed");
    if (xcb_generic_error_t* e = xcb_request_check(c_, opened)) {
      free(e);
      return;
    }
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    text_ = xcb_generate_id(c_);
    const uint32_t values[] = {s->white_pixel, s->black_pixel, font};
    xcb_create_gc(c_, text_, screens_.front().window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values);
    xcb_close_font(c_, font);
  }
  Draw();
}

void Cover::Draw() {
  if (!text_ || said_.empty()) return;
  for (const Screen& s : screens_) {
    if (s.root != screens_.front().root) continue;  // one GC, made for the first screen
    xcb_clear_area(c_, 0, s.window, 0, 0, 0, 0);
    int16_t y = 40;
    for (const std::string& line : said_) {
      const uint8_t n = static_cast<uint8_t>(line.size() > 255 ? 255 : line.size());
      xcb_image_text_8(c_, n, s.window, text_, 40, y, line.c_str());
      y = static_cast<int16_t>(y + 18);
    }
  }
  xcb_flush(c_);
}

bool Cover::TakeEvents(const std::function<void(const xcb_generic_event_t&)>& input) {
  bool covered = false;
  while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
    const uint8_t type = e->response_type & 0x7F;
    const bool madeUp = (e->response_type & 0x80) != 0;
    switch (type) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
      case XCB_MOTION_NOTIFY:
        if (!madeUp) input(*e);
        break;
      case XCB_EXPOSE:
        if (reinterpret_cast<xcb_expose_event_t*>(e)->count == 0) Draw();
        break;
      case XCB_FOCUS_OUT: {
        // The server ended the keyboard grab (made-up events do not count):
        // both are asked for again.
        const auto* f = reinterpret_cast<xcb_focus_out_event_t*>(e);
        if (!madeUp && f->mode == XCB_NOTIFY_MODE_UNGRAB) keyboard_ = pointer_ = false;
        break;
      }
      case XCB_VISIBILITY_NOTIFY:
        covered |= reinterpret_cast<xcb_visibility_notify_event_t*>(e)->state != XCB_VISIBILITY_UNOBSCURED;
        break;
      case XCB_UNMAP_NOTIFY: {
        const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
        for (const Screen& s : screens_) {
          if (u->window == s.window) xcb_map_window(c_, s.window);  // where it was in the stack
        }
        covered = true;
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        const auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
        for (const Screen& s : screens_) {
          if (r->window == s.window && r->parent != s.root) xcb_reparent_window(c_, s.window, s.root, 0, 0);
        }
        covered = true;
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* m = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        for (const Screen& s : screens_) {
          if (m->window != s.window || (m->x == 0 && m->y == 0 && m->width == s.width && m->height == s.height))
            continue;
          const uint32_t place[] = {0, 0, s.width, s.height};
          xcb_configure_window(c_, s.window,
                               XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                   XCB_CONFIG_WINDOW_HEIGHT,
                               place);
        }
        break;
      }
      default:
        if (xkbEvent_ && type == xkbEvent_) {
          // XKB's events share one code; its own kind is the byte after it.
          const uint8_t kind = reinterpret_cast<const uint8_t*>(e)[1];
          if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) DisarmGrabBreaks();
        } else if (shapeEvents_ && type == shapeEvents_ + XCB_SHAPE_NOTIFY) {
          // Made whole again: no shape of another client's leaves a hole.
          const auto* sh = reinterpret_cast<xcb_shape_notify_event_t*>(e);
          for (const Screen& s : screens_) {
            if (sh->affected_window != s.window || !sh->shaped) continue;
            xcb_shape_mask(c_, XCB_SHAPE_SO_SET, sh->shape_kind, s.window, 0, 0, XCB_NONE);
          }
          covered = true;
        } else if (randrEvents_ && type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
          const auto* r = reinterpret_cast<xcb_randr_screen_change_notify_event_t*>(e);
          const bool turned = r->rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
          for (Screen& s : screens_) {
            if (s.root != r->root) continue;
            s.width = turned ? r->height : r->width;
            s.height = turned ? r->width : r->height;
            const uint32_t size[] = {s.width, s.height};
            xcb_configure_window(c_, s.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
          }
        }
        break;
    }
    free(e);
  }
  xcb_flush(c_);
  return covered;
}

}  // namespace marvisto::guardian
