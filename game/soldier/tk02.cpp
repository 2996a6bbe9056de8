// The grenadier: stays where placed, throws grenades at intervals once in
// view, cowers from a player right beside him, flees from explosions and
// leaves after a set time. Id 0x15 is the fixed form that never turns.
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_later.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace soldier {

namespace {

// Runs a soldier who holds his place and moves between idle, attack, cower, fall and landing
// steps. Idle is the hub: it looks for a target, starts attacks when the delay runs out, and alone
// decides when his time is up. Leaving hands the task to the common fleeing states, which lay
// their own work structure over the same area, so no TK02_WORK field may be read after that.
constexpr int16_t kOutBox[4] = {-48, 0, 96, 40};
const HIT_DEF kBox14{6, 2, nullptr, 0, 0, {-10, 0, 20, 24}, nullptr};
const HIT_DEF kBox15{6, 2, nullptr, 0, 0, {-10, 10, 20, 54}, nullptr};

TK02_WORK* work(TASK* t) { return Task_work<TK02_WORK>(t); }
bool fixedForm(TASK* t) { return work(t)->fixed != 0; }

// Neither timer runs until he has crossed the entry line: an entryLine of 4 sets it at 320 - 32 =
// 288. The crossing frame itself isn't counted.
void timers(TASK* t) {
  TK02_WORK* w = work(t);
  if (!w->entered) {
    if (Tk01_screen_x(t) <= 320 - 8 * w->entryLine) w->entered = 1;
    return;
  }
  if (w->delay) --w->delay;
  if (w->timer) --w->timer;
}

void move(TASK* t) {
  if (!fixedForm(t) && !(t->drawFlags & kOnGround))
    Obj_move_gravity(t);
  else
    Obj_map_check(t);
}

// Died, left or ended: the caller returns at once.
bool frameEnd(TASK* t) {
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) {
    Hei_death_check(t);
    return true;
  }
  if (Screen_out_dir(t, kOutBox)) Task_exit(t);
  return false;
}

bool playerClose(TASK* t) {
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) return false;
  const int32_t dx = std::abs(Int16of(p->posLink->absX) - Int16of(t->posLink->absX));
  const int32_t dy = Int16of(p->posLink->absY) - Int16of(t->posLink->absY);
  // The player must be less than 32 pixels to either side and level with him or up to 63 pixels
  // above; one even slightly below doesn't count.
  return dx < 32 && dy >= 0 && dy <= 63;
}

void idle(TASK* t);
void attack(TASK* t);
void fall(TASK* t);
void cower(TASK* t);

void leaveNow(TASK* t) {
  if (work(t)->leave == kLeaveRun)
    Tk01_Run_Away(t);
  else
    Tk01_Run_Away_Pause(t);
}

void idleStep(TASK* t) {
  TK02_WORK* w = work(t);
  timers(t);
  move(t);
  Anime_exec(t);
  TASK* p = nullptr;
  int16_t d = 0;
  if (!fixedForm(t)) {
    // The search runs once every 32 frames. A nonzero result means nobody is in front, so he turns
    // round and looks the other way at the next search.
    if ((Frame_counter & 31) == 0) {
      if (Player_nearest_x(t, &p, &d)) {
        t->drawFlags ^= kMirrored;
        w->target = 0;
      } else {
        w->target = Task_ref(p);
      }
    }
    // Each check overwrites the last, so fleeing beats cowering, falling beats fleeing, and an
    // attack that falls due below beats them all.
    if (playerClose(t)) t->step = cower;
    if (Blast_get(Tk01_screen_x(t), Tk01_screen_y(t))) t->step = Tk01_Run_Away_Pause;
    if (!(t->drawFlags & kOnGround)) t->step = fall;
  } else {
    const bool none = Player_nearest_x(t, &p, &d) != 0;  // behind, or nobody in play
    w->target = none ? 0 : Task_ref(p);
  }
  const int16_t sx = Tk01_screen_x(t);
  // The target is held as a task reference and resolved again here, since up to 31 frames may have
  // passed since it was found.
  if (w->delay == 0 && sx > View_left() + 48 && sx < View_right() - 32 && Task_from(w->target)) {
    w->delay = w->interval;
    t->step = attack;
  }
  if (w->entered && w->timer == 0) {
    // The fleeing entry runs its first step and frame end at once, so this step must return
    // without its own.
    leaveNow(t);
    return;
  }
  frameEnd(t);
}

void attackStep(TASK* t) {
  // The leaving timer keeps running during an attack, but it is acted on only back in idle. The
  // landing, falling and cowering steps don't call timers, so both counts stand still there.
  timers(t);
  move(t);
  if (Anime_exec(t)) t->step = idle;
  if (!fixedForm(t) && playerClose(t)) t->step = cower;
  frameEnd(t);
}

void landStep(TASK* t) {
  move(t);
  if (Anime_exec(t)) t->step = idle;
  frameEnd(t);
}
void land(TASK* t) { Tk01_enter(t, 215, 256, landStep); }

void fallStep(TASK* t) {
  move(t);
  // Landing needs the end of the animation as well as ground contact, so a short drop still plays
  // the fall through.
  if (Anime_exec(t) && (t->drawFlags & kOnGround)) t->step = land;
  frameEnd(t);
}

void cowerStep(TASK* t) {
  move(t);
  Anime_exec(t);
  if (!playerClose(t)) t->step = idle;
  frameEnd(t);
}

void idle(TASK* t) { Tk01_enter(t, work(t)->idleAnim, 256, idleStep); }
void attack(TASK* t) { Tk01_enter(t, work(t)->attackAnim, 256, attackStep); }
void fall(TASK* t) { Tk01_enter(t, 214, 256, fallStep); }
void cower(TASK* t) { Tk01_enter(t, 216, 256, cowerStep); }

void setup(TASK* t, bool fixed) {
  TK02_WORK* w = work(t);
  Obj_set(t, kSoldierBank);
  if (!fixed) Pal_set(t, 5276, 0);
  w->idleAnim = fixed ? 212 : 3;
  w->attackAnim = fixed ? 213 : 11;
  w->leave = fixed ? kLeaveRun : kLeavePause;
  w->fixed = fixed ? 1 : 0;
  t->hitDef = fixed ? &kBox15 : &kBox14;
  Pal_set(t, kSoldierPalette, 0);
  Water_wade_2(t);
  w->entered = 0;
  w->target = 0;
  // Delays are scaled in 256ths by the level: 100 at a level value of 384 becomes 150. A zero
  // firstDelay or leaveAfter becomes 0xffff, a very long wait that is still counted down.
  w->delay = w->firstDelay ? static_cast<uint16_t>((uint32_t{w->firstDelay} * Level_value(t, kHeiDelayLevel)) >> 8)
                           : uint16_t{0xffff};
  const uint32_t interval = (uint32_t{w->interval} * Level_value(t, kHeiReloadLevel)) >> 8;
  // The interval is capped at 255 frames, however high the level value.
  w->interval = static_cast<uint16_t>(interval > 255 ? 255 : interval);
  w->timer = w->leaveAfter ? w->leaveAfter : uint16_t{0xffff};
  t->basePriority = kSoldierPriority;
  t->drawPriority = static_cast<int16_t>(kSoldierPriority);
  idle(t);
}

}  // namespace

void Tk02_Task(TASK* task) { setup(task, false); }
void Tk02_Fixed_Task(TASK* task) { setup(task, true); }

}  // namespace soldier
