// The allied shield soldier of the last boss's fight (bank 77): he jumps up
// into view, stands his ground behind a riot shield of its own hit points,
// fires rifle volleys straight up at the boss and bashes an enemy soldier
// who comes within reach in front of or behind him; when the shield breaks
// he dies with it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace later_enemy {

enum OuenShiFlag : uint8_t {
  kShiCarries = 0x02,    // an item
  kShiReleased = 0x04,   // the item is out
  kShiShieldHit = 0x08,  // in the shield's last step
  kShiBehind = 0x40,     // the enemy was found behind: turn first
  kShiShieldBroke = 0x80,
};

struct OUENSHI_WORK {
  int16_t kind;    // the maker's code (0), not read
  int16_t facing;  // non-zero: faces +x; cleared once read
  int16_t item;    // the item kind carried, 0 none
  // Ours, in the gap before the gravity word: the flinch's animation, chosen
  // while the hit's type is known and started a frame later.
  uint8_t flinch;
  uint8_t spare;
  int32_t gravity;
  TaskRef shield;
  int16_t timer;  // down every frame, no lower than -32,768
  uint8_t deathType;
  int8_t count;     // shots or bashes left
  uint8_t air;      // up to 6
  uint8_t vars[3];  // animation variables 0-2: the pose the shield follows, -, the bash
  uint8_t flags;    // OuenShiFlag
  uint8_t pose;     // 0-7: the body's damage box
};
static_assert(offsetof(OUENSHI_WORK, gravity) == 8 && offsetof(OUENSHI_WORK, shield) == 12);
static_assert(offsetof(OUENSHI_WORK, timer) == 16 && offsetof(OUENSHI_WORK, vars) == 21);
static_assert(offsetof(OUENSHI_WORK, flags) == 24 && offsetof(OUENSHI_WORK, pose) == 25);

// The shield's work is OUEN_SHIELD_WORK: variables 0-2 (0 the soldier's
// pose), a copy of the soldier's flags, then its flight's.

struct OUENSHI_BULLET_WORK {
  uint8_t direction;  // an angle: 64 up
  uint8_t water;      // 255 once in water
};

// Its maker (the last boss's reinforcement, the debug spawner) makes it
// with reserve 32, places it with Obj_set_pos (only x counts: it starts 32
// px below the view), writes words 1 (facing) and 2 (item), and gives it its
// level column.
void OuenShi_Up_Task(TASK* task);
void OuenShi_Shield_Task(TASK* task);
void OuenShi_Hand_Task(TASK* task);
void OuenShi_Gun_U_Task(TASK* task);
void OuenShi_Guneff_U_Task(TASK* task);
void OuenShi_Item_Bomb_Task(TASK* task);

// Animation call 170, the rifle's shot.
constexpr uint32_t kOuenShiRifleCall = 170;
void OuenShi_calls_register();

}  // namespace later_enemy
