// A process started with standard descriptors closed would hand their numbers
// to the first files it opens, and every message meant for the terminal would
// land in those files. /dev/null takes the empty places instead.
#include "platform/crt/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace win16::crt {

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return;  // nothing better to put there
    // The lowest free number is taken, which is `fd` since those below it are
    // open by now; dup2 covers a number taken meanwhile by someone else.
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace win16::crt
