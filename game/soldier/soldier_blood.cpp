// The blood sprays of hit soldiers and players (CHISIBUKI_Task and its kin).
#include "game/core/anime.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/soldier/soldier_death.h"
#include "game/world/obj_service.h"

namespace soldier {

namespace {

constexpr uint16_t kBloodBank = 24;
constexpr uint16_t kPalBlood = 890;
constexpr uint16_t kPalBloodHidden = 954;
constexpr uint16_t kBloodPriority = 0xE0ED;

// Work byte 0: the spray has taken its look.
void sprayStep(TASK* task, uint16_t animation) {
  if (task->work[0] == 0) {
    task->work[0] = 1;
    Obj_set(task, kBloodBank);
    Anime_set(task, animation, 256);
    Pal_set(task, Gore_hidden() ? kPalBloodHidden : kPalBlood, 0);
    task->basePriority = kBloodPriority;
    task->drawPriority = static_cast<int16_t>(kBloodPriority);
  }
  Pos_update(task);
  if (Anime_exec(task)) Task_exit(task);
}

}  // namespace

void CHISIBUKI_Task(TASK* task) { sprayStep(task, 2); }
void CHISIBUKI_BIG_Task(TASK* task) { sprayStep(task, 4); }
void P_CHISIBUKI_Task(TASK* task) { sprayStep(task, 3); }

void P_Chisibuki_make(TASK* player) {
  TASK* spray = Task_make(player, P_CHISIBUKI_Task, 48, "P_CHISIBUKI_Task");
  Obj_set_child(player, spray, 8, 0);
}

}  // namespace soldier
