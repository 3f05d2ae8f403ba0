#include "platform/kernel/profile_failure.h"

#include <cerrno>
#include <cstring>

#include "platform/kernel/settings_dir.h"

namespace win16::profile {

std::string WhyNotWritten(const char* file, int error) {
  const auto path = settings::ResolveProfilePath(file);
  if (!path) {
    if (file && *file && !std::strchr(file, '/')) {
      return "there is no home folder to keep them in (HOME is not set, and this user has none)";
    }
    return "the settings file has no name";
  }
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "the disk that holds " + path->directory + " is full";
    case EROFS:
      return path->directory + " is on a disk that can only be read";
    case EACCES:
    case EPERM:
      return "this user may not write " + path->full;
    case EEXIST:
    case ENOTDIR:
      return path->directory + " is not a folder";
    case ENOENT:
      return "the folder " + path->directory + " does not exist";
    case 0:
      return path->full + " could not be written";
    default:
      return path->full + " could not be written (" + std::strerror(error) + ")";
  }
}

}  // namespace win16::profile
