#include "platform/crt/protection.h"

#include "platform/kernel/profile_store.h"

namespace win16::crt {

Protection RunProtection(HINSTANCE instance, LPCSTR cmdLine) {
  Protection p;
  if (!cmdLine) return p;
  if (lstrcmpi(cmdLine, "/s") != 0 && lstrcmpi(cmdLine, "-s") != 0 && lstrcmpi(cmdLine, "s") != 0) return p;
  char section[40];
  char key[22];
  char file[13];
  char passwordSection[22];
  char passwordKey[16];
  if (LoadString(instance, 1007, section, sizeof section) == 0 || LoadString(instance, 1000, key, sizeof key) == 0 ||
      LoadString(instance, 1001, file, sizeof file) == 0 ||
      LoadString(instance, 1002, passwordSection, sizeof passwordSection) == 0 ||
      LoadString(instance, 1003, passwordKey, sizeof passwordKey) == 0)
    return p;
  // Each read opens the file anew: it must be readable before and after
  // both, or a value may be a default that stands for a failed open.
  if (!profile::Readable(file)) {
    p.kind = Protection::Kind::Unreadable;
    return p;
  }
  const bool on = GetPrivateProfileInt(section, key, 0, file) != 0;
  char stored[21];
  GetPrivateProfileString(passwordSection, passwordKey, "", stored, sizeof stored, file);
  if (!profile::Readable(file)) {
    p.kind = Protection::Kind::Unreadable;
  } else if (on) {
    p.kind = Protection::Kind::On;
    p.password = stored;
  }
  _fmemset(stored, 0, sizeof stored);
  return p;
}

bool ProtectedRun(HINSTANCE instance, LPCSTR cmdLine) {
  return RunProtection(instance, cmdLine).kind == Protection::Kind::On;
}

}  // namespace win16::crt
