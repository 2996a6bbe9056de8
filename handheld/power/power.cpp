// The power service: its callbacks and the power lock.
#include "handheld/power/power.h"

#include <mutex>
#include <vector>

#include "handheld/kernel/internal.h"
#include "handheld/kernel/kernel.h"

namespace {

// Keeps a fixed table of power callbacks and a count of power locks, both guarded by gLock.
// Registration fills a slot stamped with the current session, and raiseEvent notifies the
// callbacks whose stamp still matches. A slot from an earlier session counts as free, so nothing
// has to clear the table when the session changes.
struct Slot {
  SceUID callback = 0;
  uint64_t session = 0;  // registrations of an earlier session are void
};

std::mutex gLock;
Slot gSlots[kPowerCallbackSlots];
int gLocks = 0;

bool taken(const Slot& s, uint64_t session) { return s.callback != 0 && s.session == session; }

}  // namespace

int scePowerRegisterCallback(int slot, SceUID callback) {
  if (slot < -1 || slot >= kPowerCallbackSlots) return hh::err::kPowerBadSlot;
  if (!hh::kernel::detail::callbackExists(callback)) return hh::err::kUnknownCallback;
  uint64_t session = hh::kernel::detail::sessionSerial();
  std::lock_guard g(gLock);
  int chosen = slot;
  if (slot == -1) {
    // chosen starts at -1 here, and the loop ends as soon as it becomes a slot number, so the
    // lowest free slot wins.
    for (int i = 0; i < kPowerCallbackSlots && chosen < 0; ++i)
      if (!taken(gSlots[i], session)) chosen = i;
    if (chosen < 0) return hh::err::kPowerNoSlot;
  } else if (taken(gSlots[slot], session)) {
    return hh::err::kPowerSlotTaken;
  }
  gSlots[chosen] = {callback, session};
  return slot == -1 ? chosen : 0;
}

int scePowerUnregisterCallback(int slot) {
  if (slot < 0 || slot >= kPowerCallbackSlots) return hh::err::kPowerBadSlot;
  uint64_t session = hh::kernel::detail::sessionSerial();
  std::lock_guard g(gLock);
  if (!taken(gSlots[slot], session)) return hh::err::kPowerBadSlot;
  gSlots[slot] = {};
  return 0;
}

int scePowerLock(int) {
  std::lock_guard g(gLock);
  ++gLocks;
  return 0;
}

int scePowerUnlock(int) {
  std::lock_guard g(gLock);
  // A surplus unlock is ignored: lock, unlock, unlock, lock leaves the count at 1, not 0.
  if (gLocks > 0) --gLocks;
  return 0;
}

int scePowerTick(int) { return 0; }

namespace hh::power {

int raiseEvent(uint32_t bits) {
  uint64_t session = hh::kernel::detail::sessionSerial();
  std::vector<SceUID> targets;
  {
    std::lock_guard g(gLock);
    for (const Slot& s : gSlots)
      if (taken(s, session)) targets.push_back(s.callback);
  }
  // Only notifications the kernel accepted are counted, so the result can be smaller than the
  // number of registered callbacks.
  int notified = 0;
  // Outside the lock: a notification may hand the CPU to the callback's thread.
  for (SceUID id : targets)
    if (sceKernelNotifyCallback(id, static_cast<int>(bits)) == 0) ++notified;
  return notified;
}

int lockCount() {
  std::lock_guard g(gLock);
  return gLocks;
}

}  // namespace hh::power
