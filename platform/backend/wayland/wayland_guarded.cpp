// A protected run under its guardian (guardian/wayland): the link it was
// started with, the input that comes over it, and what the run tells the
// guardian (a surface of ours shows, the run ended). Should the guardian
// go, the run takes the inhibitor and the input itself and locks alone.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "guardian/wayland/link.h"
#include "platform/backend/wayland/guardian_start.h"
#include "platform/backend/wayland/protocols.h"
#include "platform/backend/wayland/wayland_state.h"
#include "platform/user/loop.h"

namespace win16::backend::wayland {
namespace {

using State = Wayland::State;
namespace link = marvisto::wguard;

// The run's end as programs end: the message loop handed out its WM_QUIT,
// after which no frame is presented any more, and the process exits. Told
// at exit, from what outlives the backend (which may be gone by then).
int endingLink = -1;
bool endingShown = false;
void SayEnded() {
  if (endingLink < 0 || !endingShown || !win16::loop::QuitDelivered()) return;
  link::Send(endingLink, {link::Kind::Ended, 0, 0, 0, 0});
}

void BindInhibitor(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::string_view(interface) == zwlr_input_inhibit_manager_v1_interface.name)
    *static_cast<void**>(data) = wl_registry_bind(registry, name, &zwlr_input_inhibit_manager_v1_interface, 1);
}
void ForgetGlobal(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kProbe = {&BindInhibitor, &ForgetGlobal};

// Whether the compositor lets a client have the inhibitor now, asked on a
// connection of its own: the compositor ends a connection that asks while
// another client holds it, and it may not have seen the guardian go yet.
bool InhibitorFree() {
  wl_display* probe = wl_display_connect(nullptr);
  if (!probe) return false;
  void* manager = nullptr;
  wl_registry* registry = wl_display_get_registry(probe);
  wl_registry_add_listener(registry, &kProbe, &manager);
  bool free = false;
  if (wl_display_roundtrip(probe) >= 0 && manager) {
    auto* inhibitor = zwlr_input_inhibit_manager_v1_get_inhibitor(static_cast<zwlr_input_inhibit_manager_v1*>(manager));
    free = wl_display_roundtrip(probe) >= 0;
    zwlr_input_inhibitor_v1_destroy(inhibitor);
    if (free) free = wl_display_roundtrip(probe) >= 0;  // let go before ours is asked for
  }
  if (manager) zwlr_input_inhibit_manager_v1_destroy(static_cast<zwlr_input_inhibit_manager_v1*>(manager));
  wl_registry_destroy(registry);
  wl_display_disconnect(probe);
  return free;
}

void Unguard(State& s) {
  close(s.link);
  s.link = -1;
  endingLink = -1;
  s.guarded = false;
  std::fputs("marvisto: the guardian is gone; this run locks the screen alone\n", stderr);
  // Our overlays take the keyboard and the pointer at once; the inhibitor
  // follows once the compositor has let the guardian's go (within a second).
  for (const auto& n : s.natives) {
    if (n->role == Native::Role::Overlay) TakeInput(*n);
  }
  ApplyCapabilities(s);
  if (wl_display_flush(s.display) < 0 && errno != EAGAIN) s.Lost("sending");
  if (!s.inhibitManager || s.inhibitor) return;
  for (int i = 0; i < 20; ++i) {
    if (InhibitorFree()) {
      s.inhibitor = zwlr_input_inhibit_manager_v1_get_inhibitor(s.inhibitManager);
      return;
    }
    const timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  std::fputs("marvisto: another client holds the input inhibitor; other clients may take the focus\n", stderr);
}

}  // namespace

bool Guarded() { return endingLink >= 0; }

void SaverShown(State& s) {
  s.saverShown = true;
  endingShown = true;
  SayToGuardian(s, static_cast<uint32_t>(link::Kind::Shown));
}

void AdoptGuardian(State& s) {
  const char* named = std::getenv(link::kLinkVariable);
  if (!named) return;
  char* end = nullptr;
  const long fd = std::strtol(named, &end, 10);
  // Not handed on to anything this run starts.
  unsetenv(link::kLinkVariable);
  if (*end != '\0' || fd < 3 || fd > 65535 || fcntl(static_cast<int>(fd), F_GETFD) < 0) return;
  s.link = static_cast<int>(fd);
  fcntl(s.link, F_SETFD, FD_CLOEXEC);
  s.guarded = true;
  s.wake.Watch(s.link);
  // Asked once here, so the loop's state is made before the handler is
  // registered, and still there when it runs at exit.
  (void)win16::loop::QuitDelivered();
  static bool registered = false;
  endingLink = s.link;
  if (!registered) registered = std::atexit(&SayEnded) == 0;
}

void SayToGuardian(State& s, uint32_t kind) {
  if (s.link >= 0) link::Send(s.link, {static_cast<link::Kind>(kind), 0, 0, 0, 0});
}

void TakeLink(State& s) {
  while (s.link >= 0) {
    link::Message m;
    int fd = -1;
    const link::Got got = link::Receive(s.link, &m, &fd);
    if (got == link::Got::Nothing) return;
    if (got == link::Got::Gone) {
      if (fd >= 0) close(fd);
      Unguard(s);
      return;
    }
    switch (m.kind) {
      case link::Kind::Keymap:
        if (fd >= 0) FeedKeymap(s, fd, m.a);  // which closes it
        fd = -1;
        break;
      case link::Kind::Key: FeedKey(s, m.a, m.b != 0); break;
      case link::Kind::Modifiers: FeedModifiers(s, m.a, m.b, m.c, m.d); break;
      case link::Kind::Repeat: FeedRepeat(s, static_cast<int32_t>(m.a), static_cast<int32_t>(m.b)); break;
      case link::Kind::KeysGone: FeedKeysGone(s); break;
      case link::Kind::Pointer:
        FeedPointer(s, m.a, static_cast<int32_t>(m.b), static_cast<int32_t>(m.c));
        break;
      case link::Kind::Button: FeedButton(s, m.a, m.b != 0); break;
      default: break;
    }
    if (fd >= 0) close(fd);
  }
}

}  // namespace win16::backend::wayland
