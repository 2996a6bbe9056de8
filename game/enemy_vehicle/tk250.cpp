// The small mobile cannon: its states, its shot, item and piece calls, its
// cannon ball, smoke, cartridge, sand and the wreck's pieces.
#include "game/enemy_vehicle/tk250.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/data/anim_calls.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy/geo_mirror.h"
#include "game/player/player_water.h"
#include "game/world/effect_bursts.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/ladder.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

// Runs a ground gun that drives or waits its way in, patrols between two bounds, turns toward the
// player, fires volleys and ends as a wreck. While it lives, a step moves it, stores next states
// so that the later test wins, and finishes in tail, which handles shape, cooldown, hits and
// leaving the view. Registered animation calls make the shot, the item and the pieces, and these
// children run short tasks of their own. Tk250_install has to come first, since the death states
// use the effect handle it fills.
constexpr uint16_t kPriority = 0x8800;
constexpr uint16_t kPalette = 5312, kFlashPalette = 779;
constexpr uint8_t kFlipX = 0x01;
constexpr uint8_t kBlocked = 0x01, kEvenOnly = 0x08, kDead = 0x80;
constexpr int16_t kSeEngine = 82, kSeShot = 80, kSeKill = 61, kSeBall = 62, kSeBlast = 70;
constexpr uint8_t kPiecesEffect = 13;

enum : uint32_t {
  kAnimStart = 3,
  kAnimDrive = 4,
  kAnimStop = 5,
  kAnimBackStart = 7,
  kAnimBack = 8,
  kAnimBackStop = 9,
  kAnimIdle = 11,
  kAnimTurn = 13,
  kAnimFlinch = 17,
  kAnimWreckA = 19,
  kAnimWreckB = 20,
  kAnimFire = 34,
};

const HIT_DEF kBodyBox{2, 2, nullptr, 0, 0, {-24, 0, 48, 80}, nullptr};
const RIDE_BOX kRide{1, 40, {-32, -8, 80, 96}};
const int16_t kOut[4] = {-48, -16, 96, 128};
const int16_t kChildOut[4] = {-16, -16, 32, 32};
const int16_t kPieceOut[4] = {-16, 0, 32, 32};
const ATTACK_DEF kFrontCrush{{-32, 0, 16, 8}, 4, 28, 1, 16, nullptr};
const ATTACK_DEF kRearCrush{{24, 0, 8, 24}, 4, 28, 1, 16, nullptr};
const ATTACK_DEF kBallAttack{{-8, 0, 16, 16}, 12, 28, 1, 20, nullptr};

constexpr uint8_t E = 88, S = 93, L = 60, R = 61;
constinit Geo_shape<6, 2> gBody({L, S, S, S, R, E, S, E, E, E, E, S}, -4, 8, -2, 0x8000);
constinit Geo_shape<11, 7> gWreckA({L, S, S, S, S, S, E, E, E, E, E,  //
                                    S, S, S, S, S, S, E, E, E, E, E,  //
                                    S, S, S, S, S, S, R, E, E, E, E,  //
                                    S, S, S, S, S, S, S, R, E, E, E,  //
                                    S, S, S, S, S, S, S, S, R, E, E,  //
                                    S, S, S, S, S, S, S, S, S, R, E,  //
                                    S, S, S, S, S, S, S, S, S, S, R},
                                   -5, 0, -6, 0);
constinit Geo_shape<10, 4> gWreckB({E, E, E, L, S, S, S, S, E, E,  //
                                    E, E, L, S, S, S, S, S, E, E,  //
                                    E, L, S, S, S, S, S, S, R, E,  //
                                    L, S, S, S, S, S, S, S, S, R},
                                   -5, 0, -5, 0);

struct Piece {
  uint32_t anim;
  int32_t vx, vy;
  int16_t x, y;
};
// Slows a piece thrown toward +x: a vx of 0x40000 loses 0x800 a frame and would reach zero after
// 128 frames.
constexpr int32_t kPieceAccel = -0x800;
constexpr Piece kPieces[] = {
    {21, 0x40000, 0x30000, -4, 65}, {22, 0x68000, -0x8000, -7, 37}, {23, 0x54000, -0x10000, -5, 34},
    {24, 0x5E000, -0xC000, 4, 32},  {25, 0x4A000, 0x28000, 10, 63}, {26, 0x54000, 0x20000, 1, 54},
    {27, 0x5E000, 0x18000, -7, 49}, {28, 0x72000, 0x8000, 11, 48},  {29, 0x68000, 0x10000, 12, 53},
    {30, 0x7C000, 0, 16, 46},
};

struct Blast {
  int16_t x, y;
  int32_t vy;
};
constexpr Blast kBlasts[16] = {
    {-32, 32, 0x2F000}, {32, 24, 0x2E000}, {-24, 40, 0x2D000}, {24, 32, 0x2C000}, {-16, 48, 0x2B000}, {16, 40, 0x2A000},
    {-8, 64, 0x29000},  {8, 56, 0x28000},  {-28, 24, 0x2A000}, {28, 16, 0x29000}, {-20, 32, 0x28000}, {20, 24, 0x27000},
    {-12, 40, 0x26000}, {12, 32, 0x25000}, {-4, 56, 0x24000},  {4, 48, 0x23000},
};

TaskFn gWreckList[16] = {};
// The null table pointer is replaced by gWreckList in Tk250_install before the row is registered.
Rush_Row gWreckRow{0, 3, 21, -32, 64, 0, 96, 0, 1, {nullptr}};
uint32_t gWreckHandle = 0;

TK250_WORK* work(TASK* t) { return Task_work<TK250_WORK>(t); }
bool flipped(const TASK* t) { return (t->drawFlags & kFlipX) != 0; }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }

// ---- shared steps ----

void hold(TASK* t) {
  // Standing on ground needs just the terrain check. Once the ground is gone gravity takes over,
  // so the standing states can still fall.
  if (Task_on_ground(t))
    Obj_map_check(t);
  else
    Obj_move_gravity(t);
}
void drive(TASK* t) {
  if (Task_on_ground(t))
    Obj_move_flat(t);
  else
    Obj_move_gravity(t);
}

// The stored destination stays raw and is converted on each call, because both the frame it is
// relative to and the view's limits can move between frames.
int16_t destination(TASK* t) { return Tk250_clamp(t, Tk250_coordinate(t, work(t)->destination)); }

bool destinationBehind(TASK* t) {
  // An unflipped gun faces -x, so a positive distance lies behind it. Gun at 200, destination 260:
  // r is 60, behind; flipped, r becomes -60, ahead.
  int32_t r = destination(t) - Screen_x(t);
  if (flipped(t)) r = -r;
  return r > 0;
}

bool arrived(TASK* t) {
  const int16_t d = destination(t);
  const int16_t x = Int16of(Add32(t->posLink->absX, -(Camera_x & ~0xFFFF)));
  const int32_t gap = d - x;
  const int16_t speed = Int16of(t->groundSpeed);
  // Passing the destination counts as arriving, so a step over the exact pixel still ends the
  // drive. Destination 80, x 100, speed +2: the gap is -20 and it is moving away.
  return gap == 0 || (gap > 0 && speed < 0) || (gap < 0 && speed > 0);
}

bool atMargin(TASK* t) {
  const int16_t x = Screen_x(t);
  // These are the same 32 px margins that Tk250_clamp uses, so a gun halted by the clamp is
  // recognised here.
  return x == View_right() - 32 || x == View_left() + 32;
}

bool playerBehind(TASK* t) {
  TASK* p = nullptr;
  // Without a target the answer is false, so no turn is asked for while no player can be aimed at.
  if (Player_target(t, &p) != 0 || !p) return false;
  const int16_t dx = static_cast<int16_t>(Screen_x(p) - Screen_x(t));
  return flipped(t) ? dx < 0 : dx > 0;
}

void sandShower(TASK* t);
void sand(TASK* t) {
  TK250_WORK* w = work(t);
  // The counter is raised before the test, so after a reset to 0 the first shower comes on the
  // eighth call, then on each eighth one after it.
  if ((++w->sand & 7) == 0) sandShower(t);
}

void Tk250_dying(TASK* t);

// Called last by the living states' steps. Dying is stored here after the step's own choices and
// therefore overrides them. The hit strength is copied to lastHit before it is cleared: the
// waiting entry reads it one frame later, and Tk250_dying uses it to pick the wreck.
void tail(TASK* t) {
  TK250_WORK* w = work(t);
  GeoObj_set(t, gBody.facing(flipped(t)));
  if (w->cooldownCount != 0) --w->cooldownCount;
  if (Hit_regist(t) && (t->drawFlags2 & kDead)) Enemy_next(t, Tk250_dying);
  w->lastHit = t->hitStrength;
  t->hitStrength = 0;
  if (Screen_out_dir(t, kOut)) Task_exit(t);
}

void Tk250_entry_drive(TASK* t);
void Tk250_entry_wait(TASK* t);
void Tk250_idle(TASK* t);
void Tk250_new_destination(TASK* t);
void Tk250_forward(TASK* t);
void Tk250_forward_drive(TASK* t);
void Tk250_backward(TASK* t);
void Tk250_backward_drive(TASK* t);
void Tk250_stop(TASK* t);
void Tk250_stop_back(TASK* t);
void Tk250_turn(TASK* t);
void Tk250_flinch(TASK* t);
void Tk250_aim(TASK* t);
void Tk250_fire(TASK* t);
void Tk250_fire_flinch(TASK* t);

// ---- the entry ----

void entryDriveStep(TASK* t) {
  drive(t);
  Anime_exec(t);
  sand(t);
  if (arrived(t)) {
    // The sign of the speed tells which way the entry drive went, and so which stopping animation
    // fits.
    if (t->groundSpeed <= 0)
      Enemy_next(t, Tk250_stop);
    else
      Enemy_next(t, Tk250_stop_back);
  }
  tail(t);
}
void Tk250_entry_drive(TASK* t) {
  TK250_WORK* w = work(t);
  Enemy_se(kSeEngine);
  Anime_set(t, kAnimDrive, 256);
  t->groundSpeed = -w->fast;
  w->destination = w->left;
  // Unflipped, at 300 with the left bound at 100: r is -200, so it drives forward to the left
  // bound. At 40, r is 60, so it backs toward the right bound instead.
  int32_t r = Tk250_coordinate(t, w->left) - Screen_x(t);
  if (flipped(t)) r = -r;
  if (r >= 0) {
    Anime_set(t, kAnimBack, 256);
    t->groundSpeed = w->fast;
    w->destination = w->right;
  }
  w->sand = 0;
  Enemy_then(t, entryDriveStep);
}

void entryWaitStep(TASK* t) {
  hold(t);
  Anime_exec(t);
  if (Screen_x(t) <= View_right() - 16) Enemy_next(t, Tk250_idle);
  // lastHit is from the previous frame, as tail renews it below. Stored after the idle choice, so
  // a gun hit while waiting fires first.
  if (work(t)->lastHit != 0) Enemy_next(t, Tk250_fire);
  tail(t);
}
void Tk250_entry_wait(TASK* t) {
  Anime_set(t, kAnimIdle, 256);
  Enemy_then(t, entryWaitStep);
}

// ---- patrol ----

void idleStep(TASK* t) {
  TK250_WORK* w = work(t);
  hold(t);
  Anime_exec(t);
  if (Dmg_is_explosive(t)) Enemy_next(t, Tk250_flinch);
  // On this ground class the gun neither patrols, aims nor turns; it stands idle and can flinch or
  // die. Tk250_Task sends such a gun straight to this state.
  if (!Obj_ground_class3(t)) {
    if (w->patrol != 0 && --w->patrol == 0) {
      // Put back to 1 instead of left at 0, since 0 turns the patrol off. If aiming or turning
      // overrides the new destination below, the next idle frame asks again. After a block the
      // value 60 gives 60 idle frames first.
      w->patrol = 1;
      Enemy_next(t, Tk250_new_destination);
    }
    if (w->cooldownCount == 0) Enemy_next(t, Tk250_aim);
    if (playerBehind(t)) Enemy_next(t, Tk250_turn);
  }
  tail(t);
}
void Tk250_idle(TASK* t) {
  Anime_set(t, kAnimIdle, 256);
  Enemy_then(t, idleStep);
}

// At a margin it stands as idle (and, with the patrol timer at 1, asks again
// next frame), so it waits there for the view to move.
void newDestinationStep(TASK* t) {
  TK250_WORK* w = work(t);
  // Drawn between the raw bounds; destination() converts it later. right must not lie below left,
  // because the difference is cast to unsigned: left 200 and right 100 would ask for a range of
  // 65436.
  w->destination = static_cast<int16_t>(Rand_range(static_cast<uint16_t>(w->right - w->left)) + w->left);
  if (atMargin(t)) return idleStep(t);
  if (destinationBehind(t))
    Enemy_next(t, Tk250_backward);
  else
    Enemy_next(t, Tk250_forward);
}
void Tk250_new_destination(TASK* t) { Enemy_then(t, newDestinationStep); }

void toward(TASK* t, bool forward) {
  const int32_t s = work(t)->slow;
  // Forward is -x unflipped and +x flipped. Unflipped and forward: false == true fails, giving -s.
  // Unflipped and backward: false == false holds, giving +s.
  t->groundSpeed = (flipped(t) == forward) ? s : -s;
}

void forwardStep(TASK* t) {
  drive(t);
  if (Anime_exec(t)) Enemy_next(t, Tk250_forward_drive);
  sand(t);
  if (playerBehind(t)) Enemy_next(t, Tk250_turn);
  tail(t);
}
void Tk250_forward(TASK* t) {
  Anime_set(t, kAnimStart, 256);
  toward(t, true);
  work(t)->sand = 0;
  Enemy_then(t, forwardStep);
}

// The patrol's drives: blocked waits 60 frames before the next one.
void driveChecks(TASK* t, TaskFn stop, const char* stopName, const ATTACK_DEF& crush) {
  if (t->drawFlags2 & kBlocked) {
    work(t)->patrol = 60;
    // The function form is used with a passed name, because Enemy_next would note the parameter's
    // own name, "stop", as the state.
    Enemy_state_store(t, stop, stopName);
  }
  // Tested apart from the block, so a normal arrival leaves the patrol timer as it was and the
  // next idle frame can choose a new destination at once.
  if (arrived(t)) Enemy_state_store(t, stop, stopName);
  if (Dmg_is_explosive(t)) Enemy_next(t, Tk250_flinch);
  Enemy_attack(t, &crush);
  if (playerBehind(t)) Enemy_next(t, Tk250_turn);
}

void forwardDriveStep(TASK* t) {
  drive(t);
  Anime_exec(t);
  sand(t);
  driveChecks(t, Tk250_stop, "Tk250_stop", kFrontCrush);
  tail(t);
}
void Tk250_forward_drive(TASK* t) {
  Anime_set(t, kAnimDrive, 256);
  work(t)->sand = 0;
  Enemy_then(t, forwardDriveStep);
}

void backwardStep(TASK* t) {
  drive(t);
  if (Anime_exec(t)) Enemy_next(t, Tk250_backward_drive);
  sand(t);
  if (Dmg_is_explosive(t)) Enemy_next(t, Tk250_flinch);
  if (playerBehind(t)) Enemy_next(t, Tk250_turn);
  tail(t);
}
void Tk250_backward(TASK* t) {
  Anime_set(t, kAnimBackStart, 256);
  toward(t, false);
  work(t)->sand = 0;
  Enemy_then(t, backwardStep);
}

void backwardDriveStep(TASK* t) {
  drive(t);
  Anime_exec(t);
  sand(t);
  driveChecks(t, Tk250_stop_back, "Tk250_stop_back", kRearCrush);
  tail(t);
}
void Tk250_backward_drive(TASK* t) {
  Anime_set(t, kAnimBack, 256);
  work(t)->sand = 0;
  Enemy_then(t, backwardDriveStep);
}

// Shared by both stopping states, which differ only in their animation.
void stopStep(TASK* t) {
  hold(t);
  if (Anime_exec(t)) Enemy_next(t, Tk250_idle);
  if (Dmg_is_explosive(t)) Enemy_next(t, Tk250_flinch);
  if (playerBehind(t)) Enemy_next(t, Tk250_turn);
  tail(t);
}
void Tk250_stop(TASK* t) {
  Obj_stop(t);
  Anime_set(t, kAnimStop, 256);
  Enemy_then(t, stopStep);
}
void Tk250_stop_back(TASK* t) {
  Obj_stop(t);
  Anime_set(t, kAnimBackStop, 256);
  Enemy_then(t, stopStep);
}

// Tests neither explosions nor the player's side, so a turn or flinch plays to its end before
// idling; only a death or leaving the view, both in tail, cuts it short.
void toIdleStep(TASK* t) {
  hold(t);
  if (Anime_exec(t)) Enemy_next(t, Tk250_idle);
  tail(t);
}
void Tk250_turn(TASK* t) {
  Obj_stop(t);
  Anime_set(t, kAnimTurn, 256);
  Enemy_then(t, toIdleStep);
}
void Tk250_flinch(TASK* t) {
  Obj_stop(t);
  Anime_set(t, kAnimFlinch, 256);
  Enemy_then(t, toIdleStep);
}

// ---- the volley ----

void volleyReset(TASK* t) {
  TK250_WORK* w = work(t);
  // Used when a volley is spent and when a turn breaks it off, so the next one starts with all its
  // shots after a full cooldown.
  w->shotsLeft = w->shots;
  w->cooldownCount = w->cooldown;
}

void aimStep(TASK* t) {
  TK250_WORK* w = work(t);
  hold(t);
  Anime_exec(t);
  // A delay of 20 fires on the twentieth step, a delay of 0 on the first.
  if (w->aimCount != 0) --w->aimCount;
  if (w->aimCount == 0) Enemy_next(t, Tk250_fire);
  // Stored after the fire above and so overrides it. With 3 shots, aim and fire alternate three
  // times; the fourth aim finds none left and goes idle in its first step, whatever the delay.
  if (w->shotsLeft <= 0) {
    volleyReset(t);
    Enemy_next(t, Tk250_idle);
  }
  if (Dmg_is_explosive(t)) Enemy_next(t, Tk250_fire_flinch);
  if (playerBehind(t)) {
    volleyReset(t);
    Enemy_next(t, Tk250_turn);
  }
  tail(t);
}
void Tk250_aim(TASK* t) {
  TK250_WORK* w = work(t);
  w->aimCount = w->aimDelay;
  Anime_set(t, kAnimIdle, 256);
  Enemy_then(t, aimStep);
}

void toAimStep(TASK* t) {
  hold(t);
  if (Anime_exec(t)) Enemy_next(t, Tk250_aim);
  tail(t);
}
void Tk250_fire(TASK* t) {
  Obj_stop(t);
  Anime_set(t, kAnimFire, 256);
  // Counted as the firing animation starts. The ball itself is made by shotCall, which is
  // registered as an animation call.
  --work(t)->shotsLeft;
  Enemy_then(t, toAimStep);
}
// Returns to aiming, not to idle as Tk250_flinch does: the shots left are kept and the aim delay
// starts over.
void Tk250_fire_flinch(TASK* t) {
  Anime_set(t, kAnimFlinch, 256);
  Enemy_then(t, toAimStep);
}

// ---- the end ----

void Tk250_wreck_a(TASK* t);
void Tk250_wreck_b(TASK* t);
void Tk250_blast(TASK* t);

void Tk250_dying(TASK* t) {
  TK250_WORK* w = work(t);
  GeoObj_clear(t);
  Obj_stop(t);
  // Kind 0 stands for 30 frames and then blows up. Other kinds get no timer and stay until they
  // leave the view.
  w->wreckTimer = w->wreck == 0 ? 30 : 0;
  for (int i = 0; i < 6; ++i) {
    TASK* b = Task_make(t, Enemy_effect("EFECT_BOMB2X3_NF"), 48, "EFECT_BOMB2X3_NF");
    Obj_set_child(t, b, 0, 0);
    // Drawn anew for each of the six, so the same row can come up more than once in one death.
    const Blast& e = kBlasts[Rand_get() & 15];
    Obj_copy_pos(t, b, e.x, e.y);
    b->posLink->vy = e.vy;
  }
  Enemy_priority(Efect_rush_start(t, gWreckHandle), 0xE0EC);
  // The group is left now and not at the task's end, as a wreck that stays can stand for a long
  // time.
  Spawn_group_leave(t);
  Ride_regist(t, nullptr);
  Se_stop(kSeEngine);
  // tail saved the strength of the killing hit. The value 13 picks wreck b, anything else wreck a,
  // and either starts within this frame.
  if (w->lastHit == kPiecesEffect)
    Enemy_enter(t, Tk250_wreck_b);
  else
    Enemy_enter(t, Tk250_wreck_a);
}

// A wreck that stays ends when it has left the screen: it stands still, so
// by any edge, not only the one it was moving to.
void wreckStep(TASK* t, GEO_MAP* shape) {
  TK250_WORK* w = work(t);
  hold(t);
  Anime_exec(t);
  // Tk250_dying cleared the living shape, so kinds other than 1 are not solid as wrecks.
  if (w->wreck == 1) GeoObj_set(t, shape);
  // While the timer runs the view is not tested, so the wreck reaches its blast even when it has
  // scrolled out. The first step runs in the dying frame, and a timer of 30 stores the blast on
  // the thirtieth.
  if (w->wreckTimer != 0) {
    if (--w->wreckTimer == 0) Enemy_next(t, Tk250_blast);
  } else if (Screen_out(t, kOut)) {
    Task_exit(t);
  }
}
void wreckAStep(TASK* t) { wreckStep(t, gWreckA.facing(flipped(t))); }
void wreckBStep(TASK* t) { wreckStep(t, gWreckB.facing(flipped(t))); }
void Tk250_wreck_a(TASK* t) {
  Enemy_se(kSeKill);
  Anime_set(t, kAnimWreckA, 256);
  Enemy_then(t, wreckAStep);
}
void Tk250_wreck_b(TASK* t) {
  Enemy_se(kSeKill);
  Anime_set(t, kAnimWreckB, 256);
  Enemy_then(t, wreckBStep);
}

void blastStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}
// The gun's own task becomes the explosion: it gives up its shape, palette and hit box, takes
// another bank, palette and priority, and ends with the animation.
void Tk250_blast(TASK* t) {
  Enemy_se(kSeBlast);
  Efect_rush_start(t, gWreckHandle);
  Blast_burst4(t);
  GeoObj_clear(t);
  Quake_small();
  Pal_release(t);
  t->hitDef = nullptr;
  Obj_set(t, 23);
  Pal_set(t, 5158, 0);
  Enemy_priority(t, 0x1001);
  Anime_set(t, 36, 256);
  Enemy_then(t, blastStep);
}

// ---- the calls ----

void shotCall(TASK* t, AnimOperands&) {
  Enemy_se(kSeShot);
  Obj_set_child(t, Task_make_child(&Object_Parent, Tk250_Cannon_Ball_Task, 16, "Tk250_Cannon_Ball_Task"), -36, 68);
  Obj_set_child(t, Task_make_child(&Object_Parent, Tk250_Smoke_Task, 48, "Tk250_Smoke_Task"), 0, 32);
  Obj_set_child(t, Task_make_child(&Object_Parent, Cartrige_Task, 48, "Cartrige_Task"), 32, 88);
}

// One item whatever its kind (Item_Task ends a kind-0 one at once).
void itemCall(TASK* t, AnimOperands&) {
  TK250_WORK* w = work(t);
  // The mark lives in the task's enemy note, so a second call on the same task returns here, while
  // a new task in the same slot starts without it.
  if (Enemy_mark(t, kMarkDropped)) return;
  Enemy_mark_set(t, kMarkDropped);
  const uint16_t words[7] = {
      static_cast<uint16_t>(w->itemKind), static_cast<uint16_t>(w->itemWord), 0, 0, 0, 0, 0xFFFF};
  Enemy_item_make_any(t, words, -8, 72);
  w->itemKind = 0;
}

void piecesCall(TASK* t, AnimOperands&) {
  // The acceleration is mirrored along with vx so that it still slows the piece: the first row's
  // 0x40000 and -0x800 become -0x40000 and 0x800.
  const bool fromRight = static_cast<int8_t>(t->hitDirection) < 0;
  for (const Piece& p : kPieces) {
    // The piece's entry reads animation and velocity from its work record, so the record has to be
    // filled here before the piece first runs.
    TASK* c = Task_make_child(&Object_Parent, Tk250_Brkn_Pice_Task, 48, "Tk250_Brkn_Pice_Task");
    *Task_work<TK250_PIECE_WORK>(c) = {p.anim, fromRight ? -p.vx : p.vx, p.vy, fromRight ? -kPieceAccel : kPieceAccel};
    Obj_set_child(t, c, p.x, p.y);
  }
}

void registerCalls() {
  Anim_call_register(kCannonItemCall, kOwnerMachines, "Tk250_item", 0, itemCall);
  Anim_call_register(kCannonShotCall, kOwnerMachines, "Tk250_shot", 0, shotCall);
  Anim_call_register(kCannonPiecesCall, kOwnerMachines, "Tk250_pieces", 0, piecesCall);
}

// ---- the children ----

void sandShower(TASK* t) {
  Obj_set_child(t, Task_make_child(&Object_Parent, Sand_Shower_Task, 48, "Sand_Shower_Task"), 10, 0);
}

void ballExplode(TASK* t) {
  Enemy_se(kSeBall);
  Enemy_priority(t, 0xE0ED);
  Pal_release(t);
  Obj_stop(t);
  // Made and placed before the exit, since the explosion takes its position from the ball.
  Obj_set_child(t, Task_make(t, Enemy_effect("EFECT_BOMB3X4"), 48, "EFECT_BOMB3X4"), 0, 0);
  Task_exit(t);
}

void ballTail(TASK* t) {
  if (Enemy_attack(t, &kBallAttack)) ballExplode(t);
  if (t->drawFlags2 & kBlocked) ballExplode(t);
  if (Screen_out_dir(t, kChildOut)) Task_exit(t);
}

void ballRollStep(TASK* t) {
  TK250_BALL_WORK* w = Task_work<TK250_BALL_WORK>(t);
  TASK_POS& p = *t->posLink;
  if (!Task_on_ground(t)) {
    Obj_move_gravity(t);
  } else {
    Obj_move_ground(t);
    int32_t s = 0, unused = 0;
    // The 8-bit ground angle is widened to 16 bits, and s receives the sideways part of a 0x5000
    // vector along it.
    Polar_vel_fine(0x5000, static_cast<uint16_t>(t->groundAngle << 8), &s, &unused);
    // Only sloping ground changes its speed and can end it.
    if (s != 0) {
      // A quarter of the slope's pull is added each frame: an s of 0x2000 adds 0x800, speeding the
      // ball up or braking it according to its sign.
      t->groundSpeed = Add32(t->groundSpeed, s >> 2);
      // Ties the animation to the rolling speed: 2 px a frame, 0x20000, gives 256.
      t->anime.speed = static_cast<int16_t>(std::abs(t->groundSpeed) >> 9);
      // Compares the vertical speed of two frames. A ball that was rising at 0x4000 and now sinks
      // at -0x1000 has turned on the slope, and it explodes.
      if (w->lastVy >= 0 && p.vy <= 0) ballExplode(t);
    }
  }
  Anime_exec(t);
  w->lastVy = p.vy;
  ballTail(t);
}
void ballRoll(TASK* t) {
  const int32_t speed = Level_value(t, kTk250RollLevel) * 256;
  Anime_set(t, 20, 256);
  t->groundSpeed = flipped(t) ? speed : -speed;
  Enemy_then(t, ballRollStep);
}

void ballLandStep(TASK* t) {
  hold(t);
  if (Anime_exec(t)) Enemy_next(t, ballRoll);
  ballTail(t);
}
void ballLand(TASK* t) {
  Anime_set(t, 19, 256);
  Enemy_then(t, ballLandStep);
}

void ballFallStep(TASK* t) {
  Obj_move_gravity(t);
  Anime_exec(t);
  if (Task_on_ground(t)) Enemy_next(t, ballLand);
  ballTail(t);
}
void ballFall(TASK* t) {
  Anime_set(t, 18, 256);
  Enemy_then(t, ballFallStep);
}

void untilEndStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void cartridgeStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  TK250_BALL_WORK* w = Task_work<TK250_BALL_WORK>(t);
  if (Task_on_ground(t)) {
    // Bounces at half the speed stored at the end of the last step: a fall of -0x20000 comes back
    // as 0x10000.
    p.vy = -(w->lastVy >> 1);
    t->drawFlags2 |= kEvenOnly;
  }
  Obj_move_gravity(t);
  Anime_exec(t);
  w->lastVy = p.vy;
  // Ends on the sixtieth step at the latest, even if it is still bouncing in view.
  if (++w->age >= 60 || Screen_out_dir(t, kChildOut)) Task_exit(t);
}

void pieceStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Add32(p.vx, Task_work<TK250_PIECE_WORK>(t)->ax);
  Obj_move_gravity(t);
  Anime_exec(t);
  // The test of vy lets a piece that is still rising leave the ground it touches; it ends on
  // landing.
  if ((Task_on_ground(t) && p.vy <= 0) || Screen_out_dir(t, kPieceOut)) Task_exit(t);
}

}  // namespace

// ---- the rules ----

int16_t Tk250_coordinate(const TASK* t, int16_t value) {
  // Turns a stored coordinate into one comparable with Screen_x. Mode 1 adds the map frame's
  // position (100 with the frame at 30 gives 130), mode 2 the parent's; without a parent the value
  // is used as it is.
  switch (Task_work<TK250_WORK>(const_cast<TASK*>(t))->mode) {
    case 1: return static_cast<int16_t>(value + Int16of(Map_frame.absX));
    case 2: {
      const TASK_POS* parent = Pos_from(t->posLink->parent);
      return parent ? static_cast<int16_t>(value + Int16of(parent->absX)) : value;
    }
    default: return value;
  }
}

int16_t Tk250_clamp(const TASK* t, int16_t d) {
  TK250_WORK* w = Task_work<TK250_WORK>(const_cast<TASK*>(t));
  const int32_t right = View_right() - 32, left = View_left() + 32;
  int32_t out = d;
  // Normally stops at the margin, but a range wholly past it wins. Margin 288, target 400: a left
  // bound of 100 gives 288, a left bound of 300 gives 300. The left side mirrors this with the
  // right bound.
  if (out > right) out = std::max<int32_t>(right, Tk250_coordinate(t, w->left));
  if (out < left) out = std::min<int32_t>(left, Tk250_coordinate(t, w->right));
  return static_cast<int16_t>(out);
}

// ---- the tasks ----

void Tk250_Task(TASK* t) {
  TK250_WORK* w = work(t);
  Obj_set(t, kCannonBank);
  t->hitDef = &kBodyBox;
  Enemy_priority(t, kPriority);
  Pal_set(t, kPalette, 0);
  Pal_flash(t, kFlashPalette);
  Ride_regist(t, &kRide);
  w->fast = level(t, kTk250FastLevel) * 256;
  w->slow = level(t, kTk250SlowLevel) * 256;
  // The running count starts full as well, so the first aim from idle comes after a whole
  // cooldown.
  w->cooldown = w->cooldownCount = static_cast<int16_t>(level(t, kTk250CooldownLevel));
  w->shots = w->shotsLeft = static_cast<int16_t>(level(t, kTk250ShotsLevel));
  w->aimDelay = static_cast<int16_t>(level(t, kTk250AimLevel));
  t->hitPoints = static_cast<int16_t>(level(t, kTk250HitPointsLevel));
  // The first idle frame off class 3 ground can then ask for a destination straight away.
  w->patrol = 1;
  Obj_drop_ground(t);
  player::Water_wade_3(t);
  Ladder_make(t, 32, -8, 92);
  Obj_stop(t);
  // Run once before the ground class is asked below, so that the terrain under the gun has been
  // checked where it landed.
  hold(t);
  const int16_t x = Screen_x(t);
  // Class 3 ground keeps it in place, a start within its bounds makes it wait, and a start outside
  // makes it drive in. With bounds 60 and 260, an x of 340 drives.
  if (Obj_ground_class3(t))
    Enemy_enter(t, Tk250_idle);
  else if (x >= Tk250_coordinate(t, w->left) && x <= Tk250_coordinate(t, w->right))
    Enemy_enter(t, Tk250_entry_wait);
  else
    Enemy_enter(t, Tk250_entry_drive);
}

void Tk250_Cannon_Ball_Task(TASK* t) {
  Obj_set(t, 22);
  Pal_set(t, 5203, 0);
  Enemy_priority(t, 0xE0EF);
  player::Water_wade_0(t);
  Enemy_enter(t, ballFall);
}

void Tk250_Smoke_Task(TASK* t) {
  t->objectId = 0;
  Obj_set(t, 24);
  Pal_set(t, 5169, 0);
  Enemy_priority(t, 0xE0F0);
  Anime_set(t, 18, 256);
  Task_enter(t, untilEndStep);
}

void Cartrige_Task(TASK* t) {
  TASK_POS& p = *t->posLink;
  t->objectId = 0x46;
  Obj_set(t, 24);
  Pal_set(t, 5170, 0);
  Enemy_priority(t, 0x1001);
  Anime_set(t, 17, 256);
  player::Water_wade_0(t);
  // Thrown to the rear at 1.5 px a frame, since an unflipped gun faces -x.
  p.vx = flipped(t) ? -0x18000 : 0x18000;
  p.vy = 0x38000;
  *Task_work<TK250_BALL_WORK>(t) = {p.vy, 0};
  Task_enter(t, cartridgeStep);
}

void Sand_Shower_Task(TASK* t) {
  Obj_set(t, 24);
  Pal_set(t, 5167, 0);
  Enemy_priority(t, 0xE0ED);
  Anime_set(t, 19, 256);
  Task_enter(t, untilEndStep);
}

// Made with its record's animation, velocity and acceleration.
void Tk250_Brkn_Pice_Task(TASK* t) {
  const TK250_PIECE_WORK* w = Task_work<TK250_PIECE_WORK>(t);
  Obj_set(t, kCannonBank);
  Pal_set(t, kPalette, 0);
  Enemy_priority(t, 0xE0ED);
  Anime_set(t, w->anim, 256);
  t->posLink->vx = w->vx;
  t->posLink->vy = w->vy;
  Task_enter(t, pieceStep);
}

namespace {
constexpr EnemyKind kKinds[] = {{0x46, 46, Tk250_Task}};
}  // namespace

void Tk250_install() {
  // Even entries get the first effect's task and odd ones the second's. The list has to be
  // complete before the row that points to it is registered.
  for (int i = 0; i < 16; ++i) gWreckList[i] = Enemy_effect((i & 1) ? "EFECT_BOMB3X4" : "EFECT_BOMB2X3");
  gWreckRow.function.table = gWreckList;
  gWreckHandle = Rush_row_register(&gWreckRow);
  Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
}

}  // namespace enemy_vehicle
