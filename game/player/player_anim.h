// The players' animations: motions by number through the character's motion
// map, motion rows by condition, and the frame steps of the lower and upper
// body with the player's saved script variables.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

constexpr uint16_t kRowNone = 0xFFFF;

// The animation of the character's motion, kNoMotionAnim when the map has
// none or the task's bank lacks it.
uint16_t Player_motion_of(const TASK* task, uint16_t motion);
// The row's motion for the current condition (the condition-0 entry when that
// one is 0); 0 for none.
uint16_t Player_row_motion(const TASK* task, uint32_t row);

void Player_anim_set(TASK* task, uint16_t motion);
void Player_upper_anim_set(TASK* task, uint16_t motion);
void Player_anim_by_cond(TASK* task, uint32_t row);
void Player_upper_anim_by_cond(TASK* task, uint32_t row);
// A motion by weapon class (Weapon_class): table[class].
void Player_anim_by_wclass(TASK* task, const uint16_t table[3]);
void Player_upper_anim_by_wclass(TASK* task, const uint16_t table[3]);
// 255 when the condition's entry of the row is non-zero and the character has
// that motion.
uint8_t Player_anim_has(const TASK* task, uint32_t row);

// One frame of the body's (upper body's) animation; non-zero at its end.
uint8_t Player_anim_step(TASK* task);
uint8_t Player_upper_anim(TASK* task);

}  // namespace player
