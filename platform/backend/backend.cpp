/*
 * Holds the program's one backend and picks it at start-up. Select fills slot() and Current hands
 * out what is there, making a Headless when it is empty. A display that cannot be opened shows as
 * an exception from the backend's constructor, which leads on to another choice and at last to
 * Headless.
 */
#include "platform/backend/backend.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "platform/backend/headless/headless.h"
#include "platform/backend/wayland/wayland.h"
#include "platform/backend/x11/x11.h"

namespace win16::backend {
namespace {
std::unique_ptr<Backend>& slot() {
  static std::unique_ptr<Backend> b;
  return b;
}
}  // namespace

Backend& Current() {
  if (!slot()) slot() = std::make_unique<headless::Headless>();
  return *slot();
}

// Destroys the backend held before, so a reference from an earlier Current() must not be used
// after this.
void Select(std::unique_ptr<Backend> backend) { slot() = std::move(backend); }

void SelectForProgram(const HostWindow* host) {
  if (host) {
    // The host's window is an X window, whatever else the session offers.
    try {
      x11::X11::Options options;
      options.host = *host;
      Select(std::make_unique<x11::X11>(options));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "marvisto: cannot show the run in the given window (%s)\n", e.what());
      Select(std::make_unique<headless::Headless>(false));
    }
    return;
  }
  const char* asked = std::getenv("MARVISTO_BACKEND");
  const std::string_view want = asked ? asked : "";
  if (want == "headless") {
    Select(std::make_unique<headless::Headless>());
    return;
  }
  // A Wayland session first: under XWayland no X grab reaches its windows.
  const char* session = std::getenv("WAYLAND_DISPLAY");
  // An empty WAYLAND_DISPLAY counts as unset. Asked for by name, Wayland is tried whatever that
  // variable says, and its failure ends in Headless; picked from the session, its failure falls
  // through to X11.
  if (want == "wayland" || (want.empty() && session && *session)) {
    try {
      Select(std::make_unique<wayland::Wayland>());
      return;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "marvisto: no Wayland display (%s)\n", e.what());
      if (want == "wayland") {
        Select(std::make_unique<headless::Headless>(false));
        return;
      }
    }
  }
  if (!want.empty() && want != "x11" && want != "wayland")
    std::fprintf(stderr, "marvisto: MARVISTO_BACKEND=%s is not a backend (wayland, x11, headless); using x11\n",
                 asked);
  try {
    Select(std::make_unique<x11::X11>());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "marvisto: no display (%s)\n", e.what());
    Select(std::make_unique<headless::Headless>(false));
  }
}

}  // namespace win16::backend
