/*
 * Carries one fixed-size Message per packet, with an optional descriptor as SCM_RIGHTS control
 * data; neither direction waits, and Receive tells an empty socket from a closed one, so a caller
 * can drain it in a loop.
 */
#include "guardian/wayland/link.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace marvisto::wguard {

bool Send(int link, const Message& m, int fd) {
  iovec io{const_cast<Message*>(&m), sizeof m};
  msghdr h{};
  h.msg_iov = &io;
  h.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  // A vanished peer gives EPIPE here instead of raising SIGPIPE, and a full socket gives EAGAIN;
  // both return false.
  return sendmsg(link, &h, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(sizeof m);
}

Got Receive(int link, Message* m, int* fd) {
  *fd = -1;
  iovec io{m, sizeof *m};
  msghdr h{};
  h.msg_iov = &io;
  h.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(link, &h, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Got::Nothing : Got::Gone;
  if (n == 0) return Got::Gone;  // a packet socket reads nothing only at its end
  for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
      std::memcpy(fd, CMSG_DATA(c), sizeof *fd);
    }
  }
  // Message is 20 bytes: a 24-byte packet also gives n == 20, and only MSG_TRUNC tells it apart.
  if (n != static_cast<ssize_t>(sizeof *m) || (h.msg_flags & MSG_TRUNC)) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
    // Zero matches no Kind, and Got::Message is still returned, so a draining caller goes on to
    // the next packet.
    m->kind = Kind{};  // not one of ours: ignored
  }
  return Got::Message;
}

}  // namespace marvisto::wguard
