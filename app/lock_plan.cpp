#include "app/lock_plan.h"

namespace marvisto::app {

LockPlan PlanLock(bool showWindows, const win16::backend::LockAbilities& can) {
  using Guardian = win16::backend::LockAbilities::Guardian;
  if (!showWindows) return LockPlan::NoDisplay;
  if (!can.lock) return LockPlan::NoLock;
  // A lock that outlives its client needs no one to hold it.
  if (!can.endsWithClient) return LockPlan::Alone;
  switch (can.guardian) {
    case Guardian::Beside: return LockPlan::GuardianBeside;
    case Guardian::Above: return LockPlan::GuardianAbove;
    case Guardian::None: break;
  }
  return LockPlan::NoGuardian;
}

}  // namespace marvisto::app
