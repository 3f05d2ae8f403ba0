// Keys as the layer's virtual keys and the characters they type, from an
// xkb keymap: the same for every backend whose keyboard is described by one
// (X11 through xkbcommon-x11, Wayland from the compositor's keymap). Key
// codes are xkb's, which are the kernel's evdev codes + 8 on both.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

#include "platform/win16.h"

namespace win16::backend::xkb {

// The virtual key of the key at evdev code `evdev` whose first level in the
// layout in use is `unshifted`: letters follow what the layout prints on
// the key; the digit row, the keypad, the function keys and punctuation
// follow the key's place, as the platform's keyboard drivers do. 0 for keys
// the platform has no name for.
WORD VirtualKeyFor(xkb_keysym_t unshifted, uint32_t evdev);

// One keyboard: its keymap and the state of its modifiers and layout.
class Keyboard {
 public:
  // Takes a reference of its own to `keymap`; throws std::runtime_error
  // when no state can be made for it.
  explicit Keyboard(xkb_keymap* keymap);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The modifiers and the layout as the window system reports them with a
  // key (X: the event's state, its group in bits 13-14; Wayland: the
  // keyboard's modifiers event). The first eight modifiers are X's, in X's
  // order, in every keymap.
  void SetModifiers(xkb_mod_mask_t depressed, xkb_mod_mask_t latched, xkb_mod_mask_t locked,
                    xkb_layout_index_t layout);
  // The key's virtual key (see VirtualKeyFor), 0 for none.
  WORD VirtualKey(xkb_keycode_t key) const;
  // What the key types with the modifiers now, Control's codes included
  // (Ctrl+A types 0x01); 0 for nothing the code page has.
  char Typed(xkb_keycode_t key) const;

 private:
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace win16::backend::xkb
