// The lower-body states of a player on foot: standing, poses, walking,
// turning, jumps, falling and landing, and the crouch family. Each entry sets
// its row and fields, installs its step and runs it at once; a step exits
// either through another entry at once or, at the end of its row and on the
// air step's landing and fall, by installing the next entry for the next
// frame.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// Motion rows the states play.
enum MotionRow : uint32_t {
  kRowSettle = 1,
  kRowTurn = 2,
  kRowTurnUp = 3,
  kRowCrouchDown = 5,
  kRowCrouchIdle = 6,
  kRowCrouchFired = 7,
  kRowCrouchThrown = 8,
  kRowCrawl = 9,
  kRowCrouchTurn = 10,
  kRowRise = 12,
  kRowCrouchThrow = 21,
  kRowFidget = 22,
  kRowFidget2 = 23,
  kRowStretch1 = 24,
  kRowStretch2 = 25,
  kRowVictory = 28,
  kRowStand = 39,
  kRowWalk = 40,
  kRowWalkBack = 41,
  kRowJumpUp = 43,
  kRowJumpFwd = 44,
};
constexpr uint16_t kMotionMorph = 97;

// body_class
constexpr uint8_t kClassWhole = 0, kClassStand = 1, kClassWalk = 2, kClassAir = 3, kClassJumpFwd = 4;
// posture
constexpr uint8_t kPostureStand = 1, kPostureCrouch = 2;

void Player_stand(TASK* task);
void Player_pose(TASK* task, uint32_t row);
void Player_rise(TASK* task);
void Player_land(TASK* task);
void Player_walk(TASK* task);
void Player_walk_back(TASK* task);
void Player_turn(TASK* task);
void Player_jump_up(TASK* task);
void Player_jump_fwd(TASK* task);
void Player_jump_crouch(TASK* task);
void Player_fall(TASK* task);

void Player_crouch(TASK* task);
void Player_crouch_idle(TASK* task, uint32_t row);
// Player_crouch_idle of row 6 (7, 8), as a step to install.
void Player_crouch_idle6(TASK* task);
void Player_crouch_idle7(TASK* task);
void Player_crouch_idle8(TASK* task);
void Player_crouch_walk(TASK* task);
void Player_crouch_turn(TASK* task);
void Player_crouch_throw(TASK* task);
void Player_crouch_fire(TASK* task);
void Player_crouch_action(TASK* task, uint32_t row);
void Player_crouch_drop(TASK* task);
void Player_crouch_morph(TASK* task);

// The crouching fire row of a weapon kind.
uint32_t Crouch_fire_row(uint8_t weapon);
// The low box the morph stands in each frame.
extern const struct HIT_DEF kMorphBox;

}  // namespace player
