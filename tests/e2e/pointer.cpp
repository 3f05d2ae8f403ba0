// A pointer for the Wayland runs, since sway headless has none: moves and
// clicks through the wlr virtual pointer, on the compositor's first output.
//   marvisto_pointer <width> <height> <command>...
// Commands: X,Y moves to (X, Y) of the first output, which is <width> x
// <height>; "click" presses and lets go of the left button.
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

// These three start null and are filled by Global while main waits in its first roundtrip; main
// goes on only when all of them are set.
wl_seat* seat = nullptr;
wl_output* output = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

// Runs once for each global the compositor announces. The null checks keep the first seat and the
// first output, so further ones are ignored.
void Global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  const std::string_view is = interface;
  if (is == wl_seat_interface.name && !seat) {
    seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
  } else if (is == wl_output_interface.name && !output) {
    output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
  } else if (is == zwlr_virtual_pointer_manager_v1_interface.name && version >= 2) {
    // Version 2 brought the request that ties a pointer to an output, which main relies on;
    // binding above the announced version would be a protocol error.
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 2));
  }
}
// Has to exist although it does nothing, since libwayland aborts when an event arrives for a null
// listener entry.
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {&Global, &GlobalRemove};

uint32_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: marvisto_pointer <width> <height> <X,Y | click>...\n");
    return 2;
  }
  const uint32_t width = static_cast<uint32_t>(std::atoi(argv[1]));
  const uint32_t height = static_cast<uint32_t>(std::atoi(argv[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "marvisto_pointer: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  // Globals arrive as events, so Global has not run until this roundtrip returns.
  wl_display_roundtrip(display);
  if (!seat || !output || !manager) {
    std::fprintf(stderr, "marvisto_pointer: the compositor offers no virtual pointer (version 2)\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(manager, seat, output);
  wl_display_roundtrip(display);
  // The clients take the new pointer before it moves.
  usleep(200 * 1000);
  for (int i = 3; i < argc; ++i) {
    unsigned x = 0, y = 0;
    if (std::strcmp(argv[i], "click") == 0) {
      // The press gets a frame and a roundtrip of its own, so it reaches the compositor apart from
      // the release, which shares the frame after the branches.
      zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      wl_display_roundtrip(display);
      usleep(50 * 1000);
      zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::sscanf(argv[i], "%u,%u", &x, &y) == 2) {
      // The position is sent as a fraction of the given size: with 1920 1080, "960,540" lands
      // mid-output.
      zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), x, y, width, height);
    } else {
      std::fprintf(stderr, "marvisto_pointer: %s is no command\n", argv[i]);
      // Arguments are parsed as they are played, so the commands before a bad one have already
      // taken effect.
      return 2;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    usleep(100 * 1000);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
