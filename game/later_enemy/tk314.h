// The drones (bank 88): the squadron's unseen leader that releases drones one
// by one onto a scripted path and pays a group score when all are shot down
// (0x63), the hovering drone that circles a player and fires aimed bullets
// after a charge glitter (0x64), the passing drone that only draws (0x65);
// their glitters and bullet.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/motion.h"
#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kDroneBank = 88;

// Every drone task's, the glitters' and the bullet's: the spawn words arrive
// in the first halfwords and are moved into the fields, the first five then
// cleared. The squadron's motion state is MOTION_WORK's (its speed the
// leader's flight speed too).
struct TK314_WORK {
  TaskRef target;
  int16_t turn_x;
  int16_t wait;
  int16_t far, near;
  int16_t item_kind, item_param;
  int16_t shots_left;  // -1: no end
  int16_t leave_at;
  int16_t shot_speed;  // 1/256 px per frame
  int16_t top_limit;
  uint8_t group_score;
  uint8_t glitter;
  uint8_t hit_pose;     // animation variable 1
  uint8_t hit_flash;    // frames of the hit pose left
  uint8_t hover_angle;  // the bullet's: its direction x 16
  uint8_t anim_var0;    // animation variable 0 (the bullet's orientation)
  uint8_t path;
  int8_t dir_bias;
  uint8_t alive_mask, fire_mask, intact_mask;
  int8_t index;
  uint8_t variant;
  uint8_t worst_hit;
};
static_assert(offsetof(TK314_WORK, turn_x) == 4 && offsetof(TK314_WORK, top_limit) == 22);
static_assert(offsetof(TK314_WORK, group_score) == 24 && offsetof(TK314_WORK, dir_bias) == 31);
static_assert(offsetof(TK314_WORK, alive_mask) == 32 && offsetof(TK314_WORK, worst_hit) == 37);
static_assert(sizeof(TK314_WORK) <= offsetof(MOTION_WORK, position));

void Tk314a_Task(TASK* task);
void Tk314b_Task(TASK* task);
void Tk314x_Task(TASK* task);
void Tk314a_Body_Task(TASK* task);
void Tk314_Tama_Kira_Task(TASK* task);
void Tk314_Tama_Task(TASK* task);
void Tk314_Kira_Task(TASK* task);

// ---- the rules the states share, for the tests ----
// The hovering drone's allowed directions (bit 15 - n for direction n) from
// the target's and the drone's screen positions, the top limit, and the hit
// sector while its hit pose runs (-1: none).
uint16_t Tk314_direction_mask(int16_t sx, int16_t sy, int16_t ox, int16_t oy, int16_t topLimit, int hitSector);
// Of the allowed directions the one that points nearest the angle to the
// target (later directions win ties).
int Tk314_direction_pick(uint16_t mask, uint8_t angleToTarget);
// A bullet direction's drawn orientation (0-4) and flips (bit 0 x, bit 1 y).
void Tk314_bullet_look(int direction, uint8_t* orientation, uint8_t* flips);
// The leader's fire permission: the bit of one flying drone at random in
// fire_mask (nothing in the game calls it).
void Tk314a_fire_permit(TASK* leader);

// The animation-call rows 183-185, and the notes of the clamped words.
void Tk314_calls_register();
void Tk314_reset_notes();

}  // namespace later_enemy
