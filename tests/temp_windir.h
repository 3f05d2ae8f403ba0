// A settings directory of the test's own, removed afterwards, so no test
// reads or writes the user's settings.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Makes a fresh directory and points the process-wide MARVISTO_WINDIR at it until destruction, so
// two live instances would overwrite each other's setting.
class TempWindir {
 public:
  TempWindir() {
    char tmpl[] = "/tmp/marvisto-test-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array.
    dir_ = mkdtemp(tmpl);
    setenv("MARVISTO_WINDIR", dir_.c_str(), 1);
  }
  ~TempWindir() {
    unsetenv("MARVISTO_WINDIR");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempWindir(const TempWindir&) = delete;
  TempWindir& operator=(const TempWindir&) = delete;

  std::string Path(const std::string& name = "control.ini") const { return dir_ + "/" + name; }
  void Write(const std::string& text, const std::string& name = "control.ini") const {
    // Replaces the whole file; the temporary stream closes it within this statement.
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name = "control.ini") const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::string dir_;
};
