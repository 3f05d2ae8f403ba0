// Messages registered by name, and the help engine this platform lacks
// (tests can make one present).
#include <string>
#include <vector>

#include "platform/kernel/ansi.h"
#include "platform/user/api.h"
#include "platform/user/registered.h"

namespace win16 {
namespace registered {
namespace {

// The platform hands out registered numbers from 0xC000 up.
constexpr UINT kFirst = 0xC000;

struct State {
  std::vector<std::string> names;
  bool fail = false;
  bool helpEngine = false;
  std::vector<testing::HelpRecord> helpLog;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void SetFailure(bool fail) { state().fail = fail; }
void SetHelpEngine(bool present) { state().helpEngine = present; }
std::vector<testing::HelpRecord>& HelpLog() { return state().helpLog; }
void Reset() { state() = State{}; }

}  // namespace registered

UINT RegisterWindowMessage(LPCSTR name) {
  auto& s = registered::state();
  if (s.fail || !name || !*name) return 0;
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (ansi::CompareNoCase(s.names[i].c_str(), name) == 0) return static_cast<UINT>(registered::kFirst + i);
  }
  if (s.names.size() >= 0x3FFF) return 0;
  s.names.emplace_back(name);
  return static_cast<UINT>(registered::kFirst + s.names.size() - 1);
}

// There is no help engine on this platform: every request fails, as when
// the engine cannot start, unless a test has made one present.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
  auto& s = registered::state();
  s.helpLog.push_back({hwnd, helpFile ? helpFile : "", command, data});
  return s.helpEngine ? TRUE : FALSE;
}

}  // namespace win16
