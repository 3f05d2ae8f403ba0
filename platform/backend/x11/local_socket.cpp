/*
 * Asks the kernel for the socket's own address family; a failed query counts as not local.
 */
#include "platform/backend/x11/local_socket.h"

#include <sys/socket.h>

namespace win16::backend::x11 {

bool LocalSocket(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_UNIX;
}

}  // namespace win16::backend::x11
