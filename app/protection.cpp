#include "app/protection.h"

#include "display/settings.h"
#include "platform/kernel/profile_store.h"
#include "shell/password.h"
#include "shell/skeleton.h"

namespace marvisto::app {

Protection RunProtection(HINSTANCE instance, LPCSTR cmdLine) {
  Protection p;
  if (!cmdLine || ChooseMode(cmdLine) != MODE_RUN) return p;
  // The names the settings are read with, as WINMAIN loads them for a run.
  hMainInstance = instance;
  LoadAppName();
  GetIniEntries();
  // Each read opens the file anew: it must be readable before and after
  // both, or a value may be a default that stands for a failed open.
  if (!win16::profile::Readable(szIniFile)) {
    p.kind = Protection::Kind::Unreadable;
    return p;
  }
  ReadRunProtection();
  if (!win16::profile::Readable(szIniFile)) {
    p.kind = Protection::Kind::Unreadable;
  } else if (bRunProtected) {
    p.kind = Protection::Kind::On;
    p.password = szRunPassword;
  }
  return p;
}

}  // namespace marvisto::app
