/*
 * Socket calls on a SOCK_SEQPACKET pair, which keeps each send a separate message, so none of them
 * needs framing.
 */
#include "tests/unit/link_peer.h"

#include <poll.h>
#include <sys/socket.h>

namespace link_peer {

bool MakePair(int ends[2]) { return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0; }

bool Say(int fd, const std::string& message) {
  return send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

std::string Next(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) != 1) return "";
  char m[64];
  const ssize_t n = recv(fd, m, sizeof m, MSG_DONTWAIT);
  // A timeout, a closed peer and an empty message all come back as "", which is what ends the loop
  // in Heard.
  return n > 0 ? std::string(m, static_cast<size_t>(n)) : "";
}

std::vector<std::string> Heard(int fd) {
  std::vector<std::string> all;
  for (std::string m; !(m = Next(fd, 0)).empty();) all.push_back(m);
  return all;
}

}  // namespace link_peer
