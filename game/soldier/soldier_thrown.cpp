// The body a player throws after seizing an enemy: carried, then launched or
// dropped, it flies, lands, blinks and ends; a seized soldier dies flung.
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/soldier/hei_body.h"
#include "game/soldier/soldier_death.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace soldier {

namespace {

enum Column { kCarried, kLaunched, kFalling, kLanded };
// By kind class 1-5.
constexpr uint16_t kThrownAnimes[5][4] = {
    {27, 27, 27, 27}, {64, 65, 66, 67}, {67, 68, 69, 70}, {42, 43, 44, 45}, {30, 31, 32, 33},
};
constexpr int16_t kOffScreenBox[4] = {-24, -256, 48, 280};
constexpr uint16_t kThrownPriority = 0x8820;
constexpr uint16_t kPalMinerThrown = 4179;
constexpr uint16_t kPalClass3Base = 4224;
constexpr uint16_t kPalClass3Offsets[6] = {0, 5, 6, 7, 8, 9};
constexpr uint16_t kPalClass4Kind2 = 4204;
constexpr uint16_t kPalClass4 = 4201;
constexpr uint16_t kPalClass5 = 4235;
constexpr uint16_t kPalSoldier = 526;

THROWN_WORK* work(TASK* task) { return Task_work<THROWN_WORK>(task); }
uint16_t halfword(const TASK* task, int n) {
  return static_cast<uint16_t>(task->work[2 * n] | task->work[2 * n + 1] << 8);
}

void animeOf(TASK* task, Column c) { Anime_set(task, kThrownAnimes[work(task)->row][c], 256); }
void endOffScreen(TASK* task) {
  if (Screen_out_dir(task, kOffScreenBox)) Task_exit(task);
}
// The cry of a thrown miner or creature.
void cry(TASK* task) {
  if (task->kindClass == 2) Se_req_rand(185, 186, 2, 0);
  if (task->kindClass == 3) Se_req_rand(213, 214, 2, 0);
}

void landStep(TASK* task) {
  if (Task_on_ground(task))
    Obj_map_check(task);
  else
    Obj_move_gravity(task);
  Anime_exec(task);
  if (--work(task)->countdown <= 0) {
    if (task->kindClass == 3 || (task->drawFlags2 & kBlink)) Task_exit(task);
    task->drawFlags2 |= kBlink;
    work(task)->countdown = 30;
  }
  endOffScreen(task);
}

void toLanded(TASK* task, int16_t countdown) {
  animeOf(task, kLanded);
  work(task)->countdown = countdown;
  task->step = landStep;
}

void fallStep(TASK* task) {
  Obj_move_gravity(task);
  Obj_set_priority(task);
  Anime_exec(task);
  if (Task_on_ground(task)) toLanded(task, 30);
  endOffScreen(task);
}

void flightStep(TASK* task) {
  Obj_move_gravity(task);
  Obj_set_priority(task);
  Anime_exec(task);
  if (task->posLink->vy < 0) {
    animeOf(task, kFalling);
    task->step = fallStep;
  }
  if (Task_on_ground(task)) toLanded(task, 20);
  endOffScreen(task);
}

void carryStep(TASK* task) {
  TASK_POS& p = *task->posLink;
  if (task->parent->message[0] != 0) {
    p.vy = Add32(static_cast<int32_t>(Rand_get()) * 4, Px(4));
    p.vx = 0;
    if (task->kindClass == 1) {
      Pos_update(task);
      Anime_exec(task);
      Hei_die_setup(task);
      return Hei_die_fling(task);
    }
    if (task->kindClass == 2) Se_req_rand(185, 186, 2, 0);
    animeOf(task, kLaunched);
    task->drawFlags &= static_cast<uint8_t>(~kOnGround);
    task->step = flightStep;
    return;
  }
  if (--work(task)->countdown > 0) {
    Pos_update(task);
    Anime_exec(task);
    return endOffScreen(task);
  }
  // Held too long: it dies or drops where it is.
  if (task->kindClass == 1) {
    task->hitStrength = 3;
    return Hei_death_check(task);
  }
  cry(task);
  animeOf(task, kFalling);
  task->step = fallStep;
}

}  // namespace

void Thrown_enemy_task(TASK* task) {
  THROWN_WORK* w = work(task);
  TASK* seized = Task_from(w->seized);
  // A seized task that has gone counts as a class without a body.
  const uint8_t kind = seized ? seized->kindClass : 0;
  task->kindClass = kind;
  w->countdown = 20;
  task->basePriority = kThrownPriority;
  task->drawPriority = static_cast<int16_t>(kThrownPriority);
  if (task->parent->drawFlags & kFlipX) {
    task->drawFlags |= kFlipX;
    task->posLink->x = Sub32(task->posLink->x, Px(16));
  } else {
    task->drawFlags &= static_cast<uint8_t>(~kFlipX);
    task->posLink->x = Add32(task->posLink->x, Px(16));
  }
  switch (kind) {
    case 1:
      Obj_set(task, kSoldierBank);
      Pal_set(task, kPalSoldier, 0);
      break;
    case 2:
      Obj_set(task, seized->bankNumber);
      Pal_set(task, kPalMinerThrown, 0);
      break;
    case 3: {
      // Any other look than the six counts as the first.
      const uint16_t look = halfword(seized, 5);
      Obj_set(task, seized->bankNumber);
      Pal_set(task, static_cast<uint16_t>(kPalClass3Base + kPalClass3Offsets[look <= 5 ? look : 0]), 0);
      break;
    }
    case 4:
      Obj_set(task, seized->bankNumber);
      Pal_set(task, halfword(seized, 0) == 2 ? kPalClass4Kind2 : kPalClass4, 0);
      break;
    case 5:
      Obj_set(task, seized->bankNumber);
      Pal_set(task, kPalClass5, 0);
      break;
    default: Task_exit(task);
  }
  w->row = static_cast<uint16_t>(kind - 1);
  animeOf(task, kCarried);
  // The seized enemy ends here without a death of its own: it leaves its
  // group as a dying one does, or a record kept for its children would hold
  // the group's scroll lock shut.
  Spawn_group_leave(seized);
  Task_kill(seized);
  task->step = carryStep;
}

}  // namespace soldier
