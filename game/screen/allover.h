// The mission all-over screen (scene code 14), after a completed game: a
// celebration picture animates under two blinking flash quads (play mode 2
// only), a caption fades in, then the game-clear tally runs as a task; the
// screen waits for it to end, fades to black and hands back to the sequencer.
#pragma once
#include <cstdint>

#include "game/common/handles.h"
#include "game/common/menu_sprite.h"

struct TASK;

extern MENU_SPRITE All_over_list[kMenuHideCap + 1];

// The task the screen makes once its caption is in: the game-clear tally,
// ALL_CLEAR_RESULT_TASK (tests put their own). Null makes the pool's dummy,
// which counts as ended at once.
extern void (*Allover_result_task)(TASK* task);

struct ALLOVER {
  int32_t state;  // 0 set-up, 1 running, 2 leaving
  int32_t frame;
  uint8_t resultFlag;  // 1 while the result task has not been made
  TaskRef result;
  // The picture animation.
  int32_t position, delay, period, mark, played, soundRow;
  // Flashes A (entry 6) and B (entry 7).
  int32_t flashCount[2], flashCell[2];
};
extern ALLOVER All_over;

int32_t Scene_all_over();
void Allover_show_init();
void Allover_show_step();
void Allover_flash_init();
void Allover_flash_start(int flash);  // 0 A, 1 B
void Allover_flash_step();
void Allover_caption_flip();
void Allover_caption_step();
void Allover_leave();

void All_over_state_reset();
