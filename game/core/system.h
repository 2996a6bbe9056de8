// The system task (static ring row 1): the sequence around the stages. In the
// attract mode the title scenes alternate with the two demo plays; in the game
// mode the scenes before play run while the first stage's data loads, then
// play, then the closing scenes, after which the mode machine takes over
// again. Every waiting step also runs Sys_frame: the credit captions, a blink
// phase, two player entry timers and a packed-decimal countdown, which the
// rest of the game reads through the accessors below.
#pragma once
#include <cstdint>

#include "game/core/sys_work.h"
#include "game/core/task.h"

// 0 idle, -1 while a StartLoadTask runs, 1 once it has finished.
extern int32_t Load_done;

// ---- the sequence's steps ----
void Sys_start(TASK* task);
void Sys_attract_start(TASK* task);
void Sys_attract_title(TASK* task);
void Sys_demo_start(TASK* task);
void Sys_demo_stage(TASK* task);
void Sys_demo_run(TASK* task);
void Sys_demo_end(TASK* task);
void Sys_attract_next(TASK* task);
void Sys_attract_scene(TASK* task);
void Sys_game_start(TASK* task);
void Sys_game_scene(TASK* task);
void Sys_select_start(TASK* task);
void Sys_select_load(TASK* task);
void Sys_select_scene(TASK* task);
void Sys_select_wait(TASK* task);
void Sys_play_start(TASK* task);
void Sys_play(TASK* task);
void Sys_over_scene(TASK* task);
void Sys_over_next(TASK* task);
void Sys_over_wait(TASK* task);
// The shell's test entry: straight into play of the requested stage and area.
void Sys_test_stage(TASK* task);
// Pause allowed, the world cleared and the mode machine on (a debug menu's).
void Sys_reset(TASK* task);

// The shell's request that the first game world play stage n from area
// `area` at once (-1: none), in play mode 1 or 2 as the skipped mode select
// would have set it (0: the mode the mode change left).
void Sys_test_stage_request(int stage, int area, int playMode = 0);

// ---- every frame ----
void Sys_frame(TASK* task);
// The two-player captions (when the credit caption flag is set), then Sys_frame.
void Sys_frame_captions(TASK* task);
void Credit_captions();
void Credit_captions_side();
void Level_caption();

// ---- accessors ----
uint8_t Blink_visible();
void Countdown_restart();
uint16_t Countdown_get();
void Countdown_hold();
void Countdown_release();
uint8_t Countdown_held();
void Entry_timer_start(uint8_t n);
void Entry_timer_clear();
void Entry_timer_skip(uint8_t n);
int16_t Entry_timer_get(uint8_t n);

// Kills the task's descendants, then every static record from the task's next
// up to Head, each with its tree: called with the system task, only Head and
// the system task live on.
void World_clear(TASK* task);

// Loads stage index 0's data (banks, background animations, overwrites) and
// sets Load_done to 1 when done.
void StartLoadTask(TASK* task);

// A load task under the parent (reserve 0); one that cannot be made is logged
// and counts as done at once (the parent's first message byte set).
TASK* Load_task_make(TASK* parent, TaskFn function, const char* name);

// One packed-decimal second off the seconds; wrapped when they were 00.
uint8_t Bcd_second_down(uint8_t seconds, bool* wrapped);

// Back to the state at program start (tests).
void System_reset_state();
