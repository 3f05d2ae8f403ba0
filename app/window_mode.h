// Window mode, which shows a run in a window another program
// made (a screen-saver framework's, or its preview's): "-window-id ID" or
// "-root" (also with two dashes, as such frameworks pass them). The
// start-up recognises these forms ahead of WINMAIN and hands it the run
// argument, so the program's own dispatch of its one argument stays as it
// is. A window-mode copy is no run of the one-run rule and has no guardian:
// the host owns input and locking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/backend/backend.h"

namespace marvisto::app {

struct WindowMode {
  backend::HostWindow host;
  std::string problem;  // not empty: the form was meant but cannot be used
};

// A window number as X prints them: hex with 0x, else decimal; nothing for
// anything else, 0 or a number past 32 bits.
std::optional<uint32_t> ParseWindowId(const char* text);

// The window mode the command line asks for, or nothing: "-root",
// "-window-id ID", or both in either order. "-window-id" names the window;
// "-root" alone is the window that `xscreensaverWindow`
// ($XSCREENSAVER_WINDOW) names when it is set and a window number, else the
// root window.
std::optional<WindowMode> RecogniseWindowMode(int argc, const char* const* argv, const char* xscreensaverWindow);

}  // namespace marvisto::app
