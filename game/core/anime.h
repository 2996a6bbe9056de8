// TASK_ANIME, the animation state every task embeds and tasks keep more of in
// their work areas (hence its fixed 28 bytes). Script positions are a byte's
// offset into the script data of the task's object bank plus 1, so that 0,
// which a zeroed work area holds, is no position.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"

constexpr DataOffset kNoScript = 0;

struct TASK_ANIME {
  DataOffset position;   // where the next run starts; kNoScript: no animation
  DataOffset loopStart;  // first byte of the loop body
  uint16_t screenFixed;  // non-zero: the renderer keeps the cells screen-fixed
  uint16_t spare0;
  uint32_t number;  // animation number given to Anime_set
  int16_t timer;    // 1/256 units left of the current frame
  int16_t speed;    // 256 = normal
  uint8_t loopCount;
  uint8_t spare1[6];
  uint8_t rotation;  // 0-255 per turn; the record's last byte
};
static_assert(sizeof(TASK_ANIME) == 28);
static_assert(offsetof(TASK_ANIME, number) == 12 && offsetof(TASK_ANIME, timer) == 16);
static_assert(offsetof(TASK_ANIME, speed) == 18 && offsetof(TASK_ANIME, loopCount) == 20);
static_assert(offsetof(TASK_ANIME, rotation) == 27);
