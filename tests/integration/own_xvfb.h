// An Xvfb of a test's own, of a size the test chooses, on a free display
// number in $MARVISTO_XVFB_RANGE (default 400-899); $DISPLAY names it while
// it runs and names the one before again once it is gone.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

class OwnXvfb {
 public:
  OwnXvfb(int width, int height) {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    int first = 400, last = 899;
    if (const char* range = std::getenv("MARVISTO_XVFB_RANGE")) std::sscanf(range, "%d-%d", &first, &last);
    const int span = last - first + 1;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int tries = 0; tries < span && pid_ <= 0; ++tries) {
      const int n = first + (static_cast<int>(getpid()) + tries) % span;
      struct stat st {};
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (stat(lock.c_str(), &st) == 0 || stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0) continue;
      const std::string name = ":" + std::to_string(n);
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int k = 0; k < 200; ++k) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // lost the race for the number
        xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
        const bool up = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        // The server that answers is ours only if the lock names it: one
        // started a moment earlier by someone else answers as well.
        if (up && LockHolder(lock) == pid) {
          pid_ = pid;
          display_ = name;
          setenv("DISPLAY", name.c_str(), 1);
          return;
        }
        if (up) break;
        usleep(50000);
      }
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  ~OwnXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!saved_.empty()) setenv("DISPLAY", saved_.c_str(), 1);
  }
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;

  bool Running() const { return pid_ > 0; }
  const std::string& Display() const { return display_; }

 private:
  static pid_t LockHolder(const std::string& lock) {
    std::ifstream in(lock);
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string saved_;
};
