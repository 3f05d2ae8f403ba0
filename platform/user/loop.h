// The one-thread event loop behind GetMessage: it blocks on timers, watched
// file descriptors (sockets) and backend input, and never polls in a loop.
#pragma once

#include <signal.h>

#include <vector>
#include <deque>
#include <cstdint>
#include <functional>

#include "platform/win16.h"

namespace win16::loop {

// Called on the loop thread when a watched descriptor is ready; `revents` are
// poll(2) bits. A callback may post messages and change any watch.
using FdCallback = std::function<void(short revents)>;

// Watches `fd` for poll(2) `events` (0 pauses the watch). The id is never 0.
int Watch(int fd, short events, FdCallback callback);
void Modify(int id, short events);
void Unwatch(int id);

// Posted-message queue, used by PostMessage and by the layer's own sources.
void Post(const MSG& msg);
// Asks NextMessage to hand out WM_QUIT once nothing posted is left.
void Quit(INT code);

// A WM_QUIT was taken off the queue: the program's message loop ended as
// programs end normally.
bool QuitDelivered();

// GetMessage's and PeekMessage's filter: `message` lies in [first, last], or
// both are 0, which take any message.
constexpr bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// One step of the loop: a message for `hwnd` (0: any window) in the range
// [first, last] (both 0: any) if there is one, after waiting up to `timeoutMs`
// (-1: without end) for one to arrive. Removes it when `remove` is set.
bool NextMessage(MSG* out, HWND hwnd, UINT first, UINT last, bool remove, int timeoutMs);

// The signals that end a run reach it through the loop (window mode blocks
// them and watches a descriptor), so a call that blocks outside the loop,
// such as a name lookup waiting for a silent name server, would hold them
// back. Such a call holds a BlockingCall for its length: the signals that
// window mode handed to EndsRunWhileBlocked are let through meanwhile, and
// their handler (window mode's) ends the program at once.
void EndsRunWhileBlocked(const sigset_t& signals);
class BlockingCall {
 public:
  BlockingCall();
  ~BlockingCall();
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

 private:
  bool unblocked_ = false;
};

// The posted messages, the quit request and the watched descriptors.
struct Watcher {
  int id;
  int fd;
  short events;
  FdCallback callback;
};

struct State {
  std::deque<MSG> posted;
  bool quit = false;
  bool quitDelivered = false;  // a WM_QUIT was taken off the queue
  INT quitCode = 0;
  std::vector<Watcher> watchers;
  int nextWatchId = 1;
};

}  // namespace win16::loop
