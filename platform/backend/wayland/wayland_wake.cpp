// The Wayland backend's key-repeat timer, watched beside the display socket.
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/backend/wayland/wayland_state.h"

namespace win16::backend::wayland {
namespace {

// Splits off whole seconds, as the nanoseconds must stay below one second: 1500 ms gives 1 s and
// 500000000 ns.
timespec Ms(int ms) { return timespec{ms / 1000, static_cast<long>(ms % 1000) * 1000000L}; }

}  // namespace

Wake::Wake() {
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_ < 0) throw std::runtime_error(std::string("cannot make the key-repeat timer: ") + std::strerror(errno));
  try {
    Watch(timer_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the descriptor is closed by hand.
    close(timer_);
    throw;
  }
}

Wake::~Wake() { close(timer_); }

void Wake::Repeat(int delayMs, int intervalMs) {
  itimerspec t{};
  // A first time of zero would disarm the timer and an interval of zero would fire it once, so
  // both are at least 1 ms.
  t.it_value = Ms(delayMs < 1 ? 1 : delayMs);
  t.it_interval = Ms(intervalMs < 1 ? 1 : intervalMs);
  timerfd_settime(timer_, 0, &t, nullptr);
}

void Wake::StopRepeat() {
  const itimerspec off{};
  timerfd_settime(timer_, 0, &off, nullptr);
  RepeatsDue();  // and nothing left readable
}

uint64_t Wake::RepeatsDue() {
  uint64_t count = 0;
  // Reading resets the count. With nothing due the non-blocking read fails, which gives 0.
  return read(timer_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) ? count : 0;
}

}  // namespace win16::backend::wayland
