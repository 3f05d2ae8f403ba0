// Look-up in the compiled resource tables, and LoadString.
#include "platform/kernel/resources.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/kernel/api.h"

namespace win16 {
namespace res {
namespace {

// Every table is sorted by id (the resource compiler sees to it), so bisect.
template <typename Resource>
const Resource* Bisect(const Resource* begin, size_t count, uint16_t id) {
  if (!begin) return nullptr;
  const Resource* end = begin + count;
  const Resource* it = std::lower_bound(
      begin, end, id, [](const Resource& r, uint16_t wanted) { return r.id < wanted; });
  return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace

const StringResource* FindString(const ResourceTables& tables, uint16_t id) {
  return Bisect(tables.strings, tables.string_count, id);
}

const DialogResource* FindDialog(const ResourceTables& tables, uint16_t id) {
  return Bisect(tables.dialogs, tables.dialog_count, id);
}

const IconResource* FindIcon(const ResourceTables& tables, uint16_t id) {
  return Bisect(tables.icons, tables.icon_count, id);
}

const StringResource* FindString(uint16_t id) { return FindString(kModuleResources, id); }
const DialogResource* FindDialog(uint16_t id) { return FindDialog(kModuleResources, id); }
const IconResource* FindIcon(uint16_t id) { return FindIcon(kModuleResources, id); }

const HelpFileResource* FindHelpFile(const char* name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < kModuleHelpFileCount; ++i) {
    if (strcasecmp(kModuleHelpFiles[i].name, name) == 0) return &kModuleHelpFiles[i];
  }
  return nullptr;
}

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
