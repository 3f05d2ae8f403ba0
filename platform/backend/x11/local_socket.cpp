/*
 * Tells socket families apart through the kernel and passes single messages without blocking the
 * caller.
 */
#include "platform/backend/x11/local_socket.h"

#include <sys/socket.h>

#include <cerrno>

namespace win16::backend::x11 {

bool LocalSocket(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  // A descriptor that is no socket fails here and counts as not local.
  return getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_UNIX;
}

// EAGAIN or EINTR gives -1 with `*gone` false: try again later.
long ReceiveMessage(int fd, char* buf, size_t size, bool* gone) {
  const ssize_t n = recv(fd, buf, size, MSG_DONTWAIT);
  *gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  return n;
}

void SendMessage(int fd, const char* bytes, size_t size) { send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT); }

}  // namespace win16::backend::x11
