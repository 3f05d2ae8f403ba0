// A run's side of its guardian: adopting the guardian that started it,
// starting one, handing the grabs over before the saver window shows, and
// the normal end. The guardian's side is the test's end of the link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "guardian/protocol.h"
#include "platform/crt/guardian_link.h"
#include "platform/testing.h"
#include "tests/unit/link_peer.h"

namespace {

namespace link = win16::guardian;
namespace protocol = marvisto::guardian;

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
  // What the run has said so far.
  std::string Heard() { return link_peer::Heard(ends_[0]); }
  void Say(char c) { ASSERT_TRUE(link_peer::Say(ends_[0], c)); }
  int ends_[2] = {-1, -1};
};

TEST_F(Link, AnAdoptedRunAsksForTheGrabsOnceAndEndsWithItsWord) {
  ASSERT_TRUE(link::Adopt());
  EXPECT_TRUE(link::Linked());
  EXPECT_EQ(std::getenv(protocol::kLinkVariable), nullptr) << "handed on to nothing else";
  EXPECT_EQ(fcntl(ends_[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  Say(protocol::kGrabsFree);  // answered at once
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(link::SaverShown(5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(Heard(), std::string(1, protocol::kGiveGrabs));
  EXPECT_FALSE(link::SaverShown(5000));  // once per run
  EXPECT_EQ(Heard(), "");
  link::Ended();
  EXPECT_EQ(Heard(), std::string(1, protocol::kEnded));
  EXPECT_FALSE(link::Linked());
}

TEST_F(Link, AGuardianThatDoesNotAnswerIsWaitedForOnlySoLong) {
  ASSERT_TRUE(link::Adopt());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link::SaverShown(100));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::seconds(2));
  EXPECT_TRUE(link::Linked());
}

TEST_F(Link, AGuardianThatIsGoneIsLetGo) {
  ASSERT_TRUE(link::Adopt());
  close(ends_[0]);
  ends_[0] = open("/dev/null", O_RDONLY);  // for TearDown
  EXPECT_FALSE(link::SaverShown(5000));  // end of file, at once
  EXPECT_FALSE(link::Linked());
  link::Ended();  // no signal, no crash
}

TEST_F(Link, OnlyASocketNamedWholeIsAdopted) {
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (const std::string& value : {std::string(""), std::string("x"), std::to_string(ends_[1]) + "x", std::string("2"),
                                  std::to_string(file), std::string("99999")}) {
    setenv(protocol::kLinkVariable, value.c_str(), 1);
    EXPECT_FALSE(link::Adopt()) << '"' << value << '"';
    EXPECT_FALSE(link::Linked());
  }
  unsetenv(protocol::kLinkVariable);
  EXPECT_FALSE(link::Adopt());
  close(file);
}

// Once the saver window's first frame is shown the run asks the guardian
// for the grabs; other windows never ask.
TEST_F(Link, TheSaverWindowAsksOnceItShows) {
  ASSERT_TRUE(link::Adopt());
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Plain";
  RegisterClass(&wc);
  const HWND plain = CreateWindowEx(0, "Plain", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, 0, 0, 1, nullptr);
  win16::testing::PumpPending();
  EXPECT_EQ(Heard(), "") << "an ordinary window";
  Say(protocol::kGrabsFree);
  const HWND saver = CreateWindowEx(WS_EX_TOPMOST, "Plain", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, 1, nullptr);
  win16::testing::PumpPending();
  EXPECT_EQ(Heard(), std::string(1, protocol::kGiveGrabs));
  DestroyWindow(saver);
  DestroyWindow(plain);
}

// Start(): the guardian program gets its end of the link and the saver's
// path, keeps the lock's descriptors, and is waited for until it covers.
TEST(LinkStart, TheGuardianGetsTheLinkTheLockAndTheSaver) {
  char tmpl[] = "/tmp/marvisto-link-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string script = dir + "/guardian", report = dir + "/report";
  // A stand-in guardian: writes what it got, then says the display is covered.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "{ echo \"args $1 $2\"; echo \"lock $" << protocol::kLockVariable << "\";"
                        << " ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo; } > " << report << "\n"
                        << "eval \"printf c >&$1\"\n";
  chmod(script.c_str(), 0700);
  const int lockFd = open((dir + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_TRUE(link::Start(script, "/the/saver", {lockFd}));
  const auto start = std::chrono::steady_clock::now();
  link::WaitCovered(5000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "the 'c' was not seen";
  EXPECT_TRUE(link::Linked());
  std::stringstream got;
  got << std::ifstream(report).rdbuf();
  const std::string text = got.str();
  EXPECT_NE(text.find(" /the/saver\n"), std::string::npos) << text;
  EXPECT_NE(text.find("lock " + std::to_string(lockFd) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" " + std::to_string(lockFd) + " "), std::string::npos) << "the lock is kept: " << text;
  // The link's number is the first argument, and that descriptor is open there.
  const size_t args = text.find("args ") + 5;
  const std::string linkFd = text.substr(args, text.find(' ', args) - args);
  EXPECT_NE(text.find(" " + linkFd + " "), std::string::npos) << text;
  EXPECT_EQ(fcntl(lockFd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "still closed on exec here";
  win16::testing::EndLayer();  // this run ends: its link closes
  unsetenv(protocol::kLockVariable);
  close(lockFd);
  std::filesystem::remove_all(dir);
}

TEST(LinkStart, AGuardianThatCannotStartLeavesTheRunUnwatched) {
  ASSERT_TRUE(link::Start("/nonexistent/guardian", "/the/saver", {}));  // the fork works, the exec does not
  link::WaitCovered(5000);  // end of file: the child is gone
  EXPECT_FALSE(link::Linked());
  unsetenv(protocol::kLockVariable);
}

}  // namespace
