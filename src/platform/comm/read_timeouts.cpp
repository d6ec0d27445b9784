#include "read_timeouts.h"

namespace comm {

ReadPlan PlanRead(const COMMTIMEOUTS& to, DWORD count) {
  ReadPlan plan;
  if (to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
      to.ReadTotalTimeoutConstant == 0) {
    plan.endsWithAny = true;
    return plan;
  }
  plan.waits = true;
  if (to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == MAXDWORD &&
      to.ReadTotalTimeoutConstant != 0 && to.ReadTotalTimeoutConstant != MAXDWORD) {
    plan.endsWithAny = true;
    plan.totalMs = to.ReadTotalTimeoutConstant;
    return plan;
  }
  plan.totalMs = std::uint64_t{to.ReadTotalTimeoutMultiplier} * count + to.ReadTotalTimeoutConstant;
  plan.intervalMs = to.ReadIntervalTimeout == MAXDWORD ? 0 : to.ReadIntervalTimeout;
  return plan;
}

}  // namespace comm
