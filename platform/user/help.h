// Internal: the layer's help engine. WinHelp with HELP_CONTEXT opens the
// help window, a dialog of the layer's look that shows one topic of a help
// file compiled into the program, in a text view that scrolls; HELP_QUIT
// closes it. One help window at a time: a second request shows its topic in
// the window already open.
#pragma once

#include <map>
#include <string>

#include "platform/user/help_text.h"
#include "platform/win16.h"

namespace win16::help {

inline constexpr INT kTextId = 100;  // the text view inside the help window

// What a text view shows and how far it is scrolled, in its pixels.
struct View {
  Topic topic;
  int scroll = 0;
  HFONT font = 0;  // the dialog's, as WM_SETFONT gave it
  HFONT bold = 0;  // headings: that font, bold
};

struct State {
  HWND window = 0;  // the help window, while it is open
  std::map<HWND, View> views;
};

// WinHelp as the platform answers it when no test stands in.
BOOL Engine(HWND hwnd, LPCSTR file, UINT command, DWORD data);

// For tests: the help window (0 when none), and its view's text in reading
// order, a block a line, and how far it is scrolled out of how far it can be.
HWND Window();
std::string ShownText();
int Scroll();
int MaxScroll();

}  // namespace win16::help
