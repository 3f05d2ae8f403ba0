#include "app/information.h"

#include <cstring>

#ifndef MARVISTO_VERSION
#error "the build defines MARVISTO_VERSION from the project's version"
#endif

namespace marvisto::app {
namespace {

constexpr const char kHelp[] =
    "Usage: marvisto [/s | /c | ARGUMENT]\n"
    "       marvisto -window-id ID | -root\n"
    "       marvisto --help | --version\n"
    "\n"
    "A quotation screen saver: it fetches a web page, shows one of its list\n"
    "items at a time in a random colour at a random place, and shows the next\n"
    "item on every run.\n"
    "\n"
    "One argument selects the mode; letter case does not matter:\n"
    "  /s, -s, s      run the saver full-screen; a key, a click or a mouse\n"
    "                 movement ends it (after the password, when one is set)\n"
    "  /c, -c, c      open the configuration dialog, owned by the active window\n"
    "  anything else  open the configuration dialog on its own (no argument too)\n"
    "\n"
    "Window mode, for screen-saver frameworks and their previews (also with two\n"
    "dashes): the run is drawn in a window of another program's, at its size;\n"
    "it takes no input, grab or password (the host program owns them) and is no\n"
    "run of the one-run rule; SIGTERM, SIGINT or the window's end end it:\n"
    "  -window-id ID  the window ID (hex with 0x, or decimal)\n"
    "  -root          the window $XSCREENSAVER_WINDOW names, else the root window\n"
    "\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Settings: control.ini in $MARVISTO_WINDIR, else in $XDG_CONFIG_HOME/marvisto,\n"
    "else in $HOME/.config/marvisto; section [ScreenSaver.Marvisto] with the keys\n"
    "Speed, Current Quote, PWProtected and QuoteHost (the page address, by default\n"
    "http://localhost:8080/quotes.html). QuoteHost takes http://host[:port][/path],\n"
    "https://host[:port][/path] (fetched with HTTP/1.1 and a verified certificate)\n"
    "or file:///absolute/path.\n"
    "\n"
    "Environment:\n"
    "  MARVISTO_WINDIR   the folder of control.ini\n"
    "  XDG_CONFIG_HOME   control.ini is in its marvisto folder when\n"
    "                    MARVISTO_WINDIR is not set\n"
    "  HOME              control.ini is in $HOME/.config/marvisto when neither\n"
    "                    is set\n"
    "  XDG_RUNTIME_DIR   its marvisto folder holds the lock file of the run on\n"
    "                    each display (and so does /tmp/marvisto-UID)\n"
    "  MARVISTO_TRACE    1: print each step of the page request on standard\n"
    "                    error\n"
    "  CURL_CA_BUNDLE    for https:// pages, the file of the certificate\n"
    "                    authorities to trust (also SSL_CERT_FILE, SSL_CERT_DIR)\n"
    "  https_proxy       for https:// pages, the proxy to go through (also\n"
    "                    HTTPS_PROXY, all_proxy, no_proxy)\n"
    "  MARVISTO_SCALE    the size of the dialogs on high-resolution screens\n"
    "                    (0.5 to 8; else the display's own scale)\n"
    "  GDK_SCALE         the dialogs' scale when neither MARVISTO_SCALE nor\n"
    "                    the display gives one\n"
    "  QT_SCALE_FACTOR   the dialogs' scale when GDK_SCALE is not set either\n"
    "  MARVISTO_BACKEND  the display backend: wayland (the default when\n"
    "                    WAYLAND_DISPLAY is set), x11 or headless\n"
    "  XCURSOR_THEME     on Wayland, the pointer's theme over the dialogs\n"
    "  XCURSOR_SIZE      on Wayland, the pointer's size\n"
    "  DISPLAY           the X display\n"
    "  WAYLAND_DISPLAY   the Wayland display; one run per display counts it\n"
    "                    when DISPLAY is not set\n"
    "  XSCREENSAVER_WINDOW  the window -root draws in (xscreensaver sets it)\n"
    "\n"
    "Exit status: 0 after a run, when a run cannot start, and after --help and\n"
    "--version; 1 after the configuration dialog; 2 for -window-id without a\n"
    "window number.\n"
    "\n"
    "See marvisto(1) for the page format and the servers that answer it.\n";

}  // namespace

std::optional<int> AnswerInformation(int argc, const char* const* argv, std::FILE* out) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, out);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs("marvisto " MARVISTO_VERSION "\n", out);
  } else {
    return std::nullopt;
  }
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

}  // namespace marvisto::app
