// MessageBox. Every box is recorded (owner, text, caption, style). Until the
// dialog manager exists, the headless and only backend answers at once with
// the box's first button, as a user who presses Enter would.
#include "platform/user/messagebox.h"

namespace win16 {
namespace messagebox {

std::vector<testing::MessageBoxRecord>& Log() {
  static std::vector<testing::MessageBoxRecord> log;
  return log;
}

}  // namespace messagebox

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  messagebox::Log().push_back({owner, text ? text : "", caption ? caption : "Error", type});
  return IDOK;
}

}  // namespace win16
