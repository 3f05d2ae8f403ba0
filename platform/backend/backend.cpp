#include "platform/backend/backend.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl.h"
#include "platform/backend/wayland/wayland.h"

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

void Select(std::unique_ptr<Backend> backend) { slot() = std::move(backend); }

void SelectForProgram() {
  const char* asked = std::getenv("MARVISTO_BACKEND");
  const std::string_view want = asked ? asked : "";
  if (want == "headless") {
    Select(std::make_unique<headless::Headless>());
    return;
  }
  // A Wayland session first: under XWayland no X grab reaches its windows.
  const char* session = std::getenv("WAYLAND_DISPLAY");
  if (want == "wayland" || (want.empty() && session && *session)) {
    try {
      Select(std::make_unique<wayland::Wayland>());
      return;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "marvisto: no Wayland display (%s)%s\n", e.what(),
                   want == "wayland" ? "; running without one" : "");
      if (want == "wayland") {
        Select(std::make_unique<headless::Headless>());
        return;
      }
    }
  }
  if (!want.empty() && want != "sdl" && want != "wayland")
    std::fprintf(stderr, "marvisto: MARVISTO_BACKEND=%s is not a backend (wayland, sdl, headless); using sdl\n",
                 asked);
  slot().reset();  // SDL's video is one per process: let a running one go first
  try {
    Select(std::make_unique<sdl::Sdl>());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "marvisto: no display (%s); running without one\n", e.what());
    Select(std::make_unique<headless::Headless>());
  }
}

}  // namespace win16::backend
