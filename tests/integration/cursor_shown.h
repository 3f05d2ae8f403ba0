// Whether the cursor the X server shows now has a pixel that is not fully
// transparent, as another client reads it (XFixes).
#pragma once

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

inline bool CursorVisible(xcb_connection_t* c) {
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  auto* image = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
  if (!image) throw std::runtime_error("no cursor image from the server");
  const uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(image);
  bool visible = false;
  for (int i = 0; i < xcb_xfixes_get_cursor_image_cursor_image_length(image); ++i) visible |= (argb[i] >> 24) != 0;
  std::free(image);
  return visible;
}
