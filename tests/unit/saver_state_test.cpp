// The reset of the saver's globals between cases: every global of the saver
// is in a list of its module's header, and the reset gives each one back the
// value a new process starts with.
#include "tests/saver_state.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/table.h"

namespace {

struct Global {
  const char* name;
  void* address;
  size_t size;
};

#define SAVER_GLOBAL_ROW(type, global, start) {#global, &global, sizeof global},
const Global kGlobals[] = {SAVER_GLOBALS(SAVER_GLOBAL_ROW)};
#undef SAVER_GLOBAL_ROW

// The bytes of every global as the program's own definitions start them,
// taken while the process starts, before any case has run.
const std::map<const void*, std::vector<unsigned char>> kAtProcessStart = [] {
  std::map<const void*, std::vector<unsigned char>> bytes;
  for (const Global& g : kGlobals) {
    const auto* p = static_cast<const unsigned char*>(g.address);
    bytes.emplace(g.address, std::vector<unsigned char>(p, p + g.size));
  }
  return bytes;
}();

class SaverGlobal : public ::testing::TestWithParam<Global> {};

TEST_P(SaverGlobal, IsResetToWhatTheProcessStartedWith) {
  const Global& g = GetParam();
  const std::vector<unsigned char>& start = kAtProcessStart.at(g.address);
  std::memset(g.address, 0x5A, g.size);
  ASSERT_NE(std::memcmp(g.address, start.data(), g.size), 0) << "the scribble changed nothing";
  ResetSaverState();
  EXPECT_EQ(std::memcmp(g.address, start.data(), g.size), 0);
}

INSTANTIATE_TEST_SUITE_P(SaverState, SaverGlobal, ::testing::ValuesIn(kGlobals), ByName());

// The writable data of the saver's objects, by name: what the program keeps
// from one moment to the next. Constants (read-only data, relocated tables)
// are not state, nor is the export table that the build makes from the
// module definition (a constant, which the sanitized build puts among the
// writable data).
std::vector<std::string> WritableData(const std::string& library) {
  const std::string command = "objdump -t -C '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::vector<std::string> names;
  char line[4096];
  bool generated = false;  // in the object of the export table
  while (fgets(line, sizeof line, pipe)) {
    // <object>:     file format <format>, then its symbols:
    // <value> <flags> <section>\t<size> <name>
    const std::string text(line);
    const size_t format = text.find(":     file format ");
    if (format != std::string::npos) {
      generated = text.rfind("marvisto_exports.", 0) == 0;
      continue;
    }
    if (generated) continue;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos || tab < 24 || text[23] != 'O') continue;
    const std::string left = text.substr(0, tab);
    const std::string section = left.substr(left.find_last_of(' ') + 1);
    const bool writable = (section.rfind(".bss", 0) == 0 || section.rfind(".data", 0) == 0) &&
                          section.rfind(".data.rel.ro", 0) != 0;
    if (!writable) continue;
    std::string name = text.substr(text.find(' ', tab) + 1);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    // What the sanitizers add beside each global.
    if (name.rfind("__asan", 0) == 0 || name.rfind("___asan", 0) == 0 ||
        name.rfind("__odr_asan", 0) == 0 || name.rfind("__ubsan", 0) == 0) {
      continue;
    }
    names.push_back(name);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

// A global written outside the lists (a plain definition, a file's static, a
// list that saver_state.h does not name) would keep what one case left in it
// for the next.
TEST(SaverState, EveryWritableGlobalOfTheSaverIsInTheLists) {
  std::set<std::string> listed;
  for (const Global& g : kGlobals) listed.insert(g.name);
  const std::vector<std::string> found = WritableData(MARVISTO_SAVER_LIBRARY);
  EXPECT_NE(std::find(found.begin(), found.end(), "szQuote"), found.end())
      << "the saver's objects were not read";
  for (const std::string& name : found) {
    EXPECT_TRUE(listed.count(name)) << name << " is a global of the saver that no list in saver_state.h holds";
  }
}

}  // namespace
