/*
 * Turns a key into a Windows virtual-key code in three tries: by the keysym the layout gives, by
 * the key's place on the keyboard, and last by whether it types anything. Each lookup answers 0
 * for no match, which sends VirtualKey() on to the next.
 */
#include "platform/backend/wayland/keys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace win16::backend::wayland {
namespace {

// The answer for a key that types a character but is in neither lookup.
constexpr WORD kOem8 = 0xDF;

WORD BySym(uint32_t sym) {
  // Both cases of a letter give the capital's code, so Shift and Caps Lock make no difference: c
  // and C are both 'C'.
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<WORD>('A' + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<WORD>('A' + (sym - XKB_KEY_A));
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<WORD>('0' + (sym - XKB_KEY_0));
  // Keypad digits keep codes of their own, apart from the top row: keypad 7 gives 0x67, not '7'.
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return static_cast<WORD>(0x60 + (sym - XKB_KEY_KP_0));
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return static_cast<WORD>(VK_F1 + (sym - XKB_KEY_F1));
  switch (sym) {
    // The shifted digits of the US layout.
    case XKB_KEY_parenright: return '0';
    // Shift+1 on a US layout arrives as exclam and must still be the 1 key. The keysym alone
    // decides, so exclam gives '1' wherever the layout puts it.
    case XKB_KEY_exclam: return '1';
    case XKB_KEY_at: return '2';
    case XKB_KEY_numbersign: return '3';
    case XKB_KEY_dollar: return '4';
    case XKB_KEY_percent: return '5';
    case XKB_KEY_asciicircum: return '6';
    case XKB_KEY_ampersand: return '7';
    case XKB_KEY_asterisk: return '8';
    case XKB_KEY_parenleft: return '9';
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return VK_RETURN;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_Tab:
    // What Shift+Tab commonly reports in place of Tab.
    case XKB_KEY_ISO_Left_Tab: return VK_TAB;
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return VK_DELETE;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert: return 0x2D;
    case XKB_KEY_Home:
    // With Num Lock off the keypad reports keysyms such as this one, which share the codes of the
    // separate navigation keys.
    case XKB_KEY_KP_Home: return VK_HOME;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return VK_END;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return 0x21;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return 0x22;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return VK_LEFT;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return VK_UP;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return VK_RIGHT;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return VK_DOWN;
    case XKB_KEY_KP_Begin: return 0x0C;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return VK_SPACE;
    // Left and right are not told apart for Shift, Control and Alt, while the two Super keys below
    // have separate codes.
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R: return VK_MENU;
    case XKB_KEY_Pause: return 0x13;
    case XKB_KEY_Caps_Lock: return 0x14;
    case XKB_KEY_Print: return 0x2C;
    case XKB_KEY_Super_L: return 0x5B;
    case XKB_KEY_Super_R: return 0x5C;
    case XKB_KEY_Menu: return 0x5D;
    case XKB_KEY_KP_Multiply: return 0x6A;
    case XKB_KEY_KP_Add: return 0x6B;
    case XKB_KEY_KP_Subtract: return 0x6D;
    case XKB_KEY_KP_Decimal: return 0x6E;
    case XKB_KEY_KP_Divide: return 0x6F;
    case XKB_KEY_Num_Lock: return 0x90;
    case XKB_KEY_Scroll_Lock: return 0x91;
    // From here on, the two characters that share a key on the US layout share a code.
    case XKB_KEY_semicolon:
    case XKB_KEY_colon: return 0xBA;
    case XKB_KEY_equal:
    case XKB_KEY_plus: return 0xBB;
    case XKB_KEY_comma:
    case XKB_KEY_less: return 0xBC;
    case XKB_KEY_minus:
    case XKB_KEY_underscore: return 0xBD;
    case XKB_KEY_period:
    case XKB_KEY_greater: return 0xBE;
    case XKB_KEY_slash:
    case XKB_KEY_question: return 0xBF;
    case XKB_KEY_grave:
    case XKB_KEY_asciitilde: return 0xC0;
    case XKB_KEY_bracketleft:
    case XKB_KEY_braceleft: return 0xDB;
    case XKB_KEY_backslash:
    case XKB_KEY_bar: return 0xDC;
    case XKB_KEY_bracketright:
    case XKB_KEY_braceright: return 0xDD;
    case XKB_KEY_apostrophe:
    case XKB_KEY_quotedbl: return 0xDE;
    default: return 0;
  }
}

// The letter and digit keys in their places.
WORD ByPlace(uint32_t code) {
  // A table, because the kernel numbers the letter keys by keyboard row and not by alphabet.
  static constexpr uint16_t kLetters[][2] = {
      {KEY_Q, 'Q'}, {KEY_W, 'W'}, {KEY_E, 'E'}, {KEY_R, 'R'}, {KEY_T, 'T'}, {KEY_Y, 'Y'}, {KEY_U, 'U'},
      {KEY_I, 'I'}, {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_A, 'A'}, {KEY_S, 'S'}, {KEY_D, 'D'}, {KEY_F, 'F'},
      {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'}, {KEY_Z, 'Z'}, {KEY_X, 'X'},
      {KEY_C, 'C'}, {KEY_V, 'V'}, {KEY_B, 'B'}, {KEY_N, 'N'}, {KEY_M, 'M'}};
  for (const auto& [place, vk] : kLetters) {
    if (code == place) return vk;
  }
  // KEY_1 to KEY_9 are consecutive, so KEY_3 gives '1' + 2, or '3'. KEY_0 comes after KEY_9 and
  // needs its own test.
  if (code >= KEY_1 && code <= KEY_9) return static_cast<WORD>('1' + (code - KEY_1));
  if (code == KEY_0) return '0';
  return 0;
}

}  // namespace

// `code` is compared with the kernel's KEY_ numbers, so an XKB keycode, 8 higher on Linux, must be
// converted first. The layout goes before the place: the KEY_Q key on a French layout reports a
// and gives 'A'. On a Russian layout its keysym is Cyrillic and unmatched, so its place gives 'Q'.
WORD VirtualKey(uint32_t code, uint32_t keysym, char typed) {
  if (const WORD vk = BySym(keysym)) return vk;
  if (const WORD vk = ByPlace(code)) return vk;
  // A German sharp s on the KEY_MINUS key matches neither lookup and ends here, as kOem8 if
  // `typed` is set. A key that types nothing gives 0.
  return typed ? kOem8 : WORD{0};
}

}  // namespace win16::backend::wayland
