// Internal: the profile functions over plain C++ types. They live apart from
// win16.h, whose names clash with the C library's, so that their
// implementation can use the standard library and POSIX freely.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win16::profile {

// A settings file is read as far as its first 16 MiB; what lies beyond is not
// read, and a file that holds more is never written, so its rest is not lost.
inline constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// The key's value as a decimal number wrapped to 16 bits; `fallback` when the
// file, the section or the key is missing.
uint16_t ReadInt(const char* section, const char* key, int16_t fallback, const char* file);

// The key's value (or `fallback`, null meaning "") cut to cbBuf - 1 characters
// and a NUL; the count copied.
int16_t ReadString(const char* section, const char* key, const char* fallback, char* buf,
                   int16_t cbBuf, const char* file);

// False when the file is there but cannot be read now (no permission, no
// descriptor left, not a plain file); a missing file reads as empty.
bool Readable(const char* file);

// Sets the key; a null value removes the key, a null key the whole section.
bool Write(const char* section, const char* key, const char* value, const char* file);

}  // namespace win16::profile
