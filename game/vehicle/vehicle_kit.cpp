// Small helpers the vehicle tasks share.
#include "game/vehicle/vehicle_kit.h"

#include "game/common/wrap.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/world/effects.h"

namespace vehicle {

// Stateless helpers through which the vehicle tasks set priorities, resolve links and effect
// names, test the view and step palette scripts.
void Vehicle_priority(TASK* task, uint16_t priority) {
  task->basePriority = priority;
  task->drawPriority = static_cast<int16_t>(priority);
}

TaskFn Vehicle_effect(const char* name) {
  const Effect_Name_Row* row = Effect_by_name(name);
  return row ? row->function : nullptr;
}

TASK* Vehicle_linked(TaskRef ref) {
  TASK* t = Task_from(ref);
  // A link can still resolve to a task that has gone idle; that counts as gone too.
  return t && t != &DummyTask && t->step != Task_idle ? t : nullptr;
}

TaskRef Vehicle_link(TASK* made) { return made == &DummyTask ? kNoTask : Task_ref(made); }

uint8_t Vehicle_off_view(const TASK* task, int16_t side) {
  const int32_t x = Int16of(task->posLink->absX) - Int16of(Camera_x);
  const int32_t y = Int16of(task->posLink->absY) - Int16of(Camera_y);
  const VIEW_STATE& v = View;
  if (x < v.visibleLeft - side || x > v.visibleRight + side) return 255;
  return y < v.visibleBottom || y > v.visibleTop ? 255 : 0;
}

uint16_t Vehicle_pal_script_next(const uint16_t* script, uint16_t length, uint16_t repeat, uint16_t* at) {
  // With length 5 and repeat 2 the indexes run 0 to 4, then 3, 4, 3, 4. repeat must lie between 1
  // and length, or the read leaves the script.
  if (*at >= length) *at = static_cast<uint16_t>(length - repeat);
  return script[(*at)++];
}

}  // namespace vehicle
