// Internal: the window table, for the other parts of USER.
#pragma once

#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/win16.h"

namespace win16::windows {

struct Window {
  HWND handle = 0;
  WNDPROC proc = nullptr;
  ATOM classAtom = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = 0;  // child windows only
  INT id = 0;       // child windows: the control id given as the menu
  HWND owner = 0;   // pop-ups only
  HINSTANCE instance = 0;
  RECT rect{};      // screen coordinates, frame and caption included
  std::string text;
  uint32_t serial = 0;  // creation order: the order of a dialog's controls
  bool needsPaint = false;
  bool needsErase = false;
  bool needsFrame = false;  // caption and border to be drawn again
  std::shared_ptr<gdi::Surface> surface;  // top-level windows: the framebuffer they and their children draw in
};

// The live window with this handle, or nullptr.
Window* Find(HWND hwnd);
// The client area in screen coordinates: the window less its caption and border.
RECT ClientScreenRect(const Window& w);
// The child windows of `parent` in creation order.
std::vector<HWND> Children(HWND parent);
// Top-level windows, front first.
const std::vector<HWND>& ZOrder();
void BringToTop(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
// Visible and enabled all the way up to its top-level window.
bool IsShown(HWND hwnd);
bool IsEnabledChain(HWND hwnd);
// Every live window, for the loop's search of windows to paint.
std::vector<HWND> All();
// True when `hwnd` is `ancestor` or lies below it in the parent chain.
bool IsSelfOrDescendant(HWND hwnd, HWND ancestor);

// The registered classes and every window, with their order on the screen.
struct Class {
  std::string name;
  WNDCLASS wc{};
};

struct Table {
  std::vector<Class> classes;  // atom = index + 1
  std::map<HWND, Window> windows;
  std::vector<HWND> zorder;    // top-level windows, front first
  HWND lastHandle = 0;
  uint32_t serial = 0;
  bool systemClasses = false;
};

}  // namespace win16::windows
