/*
 * Answers no to a null or different argument, or a name string that fails to load, before reading
 * the settings.
 */
#include "platform/crt/protection.h"

namespace win16::crt {

bool ProtectedRun(HINSTANCE instance, LPCSTR cmdLine) {
  if (!cmdLine) return false;
  if (lstrcmpi(cmdLine, "/s") != 0 && lstrcmpi(cmdLine, "-s") != 0 && lstrcmpi(cmdLine, "s") != 0) return false;
  char section[40];
  char key[22];
  char file[13];
  if (LoadString(instance, 1007, section, sizeof section) == 0 || LoadString(instance, 1000, key, sizeof key) == 0 ||
      LoadString(instance, 1001, file, sizeof file) == 0)
    return false;
  // A missing key reads as 0, so the run counts as unprotected.
  return GetPrivateProfileInt(section, key, 0, file) != 0;
}

}  // namespace win16::crt
