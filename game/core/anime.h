// Animation scripts: TASK_ANIME, the animation state every task embeds and
// tasks keep more of in their work areas (hence its fixed 28 bytes), and the
// interpreter that plays a task's script once per frame. Script positions are
// offsets into the one script blob of the program data (game/data/
// anime_script.h has the format); offset 0 is reserved, so 0, which a zeroed
// work area holds, is no position.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"

struct TASK;

constexpr DataOffset kNoScript = 0;

struct TASK_ANIME {
  DataOffset position;   // where the next run starts; kNoScript: no animation
  DataOffset loopStart;  // first byte of the loop body
  uint16_t screenFixed;  // non-zero: the renderer keeps the cells screen-fixed
  uint16_t spare0;
  uint32_t number;  // animation number given to Anime_set
  int16_t timer;    // 1/256 units left of the current frame; negative: overshoot
  int16_t speed;    // 256 = normal
  uint8_t loopCount;
  uint8_t spare1[6];
  uint8_t rotation;  // 0-255 per turn; the record's last byte
};
static_assert(sizeof(TASK_ANIME) == 28);
static_assert(offsetof(TASK_ANIME, number) == 12 && offsetof(TASK_ANIME, timer) == 16);
static_assert(offsetof(TASK_ANIME, speed) == 18 && offsetof(TASK_ANIME, loopCount) == 20);
static_assert(offsetof(TASK_ANIME, rotation) == 27);

// Opcodes one call of Anime_run may execute before it stops the game: a
// script that cycles without an end of frame would otherwise hang it.
constexpr int kAnimeOpcodeBudget = 4096;

// Starts animation `number` of the task's bank on its current state (no
// animation when the bank has none of that number).
void Anime_set(TASK* task, uint32_t number, int16_t speed);
void Anime_state_init(TASK_ANIME* state, DataOffset script, int16_t speed, uint32_t number);
// 0 while the animation plays, 255 once it has reached its end (or has none).
uint8_t Anime_exec(TASK* task);
uint8_t Anime_run(TASK* task, TASK_ANIME* state);
// A task function for one-shot animations: ends the task at the end.
void Anime_exec_exit(TASK* task);
// Anime_exec with script variables 0-2 taken from and given back to the
// task's work area (offsets 28, 26 and 11), its shadow switched off.
uint8_t Anime_exec_local(TASK* task);
// Draws one cell record (7 bytes) for the task; the bytes past it.
const uint8_t* Sprite_cell_put(TASK* task, const uint8_t* record, const TASK_ANIME* state);
