// A run's side of its guardian: adopting the guardian that started it (and
// the protection it hands over), making the caller's process the guardian,
// saying when the saver window shows, and the normal end. The guardian's
// side is the test's end of the link.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guardian/protocol.h"
#include "platform/crt/guardian_link.h"
#include "platform/testing.h"
#include "tests/unit/link_peer.h"

namespace {

namespace link = win16::guardian;
namespace protocol = marvisto::guardian;
using Messages = std::vector<std::string>;

// The guardian's end of a link whose run's end is offered to Adopt().
class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_peer::MakePair(ends_));
    setenv(protocol::kLinkVariable, std::to_string(ends_[1]).c_str(), 1);
  }
  void TearDown() override {
    unsetenv(protocol::kLinkVariable);
    close(ends_[0]);
  }
  Messages Heard() { return link_peer::Heard(ends_[0]); }
  void Say(const std::string& m) { ASSERT_TRUE(link_peer::Say(ends_[0], m)); }
  int ends_[2] = {-1, -1};
};

TEST_F(Link, AnAdoptedRunTakesItsPasswordFromTheGuardianAndEndsWithItsWord) {
  Say(std::string(1, protocol::kPassword) + "SCRAMBLED");
  Say(std::string(1, protocol::kCovered));
  std::string password;
  ASSERT_TRUE(link::Adopt(&password));
  EXPECT_EQ(password, "SCRAMBLED");
  EXPECT_TRUE(link::Linked());
  EXPECT_EQ(link::LinkFd(), ends_[1]);
  EXPECT_EQ(std::getenv(protocol::kLinkVariable), nullptr) << "handed on to nothing else";
  EXPECT_EQ(fcntl(ends_[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_TRUE(link::WaitCovered(5000));
  link::SaverShown();
  link::SaverShown();  // once per run
  EXPECT_EQ(Heard(), Messages{std::string(1, protocol::kShown)});
  link::Ended();
  EXPECT_EQ(Heard(), Messages{std::string(1, protocol::kEnded)});
  EXPECT_FALSE(link::Linked());
}

// A password may be empty (protection on, none stored): it is still a
// protected run, which only the empty entry ends.
TEST_F(Link, AnEmptyPasswordIsAPassword) {
  Say(std::string(1, protocol::kPassword));
  std::string password = "x";
  ASSERT_TRUE(link::Adopt(&password));
  EXPECT_EQ(password, "");
}

TEST_F(Link, AGuardianThatSaysNothingIsNotAdopted) {
  std::string password;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link::Adopt(&password));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_FALSE(link::Linked());
}

TEST_F(Link, AGuardianThatIsGoneIsLetGo) {
  Say(std::string(1, protocol::kPassword) + "P");
  std::string password;
  ASSERT_TRUE(link::Adopt(&password));
  close(ends_[0]);
  ends_[0] = open("/dev/null", O_RDONLY);  // for TearDown
  EXPECT_FALSE(link::WaitCovered(5000));  // end of file, at once
  EXPECT_FALSE(link::Linked());
  link::Ended();  // no signal, no crash
}

TEST_F(Link, OnlyASocketNamedWholeIsAdopted) {
  Say(std::string(1, protocol::kPassword) + "P");
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (const std::string& value : {std::string(""), std::string("x"), std::to_string(ends_[1]) + "x", std::string("2"),
                                  std::to_string(file), std::string("99999")}) {
    setenv(protocol::kLinkVariable, value.c_str(), 1);
    std::string password;
    EXPECT_FALSE(link::Adopt(&password)) << '"' << value << '"';
    EXPECT_FALSE(link::Linked());
  }
  unsetenv(protocol::kLinkVariable);
  std::string password;
  EXPECT_FALSE(link::Adopt(&password));
  close(file);
}

// Once the saver window's first frame is shown the run tells the guardian;
// other windows never do.
TEST_F(Link, TheSaverWindowSaysItShows) {
  Say(std::string(1, protocol::kPassword) + "P");
  std::string password;
  ASSERT_TRUE(link::Adopt(&password));
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Plain";
  RegisterClass(&wc);
  const HWND plain = CreateWindowEx(0, "Plain", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, 0, 0, 1, nullptr);
  win16::testing::PumpPending();
  EXPECT_EQ(Heard(), Messages{}) << "an ordinary window";
  const HWND saver = CreateWindowEx(WS_EX_TOPMOST, "Plain", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, 1, nullptr);
  win16::testing::PumpPending();
  EXPECT_EQ(Heard(), Messages{std::string(1, protocol::kShown)});
  DestroyWindow(saver);
  DestroyWindow(plain);
}

// BecomeGuardian(): the caller's process becomes the guardian program (the
// same process id), which gets its end of the link, the saver's path, the
// saver's process id and the lock's descriptors, and reads the password
// first; the saver goes on in the child once the guardian says it covers.
TEST(LinkBecome, TheCallersProcessBecomesTheGuardian) {
  char tmpl[] = "/tmp/marvisto-link-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string script = dir + "/guardian", report = dir + "/report";
  // A stand-in guardian: writes what it got, then says the display is
  // covered. Its first message on the link is read by a helper (the shell
  // cannot read packets): here it is only sent back as it came.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "{ echo \"pid $$\"; echo \"args $1 $2 $3\"; echo \"lock $" << protocol::kLockVariable << "\";"
                        << " ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo; } > " << report << "\n"
                        << "eval \"printf c >&$1\"\n"
                        << "sleep 5\n";
  chmod(script.c_str(), 0700);
  const int lockFd = open((dir + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  const pid_t caller = fork();
  if (caller == 0) {
    // The caller's process: returns here only as the saver.
    if (!link::BecomeGuardian(script, "/the/saver", {lockFd}, "PW")) _exit(3);
    _exit(link::WaitCovered(5000) ? 0 : 4);
  }
  std::string text;
  for (int i = 0; i < 50 && text.find('\n', text.find("lock ")) == std::string::npos; ++i) {
    usleep(100000);
    std::stringstream got;
    got << std::ifstream(report).rdbuf();
    text = got.str();
  }
  EXPECT_NE(text.find("pid " + std::to_string(caller) + "\n"), std::string::npos) << "the same process: " << text;
  EXPECT_NE(text.find(" /the/saver "), std::string::npos) << text;
  EXPECT_NE(text.find("lock " + std::to_string(lockFd) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" " + std::to_string(lockFd) + " "), std::string::npos) << "the lock is kept: " << text;
  // The link's number is the first argument, and that descriptor is open there.
  const size_t args = text.find("args ") + 5;
  const std::string linkFd = text.substr(args, text.find(' ', args) - args);
  EXPECT_NE(text.find(" " + linkFd + " "), std::string::npos) << text;
  // The saver is the guardian's child, named third.
  const size_t third = text.find(' ', text.find(' ', args) + 1) + 1;
  const pid_t saver = static_cast<pid_t>(std::atoi(text.c_str() + third));
  EXPECT_GT(saver, 0) << text;
  kill(caller, SIGKILL);
  int status = 0;
  waitpid(caller, &status, 0);
  if (saver > 0) {
    // The saver, an orphan now, saw the stand-in's "c" with the password
    // before it (which the stand-in's shell never read) and ended with 0.
    for (int i = 0; i < 50 && kill(saver, 0) == 0; ++i) usleep(100000);
    EXPECT_NE(kill(saver, 0), 0) << "the saver went on";
  }
  close(lockFd);
  std::filesystem::remove_all(dir);
  unsetenv(protocol::kLockVariable);
}

TEST(LinkBecome, AGuardianThatCannotBeFoundStartsNothing) {
  EXPECT_FALSE(link::BecomeGuardian("/nonexistent/guardian", "/the/saver", {}, "PW"));
  EXPECT_FALSE(link::Linked());
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child was made";
  unsetenv(protocol::kLockVariable);
}

}  // namespace
