// Internal: whether a descriptor is a local (Unix-domain) socket. Apart,
// because the system's socket header and the layer's names collide.
#pragma once

namespace win16::backend::x11 {

bool LocalSocket(int fd);

}  // namespace win16::backend::x11
