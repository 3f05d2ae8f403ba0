/*
 * Turns an SDL key into the virtual key that the input queue carries. Ranges that SDL numbers in a
 * run are computed by offset, and what is left goes through a switch on the scancode. Nothing is
 * stored, so a press and its release map alike as long as the layout stays the same.
 */
#include "platform/backend/sdl/sdl_keys.h"

namespace win16::backend::sdl {
namespace {

// Keys of no letter or digit, by their place on the keyboard.
WORD ByPlace(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    // Left and right modifiers fold into one code, so the side is lost to whoever reads the event.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    // Apart from the other keypad digits because SDL numbers it after KP_9. Num Lock is not
    // consulted.
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    // Punctuation names a position only; the character typed travels separately, in the event's
    // `ch`.
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    // Sdl::State::Take() drops a key that maps to 0, press and release both.
    default: return 0;
  }
}

}  // namespace

WORD VirtualKey(const SDL_Keysym& key) {
  const SDL_Keycode k = key.sym;
  const SDL_Scancode s = key.scancode;
  // Must come before the scancode tests: on a French layout the key in the Q place has the keycode
  // `a` and has to give 'A', not 'Q'.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<WORD>('A' + (k - SDLK_a));
  // A layout without Latin letters still has the letter keys in their places.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<WORD>('A' + (s - SDL_SCANCODE_A));
  // SDL puts 0 after 9, hence the separate test below.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<WORD>('1' + (s - SDL_SCANCODE_1));
  if (s == SDL_SCANCODE_0) return '0';
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<WORD>(VK_F1 + (s - SDL_SCANCODE_F1));
  // F13 does not follow F12 in SDL's scancodes, so it needs its own base: F15 gives 0x7C + 2 =
  // 0x7E.
  if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return static_cast<WORD>(0x7C + (s - SDL_SCANCODE_F13));
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return static_cast<WORD>(0x61 + (s - SDL_SCANCODE_KP_1));
  return ByPlace(s);
}

}  // namespace win16::backend::sdl
