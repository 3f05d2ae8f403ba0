// The Wayland backend's epoll set: the display socket, the eventfd for what
// already sits in our queues, and the key-repeat timer.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/backend/wayland/wayland_state.h"

namespace win16::backend::wayland {
namespace {

timespec Ms(int ms) { return timespec{ms / 1000, static_cast<long>(ms % 1000) * 1000000L}; }

}  // namespace

Wake::Wake() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  event_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (epoll_ < 0 || event_ < 0 || timer_ < 0) {
    const std::string why = std::strerror(errno);
    for (const int fd : {epoll_, event_, timer_}) {
      if (fd >= 0) close(fd);
    }
    throw std::runtime_error("cannot make the input wake-up: " + why);
  }
  Watch(event_);
  Watch(timer_);
}

Wake::~Wake() {
  close(timer_);
  close(event_);
  close(epoll_);
}

void Wake::Watch(int fd) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0)
    throw std::runtime_error(std::string("cannot watch the display: ") + std::strerror(errno));
}

void Wake::Raise() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(event_, &one, sizeof one);
}

void Wake::Lower() {
  uint64_t count = 0;
  while (read(event_, &count, sizeof count) > 0) {
  }
}

void Wake::Repeat(int delayMs, int intervalMs) {
  itimerspec t{};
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
  return read(timer_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) ? count : 0;
}

}  // namespace win16::backend::wayland
