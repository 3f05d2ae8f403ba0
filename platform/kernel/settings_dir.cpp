// Settings directory: resolved from the environment on every call, so a
// change of the variables is seen by the next profile call.
#include "platform/kernel/settings_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace win16::settings {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// The user database is asked only when HOME is unset or empty. getpwuid may return storage that a
// later call overwrites, so the path is copied out at once.
std::optional<std::string> HomeDirectory() {
  if (auto home = Variable("HOME")) return home;
  const passwd* pw = getpwuid(getuid());
  if (!pw || !pw->pw_dir || !*pw->pw_dir) return std::nullopt;
  return std::string(pw->pw_dir);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> SettingsDirectory() {
  if (auto dir = Variable("MARVISTO_WINDIR")) return dir;
  if (auto config = Variable("XDG_CONFIG_HOME")) return *config + "/marvisto";
  if (auto home = HomeDirectory()) return *home + "/.config/marvisto";
  return std::nullopt;
}

std::optional<ProfilePath> ResolveProfilePath(const char* name) {
  if (!name || !*name) return std::nullopt;
  const std::string_view given(name);
  const size_t slash = given.rfind('/');
  if (slash == std::string_view::npos) {
    auto dir = SettingsDirectory();
    if (!dir) return std::nullopt;
    return ProfilePath{*dir, std::string(given), *dir + "/" + std::string(given), true};
  }
  // A trailing '/' leaves no file name: in "/tmp/" the slash is at 4 and the size is 5.
  if (slash + 1 == given.size()) return std::nullopt;
  // For "/a.ini" the slash is at 0 and the part before it is empty, so the root stands in;
  // "/tmp/a.ini" gives "/tmp".
  const std::string dir = slash == 0 ? std::string("/") : std::string(given.substr(0, slash));
  return ProfilePath{dir, std::string(given.substr(slash + 1)), std::string(given), false};
}

bool MakeDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  if (IsDirectory(dir)) return true;
  // Each prefix that ends before a '/', then the whole path.
  for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    // For "/a//b" the prefixes are "/a", "/a/" and, with pos at npos, the whole path; the second
    // is skipped because it ends in '/'.
    const std::string prefix = dir.substr(0, pos);
    if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0700) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (pos == std::string::npos) break;
  }
  // EEXIST also comes from a plain file of that name, so success is judged by what the path is
  // now.
  return IsDirectory(dir);
}

}  // namespace win16::settings
