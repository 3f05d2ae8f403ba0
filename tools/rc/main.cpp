// marvisto_rc <input.rc> <output.cpp>: compiles a resource script into the C++
// tables the platform layer reads; files it names, such as icons, are read
// from the script's own folder. A fault in the script is reported as
// "<file>:<line>: error: <message>", exits with 1 and leaves no output file, so
// a bad script can never build into the program.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "tools/rc/emit.h"
#include "tools/rc/parser.h"

namespace {

namespace fs = std::filesystem;
namespace rc = marvisto::rc;

constexpr int kFailure = 1;
constexpr int kUsage = 2;

bool ReadWholeFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
}

// Writes beside the target and renames over it, so the build never sees a
// half-written source.
bool WriteAtomically(const fs::path& path, const std::string& text, std::string& why) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      why = std::strerror(errno);
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    why = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// A stale output from an earlier run must not outlive a failed one.
int Fail(const fs::path& output) {
  std::error_code ignored;
  fs::remove(output, ignored);
  return kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: marvisto_rc <input.rc> <output.cpp>\n";
    return kUsage;
  }
  const std::string input_name = argv[1];
  const fs::path output = argv[2];

  std::string source;
  if (!ReadWholeFile(input_name, source)) {
    std::cerr << input_name << ": error: cannot read: " << std::strerror(errno) << '\n';
    return Fail(output);
  }

  std::string cpp;
  try {
    // Files the script names are found beside it, wherever the build runs.
    const fs::path folder = fs::path(input_name).parent_path();
    const rc::FileReader read_beside = [&folder](const std::string& name, std::string& bytes,
                                                 std::string& why) {
      if (ReadWholeFile(folder / name, bytes)) return true;
      why = std::strerror(errno);
      return false;
    };
    cpp = rc::EmitCpp(rc::Parse(source, read_beside), fs::path(input_name).filename().string());
  } catch (const rc::Error& e) {
    std::cerr << input_name << ':' << e.line() << ": error: " << e.what() << '\n';
    return Fail(output);
  }

  std::string why;
  if (!WriteAtomically(output, cpp, why)) {
    std::cerr << output.string() << ": error: cannot write: " << why << '\n';
    return Fail(output);
  }
  return 0;
}
