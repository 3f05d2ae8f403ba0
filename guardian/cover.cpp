/*
 * Covers every X screen with a black window and takes keyboard and pointer for it. Show opens the
 * connection and creates the windows that the other methods work on, so it comes first. Grab and
 * Release manage the input, Raise and GoBeneathTop move the windows in the stack, and TakeEvents
 * repairs them and reports when something lies over them. The flags keyboard_ and pointer_ record
 * which grabs are held.
 */
#include "guardian/cover.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace marvisto::guardian {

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
  // xcb_connect returns an object even on failure; c_ keeps it so that Close can release it.
  if (xcb_connection_has_error(c_)) return false;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
  if (randr && randr->present) randrEvents_ = randr->first_event;

  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it)) {
    const xcb_screen_t& s = *it.data;
    // A pointer image of nothing: a one-pixel bitmap with an empty mask.
    if (!blank_) {
      const xcb_pixmap_t bits = xcb_generate_id(c_);
      xcb_create_pixmap(c_, 1, bits, s.root, 1, 1);
      blank_ = xcb_generate_id(c_);
      xcb_create_cursor(c_, blank_, bits, bits, 0, 0, 0, 0, 0, 0, 0, 0);
      xcb_free_pixmap(c_, bits);
    }
    Screen screen{s.root, xcb_generate_id(c_)};
    // The values must stand in the order of the mask bits, lowest first. The 1 is
    // override-redirect, which keeps a window manager from framing or placing the window.
    const uint32_t values[] = {s.black_pixel, 1, XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                               blank_};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, screen.window, s.root, 0, 0, s.width_in_pixels, s.height_in_pixels,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    xcb_map_window(c_, screen.window);
    if (randrEvents_) xcb_randr_select_input(c_, s.root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    screens_.push_back(screen);
  }
  // Waits until the server has worked through the creation requests before the connection is
  // judged.
  Sync();
  return Alive() && !screens_.empty();
}

int Cover::Fd() const { return c_ ? xcb_get_file_descriptor(c_) : -1; }

bool Cover::Alive() const { return c_ && !xcb_connection_has_error(c_); }

// The focus itself is of no interest: the server answers requests in order, so its reply proves
// that all earlier ones were handled. On failure the reply is null, which free accepts.
void Cover::Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

void Cover::Raise() {
  // With no sibling named, "above" means the top of the whole stack.
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  for (const Screen& s : screens_) {
    xcb_map_window(c_, s.window);
    xcb_configure_window(c_, s.window, XCB_CONFIG_WINDOW_STACK_MODE, above);
  }
  xcb_flush(c_);
}

// Can be called again until it succeeds: a grab already held is not requested anew, so one refused
// grab does not cost the other.
bool Cover::Grab() {
  if (screens_.empty()) return false;
  const xcb_window_t w = screens_.front().window;
  // Both asked for at once, then both answers read: one round trip.
  xcb_grab_keyboard_cookie_t k{};
  xcb_grab_pointer_cookie_t p{};
  if (!keyboard_) k = xcb_grab_keyboard(c_, 0, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  if (!pointer_) {
    p = xcb_grab_pointer(c_, 0, w, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, blank_, XCB_CURRENT_TIME);
  }
  if (!keyboard_) {
    xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(c_, k, nullptr);
    // A missing reply counts as a refusal, just like any status other than success.
    keyboard_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
  }
  if (!pointer_) {
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(c_, p, nullptr);
    pointer_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
  }
  // Focus moves only once both grabs are held.
  if (Grabbed()) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    xcb_flush(c_);
  }
  return Grabbed();
}

void Cover::GoBeneathTop() {
  for (const Screen& s : screens_) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, s.root), nullptr);
    if (!tree) continue;
    // The server lists children from bottom to top, hence the backward loop below.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const xcb_get_geometry_reply_t* rootSize = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, s.root), nullptr);
    // From the top of the stack down: a window manager may have put the
    // saver's frame beneath the cover, which then goes below it.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && rootSize; --i) {
      if (children[i] == s.window) continue;
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr);
      const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
      // On a 1920x1080 root, a window at -2,-2 of 1924x1084 covers, since it reaches 1922 and
      // 1082. One at 0,30 does not, because its top edge leaves a strip free.
      const bool covers = g && g->x <= 0 && g->y <= 0 && g->x + g->width >= rootSize->width &&
                          g->y + g->height >= rootSize->height;
      free(a);
      free(g);
      if (shown && covers) {
        // The sibling comes before the mode, again in mask bit order. The search ends at the first
        // match, so the cover goes directly under the topmost window that fills the screen.
        const uint32_t below[] = {children[i], XCB_STACK_MODE_BELOW};
        xcb_configure_window(c_, s.window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
        break;
      }
    }
    free(const_cast<xcb_get_geometry_reply_t*>(rootSize));
    free(tree);
  }
  xcb_flush(c_);
}

// The focus is moved to the first cover window while the grabs still hold. The closing Sync makes
// sure the server has ended both grabs before this returns, so another client can then take them.
void Cover::Release() {
  if (!screens_.empty()) xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, screens_.front().window, XCB_CURRENT_TIME);
  xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
  xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
  keyboard_ = pointer_ = false;
  Sync();
}

bool Cover::TakeEvents() {
  bool covered = false;
  while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
    // The top bit marks an event sent by another client; without it the type compares the same
    // either way.
    const uint8_t type = e->response_type & 0x7F;
    if (type == XCB_VISIBILITY_NOTIFY) {
      // Partly obscured counts as covered, and a later unobscured event in the same batch does not
      // take the result back.
      covered |= reinterpret_cast<xcb_visibility_notify_event_t*>(e)->state != XCB_VISIBILITY_UNOBSCURED;
    } else if (type == XCB_UNMAP_NOTIFY) {
      const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
      for (const Screen& s : screens_) {
        if (u->window != s.window) continue;
        // Mapped again where it was in the stack; an unviewable window
        // holds no grab.
        xcb_map_window(c_, s.window);
        // Cleared so that the next Grab asks for both again.
        keyboard_ = pointer_ = false;
      }
    } else if (randrEvents_ && type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
      const auto* r = reinterpret_cast<xcb_randr_screen_change_notify_event_t*>(e);
      const bool turned = r->rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
      // The event gives the size before rotation: 1920x1080 turned by 90 degrees needs a window of
      // 1080x1920.
      const uint32_t size[] = {turned ? r->height : r->width, turned ? r->width : r->height};
      for (const Screen& s : screens_) {
        if (s.root == r->root) xcb_configure_window(c_, s.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
      }
    }
    free(e);
  }
  // Polling does not send queued requests, so the mapping and resizing above go out here.
  xcb_flush(c_);
  return covered;
}

}  // namespace marvisto::guardian
