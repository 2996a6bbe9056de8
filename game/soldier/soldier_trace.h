// The soldiers' lines of --player-trace, after the players':
//   F E id step x y vx vy df sf anim [sense target]
// one per live soldier and projectile of the soldier family (id the enemy id
// in hex, step the state last entered, positions and speeds 16.16 in hex, df
// and sf the draw flags; sense and target for the tasks on TK01_WORK; hp
// for the missile cart and its plate and for the soldiers' shields).
#pragma once
#include <string>

#include "game/core/task.h"

namespace soldier {

// Notes the state the task has entered (its entry's function name, as the
// compiler spells it; the trace keeps the last identifier).
void Soldier_state_note(TASK* task, const char* function);
std::string Soldier_trace_lines();
// Fields another layer adds at the end of a noted task's line, each starting
// with a blank (null: none).
void Soldier_trace_fields(void (*fields)(TASK* task, std::string& out));
// Forget every note (tests).
void Soldier_trace_reset();

}  // namespace soldier
