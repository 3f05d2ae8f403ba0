// How the start-up makes a protected run a lock, decided from what the
// backend says it can do.
#pragma once

#include "platform/backend/backend.h"

namespace marvisto::app {

enum class LockPlan {
  NoDisplay,       // nothing to lock (no display): the run does not start
  NoLock,          // the desktop gives no way to lock from outside: it does not start
  NoGuardian,      // the lock would end with a crash of the saver and no guardian holds it: it does not start
  Alone,           // the saver holds the lock itself
  GuardianBeside,  // the guardian beside the saver (LockAbilities::Guardian::Beside)
  GuardianAbove,   // the guardian above the saver (LockAbilities::Guardian::Above)
};

// `showWindows`: the backend can show windows at all (CanShowWindows).
LockPlan PlanLock(bool showWindows, const win16::backend::LockAbilities& can);

}  // namespace marvisto::app
