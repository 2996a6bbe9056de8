// The stage flow: the play sequence of a demo or a game, run by the stage
// task (static ring row 4). A stage is a list of areas; for each area the
// task closes the previous screen, clears the world, loads the area's data
// through a chain of load tasks, starts music, spawn script and stage time,
// reveals the area and runs the play loop (time, continue countdown, area
// changes, stage clear, time over, game over). Every frame in which the world
// should move it also runs the world's per-frame services (Stage_frame).
//
// Beside the flow: the game-wide stage state many parts query, the music
// requests, the players' saved vehicles and three small tasks the spawn
// script makes by enemy id (0xDB-0xDD).
#pragma once
#include <cstdint>

#include "game/core/hooks.h"
#include "game/core/task.h"
#include "game/data/stage_data.h"

constexpr int kStages = 14;
constexpr uint32_t kEsetBytes = 8192;

// Stage state flags.
enum : uint8_t {
  kStageEnd = 1,
  kStageEntry = 2,
  kStageRunning = 4,
  kStageActive = 8,
  kStageTime = 16,
  kStageEntryWithPlayers = 32,
};

// The stage task's work area.
struct STAGE_WORK {
  STAGE_AREA area;  // the current area's entry
  int16_t countdown;
  uint8_t stage;
  uint8_t areaNumber;
  uint8_t continueSeconds;  // 255 none
  uint8_t storyDemo;        // 1 while a story demo runs after a stage
  TaskFn afterCount;        // the step a timed step leads to
};
STAGE_WORK* Stage_work();

// ---- game-wide stage state ----
extern uint8_t Stage_to_play;
extern uint16_t Area_to_enter;  // 255: no area change pending
extern uint8_t Stage_kind_flags;
extern uint8_t Stage_flags;
// Non-zero: a player below the pit line is not lost (vehicles, stage objects
// and bosses set it); cleared at every stage.
extern uint8_t Pit_line_off;
// Bit 0 player 1, bit 1 player 2: in play (alive, not struck); rebuilt every
// stage frame.
extern uint8_t Players_in_play_mask;
extern uint16_t Current_music;  // 0xFFFF while a fade-out or a change is pending
extern uint16_t Pending_music;
extern uint16_t Pending_delay;
extern RIDE_STATUS Saved_ride[2];
extern uint8_t Clear_value;
extern int16_t Wipe_center_x;
extern int16_t Wipe_center_y;
extern uint8_t Eset_buffer[kEsetBytes];
extern uint16_t Loaded_eset;
extern uint8_t Final_demo_flag;
extern uint8_t Route_branch;
// The result screens' name orders, shuffled at every flow reset.
extern uint8_t Name_index_a[77];
extern uint8_t Name_index_b[20];
extern uint8_t Name_read_a;
extern uint8_t Name_read_b;

// ---- the stage task's road ----
void Stage_task_start(TASK* task);
void Stage_enter(TASK* task);
void Stage_setup(TASK* task);
void Stage_start(TASK* task);
void Stage_reveal(TASK* task);
void Stage_play_begin(TASK* task);
void Continue_init(TASK* task);
void Stage_play(TASK* task);
void Stage_loop(TASK* task);
void Stage_clear(TASK* task);
void Mission_complete(TASK* task);
void Time_over(TASK* task);
void Game_over(TASK* task);

// The continue countdown's digits for the seconds: cell and x offset
// from the screen centre (20: 24 left and right; 10-19: the tens 16 left, the
// units 24 right; below 10 the units at the centre). Their count.
struct CONTINUE_DIGIT {
  uint16_t cell;
  int16_t x;
};
int Continue_digits(uint8_t seconds, CONTINUE_DIGIT out[2]);

// ---- resets ----
void Stage_flow_reset();
void Stage_world_reset();
void Stage_area_reset();
void Score_reset_all();
void Name_shuffle();
void Stage_objects_clear(TASK* task);

// ---- per frame ----
void Stage_frame();
void Players_in_play_update();
uint8_t Players_in_play();
void Time_tick();

// ---- stage selection ----
void Stage_set(int n);
void Stage_next_set(int n);
void Stage_next_advance();
int Stage_area_count(int stage);
const char* Stage_area_label(int stage, int area);
// True when the area marks the end of a demo or of the game (reveal kind 6
// or 7) rather than a place to play.
bool Stage_area_is_end(int stage, int area);

// ---- state accessors (255 true, 0 false) ----
void Play_start();
void Play_stop();
void Play_active_off();
void Join_stop();
void Stage_clear_set(TASK* task);
void Stage_end_set();
void Stage_flag_clear();
uint8_t Clear_flags_get();
void Clear_flags_clear();
uint8_t Entry_allowed();
uint8_t Stage_not_started();
uint8_t Stage_no_time();
uint8_t Play_active();
uint8_t Stage_end();
uint8_t Play_time_stopped();
uint8_t Scroll_can_advance();
uint8_t Stage_ready();
void Time_reset();
void Time_add(uint16_t n);
void Wipe_center_set(int16_t x, int16_t y);
// An absent player takes the other's position; nobody in play gives
// (160, 128) twice and mask 0.
void Player_screen_pos(int16_t* x1, int16_t* y1, int16_t* x2, int16_t* y2, uint16_t* mask);

// ---- music ----
void Bgm_req(uint16_t track);
// Unless the track plays: fades the music out with the step and queues the
// track to start after delay frames.
void Bgm_change(uint16_t track, uint16_t step, uint16_t parameter);
void Bgm_fade_out(uint16_t step);

// ---- saved vehicle status ----
void Ride_status_save(int n);
void Ride_status_restore(int n);
void Ride_status_save_kind(int n, uint8_t kind);
uint8_t Ride_saved_kind(int n);
uint8_t Ride_saved_kind2(int n);

// ---- stage panel ----
void Stage_panel_on();
void Stage_panel_off();

// The event table file of number n (1-25; "" for 0 or another number).
const char* Eset_name(uint16_t n);
// The demo stage's (6-8; others count as 6) players for the area from the
// program data: 0-5 a character, 6 or more a random one, bit 15 absent (also
// for an area the table has no row for).
void Demo_player_pair(uint8_t stage, uint8_t area, uint16_t pair[2]);

// ---- the spawn script's tasks ----
struct STAGE_ENEMY_TASK {
  uint16_t id;
  TaskFn function;
};
// {0xDB, Time_add_task}, {0xDC, Bgm_fade_task}, {0xDD, DEMO_NEXT_TASK}: the
// entries of the enemy task table this flow owns.
extern const STAGE_ENEMY_TASK Stage_enemy_tasks[3];
void Time_add_task(TASK* task);
void Bgm_fade_task(TASK* task);
// Work: delay, area step (signed 16-bit).
void DEMO_NEXT_TASK(TASK* task);

// Back to the state at program start (tests).
void Stage_state_reset();
