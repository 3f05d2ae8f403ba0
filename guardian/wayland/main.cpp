// marvisto-wguard: the lock of a protected run on a Wayland compositor that
// offers wlr-layer-shell and the wlr input inhibitor (sway and the other
// wlroots compositors). It holds the inhibitor, so the compositor gives
// every key and pointer event to it alone, and a black overlay on every
// output, for the whole run; it starts the saver, which draws its own
// overlay above that black one and gets its input from here (link.h). When
// the saver dies, the inhibitor and the black overlays stay, keys go
// nowhere, and a new saver starts, which asks for the password again. Too
// many deaths in a row and it starts no more: the screen stays black and
// locked. It ends only after the saver's normal end, with its status.
//   marvisto-wguard <absolute path of the saver>
// The run lock's descriptors, named in MARVISTO_RUN_LOCK, are held here and
// handed on to every saver. No fonts, no network, no settings.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "guardian/wayland/link.h"
#include "wlr-input-inhibitor-unstable-v1-client.h"
// The layer-shell header names a parameter `namespace`, which C++ reserves.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace

namespace marvisto::wguard {
namespace {

// Five deaths within thirty seconds and no more savers are started.
constexpr int kMaxDeaths = 5;
constexpr uint64_t kDeathWindowMs = 30000;

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The wait before the next saver, after `deaths` within the window: at once
// after the first, then longer each time, so a failure that passes (a
// compositor short of resources) is outlasted rather than raced.
int RestartDelayMs(size_t deaths) {
  if (deaths <= 1) return 0;
  return static_cast<int>(std::min<uint64_t>(250u << std::min<size_t>(deaths - 2, 4), 2000));
}

struct Cover {
  uint32_t output = 0;  // the output's registry name
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wl_buffer* buffer = nullptr;
  uint32_t width = 0, height = 0;
  bool shown = false;  // a black buffer was committed
  ~Cover() {
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
    if (buffer) wl_buffer_destroy(buffer);
  }
};

struct OutputRef {
  uint32_t name = 0;
  wl_output* output = nullptr;
};

struct Guardian {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  zwlr_input_inhibit_manager_v1* inhibitManager = nullptr;
  zwlr_input_inhibitor_v1* inhibitor = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  std::vector<OutputRef> outputs;
  std::vector<std::unique_ptr<Cover>> covers;
  bool ready = false;  // past start-up: new outputs get a cover at once

  // What a saver started now must be told first.
  int keymap = -1;
  uint32_t keymapSize = 0;
  Message repeat{Kind::Repeat, 25, 600, 0, 0};
  Message modifiers{Kind::Modifiers, 0, 0, 0, 0};

  // The saver.
  const char* saver = nullptr;
  pid_t child = 0;
  int link = -1;
  bool ended = false;
  std::deque<uint64_t> deaths;
  uint64_t restartAt = 0;  // a new saver is due then (0: none)
  bool failedClosed = false;

  Guardian() = default;
  Guardian(const Guardian&) = delete;
  Guardian& operator=(const Guardian&) = delete;
  ~Guardian() {
    covers.clear();
    if (inhibitor) zwlr_input_inhibitor_v1_destroy(inhibitor);
    if (keyboard) wl_keyboard_release(keyboard);
    if (pointer) wl_pointer_release(pointer);
    if (seat) wl_seat_destroy(seat);
    for (const OutputRef& o : outputs) wl_output_destroy(o.output);
    if (inhibitManager) zwlr_input_inhibit_manager_v1_destroy(inhibitManager);
    if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (keymap >= 0) close(keymap);
    if (link >= 0) close(link);
    if (display) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  void Forward(const Message& m) {
    if (link >= 0) Send(link, m);  // no saver: the input goes nowhere
  }
  [[noreturn]] void Lost(const char* where) {
    std::fprintf(stderr, "%s: the Wayland connection failed (%s); the session is gone\n", kProgram, where);
    std::_Exit(1);
  }
  void AddCover(uint32_t output);
  bool AllShown() const {
    return std::all_of(covers.begin(), covers.end(), [](const auto& c) { return c->shown; });
  }
  void GoBeneath();
  bool StartSaver();
  void SaverGone();
  void Continue();
};

Guardian* g = nullptr;

// ---- Covers ----

wl_buffer* BlackBuffer(uint32_t width, uint32_t height) {
  const size_t size = static_cast<size_t>(width) * height * 4;
  const int fd = memfd_create("marvisto-wguard", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new file reads as zeros: black in XRGB8888, no page touched.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(g->shm, fd, static_cast<int32_t>(size));
  wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                           static_cast<int32_t>(width * 4), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  auto* c = static_cast<Cover*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (width == 0 || height == 0) return;
  if (!c->buffer || width != c->width || height != c->height) {
    if (c->buffer) wl_buffer_destroy(c->buffer);
    c->buffer = BlackBuffer(width, height);
    c->width = width;
    c->height = height;
  }
  if (!c->buffer) return;
  wl_surface_attach(c->surface, c->buffer, 0, 0);
  wl_surface_damage(c->surface, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
  wl_surface_commit(c->surface);
  c->shown = true;
}

void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  // The compositor took it away (its output went): the output's removal
  // follows; nothing of it is left to cover.
  auto* c = static_cast<Cover*>(data);
  std::erase_if(g->covers, [&](const auto& p) { return p.get() == c; });
}

const zwlr_layer_surface_v1_listener kLayer = {&LayerConfigure, &LayerClosed};

void Guardian::AddCover(uint32_t name) {
  auto it = std::find_if(outputs.begin(), outputs.end(), [&](const OutputRef& o) { return o.name == name; });
  if (it == outputs.end()) return;
  auto c = std::make_unique<Cover>();
  c->output = name;
  c->surface = wl_compositor_create_surface(compositor);
  c->layer = zwlr_layer_shell_v1_get_layer_surface(layerShell, c->surface, it->output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "marvisto-wguard");
  zwlr_layer_surface_v1_add_listener(c->layer, &kLayer, c.get());
  zwlr_layer_surface_v1_set_anchor(c->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(c->layer, 0, 0);
  zwlr_layer_surface_v1_set_exclusive_zone(c->layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(c->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  wl_surface_commit(c->surface);
  covers.push_back(std::move(c));
}

// sway stacks a new overlay surface beneath the overlay surfaces already
// there. So the saver's surfaces, made after ours, start beneath them;
// once they show, ours are made anew (beneath the saver's) and the old
// ones go. Every output stays covered throughout, by the old black, the
// new black or the saver.
void Guardian::GoBeneath() {
  std::vector<std::unique_ptr<Cover>> old = std::move(covers);
  covers.clear();
  for (const OutputRef& o : outputs) AddCover(o.name);
  for (int i = 0; i < 50 && !AllShown(); ++i) {
    if (wl_display_roundtrip(display) < 0) Lost("making the cover");
  }
  // The new ones' first frames are in before the old ones go.
  if (wl_display_roundtrip(display) < 0) Lost("making the cover");
  old.clear();
  if (wl_display_flush(display) < 0 && errno != EAGAIN) Lost("sending");
}

// ---- Seat: everything is handed on as it came ----

void Keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  if (g->keymap >= 0) close(g->keymap);
  g->keymap = fd;
  g->keymapSize = size;
  if (g->link >= 0) Send(g->link, {Kind::Keymap, size, 0, 0, 0}, fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { g->Forward({Kind::KeysGone, 0, 0, 0, 0}); }
void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t code, uint32_t state) {
  g->Forward({Kind::Key, code, state == WL_KEYBOARD_KEY_STATE_PRESSED ? 1u : 0u, 0, 0});
}
void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  g->modifiers = {Kind::Modifiers, depressed, latched, locked, group};
  g->Forward(g->modifiers);
}
void RepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) {
  g->repeat = {Kind::Repeat, static_cast<uint32_t>(std::max(rate, 0)), static_cast<uint32_t>(std::max(delay, 0)), 0,
               0};
  g->Forward(g->repeat);
}
const wl_keyboard_listener kKeyboard = {&Keymap, &KeyboardEnter, &KeyboardLeave, &Key, &Modifiers, &RepeatInfo};

uint32_t pointerOutput = 0;
void PointerAt(wl_fixed_t x, wl_fixed_t y) {
  if (!pointerOutput) return;
  g->Forward({Kind::Pointer, pointerOutput, static_cast<uint32_t>(wl_fixed_to_int(x)),
              static_cast<uint32_t>(wl_fixed_to_int(y)), 0});
}
void PointerEnter(void*, wl_pointer* p, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);  // no pointer image over the lock
  pointerOutput = 0;
  for (const auto& c : g->covers) {
    if (c->surface == surface) pointerOutput = c->output;
  }
  PointerAt(x, y);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { pointerOutput = 0; }
void Motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { PointerAt(x, y); }
void Button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  g->Forward({Kind::Button, button, state == WL_POINTER_BUTTON_STATE_PRESSED ? 1u : 0u, 0, 0});
}
void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void Frame(void*, wl_pointer*) {}
void AxisSource(void*, wl_pointer*, uint32_t) {}
void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointer = {&PointerEnter, &PointerLeave, &Motion,     &Button,       &Axis,
                                      &Frame,        &AxisSource,   &AxisStop,   &AxisDiscrete, nullptr};

void Capabilities(void*, wl_seat* seat, uint32_t caps) {
  // A device that goes takes its capability with it; the next one brings
  // it back, and a new wl_keyboard with it.
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !g->keyboard) {
    g->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(g->keyboard, &kKeyboard, nullptr);
  } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && g->keyboard) {
    wl_keyboard_release(g->keyboard);
    g->keyboard = nullptr;
    g->Forward({Kind::KeysGone, 0, 0, 0, 0});
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !g->pointer) {
    g->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(g->pointer, &kPointer, nullptr);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && g->pointer) {
    wl_pointer_release(g->pointer);
    g->pointer = nullptr;
    pointerOutput = 0;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {&Capabilities, &SeatName};

// ---- Globals ----

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  const std::string_view is = interface;
  if (is == wl_compositor_interface.name && !g->compositor) {
    g->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (is == wl_shm_interface.name && !g->shm) {
    g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (is == zwlr_layer_shell_v1_interface.name && !g->layerShell) {
    g->layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
  } else if (is == zwlr_input_inhibit_manager_v1_interface.name && !g->inhibitManager) {
    g->inhibitManager = static_cast<zwlr_input_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_input_inhibit_manager_v1_interface, 1));
  } else if (is == wl_seat_interface.name && !g->seat) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(g->seat, &kSeat, nullptr);
  } else if (is == wl_output_interface.name) {
    auto* o = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
    g->outputs.push_back({name, o});
    if (g->ready) g->AddCover(name);  // an output plugged in during the lock is covered at once
  }
}

void GlobalRemove(void*, wl_registry*, uint32_t name) {
  std::erase_if(g->covers, [&](const auto& c) { return c->output == name; });
  auto it = std::find_if(g->outputs.begin(), g->outputs.end(), [&](const OutputRef& o) { return o.name == name; });
  if (it == g->outputs.end()) return;
  if (wl_output_get_version(it->output) >= 3) wl_output_release(it->output);
  else wl_output_destroy(it->output);
  g->outputs.erase(it);
}

const wl_registry_listener kRegistry = {&Global, &GlobalRemove};

// ---- The saver ----

bool Guardian::StartSaver() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    // The saver gets the signals' ordinary meanings back.
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    fcntl(ends[1], F_SETFD, 0);
    setenv(kLinkVariable, std::to_string(ends[1]).c_str(), 1);
    execl(saver, saver, "/s", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  child = pid;
  link = ends[0];
  // What the compositor told us of the keyboard so far.
  if (keymap >= 0) Send(link, {Kind::Keymap, keymapSize, 0, 0, 0}, keymap);
  Send(link, repeat);
  Send(link, modifiers);
  return true;
}

void Report(pid_t pid, int status) {
  if (WIFSIGNALED(status))
    std::fprintf(stderr, "%s: the saver (process %d) was killed by signal %d; the screen stays locked\n", kProgram,
                 static_cast<int>(pid), WTERMSIG(status));
  else
    std::fprintf(stderr, "%s: the saver (process %d) ended with code %d without ending its run; the screen stays locked\n",
                 kProgram, static_cast<int>(pid), WEXITSTATUS(status));
}

// A saver stopped by a signal (SIGSTOP, SIGTSTP) would leave the lock
// without a password prompt: it is let go on at once.
void Guardian::Continue() {
  siginfo_t info{};
  if (child <= 0 || waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOHANG) != 0 || info.si_pid != child)
    return;
  std::fprintf(stderr, "%s: the saver (process %d) was stopped by signal %d; it goes on\n", kProgram,
               static_cast<int>(child), info.si_status);
  kill(child, SIGCONT);
}

// The saver's end of the link closed without kEnded: it died, or will.
void Guardian::SaverGone() {
  close(link);
  link = -1;
  if (child > 0) {
    kill(child, SIGKILL);  // a saver that lost its link is of no more use
    int status = 0;
    if (waitpid(child, &status, 0) == child) Report(child, status);
  }
  child = 0;
  const uint64_t now = NowMs();
  deaths.push_back(now);
  while (!deaths.empty() && now - deaths.front() >= kDeathWindowMs) deaths.pop_front();
  if (deaths.size() >= static_cast<size_t>(kMaxDeaths)) {
    failedClosed = true;
    std::fprintf(stderr,
                 "%s: %d savers died within %llu s; no more are started and the screen stays locked. To recover, "
                 "switch to another console and run: pkill -KILL -x %s\n",
                 kProgram, kMaxDeaths, static_cast<unsigned long long>(kDeathWindowMs / 1000), kProgram);
    return;
  }
  restartAt = now + static_cast<uint64_t>(RestartDelayMs(deaths.size()));
}

int Guard(const char* saver) {
  Guardian guardian;
  g = &guardian;
  guardian.saver = saver;
  guardian.display = wl_display_connect(nullptr);
  if (!guardian.display) {
    std::fprintf(stderr, "%s: cannot connect to the Wayland display: %s\n", kProgram, std::strerror(errno));
    return 1;
  }
  guardian.registry = wl_display_get_registry(guardian.display);
  wl_registry_add_listener(guardian.registry, &kRegistry, nullptr);
  if (wl_display_roundtrip(guardian.display) < 0) guardian.Lost("starting");
  if (!guardian.compositor || !guardian.shm || !guardian.layerShell || !guardian.inhibitManager) {
    std::fprintf(stderr, "%s: the compositor offers no wlr-layer-shell and input inhibitor; nothing locked\n", kProgram);
    return 1;
  }
  // Every key and click is ours before anything shows, and from then on.
  guardian.inhibitor = zwlr_input_inhibit_manager_v1_get_inhibitor(guardian.inhibitManager);
  for (const OutputRef& o : guardian.outputs) guardian.AddCover(o.name);
  guardian.ready = true;
  for (int i = 0; i < 50 && !guardian.AllShown(); ++i) {
    if (wl_display_roundtrip(guardian.display) < 0) {
      // sway ends the connection of a second client that asks for the inhibitor.
      std::fprintf(stderr, "%s: the compositor ended the connection (another client locks the screen)\n", kProgram);
      return 1;
    }
  }
  if (guardian.covers.empty() || !guardian.AllShown()) {
    std::fprintf(stderr, "%s: the outputs could not be covered\n", kProgram);
    return 1;
  }
  // A child that stops is told as SIGCHLD, read here rather than in a handler.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  const int children = signalfd(-1, &chld, SFD_NONBLOCK | SFD_CLOEXEC);
  if (!guardian.StartSaver()) guardian.SaverGone();

  const int fd = wl_display_get_fd(guardian.display);
  for (;;) {
    while (wl_display_prepare_read(guardian.display) != 0) {
      if (wl_display_dispatch_pending(guardian.display) < 0) guardian.Lost("dispatching");
    }
    if (wl_display_flush(guardian.display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(guardian.display);
      guardian.Lost("sending");
    }
    int wait = -1;
    if (guardian.restartAt) {
      const uint64_t now = NowMs();
      wait = guardian.restartAt > now ? static_cast<int>(guardian.restartAt - now) : 0;
    }
    pollfd fds[3] = {{fd, POLLIN, 0}, {children, POLLIN, 0}, {guardian.link, POLLIN, 0}};
    const int n = poll(fds, guardian.link >= 0 ? 3 : 2, wait);
    if (n < 0 && errno != EINTR) {
      wl_display_cancel_read(guardian.display);
      guardian.Lost("waiting");
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      if (wl_display_read_events(guardian.display) < 0) guardian.Lost("reading");
    } else {
      wl_display_cancel_read(guardian.display);
      if (n > 0 && (fds[0].revents & (POLLERR | POLLHUP))) guardian.Lost("reading");
    }
    if (wl_display_dispatch_pending(guardian.display) < 0) guardian.Lost("dispatching");

    if (n > 0 && fds[1].revents) {
      signalfd_siginfo info;
      while (read(children, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
      guardian.Continue();
    }
    if (guardian.link >= 0 && n > 0 && fds[2].revents) {
      for (;;) {
        Message m;
        int passed = -1;
        const Got got = Receive(guardian.link, &m, &passed);
        if (passed >= 0) close(passed);
        if (got == Got::Nothing) break;
        if (got == Got::Gone) {
          if (!guardian.ended) {
            guardian.SaverGone();
            break;
          }
          // The run ended normally: the lock goes, and the guardian ends as
          // the saver does.
          close(guardian.link);
          guardian.link = -1;
          guardian.covers.clear();
          zwlr_input_inhibitor_v1_destroy(guardian.inhibitor);
          guardian.inhibitor = nullptr;
          wl_display_roundtrip(guardian.display);
          int status = 0;
          if (waitpid(guardian.child, &status, 0) != guardian.child) return 1;
          return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (m.kind == Kind::Shown) guardian.GoBeneath();
        else if (m.kind == Kind::Ended) guardian.ended = true;
      }
    }
    if (guardian.restartAt && !guardian.failedClosed && NowMs() >= guardian.restartAt) {
      guardian.restartAt = 0;
      if (!guardian.StartSaver()) guardian.SaverGone();
    }
  }
}

}  // namespace
}  // namespace marvisto::wguard

int main(int argc, char** argv) {
  using marvisto::wguard::kProgram;
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: %s <absolute path of the saver>\n", kProgram);
    return 2;
  }
  // Only the saver's normal end ends the guardian: not its terminal, nor a
  // signal meant for the saver's process group, nor one sent to open the lock.
  for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) signal(s, SIG_IGN);
  return marvisto::wguard::Guard(argv[1]);
}
