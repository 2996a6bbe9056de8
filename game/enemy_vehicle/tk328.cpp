// The motorcycles 0x6b, 0x6c, 0x71 and 0x83 with their riders, dust, smoke, fireball and jumping soldier.
#include "game/enemy_vehicle/tk328.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/vehicle_parts.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_states.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

constexpr uint16_t kMotoPalette = 580, kMotoFlash = 2128;
constexpr uint16_t kMotoPriority = 0x8800, kLeapPriority = 0xE0EF, kBlastPriority = 0x1001;
constexpr uint16_t kSoldierPriority = 0x8820;
constexpr uint16_t kEffectBank = 23, kDustBank = 24;

// Sounds.
constexpr int16_t kSeCharge = 166;  // "SE_B4_BATK3"
constexpr int16_t kSeStart = 165;   // "SE_B4_BATK2"
constexpr int16_t kSeJump = 164;    // "SE_B4_BATK1"
constexpr int16_t kSeLand = 167;    // "SE_B4_BSKID"
constexpr int16_t kSeHit = 107;     // "SE_B4_VULDM"
constexpr int16_t kSeWreck = 61;    // "SE_B4_EXP1"

const HIT_DEF kMotoBody{3, 2, nullptr, 0, 0, {-16, 0, 48, 40}, nullptr};
const ATTACK_DEF kRam{{-16, 0, 32, 36}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF kLeap{{-16, -16, 32, 32}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF kWreck{{-24, 0, 48, 48}, 9, 28, 6, 16, nullptr};
const ATTACK_DEF kFireball{{-8, -8, 16, 16}, 7, 28, 1, 16, nullptr};
const int16_t kMotoBox[4] = {-32, 0, 64, 64};
const int16_t kWreckBox[4] = {-40, -16, 80, 80};
const int16_t kTyreBox[4] = {-16, -8, 32, 24};

struct TyreRow {
  int32_t vy, gravity, vx;
};
// Each row climbs for about 15 frames before gravity turns it: 559240 / 37282 = 15, and the other
// three give the same. The faster a row rises, the less it travels sideways. vx is stored for a
// tyre facing right, and tyre_task negates it for the other side.
constexpr TyreRow kTyreRows[4] = {
    {559240, -37282, 69905}, {419430, -27962, 209715}, {838860, -55924, 34952}, {139810, -9320, 349525}};

const EnemyFamily kMotoFamily{true, nullptr};

// These three are typed views of the same t->work bytes, not separate storage. A task must use the
// view that matches its own kind.
TK328_WORK* moto(TASK* t) { return Task_work<TK328_WORK>(t); }
TYRE_WORK* tyre(TASK* t) { return Task_work<TYRE_WORK>(t); }
KAENDAN_WORK* kaendan(TASK* t) { return Task_work<KAENDAN_WORK>(t); }

// The jumper's: the soldier it made, handed its place the next frame.
struct JUMP_WORK {
  TaskRef soldier;
  uint8_t made;
};

int16_t level(TASK* t, uint32_t table) { return static_cast<int16_t>(Level_value(t, table)); }

// The spawn words 0-9, read and cleared.
void takeWords(TASK* t, int16_t (&p)[10]) {
  // The spawn words lie in the bytes that later hold the working struct. They are copied out and
  // zeroed before fields are written over them, so no spawn word is left behind as a field value.
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  for (int i = 0; i < 10; ++i) {
    p[i] = words[i];
    words[i] = 0;
  }
}

// The ground move of the riding motorcycles; false when 0x6b's slope block
// undid it.
bool groundMove(TASK* t, bool slopeBlock) {
  TK328_WORK* w = moto(t);
  TASK_POS& p = *t->posLink;
  // The move changes both the speed and the ground flag, so the values from before it are kept.
  // The landing test and the bounce below need them.
  w->vyBefore = p.vy;
  w->flagsBefore = t->drawFlags;
  const int32_t x = p.x, y = p.y;
  const PosRef frame = p.parent;
  Obj_move_gravity(t);
  const bool ground = Task_on_ground(t);
  // On the ground now but not a frame ago means a landing. The machine bounces at a quarter of its
  // falling speed and loses half its forward speed: vy -0x40000 becomes +0x10000, and vx 0x30000
  // becomes 0x18000.
  if (ground && !(w->flagsBefore & kDrawOnGround)) {
    p.vy = Neg32(w->vyBefore) >> 2;
    p.vx >>= 1;
    Enemy_se(kSeLand);
  }
  // In the air, a surface angle on the blocked side of 64 undoes the move. The parent frame is
  // restored with x and y because those two are relative to it, and Pos_update then recomputes the
  // derived position. The speed is not restored; the caller turns the false result into a crash.
  if (slopeBlock && !ground) {
    const int8_t angle = static_cast<int8_t>(t->groundAngle);
    if (Faces_right(t) ? angle > 64 : angle < 64) {
      p.x = x;
      p.y = y;
      p.parent = frame;
      Pos_update(t);
      return false;
    }
  }
  return true;
}

void hitReaction(TASK* t) {
  // Registers this frame's hit, then clears its strength so that the same hit does not sound again
  // next frame. The sound needs strength 6 and a machine that survived. The hit direction is left
  // in place, since soldierDeath copies it later.
  Hit_regist(t);
  if (t->hitStrength == 0) return;
  if (t->hitStrength == 6 && !Is_killed(t)) Enemy_se(kSeHit);
  t->hitStrength = 0;
}

void wreckBurst(TASK* t) {
  // The second tyre is flipped before its first step runs. tyre_task picks the sign of its
  // sideways speed from the facing, so the two tyres fly apart.
  Free_make(t, attack_bomb5x7, 32, "attack_bomb5x7", 0, 0);
  Free_make(t, tyre_task, 48, "tyre_task", 0, 0);
  Free_make(t, tyre_task, 32, "tyre_task", 0, 0)->drawFlags ^= kFlipX;
}

void itemDrop(TASK* t) {
  // Item kind 0 means nothing is carried. The kind is zeroed after the drop so that a second call
  // makes no second item. Without the flag the item's speed is cleared and it starts at rest.
  TK328_WORK* w = moto(t);
  if (w->itemKind == 0) return;
  Pos_update(t);
  const uint16_t words[7] = {static_cast<uint16_t>(w->itemKind),        static_cast<uint16_t>(w->itemValue), 0, 0, 0, 0,
                             static_cast<uint16_t>(w->itemFlag ? 3 : 0)};
  TASK* item = Enemy_drop_item(t, words, 0, 8);
  if (!w->itemFlag) item->posLink->vx = item->posLink->vy = 0;
  w->itemKind = 0;
}

// The wreck: without the item when `item` is false (a crash).
[[noreturn]] void wreck(TASK* t, bool item) {
  // Task_exit does not return, so the sound, leaving the spawn group, the burst and the item must
  // all come before it.
  Enemy_se(kSeWreck);
  Spawn_group_leave(t);
  wreckBurst(t);
  if (item) itemDrop(t);
  Task_exit(t);
}

// Facing +x below the screen's middle, the speed negated otherwise.
void faceBySide(TASK* t) {
  // targetSpeed must already be set, because its sign becomes the direction of travel. At screen x
  // 40 it stays positive and the machine faces right; at 160 or more it is negated.
  TK328_WORK* w = moto(t);
  if (Screen_x(t) < 160)
    Face_right(t, true);
  else
    w->targetSpeed = Neg32(w->targetSpeed);
}

void bodySetup(TASK* t) {
  Obj_set(t, kBikeBank);
  Pal_set(t, kMotoPalette, 0);
  Pal_flash(t, kMotoFlash);
  Enemy_priority(t, kMotoPriority);
  t->hitDef = &kMotoBody;
  Enemy_family_set(t, &kMotoFamily);
}

// ---- 0x6b ----

void tk328_crash(TASK* t) { wreck(t, true); }
// Both endings of 0x6b drop the item. Of the machines here, 0x71 and 0x83 are the ones that lose
// it in a crash, through tk329_crash.
void tk328_destroyed(TASK* t) { wreck(t, true); }

void driveStep(TASK* t) {
  // A blocked slope, a wall or a ram that connects leads to tk328_crash, while running out of hit
  // points leads to tk328_destroyed. The hit is registered before Is_killed is asked, so a killing
  // hit counts in the same frame.
  TK328_WORK* w = moto(t);
  TASK_POS& p = *t->posLink;
  if (!groundMove(t, true)) Enemy_next(t, tk328_crash);
  Tk328_anime(t);
  p.vx = Ease_floor(p.vx, w->targetSpeed, 4);
  if (t->drawFlags2 & kWallMet) Enemy_next(t, tk328_crash);
  hitReaction(t);
  if (Enemy_attack(t, &kRam)) Enemy_next(t, tk328_crash);
  if (Is_killed(t)) Enemy_next(t, tk328_destroyed);
  if (Screen_out_dir(t, kMotoBox)) Task_exit(t);
}
void tk328_drive(TASK* t) { Enemy_then(t, driveStep); }

// ---- 0x71 and 0x83 ----

void tk329_stand(TASK* t);
void tk329_jump(TASK* t);
void tk329_crash(TASK* t) { wreck(t, false); }
void tk329_destroyed(TASK* t) { wreck(t, true); }

TASK* soldierDeath(TASK* t, TaskFn death) {
  // The body is a free task, so it outlives the motorcycle. It gets the hit direction here, before
  // its first step, because the death tasks use it when they start.
  TASK* d = Free_make(t, death, 32, death == death_heisi_task ? "death_heisi_task" : "tk2530_death_heisi_task", 0, 0);
  d->hitDirection = t->hitDirection;
  return d;
}

void tk329_rider_killed(TASK* t) {
  soldierDeath(t, death_heisi_task);
  Enemy_enter(t, tk329_destroyed);
}
void tk329_wreck(TASK* t) {
  // The direction bit has to be set before soldierDeath copies it to the body. A crash may have
  // had no hit to supply a direction, so the travel to the right supplies it.
  if (t->posLink->vx > 0) t->hitDirection |= 0x80;
  soldierDeath(t, death_heisi_task);
  Enemy_enter(t, tk329_crash);
}

void riderTail(TASK* t) {
  if (t->drawFlags2 & kWallMet) Enemy_next(t, tk329_wreck);
  hitReaction(t);
  if (Enemy_attack(t, &kRam)) {
    // message[0] tells the mounted rider part to end (see riderStep). Otherwise it would be drawn
    // along with the dying soldier that replaces it.
    t->message[0] = 1;
    Enemy_next(t, tk329_wreck);
  }
  if (Is_killed(t)) {
    t->message[0] = 1;
    Enemy_next(t, tk329_rider_killed);
  }
  if (Screen_out_dir(t, kMotoBox)) Task_exit(t);
}

bool riderLeaves(TASK* t) {
  // Decides when the rider gets up. In mode 0 the trigger is a map x that must be reached in the
  // facing direction: with trigger 1200, a machine facing right leaves at 1200 or beyond. In the
  // other mode it is a distance to the targeted player, and without a living player target the
  // rider stays on.
  TK328_WORK* w = moto(t);
  if (w->mode == 0) {
    TASK_POS& p = *t->posLink;
    // The position may be relative to a parent frame other than the map. The conversion works on
    // copies, so the machine itself stays in its own frame.
    int32_t x = p.x, y = p.y, vx = p.vx, vy = p.vy;
    Pos_relative(Pos_from(p.parent), &Map_frame, &x, &y, &vx, &vy);
    const int16_t mapX = Int16of(x);
    return Faces_right(t) ? mapX >= w->trigger : mapX <= w->trigger;
  }
  TASK* target = Enemy_linked(w->target);
  uint8_t index = 0;
  if (!target || !Player_index_of(target, &index)) return false;
  return std::abs(Int16of(target->posLink->absX) - Int16of(t->posLink->absX)) < w->trigger;
}

void rideStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  groundMove(t, false);
  Tk328_anime(t);
  p.vx = Ease_floor(p.vx, moto(t)->targetSpeed, 3);
  // The rider gets up only with the wheels on the ground. message[0] ends the seated rider, and
  // tk329_stand then makes the standing one.
  if (Task_on_ground(t) && riderLeaves(t)) {
    t->message[0] = 1;
    Enemy_next(t, tk329_stand);
  }
  riderTail(t);
}
void tk329_ride(TASK* t) { Enemy_then(t, rideStep); }

void standStep(TASK* t) {
  Obj_move_ground(t);
  // The jump comes when the stand-up animation ends, or earlier if the ground runs out beneath the
  // machine.
  if (Tk328_anime(t) || !Task_on_ground(t)) {
    t->message[0] = 1;
    Enemy_next(t, tk329_jump);
  }
  t->groundSpeed = Ease_floor(t->groundSpeed, moto(t)->targetSpeed, 3);
  riderTail(t);
}
void tk329_stand(TASK* t) {
  Anime_set(t, 10, 256);
  Task_make(t, tk2529_stnby_heisi_task, 16, "tk2529_stnby_heisi_task");
  // Cleared again, because the flag that ended the seated rider would end the new standing one
  // too.
  t->message[0] = 0;
  // This phase moves by groundSpeed instead of vx, so the riding speed is carried over before the
  // first step.
  t->groundSpeed = t->posLink->vx;
  Enemy_then(t, standStep);
}

void leapStep(TASK* t) {
  // After the leap any ground contact, or an attack that connects, wrecks the machine without its
  // item. Shooting it down in the air still drops the item.
  Obj_move_gravity(t);
  Tk328_anime(t);
  if (Task_on_ground(t)) Enemy_next(t, tk329_crash);
  if (Enemy_attack(t, &kLeap)) Enemy_next(t, tk329_crash);
  if (Is_killed(t)) Enemy_next(t, tk329_destroyed);
  if (Screen_out_dir(t, kMotoBox)) Task_exit(t);
}
void tk329_jump(TASK* t) {
  TASK_POS& p = *t->posLink;
  Enemy_se(kSeJump);
  TASK* j = Part_make(t, jump_hei_task, 32, "jump_hei_task", t, 24, 8);
  // The order matters, since the jumper's speed comes from the value already halved. From vx
  // 0x40000 the machine keeps 0x20000 and the jumper gets -0x10000, backwards. The jumper's upward
  // speed is set in jump_hei_task.
  p.vx >>= 1;
  j->posLink->vx = Neg32(p.vx) >> 1;
  // The machine is lifted 32 px because leapStep treats ground contact as a crash. The random
  // upward speed is one of 0x40000, 0x50000, 0x60000 and 0x70000.
  p.y = Add32(p.y, Px(32));
  p.vy = Shl32((Rand_get() & 0x300) + 0x400, 8);
  Enemy_priority(t, kLeapPriority);
  t->drawFlags |= kDigBit;
  Anime_set(t, 13, 256);
  Enemy_then(t, leapStep);
}

void tk329_setup(TASK* t, uint8_t mode, int16_t trigger) {
  // Shared start of 0x71 and 0x83. The trigger arrives as an argument because takeWords clears
  // word 0, where the callers read it. Words 1-3 describe the item and words 4-9 are kept for the
  // soldier who jumps off.
  TK328_WORK* w = moto(t);
  int16_t p[10];
  takeWords(t, p);
  w->trigger = trigger;
  w->itemKind = p[1];
  w->itemValue = p[2];
  w->itemFlag = p[3];
  for (int i = 0; i < 6; ++i) w->soldier[i] = p[4 + i];
  t->hitPoints = level(t, kTk329HitPointsLevel);
  w->targetSpeed = Shl32(level(t, kTk329SpeedLevel), 8);
  w->scriptA = 0;
  w->mode = mode;
  bodySetup(t);
  faceBySide(t);
  Obj_drop_ground(t);
  // Obj_stop clears the speed, so the starting vx, half the target speed, is set after it further
  // down. rideStep eases it up to the full speed.
  Obj_stop(t);
  // The dust part watches this byte, which the machine's animation can set through variable 3. It
  // must start at zero or the dust would detach at once.
  t->message[1] = 0;
  Enemy_se(kSeStart);
  Anime_set(t, 8, 256);
  Part_make(t, tk2529_dogya_task, 32, "tk2529_dogya_task", t, 0, 0);
  Task_make(t, tk2529_heisi_task, 16, "tk2529_heisi_task");
  t->posLink->vx = w->targetSpeed >> 1;
  Enemy_enter(t, tk329_ride);
}

// ---- 0x6c ----

void tk330_blow_up(TASK* t) {
  Enemy_se(kSeWreck);
  soldierDeath(t, tk2530_death_heisi_task);
  Spawn_group_leave(t);
  wreckBurst(t);
  Task_exit(t);
}

void tk330_launch(TASK* t) {
  // The fireball is given the machine's target before its first step, which uses it to work out
  // the sideways speed. Launching costs the motorcycle itself, as it blows up next.
  TASK* f = Free_make(t, tk2530_kaendan_task, 16, "tk2530_kaendan_task", 0, 0);
  kaendan(f)->target = moto(t)->target;
  Enemy_next(t, tk330_blow_up);
}

void cruiseStep(TASK* t) {
  TK328_WORK* w = moto(t);
  // This machine moves at constant speed, with no gravity or easing. It compares its distance to
  // the target in this frame and the last, and launches when the trigger distance is crossed while
  // it is more than 10 px inside both view edges. A crossing nearer the edge or outside is passed
  // over, and another one is needed.
  Pos_move(t);
  Obj_set_priority(t);
  Tk328_anime(t);
  TASK* target = Enemy_linked(w->target);
  uint8_t index = 0;
  if (target && Player_index_of(target, &index)) {
    const TASK_POS &o = *t->posLink, &q = *target->posLink;
    const int32_t now = std::abs(Int16of(q.absX) - Int16of(o.absX));
    const int32_t before = std::abs(Int16of(q.prevX) - Int16of(o.prevX));
    const int16_t sx = Screen_x(t);
    if (Tk330_crossed(now, before, w->trigger) && sx > View_left() + 10 && sx < View_right() - 10)
      Enemy_next(t, tk330_launch);
  }
  hitReaction(t);
  if (Is_killed(t)) Enemy_next(t, tk330_blow_up);
  if (Screen_out_dir(t, kMotoBox)) Task_exit(t);
}
void tk330_cruise(TASK* t) { Enemy_then(t, cruiseStep); }

// ---- the fireball ----

void kaendanBurstStep(TASK* t) {
  Pos_update(t);
  if (Tk328_anime(t)) Task_exit(t);
}
void kaendanBurst(TASK* t) {
  Pal_release(t);
  Pal_set(t, 275, 0);
  Anime_set(t, 36, 256);
  Enemy_priority(t, kBlastPriority);
  Enemy_se(kSeWreck);
  Task_enter(t, kaendanBurstStep);
}

void kaendanStep(TASK* t) {
  KAENDAN_WORK* k = kaendan(t);
  TASK_POS& p = *t->posLink;
  // While rising, the fireball moves with Pos_move and does no harm. From the first frame with
  // negative vy it changes priority, moves with Obj_move and attacks.
  p.vy = Add32(p.vy, k->gravity);
  const bool falling = p.vy < 0;
  if (falling) {
    Enemy_priority(t, kBlastPriority);
    Obj_move(t);
  } else {
    Pos_move(t);
  }
  Tk328_anime(t);
  // Speeds are cut to 1/256 px, so 4608 is 18 px of path per flame. At 7 px a frame the sum runs
  // 1792, 3584, 5376: the third frame drops a flame and 768 is carried over, which keeps the
  // spacing even.
  k->path += Dist_get(static_cast<int16_t>(p.vx >> 8), static_cast<int16_t>(p.vy >> 8));
  if (k->path > 4608) {
    k->path -= 4608;
    TASK* f = Task_make(t, fire_tama_task, 48, "fire_tama_task");
    // DummyTask is what comes back when no task could be made, so it must not be given a position.
    if (f != &DummyTask) Obj_copy_pos(t, f, 0, 0);
  }
  if (falling) Enemy_attack(t, &kFireball);
  if (Screen_out_dir(t, kMotoBox)) Task_exit(t);
  if (Task_on_ground(t)) t->step = kaendanBurst;
}

// ---- the parts ----

void smokeStep(TASK* t) {
  // The parent is checked first because its priorities are read below. One puff is made every
  // fourth frame.
  if (!Task_parent_alive(t)) Task_exit(t);
  Pos_update(t);
  if ((Frame_counter & 3) == 0) {
    t->basePriority = t->parent->basePriority;
    t->drawPriority = t->parent->drawPriority;
    Part_make(t, Enemy_effect("EFECT_BOMB2X3_NF"), 48, "EFECT_BOMB2X3_NF", t, 0, 0);
  }
}

void dustDetachedStep(TASK* t) {
  Pos_update(t);
  if (Tk328_anime(t)) Task_exit(t);
}
void dustStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* m = t->parent;
  Pos_update(t);
  t->basePriority = m->basePriority;
  t->drawPriority = m->drawPriority;
  // Once the machine's animation raises message[1], the dust is moved to the map's frame and plays
  // out where it is instead of following. Until then it animates on the ground, and in the air it
  // is reset to the start of its animation every frame.
  if (m->message[1]) {
    Obj_to_map(t);
    Anime_set(t, 206, 256);
    return Task_enter(t, dustDetachedStep);
  }
  if (Task_on_ground(m))
    Tk328_anime(t);
  else
    Anime_set(t, 205, 256);
}

void riderStep(TASK* t) {
  TASK* m = t->parent;
  // The rider ends with its machine, or when message[0] says that it has got up, jumped or been
  // killed.
  if (!Task_parent_alive(t) || m->message[0]) Task_exit(t);
  Pos_update(t);
  t->basePriority = m->basePriority;
  t->drawPriority = m->drawPriority;
  Tk328_anime(t);
}
void riderStart(TASK* t, uint32_t animation) {
  Obj_set(t, kBikeBank);
  Pal_release(t);
  Enemy_priority(t, kMotoPriority);
  Pal_set(t, 544, 0);
  Anime_set(t, animation, 256);
  Obj_at_parent(t, 0, 0);
  Obj_flip_parent(t);
  Task_enter(t, riderStep);
}

void flameStep(TASK* t) {
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority - 1));
  Pos_update(t);
  if (Tk328_anime(t)) Task_exit(t);
}

void bombStep(TASK* t) {
  if (Tk328_anime(t)) Task_exit(t);
  if (Screen_out(t, kWreckBox)) Task_exit(t);
  if (Task_work<BOMB5X7_WORK>(t)->attack) Enemy_attack(t, &kWreck);
}

// The soldier the jumper made takes its place, flip and speed, and the
// jumper ends.
void jump_hei_hand_over(TASK* t) {
  // Runs the frame after the soldier was made, when the soldier's first step is over. One more
  // move brings the jumper up to date before its place and speed are copied. If the soldier is
  // gone or could not be made, the jumper simply ends.
  Obj_move_gravity(t);
  if (TASK* s = Enemy_linked(Task_work<JUMP_WORK>(t)->soldier)) {
    Obj_copy_pos(t, s, 0, 0);
    Obj_set_flip(t, s);
    s->posLink->vx = t->posLink->vx;
    s->posLink->vy = t->posLink->vy;
  }
  Task_exit(t);
}
void jumpHeiStep(TASK* t) {
  Obj_move_gravity(t);
  if (!Tk328_anime(t)) return;
  TASK* s = Task_make(t, soldier::Tk01_Task, 32, "Tk01_Task");
  if (s != &DummyTask) {
    // The soldier's six spawn words are read by raw position, from byte 32 of the machine's work.
    // Moving fields in that struct changes what the soldier receives.
    const int16_t* words = reinterpret_cast<const int16_t*>(t->parent->work);
    for (int i = 0; i < 6; ++i) reinterpret_cast<int16_t*>(s->work)[i] = words[16 + i];
    // Placed before its first step, which runs later this frame: a soldier
    // made where a new record stands (the map's origin) would end itself at
    // once as far off the view.
    Obj_copy_pos(t, s, 0, 0);
    Obj_set_flip(t, s);
  }
  Task_work<JUMP_WORK>(t)->soldier = s == &DummyTask ? kNoTask : Task_ref(s);
  Enemy_next(t, jump_hei_hand_over);
}
void jump_hei_leap(TASK* t) { Enemy_then(t, jumpHeiStep); }

// ---- the tyre ----

void tyre_flight(TASK* t);
void tyre_landing(TASK* t);
void tyre_roll(TASK* t);
void tyre_end(TASK* t) { Task_exit_tree(t); }

void lifetime(TASK* t) {
  TYRE_WORK* w = tyre(t);
  // Blinking starts when 15 frames are left, and the tyre ends at zero or once off the screen. A
  // launched tyre gets 24 to 55 frames; one with 24 starts to blink on its ninth.
  --w->lifetime;
  if (w->lifetime < 16) t->drawFlags2 |= kBlinks;
  if (w->lifetime <= 0 || Screen_out(t, kTyreBox)) Enemy_next(t, tyre_end);
}

void flightStep(TASK* t) {
  TYRE_WORK* w = tyre(t);
  TASK_POS& p = *t->posLink;
  // The speed is saved before the move, since landing may change it, and tyre_landing needs the
  // falling speed for the bounce.
  w->vyBefore = p.vy;
  Obj_move(t);
  p.vy = Add32(p.vy, w->gravity);
  if (Task_on_ground(t)) Enemy_next(t, tyre_landing);
  Tk328_anime(t);
  lifetime(t);
}
void tyre_flight(TASK* t) {
  Anime_set(t, 47, 256);
  Enemy_then(t, flightStep);
}

void landingStep(TASK* t) {
  Obj_map_check(t);
  if (Tk328_anime(t)) {
    // Each bounce returns half the falling speed: -0x60000 comes back as +0x30000.
    t->posLink->vy = Neg32(tyre(t)->vyBefore >> 1);
    Enemy_next(t, tyre_flight);
  }
  lifetime(t);
}
void tyre_landing(TASK* t) {
  // With bounces starting at 4, the first four landings bounce and the fifth starts the roll.
  // After that the count stays negative, so landing from a hop goes straight back to rolling.
  if (--tyre(t)->bounces < 0) return Enemy_enter(t, tyre_roll);
  Anime_set(t, 48, 256);
  Enemy_then(t, landingStep);
}

void rollStep(TASK* t) {
  TYRE_WORK* w = tyre(t);
  Obj_move_ground(t);
  Tk328_anime(t);
  lifetime(t);
  // A rolling tyre hops on average once in 16 frames, and also when the ground ends. The hop is
  // small: 0x2AAAA / 0xE38E is 3, so it rises for three frames.
  if ((Rand_get() & 15) == 0 || !Task_on_ground(t)) {
    t->posLink->vy = 0x2AAAA;
    w->gravity = -0xE38E;
    Enemy_next(t, tyre_flight);
  }
}
void tyre_roll(TASK* t) {
  // Obj_stop clears the ground speed as well: the tyre rolls on at the
  // speed it had.
  const int32_t vx = t->posLink->vx;
  Obj_stop(t);
  t->groundSpeed = vx;
  Anime_set(t, 47, 256);
  Enemy_then(t, rollStep);
}

// ---- call rows ----

void halveVariable1(TASK*, AnimOperands&) { Game_Work.animeVars[0] = (Game_Work.animeVars[1] & 0xFF) >> 1; }
void raiseVariable1(TASK*, AnimOperands&) { Game_Work.animeVars[1] += 1; }

constexpr EnemyKind kKinds[] = {
    {0x6b, 62, tk328_task},
    {0x6c, 63, tk330_task},
    {0x71, 64, tk329_a_task},
    {0x83, 65, tk329_b_task},
};

}  // namespace

uint8_t Tk328_anime(TASK* task) {
  // animeVars is shared by all tasks, so the values are loaded just before Anime_exec and saved
  // straight after it. The two script bytes live in the task's own work, and every kind of work
  // used with this function must leave them to the animation. Each is stored as one byte, so 255
  // raised by one returns as 0.
  int32_t* v = Game_Work.animeVars;
  v[0] = task->work[kBikeScriptA];
  v[1] = task->work[kBikeScriptB];
  v[2] = 1;
  v[3] = static_cast<int8_t>(task->message[1]);
  const uint8_t ended = Anime_exec(task);
  task->work[kBikeScriptB] = static_cast<uint8_t>(v[1]);
  task->work[kBikeScriptA] = static_cast<uint8_t>(v[0]);
  task->message[1] = static_cast<uint8_t>(v[3]);
  // Variable 2 is set to 1 before each run, so 0 here means that the animation cleared it. That is
  // its request to zero work bytes 8-11.
  if (v[2] == 0) std::memset(task->work + 8, 0, 4);
  return ended;
}

Kaendan_launch Tk2530_launch(int16_t absY, uint16_t rise, uint16_t apex) {
  Kaendan_launch l{};
  // Works out upward speed, gravity and climb time from the rise speed and the height h. Rise 1024
  // with h 128 gives vy 262144, gravity -2 * 1048576 / 128 = -16384 and t = 262144 / 16384 = 16
  // frames until vy reaches zero. A height of 0 counts as 1, and a negative one wraps to a large
  // 16-bit value, which makes gravity weak.
  l.vy = Shl32(rise, 8);
  const int16_t d = static_cast<int16_t>(apex - absY);
  uint32_t h = static_cast<uint16_t>(d);
  if (h == 0) h = 1;
  const uint32_t square = uint32_t{rise} * rise;
  l.gravity = static_cast<int32_t>(-2 * static_cast<int64_t>(square / h));
  // A rise speed the tables make tiny would divide by zero twice over.
  const int32_t pull = std::max<int32_t>(1, std::min<int32_t>(std::abs(l.gravity), 65535));
  l.t = std::max<int32_t>(1, l.vy / pull);
  return l;
}

bool Tk330_crossed(int32_t distanceNow, int32_t distanceBefore, int32_t trigger) {
  // True when the two distances lie on different sides of the trigger, in either direction. With
  // trigger 80, going from 84 to 78 counts, and so does 78 to 84. A distance of exactly 80 counts
  // as outside.
  return (distanceNow - trigger < 0) != (distanceBefore - trigger < 0);
}

void tk328_task(TASK* t) {
  TK328_WORK* w = moto(t);
  int16_t p[10];
  takeWords(t, p);
  // The item is in words 0-2 here, one place earlier than for 0x71 and 0x83, whose word 0 is the
  // trigger.
  w->itemKind = p[0];
  w->itemValue = p[1];
  w->itemFlag = p[2];
  t->hitPoints = level(t, kTk328HitPointsLevel);
  w->targetSpeed = Shl32(level(t, kTk328SpeedLevel), 8);
  bodySetup(t);
  faceBySide(t);
  Obj_drop_ground(t);
  Obj_stop(t);
  Enemy_se(kSeCharge);
  Anime_set(t, 2, 256);
  Part_make(t, smoke_task, 32, "smoke_task", t, 0, 0);
  t->posLink->vx = w->targetSpeed >> 1;
  Enemy_enter(t, tk328_drive);
}

void tk329_a_task(TASK* t) { tk329_setup(t, 0, reinterpret_cast<int16_t*>(t->work)[0]); }

void tk329_b_task(TASK* t) {
  TASK* p = nullptr;
  // Without a player this returns before the spawn words are touched, so they are still there if
  // the task runs again.
  if (Player_random(t, &p) != 0) return;
  moto(t)->target = Task_ref(p);
  t->message[0] = t->message[1] = 0;
  // Word 0 is in units of 8 px, so 10 means a distance of 80 px. For 0x71 the same word is used
  // unscaled, as a map x.
  tk329_setup(t, 1, static_cast<int16_t>(reinterpret_cast<int16_t*>(t->work)[0] * 8));
}

void tk330_task(TASK* t) {
  TASK* player = nullptr;
  if (Player_random(t, &player) != 0) return;
  TK328_WORK* w = moto(t);
  int16_t p[10];
  takeWords(t, p);
  bodySetup(t);
  // Facing comes from word 0, but the direction of travel further down comes from the side of the
  // screen, so the two are independent. vx starts at the full target speed because cruiseStep does
  // not ease it.
  Face_right(t, p[0] == 0);
  w->trigger = static_cast<int16_t>(p[1] * 8);
  t->hitPoints = level(t, kTk330HitPointsLevel);
  w->targetSpeed = Shl32(level(t, kTk330SpeedLevel), 8);
  w->target = Task_ref(player);
  t->posLink->vx = Screen_x(t) < 160 ? w->targetSpeed : Neg32(w->targetSpeed);
  Enemy_se(kSeStart);
  Anime_set(t, 2, 256);
  Part_make(t, smoke_task, 32, "smoke_task", t, 0, 0);
  Enemy_enter(t, tk330_cruise);
}

void tk2530_kaendan_task(TASK* t) {
  KAENDAN_WORK* k = kaendan(t);
  TASK_POS& p = *t->posLink;
  Obj_set(t, kEffectBank);
  Pal_release(t);
  Pal_set(t, 189, 0);
  Anime_set(t, 51, 256);
  Enemy_priority(t, kLeapPriority);
  t->drawFlags |= kDigBit;
  const Kaendan_launch l =
      Tk2530_launch(Int16of(p.absY), Level_value(t, kTk2530RiseLevel), Level_value(t, kTk2530ApexLevel));
  p.vy = l.vy;
  k->gravity = l.gravity;
  TASK* target = Enemy_linked(k->target);
  // The subtraction is done in 64 bits so that distant positions cannot overflow. The whole
  // distance is covered during the climb: 160 px in 16 frames is 10 px a frame. If the target is
  // gone, the fireball goes straight up.
  const int64_t dx = target ? int64_t{target->posLink->absX} - p.absX : 0;
  p.vx = static_cast<int32_t>(dx / l.t);
  k->path = 0;
  Task_enter(t, kaendanStep);
}

void fire_tama_task(TASK* t) {
  Obj_set(t, kEffectBank);
  Pal_release(t);
  Pal_set(t, 189, 0);
  Anime_set(t, 52, 256);
  Task_enter(t, flameStep);
}

void attack_bomb5x7(TASK* t) {
  Obj_set(t, kEffectBank);
  Pal_set(t, 516, 0);
  Anime_set(t, 50, 256);
  Efect_rand_flip(t);
  t->drawFlags &= static_cast<uint8_t>(~0x02);
  t->hitDef = nullptr;
  Task_work<BOMB5X7_WORK>(t)->attack = 1;
  Task_enter(t, bombStep);
}

void smoke_task(TASK* t) {
  // Placed 20 px behind the machine, on the side opposite to its facing.
  Obj_at_parent(t, static_cast<int16_t>(Faces_right(t->parent) ? -20 : 20), 0);
  Task_enter(t, smokeStep);
}

void tk2529_dogya_task(TASK* t) {
  Obj_set(t, kDustBank);
  Obj_at_parent(t, 0, 0);
  Pal_set(t, 375, 0);
  Anime_set(t, 205, 256);
  Task_enter(t, dustStep);
}

void tk2529_heisi_task(TASK* t) { riderStart(t, 9); }
void tk2529_stnby_heisi_task(TASK* t) { riderStart(t, 11); }

void death_heisi_task(TASK* t) {
  Enemy_priority(t, kSoldierPriority);
  soldier::Hei_pal_set(t);
  // The parity of the frame counter chooses between two hit strengths, and just the first also
  // marks the body as on the ground. Both must be set before Hei_death_check.
  if (Frame_counter & 1) {
    t->hitStrength = 4;
    t->drawFlags |= kDrawOnGround;
  } else {
    t->hitStrength = 7;
  }
  soldier::Hei_death_check(t);
}

void tk2530_death_heisi_task(TASK* t) {
  Enemy_priority(t, kSoldierPriority);
  soldier::Hei_pal_set(t);
  t->hitStrength = 4;
  t->drawFlags |= kDrawOnGround;
  if (!Faces_right(t)) t->hitDirection |= 0x80;
  soldier::Hei_death_check(t);
}

void jump_hei_task(TASK* t) {
  Obj_set(t, kBikeBank);
  Enemy_priority(t, kSoldierPriority);
  Anime_set(t, 46, 256);
  Pal_set(t, 526, 0);
  // One of 0x20000 to 0x50000 in steps of 0x10000. vx is left alone because tk329_jump has already
  // set it.
  t->posLink->vy = Shl32((Rand_get() & 0x300) + 0x200, 8);
  Enemy_enter(t, jump_hei_leap);
}

void tyre_task(TASK* t) {
  TYRE_WORK* w = tyre(t);
  TASK_POS& p = *t->posLink;
  Obj_set(t, kBikeBank);
  Enemy_priority(t, kBlastPriority);
  t->drawFlags |= kDigBit;
  Pal_set(t, 581, 0);
  w->bounces = 4;
  if (Rand_get() & 7) {
    const TyreRow& r = kTyreRows[Rand_get() & 3];
    p.vx = Faces_right(t) ? r.vx : -r.vx;
    p.vy = w->vyBefore = r.vy;
    w->gravity = r.gravity;
    w->lifetime = 24 + (Rand_get() & 31);
    return Enemy_enter(t, tyre_flight);
  }
  Enemy_enter(t, tyre_roll);
}
void Tk255_Tyre_Task(TASK* t) { tyre_task(t); }

void Tk328_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], nullptr); }

void Tk328_calls() {
  Anim_call_register(141, kOwnerMachines, "tk2529_variable_half", 0, halveVariable1);
  Anim_call_register(142, kOwnerMachines, "tk2529_variable_raise", 0, raiseVariable1);
}

}  // namespace enemy_vehicle
