// The crouching shield soldiers' cover: the shield planted high or low, the
// hand over it, bursts fired straight up or down from behind it, and the
// raised shield as a platform the players can stand on.
#include "game/data/level_ids.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/soldier/tk65.h"
#include "game/soldier/tk65_states.h"
#include "game/world/geo_obj.h"
#include "game/world/level.h"
#include "game/world/obj_service.h"

namespace soldier::tk65 {

namespace {

bool posted(TASK* t) { return work(t)->posted; }

void cover(TASK* t);
void rise(TASK* t);
void raiseGunCover(TASK* t);
void fireCover(TASK* t);
void lowerGunCover(TASK* t);
void flinchCover(TASK* t);
void flinchBlastCover(TASK* t);

// Guard, ride box, stand move and animation: 1 at its end.
bool still(TASK* t) {
  guardAndRide(t);
  standMove(t);
  return Tk65_anime_exec(t);
}

// The usual frame of a cover state that goes on to `next` at its end.
void until(TASK* t, TaskFn next) {
  if (still(t)) t->step = next;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}

void plantStep(TASK* t) { until(t, cover); }

void coverStep(TASK* t) {
  TK65_WORK* w = work(t);
  still(t);
  if (!posted(t)) {
    const bool keep = columnKeep(t);
    if (!keep) t->step = rise;
    if (onScreen(t) && w->attack_timer <= 0 && keep) t->step = raiseGunCover;
  } else {
    if (onScreen(t) && ramCheck(t)) t->step = rise;
    if (onScreen(t) && w->attack_timer <= 0) t->step = raiseGunCover;
  }
  if (airCheck(t)) t->step = fall;
  --w->attack_timer;
  if (hitCheck(t)) {
    const bool blast = Dmg_is_explosive(t);
    t->hitStrength = 0;
    t->step = !blast ? flinchCover : posted(t) ? rise : flinchBlastCover;
  }
  if (t->drawFlags2 & kKilled) {
    t->step = dying;
  } else if (farOff(t)) {
    GeoObj_clear(t);
    removal(t);
  }
  if (t->step == coverStep) {
    if (high(t)) GeoObj_set(t, shieldSolid(t));
  } else {
    GeoObj_clear(t);
  }
}

void cover(TASK* t) {
  TASK* h = Task_make_child(t, Hand_Task, 16, "Hand_Task");
  if (h != &DummyTask) {
    Obj_at_parent(h, 0, 0);
    work(h)->t65_flags = work(t)->t65_flags;
  }
  enter(t, highLow(t, 18, 20), coverStep, "Tk65_cover");
}

void riseStep(TASK* t) {
  guardAndRide(t);
  standMove(t);
  // Two animation steps a frame.
  const bool ended = Tk65_anime_exec(t) || Tk65_anime_exec(t);
  if (ended) t->step = stand;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void rise(TASK* t) { enter(t, highLow(t, 22, 24), riseStep, "Tk65_rise"); }

void raiseGunCoverStep(TASK* t) { until(t, fireCover); }
void raiseGunCover(TASK* t) {
  work(t)->burst = static_cast<uint8_t>(Level_value(t, kTk65BurstLevel));
  enter(t, highLow(t, 26, 27), raiseGunCoverStep, "Tk65_cover_raise_gun");
}

void fireCoverStep(TASK* t) {
  TK65_WORK* w = work(t);
  if (still(t) && w->attack_timer <= 0) {
    --w->burst;
    t->step = w->burst == 0 ? lowerGunCover : fireCover;
  }
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void fireCover(TASK* t) {
  work(t)->attack_timer = static_cast<int16_t>(Level_value(t, kTk65AimLevel));
  enter(t, highLow(t, 28, 29), fireCoverStep, "Tk65_cover_fire");
}

void lowerGunCoverStep(TASK* t) { until(t, cover); }
void lowerGunCover(TASK* t) {
  work(t)->attack_timer = static_cast<int16_t>(Level_value(t, kTk65WaitLevel));
  enter(t, highLow(t, 30, 31), lowerGunCoverStep, "Tk65_cover_lower_gun");
}

void flinchCoverStep(TASK* t) { until(t, cover); }
void flinchCover(TASK* t) { enter(t, highLow(t, 43, 44), flinchCoverStep, "Tk65_cover_flinch"); }
void flinchBlastCover(TASK* t) { enter(t, highLow(t, 40, 41), flinchCoverStep, "Tk65_cover_flinch_blast"); }

}  // namespace

void plantShield(TASK* t) {
  Obj_stop(t);
  enter(t, highLow(t, 14, 16), plantStep, "Tk65_plant_shield");
}

bool inCover(const TASK* body) { return body->step == coverStep; }

}  // namespace soldier::tk65
