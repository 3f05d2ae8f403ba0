#include "platform/backend/xkb/keys.h"

#include <linux/input-event-codes.h>

#include <stdexcept>

#include "platform/gdi/charset.h"

namespace win16::backend::xkb {
namespace {

// Keys of no letter, by their place on the keyboard.
WORD ByPlace(uint32_t evdev) {
  switch (evdev) {
    case KEY_ENTER:
    case KEY_KPENTER: return VK_RETURN;
    case KEY_ESC: return VK_ESCAPE;
    case KEY_TAB: return VK_TAB;
    case KEY_BACKSPACE: return VK_BACK;
    case KEY_DELETE: return VK_DELETE;
    case KEY_INSERT: return 0x2D;
    case KEY_HOME: return VK_HOME;
    case KEY_END: return VK_END;
    case KEY_PAGEUP: return 0x21;
    case KEY_PAGEDOWN: return 0x22;
    case KEY_LEFT: return VK_LEFT;
    case KEY_UP: return VK_UP;
    case KEY_RIGHT: return VK_RIGHT;
    case KEY_DOWN: return VK_DOWN;
    case KEY_SPACE: return VK_SPACE;
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT: return VK_SHIFT;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL: return VK_CONTROL;
    case KEY_LEFTALT:
    case KEY_RIGHTALT: return VK_MENU;
    case KEY_PAUSE: return 0x13;
    case KEY_CAPSLOCK: return 0x14;
    case KEY_SYSRQ: return 0x2C;
    case KEY_LEFTMETA: return 0x5B;
    case KEY_RIGHTMETA: return 0x5C;
    case KEY_COMPOSE: return 0x5D;
    case KEY_KP0: return 0x60;
    case KEY_KP1: return 0x61;
    case KEY_KP2: return 0x62;
    case KEY_KP3: return 0x63;
    case KEY_KP4: return 0x64;
    case KEY_KP5: return 0x65;
    case KEY_KP6: return 0x66;
    case KEY_KP7: return 0x67;
    case KEY_KP8: return 0x68;
    case KEY_KP9: return 0x69;
    case KEY_KPASTERISK: return 0x6A;
    case KEY_KPPLUS: return 0x6B;
    case KEY_KPMINUS: return 0x6D;
    case KEY_KPDOT: return 0x6E;
    case KEY_KPSLASH: return 0x6F;
    case KEY_NUMLOCK: return 0x90;
    case KEY_SCROLLLOCK: return 0x91;
    case KEY_SEMICOLON: return 0xBA;
    case KEY_EQUAL: return 0xBB;
    case KEY_COMMA: return 0xBC;
    case KEY_MINUS: return 0xBD;
    case KEY_DOT: return 0xBE;
    case KEY_SLASH: return 0xBF;
    case KEY_GRAVE: return 0xC0;
    case KEY_LEFTBRACE: return 0xDB;
    case KEY_BACKSLASH: return 0xDC;
    case KEY_RIGHTBRACE: return 0xDD;
    case KEY_APOSTROPHE: return 0xDE;
    case KEY_102ND: return 0xE2;
    default: return 0;
  }
}

// The letter printed in each letter key's place on a US keyboard.
char LetterAt(uint32_t evdev) {
  static constexpr struct {
    uint32_t first;
    const char* letters;
  } kRows[] = {{KEY_Q, "QWERTYUIOP"}, {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
  for (const auto& row : kRows) {
    for (uint32_t i = 0; row.letters[i]; ++i) {
      if (evdev == row.first + i) return row.letters[i];
    }
  }
  return 0;
}

}  // namespace

WORD VirtualKeyFor(xkb_keysym_t unshifted, uint32_t evdev) {
  const xkb_keysym_t lower = xkb_keysym_to_lower(unshifted);
  if (lower >= XKB_KEY_a && lower <= XKB_KEY_z) return static_cast<WORD>('A' + (lower - XKB_KEY_a));
  // A layout without Latin letters still has the letter keys in their places.
  if (const char letter = LetterAt(evdev)) return static_cast<WORD>(letter);
  if (evdev >= KEY_1 && evdev <= KEY_9) return static_cast<WORD>('1' + (evdev - KEY_1));
  if (evdev == KEY_0) return '0';
  if (evdev >= KEY_F1 && evdev <= KEY_F10) return static_cast<WORD>(VK_F1 + (evdev - KEY_F1));
  if (evdev == KEY_F11) return 0x7A;
  if (evdev == KEY_F12) return 0x7B;
  if (evdev >= KEY_F13 && evdev <= KEY_F24) return static_cast<WORD>(0x7C + (evdev - KEY_F13));
  return ByPlace(evdev);
}

char Windows1252(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  if (u < 0xA0) return 0;
  for (unsigned c = 0x80; c <= 0x9F; ++c) {
    if (gdi::AnsiToUnicode(static_cast<uint8_t>(c)) == u) return static_cast<char>(c);
  }
  return 0;
}

Keyboard::Keyboard(xkb_keymap* keymap) : keymap_(xkb_keymap_ref(keymap)), state_(xkb_state_new(keymap)) {
  if (!state_) {
    xkb_keymap_unref(keymap_);
    throw std::runtime_error("cannot make a keyboard state");
  }
}

Keyboard::~Keyboard() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
}

void Keyboard::SetModifiers(xkb_mod_mask_t depressed, xkb_mod_mask_t latched, xkb_mod_mask_t locked,
                            xkb_layout_index_t layout) {
  xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, layout);
}

WORD Keyboard::VirtualKey(xkb_keycode_t key) const {
  if (key < 8) return 0;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, key);
  const xkb_keysym_t* syms = nullptr;
  const int n = layout == XKB_LAYOUT_INVALID ? 0 : xkb_keymap_key_get_syms_by_level(keymap_, key, layout, 0, &syms);
  return VirtualKeyFor(n > 0 ? syms[0] : XKB_KEY_NoSymbol, key - 8);
}

char Keyboard::Typed(xkb_keycode_t key) const {
  return Windows1252(xkb_state_key_get_utf32(state_, key));
}

}  // namespace win16::backend::xkb
