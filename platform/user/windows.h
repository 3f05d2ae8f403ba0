// Internal: the window table, for the other parts of USER.
#pragma once

#include <string>
#include <vector>

#include "platform/win16.h"

namespace win16::windows {

struct Window {
  HWND handle = 0;
  WNDPROC proc = nullptr;
  ATOM classAtom = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = 0;  // child windows only
  HWND owner = 0;   // pop-ups only
  HINSTANCE instance = 0;
  RECT rect{};      // screen coordinates
  std::string text;
};

// The live window with this handle, or nullptr.
Window* Find(HWND hwnd);
// True when `hwnd` is `ancestor` or lies below it in the parent chain.
bool IsSelfOrDescendant(HWND hwnd, HWND ancestor);
void Reset();

}  // namespace win16::windows
