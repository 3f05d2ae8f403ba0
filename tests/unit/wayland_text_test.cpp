// Window titles on Wayland: the layer's Windows-1252 as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/wayland/text.h"

namespace {

using win16::backend::wayland::Utf8FromAnsi;

TEST(WaylandText, TitlesAsUtf8) {
  struct Row {
    std::string ansi, utf8;
  } rows[] = {{"Marvisto", "Marvisto"},
              {"", ""},
              {"Caf\xE9", "Caf\xC3\xA9"},
              {"\x80 5", "\xE2\x82\xAC 5"},
              {"\x99", "\xE2\x84\xA2"},
              {"a\x81z", "a\xEF\xBF\xBDz"}};  // unassigned: the replacement character
  for (const Row& r : rows) EXPECT_EQ(Utf8FromAnsi(r.ansi), r.utf8) << r.ansi;
}

}  // namespace
