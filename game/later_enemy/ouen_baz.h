// The allied bazooka soldier of the last boss's fight (bank 80): he jumps up
// into view from below the screen, lands, and fires volleys of shells at the
// top centre of the view, where the boss stands; his shells hurt the enemy
// side, only enemy attacks hurt him, and he dies from one hit, dropping his
// bazooka.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

// The soldier's work: its maker's two words, then its fields.
struct OUENBAZ_WORK {
  int16_t kind;    // the maker's code (1), not read
  int16_t facing;  // non-zero: faces +x
  int32_t gravity;
  int16_t cooldown;  // never below 0
  uint8_t shotsLeft;
  uint8_t elevation;  // half aim steps; animation variable 0
  uint8_t aim;        // 0-15
  uint8_t elevationGoal;
  uint8_t aimBias;
  uint8_t aimMask;
  uint8_t air;
};
static_assert(offsetof(OUENBAZ_WORK, gravity) == 4 && offsetof(OUENBAZ_WORK, cooldown) == 8);
static_assert(offsetof(OUENBAZ_WORK, elevation) == 11 && offsetof(OUENBAZ_WORK, air) == 16);

// Its maker (the last boss's reinforcement, the debug spawner) makes it
// with reserve 32, places it with Obj_set_pos (only x counts: it starts 32
// px below the view), writes words 0 and 1, and gives it its level column.
void OuenBaz_Up_Task(TASK* task);

}  // namespace later_enemy
