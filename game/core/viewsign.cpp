// VIEW_IN_TASK and VIEW_OUT_TASK, the signs over a player vehicle.
#include "game/core/viewsign.h"

#include "game/core/anime.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/stage.h"
#include "game/core/task.h"

namespace {

// Shows a sign over a vehicle through a child task that ends itself. The start functions make the
// task and fill its work, which has to happen before the task's first step, since that step reads
// the offset from it. The first step sets up graphics and position, installs the run step and
// calls it at once, so the sign is also updated in its first frame. From then on the run step
// moves, animates and tests for the end.
constexpr uint16_t kSignBank = 21;
constexpr int16_t kSignPriority = -15;

void signStart(TASK* task, uint32_t animation, uint16_t palette) {
  const auto* w = Task_work<VIEW_SIGN_WORK>(task);
  Obj_set(task, kSignBank);
  Anime_set(task, animation, 256);
  Pal_set(task, palette, 0);
  // The cast keeps the bits of -15, which read unsigned are 65521.
  task->basePriority = static_cast<uint16_t>(kSignPriority);
  task->drawPriority = kSignPriority;
  Obj_pos_init(task, task->parent->posLink, w->x, w->y);
}

bool callbackEnds(TASK* task) {
  const auto* w = Task_work<VIEW_SIGN_WORK>(task);
  return w->callback && w->callback(task);
}

void viewInRun(TASK* task) {
  Pos_update(task);
  // Outside active play the picture holds still, while the position and the end tests go on.
  if (Play_active()) Anime_exec(task);
  // The callback comes first in the chain, so it is called whatever the other tests would say. The
  // parent must be found alive before its drawFlags2 is read.
  if (callbackEnds(task) || !Task_parent_alive(task) || (task->parent->drawFlags2 & 0x80) ||
      hook::Pchr_ride_find_parent(task) >= 0)
    Task_exit(task);
}

void viewOutRun(TASK* task) {
  Pos_update(task);
  const uint8_t ended = Anime_exec(task);
  // Unlike the other sign, this one also ends with its animation; in that frame the callback is
  // skipped.
  if (ended || callbackEnds(task) || !Task_parent_alive(task) || hook::Pchr_ride_find_parent(task) < 0) Task_exit(task);
}

TASK* make(TASK* vehicle, TaskFn step, const char* name, int16_t x, int16_t y, ViewSignCallback callback) {
  TASK* sign = Task_make(vehicle, step, 16, name);
  // DummyTask means no task was made, so no work is written to it.
  if (sign == &DummyTask) return sign;
  *Task_work<VIEW_SIGN_WORK>(sign) = VIEW_SIGN_WORK{x, y, callback};
  return sign;
}

}  // namespace

void VIEW_IN_TASK(TASK* task) {
  signStart(task, 25, 941);
  task->step = viewInRun;
  viewInRun(task);
}

void VIEW_OUT_TASK(TASK* task) {
  signStart(task, 27, 944);
  task->step = viewOutRun;
  viewOutRun(task);
}

TASK* View_in_start_fn(TASK* vehicle, int16_t x, int16_t y, ViewSignCallback callback) {
  return make(vehicle, VIEW_IN_TASK, "VIEW_IN_TASK", x, y, callback);
}
TASK* View_in_start(TASK* vehicle, int16_t x, int16_t y) { return View_in_start_fn(vehicle, x, y, nullptr); }
TASK* View_out_start_fn(TASK* vehicle, int16_t x, int16_t y, ViewSignCallback callback) {
  return make(vehicle, VIEW_OUT_TASK, "VIEW_OUT_TASK", x, y, callback);
}
TASK* View_out_start(TASK* vehicle, int16_t x, int16_t y) { return View_out_start_fn(vehicle, x, y, nullptr); }
