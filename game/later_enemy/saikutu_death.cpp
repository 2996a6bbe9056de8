// The miners' deaths by damage type and gore setting, their blood splash, and the dynamite.
#include <cstdlib>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/later_enemy/saikutu.h"
#include "game/player/player_water.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"

namespace later_enemy {

using namespace enemy;

namespace {

constexpr uint8_t kMirrored = 0x01, kLayerOption0 = 0x08, kLayerOption1 = 0x10;
constexpr uint8_t kEvenFrames = 0x08, kKilled = 0x80, kWallHit = 0x01;
constexpr uint8_t kProbeHigh = 0x04;
constexpr uint8_t kLanded = 0x04;
constexpr int16_t kSeBlast = 61;  // "SE_B4_EXP1"

const HIT_DEF kDeadBody{6, 2, nullptr, 0, 0, {-16, 0, 32, 32}, nullptr};
const HIT_DEF kStick{4, 2, nullptr, 0, 0, {-8, -8, 16, 16}, nullptr};
const ATTACK_DEF kBlast{{-8, 0, 16, 16}, 12, 28, 1, 20, nullptr};
const int16_t kBodyBox[4] = {-48, -48, 96, 96};
const int16_t kStickBox[4] = {-16, -16, 32, 32};
// In 16.16 pixels per frame squared, about 0.33. The throw's aim and the flight step both use it,
// so the arc solved at the throw is the one flown.
constexpr int32_t kStickGravity = 0x53A0;

SAIKUTU_WORK* work(TASK* t) { return Saikutu_work(t); }
DYNAMITE_WORK* stick(TASK* t) { return Task_work<DYNAMITE_WORK>(t); }
void palette(TASK* t, uint16_t number) {
  Pal_release(t);
  Pal_set(t, number, 0);
}
bool fireType(uint8_t d) { return d == 5 || d == 7 || d == 9; }
bool apartType(uint8_t d) { return d == 10 || d == 11 || d == 15; }

// ---- the deaths ----

void dyingTail(TASK* t) {
  // vars[1] is a delay the animation sets. While it is 0 and the blink flag is clear, nothing
  // counts. Set to 20, it turns blinking on at the 20th step and reloads itself with 30; the body
  // is then removed on the 31st step after that, unless the animation writes the variable again.
  SAIKUTU_WORK* w = work(t);
  uint8_t& delay = w->vars[1];
  if (t->drawFlags2 & kEvenFrames) {
    if (delay == 0) Task_exit(t);
    --delay;
  } else if (delay && --delay == 0) {
    t->drawFlags2 |= kEvenFrames;
    delay = 30;
  }
  w->vars[3] = Task_on_ground(t) ? 255 : 0;
  if (Screen_out(t, kBodyBox)) Task_exit(t);
}

// Slides the burning body towards the screen x kept in words[3] and halts it there once it is also
// on the ground. The sign of groundSpeed tells which side the target is approached from. The
// animation's end is ignored, so the body goes by the blink countdown or by leaving the screen.
void burnStep(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  p.vy = Saikutu_fall_ease(p.vy);
  p.vx = Add32(p.vx, Sub32(t->groundSpeed, p.vx) / 2);
  const int16_t sx = Screen_x(t), target = w->words[3];
  const bool reached = t->groundSpeed >= 0 ? sx >= target : sx <= target;
  if (Task_on_ground(t) && reached) Obj_stop(t);
  Obj_move(t);
  Saikutu_anime(t);
  dyingTail(t);
}
void Saikutu_burn(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  t->posLink->vx = t->posLink->vy = 0;
  // Bit 0x80 of the hit direction sends the body left, otherwise right, at half its former speed
  // whichever way it was walking. The stopping point lies 0 to 31 pixels that way.
  const bool fromRight = t->hitDirection & 0x80;
  const int32_t half = std::abs(t->groundSpeed) / 2;
  t->groundSpeed = fromRight ? -half : half;
  const int16_t r = static_cast<int16_t>(Rand_get() & 31);
  w->words[3] = static_cast<int16_t>(Screen_x(t) + (fromRight ? -r : r));
  Enemy_then(t, burnStep);
}

// Ground friction takes a quarter of the speed each step, air drag only a 32nd. The blink
// countdown is not used here: the pieces last until the animation ends or they leave the screen.
void apartStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  if (Task_on_ground(t)) {
    t->groundSpeed = Sub32(t->groundSpeed, t->groundSpeed / 4);
    Obj_move_ground(t);
  } else {
    p.vy = Saikutu_fall_ease(p.vy);
    p.vx = Sub32(p.vx, p.vx / 32);
    Obj_move(t);
  }
  if (Saikutu_anime(t)) Task_exit(t);
  if (Screen_out(t, kBodyBox)) Task_exit(t);
}
void Saikutu_fall_apart(TASK* t) {
  t->drawFlags &= static_cast<uint8_t>(~(kLayerOption0 | kLayerOption1));
  t->drawFlags2 &= static_cast<uint8_t>(~kEvenFrames);
  Obj_stop(t);
  Enemy_then(t, apartStep);
}

void dyingStep(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  // words[3] counts 1/256 pixel per frame, so times 256 it is a 16.16 speed. After a ground death
  // it is 0 and the body brakes to rest.
  const int32_t s = w->words[3] * 256;
  if (Task_on_ground(t)) {
    t->groundSpeed = Add32(t->groundSpeed, Sub32(s, t->groundSpeed) / 4);
    Obj_move_ground(t);
    if (t->drawFlags & kLayerOption1) t->drawFlags &= static_cast<uint8_t>(~kDrawOnGround);
  } else {
    p.vy = Saikutu_fall_ease(p.vy);
    p.vx = Add32(p.vx, Sub32(s, p.vx) / 32);
    // Keeps the ground speed equal to the air speed, so a landing body carries on at the pace it
    // fell with.
    t->groundSpeed = p.vx;
    Obj_move(t);
  }
  dyingTail(t);
  // The window starts at 15 and is tested before the decrement, so hits are taken on the first 15
  // steps.
  const int8_t before = w->rehit--;
  if (before > 0 && Hit_regist(t)) {
    t->hitStrength = 0;
    // countdown holds the window's value at the last reaction, 15 at first. A hit restarts the
    // animation from the 11th step on (15 - 4 = 11). The stamp is then at most 4, so the
    // difference cannot pass 10 again before the window closes.
    if ((w->flags & kSkRehit) && w->countdown - w->rehit > 10) {
      Anime_set(t, 35, 256);
      w->countdown = static_cast<uint8_t>(w->rehit);
    }
  }
  if (Saikutu_anime(t)) Task_exit(t);
}
void Saikutu_dying(TASK* t) { Enemy_then(t, dyingStep); }

void Saikutu_air_death(TASK* t) {
  // Dividing by 4096 and later multiplying by 256 leaves a 16th of the old speed: 2 pixels a frame
  // gives 32, an eighth of a pixel a frame.
  work(t)->words[3] = static_cast<int16_t>(std::abs(t->groundSpeed) / 4096);
  Enemy_enter(t, Saikutu_dying);
}

void Saikutu_ground_death(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  // Only this death sets the flag, so a body killed in the air takes hits without restarting its
  // animation.
  w->flags |= kSkRehit;
  Obj_stop(t);
  w->probe = 0;
  Enemy_enter(t, Saikutu_dying);
}

}  // namespace

// With gore shown, fire and falling apart win over the body's place. With gore hidden, both become
// plain deaths, and fire keeps only a palette: type 7 on low ground gives kGround, 4185, 71, while
// type 10 in the air gives kAir, 0, 40. High ground picks 45 ahead of either other ground
// animation.
SaikutuDeathChoice Saikutu_death_choice(bool goreHidden, bool airborne, uint8_t type, bool highGround) {
  if (!goreHidden && fireType(type)) return {SaikutuDeathChoice::kBurn, 4180, 61};
  if (!goreHidden && apartType(type)) return {SaikutuDeathChoice::kApart, 4179, 38};
  const uint16_t plain = goreHidden && fireType(type) ? 4185 : 0;
  if (airborne) return {SaikutuDeathChoice::kAir, plain, 40};
  return {SaikutuDeathChoice::kGround, plain, static_cast<uint16_t>(highGround ? 45 : plain ? 71 : 35)};
}

void Saikutu_death(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  w->flags &= static_cast<uint16_t>(~kSkBloodCool);
  // The damage type arrives in hitStrength and must be copied before that field is cleared below.
  const uint8_t d = t->hitStrength;
  w->vars[3] = Task_on_ground(t) ? 255 : 0;
  Map_ground_below(t, -1);
  Map_can_walk(t, 0);
  t->groundAttr = static_cast<uint8_t>(Map_regs.cls);
  // The ground's layer bit; the other bit tested reads no flag of ours.
  if (Map_regs.flags & kMapHighLayer) w->probe |= kProbeHigh;
  Spawn_group_leave(t);
  w->countdown = 15;
  w->rehit = 15;
  // Holds the blink countdown off until the animation asks for it.
  w->vars[1] = 0;
  t->hitDef = &kDeadBody;
  t->hitStrength = 0;
  w->words[3] = 0;
  Pal_flash_reset(t);
  t->flashCount = -1;
  const SaikutuDeathChoice c = Saikutu_death_choice(Gore_hidden(), w->vars[3] == 0, d, w->probe & kProbeHigh);
  if (c.palette) palette(t, c.palette);
  Anime_set(t, c.animation, 256);
  switch (c.kind) {
    case SaikutuDeathChoice::kBurn: return Enemy_enter(t, Saikutu_burn);
    case SaikutuDeathChoice::kApart: return Enemy_enter(t, Saikutu_fall_apart);
    case SaikutuDeathChoice::kAir: return Enemy_enter(t, Saikutu_air_death);
    case SaikutuDeathChoice::kGround: return Enemy_enter(t, Saikutu_ground_death);
  }
}

// ---- the blood splash ----

namespace {

void splashStep(TASK* t) {
  Pos_update(t);
  if (Saikutu_anime(t)) Task_exit(t);
}

}  // namespace

void Saikutu_blood(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (w->flags & kSkBloodCool) return;
  // The miner is mirrored only while the splash is made and placed, then turned back. The cooldown
  // starts even if no task could be made.
  t->drawFlags ^= kMirrored;
  TASK* s = Task_make(t, Saikutu_Chisibuki_Task, 48, "Saikutu_Chisibuki_Task");
  if (s != &DummyTask) Obj_set_child(t, s, 5, 0);
  t->drawFlags ^= kMirrored;
  w->bloodCool = 20;
  w->flags |= kSkBloodCool;
}

void Saikutu_Chisibuki_Task(TASK* task) {
  Obj_set(task, 24);
  // The gore setting changes the splash's palette, not whether it appears.
  Pal_set(task, Gore_hidden() ? 954 : 890, 0);
  Enemy_priority(task, 0xE0ED);
  Anime_set(task, 2, 256);
  Task_enter(task, splashStep);
}

// ---- the dynamite ----

namespace {

void Dynamite_flight(TASK* t);
void Dynamite_explosion(TASK* t);

// One frame of the fuse; 0 when it has burnt down.
uint8_t fuse(TASK* t) {
  DYNAMITE_WORK* w = stick(t);
  // The fuse stops at 0 instead of wrapping. At 31 or more the palette slots run 0, 1, 2, 0 by
  // frame; below that they flicker between 0 and 2 as a warning.
  if (w->fuse) --w->fuse;
  uint8_t slot;
  if (w->fuse >= 31) {
    slot = Frame_counter & 3;
    if (slot == 3) slot = 0;
  } else {
    slot = (Frame_counter & 1) ? 2 : 0;
  }
  // A slot that was not obtained is skipped and the last palette stays.
  if (slot < t->slotsHeld) t->palSlot = t->slotList[slot];
  return w->fuse;
}

// Shot by a player: it bursts harmlessly.
void shotCheck(TASK* t) {
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) {
    TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB2X3"), 48, "EFECT_BOMB2X3");
    if (b != &DummyTask) Obj_copy_pos(t, b, 0, 0);
    Enemy_se(kSeBlast);
    Task_exit(t);
  }
  t->hitStrength = 0;
}

void rollingStep(TASK* t) {
  DYNAMITE_WORK* w = stick(t);
  TASK_POS& p = *t->posLink;
  Obj_move_gravity(t);
  if (fuse(t) == 0) return Enemy_next(t, Dynamite_explosion);
  // The speed eases towards a ground speed that itself halves every step, so the roll dies away.
  // The fall eases towards 12 pixels a frame.
  p.vx = Add32(p.vx, Sub32(t->groundSpeed, p.vx) / 32);
  t->groundSpeed /= 2;
  p.vy = Add32(p.vy, Sub32(-0xC0000, p.vy) / 32);
  Saikutu_stick_anime(t);
  if (!Task_on_ground(t)) {
    w->vars[3] = 0;
    // Rolling off an edge returns to flight with the landed flag still set, so the fuse keeps
    // burning in the air.
    Enemy_next(t, Dynamite_flight);
  }
  shotCheck(t);
  if (Screen_out(t, kStickBox)) Task_exit(t);
}
void Dynamite_rolling(TASK* t) { Enemy_then(t, rollingStep); }

void Dynamite_bounce(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Each landing halves the horizontal speed. The first one also sets the flag that lets the fuse
  // burn in flight.
  t->groundSpeed = p.vx / 2;
  stick(t)->flags |= kLanded;
  p.vx /= 2;
  Enemy_enter(t, Dynamite_rolling);
}

void flightStep(TASK* t) {
  DYNAMITE_WORK* w = stick(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Sub32(p.vy, kStickGravity);
  // The flag is tested first, so the fuse is not touched before the first landing.
  if ((w->flags & kLanded) && fuse(t) == 0) return Enemy_next(t, Dynamite_explosion);
  if (--w->layerTimer <= 0) t->drawFlags &= static_cast<uint8_t>(~kLayerOption0);
  Saikutu_stick_anime(t);
  if (Screen_out(t, kStickBox)) Task_exit(t);
  if (Task_on_ground(t)) {
    w->vars[3] = 1;
    Enemy_next(t, Dynamite_bounce);
  } else {
    w->vars[3] = 0;
  }
  shotCheck(t);
}
void Dynamite_flight(TASK* t) {
  Obj_set(t, kMinerBank);
  // Flight is entered again after a roll, so the old palettes are released before the three that
  // the fuse cycles through are set.
  Pal_release(t);
  for (uint16_t p : {4179, 4183, 4184}) Pal_set(t, p, 0);
  if (t->slotsHeld) t->palSlot = t->slotList[0];
  Enemy_priority(t, 0xE0EF);
  Anime_set(t, 14, 256);
  Enemy_then(t, flightStep);
}

void explosionStep(TASK* t) {
  DYNAMITE_WORK* w = stick(t);
  Pos_update(t);
  Enemy_attack(t, &kBlast);
  // The attack comes before the test of the old count, so a blast of 5 strikes on six steps, 5
  // down to 0.
  if (w->blast-- == 0) Task_exit(t);
  if (Screen_out(t, kStickBox)) Task_exit(t);
}
void Dynamite_explosion(TASK* t) {
  TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB2X3"), 48, "EFECT_BOMB2X3");
  if (b != &DummyTask) Obj_copy_pos(t, b, 0, 0);
  Obj_stop(t);
  t->hitDef = nullptr;
  stick(t)->blast = 5;
  Enemy_se(kSeBlast);
  Enemy_then(t, explosionStep);
}

const EnemyFamily kStickFamily{true, nullptr};

}  // namespace

void Saikutu_throw_stick(TASK* t) {
  int32_t* vars = Game_Work.animeVars;
  // Changes the shared variables rather than the miner's stored copy, because this runs inside the
  // animation, whose variables Saikutu_anime swaps around it. The count drops even if no stick can
  // be made.
  vars[2] = static_cast<uint8_t>(vars[2] - 1);
  TASK* s = Task_make_child(&Object_Parent, Saikutu_Dynamite_Task, 16, "Saikutu_Dynamite_Task");
  if (s == &DummyTask) return;
  // Made under the free-object parent, so that it outlives the miner; it
  // takes the miner's level column, and its id for the trace.
  s->levelColumn = t->levelColumn;
  s->objectId = t->objectId;
  Obj_set_child(t, s, -10, 48);
}

void Saikutu_Dynamite_Task(TASK* task) {
  DYNAMITE_WORK* w = stick(task);
  player::Water_wade_0(task);
  Hit_no_score(task);
  Obj_stop(task);
  w->fuse = 50;
  task->hitPoints = static_cast<int16_t>(Level_value(task, kSaikutuStickHitPointsLevel));
  task->hitDef = &kStick;
  TASK* p = nullptr;
  Player_target(task, &p);
  int32_t dx = std::abs(Int16of(p->posLink->absX) - Int16of(task->posLink->absX));
  // The distance is held to 32-120, then reduced by 32 and spread by 0-30. A player 100 pixels
  // away gives 68 to 98, so within that range the stick is aimed 2 to 32 pixels short.
  if (dx < 32) dx = 32;
  if (dx > 120) dx = 120;
  int32_t x = dx - 32 + Rand_get() % 31;
  if (!Enemy_faces_right(task)) x = -x;
  int32_t y = Add32(Sub32(p->posLink->absY, task->posLink->absY), 16) >> 16;
  // Turns the pixel offsets in x and y into the starting velocities of an arc that covers them in
  // 40 frames under the stick's gravity.
  Ballistic_vel(&x, &y, static_cast<int16_t>(-kStickGravity), 40);
  task->posLink->vx = x;
  task->posLink->vy = y;
  w->layerTimer = 34;
  task->drawFlags |= kLayerOption0;
  w->flags &= static_cast<uint8_t>(~kLanded);
  Enemy_family_set(task, &kStickFamily);
  Enemy_enter(task, Dynamite_flight);
}

}  // namespace later_enemy
