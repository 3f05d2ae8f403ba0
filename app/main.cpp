// The program's start-up: answers "--help" and "--version", starts window
// mode ("-window-id ID", "-root") as a run in the given window, keeps to
// one run per display, decides a run's protection and makes its lock (the
// guardian), then enters WINMAIN through the run-time start-up, whose
// result is the process's exit code.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/information.h"
#include "app/lock_plan.h"
#include "app/protection.h"
#include "app/window_mode.h"
#include "guardian/program.h"
#include "platform/backend/backend.h"
#include "platform/backend/wayland/guardian_start.h"
#include "platform/crt/end_signals.h"
#include "platform/crt/guardian_link.h"
#include "platform/crt/instances.h"
#include "platform/crt/standard_fds.h"
#include "platform/crt/start.h"
#include "shell/password.h"
#include "shell/skeleton.h"

namespace {

namespace app = marvisto::app;
using win16::crt::kInstance;

// A protected run on X: the process the caller started becomes the
// guardian, and this one goes on as the saver once the guardian has covered
// the display and taken the grabs; or the guardian started this run. False,
// with a word on stderr, when the run must not start.
bool GuardBeside(bool adopted, const std::vector<int>& lockFds, const std::string& password) {
  if (!adopted) {
    const std::string self = marvisto::guardian::SelfPath();
    if (self.empty()) {
      std::fputs("marvisto: cannot find the program itself to start its guardian; not starting\n", stderr);
      return false;
    }
    if (!win16::guardian::BecomeGuardian(marvisto::guardian::ProgramBeside(self, "marvisto-guardian", MARVISTO_GUARDIAN_PATH), self, lockFds, password))
      return false;
  }
  if (!win16::guardian::WaitCovered(10000)) {
    std::fputs("marvisto: the guardian did not cover the display; this run does not start\n", stderr);
    return false;
  }
  win16::backend::Current().TakeInputFrom(win16::guardian::LinkFd());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  win16::crt::OpenClosedStandardDescriptors();
  // Asked before any display, lock or settings file is touched.
  if (const auto answered = app::AnswerInformation(argc, argv, stdout)) return *answered;

  // Window mode: the run in another program's window, which owns input and
  // locking. It takes no part in the one-run rule and starts no guardian.
  if (const auto mode = app::RecogniseWindowMode(argc, argv, std::getenv("XSCREENSAVER_WINDOW"))) {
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
    return win16::crt::EnterWinMain(run, false);
  }

  win16::crt::CommandLine cmdLine = win16::crt::CommandTail(argc, argv);

  // "Another copy is running" means another run on this display: only a
  // run takes the display's lock, and a configuration dialog never stops
  // one. The program's own mode choice decides what a run is.
  std::optional<win16::instances::RunLock> lock;
  if (ChooseMode(cmdLine.text) == MODE_RUN) {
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
  if (another) return win16::crt::EnterWinMain(cmdLine.text, true);

  // Decided once, here, with the stored password, and kept for the whole
  // run. A run that its guardian started has both from the guardian and
  // never reads the settings file for them.
  std::string adoptedPassword;
  const bool adopted = lock && win16::guardian::Adopt(&adoptedPassword);
  app::Protection protection;
  if (adopted || (lock && win16::backend::wayland::StartedByGuardian(&adoptedPassword))) {
    protection.kind = app::Protection::Kind::On;
    protection.password = adoptedPassword;
  } else if (lock) {
    protection = app::RunProtection(kInstance, cmdLine.text);
  }
  if (protection.kind == app::Protection::Kind::Unreadable) {
    std::fputs("marvisto: the settings file cannot be read, so whether a password ends this run is not known; "
               "not starting\n", stderr);
    return 1;
  }
  const bool guarded = protection.kind == app::Protection::Kind::On;
  // The settings read decided it already; a run of a guardian's has it here.
  if (lock) DecideRunProtection(guarded, protection.password.c_str());
  win16::backend::SelectForProgram();
  if (guarded) {
    // A run that a password is to end must be a real lock. Where the
    // desktop gives no way to make one, it does not start, and says why.
    win16::backend::Backend& backend = win16::backend::Current();
    const app::LockPlan plan = app::PlanLock(backend.CanShowWindows(), backend.Locking());
    switch (plan) {
      case app::LockPlan::NoDisplay:
        std::fputs("marvisto: a protected run needs a display to lock; not starting\n", stderr);
        return 1;
      case app::LockPlan::NoLock:
        std::fputs("marvisto: this desktop gives no way to lock the screen from outside; use the desktop's own "
                   "lock\n", stderr);
        return 1;
      case app::LockPlan::NoGuardian:
        std::fputs("marvisto: this desktop's lock would open if the saver crashed, and no guardian can hold it; "
                   "not starting\n", stderr);
        return 1;
      case app::LockPlan::Alone:
        backend.ProtectRun();
        break;
      case app::LockPlan::GuardianAbove:
        // The process the caller started becomes the guardian, unless the
        // guardian started this run; a guardian that cannot start leaves
        // the run locking alone.
        backend.ProtectRun();
        win16::backend::wayland::BecomeGuardian(lock->fds(), protection.password);
        break;
      case app::LockPlan::GuardianBeside:
        backend.ProtectRun();
        if (!GuardBeside(adopted, lock->fds(), protection.password)) return 1;
        break;
    }
  }
  // A run without a guardian covers the screen before its window is made.
  if (lock && !win16::guardian::Linked()) win16::backend::Current().CoverScreen();
  return win16::crt::EnterWinMain(cmdLine.text, false);
}
