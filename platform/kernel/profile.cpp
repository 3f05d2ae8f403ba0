// Profile (INI) files: the platform's entry points. The work is done in
// profile_store.cpp, away from this header's names.
#include <cerrno>
#include <cstring>

#include "platform/kernel/api.h"
#include "platform/kernel/profile_failure.h"
#include "platform/kernel/profile_store.h"
#include "platform/layer.h"

namespace win16 {

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT nDefault, LPCSTR file) {
  return profile::ReadInt(section, key, nDefault, file);
}

INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR lpDefault, LPSTR buf, INT cbBuf,
                            LPCSTR file) {
  return profile::ReadString(section, key, lpDefault, buf, cbBuf, file);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  // The failing call's errno survives the clean-up behind it: closing and
  // removing what was opened succeed, and a call that succeeds leaves errno.
  errno = 0;
  const bool written = profile::Write(section, key, value, file);
  layer().profileWrite.why = written ? std::string() : profile::WhyNotWritten(file, errno);
  return written ? TRUE : FALSE;
}

INT GetProfileWriteError(LPSTR buf, INT cbBuf) {
  if (!buf || cbBuf <= 0) return 0;
  const std::string& why = layer().profileWrite.why;
  const size_t n = why.size() < static_cast<size_t>(cbBuf - 1) ? why.size() : static_cast<size_t>(cbBuf - 1);
  std::memcpy(buf, why.data(), n);
  buf[n] = '\0';
  return static_cast<INT>(n);
}

}  // namespace win16
