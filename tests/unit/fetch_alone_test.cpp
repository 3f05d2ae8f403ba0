// The page fetcher on its own: started by a program that is gone by the
// time it runs, it finds its end of the link closed. No one would kill it
// or read what it fetched, so it must not start fetching (here: wait on a
// pipe no one writes, which would hold it to its last time limit).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(FetchAlone, AFetcherWhoseProgramIsGoneEndsAtOnce) {
  char dir[] = "/tmp/marvisto-fetch-alone.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/nobody.html";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  close(ends[0]);  // the program's end, gone
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    const std::string address = "file://" + fifo;
    execl(MARVISTO_FETCH, MARVISTO_FETCH, address.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) usleep(10000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  unlink(fifo.c_str());
  rmdir(dir);
  EXPECT_EQ(done, pid) << "the fetcher was still waiting after 2 s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
