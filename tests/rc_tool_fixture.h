// Runs the built resource tool (MARVISTO_RC_TOOL, set by the build) in a
// scratch folder of the test's own, keeping its standard error.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rc_tool {

namespace fs = std::filesystem;

// A path as one word of a shell command, quotes inside it included.
inline std::string Quote(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marvisto_tool_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool; gives its exit code and leaves its stderr in err_.
  int Run(const std::string& args) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = Quote(MARVISTO_RC_TOOL) + " " + args + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    err_ = ReadFile(err);
    fs::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Files the tool left in the folder, apart from the given ones.
  std::vector<std::string> Leftovers(const std::vector<fs::path>& expected) const {
    std::vector<std::string> extra;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      bool known = false;
      for (const fs::path& p : expected) known = known || entry.path() == p;
      if (!known) extra.push_back(entry.path().filename().string());
    }
    return extra;
  }

  fs::path dir_;
  std::string err_;
};

}  // namespace rc_tool
