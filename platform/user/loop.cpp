// The message loop's engine: posted messages first, then the quit request,
// input, paint and due timers, and only then what the watched sockets and the
// backend's input have become ready for; with nothing at all it sleeps in
// poll(2) on them until the next timer is due.
#include "platform/user/loop.h"

#include <poll.h>
#include <pthread.h>

#include <deque>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/crt/guardian_link.h"
#include "platform/layer.h"
#include "platform/seams.h"
#include "platform/user/clock.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/scene.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"

namespace win16 {
namespace loop {
namespace {

State& state() { return layer().loop; }

// Signals are the process's, not the layer's: this stays outside its state.
struct EndSignals {
  sigset_t set;
  bool any = false;
};
EndSignals& endSignals() {
  static EndSignals s;
  return s;
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (hwnd != 0 && !windows::IsSelfOrDescendant(m.hwnd, hwnd)) return false;
  return InRange(m.message, first, last);
}

// Sleeps in poll(2) for at most `waitMs` (-1: without end) and runs the
// callbacks of the descriptors that became ready. True when anything was ready.
bool PollSources(int waitMs) {
  State& s = state();
  std::vector<pollfd> fds;
  std::vector<int> ids;
  if (const int in = backend::Current().InputFd(); in >= 0) {
    fds.push_back({in, POLLIN, 0});
    ids.push_back(0);
  }
  for (const Watcher& w : s.watchers) {
    if (w.events == 0) continue;
    fds.push_back({w.fd, w.events, 0});
    ids.push_back(w.id);
  }
  const int n = poll(fds.data(), fds.size(), waitMs);
  if (n <= 0) return false;
  // Callbacks may add or drop watches, so look each one up again.
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    if (ids[i] == 0) {
      backend::Current().InputFdReady();
      continue;
    }
    for (Watcher& w : s.watchers) {
      if (w.id == ids[i] && w.events != 0) {
        FdCallback cb = w.callback;
        cb(fds[i].revents);
        break;
      }
    }
  }
  return true;
}

bool TakePosted(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
  auto& q = state().posted;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(*it, hwnd, first, last)) continue;
    *out = *it;
    if (remove) q.erase(it);
    return true;
  }
  return false;
}

// How long the loop may sleep before the next timer is due; -1 without end.
int TimerWaitMs() {
  const auto due = timers::NextDue();
  if (!due || clock::IsVirtual()) return -1;  // virtual time moves only when a test moves it
  const uint64_t now = clock::NowMs();
  if (*due <= now) return 0;
  const uint64_t wait = *due - now;
  return wait > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(wait);
}

int Min(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace

int Watch(int fd, short events, FdCallback callback) {
  State& s = state();
  const int id = s.nextWatchId++;
  s.watchers.push_back({id, fd, events, std::move(callback)});
  return id;
}

void Modify(int id, short events) {
  for (Watcher& w : state().watchers) {
    if (w.id == id) w.events = events;
  }
}

void Unwatch(int id) {
  std::erase_if(state().watchers, [id](const Watcher& w) { return w.id == id; });
}

void Post(const MSG& msg) { state().posted.push_back(msg); }

void Quit(INT code) {
  state().quit = true;
  state().quitCode = code;
}

bool NextMessage(MSG* out, HWND hwnd, UINT first, UINT last, bool remove, int timeoutMs) {
  State& s = state();
  const uint64_t start = clock::RealMs();
  uint64_t idleSince = start;
  for (;;) {
    if (TakePosted(out, hwnd, first, last, remove)) return true;
    if (s.quit) {
      *out = MSG{0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, static_cast<DWORD>(clock::NowMs()), {0, 0}};
      if (remove) {
        s.quit = false;
        s.quitDelivered = true;
      }
      return true;
    }
    if (input::Take(out, hwnd, first, last, remove)) return true;
    if (InRange(WM_PAINT, first, last) && paint::Next(out, hwnd)) return true;
    if (InRange(WM_TIMER, first, last) && timers::Take(out, hwnd, clock::NowMs(), remove)) return true;

    // The sources are looked at only once input and due timers have had their
    // turn: a socket that a fast sender keeps readable would otherwise post
    // ahead of them on every round, and the user could never end the run.
    // The frame goes out first, so a busy socket does not hold it back either.
    const backend::Scene scene = scene::Build();
    backend::Current().Present(scene);
    // A protected run's guardian puts its cover beneath the saver window
    // once it shows.
    if (scene.Saver()) guardian::SaverShown();

    // A test's idle step runs only when nothing is ready; a real run goes
    // straight to the wait, which returns at once for what is.
    seams::Seams* test = seams::Current();
    if (test) {
      if (PollSources(0)) continue;
      if (timeoutMs != 0 && test->RunIdleStep()) continue;
    }
    const uint64_t now = clock::RealMs();
    int wait = TimerWaitMs();
    bool lastLook = false;
    if (timeoutMs >= 0) {
      const uint64_t spent = now - start;
      if (spent >= static_cast<uint64_t>(timeoutMs)) {
        if (test) return false;  // its sources were looked at above
        wait = 0;
        lastLook = true;
      } else {
        wait = Min(wait, static_cast<int>(static_cast<uint64_t>(timeoutMs) - spent));
      }
    }
    if (test) wait = test->Sleep(wait, now - idleSince);
    if (PollSources(wait)) {
      idleSince = clock::RealMs();
      continue;
    }
    if (lastLook) return false;
  }
}

void EndsRunWhileBlocked(const sigset_t& signals) {
  endSignals().set = signals;
  endSignals().any = true;
}

BlockingCall::BlockingCall() {
  // One that came before waits, blocked: it is let through here at once.
  if (endSignals().any) unblocked_ = pthread_sigmask(SIG_UNBLOCK, &endSignals().set, nullptr) == 0;
}

BlockingCall::~BlockingCall() {
  if (unblocked_) pthread_sigmask(SIG_BLOCK, &endSignals().set, nullptr);
}

bool QuitDelivered() { return state().quitDelivered; }

}  // namespace loop

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd != 0 && !windows::Find(hwnd)) return FALSE;
  loop::Post(MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(clock::NowMs()), {0, 0}});
  return TRUE;
}

void PostQuitMessage(INT exitCode) { loop::Quit(exitCode); }

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return FALSE;
  loop::NextMessage(msg, hwnd, first, last, true, -1);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  if (!msg) return FALSE;
  return loop::NextMessage(msg, hwnd, first, last, (flags & PM_REMOVE) != 0, 0) ? TRUE : FALSE;
}

DWORD GetTickCount() { return static_cast<DWORD>(clock::NowMs()); }

}  // namespace win16
