// Messages registered by name, and the help engine this platform lacks
// (tests can stand one in).
#include <string>
#include <vector>

#include "platform/kernel/ansi.h"
#include "platform/layer.h"
#include "platform/user/api.h"
#include "platform/user/registered.h"
#include "platform/seams.h"

namespace win16 {
namespace registered {
namespace {

// The platform hands out registered numbers from 0xC000 up.
constexpr UINT kFirst = 0xC000;

State& state() { return layer().registered; }

}  // namespace
}  // namespace registered

UINT RegisterWindowMessage(LPCSTR name) {
  auto& s = registered::state();
  if (seams::Fails(seams::Call::RegisterWindowMessage) || !name || !*name) return 0;
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (ansi::CompareNoCase(s.names[i].c_str(), name) == 0) return static_cast<UINT>(registered::kFirst + i);
  }
  if (s.names.size() >= 0x3FFF) return 0;
  s.names.emplace_back(name);
  return static_cast<UINT>(registered::kFirst + s.names.size() - 1);
}

// There is no help engine on this platform: every request fails, as when
// the engine cannot start, unless a test stands one in.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
  seams::Seams* s = seams::Current();
  return s ? s->WinHelp(hwnd, helpFile, command, data) : FALSE;
}

}  // namespace win16
