// What reading and writing a profile file costs in memory, counted by this
// program's own allocator: the file's bytes (at most the read limit) and a
// small constant, however many lines they hold.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/kernel/profile_store.h"
#include "platform/win16.h"
#include "tests/table.h"
#include "tests/temp_windir.h"

namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const size_t live = g_live += malloc_usable_size(p);
  for (size_t peak = g_peak; live > peak && !g_peak.compare_exchange_weak(peak, live);) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

// The most that was held at once while `call` ran, beyond what was held before.
template <class Call>
size_t PeakDuring(Call call) {
  const size_t before = g_live;
  g_peak = before;
  call();
  return g_peak - before;
}

}  // namespace

void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Counted(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return Counted(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace {

constexpr const char* kApp = "ScreenSaver.Marvisto";
constexpr size_t kLimit = win16::profile::kMaxFileBytes;
// What a call may hold besides the file's text: buffers, names, paths.
constexpr size_t kConstant = 64 * 1024;

struct FileRow {
  const char* name;
  std::string line;  // repeated to make the file
  size_t bytes;      // about this many
};

const FileRow kFiles[] = {
    {"blank lines within the limit", "\n", kLimit / 2},
    {"blank lines past the limit", "\n", kLimit + kLimit / 8},
    {"CR LF blank lines within the limit", "\r\n", kLimit / 2},
    {"comment lines past the limit", ";\n", kLimit + kLimit / 8},
};

class ProfileMemory : public ::testing::TestWithParam<FileRow> {
 protected:
  void SetUp() override {
    const FileRow& row = GetParam();
    std::string text = "[ScreenSaver.Marvisto]\nSpeed=7\n";
    text.reserve(row.bytes + 64);
    while (text.size() < row.bytes) text += row.line;
    windir_.Write(text);
    size_ = text.size();
  }

  TempWindir windir_;
  size_t size_ = 0;
};

TEST_P(ProfileMemory, ReadingCostsTheFileAndAConstant) {
  UINT speed = 0;
  char host[255];
  const size_t peak = PeakDuring([&] {
    speed = GetPrivateProfileInt(kApp, "Speed", 5, "control.ini");
    GetPrivateProfileString(kApp, "QuoteHost", "none", host, sizeof host, "control.ini");
  });
  EXPECT_EQ(speed, 7u);
  EXPECT_STREQ(host, "none");
  EXPECT_LE(peak, std::min(size_, kLimit) + kConstant) << "a file of " << size_ << " bytes";
}

TEST_P(ProfileMemory, WritingCostsTheOldTextTheNewAndAConstant) {
  BOOL written = FALSE;
  const size_t peak = PeakDuring([&] { written = WritePrivateProfileString(kApp, "Speed", "9", "control.ini"); });
  // A file past the limit is never written: its rest would be lost.
  EXPECT_EQ(written, size_ <= kLimit ? TRUE : FALSE);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, "control.ini"), size_ <= kLimit ? 9u : 7u);
  EXPECT_LE(peak, 2 * std::min(size_, kLimit) + kConstant) << "a file of " << size_ << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileMemory, ::testing::ValuesIn(kFiles), ByName());

}  // namespace
