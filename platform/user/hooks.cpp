// Message-filter hooks: a chain, newest first. Each hook gets the next one's
// address from SetWindowsHook and passes messages on through DefHookProc.
#include <algorithm>
#include <vector>

#include "platform/user/api.h"
#include "platform/layer.h"
#include "platform/user/hooks.h"

namespace win16 {
namespace hooks {
namespace {

std::vector<HOOKPROC>& chain() { return layer().hooks.chain; }

}  // namespace

}  // namespace hooks

HHOOK SetWindowsHook(INT idHook, HOOKPROC proc) {
  if (idHook != WH_MSGFILTER || !proc) return nullptr;
  auto& c = hooks::chain();
  const HHOOK previous = c.empty() ? nullptr : c.front();
  c.insert(c.begin(), proc);
  return previous;
}

BOOL UnhookWindowsHook(INT idHook, HOOKPROC proc) {
  auto& c = hooks::chain();
  const auto it = std::find(c.begin(), c.end(), proc);
  if (idHook != WH_MSGFILTER || it == c.end()) return FALSE;
  c.erase(it);
  return TRUE;
}

LRESULT DefHookProc(INT code, WPARAM wParam, LPARAM lParam, HHOOK* next) {
  if (!next || !*next) return 0;
  return (*next)(code, wParam, lParam);
}

BOOL CallMsgFilter(MSG* msg, INT code) {
  const auto& c = hooks::chain();
  if (c.empty() || !msg) return FALSE;
  return c.front()(code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}

}  // namespace win16
