// The character select, the second stage of the select screen: the entry
// animation with its spark bursts, the picks of one or both players, the
// late join of a second player, and the leave fade.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

extern int32_t Char_phase;  // 3 entry animation, 0 set-up, 1 choosing, 2 leaving, 4 join flash
extern int32_t Entry_step;
extern int32_t Pick_timer;
extern int32_t Pick_state[2];
extern int32_t Pick_cursor[2];
extern uint8_t Pick_choice[2];  // 1-6, 0 none
extern FADE5 Join_flash;
extern FADE5 Leave_fade;
extern uint8_t Leave_fade_done;

struct ENTRY_ROW {
  int32_t portrait, a, b, c, countdown;
};
extern ENTRY_ROW Entry_schedule[7];

struct SPARK {
  int32_t active;
  int32_t cell;  // row in bits 8 and up, frame in bits 4-7
  float x, y, depth;
  float vx, vy, fall;
  float size;
  int32_t life, delay;
  uint32_t color;
};
constexpr int kSparks = 400;
extern SPARK Spark_ring[kSparks];
extern int32_t Spark_index;
extern MENU_SPRITE Spark_list[kSparks + 1];

void Char_select_step();
// The stage-2 forms of Select_input and Select_confirm (side 1, 2 or 3: the
// players they act for).
void Char_select_input(int32_t side, int32_t countFlag);
void Char_select_confirm(int32_t side);
int32_t Spark_burst(int32_t x, int32_t y, int pattern);
void Spark_spawn(int32_t x, int32_t y, int column, int row);
int32_t Spark_step();
void Spark_list_clear();
void Select_leave_fade();
void Fade_sequence_pal();
// The sequencer's late join at the character select, before the screen runs.
void Select_late_join();

void Char_select_state_reset();
