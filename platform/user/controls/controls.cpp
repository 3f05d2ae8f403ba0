// The system control classes.
#include "platform/user/controls/controls.h"

#include "platform/user/controls/common.h"

namespace win16::controls {

void RegisterSystemClasses() {
  struct ClassDef {
    const char* name;
    WNDPROC proc;
  };
  // Each control paints itself in WM_PAINT, so no class has a brush.
  const ClassDef classes[] = {{"BUTTON", ButtonProc}, {"EDIT", EditProc}, {"STATIC", StaticProc}};
  for (const ClassDef& c : classes) {
    WNDCLASS wc{};
    wc.lpfnWndProc = c.proc;
    wc.lpszClassName = c.name;
    RegisterClass(&wc);  // 0 when already registered, which is as good
  }
}

}  // namespace win16::controls
