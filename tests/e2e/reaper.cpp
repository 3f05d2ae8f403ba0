// Runs a command as the reaper of everything it starts, so a test can see
// how each of its processes ended, also those whose parent died first (a
// guardian and the runs it starts): one line per process, as it ends.
//   reaper <log> <command> [arguments...]
// Ends when no process of the command is left.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reaper <log> <command> [arguments...]\n");
    return 2;
  }
  // Closed on exec: the command's descriptors are its own (a run under a
  // small `ulimit -n` counts them).
  std::FILE* log = std::fopen(argv[1], "ae");
  if (!log || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("reaper");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  std::fprintf(log, "started %d\n", static_cast<int>(child));
  std::fflush(log);
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing is left
    }
    if (WIFSIGNALED(status)) std::fprintf(log, "%d signal %d\n", static_cast<int>(pid), WTERMSIG(status));
    else std::fprintf(log, "%d exit %d\n", static_cast<int>(pid), WEXITSTATUS(status));
    std::fflush(log);
  }
  return 0;
}
