// The flying gunners (bank 87): the lone gunner that flies in along one of
// sixteen directions or grows out of the depth, stops above its target, fires
// volleys from the gun it carries and leaves (0x66); the formation of
// followers flying one after another along one of 38 courses, each with its
// gun, whose linked line dies one member every 8 frames behind a shot one
// (0x67); their guns and bullets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/motion.h"
#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kFlyerBank = 87;

// Every task's of the family: the spawn words first (a follower's copied
// from the member ahead, its drop left 0); the motion state is
// MOTION_WORK's.
struct FLYER_WORK {
  uint16_t drop_kind, drop_param;
  uint16_t course;  // lone: direction 0-15 or 16 (the depth); formation: script 0-37
  uint16_t mode;    // lone: volleys (0: 65536); formation: 1 linked
  int16_t extent;   // lone: arrival height over the target; formation: followers to make
  uint16_t look;    // 0 or 1
  uint16_t pause;   // formation: frames between volleys (low byte)
  uint16_t gun_delay;
  TaskRef target;
  TaskRef gun;     // the bullet's
  int32_t budget;  // a waiting follower's travel left, 1/256 px
  uint16_t delay;
  uint8_t shots, timer, chain, count, anim_keep, in_formation, leader_look, cruise;
};
static_assert(offsetof(FLYER_WORK, target) == 16 && offsetof(FLYER_WORK, budget) == 24);
static_assert(offsetof(FLYER_WORK, delay) == 28 && offsetof(FLYER_WORK, cruise) == 37);
static_assert(sizeof(FLYER_WORK) <= offsetof(MOTION_WORK, position));

void Tk349a_Task(TASK* task);
void Tk349b_Task(TASK* task);
void Tk349b_hentai_task(TASK* task);
void Tk349a_atk_task(TASK* task);
void Tk349b_atk_task(TASK* task);
void Tk349_tama_task(TASK* task);

// The lone gunner's arrival: its screen y and vertical speed, its map y
// above the target's and the arrival height.
bool Tk349_arrived(int16_t sy, int32_t vy, int32_t above, int16_t extent);

// Animation-call row 186 and the notes of the clamped words.
void Tk349_calls_register();
void Tk349_reset_notes();

}  // namespace later_enemy
