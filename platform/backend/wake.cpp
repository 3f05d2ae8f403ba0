/*
 * Pairs an epoll set with an eventfd registered in it, so a loop sleeping on the one descriptor
 * wakes for any watched descriptor or for Raise(), until Lower() drains the counter.
 */
#include "platform/backend/wake.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace win16::backend {

Wake::Wake() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  event_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || event_ < 0) {
    const std::string why = std::strerror(errno);
    if (epoll_ >= 0) close(epoll_);
    if (event_ >= 0) close(event_);
    throw std::runtime_error("cannot make the input wake-up: " + why);
  }
  // A constructor that throws gets no destructor call, so both descriptors are closed here.
  try {
    Watch(event_);
  } catch (...) {
    close(event_);
    close(epoll_);
    throw;
  }
}

Wake::~Wake() {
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
  if (raised_) return;
  const uint64_t one = 1;
  raised_ = write(event_, &one, sizeof one) == sizeof one;
}

void Wake::Lower() {
  if (!raised_) return;
  uint64_t count = 0;
  // The first read resets the counter to zero; the next fails at once, being non-blocking, and
  // ends the loop.
  while (read(event_, &count, sizeof count) > 0) {
  }
  raised_ = false;
}

}  // namespace win16::backend
