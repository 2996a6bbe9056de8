// The movement aids every lower-body state uses: the speed records, the jump
// start, air steering, the air move, the ground speeds and the turn check.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// 16.16 pixels per frame.
struct PLAYER_SPEED {
  int32_t ground1, ground2, ground3;
  int32_t jump;
  int32_t airSteer;
  int32_t fallLimit;
};

const PLAYER_SPEED& Player_speed_get(const TASK* task);
void Player_jump_start(TASK* task);
void Player_air_control(TASK* task, uint16_t input);
void Player_move_air(TASK* task);
void Player_ground_speed_walk(TASK* task, uint16_t input);
void Player_ground_speed_mid(TASK* task, uint16_t input);
void Player_ground_speed_slow(TASK* task, uint16_t input);
// 1: turn through a turning state; 2: turned at once; 0: no turn.
uint8_t Player_turn_check(TASK* task);
void Player_face_flip(TASK* task);

}  // namespace player
