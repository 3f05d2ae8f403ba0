#include "platform/backend/xkb/keys.h"

#include <linux/input-event-codes.h>

#include <stdexcept>

#include "platform/kernel/ansi.h"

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
    case KEY_INSERT: return VK_INSERT;
    case KEY_HOME: return VK_HOME;
    case KEY_END: return VK_END;
    case KEY_PAGEUP: return VK_PRIOR;
    case KEY_PAGEDOWN: return VK_NEXT;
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
    case KEY_PAUSE: return VK_PAUSE;
    case KEY_CAPSLOCK: return VK_CAPITAL;
    case KEY_SYSRQ: return VK_SNAPSHOT;
    case KEY_LEFTMETA: return VK_LWIN;
    case KEY_RIGHTMETA: return VK_RWIN;
    case KEY_COMPOSE: return VK_APPS;
    case KEY_KP0: return VK_NUMPAD0;
    case KEY_KP1: return VK_NUMPAD1;
    case KEY_KP2: return VK_NUMPAD2;
    case KEY_KP3: return VK_NUMPAD3;
    case KEY_KP4: return VK_NUMPAD4;
    case KEY_KP5: return VK_NUMPAD5;
    case KEY_KP6: return VK_NUMPAD6;
    case KEY_KP7: return VK_NUMPAD7;
    case KEY_KP8: return VK_NUMPAD8;
    case KEY_KP9: return VK_NUMPAD9;
    case KEY_KPASTERISK: return VK_MULTIPLY;
    case KEY_KPPLUS: return VK_ADD;
    case KEY_KPMINUS: return VK_SUBTRACT;
    case KEY_KPDOT: return VK_DECIMAL;
    case KEY_KPSLASH: return VK_DIVIDE;
    case KEY_NUMLOCK: return VK_NUMLOCK;
    case KEY_SCROLLLOCK: return VK_SCROLL;
    case KEY_SEMICOLON: return VK_OEM_1;
    case KEY_EQUAL: return VK_OEM_PLUS;
    case KEY_COMMA: return VK_OEM_COMMA;
    case KEY_MINUS: return VK_OEM_MINUS;
    case KEY_DOT: return VK_OEM_PERIOD;
    case KEY_SLASH: return VK_OEM_2;
    case KEY_GRAVE: return VK_OEM_3;
    case KEY_LEFTBRACE: return VK_OEM_4;
    case KEY_BACKSLASH: return VK_OEM_5;
    case KEY_RIGHTBRACE: return VK_OEM_6;
    case KEY_APOSTROPHE: return VK_OEM_7;
    case KEY_102ND: return VK_OEM_102;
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

// Keys whose keysym names them wherever they are: on a real keyboard they
// sit in their own places anyway, but a virtual keyboard (an on-screen
// one, a typing tool) gives its keys whatever codes it likes. The keypad
// stays by place: its keysyms follow Num Lock, its virtual keys do not.
WORD ByName(xkb_keysym_t sym) {
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<WORD>('0' + (sym - XKB_KEY_0));
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return static_cast<WORD>(VK_F1 + (sym - XKB_KEY_F1));
  switch (sym) {
    case XKB_KEY_Return: return VK_RETURN;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return VK_TAB;
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Delete: return VK_DELETE;
    case XKB_KEY_Insert: return VK_INSERT;
    case XKB_KEY_Home: return VK_HOME;
    case XKB_KEY_End: return VK_END;
    case XKB_KEY_Prior: return VK_PRIOR;
    case XKB_KEY_Next: return VK_NEXT;
    case XKB_KEY_Left: return VK_LEFT;
    case XKB_KEY_Up: return VK_UP;
    case XKB_KEY_Right: return VK_RIGHT;
    case XKB_KEY_Down: return VK_DOWN;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R: return VK_MENU;
    default: return 0;
  }
}

WORD AtPlace(uint32_t evdev) {
  // A layout without Latin letters still has the letter keys in their places.
  if (const char letter = LetterAt(evdev)) return static_cast<WORD>(letter);
  if (evdev >= KEY_1 && evdev <= KEY_9) return static_cast<WORD>('1' + (evdev - KEY_1));
  if (evdev == KEY_0) return '0';
  if (evdev >= KEY_F1 && evdev <= KEY_F10) return static_cast<WORD>(VK_F1 + (evdev - KEY_F1));
  if (evdev == KEY_F11) return VK_F11;
  if (evdev == KEY_F12) return VK_F12;
  if (evdev >= KEY_F13 && evdev <= KEY_F24) return static_cast<WORD>(VK_F13 + (evdev - KEY_F13));
  return ByPlace(evdev);
}

// The keys that type no character: editing, moving, the modifiers and locks,
// the function keys.
bool TypesNothing(WORD vk) {
  static constexpr WORD kKeys[] = {VK_RETURN,   VK_ESCAPE, VK_TAB,   VK_BACK,    VK_DELETE, VK_INSERT, VK_HOME,
                                   VK_END,      VK_PRIOR,  VK_NEXT,  VK_LEFT,    VK_UP,     VK_RIGHT,  VK_DOWN,
                                   VK_SHIFT,    VK_CONTROL, VK_MENU, VK_PAUSE,   VK_CAPITAL, VK_SNAPSHOT, VK_LWIN,
                                   VK_RWIN,     VK_APPS,   VK_NUMLOCK, VK_SCROLL};
  if (vk >= VK_F1 && vk <= VK_F24) return true;
  for (const WORD k : kKeys) {
    if (vk == k) return true;
  }
  return false;
}

bool Printable(xkb_keysym_t sym) {
  const uint32_t u = xkb_keysym_to_utf32(sym);
  return u >= 0x20 && u != 0x7F;
}

}  // namespace

WORD VirtualKeyFor(xkb_keysym_t unshifted, uint32_t evdev) {
  const xkb_keysym_t lower = xkb_keysym_to_lower(unshifted);
  if (lower >= XKB_KEY_a && lower <= XKB_KEY_z) return static_cast<WORD>('A' + (lower - XKB_KEY_a));
  if (const WORD named = ByName(unshifted)) return named;
  const WORD placed = AtPlace(evdev);
  // A key that types a character never reads as one that types none (a
  // virtual keyboard's '!' at Escape's code), nor goes unseen.
  if (Printable(unshifted) && (placed == 0 || TypesNothing(placed))) return VK_OEM_8;  // a key that types a character and has no virtual key of its own
  return placed;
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
  return ansi::FromUnicode(xkb_state_key_get_utf32(state_, key));
}

}  // namespace win16::backend::xkb
