// What the players' animation scripts call by row of the animation-call
// table: the upper-body offset, one shot of the current weapon, a grenade
// throw or the hand-over of the weapon as an item, the knife and grab-strike
// hits with their spark tasks, and the script variables of airborne and
// rising. Also the weapon tables these read: which weapons take ammunition,
// the shot task of each weapon by form, and the item a handed-over weapon
// becomes.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hits.h"

namespace player {

// What a shot of the weapon costs.
enum class ShotCost : uint8_t { kNone, kAmmo, kBeam };
struct SHOT_WEAPON {
  ShotCost cost;
  int8_t itemKind;  // the item a hand-over makes; -1 none
};
extern const SHOT_WEAPON Shot_Weapon_Table[20];

// The shot task of the weapon in form 0, 2 and 3 (form 1 has none): set by
// the shots' owners; a weapon whose task is still missing makes nothing and
// is logged once.
void Player_shot_task_set(uint8_t weapon, TaskFn task);
TaskFn Player_shot_task(uint8_t form, uint8_t weapon);

// One shot at the angle (64 up, for a character facing right) and offset.
void Player_shot_make(TASK* task, uint8_t angle, int16_t x, int16_t y);
// A grenade, or with the hand-over flag the weapon as an item.
void Player_throw_make(TASK* task, uint8_t angle, int16_t x, int16_t y);
// The knife (or the special move's blow) and the grab strike; both give the
// attack's top key.
uint16_t Player_melee_hit(TASK* task);
uint16_t Player_melee_hit_grab(TASK* task);

// Places the child at the player plus the offset (x mirrored by the facing)
// on the floor found there, with the player's velocity carried over and the
// player's facing.
void Pl_child_launch(TASK* player, TASK* child, int16_t x, int16_t y);
// A thrown grenade: the player's attack flags, the set-up with the angle
// mirrored by the facing, then the launch.
void Pl_throw_set(TASK* player, TASK* object, int16_t x, int16_t y, uint8_t angle, uint8_t kind, uint8_t aimed);

extern const ATTACK_DEF Player_knife_def[2];   // characters other than 4, and 4
extern const ATTACK_DEF Player_strike_def[2];  // the same
extern const ATTACK_DEF Player_special_def;

void PUNCH_ATK_TASK(TASK* task);
void VPUNCH_ATK_TASK(TASK* task);
void VPUNCH_ATK_DISP_TASK(TASK* task);

// The players' rows of the animation-call table.
void Player_shot_anim_calls();

}  // namespace player
