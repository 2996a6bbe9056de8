// The vehicles' lines of --player-trace, after the players':
//   F V name step x y vx vy df sf anim hp rider
// one per live task of the player machines and their weapons that has noted a
// step (name the vehicle's or the task's, step the state last entered, positions and speeds
// 16.16 in hex, df and sf the draw flags, hp its hit points, rider the
// player number riding it, 1 or 2, or 0 for none).
#pragma once
#include <string>

#include "game/core/task.h"

namespace vehicle {

// Notes the state the task has entered.
void Vehicle_note(TASK* task, const char* step);
// The name the task's lines go by (else the task's own, its blanks as
// underscores): the spawned vehicles' tasks carry the spawner's.
void Vehicle_trace_as(TASK* task, const char* name);
// The state the task last noted, null when none.
const char* Vehicle_step_of(const TASK* task);
std::string Vehicle_trace_lines();
void Vehicle_trace_reset();

}  // namespace vehicle
