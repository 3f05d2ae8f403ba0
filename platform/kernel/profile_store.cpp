// Profile (INI) files. Every call reads the file anew, so what one process
// writes is what the next read sees. Writers edit under a lock and replace the
// whole file with one rename; readers need no lock because of that.
#include "platform/kernel/profile_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/profile_text.h"
#include "platform/kernel/settings_dir.h"

namespace win16::profile {
namespace {

// The value text of a key, up to a NUL byte if the file holds one, since the
// caller sees a C string; nothing when the file, section or key is missing.
std::optional<std::string> ReadValue(const char* section, const char* key, const char* file) {
  const auto path = settings::ResolveProfilePath(file);
  if (!path) return std::nullopt;
  const files::Contents contents = files::ReadWhole(path->full, kMaxFileBytes);
  if (contents.state != files::Contents::State::Present) return std::nullopt;
  const auto value = FindValue(contents.bytes, TrimBlanks(section), TrimBlanks(key));
  if (!value) return std::nullopt;
  return std::string(value->substr(0, value->find('\0')));
}

// Decimal digits after blanks and an optional sign, wrapping in 16 bits as
// the platform's integers do.
uint16_t ParseDecimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint32_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = (v * 10u + static_cast<uint32_t>(s[i] - '0')) & 0xFFFFu;
  }
  if (negative) v = (0x10000u - v) & 0xFFFFu;
  return static_cast<uint16_t>(v);
}

using Edit = std::function<std::string(std::string_view)>;

// Read, edit and replace under the writers' lock. A removal from a file that
// does not exist has nothing to do and creates nothing.
// A file that a link stands for is edited in the link's target, beside it,
// so the link stays a link; the file keeps its mode and its owner.
bool ApplyEdit(const settings::ProfilePath& given, bool removes, const Edit& edit) {
  using State = files::Contents::State;
  if (removes && files::ReadWhole(given.full, 0).state == State::Missing) return true;
  if (given.inSettings && !settings::MakeDirectories(given.directory)) return false;
  const auto path = files::FollowLinks(given);
  if (!path) return false;
  const auto lock = files::WriterLock::Acquire(*path);
  if (!lock) return false;
  files::RemoveStaleTemporaries(*path);

  const files::Contents old = files::ReadWhole(path->full, kMaxFileBytes);
  if (old.state == State::Unreadable || old.cut) return false;
  const bool exists = old.state == State::Present;
  if (!exists && removes) return true;
  if (exists && !files::MayChange(path->full, old)) return false;
  const std::string updated = edit(old.bytes);
  if (exists && updated == old.bytes) return true;
  // A new file holds the scrambled password, so only its owner may read it.
  files::Ownership who;
  if (exists) {
    who.mode = old.mode;
    if (old.owner != geteuid() || old.group != getegid()) who.owner = {old.owner, old.group};
  }
  return files::ReplaceWhole(*path, updated, who);
}

}  // namespace

bool Readable(const char* file) {
  const auto path = settings::ResolveProfilePath(file);
  if (!path) return true;  // no settings folder: nothing is stored
  return files::ReadWhole(path->full, 0).state != files::Contents::State::Unreadable;  // opened, not read
}

uint16_t ReadInt(const char* section, const char* key, int16_t fallback, const char* file) {
  if (!section || !key) return static_cast<uint16_t>(fallback);
  const auto value = ReadValue(section, key, file);
  return value ? ParseDecimal(*value) : static_cast<uint16_t>(fallback);
}

int16_t ReadString(const char* section, const char* key, const char* fallback, char* buf,
                   int16_t cbBuf, const char* file) {
  if (!buf || cbBuf <= 0) return 0;
  buf[0] = '\0';
  if (!section || !key) return 0;
  const auto value = ReadValue(section, key, file);
  const std::string_view text =
      value ? std::string_view(*value) : std::string_view(fallback ? fallback : "");
  const size_t n = std::min(text.size(), static_cast<size_t>(cbBuf - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int16_t>(n);
}

bool Write(const char* section, const char* key, const char* value, const char* file) {
  if (!section) return false;
  const auto path = settings::ResolveProfilePath(file);
  if (!path) return false;
  const std::string sec(TrimBlanks(section));
  if (!WritableSection(sec)) return false;

  if (!key) {
    return ApplyEdit(*path, true, [&](std::string_view text) { return RemoveSection(text, sec); });
  }
  const std::string k(TrimBlanks(key));
  if (!WritableKey(k)) return false;
  if (!value) {
    return ApplyEdit(*path, true, [&](std::string_view text) { return RemoveKey(text, sec, k); });
  }
  const std::string v(value);
  if (!WritableValue(v)) return false;
  return ApplyEdit(*path, false, [&](std::string_view text) { return SetValue(text, sec, k, v); });
}

}  // namespace win16::profile
