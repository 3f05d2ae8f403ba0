// The run-time start-up: answers "--help" and "--version", starts window
// mode ("-window-id ID", "-root") as a run in the given window, makes the
// instance handles, the command-line tail and the display, calls the
// program's WINMAIN and returns its result as the process's exit code.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "guardian/program.h"
#include "guardian/wayland/link.h"
#include "platform/backend/backend.h"
#include "platform/backend/wayland/guardian_start.h"
#include "platform/crt/guardian_link.h"
#include "platform/crt/information.h"
#include "platform/crt/instances.h"
#include "platform/crt/protection.h"
#include "platform/crt/standard_fds.h"
#include "platform/crt/window_mode.h"
#include "platform/user/loop.h"
#include "platform/win16.h"
#include "shell/password.h"
#include "shell/skeleton.h"

namespace {

// The program's one instance, and the handle that stands for "another copy
// is running" (the platform hands a copy the previous copy's instance).
constexpr HINSTANCE kInstance = 1;
constexpr HINSTANCE kPreviousInstance = 2;

}  // namespace

int main(int argc, char** argv) {
  win16::crt::OpenClosedStandardDescriptors();
  // Asked before any display, lock or settings file is touched.
  if (const auto answered = win16::crt::AnswerInformation(argc, argv, stdout)) return *answered;

  // Window mode: the run in another program's window, which owns input and
  // locking. It takes no part in the one-run rule and starts no guardian.
  if (const auto mode = win16::crt::RecogniseWindowMode(argc, argv, std::getenv("XSCREENSAVER_WINDOW"))) {
    if (!mode->problem.empty()) {
      std::fprintf(stderr, "marvisto: %s\n", mode->problem.c_str());
      return 2;
    }
    // Taken before the display is opened: a host may end the run as soon
    // as it started it.
    if (!win16::crt::EndRunOnSignals(&hMainWindow))
      std::fprintf(stderr, "marvisto: SIGTERM and SIGINT cannot be watched; they end the run at once\n");
    win16::backend::SelectForProgram(&mode->host);
    char run[] = "/s";
    return WINMAIN(kInstance, 0, run, SW_SHOWNORMAL);
  }

  // The command line after the program's name, as the platform passes it.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > 127) tail.resize(127);
  char cmdLine[128];
  lstrcpyn(cmdLine, tail.c_str(), sizeof cmdLine);

  // "Another copy is running" means another run on this display: only a
  // run takes the display's lock, and a configuration dialog never stops
  // one. The program's own mode choice decides what a run is.
  std::optional<win16::instances::RunLock> lock;
  if (ChooseMode(cmdLine) == MODE_RUN) {
    lock.emplace(win16::instances::FromEnvironment());
    if (lock->outcome() == win16::instances::RunLock::Outcome::NoFolder) {
      // Refusing to run would leave the screen unlocked; running may stack
      // a second run on one already there, which still keeps it locked.
      std::fprintf(stderr, "marvisto: no private folder for the run lock (%s); another run on this display "
                           "cannot be seen, so this one runs anyway\n", lock->problems().c_str());
    }
  }
  const bool another = lock && lock->outcome() == win16::instances::RunLock::Outcome::OtherRun;
  // A run that defers ends at once and never touches the display.
  if (another) return WINMAIN(kInstance, kPreviousInstance, cmdLine, SW_SHOWNORMAL);

  // Decided once, here, with the stored password, and kept for the whole
  // run. A run that its guardian started has both from the guardian and
  // never reads the settings file for them.
  std::string adoptedPassword;
  const bool adopted = lock && win16::guardian::Adopt(&adoptedPassword);
  win16::crt::Protection protection;
  if (adopted) {
    protection.kind = win16::crt::Protection::Kind::On;
    protection.password = adoptedPassword;
  } else if (lock && std::getenv(marvisto::wguard::kLinkVariable)) {
    // A saver that the Wayland guardian started: protected, with the
    // password the run started with.
    const char* stored = std::getenv(marvisto::wguard::kPasswordVariable);
    protection.kind = win16::crt::Protection::Kind::On;
    protection.password = stored ? stored : "";
  } else if (lock) {
    protection = win16::crt::RunProtection(kInstance, cmdLine);
  }
  if (protection.kind == win16::crt::Protection::Kind::Unreadable) {
    std::fputs("marvisto: the settings file cannot be read, so whether a password ends this run is not known; "
               "not starting\n", stderr);
    return 1;
  }
  const bool guarded = protection.kind == win16::crt::Protection::Kind::On;
  if (lock) DecideRunProtection(guarded, protection.password.c_str());
  win16::backend::SelectForProgram();
  if (guarded) {
    // A run that a password is to end must be a real lock. Where the
    // desktop gives no way to make one, it does not start, and says why.
    if (!win16::backend::Current().CanShowWindows()) {
      std::fputs("marvisto: a protected run needs a display to lock; not starting\n", stderr);
      return 1;
    }
    if (!win16::backend::Current().ProtectRun()) {
      std::fputs("marvisto: this desktop gives no way to lock the screen from outside; use the desktop's own lock\n",
                 stderr);
      return 1;
    }
    // On a wlroots compositor the lock is its guardian too: the process the
    // caller started becomes it, unless it started this run.
    if (std::string_view(win16::backend::Current().Name()) == "wayland")
      win16::backend::wayland::BecomeGuardian(lock->fds(), protection.password);
    // On X the lock is the guardian: the process the caller started becomes
    // it, and this one goes on as the saver once the guardian has covered
    // the display and taken the grabs; or the guardian started this run.
    if (std::string_view(win16::backend::Current().Name()) == "x11") {
      if (!adopted) {
        const std::string self = marvisto::guardian::SelfPath();
        if (self.empty()) {
          std::fputs("marvisto: cannot find the program itself to start its guardian; not starting\n", stderr);
          return 1;
        }
        if (!win16::guardian::BecomeGuardian(marvisto::guardian::ProgramBeside(self, "marvisto-guardian", MARVISTO_GUARDIAN_PATH), self, lock->fds(), protection.password))
          return 1;
      }
      if (!win16::guardian::WaitCovered(10000)) {
        std::fputs("marvisto: the guardian did not cover the display; this run does not start\n", stderr);
        return 1;
      }
      win16::backend::Current().TakeInputFrom(win16::guardian::LinkFd());
    }
  }
  // A run without a guardian covers the screen before its window is made.
  if (lock && !win16::guardian::Linked()) win16::backend::Current().CoverScreen();
  const INT code = WINMAIN(kInstance, 0, cmdLine, SW_SHOWNORMAL);
  // Only a run that ended as a run ends lets the guardian go; one that could
  // not start, with the display already covered, counts as one that died.
  if (win16::loop::QuitDelivered()) win16::guardian::Ended();
  return code;
}
