// One run per display: the display's key, the lock folders' checks and the
// lock itself, between processes as the real program meets them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "guardian/protocol.h"
#include "platform/crt/instances.h"

namespace {

using win16::instances::CheckPrivateFolder;
using win16::instances::DisplayKey;
using win16::instances::Places;
using win16::instances::RunLock;
using Outcome = RunLock::Outcome;

TEST(DisplayKey, EveryNameOfOneDisplayGivesOneKey) {
  struct Row {
    const char* x11;
    const char* wayland;
    const char* runtime;
    const char* key;
  } rows[] = {
      {":0", nullptr, nullptr, "x11-0"},
      {":0.0", nullptr, nullptr, "x11-0"},
      {":0.1", nullptr, nullptr, "x11-0"},  // another screen of the same server
      {"unix:0", nullptr, nullptr, "x11-0"},
      {"unix:0.0", nullptr, nullptr, "x11-0"},
      {"unix/:0", nullptr, nullptr, "x11-0"},
      {":00", nullptr, nullptr, "x11-0"},
      {"/tmp/.X11-unix/X0", nullptr, nullptr, "x11-0"},
      {"/tmp/.X11-unix/X0.0", nullptr, nullptr, "x11-0"},
      {":10", nullptr, nullptr, "x11-10"},
      {":1", "wayland-0", "/run/user/1", "x11-1"},  // the X display is the one the run uses
      {"host:0", nullptr, nullptr, "x11-host-0"},
      {"host:0.0", nullptr, nullptr, "x11-host-0"},
      {"localhost:0", nullptr, nullptr, "x11-localhost-0"},  // over TCP: not the same name as :0
      {"tcp/host:0", nullptr, nullptr, "x11-tcp-host-0"},
      {"/other/socket", nullptr, nullptr, "x11-path-%2Fother%2Fsocket"},
      {"../x:0", nullptr, nullptr, "x11-%2E.%2Fx-0"},  // never a path
      {"weird", nullptr, nullptr, "x11-name-weird"},
      {":x", nullptr, nullptr, "x11-name-%3Ax"},
      {"", "wayland-0", "/run/user/1", "wayland-wayland-0"},
      {nullptr, "wayland-0", "/run/user/1", "wayland-wayland-0"},
      {nullptr, "/run/user/1/wayland-0", "/run/user/1", "wayland-wayland-0"},
      {nullptr, "/run/user/12/wayland-0", "/run/user/1", "wayland-path-%2Frun%2Fuser%2F12%2Fwayland-0"},
      {nullptr, "/elsewhere/wayland-0", nullptr, "wayland-path-%2Felsewhere%2Fwayland-0"},
      {nullptr, nullptr, nullptr, "none"},
      {"", "", nullptr, "none"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DisplayKey(r.x11, r.wayland, r.runtime), r.key)
        << (r.x11 ? r.x11 : "(none)") << " / " << (r.wayland ? r.wayland : "(none)");
  }
}

// A scratch folder of the test's own, with a runtime folder and a private
// folder inside it.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/marvisto-instances-XXXXXX";
    root_ = mkdtemp(tmpl);
    runtime_ = root_ + "/runtime";
    mkdir(runtime_.c_str(), 0700);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Places At(const char* display, bool runtimeUsable = true) const {
    Places p;
    p.x11Display = display;
    p.runtimeDir = runtimeUsable ? runtime_.c_str() : missing_.c_str();
    p.privateDir = root_ + "/private";
    return p;
  }
  std::string root_, runtime_, missing_ = "/nonexistent/runtime";
};

TEST_F(Scratch, FoldersAreUsableOnlyWhenPrivate) {
  const std::string good = root_ + "/good";
  EXPECT_EQ(CheckPrivateFolder(good, false), "does not exist");
  EXPECT_EQ(CheckPrivateFolder(good, true), "");  // made, mode 0700
  struct stat st {};
  ASSERT_EQ(lstat(good.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(CheckPrivateFolder(good, true), "");  // there already

  const std::string link = root_ + "/link";
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  EXPECT_EQ(CheckPrivateFolder(link, true), "is a symbolic link");

  const std::string file = root_ + "/file";
  close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_EQ(CheckPrivateFolder(file, true), "is not a folder");

  for (const mode_t mode : {0755, 0770, 0701, 0500}) {
    const std::string open = root_ + "/mode" + std::to_string(mode);
    mkdir(open.c_str(), 0700);
    chmod(open.c_str(), mode);
    EXPECT_EQ(CheckPrivateFolder(open, true), "is not of mode 0700") << std::oct << mode;
  }

  if (geteuid() == 0) {  // only root can give a folder away
    const std::string theirs = root_ + "/theirs";
    mkdir(theirs.c_str(), 0700);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckPrivateFolder(theirs, true), "belongs to another user");
  }
}

TEST_F(Scratch, OneRunPerDisplayAndTheLockEndsWithTheRun) {
  auto first = std::make_unique<RunLock>(At(":5"));
  EXPECT_EQ(first->outcome(), Outcome::Held);
  EXPECT_EQ(first->fds().size(), 2u);  // the runtime folder's and the private one
  EXPECT_EQ(RunLock(At(":5.0")).outcome(), Outcome::OtherRun);
  EXPECT_EQ(RunLock(At("unix:5")).outcome(), Outcome::OtherRun);
  EXPECT_EQ(RunLock(At(":6")).outcome(), Outcome::Held);  // another display
  // A copy that sees no runtime folder, as after su, still meets the run.
  EXPECT_EQ(RunLock(At(":5", false)).outcome(), Outcome::OtherRun);
  first.reset();
  EXPECT_EQ(RunLock(At(":5", false)).outcome(), Outcome::Held);
  EXPECT_EQ(RunLock(At(":5")).outcome(), Outcome::Held);
}

TEST_F(Scratch, WithoutARuntimeFolderThePrivateFolderServesAlone) {
  RunLock lock(At(":7", false));
  EXPECT_EQ(lock.outcome(), Outcome::Held);
  EXPECT_EQ(lock.fds().size(), 1u);
  EXPECT_NE(lock.problems().find("$XDG_RUNTIME_DIR does not exist"), std::string::npos) << lock.problems();
  EXPECT_EQ(RunLock(At(":7", false)).outcome(), Outcome::OtherRun);
  EXPECT_EQ(RunLock(At(":7")).outcome(), Outcome::OtherRun);
}

TEST_F(Scratch, NoUsableFolderIsSaidAndTheRunGoesOn) {
  Places p = At(":8", false);
  p.privateDir = root_ + "/taken";
  mkdir(p.privateDir.c_str(), 0755);  // as if someone else had made it first
  chmod(p.privateDir.c_str(), 0755);
  RunLock lock(p);
  EXPECT_EQ(lock.outcome(), Outcome::NoFolder);
  EXPECT_TRUE(lock.fds().empty());
  EXPECT_NE(lock.problems().find(p.privateDir + " is not of mode 0700"), std::string::npos) << lock.problems();
}

TEST_F(Scratch, AnInheritedLockIsKeptAndAStrangersIsNot) {
  RunLock first(At(":9"));
  ASSERT_EQ(first.outcome(), Outcome::Held);
  // What a process that inherits the descriptors has: the same open files.
  std::vector<int> copies;
  for (const int fd : first.fds()) copies.push_back(dup(fd));
  const std::string list = marvisto::guardian::LockList(copies);
  Places p = At(":9");
  p.inherited = list.c_str();
  {
    RunLock successor(p);
    EXPECT_EQ(successor.outcome(), Outcome::Held);
    EXPECT_EQ(successor.fds(), copies);
  }
  // A list for another display, or of descriptors that are no lock, adopts nothing.
  RunLock other(At(":10"));
  std::string otherList = std::to_string(dup(other.fds()[0])) + ",1,99999,x";
  p.inherited = otherList.c_str();
  EXPECT_EQ(RunLock(p).outcome(), Outcome::OtherRun);
}

// Copies started at the same moment: exactly one holds the display, every
// round. Each copy is a process of its own, let go together.
TEST_F(Scratch, OfCopiesStartedTogetherExactlyOneRuns) {
  constexpr int kRounds = 100;
  constexpr int kCopies = 4;
  for (int round = 0; round < kRounds; ++round) {
    int go[2], results[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kCopies; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(3);  // released by the close
        // Half the copies see no runtime folder.
        RunLock lock(At(":11", i % 2 == 0));
        const char outcome = lock.outcome() == Outcome::Held ? 'H' : lock.outcome() == Outcome::OtherRun ? 'O' : 'N';
        if (write(results[1], &outcome, 1) != 1) _exit(3);
        usleep(20000);  // still running while the others look
        _exit(0);
      }
      pids.push_back(pid);
    }
    close(go[0]);
    close(results[1]);
    close(go[1]);  // all at once
    std::string outcomes;
    char c;
    while (read(results[0], &c, 1) == 1) outcomes += c;
    close(results[0]);
    for (const pid_t pid : pids) waitpid(pid, nullptr, 0);
    ASSERT_EQ(outcomes.size(), static_cast<size_t>(kCopies)) << "round " << round;
    ASSERT_EQ(std::count(outcomes.begin(), outcomes.end(), 'H'), 1) << "round " << round << ": " << outcomes;
    ASSERT_EQ(std::count(outcomes.begin(), outcomes.end(), 'O'), kCopies - 1) << "round " << round;
  }
}

TEST_F(Scratch, ARunKilledWithSigkillNeverBlocksTheNext) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    RunLock lock(At(":12"));
    const char c = lock.outcome() == Outcome::Held ? 'H' : 'x';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'H');
  EXPECT_EQ(RunLock(At(":12")).outcome(), Outcome::OtherRun);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(RunLock(At(":12")).outcome(), Outcome::Held);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
