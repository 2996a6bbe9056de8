// Boss_stand_in_Task, which clears its stage at once.
#include "game/world/boss_stand_in.h"

#include "game/core/stage.h"

void Boss_stand_in_Task(TASK* task) {
  // A defeated boss's own order: the clear first (it ends every object), then
  // the stage's end, which the stage flow's loop takes up.
  Stage_clear_set(task);
  Stage_end_set();
  Task_exit(task);
}
