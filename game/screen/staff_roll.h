// The staff roll (scene code 7): credit pictures rise over two bands of
// drifting tiles to their own music, then two closing pictures fade in and
// out. Holding the speed-up button runs four steps a frame; START ends the
// roll.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"
#include "game/data/roll_data.h"

constexpr int kRollEntries = 38;
constexpr int kRollSlots = 16;
constexpr int kRollFirstSlotEntry = 16;

extern MENU_SPRITE Staff_roll_list[kRollEntries + 1];

struct ROLL_SLOT {
  int32_t active;
  int32_t entry;
};
struct STAFF_ROLL {
  int32_t type;   // 0 roll, 2 first picture, 3 second picture, 4 end
  int32_t state;  // 0 set-up, 1 running, 2 ending
  int32_t counter, multiplier;
  float bandSpeed[2];  // tenths of a pixel a step
  uint32_t color;
  ROLL_CREDIT schedule[kRollCredits + 1];
  int32_t next;  // the schedule's record that starts next
  float speed, countdown;
  ROLL_SLOT slots[kRollSlots];
};
extern STAFF_ROLL Staff_roll;

int32_t Scene_staff_roll();

void Staff_roll_state_reset();
