// LoadString over the program's compiled string table, and the look-up under it.
#include "platform/kernel/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace {

constexpr char kSentinel = '#';
constexpr win16::HINSTANCE kInstance = 1;

struct ProgramString {
  win16::UINT id;
  const char* text;
  win16::INT size;  // the buffer the saver loads it into
};

constexpr ProgramString kProgramStrings[] = {
    {1000, "PWProtected", 22},
    {1001, "control.ini", 13},
    {1002, "ScreenSaver", 22},
    {1003, "Password", 16},
    {1004, "The values for New Password and Retype New Password do not match.\n\nTry again.", 255},
    {1005, "Change Password", 30},
    {1006,
     "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try "
     "again.",
     255},
    {1007, "ScreenSaver.Marvisto", 40},
    {1008,
     "Not enough memory to start Help.\n\nQuit one or more applications to increase available "
     "memory, and then try again.",
     255},
    {1009, "control.hlp", 13},
};

// A buffer of `size` bytes followed by guard bytes, all preset to a sentinel.
struct GuardedBuffer {
  explicit GuardedBuffer(size_t size) : size_(size), bytes_(size + 16, kSentinel) {}
  char* data() { return bytes_.data(); }
  std::string text() const { return std::string(bytes_.data()); }
  bool GuardIntact() const {
    for (size_t i = size_; i < bytes_.size(); ++i) {
      if (bytes_[i] != kSentinel) return false;
    }
    return true;
  }
  bool Untouched() const {
    for (char c : bytes_) {
      if (c != kSentinel) return false;
    }
    return true;
  }

 private:
  size_t size_;
  std::vector<char> bytes_;
};

TEST(LoadString, EveryProgramStringArrivesWholeInItsOwnBuffer) {
  for (const ProgramString& row : kProgramStrings) {
    SCOPED_TRACE(row.id);
    GuardedBuffer buf(static_cast<size_t>(row.size));
    const win16::INT n = win16::LoadString(kInstance, row.id, buf.data(), row.size);
    EXPECT_EQ(buf.text(), row.text);
    EXPECT_EQ(n, static_cast<win16::INT>(std::strlen(row.text)));
    EXPECT_TRUE(buf.GuardIntact());
  }
}

TEST(LoadString, CutsToOneLessThanTheBufferAndTerminates) {
  const std::string full = "ScreenSaver.Marvisto";  // string 1007, 20 bytes
  struct Row {
    win16::INT size;
    const char* expected;
  };
  const Row rows[] = {
      {1, ""},
      {2, "S"},
      {5, "Scre"},
      {20, "ScreenSaver.Marvist"},
      {21, "ScreenSaver.Marvisto"},
      {40, "ScreenSaver.Marvisto"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    GuardedBuffer buf(static_cast<size_t>(row.size));
    const win16::INT n = win16::LoadString(kInstance, 1007, buf.data(), row.size);
    EXPECT_EQ(buf.text(), row.expected);
    EXPECT_EQ(n, static_cast<win16::INT>(std::strlen(row.expected)));
    EXPECT_TRUE(buf.GuardIntact()) << "wrote past the buffer";
  }
}

TEST(LoadString, NothingToCopyGivesZero) {
  for (const win16::UINT id : {0u, 1u, 999u, 1010u, 2000u, 65535u}) {
    SCOPED_TRACE(id);
    GuardedBuffer buf(16);
    EXPECT_EQ(win16::LoadString(kInstance, id, buf.data(), 16), 0);
    EXPECT_EQ(buf.data()[0], '\0') << "a missing string leaves the buffer empty";
    EXPECT_EQ(buf.data()[1], kSentinel);
  }
  for (const win16::INT size : {0, -1, -32768}) {
    SCOPED_TRACE(size);
    GuardedBuffer buf(0);
    EXPECT_EQ(win16::LoadString(kInstance, 1000, buf.data(), size), 0);
    EXPECT_TRUE(buf.Untouched());
  }
  EXPECT_EQ(win16::LoadString(kInstance, 1000, nullptr, 22), 0);
}

TEST(LoadString, AnyInstanceNamesTheOneModule) {
  for (const win16::HINSTANCE instance : {0, 1, 7, 0xFFFF}) {
    SCOPED_TRACE(instance);
    std::array<char, 16> buf{};
    EXPECT_EQ(win16::LoadString(instance, 1003, buf.data(), 16), 8);
    EXPECT_STREQ(buf.data(), "Password");
  }
}

TEST(ModuleResources, StringTableIsSortedAndCounted) {
  const win16::res::ResourceTables& tables = win16::res::kModuleResources;
  ASSERT_EQ(tables.string_count, std::size(kProgramStrings));
  for (size_t i = 0; i < tables.string_count; ++i) {
    const win16::res::StringResource& s = tables.strings[i];
    SCOPED_TRACE(s.id);
    if (i > 0) {
      EXPECT_LT(tables.strings[i - 1].id, s.id);
    }
    EXPECT_EQ(s.length, std::strlen(s.text));
    EXPECT_EQ(win16::res::FindString(s.id), &s);
  }
}

TEST(FindString, BisectsAnySortedTable) {
  using win16::res::StringResource;
  const StringResource strings[] = {
      {0, 4, "zero"}, {5, 4, "five"}, {6, 3, "six"}, {100, 7, "hundred"}, {65535, 3, "top"},
  };
  const win16::res::ResourceTables tables{.strings = strings, .string_count = std::size(strings)};
  for (const StringResource& s : strings) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(win16::res::FindString(tables, s.id), &s);
  }
  for (const uint16_t absent : {1, 4, 7, 99, 101, 65534}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(win16::res::FindString(tables, absent), nullptr);
  }
  const win16::res::ResourceTables empty{};
  EXPECT_EQ(win16::res::FindString(empty, 0), nullptr);
  EXPECT_EQ(win16::res::FindString(empty, 65535), nullptr);
}

}  // namespace
