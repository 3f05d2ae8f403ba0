// What the Wayland backend makes of keys and text: the virtual key of a
// key (by its keysym, then by its place), the Windows-1252 character it
// types, and window titles as UTF-8.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>

#include "platform/backend/wayland/keys.h"
#include "platform/backend/wayland/text.h"

namespace {

using win16::WORD;
using win16::backend::wayland::AnsiFromUnicode;
using win16::backend::wayland::Utf8FromAnsi;
using win16::backend::wayland::VirtualKey;

TEST(WaylandKeys, VirtualKeys) {
  struct Row {
    const char* what;
    uint32_t code, sym;
    char typed;
    WORD vk;
  } rows[] = {
      {"a letter", KEY_A, XKB_KEY_a, 'a', 'A'},
      {"a capital", KEY_A, XKB_KEY_A, 'A', 'A'},
      {"AZERTY's A on the Q key", KEY_Q, XKB_KEY_a, 'a', 'A'},
      {"Cyrillic on the S key", KEY_S, XKB_KEY_Cyrillic_yeru, 0, 'S'},
      {"a digit", KEY_7, XKB_KEY_7, '7', '7'},
      {"a shifted digit", KEY_1, XKB_KEY_exclam, '!', '1'},
      {"AZERTY's 1 key", KEY_1, XKB_KEY_ampersand, '&', '7'},
      {"Return", KEY_ENTER, XKB_KEY_Return, '\r', win16::VK_RETURN},
      {"keypad Enter", KEY_KPENTER, XKB_KEY_KP_Enter, '\r', win16::VK_RETURN},
      {"Escape", KEY_ESC, XKB_KEY_Escape, 0x1B, win16::VK_ESCAPE},
      {"Shift+Tab", KEY_TAB, XKB_KEY_ISO_Left_Tab, '\t', win16::VK_TAB},
      {"BackSpace", KEY_BACKSPACE, XKB_KEY_BackSpace, 0x08, win16::VK_BACK},
      {"F1", KEY_F1, XKB_KEY_F1, 0, win16::VK_F1},
      {"F12", KEY_F12, XKB_KEY_F12, 0, static_cast<WORD>(win16::VK_F1 + 11)},
      {"left Alt", KEY_LEFTALT, XKB_KEY_Alt_L, 0, win16::VK_MENU},
      {"keypad 4 with Num Lock", KEY_KP4, XKB_KEY_KP_4, '4', 0x64},
      {"keypad 4 without", KEY_KP4, XKB_KEY_KP_Left, 0, win16::VK_LEFT},
      {"a comma", KEY_COMMA, XKB_KEY_comma, ',', 0xBC},
      // A typing tool gives its keys whatever codes it likes.
      {"Return on a virtual keyboard's code 1", 1, XKB_KEY_Return, '\r', win16::VK_RETURN},
      {"a letter on a virtual keyboard's code 5", 5, XKB_KEY_s, 's', 'S'},
      {"a character with no key of its own", 200, XKB_KEY_eacute, static_cast<char>(0xE9), 0xDF},
      {"nothing at all", 200, XKB_KEY_NoSymbol, 0, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(VirtualKey(r.code, r.sym, r.typed), r.vk) << r.what;
}

TEST(WaylandText, TypedCharactersInWindows1252) {
  struct Row {
    uint32_t u;
    char want;
  } rows[] = {{'a', 'a'},
              {'\r', '\r'},
              {0x01, 0x01},  // Ctrl+A
              {0x1B, 0x1B},
              {0x7F, 0},  // Delete types nothing
              {0, 0},
              {0xE9, static_cast<char>(0xE9)},
              {0x20AC, static_cast<char>(0x80)},  // the euro sign
              {0x2122, static_cast<char>(0x99)},
              {0x0081, 0},  // a C1 control, which Windows-1252 lacks
              {0x0416, 0}};  // Cyrillic
  for (const Row& r : rows) EXPECT_EQ(AnsiFromUnicode(r.u), r.want) << std::hex << r.u;
}

TEST(WaylandText, TitlesAsUtf8) {
  struct Row {
    std::string ansi, utf8;
  } rows[] = {{"Marvisto", "Marvisto"},
              {"", ""},
              {"Caf\xE9", "Caf\xC3\xA9"},
              {"\x80 5", "\xE2\x82\xAC 5"},
              {"a\x81z", "a\xEF\xBF\xBDz"}};  // unassigned: the replacement character
  for (const Row& r : rows) EXPECT_EQ(Utf8FromAnsi(r.ansi), r.utf8) << r.ansi;
}

}  // namespace
