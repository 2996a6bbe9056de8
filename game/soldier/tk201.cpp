// The bazooka soldier: stands his ground and lobs rockets whose arc comes
// down on the target player.
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_later.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/effects.h"
#include "game/world/level.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"

namespace soldier {

namespace {

constexpr int16_t kOutBox[4] = {-48, -16, 96, 48};
constexpr int16_t kRocketOutBox[4] = {-16, -16, 32, 32};
// 16.16 pixels per frame squared, about a third of a pixel; larger y is up, so it is negative. It
// has to fit in an int16_t, because T201_Tama_Entry narrows it for Ballistic_vel.
constexpr int32_t kRocketGravity = -0x53a0;
constexpr uint8_t kFireFrames = 86;
const HIT_DEF kBody{6, 2, nullptr, 0, 0, {-16, 0, 32, 24}, nullptr};
const ATTACK_DEF kRocketAttack{{-4, -4, 8, 8}, 9, 28, 1, 10, nullptr};

TK201_WORK* work(TASK* t) { return Task_work<TK201_WORK>(t); }

// The target: a player on a vehicle first when the soldier prefers those.
TASK* target(TASK* t, int16_t riders) {
  if (riders) {
    for (int n = 0; n < 2; ++n) {
      RIDE_STATUS s{};
      hook::Pchr_ride_status_get(n, &s);
      TASK* p = nullptr;
      if (s.kind != 0 && Player_in_play(n, &p)) return p;
    }
  }
  TASK* p = nullptr;
  return Player_target(t, &p) == 0 ? p : nullptr;
}

// Behind a soldier: on the side opposite his facing (mirrored faces +x).
bool behind(const TASK* t, const TASK* p) {
  const int16_t px = Int16of(p->posLink->absX), x = Int16of(t->posLink->absX);
  return t->drawFlags & kMirrored ? px < x : px > x;
}

void movement(TASK* t) {
  if (t->drawFlags & kOnGround)
    Obj_map_check(t);
  else
    Obj_move_gravity(t);
}

// Runs last in standStep, turnStep and fireStep, so nothing of theirs follows the death path. The
// reload count runs down here in each of those states and rests at 0.
void commonCheck(TASK* t) {
  TK201_WORK* w = work(t);
  if (w->reload) --w->reload;
  if (Screen_out_dir(t, kOutBox)) Task_exit(t);
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) {
    Spawn_group_leave(t);
    TASK* drop = Task_make_child(&Object_Parent, T201_Drop_Bzkr, 32, "T201_Drop_Bzkr");
    Obj_set_child(t, drop, -16, 24);
    Hei_death_check(t);
    return;
  }
  t->hitStrength = 0;
}

void reload(TASK* t);
void stand(TASK* t);
void turn(TASK* t);
void fire(TASK* t);

void standStep(TASK* t) {
  TK201_WORK* w = work(t);
  // The point is the rocket's muzzle offset in Tk201_fire. Firing is tried first; while the muzzle
  // is out of view the soldier may still turn.
  if (w->reload == 0 && Obj_point_in_view(t, -24, 26)) {
    t->step = fire;
  } else if (w->noTurn == 0) {
    const TASK* p = target(t, w->riders);
    if (p && behind(t, p)) t->step = turn;
  }
  movement(t);
  Anime_exec(t);
  commonCheck(t);
}

void turnStep(TASK* t) {
  movement(t);
  if (Anime_exec(t)) t->step = stand;
  commonCheck(t);
}

void fireStep(TASK* t) {
  TK201_WORK* w = work(t);
  movement(t);
  // fireAt counts the 86 frames from fire() to the rocket; 0 means none is pending. The rocket
  // leaves on the count, while the reload starts at the animation's end.
  if (w->fireAt && --w->fireAt == 0) Tk201_fire(t);
  if (Anime_exec(t)) t->step = reload;
  commonCheck(t);
}

// Shows the same animation and step as stand(), but restarts the reload count; turnStep goes to
// stand() so that turning does not lengthen the wait.
void reload(TASK* t) {
  work(t)->reload = Level_value(t, kTk201ReloadLevel);
  Tk01_enter(t, 190, 256, standStep);
}
void stand(TASK* t) { Tk01_enter(t, 190, 256, standStep); }
void turn(TASK* t) { Tk01_enter(t, 191, 256, turnStep); }
void fire(TASK* t) {
  work(t)->fireAt = kFireFrames;
  Tk01_enter(t, 192, 256, fireStep);
}

// ---- the rocket ----

[[noreturn]] void rocketExplode(TASK* t) {
  Se_req(62, 0);
  Pal_release(t);
  t->basePriority = 0x1001;
  t->drawPriority = 0x1001;
  t->hitDef = nullptr;
  const Effect_Name_Row* row = Effect_by_name("EFECT_BOMB3X4");
  TASK* e = Task_make_child(t, row ? row->function : nullptr, 48, "EFECT_BOMB3X4");
  Obj_set_child(t, e, 0, 0);
  Task_exit(t);
}

void rocketStep(TASK* t) {
  T201_ROCKET_WORK* w = Task_work<T201_ROCKET_WORK>(t);
  TASK_POS* p = t->posLink;
  p->vx = Add32(p->vx, w->stepX);
  p->vy = Add32(p->vy, w->stepY);
  Obj_move(t);
  // Map_regs is shared, so the flags of this move are copied before Water_blast_0 and the tests
  // that follow.
  const uint16_t result = Map_regs.flags;
  if (Screen_out_dir(t, kRocketOutBox)) Task_exit(t);
  // One splash per rocket: once inWater is set the water test is skipped. Terrain then ends the
  // rocket without an explosion, though a hit still explodes.
  if (!w->inWater && Water_blast_0(t)) w->inWater = 1;
  // Any terrain contact of the move ends it: a rocket lobbed onto a floor
  // would otherwise slide along it.
  if (result & kMapTouched) {
    if (w->inWater) Task_exit(t);
    rocketExplode(t);
  }
  if (Hit_attack(t, &kRocketAttack)) rocketExplode(t);
  // Shifting by 12 keeps sixteenths of a pixel for the angle. Dividing 256 angle steps by 8 leaves
  // 32 headings, so an angle of 64 gives 8; the animation reads it from animeVars[0], which must
  // be set before Anime_exec.
  w->heading = static_cast<uint8_t>(Atan_get(static_cast<int16_t>(p->vx >> 12), static_cast<int16_t>(p->vy >> 12)) / 8);
  w->headingCopy = w->heading;
  Game_Work.animeVars[0] = w->heading;
  Anime_exec(t);
  const uint8_t before = w->smoke;
  // The byte wraps below 0 about every 4.6 frames, and each wrap makes a puff. From 0 it goes 200,
  // 144, 88, 32, 232, so puffs come on frames 1, 5 and 10.
  w->smoke = static_cast<uint8_t>(w->smoke - 56);
  if (before < 56) {
    TASK* s = Task_make_child(&Object_Parent, T201_Tama_Smoke_Task, 32, "T201_Tama_Smoke_Task");
    Obj_copy_pos(t, s, 0, 0);
  }
}

void smokeStep(TASK* t) {
  Pos_move(t);
  if (Anime_exec(t) || Screen_out_dir(t, kOutBox)) Task_exit(t);
}

void kemuriStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || Screen_out(t, kOutBox)) Task_exit(t);
}

void dropStep(TASK* t) {
  Obj_move(t);
  if (t->drawFlags & kOnGround) Task_exit(t);
  t->posLink->vy = Add32(t->posLink->vy, -9320);
  Anime_exec(t);
  if (Screen_out_dir(t, kOutBox)) Task_exit(t);
}

}  // namespace

void Tk201_Task(TASK* task) {
  TK201_WORK* w = work(task);
  Obj_set(task, kSoldierBank);
  task->basePriority = kSoldierPriority;
  task->drawPriority = static_cast<int16_t>(kSoldierPriority);
  Pal_set(task, 164, 0);
  if (w->facing == 0)
    task->drawFlags |= kMirrored;
  else
    task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  Obj_drop_ground(task);
  task->hitPoints = 1;
  task->hitDef = &kBody;
  // A flight below 10 is replaced by 40 before Tk201_fire hands it to the rocket's arc. Starting
  // in reload() makes the first rocket wait as well.
  if (w->flight < 10) w->flight = 40;
  reload(task);
}

void Tk201_fire(TASK* task) {
  // Out of view the shot is dropped, not put off: fireStep's count is already 0.
  if (Screen_out(task, kOutBox)) return;
  const TK201_WORK* w = work(task);
  Se_req(152, 0);
  TASK* r = Task_make_child(&Object_Parent, T201_Tama_Entry, 32, "T201_Tama_Entry");
  Obj_set_flip(task, r);
  Obj_copy_pos(task, r, static_cast<int16_t>(task->drawFlags & kMirrored ? 24 : -24), 26);
  r->levelColumn = task->levelColumn;
  T201_ROCKET_WORK* rw = Task_work<T201_ROCKET_WORK>(r);
  // T201_Tama_Entry reads flight, riders, the flip and the position on its first run, so they are
  // filled in here before it.
  rw->flight = w->flight;
  rw->riders = w->riders;
  TASK* k = Task_make_child(task, T201_Kemuri_Task, 32, "T201_Kemuri_Task");
  Obj_at_parent(k, 0, 0);
}

void T201_Tama_Entry(TASK* task) {
  Soldier_state_note(task, __func__);
  T201_ROCKET_WORK* w = Task_work<T201_ROCKET_WORK>(task);
  Obj_set(task, 22);
  task->basePriority = 0xe0ef;
  task->drawPriority = static_cast<int16_t>(0xe0ef);
  Pal_set(task, 165, 0);
  Anime_set(task, 85, 256);
  const TASK* p = target(task, w->riders);
  const int16_t x = Int16of(task->posLink->absX), y = Int16of(task->posLink->absY);
  // Without a player the rocket aims at its own position, which the clamps below turn into a 64 px
  // lob straight ahead.
  const int16_t tx = p ? Int16of(p->posLink->absX) : x, ty = p ? Int16of(p->posLink->absY) : y;
  const int32_t range = Level_value(task, kTk201RangeLevel);
  int32_t dx = std::abs(tx - x);
  // The distance is capped at range, then raised to at least 64, and its sign comes from the
  // facing alone. From x 200 unmirrored, a player at 170 gives 30, then 64, then -64.
  if (dx > range) dx = range;
  if (dx < 64) dx = 64;
  if (!(task->drawFlags & kMirrored)) dx = -dx;
  int32_t dy = ty - y + 16;
  Ballistic_vel(&dx, &dy, static_cast<int16_t>(kRocketGravity), w->flight);
  task->posLink->vx = dx;
  task->posLink->vy = dy;
  w->stepX = 0;
  w->stepY = kRocketGravity;
  w->smoke = 0;
  w->inWater = 0;
  // Cleared after the direction has been taken from it: from here on the heading drives the
  // animation for both directions.
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  task->step = rocketStep;
  rocketStep(task);
}

void T201_Tama_Smoke_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  task->objectId = 0xe6;
  Obj_set(task, 24);
  Obj_stop(task);
  task->basePriority = 0x1001;
  task->drawPriority = 0x1001;
  Pal_set(task, 892, 0);
  Anime_set(task, 178, 256);
  task->step = smokeStep;
  smokeStep(task);
}

void T201_Kemuri_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  Obj_set(task, 24);
  task->basePriority = kSoldierPriority;
  task->drawPriority = static_cast<int16_t>(kSoldierPriority);
  Pal_set(task, 165, 0);
  Anime_set(task, 177, 256);
  task->step = kemuriStep;
  kemuriStep(task);
}

void T201_Drop_Bzkr(TASK* task) {
  Soldier_state_note(task, __func__);
  task->objectId = 0x16;
  Obj_set(task, kSoldierBank);
  task->drawFlags2 |= 0x08;  // drawn on even frames only
  task->posLink->vx = 0;
  task->posLink->vy = 0x22222;
  Pal_set(task, 164, 0);
  Anime_set(task, 193, 256);
  task->step = dropStep;
  dropStep(task);
}

}  // namespace soldier
