/*
 * Passes single bytes over a socket pair and drains what waits without blocking; Say on a closed
 * peer returns false instead of raising SIGPIPE.
 */
#include "tests/unit/link_peer.h"

#include <poll.h>
#include <sys/socket.h>

namespace link_peer {

bool MakePair(int ends[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0; }

bool Say(int fd, char byte) { return send(fd, &byte, 1, MSG_NOSIGNAL) == 1; }

std::string Heard(int fd) {
  std::string bytes;
  for (char c;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || recv(fd, &c, 1, MSG_DONTWAIT) != 1) break;
    bytes += c;
  }
  return bytes;
}

}  // namespace link_peer
