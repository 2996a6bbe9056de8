// The item carrier: a friendly walker who drops supplies one by one while
// she is shot, counts as a rescue when a player touches her, and hands over
// what is left before she runs off.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace soldier {

struct CARRIER_WORK {
  int16_t facing;     // non-zero: +x
  int16_t itemRow;    // 0-5
  int16_t items;      // carried, signed
  uint16_t distance;  // pixels to walk
  int16_t leave;      // low byte the leave side, high byte non-zero: no turning away
  int16_t spare5;
  int32_t remaining;  // 16.16
  int16_t dropCountdown;
  uint16_t itemParameter;
  uint16_t probeHeight;
  uint8_t stride;  // animation variable 4
};
static_assert(offsetof(CARRIER_WORK, remaining) == 12 && offsetof(CARRIER_WORK, stride) == 22);

void Ic_Pell_Task(TASK* task);
void Ic_Pell_Task_B(TASK* task);

// The ids into the enemy table.
void Carrier_register();
// Animation-call rows 52 and 53: her strides.
void Carrier_calls_register();
// The log-once reports forgotten (tests).
void Carrier_reset_reports();

}  // namespace soldier
