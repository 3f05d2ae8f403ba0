// Keys from xkb keymaps as virtual keys and typed characters, on keymaps
// compiled from the system's layout files (xkb-data): what a user of each
// layout presses and what the layer gets.
#include "platform/backend/xkb/keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

namespace {

using win16::backend::xkb::Keyboard;
using win16::backend::xkb::VirtualKeyFor;

struct ContextDeleter {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

std::unique_ptr<xkb_keymap, KeymapDeleter> Keymap(const char* layout, const char* options = "") {
  static std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  const xkb_rule_names names{"evdev", "pc105", layout, "", options};
  return std::unique_ptr<xkb_keymap, KeymapDeleter>(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// X's modifier bits, which are the first eight of every keymap.
constexpr xkb_mod_mask_t kShift = 1u << 0;
constexpr xkb_mod_mask_t kControl = 1u << 2;
constexpr xkb_mod_mask_t kMod2 = 1u << 4;  // Num Lock on these keymaps
constexpr xkb_mod_mask_t kMod5 = 1u << 7;  // AltGr (level 3) on these keymaps

struct Row {
  const char* layout;
  uint32_t evdev;
  xkb_mod_mask_t mods;
  WORD vk;
  char ch;
};

TEST(XkbKeys, KeysOfRealLayoutsBecomeTheirVirtualKeysAndCharacters) {
  const Row rows[] = {
      {"us", KEY_A, 0, 'A', 'a'},
      {"us", KEY_A, kShift, 'A', 'A'},
      {"us", KEY_Z, 0, 'Z', 'z'},
      {"us", KEY_A, kControl, 'A', 0x01},  // Control's codes, as the platform types them
      {"us", KEY_1, 0, '1', '1'},
      {"us", KEY_1, kShift, '1', '!'},
      {"us", KEY_0, 0, '0', '0'},
      {"us", KEY_ENTER, 0, VK_RETURN, 0x0D},
      {"us", KEY_KPENTER, 0, VK_RETURN, 0x0D},
      {"us", KEY_ESC, 0, VK_ESCAPE, 0x1B},
      {"us", KEY_BACKSPACE, 0, VK_BACK, 0x08},
      {"us", KEY_TAB, 0, VK_TAB, 0x09},
      {"us", KEY_SPACE, 0, VK_SPACE, ' '},
      {"us", KEY_F1, 0, VK_F1, 0},
      {"us", KEY_F4, 0, VK_F4, 0},
      {"us", KEY_F12, 0, VK_F12, 0},
      {"us", KEY_LEFTSHIFT, 0, VK_SHIFT, 0},
      {"us", KEY_RIGHTCTRL, 0, VK_CONTROL, 0},
      {"us", KEY_LEFTALT, 0, VK_MENU, 0},
      {"us", KEY_HOME, 0, VK_HOME, 0},
      {"us", KEY_LEFT, 0, VK_LEFT, 0},
      {"us", KEY_DELETE, 0, VK_DELETE, 0x7F},
      {"us", KEY_KP7, kMod2, VK_NUMPAD7, '7'},  // Num Lock on: the digit
      {"us", KEY_KP7, 0, VK_NUMPAD7, 0},  // off: Home, which types nothing; the key is the same
      {"us", KEY_SEMICOLON, 0, VK_OEM_1, ';'},
      {"us", KEY_SLASH, 0, VK_OEM_2, '/'},
      {"us", KEY_VOLUMEUP, 0, 0, 0},
      // French: the key in Q's place prints A and is VK 'A'; the digit row
      // stays digits where the layout prints symbols on it.
      {"fr", KEY_Q, 0, 'A', 'a'},
      {"fr", KEY_A, 0, 'Q', 'q'},
      {"fr", KEY_1, 0, '1', '&'},
      {"fr", KEY_2, 0, '2', static_cast<char>(0xE9)},  // é
      // German: Z and Y swap places; AltGr+E is the euro sign, 0x80.
      {"de", KEY_Y, 0, 'Z', 'z'},
      {"de", KEY_E, kMod5, 'E', static_cast<char>(0x80)},
      // Russian: no Latin letter, so the key's place decides; its Cyrillic
      // letter is not in the code page.
      {"ru", KEY_D, 0, 'D', 0},
      {"ru", KEY_Q, kShift, 'Q', 0},
  };
  for (const Row& r : rows) {
    const auto keymap = Keymap(r.layout);
    ASSERT_TRUE(keymap) << "no keymap for " << r.layout << " (xkb-data installed?)";
    Keyboard k(keymap.get());
    k.SetModifiers(r.mods, 0, 0, 0);
    const std::string what = std::string(r.layout) + " key " + std::to_string(r.evdev) + " mods " +
                             std::to_string(r.mods);
    EXPECT_EQ(k.VirtualKey(r.evdev + 8), r.vk) << what;
    EXPECT_EQ(k.Typed(r.evdev + 8), r.ch) << what;
  }
}

TEST(XkbKeys, TheSecondLayoutOfAKeymapIsUsedWhenItIsTheActiveOne) {
  const auto keymap = Keymap("us,ru");
  ASSERT_TRUE(keymap);
  Keyboard k(keymap.get());
  k.SetModifiers(0, 0, 0, 1);
  EXPECT_EQ(k.VirtualKey(KEY_D + 8), 'D');
  EXPECT_EQ(k.Typed(KEY_D + 8), 0);
  k.SetModifiers(0, 0, 0, 0);
  EXPECT_EQ(k.Typed(KEY_D + 8), 'd');
}

TEST(XkbKeys, KeycodesBelowEightAreNoKeys) {
  const auto keymap = Keymap("us");
  ASSERT_TRUE(keymap);
  Keyboard k(keymap.get());
  for (xkb_keycode_t code = 0; code < 8; ++code) EXPECT_EQ(k.VirtualKey(code), 0) << code;
}

TEST(XkbKeys, LettersByWhatTheyPrintElseByPlace) {
  struct KeyRow {
    xkb_keysym_t sym;
    uint32_t evdev;
    WORD vk;
  } rows[] = {
      {XKB_KEY_a, KEY_Q, 'A'},           // printed letter wins over the place
      {XKB_KEY_A, KEY_Q, 'A'},           // as does a capital
      {XKB_KEY_Cyrillic_ve, KEY_D, 'D'}, // no Latin letter: the place
      {XKB_KEY_ampersand, KEY_1, '1'},
      {XKB_KEY_NoSymbol, KEY_9, '9'},
      {XKB_KEY_F13, KEY_F13, VK_F13},
      {XKB_KEY_F24, KEY_F24, VK_F24},
      {XKB_KEY_NoSymbol, KEY_102ND, VK_OEM_102},
      {XKB_KEY_NoSymbol, KEY_MUTE, 0},
      // A typing tool's keymap: each key it types at a code of its own.
      {XKB_KEY_Return, 1, VK_RETURN},
      {XKB_KEY_Escape, 5, VK_ESCAPE},
      {XKB_KEY_BackSpace, KEY_2, VK_BACK},
      {XKB_KEY_F1, 3, VK_F1},
      {XKB_KEY_s, 4, 'S'},
      {XKB_KEY_KP_Home, KEY_KP7, VK_NUMPAD7},  // the keypad stays by place
      {XKB_KEY_7, 1, '7'},
      {XKB_KEY_exclam, KEY_ESC, VK_OEM_8},  // a character at Escape's code is no Escape
      {XKB_KEY_eacute, 200, VK_OEM_8},      // nor lost where no key has a name
  };
  for (const KeyRow& r : rows) EXPECT_EQ(VirtualKeyFor(r.sym, r.evdev), r.vk) << r.sym << " at " << r.evdev;
}

}  // namespace
