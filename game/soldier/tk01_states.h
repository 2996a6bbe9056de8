// The common soldier's states. Each is a plain step function: set as a task's
// step, its entry sets the animation and speeds on the next frame, installs
// the state's own step and runs it at once. Inside a step the checks write the
// next step function in turn, so the last check that holds wins.
#pragma once

#include "game/core/task.h"

namespace soldier {

// The eight kinds, ids 0x0c-0x13.
void Tk01_Task(TASK* task);
void Tk03_Task(TASK* task);
void Tk04_Task(TASK* task);
void Tk05_Task(TASK* task);
void Tk44a_Task(TASK* task);
void Tk44b_Task(TASK* task);
void Tk44c_Task(TASK* task);
void Tk44d_Task(TASK* task);
void Tk01_rider_start(TASK* task);
void Tk01_Behaviour_Start(TASK* task);

// Open ground.
void Tk01_stand(TASK* task);
void Tk01_walk_spot(TASK* task);
void Tk01_advance(TASK* task);
void Tk01_left_ground(TASK* task);
void Tk01_turn(TASK* task);
void Tk01_turn_back(TASK* task);
void Tk01_stop(TASK* task);
void Tk01_hold(TASK* task);
void Tk01_pose(TASK* task);
void Tk01_recover(TASK* task);
void Tk01_walk_behind(TASK* task);
void Tk01_creep(TASK* task);
void Tk01_walk_out(TASK* task);
void Tk01_grenade(TASK* task);
void Tk01_rocket(TASK* task);
void Tk01_bomb(TASK* task);
void Tk01_mine(TASK* task);
void Tk01_charge_decide(TASK* task);
void Tk01_charge(TASK* task);
void Tk01_leap(TASK* task);
void Tk01_stab(TASK* task);
void Tk01_after_stab(TASK* task);
void Tk01_slash(TASK* task);
void Tk01_knife(TASK* task);
void Tk01_jump(TASK* task);
void Tk01_hop_back(TASK* task);
void Tk01_fall(TASK* task);
// Fall keeping the ground speed as the horizontal speed.
void Tk01_fall_keep(TASK* task);
void Tk01_land(TASK* task);

// Cover, idle and ladders.
void Tk01_dodge_hop(TASK* task);
void Tk01_duck(TASK* task);
void Tk01_cover(TASK* task);
void Tk01_crouch_walk(TASK* task);
void Tk01_cover_turn(TASK* task);
void Tk01_crouch_throw(TASK* task);
void Tk01_rise(TASK* task);
void Tk01_cover_fall(TASK* task);
void Tk01_idle(TASK* task);
void Tk01_alert(TASK* task);
void Tk01_climb_up_start(TASK* task);
void Tk01_climb_up(TASK* task);
void Tk01_ladder_top(TASK* task);
void Tk01_climb_down_start(TASK* task);
void Tk01_climb_down(TASK* task);
void Tk01_ladder_bottom(TASK* task);

// Fleeing.
void Tk01_Run_Away(TASK* task);
void Tk01_Run_Away_Plain(TASK* task);
void Tk01_Run_Away_Pause(TASK* task);
void Tk01_Run_Away_Pause_B(TASK* task);
void Tk01_Run_Away_Rise(TASK* task);
// The common soldier's own ways into fleeing: the run with its work as it
// stands, and the rise pause without the flee set-up.
void Tk01_flee_run(TASK* task);
void Tk01_flee_rise_pause(TASK* task);
void Tk01_flee_air(TASK* task);
void Tk01_flee_land(TASK* task);
void Tk01_flee_frame_end(TASK* task);

// Shared by the states: the entry's common part (animation at speed, then
// install and run the step).
// The trace notes the caller as the state entered (the compilers' builtin:
// the fuzz build's clang has no std::source_location over this library).
void Tk01_enter(TASK* task, uint32_t animation, int16_t speed, TaskFn step, const char* state = __builtin_FUNCTION());
// The integer spot offset d and whether the spot lies behind the facing.
int32_t Tk01_spot_d(TASK* task);
bool Tk01_spot_behind(TASK* task, int32_t d);

}  // namespace soldier
