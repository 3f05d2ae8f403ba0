// Procedure instances and exported entry points. The layer calls the
// program's procedures directly, so an instance is the procedure itself.
#include "platform/kernel/procinst.h"

#include <cstring>

#include "platform/win16.h"

namespace win16 {
namespace procinst {
namespace {

struct State {
  bool penExtension = false;
  FARPROC registerPenApp = nullptr;
};

State& state() {
  static State s;
  return s;
}

// The module handle that stands for the pen extension when a test installs one.
constexpr HMODULE kPenModule = 0x7E57;

}  // namespace

void SetPenExtension(FARPROC registerPenApp) {
  state().penExtension = registerPenApp != nullptr;
  state().registerPenApp = registerPenApp;
}

HMODULE PenModule() { return state().penExtension ? kPenModule : 0; }

void Reset() { state() = State{}; }

}  // namespace procinst

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == 0 || module != procinst::PenModule() || !name) return nullptr;
  return std::strcmp(name, "RegisterPenApp") == 0 ? procinst::state().registerPenApp : nullptr;
}

}  // namespace win16
