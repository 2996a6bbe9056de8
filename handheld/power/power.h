// The power service: callbacks told of suspend and resume, and the power lock.
#pragma once
#include <cstdint>

#include "handheld/types.h"

// Power state bits passed to the callbacks (second argument).
constexpr uint32_t PSP_POWER_CB_SUSPENDING = 0x00010000;
constexpr uint32_t PSP_POWER_CB_RESUMING = 0x00020000;
constexpr uint32_t PSP_POWER_CB_RESUME_COMPLETE = 0x00040000;
constexpr uint32_t PSP_POWER_CB_STANDBY = 0x00080000;

namespace hh::err {
constexpr int kPowerBadSlot = static_cast<int>(0x80000102u);
constexpr int kPowerSlotTaken = static_cast<int>(0x80000020u);
constexpr int kPowerNoSlot = static_cast<int>(0x80000022u);
}  // namespace hh::err

constexpr int kPowerCallbackSlots = 16;

// slot -1 takes the first free slot. Returns the slot used (for -1), else 0.
int scePowerRegisterCallback(int slot, SceUID callback);
int scePowerUnregisterCallback(int slot);
int scePowerLock(int unknown);
int scePowerUnlock(int unknown);
int scePowerTick(int type);

namespace hh::power {
// Tells every registered callback of a power event (as the system would on
// suspend, standby or resume). Returns how many were notified.
int raiseEvent(uint32_t bits);
// How many power locks are held.
int lockCount();
}  // namespace hh::power
