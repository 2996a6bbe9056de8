// Screen transitions on the text layer: horizontal wipes with a soft edge
// that cover or uncover rows 1-30 (24 frames each; the right-hand ones are
// the left-hand ones mirrored, column c as 39 - c), a circular iris that
// opens or closes about a centre, and a white flash through the palettes'
// screen-white flag. The wipes and irises tell their creator that they are
// done through its message byte 0: 1 from the wipes, 255 from the irises.
#pragma once
#include <cstddef>
#include <cstdint>

struct TASK;

// The wipe and iris tasks' work. The iris's creator writes the centre, in
// pixels, before the task first runs; the first step turns it into cells.
struct WIPE_WORK {
  int16_t x;
  int16_t y;
  uint16_t counter;  // 8.8 radius for the iris, the column for the wipes
  uint8_t maxRadius;
};
static_assert(offsetof(WIPE_WORK, y) == 2 && offsetof(WIPE_WORK, counter) == 4);

struct WHITE_WORK {
  int16_t framesLeft;
  uint8_t flicker;
  uint8_t state;
};

void WIPE_L_SET_TASK(TASK* task);
void WIPE_L_CLR_TASK(TASK* task);
void WIPE_R_SET_TASK(TASK* task);
void WIPE_R_CLR_TASK(TASK* task);
void ROUND_WIPE_IN_TASK(TASK* task);
void ROUND_WIPE_OUT_TASK(TASK* task);
void SCREEN_WHITE_TASK(TASK* task);

// A white flash of frames (+1) frames under the free-object parent; with
// flicker it alternates white and normal every frame.
TASK* Screen_white_start(int ignored, int16_t frames, uint8_t flicker);

// A circle of cells of radius r about (column, row); cells outside columns
// 0-39 and rows 1-30 are left alone.
void Fix_circle(int column, int row, int radius, uint16_t value);
// The iris's 13 rings: the transparent ones at radius n - 12, the opaque at
// n (rings of negative radius are left out).
void Fix_iris(int column, int row, int n);
// Rows 0-31 of column 0-39.
void Fix_column_fill(int column, uint16_t value);
