// String resources: look-up in the compiled tables, and LoadString.
#include "platform/kernel/resources.h"

#include <algorithm>
#include <cstring>

#include "platform/win16.h"

namespace win16 {
namespace res {

const StringResource* FindString(const ResourceTables& tables, uint16_t id) {
  const StringResource* begin = tables.strings;
  const StringResource* end = begin + tables.string_count;
  const StringResource* it = std::lower_bound(
      begin, end, id, [](const StringResource& s, uint16_t wanted) { return s.id < wanted; });
  return (it != end && it->id == id) ? it : nullptr;
}

const StringResource* FindString(uint16_t id) { return FindString(kModuleResources, id); }

}  // namespace res

// There is one module, so the instance names nothing more than it.
INT LoadString(HINSTANCE, UINT id, LPSTR buf, INT cbBuf) {
  if (!buf || cbBuf <= 0) return 0;
  const res::StringResource* s = res::FindString(id);
  const size_t count = s ? std::min<size_t>(s->length, static_cast<size_t>(cbBuf - 1)) : 0;
  if (count > 0) std::memcpy(buf, s->text, count);
  buf[count] = '\0';
  return static_cast<INT>(count);
}

}  // namespace win16
