// Internal: a pointer image of nothing, for the saver's windows and for the
// guardian's cover (which includes this header alone: it speaks xcb, not
// the layer).
#pragma once

#include <xcb/xcb.h>

namespace win16::backend::x11 {

// A one-pixel bitmap cursor whose mask leaves the pixel out; the bitmap is
// cleared first, since a new pixmap's contents are undefined.
inline xcb_cursor_t MakeBlankCursor(xcb_connection_t* c, xcb_window_t root) {
  const xcb_pixmap_t bits = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, bits, root, 1, 1);
  const xcb_gcontext_t clear = xcb_generate_id(c);
  const uint32_t zero = 0;
  xcb_create_gc(c, clear, bits, XCB_GC_FOREGROUND, &zero);
  const xcb_rectangle_t all{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c, bits, clear, 1, &all);
  xcb_free_gc(c, clear);
  const xcb_cursor_t cursor = xcb_generate_id(c);
  xcb_create_cursor(c, cursor, bits, bits, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(c, bits);
  return cursor;
}

}  // namespace win16::backend::x11
