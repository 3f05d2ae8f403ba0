// marvisto_rc <input.rc> <output.cpp>: compiles a resource script into the C++
// tables the platform layer reads; files it names, such as icons and the
// header of ids it includes, are read from the script's own folder.
// marvisto_rc --def <input.def> <output.cpp> [--include <header>]...: turns a
// module-definition file into the module's name, description and export
// table; the headers are included so that every exported name is declared.
// A fault in the input is reported as "<file>:<line>: error: <message>", exits
// with 1 and leaves no output file, so a bad input can never build into the
// program.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include <vector>

#include "tools/rc/emit.h"
#include "tools/rc/module_def.h"
#include "tools/rc/parser.h"

namespace {

namespace fs = std::filesystem;
namespace rc = win16::rc;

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

// The command line, once checked.
struct Request {
  bool definition = false;
  std::string input;
  fs::path output;
  std::vector<std::string> includes;
};

// A header name goes inside #include "..." as it is.
bool IsIncludable(const std::string& header) {
  return !header.empty() && header.find_first_of("\"\n\r") == std::string::npos;
}

bool ReadRequest(int argc, char** argv, Request& request) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--def") {
    request.definition = true;
    args.erase(args.begin());
  }
  if (args.size() < 2) return false;
  request.input = args[0];
  request.output = args[1];
  if (!request.definition) return args.size() == 2;
  for (size_t i = 2; i < args.size(); i += 2) {
    if (args[i] != "--include" || i + 1 >= args.size() || !IsIncludable(args[i + 1])) return false;
    request.includes.push_back(args[i + 1]);
  }
  return true;
}

std::string Compile(const Request& request, const std::string& source) {
  const std::string sourceName = fs::path(request.input).filename().string();
  if (request.definition) {
    return rc::EmitExportsCpp(rc::ParseModuleDefinition(source), sourceName, request.includes);
  }
  // Files the script names are found beside it, wherever the build runs.
  const fs::path folder = fs::path(request.input).parent_path();
  const rc::FileReader readBeside = [&folder](const std::string& name, std::string& bytes,
                                               std::string& why) {
    if (ReadWholeFile(folder / name, bytes)) return true;
    why = std::strerror(errno);
    return false;
  };
  return rc::EmitCpp(rc::Parse(source, readBeside), sourceName);
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!ReadRequest(argc, argv, request)) {
    std::cerr << "usage: marvisto_rc <input.rc> <output.cpp>\n"
                 "       marvisto_rc --def <input.def> <output.cpp> [--include <header>]...\n";
    return kUsage;
  }
  const std::string& inputName = request.input;
  const fs::path& output = request.output;

  std::string source;
  if (!ReadWholeFile(inputName, source)) {
    std::cerr << inputName << ": error: cannot read: " << std::strerror(errno) << '\n';
    return Fail(output);
  }

  std::string cpp;
  try {
    cpp = Compile(request, source);
  } catch (const rc::Error& e) {
    // A fault in a header the script includes is that header's, found beside the script.
    const std::string file =
        e.file().empty() ? inputName : (fs::path(inputName).parent_path() / e.file()).string();
    std::cerr << file << ':' << e.line() << ": error: " << e.what() << '\n';
    return Fail(output);
  }

  std::string why;
  if (!WriteAtomically(output, cpp, why)) {
    std::cerr << output.string() << ": error: cannot write: " << why << '\n';
    return Fail(output);
  }
  return 0;
}
