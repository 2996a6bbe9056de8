// The missile jeeps: their states, the pot, the missiles, their smoke and
// the blasts.
#include "game/later_enemy/tk251.h"

#include <algorithm>

#include "game/common/task_steps.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/random.h"
#include "game/data/anim_calls.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy/geo_mirror.h"
#include "game/player/player_water.h"
#include "game/world/effect_bursts.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs a jeep as a chain of states, most of them an entry function that picks the animation and
// sets counters, and a step that moves, takes hits, animates and asks for the next state. start
// stores the mode, which decides whether the jeep drives in, waits, patrols or reacts to the
// player. The pot is a child task that copies the jeep's state and facing; when it is lost it
// writes mode and turn back into the jeep's work, which sends the jeep patrolling. Missiles and
// tube smoke are children too and watch the same turn flag, so turn and state are shared across
// tasks.
constexpr uint8_t kFlipX = 0x01, kFlipY = 0x02, kDig = 0x08;
constexpr uint8_t kBlocked = 0x01, kDead = 0x80;
constexpr uint16_t kPriority = 0x8800;
constexpr int32_t kAccel = 0x8000;

// The values index both animation tables below, so the order here and there must change together.
// kLower is 8, for example, and picks animation 19 for the jeep and 23 for the pot.
enum State : int16_t { kDrive, kBrake, kHalt, kRaise, kAim, kSmoke, kLaunch, kDestroyed, kLower };
constexpr uint32_t kJeepAnims[9] = {10, 14, 16, 17, 20, 21, 25, 27, 19};
constexpr uint32_t kPotAnims[9] = {12, 15, 18, 24, 22, 22, 26, 0, 23};
constexpr uint32_t kHitAnim = 9;

const HIT_DEF kJeepBox{2, 2, nullptr, 0, 0, {-20, 0, 30, 40}, nullptr};
const HIT_DEF kPotBox{4, 2, nullptr, 0, 0, {-24, 38, 28, 10}, nullptr};
const HIT_DEF kMissileBox[2] = {{4, 2, nullptr, 0, 0, {-28, -5, 40, 8}, nullptr},
                                {4, 2, nullptr, 0, 0, {-42, -7, 40, 8}, nullptr}};
const ATTACK_DEF kRam{{-28, 0, 38, 8}, 4, 28, 3, 10, nullptr};
const ATTACK_DEF kMissileAttack[2] = {{{-28, -5, 40, 8}, 12, 28, 1, 16, nullptr},
                                      {{-42, -7, 40, 8}, 12, 28, 1, 16, nullptr}};
const RIDE_BOX kJeepRide{1, 28, {-32, -8, 56, 40}};
const RIDE_BOX kPotRide{1, 14, {-24, 38, 28, 8}};
const int16_t kOut[4] = {-48, -16, 96, 64};
// The boxes are centred on x, so they reach equally far to both sides whichever way the jeep
// faces: 80 px for kNear, 320 for kWide and 160 for kTarget.
const HIT_BOX kNear{-80, -8, 160, 88}, kWide{-320, -128, 640, 256}, kTarget{-160, -128, 320, 352};
// The jeep, its pot and its missiles carry their hit points on their lines.
const EnemyFamily kFamily{true, nullptr};

constexpr uint8_t E = 88, T = 92, S = 93, L = 60, R = 61;
constinit Geo_shape<6, 3> gWreck({L, T, T, R, E, E,  //
                                  S, E, E, E, R, E,  //
                                  S, E, E, E, E, R},
                                 -3, 0, -3, 0);

TK251_WORK* work(TASK* t) { return Task_work<TK251_WORK>(t); }
bool flipped(const TASK* t) { return (t->drawFlags & kFlipX) != 0; }
void flip(TASK* t) { t->drawFlags ^= kFlipX; }
int32_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
bool dead(const TASK* t) { return (t->drawFlags2 & kDead) != 0; }
// Player_target_box reports success as 0, which is turned into true here. A caller that needs the
// player task passes p; otherwise the result goes into a local that is dropped.
bool found(TASK* t, const HIT_BOX& box, TASK** p = nullptr) {
  TASK* who = nullptr;
  return Player_target_box(t, p ? p : &who, &box) == 0;
}
// Facing right means flipped, so a flipped jeep at x 100 faces the centre and one at x 200 does
// not. At exactly 160 both facings count as facing it.
bool facingCentre(TASK* t) {
  const int16_t x = Screen_x(t);
  return flipped(t) ? x <= 160 : x >= 160;
}

void startAnim(TASK* t, State s) {
  TK251_WORK* w = work(t);
  // The pot compares this field with its own copy to notice a change, so each state has to come
  // through here for the pot to follow.
  w->state = s;
  Obj_set(t, kJeepBank);
  Anime_set(t, w->anims[s], 256);
}

void move(TASK* t) {
  if (Task_on_ground(t))
    Obj_move_ground(t);
  else
    Obj_move_gravity(t);
}

// Shared by the jeep's live states. It renews the ended flag for this frame, so a step that waits
// for its animation must call this first and read the flag afterwards.
void common(TASK* t) {
  TK251_WORK* w = work(t);
  move(t);
  if (Screen_out_dir(t, kOut)) Task_exit(t);
  if (w->ram != 0 && w->state == kDrive) Enemy_attack(t, &kRam);
  // The hit animation plays in the driving state alone, and reacting keeps a second hit from
  // restarting it. The drive animation is put back when the hit animation ends.
  if (Hit_regist(t) && w->state == kDrive && !w->reacting) {
    w->reacting = 1;
    w->restoreAnim = w->anims[kDrive];
    Anime_set(t, kHitAnim, 256);
  }
  t->hitStrength = 0;
  if (Anime_exec(t)) {
    w->ended = 255;
    if (w->reacting) {
      Anime_set(t, w->restoreAnim, 256);
      w->reacting = 0;
    }
  } else {
    w->ended = 0;
  }
}

void Tk251_drive(TASK* t);
void Tk251_patrol(TASK* t);
void Tk251_dash(TASK* t);
void Tk251_brake(TASK* t);
void Tk251_halt(TASK* t);
void Tk251_raise(TASK* t);
void Tk251_aim(TASK* t);
void Tk251_fire_smoke(TASK* t);
void Tk251_launch(TASK* t);
void Tk251_lower(TASK* t);
void Tk251_destroyed(TASK* t);

// A jeep killed while braking dies when the brake ends.
void deathTest(TASK* t) {
  TK251_WORK* w = work(t);
  if (!dead(t) || w->state == kBrake) return;
  // The driving state covers drive, patrol and dash. A jeep killed there is turned round before
  // the wreck starts, and the wreck's solid shape takes its side from the same flag.
  if (w->state == kDrive) flip(t);
  Enemy_next(t, Tk251_destroyed);
}

// Ends an armed state once the pot is gone: the jeep turns and drives off, and as mode is then 2
// the drive runs to the patrol edges instead of stopX.
void turnTest(TASK* t) {
  if (!work(t)->turn) return;
  flip(t);
  Enemy_next(t, Tk251_drive);
}

void accelerate(TASK* t) {
  // Level values are in 1/256 px a frame and speeds in 16.16, hence the 256. A level of 512 gives
  // 0x20000, two pixels a frame, reached from rest in four steps of 0x8000.
  const int32_t top = level(t, kTk251SpeedLevel) * 256;
  t->groundSpeed = std::clamp(t->groundSpeed + work(t)->accel, -top, top);
}

void driveStep(TASK* t) {
  TK251_WORK* w = work(t);
  accelerate(t);
  common(t);
  const int16_t x = Screen_x(t);
  const bool right = flipped(t);
  // Only the edge ahead of the jeep counts, so a jeep that starts beyond the edge behind it can
  // still drive back in. Mode is read anew each step, so losing the pot in mid-drive switches the
  // target from stopX to the patrol edges.
  const bool past = w->mode == 2 ? (right ? x > w->right : x < w->left) : (right ? x > w->stopX : x < w->stopX);
  if (past || (t->drawFlags2 & kBlocked)) Enemy_next(t, Tk251_brake);
  deathTest(t);
}
void Tk251_drive(TASK* t) {
  TK251_WORK* w = work(t);
  startAnim(t, kDrive);
  w->accel = flipped(t) ? kAccel : -kAccel;
  Enemy_se(166);
  Enemy_then(t, driveStep);
}

void patrolStep(TASK* t) {
  TK251_WORK* w = work(t);
  accelerate(t);
  common(t);
  const int16_t x = Screen_x(t);
  // The direction comes from the speed, not the facing. accelerate has already run, so a patrol
  // that starts from rest has a speed with the right sign before this test.
  const bool past = t->groundSpeed >= 0 ? x > w->right : x < w->left;
  if (past || (t->drawFlags2 & kBlocked)) Enemy_next(t, Tk251_brake);
  deathTest(t);
}
void Tk251_patrol(TASK* t) {
  TK251_WORK* w = work(t);
  Enemy_se(166);
  startAnim(t, kDrive);
  w->accel = flipped(t) ? kAccel : -kAccel;
  // Clears the latch that the dash away from a near player left set, so the next halt looks for
  // the player again.
  w->near = 0;
  Enemy_then(t, patrolStep);
}

void dashStep(TASK* t) {
  // A dash tops out at half the driving speed, 128 against 256, and passing the limit is what ends
  // it. With a level of 512 the limit is 0x10000: the speed goes 0x8000, 0x10000, then the third
  // step exceeds it, is clamped and asks for the brake.
  const int32_t limit = level(t, kTk251SpeedLevel) * 128;
  const int32_t speed = t->groundSpeed + work(t)->accel;
  if (speed > limit || speed < -limit) {
    t->groundSpeed = speed > 0 ? limit : -limit;
    Enemy_next(t, Tk251_brake);
  } else {
    t->groundSpeed = speed;
  }
  common(t);
  deathTest(t);
}
void Tk251_dash(TASK* t) {
  TK251_WORK* w = work(t);
  Enemy_se(166);
  // The flip comes before the acceleration is chosen, so the dash runs opposite to the way the
  // jeep faced while halted.
  flip(t);
  startAnim(t, kDrive);
  w->accel = flipped(t) ? kAccel : -kAccel;
  Enemy_then(t, dashStep);
}

void brakeStep(TASK* t) {
  TK251_WORK* w = work(t);
  const int32_t speed = t->groundSpeed + w->accel;
  t->groundSpeed = speed;
  // Stops the jeep when the braking force would push it backwards, and zeroes accel as the mark
  // that it stands. Facing right from 0x10000 this takes three steps, as a speed of exactly 0 is
  // not yet below 0; facing left from -0x10000 it takes two.
  if (flipped(t) ? speed < 0 : speed >= 0) t->groundSpeed = w->accel = 0;
  common(t);
  // Both must hold in the same frame. If the animation ends while the jeep still rolls, the brake
  // goes on until a later animation end.
  if (w->ended && w->accel == 0) {
    w->counter = 1;
    Enemy_next(t, Tk251_halt);
  }
}
void Tk251_brake(TASK* t) {
  TK251_WORK* w = work(t);
  startAnim(t, kBrake);
  w->accel = flipped(t) ? -kAccel : kAccel;
  Enemy_se(167);
  Enemy_then(t, brakeStep);
}

// Counts down; true when it was already 0.
bool expired(int16_t& count) { return count-- == 0; }

void haltStep(TASK* t) {
  TK251_WORK* w = work(t);
  common(t);
  // Mode 3 decides by where the player is. A near player makes the jeep dash off and set the
  // latch, and the following halt turns it round for a patrol. If it already faces away from the
  // centre it turns and patrols at once. A player who is only in the wide box draws a short dash
  // towards the centre, or the raising of the pot if the jeep faces that way.
  if (w->mode == 3) {
    const bool centre = facingCentre(t);
    if (w->near) {
      flip(t);
      return Enemy_enter(t, Tk251_patrol);
    }
    if (found(t, kNear)) {
      if (!centre) {
        flip(t);
        return Enemy_enter(t, Tk251_patrol);
      }
      w->near = 255;
      return Enemy_enter(t, Tk251_dash);
    }
    if (found(t, kWide)) {
      if (!centre) return Enemy_enter(t, Tk251_dash);
      // Counts only in frames with the player in the wide box and the jeep facing the centre.
      // After a brake the start is 1, so the second such frame raises the pot; after lowering it
      // is 15.
      if (expired(w->counter)) return Enemy_enter(t, Tk251_raise);
    }
  } else if (w->turn) {
    // The jeep without a pot pauses here at each end of its patrol. turnCount starts at 1, so it
    // turns on the second step.
    if (expired(w->turnCount)) {
      w->turnCount = 0;
      flip(t);
      Enemy_next(t, Tk251_drive);
    }
  } else if (w->mode == 1) {
    // The waiting jeep uses no count: it stays halted until it is more than 16 px inside the right
    // edge of the view.
    if (Screen_x(t) < View_right() - 16) Enemy_next(t, Tk251_raise);
  } else if (expired(w->counter)) {
    // Left for mode 0, since mode 2 comes with turn set and is taken above.
    Enemy_next(t, Tk251_raise);
  }
  deathTest(t);
}
void Tk251_halt(TASK* t) {
  startAnim(t, kHalt);
  t->groundSpeed = 0;
  work(t)->turnCount = 1;
  Enemy_then(t, haltStep);
}

void raiseStep(TASK* t) {
  TK251_WORK* w = work(t);
  common(t);
  if (w->ended) {
    w->counter = 30;
    Enemy_next(t, Tk251_aim);
  }
  turnTest(t);
  deathTest(t);
}
void Tk251_raise(TASK* t) {
  startAnim(t, kRaise);
  work(t)->counter = 0;
  Enemy_then(t, raiseStep);
}

void aimStep(TASK* t) {
  TK251_WORK* w = work(t);
  common(t);
  // The pot goes down when the player is too close, or is in the wide box while the jeep faces
  // away from the centre.
  if (w->mode == 3 && (found(t, kNear) || (found(t, kWide) && !facingCentre(t)))) Enemy_next(t, Tk251_lower);
  if (expired(w->counter)) {
    // A new volley starts from missile 0, the A variant. The count must stay untouched between
    // missiles, as launch and smoke both read its low bit.
    w->fired = 0;
    Enemy_next(t, Tk251_fire_smoke);
  }
  if (w->turn && expired(w->turnCount)) {
    w->turnCount = 0;
    TASK* p = nullptr;
    if (found(t, kTarget, &p) && p) {
      const int16_t x = Screen_x(t), px = Screen_x(p);
      // The turn test after it flips again: the jeep drives on as it faced.
      if ((x < 160 && px < 160) || (x >= 160 && px > 160)) {
        flip(t);
        Enemy_next(t, Tk251_drive);
      }
    }
  }
  turnTest(t);
  deathTest(t);
}
void Tk251_aim(TASK* t) {
  startAnim(t, kAim);
  t->groundSpeed = 0;
  Enemy_then(t, aimStep);
}

void smokeStep(TASK* t) {
  common(t);
  if (work(t)->ended) Enemy_next(t, Tk251_launch);
  turnTest(t);
  deathTest(t);
}
void Tk251_fire_smoke(TASK* t) {
  const bool b = (work(t)->fired & 1) != 0;
  startAnim(t, kSmoke);
  TASK* s = b ? Task_make(t, Tk251_misl_smoke_b_task, 16, "Tk251_misl_smoke_b_task")
              : Task_make(t, Tk251_misl_smoke_a_task, 16, "Tk251_misl_smoke_a_task");
  // The smoke chooses its side from its own flag when it first runs, so the facing has to be
  // handed over here.
  if (flipped(t)) s->drawFlags |= kFlipX;
  Enemy_then(t, smokeStep);
}

void launchStep(TASK* t) {
  TK251_WORK* w = work(t);
  common(t);
  // Tested after the decrement, unlike expired: a level value of 20 lasts exactly 20 steps, and
  // the value has to be at least 1.
  if (--w->counter == 0) {
    // With a volley of 2, missile 0 is variant A and raises fired to 1, missile 1 is variant B and
    // raises it to 2, and the jeep goes back to aiming for the pause. The pot stays up between
    // volleys.
    if (++w->fired >= level(t, kTk251VolleyLevel)) {
      w->counter = static_cast<int16_t>(level(t, kTk251PauseLevel));
      Enemy_next(t, Tk251_aim);
    } else {
      Enemy_next(t, Tk251_fire_smoke);
    }
  }
  turnTest(t);
  deathTest(t);
}
void Tk251_launch(TASK* t) {
  TK251_WORK* w = work(t);
  w->counter = static_cast<int16_t>(level(t, kTk251BetweenLevel));
  startAnim(t, kLaunch);
  TASK* m = (w->fired & 1) ? Task_make(t, Tk251_msil_b_task, 16, "Tk251_msil_b_task")
                           : Task_make(t, Tk251_msil_a_task, 16, "Tk251_msil_a_task");
  Obj_copy_pos(t, m, static_cast<int16_t>(flipped(t) ? 16 : -16), 48);
  Enemy_then(t, launchStep);
}

void lowerStep(TASK* t) {
  TK251_WORK* w = work(t);
  common(t);
  if (w->ended) {
    w->counter = 15;
    Enemy_next(t, Tk251_halt);
  }
  turnTest(t);
  deathTest(t);
}
void Tk251_lower(TASK* t) {
  startAnim(t, kLower);
  work(t)->counter = 0;
  Enemy_then(t, lowerStep);
}

TASK* blastAt(TASK* t) {
  return Obj_copy_pos(t, Enemy_make_free(t, Tk251_jeep_bakuhatu_task, 48, "Tk251_jeep_bakuhatu_task"), 0, 0);
}

// A wreck that stays ends once it has left the screen by any edge: it
// would otherwise hold its geo and ride slots and its task for good.
void destroyedStep(TASK* t) {
  TK251_WORK* w = work(t);
  // A wreck that stays keeps the jeep's ride box until its solid shape has been set for a frame,
  // and gives it up on the next step, so the two overlap instead of leaving a gap.
  if (w->rideFree) {
    Ride_regist(t, nullptr);
    w->rideFree = 0;
  }
  move(t);
  // The animation call stands first so that it runs for both kinds of wreck; behind the wreck
  // test, a wreck that stays would not animate.
  if (Anime_exec(t) && w->wreck == 0) {
    Enemy_se(70);
    Blast_burst0(t);
    blastAt(t);
    Task_exit(t);
  }
  if (w->wreck != 0) {
    if (Screen_out(t, kOut)) Task_exit(t);
    GeoObj_set(t, gWreck.facing(flipped(t)));
    w->rideFree = 255;
  } else {
    GeoObj_clear(t);
  }
}
void Tk251_destroyed(TASK* t) {
  TK251_WORK* w = work(t);
  startAnim(t, kDestroyed);
  t->groundSpeed = 0;
  Obj_move_ground(t);
  blastAt(t);
  Spawn_group_leave(t);
  // A wreck that will blow up has no solid shape to take over, so its ride box goes at once.
  if (w->wreck == 0) Ride_regist(t, nullptr);
  Enemy_se(61);
  Enemy_then(t, destroyedStep);
}

void start(TASK* t, int16_t mode) {
  TK251_WORK* w = work(t);
  Obj_drop_ground(t);
  w->mode = mode;
  // turn means that there is no pot. A mode 2 jeep starts with it set and gets no pot task below.
  w->turn = mode == 2 ? 255 : 0;
  // Turns the jeep towards the centre from its screen side. Mode 1 is left with the facing it was
  // placed with, unless its patrol edges are equal.
  if (mode != 1) {
    Pos_update(t);
    if (Screen_x(t) < 160) t->drawFlags |= kFlipX;
  }
  w->near = 0;
  w->rideFree = 0;
  w->anims = kJeepAnims;
  Enemy_family_set(t, &kFamily);
  Enemy_priority(t, kPriority);
  t->hitPoints = static_cast<int16_t>(level(t, kTk251HitPointsLevel));
  t->hitDef = &kJeepBox;
  Ride_regist(t, &kJeepRide);
  Pal_set(t, 28, 0);
  Pal_flash(t, 779);
  t->groundSpeed = 0;
  Obj_move_ground(t);
  Pos_update(t);
  if (mode != 2) Task_make(t, Tk251_mpot_task, 16, "Tk251_mpot_task");
  // For a waiting jeep the patrol edges double as a switch: different edges make it halt where it
  // stands, equal ones make it drive in to stopX first.
  if (mode == 1 && w->left != w->right) {
    w->counter = 1;
    Enemy_next(t, Tk251_halt);
  } else {
    if (mode == 1) {
      w->counter = 1;
      Pos_update(t);
      if (Screen_x(t) < 160) t->drawFlags |= kFlipX;
    }
    Enemy_next(t, Tk251_drive);
  }
  player::Water_wade_3(t);
}

// ---- the pot ----

void Tk251_pot_destroyed(TASK* t);

// Facing is copied here alone, and potStep calls this only when the state differs. A jeep that
// turns must therefore change state too, or its pot would keep the old side.
void potSync(TASK* t, TASK* jeep) {
  TK251_WORK* w = work(t);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kFlipX) | (jeep->drawFlags & kFlipX));
  w->state = work(jeep)->state;
  // The destroyed state has only a placeholder 0 in the pot's table, so the pot keeps its present
  // animation there.
  if (w->state != kDestroyed) {
    Obj_set(t, kJeepBank);
    Anime_set(t, w->anims[w->state], 256);
  }
}

void potStep(TASK* t) {
  if (!Task_parent_alive(t)) return Enemy_enter(t, Tk251_pot_destroyed);
  TASK* jeep = t->parent;
  if (dead(jeep)) return Enemy_enter(t, Tk251_pot_destroyed);
  if (work(jeep)->state != work(t)->state) potSync(t, jeep);
  Pos_update(t);
  // The pot of a waiting jeep takes in no hits; other modes can lose theirs.
  if (work(jeep)->mode != 1) {
    Hit_regist(t);
    t->hitStrength = 0;
  }
  if (dead(t)) return Enemy_enter(t, Tk251_pot_destroyed);
  Enemy_priority(t, static_cast<uint16_t>(jeep->basePriority + 1));
  Pal_flash_step(t);
  Anime_exec(t);
}
void potRun(TASK* t) {
  if (Task_parent_alive(t)) potSync(t, t->parent);
  Enemy_then(t, potStep);
}

// Without its pot the jeep patrols, and its missiles in flight blow up.
void Tk251_pot_destroyed(TASK* t) {
  if (Task_parent_alive(t)) {
    TASK* jeep = t->parent;
    Enemy_priority(t, static_cast<uint16_t>(jeep->basePriority + 1));
    // This is how the loss reaches the others: the jeep's steps, the tube smoke and the missiles
    // in flight all test turn, and mode 2 makes the drive use the patrol edges.
    work(jeep)->turn = 255;
    work(jeep)->mode = 2;
  }
  Pal_flash_step(t);
  Anime_exec(t);
  TASK* b = Obj_copy_pos(t, Enemy_make_free(t, Enemy_effect("EFECT_BOMB2X3"), 48, "EFECT_BOMB2X3"), 0, 32);
  Enemy_priority(b, 0xE0ED);
  Task_exit(t);
}

// ---- the missiles ----

bool jeepTurned(TASK* t) { return Task_parent_alive(t) && work(t->parent)->turn != 0; }

void missileExplode(TASK* t) {
  Enemy_se(62);
  TASK* b = Enemy_make_free(t, Tk251_misl_bomb_task, 48, "Tk251_misl_bomb_task");
  Obj_copy_pos(t, b, static_cast<int16_t>(flipped(t) ? 16 : -16), 0);
  Task_exit(t);
}

void missileStep(TASK* t) {
  TK251_MISSILE_WORK* w = Task_work<TK251_MISSILE_WORK>(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  Hit_regist(t);
  t->hitStrength = 0;
  if (dead(t) || jeepTurned(t)) missileExplode(t);
  Anime_exec(t);
  // Leaves a puff on every second step after ignition, behind the missile: to its left when it
  // flies right, and the other way round.
  if (w->smoke && (w->alternate++ & 1) == 0) {
    const int16_t dx = static_cast<int16_t>(w->variantB ? 4 : 16);
    TASK* s = Enemy_make_free(t, Tk251_jet_smoke_task, 48, "Tk251_jet_smoke_task");
    Obj_copy_pos(t, s, static_cast<int16_t>(flipped(t) ? -dx : dx), 0);
  }
  if (Task_on_ground(t) || (t->drawFlags2 & kBlocked)) missileExplode(t);
  // The stronger push comes once. It waits until the missile has dropped below its launch level,
  // or below a point 20 px above a targeted player, and then raises the push from 0x4000 to
  // 0x10000, one pixel a frame a frame.
  if (w->ignited && !w->boosted) {
    TASK* player = nullptr;
    const int16_t y = Screen_y(t);
    if (y < w->launchLevel || (found(t, kTarget, &player) && player && y < Screen_y(player) + 20)) {
      w->boosted = 1;
      w->ax = flipped(t) ? 0x10000 : -0x10000;
    }
  }
  const int32_t top = level(t, kTk251MissileSpeedLevel) * 256;
  // The move ran at the top of the step, so the speeds set here count from the next frame. Only
  // the horizontal speed has a limit.
  p.vx = std::clamp(p.vx + w->ax, -top, top);
  p.vy += w->ay;
  // The missile cannot hurt while it leaves the tube. Variant A starts at 23 and attacks from its
  // 24th step, variant B starts at 20 and attacks from its 21st.
  if (w->arming > 0) {
    --w->arming;
  } else {
    const uint16_t key = Enemy_attack(t, &kMissileAttack[w->variantB ? 1 : 0]);
    if (Hit_victim_max_hp || (key != 0 && key != 4)) missileExplode(t);
  }
  if (Screen_out_dir(t, kOut)) Task_exit(t);
}

void missileStart(TASK* t, bool b) {
  TK251_MISSILE_WORK* w = Task_work<TK251_MISSILE_WORK>(t);
  TASK_POS& p = *t->posLink;
  TASK* jeep = Task_parent_alive(t) ? t->parent : t;
  Enemy_family_set(t, &kFamily);
  Obj_set(t, 24);
  Anime_set(t, b ? 242 : 240, 256);
  *w = {};
  w->arming = static_cast<int16_t>(b ? 20 : 23);
  w->variantB = b ? 1 : 0;
  Enemy_se(151);
  Pos_update(t);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kFlipX) | (jeep->drawFlags & kFlipX) | kDig);
  p.vx = p.vy = 0;
  // The missile starts 48 px above the jeep, so this level is passed after a fall of more than 24
  // px.
  w->launchLevel = static_cast<int16_t>(Screen_y(jeep) + 24);
  Enemy_priority(t, 0xE0EF);
  t->hitPoints = static_cast<int16_t>(level(t, kTk251MissileHpLevel));
  Pal_set(t, 30, 0);
  t->hitDef = &kMissileBox[b ? 1 : 0];
  Enemy_enter(t, missileStep);
}

// Run by the launch animation. Until then speed and push are both zero, so the missile stays where
// it was launched; this gives it a starting speed ahead, a slight push and a steady downward pull.
void igniteCall(TASK* t, AnimOperands&) {
  TK251_MISSILE_WORK* w = Task_work<TK251_MISSILE_WORK>(t);
  w->ignited = w->smoke = 1;
  w->ay = -(level(t, kTk251MissileFallLevel) * 256);
  w->ax = flipped(t) ? 0x4000 : -0x4000;
  const int32_t v = level(t, kTk251MissileStartLevel) * 256;
  t->posLink->vx = flipped(t) ? v : -v;
  Obj_set(t, 22);
}

void registerCalls() { Anim_call_register(kIgniteCall, kOwnerLater, "Tk251_missile_ignite", 0, igniteCall); }

// ---- the effects ----

void smokeFollow(TASK* t) {
  if (!Task_parent_alive(t) || work(t->parent)->turn) Task_exit(t);
  Enemy_priority(t, static_cast<uint16_t>(t->parent->basePriority + 2));
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}
void tubeSmoke(TASK* t, uint32_t anim) {
  Obj_set(t, 24);
  Anime_set(t, anim, 256);
  Pal_set(t, 30, 0);
  Obj_at_parent(t, static_cast<int16_t>(flipped(t) ? 16 : -16), 48);
  Enemy_priority(t, static_cast<uint16_t>(t->parent->basePriority + 2));
  Task_enter(t, smokeFollow);
}

void untilEnd(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// The drift meets the velocity head on: the puff stops where it was put.
void settle(int32_t& v, int32_t& drift, int32_t add) {
  v += add;
  // A drift that is a multiple of the speed has the same sign, so this is met on the first step:
  // speed 0x100 with drift 0x2000 gives 0x2100, which is above 0, and both become 0.
  if (v == 0 || (add > 0 && v > 0) || (add < 0 && v < 0)) v = drift = 0;
}
void jetSmokeStep(TASK* t) {
  TK251_SMOKE_WORK* w = Task_work<TK251_SMOKE_WORK>(t);
  TASK_POS& p = *t->posLink;
  settle(p.vx, w->driftX, w->driftX);
  // The call before has already zeroed driftX, so the sum passed here is driftY alone.
  settle(p.vy, w->driftY, w->driftX + w->driftY);
  Pos_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

void bombStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || Screen_out_dir(t, kOut)) Task_exit(t);
}

}  // namespace

// ---- the tasks ----

void Tk251m_Task(TASK* t) { start(t, 0); }
void Tk251m_Stand_Task(TASK* t) { start(t, 1); }
void Tk251m_React_Task(TASK* t) { start(t, 3); }
void Tk251m_Patrol_Task(TASK* t) { start(t, 2); }

void Tk251_mpot_task(TASK* t) {
  TK251_WORK* w = work(t);
  Obj_at_parent(t, 0, 0);
  w->anims = kPotAnims;
  // No jeep state has this value, so it marks a pot that has not been matched to its jeep yet.
  w->state = -1;
  Enemy_family_set(t, &kFamily);
  t->hitPoints = 50;
  Pal_set(t, 28, 0);
  t->hitDef = &kPotBox;
  Ride_regist(t, &kPotRide);
  Pal_flash(t, 779);
  Enemy_next(t, potRun);
}

void Tk251_msil_a_task(TASK* t) { missileStart(t, false); }
void Tk251_msil_b_task(TASK* t) { missileStart(t, true); }
void Tk251_misl_smoke_a_task(TASK* t) { tubeSmoke(t, 239); }
void Tk251_misl_smoke_b_task(TASK* t) { tubeSmoke(t, 241); }

void Tk251_jet_smoke_task(TASK* t) {
  TK251_SMOKE_WORK* w = Task_work<TK251_SMOKE_WORK>(t);
  Obj_set(t, 24);
  Anime_set(t, 164, 256);
  Pal_set(t, 892, 0);
  Enemy_priority(t, 0xE0ED);
  w->driftX = t->posLink->vx * 32;
  w->driftY = t->posLink->vy * 32;
  Task_enter(t, jetSmokeStep);
}

void Tk251_misl_bomb_task(TASK* t) {
  Obj_set(t, 23);
  Anime_set(t, 20, 256);
  Pal_set(t, 516, 0);
  Enemy_priority(t, 0xE0ED);
  // Mirrors the blast at random, so that blasts close together do not look alike.
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~(kFlipX | kFlipY)) | ((Rand_get() & 1) ? kFlipX : 0));
  t->zoomByteX = t->zoomByteY = 255;
  t->hitDef = nullptr;
  Task_enter(t, bombStep);
}

void Tk251_jeep_bakuhatu_task(TASK* t) {
  Obj_set(t, 23);
  Anime_set(t, 55, 256);
  Pal_set(t, 29, 0);
  Enemy_priority(t, 0x1001);
  Task_enter(t, untilEnd);
}

namespace {
constexpr EnemyKind kKinds[] = {{0xa6, 117, Tk251m_Task},
                                {0xa7, -1, Tk251m_Stand_Task},
                                {0xa8, -1, Tk251m_React_Task},
                                {0xa9, -1, Tk251m_Patrol_Task}};
}  // namespace

void Tk251_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls); }

}  // namespace later_enemy
