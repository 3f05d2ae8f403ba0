// Internal: local (Unix-domain) sockets. Apart, because the system's socket
// header and the layer's names collide.
#pragma once

#include <cstddef>

namespace win16::backend::x11 {

// Whether a descriptor is a local socket.
bool LocalSocket(int fd);

// One message off a packet socket, without waiting: its size, 0 at the end
// of the stream, -1 when there is none now (or a failure, in `*gone`).
long ReceiveMessage(int fd, char* buf, size_t size, bool* gone);
// One message, without waiting and without SIGPIPE; lost when it cannot go.
void SendMessage(int fd, const char* bytes, size_t size);

}  // namespace win16::backend::x11
