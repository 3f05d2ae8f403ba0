// Internal: the state of every control, by window.
#pragma once

#include <cstddef>
#include <map>

#include "platform/user/controls/edit_buffer.h"
#include "platform/win16.h"

namespace win16::controls {

inline constexpr size_t kMaxText = 30000;  // EM_LIMITTEXT's default, and what 0 asks for

struct Button {
  UINT type = BS_PUSHBUTTON;
  WORD check = 0;
  bool pushed = false;    // drawn pressed in
  bool tracking = false;  // the mouse is captured since a press inside
  bool spaceDown = false;
  bool focused = false;
  HFONT font = 0;
};

struct Edit {
  EditBuffer buf;
  size_t limit = kMaxText;
  int scroll = 0;  // pixels of text scrolled off to the left
  bool focused = false;
  bool dragging = false;
  HFONT font = 0;
};

struct Static {
  HFONT font = 0;
  HICON icon = 0;
};

struct State {
  std::map<HWND, Button> buttons;
  std::map<HWND, Edit> edits;
  std::map<HWND, Static> statics;
};

}  // namespace win16::controls
