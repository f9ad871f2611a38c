/*
 * Logs the warning for activity starts without an approver, so the template header needs no log
 * include.
 */
#include "toolkit/core/activity.h"

#include "engine/services/log.h"

namespace Trevalin {

void WarnActivityWithoutTryer() {
  engine::Log::Warning(
      "[Activity] - You tried to start an activity which has no tryer (if no one checks if the activity can "
      "start, it won't start).");
}

}  // namespace Trevalin
