// The player services the other player parts call: the special-move request
// of the pad filter, and the control task that waits for the start of play.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// Sets or clears the special-move bit of characters 4 and 5 (and runs down
// character 5's combo timer); in player_strike.cpp.
void Player_special_ask(TASK* task, uint16_t input);

// The step a player task is restarted with: drops its children, clears its
// pad and waits (Player_wait_start) for the entry.
void Player_control_Task(TASK* task);
void Player_wait_start(TASK* task);

}  // namespace player
