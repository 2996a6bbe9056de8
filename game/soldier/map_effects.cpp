// The map effects: timed background overwrites and stage-sound timetables.
#include "game/core/background.h"
#include "game/core/frame.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/soldier/map_objects.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

constexpr uint16_t kVariants = 12;
constexpr int16_t kLoopSound = 163, kTickSound = 79;
constexpr uint16_t kLoopFrames = 20, kTickFrames = 15, kTickSpan = 1100;

MAPEFF_WORK* work(TASK* t) { return Task_work<MAPEFF_WORK>(t); }

void endTest(TASK* t) {
  if (Map_end_passed(work(t)->endMark)) Task_exit(t);
}

// The phase of this frame, or -1 when the frame is not a period frame.
int phase(TASK* t) {
  uint16_t period = work(t)->period;
  if (period == 0) {
    // Nothing says what a period of 0 does; it runs as 1.
    static bool reported = false;
    if (!reported) {
      reported = true;
      logPrintf("MapEff_task: period 0 runs as 1\n");
    }
    period = 1;
  }
  // With a period of 4 and a counter of 27, n is 28, a period frame, and the phase is 28 / 4 = 7.
  // The cast makes n wrap to 0 after 65535, which counts as phase 0.
  const uint16_t n = static_cast<uint16_t>(Frame_counter + 1);
  if (n % period != 0) return -1;
  return (n / period) % 8;
}

// The phase picks a run of background entries. For fours, phase 3 starts at 9 + 5 * 3 = 24 and
// covers 24 to 28. A repeat of 0 leaves the two global write settings as they are.
void arming(TASK* t, int16_t repeat, int first, int count, int stride) {
  const int k = phase(t);
  if (k >= 0) {
    if (repeat > 0) {
      Bg_write_repeat = repeat;
      Bg_write_spacing = 5;
    }
    gMapObjLinks.Bg_write_enable(first + stride * k, count);
  }
  endTest(t);
}

void eights(TASK* t) { arming(t, 0, 0, 8, 8); }
void fours(TASK* t) { arming(t, 4, 9, 5, 5); }
void sixes(TASK* t) { arming(t, 6, 0, 5, 5); }
void twos(TASK* t) { arming(t, 2, 0, 5, 5); }

void loopSound(TASK* t) {
  MAPEFF_WORK* w = work(t);
  if (w->state == 0) {
    gMapObjLinks.Se_req(kLoopSound, 0);
    w->state = 1;
    w->shortTimer = kLoopFrames;
    return;
  }
  // Twenty calls after the first request the sound is stopped and requested anew, and the task
  // ends with it still requested.
  if (--w->shortTimer != 0) return;
  gMapObjLinks.Se_stop(kLoopSound);
  gMapObjLinks.Se_req(kLoopSound, 0);
  Task_exit(t);
}

void tickSound(TASK* t) {
  MAPEFF_WORK* w = work(t);
  if (w->state == 0) {
    w->longTimer = kTickSpan;
    w->state = 1;
    // A timer of 1 runs out in this same call, so the first tick sounds at once and the next ones
    // follow 15 frames apart.
    w->shortTimer = 1;
  }
  // Counting from 1100, this ends the task on call 1100 unless the end mark is passed sooner.
  if (w->longTimer-- == 1) Task_exit(t);
  if (w->shortTimer-- == 1) {
    w->shortTimer = kTickFrames;
    gMapObjLinks.Se_req(kTickSound, 0);
  }
  endTest(t);
}

void armAll(TASK* t) {
  gMapObjLinks.Bg_write_enable(0, 27);
  Task_exit(t);
}

void pagePairs(TASK* t, int pageA, int pageB, int imageA, int imageB) {
  for (int i = 0; i < 5; ++i) {
    // The images go in rotated by two pages: for pages 20-24, images 27 to 31 land on 22, 23, 24,
    // 20 and 21.
    const int p = (i + 2) % 5;
    gMapObjLinks.Bg_write_queue(pageA + p, imageA + i);
    gMapObjLinks.Bg_write_queue(pageB + p, imageB + i);
  }
  Task_exit(t);
}

void pages8(TASK* t) { pagePairs(t, 20, 0, 27, 42); }
void pages9(TASK* t) { pagePairs(t, 25, 5, 32, 47); }
void pages10(TASK* t) { pagePairs(t, 30, 10, 37, 52); }

void pages11(TASK* t) {
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 5; ++i) gMapObjLinks.Bg_write_queue(5 * g + (i + 2) % 5, 57 + 5 * g + i);
  Task_exit(t);
}

constexpr TaskFn kSteps[kVariants] = {eights, loopSound, tickSound, fours,  sixes,   sixes,
                                      twos,   armAll,    pages8,    pages9, pages10, pages11};

}  // namespace

// A mark of 0 means none is set. Progress equal to the mark does not count yet; it must be beyond
// it.
bool Map_end_passed(uint16_t mark) { return mark != 0 && static_cast<int>(mark) < Stage_progress(); }

void MapEff_task(TASK* task) {
  const uint16_t variant = work(task)->variant;
  if (variant >= kVariants) Task_exit(task);
  task->step = kSteps[variant];
}

}  // namespace soldier
