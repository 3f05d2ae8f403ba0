// Profile (INI) files: the platform's entry points. The work is done in
// profile_store.cpp, away from this header's names.
#include "platform/kernel/api.h"
#include "platform/kernel/profile_store.h"

namespace win16 {

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT nDefault, LPCSTR file) {
  return profile::ReadInt(section, key, nDefault, file);
}

INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR lpDefault, LPSTR buf, INT cbBuf,
                            LPCSTR file) {
  return profile::ReadString(section, key, lpDefault, buf, cbBuf, file);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  return profile::Write(section, key, value, file) ? TRUE : FALSE;
}

}  // namespace win16
