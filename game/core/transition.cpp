// The text layer's screen transitions: wipes with their soft edges, irises and the white flash.
#include "game/core/transition.h"

#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/core/textlayer.h"

namespace {

constexpr uint16_t kEnd = 0xFFFF;
// Opaque tile 0, a gradient edge of three columns per tile, then tile 0x320, which the
// drawing leaves out.
constexpr uint16_t kCoverPattern[] = {0,    0,    0,    1248, 1248, 1248, 1249, 1249, 1249, 1250, 1250, 1250,
                                      1251, 1251, 1251, 1252, 1252, 1252, 1253, 1253, 1253, 1254, 1254, 1254,
                                      1255, 1255, 1255, 1256, 1256, 1256, 800,  800,  800,  kEnd};
constexpr uint16_t kUncoverPattern[] = {800,  800,  800,  1256, 1256, 1256, 1255, 1255, 1255, 1254, 1254, 1254,
                                        1253, 1253, 1253, 1252, 1252, 1252, 1251, 1251, 1251, 1250, 1250, 1250,
                                        1249, 1249, 1249, 1248, 1248, 1248, 0,    0,    0,    kEnd};
// From the ring drawn at the smallest radius to the one at the largest.
constexpr uint16_t kIrisRings[13] = {800, 800, 1256, 1255, 1254, 1253, 1252, 1251, 1250, 1249, 1248, 0, 0};

constexpr int kWipeStart = -30;
constexpr int kWipeStep = 3;
constexpr int kWipeEnd = 40;
constexpr uint16_t kIrisStep = 512;

WIPE_WORK* work(TASK* task) { return Task_work<WIPE_WORK>(task); }

void tellCreator(TASK* task, uint8_t value) {
  if (task->parent) task->parent->message[0] = value;
}

// The column routine: from column max(a, 0) rightwards, the pattern from
// index 1 - a (a < 0) or 0, rows 1-30 of each column, up to the pattern's
// end. Mirrored, column c is drawn as 39 - c.
void wipeColumns(int a, const uint16_t* pattern, bool mirrored) {
  int column = a < 0 ? 0 : a;
  for (int i = a < 0 ? 1 - a : 0; column < kFixColumns && pattern[i] != kEnd; ++i, ++column) {
    const int c = mirrored ? kFixColumns - 1 - column : column;
    Fix_fill(Fix_index(c, 1), pattern[i], 1, kFixRows - 2);
  }
}

void wipeRun(TASK* task, const uint16_t* pattern, bool mirrored) {
  WIPE_WORK* w = work(task);
  const int a = static_cast<int16_t>(w->counter) + kWipeStep;
  w->counter = static_cast<uint16_t>(a);
  if (a >= kWipeEnd) {
    tellCreator(task, 1);
    Task_exit(task);
  }
  wipeColumns(a, pattern, mirrored);
}

void wipeLSetRun(TASK* task) { wipeRun(task, kCoverPattern, false); }
void wipeLClrRun(TASK* task) { wipeRun(task, kUncoverPattern, false); }
// The right-hand wipes draw the left-hand ones' columns mirrored: read from
// column 0 up, the right-hand cover wipe shows the uncover pattern.
void wipeRSetRun(TASK* task) { wipeRun(task, kCoverPattern, true); }
void wipeRClrRun(TASK* task) { wipeRun(task, kUncoverPattern, true); }

void wipeStart(TASK* task, TaskFn run) {
  work(task)->counter = static_cast<uint16_t>(kWipeStart);
  task->step = run;
  run(task);
}

// The centre in cells and the radius that reaches every corner of the screen.
void irisSetUp(TASK* task) {
  WIPE_WORK* w = work(task);
  const int x = w->x, y = w->y;
  const int d = (y < 384 ? 47 - (y >> 3) : (y >> 3) - 47) + 16;
  const int e = (x >= 160 ? (x >> 3) - 20 : 20 - (x >> 3)) + 20;
  w->x = static_cast<int16_t>(x >> 3);
  w->y = static_cast<int16_t>((511 - y) >> 3);
  const int larger = d > e ? d : e, smaller = d > e ? e : d;
  w->maxRadius = static_cast<uint8_t>(larger + 2 * smaller + 13);
}

void irisInRun(TASK* task) {
  WIPE_WORK* w = work(task);
  w->counter = static_cast<uint16_t>(w->counter + kIrisStep);
  if (w->counter >= w->maxRadius << 8) {
    tellCreator(task, 255);
    Task_exit(task);
  }
  Fix_iris(w->x, w->y, w->counter >> 8);
}

void irisOutRun(TASK* task) {
  WIPE_WORK* w = work(task);
  if (w->counter == 0) {
    tellCreator(task, 255);
    Task_exit(task);
  }
  w->counter = static_cast<uint16_t>(w->counter > kIrisStep ? w->counter - kIrisStep : 0);
  Fix_iris(w->x, w->y, w->counter >> 8);
}

void whiteRun(TASK* task) {
  WHITE_WORK* w = Task_work<WHITE_WORK>(task);
  if (--w->framesLeft < 0) {
    Screen_white = 0;
    Task_exit(task);
  }
  if (w->flicker) {
    w->state = static_cast<uint8_t>(~w->state);
    Screen_white = w->state;
  }
}

}  // namespace

void WIPE_L_SET_TASK(TASK* task) { wipeStart(task, wipeLSetRun); }
void WIPE_L_CLR_TASK(TASK* task) { wipeStart(task, wipeLClrRun); }
void WIPE_R_SET_TASK(TASK* task) { wipeStart(task, wipeRSetRun); }
void WIPE_R_CLR_TASK(TASK* task) { wipeStart(task, wipeRClrRun); }

void ROUND_WIPE_IN_TASK(TASK* task) {
  irisSetUp(task);
  work(task)->counter = 0;
  task->step = irisInRun;
  irisInRun(task);
}

void ROUND_WIPE_OUT_TASK(TASK* task) {
  irisSetUp(task);
  work(task)->counter = static_cast<uint16_t>(work(task)->maxRadius << 8);
  task->step = irisOutRun;
  irisOutRun(task);
}

void SCREEN_WHITE_TASK(TASK* task) {
  WHITE_WORK* w = Task_work<WHITE_WORK>(task);
  w->state = 255;
  Screen_white = 255;
  task->step = whiteRun;
}

TASK* Screen_white_start(int, int16_t frames, uint8_t flicker) {
  TASK* task = Task_make_child(&Object_Parent, SCREEN_WHITE_TASK, 32, "SCREEN_WHITE_TASK");
  WHITE_WORK* w = Task_work<WHITE_WORK>(task);
  w->framesLeft = frames;
  w->flicker = flicker;
  return task;
}

void Fix_circle(int column, int row, int radius, uint16_t value) {
  auto plot = [&](int c, int r) {
    if (c >= 0 && c < kFixColumns && r >= 1 && r <= kFixRows - 2) Fix_cell_set(Fix_index(c, r), value);
  };
  int i = 0, c = radius, e = radius >> 2;
  do {
    plot(column + i, row + c);
    plot(column - i, row + c);
    plot(column + i, row - c);
    plot(column - i, row - c);
    plot(column + c, row + i);
    plot(column - c, row + i);
    plot(column + c, row - i);
    plot(column - c, row - i);
    if (e < 0) {
      --c;
      e += c;
    } else {
      ++i;
      e -= i;
    }
  } while (c >= i);
}

void Fix_iris(int column, int row, int n) {
  for (int k = 1; k <= 13; ++k) {
    const int r = n - 13 + k;
    if (r >= 0) Fix_circle(column, row, r, kIrisRings[k - 1]);
  }
}

void Fix_column_fill(int column, uint16_t value) {
  if (column < 0 || column >= kFixColumns) return;
  for (int r = 0; r < kFixRows; ++r) Fix_cell_set(Fix_index(column, r), value);
}
