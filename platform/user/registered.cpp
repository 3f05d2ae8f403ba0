// Messages registered by name, and the way to the help engine.
#include <string>
#include <vector>

#include "platform/kernel/ansi.h"
#include "platform/layer.h"
#include "platform/user/api.h"
#include "platform/user/help.h"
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

// The layer's help engine (help.cpp), unless a test stands in for it.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
  if (seams::Seams* s = seams::Current()) {
    if (const auto answer = s->WinHelp(hwnd, helpFile, command, data)) return *answer;
  }
  return help::Engine(hwnd, helpFile, command, data);
}

}  // namespace win16
