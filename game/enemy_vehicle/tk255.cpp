// The sidecar motorcycle 0x35-0x3a with its gunner, rider parts, grenade, missiles, smokes and sand.
#include "game/enemy_vehicle/tk255.h"

#include <cstdlib>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk328.h"
#include "game/enemy_vehicle/vehicle_parts.h"
#include "game/soldier/soldier_death.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

constexpr uint16_t kBikePriority = 0x8800, kSeatPriority = 0x881c, kShotPriority = 0xE0EF;
constexpr uint16_t kSmokePriority = 0xE0ED, kBlastPriority = 0x1001;
constexpr uint16_t kShotBank = 22, kEffectBank = 24;
// Commands run from 0 to 9 and takeCommand treats anything above 9 as none. An empty mailbox
// therefore has to hold 15 and not 0, which is itself a command.
constexpr uint8_t kNoCommand = 15;

// Sounds.
constexpr int16_t kSeStart = 165;     // "SE_B4_BATK2"
constexpr int16_t kSeDriveOff = 166;  // "SE_B4_BATK3"
constexpr int16_t kSeJump = 164;      // "SE_B4_BATK1"
constexpr int16_t kSeSkid = 167;      // "SE_B4_BSKID"
constexpr int16_t kSeCrash = 61;      // "SE_B4_EXP1"
constexpr int16_t kSeBurst = 62;      // "SE_B4_EXP2"
constexpr int16_t kSeBlast = 63;      // "SE_B4_EXP3"
constexpr int16_t kSeMissile = 152;   // "SE_HELOF2"

const HIT_DEF kModel1Body{3, 2, nullptr, 0, 0, {-16, 0, 40, 36}, nullptr};
const HIT_DEF kModel2Body{3, 2, nullptr, 0, 0, {-16, 0, 48, 44}, nullptr};
// The grenade's and the missiles' boxes are given nowhere: their attack's.
const HIT_DEF kShotBody{4, 2, nullptr, 0, 0, {-4, -4, 8, 8}, nullptr};
const ATTACK_DEF kShotAttack{{-4, -4, 8, 8}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF kDriveOffAttack{{-16, 0, 32, 36}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF kJumpAttack{{-16, -16, 32, 32}, 9, 28, 1, 16, nullptr};
const int16_t kBikeBox[4] = {-24, -32, 48, 64};
const int16_t kShotBox[4] = {-16, -8, 32, 24};

// The platform's solid: five one-way floors on its top (given nowhere).
uint8_t gPlatformCells[5] = {92, 92, 92, 92, 92};
GEO_MAP gPlatformShape{-2, 4, 5, 1, 0, gPlatformCells};

// Indexed by commands 0 to 7. Commands 8 and 9 have no entry, so gunnerFrame deals with them
// before it looks here.
constexpr uint32_t kCommandAnimation[8] = {78, 79, 81, 83, 84, 80, 82, 85};
struct Point {
  int16_t x, y;
};
// Screen positions for a missile's first waypoint. newWaypoint adds the camera position and a
// random 0 to 31 on both axes, so entry 4 with the camera at x 1000 gives a map x of 1096 to 1127.
constexpr Point kWaypoints[16] = {{32, 256},  {32, 376},  {32, 464},  {96, 256},  {96, 376},  {96, 464},
                                  {160, 256}, {160, 320}, {160, 384}, {160, 448}, {224, 256}, {224, 376},
                                  {224, 464}, {288, 256}, {288, 376}, {288, 464}};
// Indexed by the shots already finished in the volley. 0 lets Tk255_steer take the shorter way
// round, while 1 and -1 hold the missile to one turning direction.
constexpr int8_t kTurnByShot[4] = {0, 1, -1, 0};

const EnemyFamily kBikeFamily{true, nullptr};

TK255_WORK* bike(TASK* t) { return Task_work<TK255_WORK>(t); }
TK255_GUNNER_WORK* gunner(TASK* t) { return Task_work<TK255_GUNNER_WORK>(t); }
TK255_MISSILE_WORK* missile(TASK* t) { return Task_work<TK255_MISSILE_WORK>(t); }

// A launch smoke's offset from the gunner it follows; a grenade's gravity.
struct FOLLOW_WORK {
  // Added to the vertical speed on each step. Since y grows upwards, a negative value makes the
  // throw arc over and fall.
  int32_t gravity;
};

int16_t level(TASK* t, uint32_t table) { return static_cast<int16_t>(Level_value(t, table)); }
bool model2(TASK* t) { return (bike(t)->flags & kModel2) != 0; }

// ---- the machine ----

void Tk255_crash(TASK* t);
void Tk255_brake(TASK* t);
void Tk255_stop(TASK* t);
void Tk255_settle(TASK* t);
void Tk255_parked(TASK* t);
void Tk255_run_off(TASK* t);
void Tk255_take_off(TASK* t);
void Tk255_jump(TASK* t);
void Tk255_cross(TASK* t);

// Does not return, so callers need no return after it and whatever follows in their step is
// skipped.
[[noreturn]] void endNow(TASK* t) {
  t->hitDef = nullptr;
  Task_exit(t);
}

// Unlike endNow this is not marked noreturn, so callers carry on past it. In checks the hit test
// and the screen test still follow.
void crashNext(TASK* t) {
  Enemy_se(kSeCrash);
  Enemy_next(t, Tk255_crash);
}

// Along the ground on the ground, else falling.
void driveMove(TASK* t) {
  if (Task_on_ground(t))
    Obj_move_ground(t);
  else
    Obj_move_gravity(t);
}

// The end of every driving state. The platform never touches the ground:
// it skips the ground test, which would crash it on its first move.
void checks(TASK* t, bool platform = false) {
  // driveMove lets the machine fall when it has no ground, but this test follows in the same step.
  // A machine that drives over an edge crashes unless that one move brings it back to the ground.
  if (!platform && !Task_on_ground(t)) crashNext(t);
  // The gunner writes its state here through gunnerFrame. Clearing it each step keeps an old state
  // from lingering once the gunner has gone.
  t->message[1] = 0;
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Is_killed(t)) crashNext(t);
  // Tested last, and endNow does not return, so a machine that is both destroyed and off the
  // screen simply ends without playing its crash.
  if (Screen_out_dir(t, kBikeBox)) endNow(t);
}

// The ground speed accelerated by the braking step, up to the running speed.
void accelerate(TASK* t) {
  TK255_WORK* w = bike(t);
  // brakeStep carries the sign of cruise when brakeStepCall has set it, so adding it speeds the
  // machine up in its own direction. With a cruise of 0x40000 the step is 0x2000, and standstill
  // to full speed takes 32 steps. The limit is the size of cruise in both directions.
  int32_t g = Add32(t->groundSpeed, w->brakeStep);
  const int32_t most = Abs32(w->cruise);
  if (g > most) g = most;
  if (g < -most) g = -most;
  t->groundSpeed = g;
}

// The wreck does not go through checks, so it cannot be hit or crash a second time. It ends with
// its animation or when it leaves the screen.
void crashStep(TASK* t) {
  Obj_stop(t);
  Obj_move(t);
  if (Tk255_anime(t)) endNow(t);
  if (Screen_out_dir(t, kBikeBox)) endNow(t);
}
void Tk255_crash(TASK* t) {
  // gunnerIdleStep throws only while this flag is set, so clearing it stops further grenades from
  // a machine that is burning out.
  bike(t)->flags &= static_cast<uint8_t>(~kEngine);
  Spawn_group_leave(t);
  Anime_set(t, 57, 256);
  Enemy_then(t, crashStep);
}

// 0x35: in until it reaches its spot, its time is up or a wall stops it.
void driveInStep(TASK* t) {
  TK255_WORK* w = bike(t);
  driveMove(t);
  const int16_t sx = Screen_x(t);
  const int32_t speed = t->groundSpeed;
  // targetX is a screen x here. The side that counts as reached depends on the direction of
  // travel, and a speed of zero is treated as moving right.
  const bool reached = speed >= 0 ? sx >= w->targetX : sx <= w->targetX;
  // The speed is 16.16, so shifting it down by 12 gives the pixels covered in sixteen frames. At 4
  // pixels a frame (0x40000) that is 64, and braking starts 64 pixels short of the spot.
  const bool near = std::abs(w->targetX - sx) <= (Abs32(speed) >> 12);
  // A limit of 0 means no time limit. The test short-circuits, so the timer is not even counted
  // down then.
  const bool timeUp = w->limit != 0 && --w->timer <= 0;
  if ((t->drawFlags2 & kWallMet) || reached || near || timeUp) Enemy_next(t, Tk255_brake);
  Tk255_anime(t);
  checks(t);
}
void Tk255_drive_in(TASK* t) {
  TK255_WORK* w = bike(t);
  w->flags |= kEngine;
  // The level value is in 1/256 pixel per frame. Shifting it by 8 makes it 16.16, so 0x400 becomes
  // 0x40000, or 4 pixels a frame, and Towards_facing gives it its sign.
  t->groundSpeed = w->cruise = Towards_facing(t, Shl32(level(t, kTk255DriveInSpeedLevel), 8));
  w->timer = w->limit;
  Anime_set(t, 51, 256);
  Enemy_then(t, driveInStep);
}

void brakeStep(TASK* t) {
  TK255_WORK* w = bike(t);
  driveMove(t);
  // The wanted speed covers a sixteenth of the remaining distance per frame. At 64 pixels it is
  // 0x40000, exactly the speed at which driveInStep hands over from that distance, so braking
  // begins without a jerk. Past the spot it turns negative and pulls the machine back.
  const int32_t wanted = (w->targetX - Screen_x(t)) * 65536 / 16;
  t->groundSpeed = Ease_trunc(t->groundSpeed, wanted, 4);
  // The wanted speed shrinks along with the distance, so the approach would tail off slowly. Below
  // half a pixel a frame the machine is stopped outright, which the exact zero test further down
  // relies on.
  if (Abs32(t->groundSpeed) < 0x8000) t->groundSpeed = w->brakeStep = 0;
  if ((Frame_counter & 7) == 0) {
    TASK* s = Free_make(t, Tk255_Suna_Task, 48, "Tk255_Suna_Task", 24, 0);
    Enemy_priority(s, static_cast<uint16_t>(t->drawPriority + 1));
  }
  // The animation call stands first so that it advances on every step, even while the machine is
  // still rolling. The state changes only when the animation has ended and the speed is zero.
  if (Tk255_anime(t) && t->groundSpeed == 0) Enemy_next(t, Tk255_stop);
  checks(t);
}
void Tk255_brake(TASK* t) {
  TK255_WORK* w = bike(t);
  Enemy_se(kSeSkid);
  w->flags &= static_cast<uint8_t>(~kEngine);
  Anime_set(t, model2(t) ? 68 : 60, 256);
  w->brakeStep = Neg32(t->groundSpeed / 32);
  Enemy_then(t, brakeStep);
}

void stand(TASK* t) {
  Obj_stop(t);
  Obj_move(t);
}

// Model 2 pauses first.
void pauseStep(TASK* t) {
  stand(t);
  Tk255_anime(t);
  // Counted down before the test, so a pause of 1, 0 or less ends on the first step.
  if (--bike(t)->timer <= 0) Enemy_next(t, Tk255_settle);
  checks(t);
}
void Tk255_stop(TASK* t) {
  Obj_stop(t);
  // Model 1 skips the pause and goes straight on to settle.
  if (!model2(t)) return Enemy_enter(t, Tk255_settle);
  bike(t)->timer = level(t, kTk255PauseLevel);
  Anime_set(t, 69, 256);
  Enemy_then(t, pauseStep);
}

void settleStep(TASK* t) {
  stand(t);
  Tk255_anime(t);
  if (--bike(t)->timer <= 0) {
    // Command 8 makes the gunner stand up with its missiles. It is posted after Tk255_anime, which
    // writes message[0] back from the animation's variable and would otherwise overwrite it.
    t->message[0] = 8;
    Enemy_next(t, Tk255_parked);
  }
  checks(t);
}
void Tk255_settle(TASK* t) {
  bike(t)->timer = 10;
  Anime_set(t, 61, 256);
  Enemy_then(t, settleStep);
}

// A parked machine stays until it is destroyed or left behind (no gunner's
// state asks it to drive off).
void parkedStep(TASK* t) {
  stand(t);
  Tk255_anime(t);
  if (Screen_x(t) < View_left()) endNow(t);
  checks(t);
}
void Tk255_parked(TASK* t) { Enemy_then(t, parkedStep); }

// 0x36, 0x37: through at the drive-off speed.
void driveOffStep(TASK* t) {
  driveMove(t);
  // No limit is applied while pulling away. Tk255_run_off then sets the speed to cruise exactly,
  // whatever was reached here.
  t->groundSpeed = Add32(t->groundSpeed, bike(t)->brakeStep);
  if (Tk255_anime(t)) Enemy_next(t, Tk255_run_off);
  checks(t);
}
void Tk255_drive_off(TASK* t) {
  Enemy_se(kSeDriveOff);
  // Has to be set before the animation runs, because call row 144 derives the acceleration step
  // from it.
  bike(t)->cruise = Towards_facing(t, Shl32(level(t, kTk255DriveOffSpeedLevel), 8));
  Anime_set(t, model2(t) ? 71 : 62, 256);
  Enemy_then(t, driveOffStep);
}

void runOffStep(TASK* t) {
  Obj_move_flat(t);
  accelerate(t);
  // Ramming costs the machine itself: a wall or a successful attack sends it into its crash.
  if ((t->drawFlags2 & kWallMet) || Enemy_attack(t, &kDriveOffAttack)) crashNext(t);
  Tk255_anime(t);
  checks(t);
}
void Tk255_run_off(TASK* t) {
  Task_make(t, Tk255_Smoke_Task, 48, "Tk255_Smoke_Task");
  t->groundSpeed = bike(t)->cruise;
  Anime_set(t, model2(t) ? 64 : 53, 256);
  Enemy_then(t, runOffStep);
}

// 0x38: up to its map x, then the jump.
bool runUp(TASK* t) {
  // Shared by the run and the take-off, so both can ram and be stopped by a wall. The result,
  // whether the animation has ended, matters only to takeOffStep; runStep leaves by position
  // instead.
  driveMove(t);
  accelerate(t);
  if (t->drawFlags2 & kWallMet) crashNext(t);
  if (Enemy_attack(t, &kJumpAttack)) {
    Enemy_se(kSeBlast);
    crashNext(t);
  }
  return Tk255_anime(t) != 0;
}
void runStep(TASK* t) {
  runUp(t);
  // Compared with the map x, not the screen x, because Tk255_run_and_jump has already turned
  // targetX into a map position.
  const int16_t x = Int16of(t->posLink->absX), target = bike(t)->targetX;
  if (t->groundSpeed >= 0 ? x >= target : x <= target) Enemy_next(t, Tk255_take_off);
  checks(t);
}
void Tk255_run_and_jump(TASK* t) {
  TK255_WORK* w = bike(t);
  t->hitDef = &kModel2Body;
  Enemy_se(kSeDriveOff);
  // The spawn word is a screen x. Adding the camera once fixes the take-off point in the map: 200
  // with the camera at 1000 becomes 1200 and stays there however far the view scrolls during the
  // run.
  w->targetX = static_cast<int16_t>(w->targetX + Camera_ix());
  t->groundSpeed = w->cruise = Towards_facing(t, Shl32(level(t, kTk255DriveInSpeedLevel), 8));
  Anime_set(t, 73, 256);
  Enemy_then(t, runStep);
}

void takeOffStep(TASK* t) {
  if (runUp(t)) Enemy_next(t, Tk255_jump);
  checks(t);
}
void Tk255_take_off(TASK* t) {
  Anime_set(t, 74, 256);
  Enemy_then(t, takeOffStep);
}

void Tk255_wrecked(TASK* t);

// Does not use checks, whose ground test would crash a machine in the air. It does its own hit,
// attack and screen tests, and ends the machine on landing or when it falls to within 32 pixels of
// the bottom of the view.
void airborneStep(TASK* t) {
  TK255_WORK* w = bike(t);
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, w->gravity);
  Obj_move(t);
  Tk255_anime(t);
  if (Task_on_ground(t) || (p.vy < 0 && Screen_y(t) < View_bottom() + 32)) {
    Enemy_priority(t, kShotPriority);
    p.y = Px(288);
    endNow(t);
  }
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Enemy_attack(t, &kJumpAttack) || Is_killed(t)) Enemy_next(t, Tk255_wrecked);
  if (Screen_out_dir(t, kBikeBox)) endNow(t);
}

// No gravity is added any more, so the wreck carries on with the velocity it had when it was hit.
void wreckedStep(TASK* t) {
  Obj_move(t);
  if (Tk255_anime(t) || Screen_out_dir(t, kBikeBox)) endNow(t);
}
void Tk255_wrecked(TASK* t) {
  Enemy_se(kSeBlast);
  Spawn_group_leave(t);
  Anime_set(t, 58, 256);
  Enemy_then(t, wreckedStep);
}

void Tk255_jump(TASK* t) {
  TK255_WORK* w = bike(t);
  TASK_POS& p = *t->posLink;
  Enemy_se(kSeJump);
  // The jumper's soldier words, read when it turns.
  const int16_t words[6] = {w->limit,     0, static_cast<int16_t>(w->command << 8),
                            w->variable1, 0, static_cast<int16_t>(w->missileLife | (w->flags << 8))};
  for (int i = 0; i < 6; ++i) w->soldier[i] = words[i];
  TASK* j = Part_make(t, jump_hei_task, 32, "jump_hei_task", t, 24, 8);
  // The jumper gets half the ground speed and the machine a quarter, so the two part in the air.
  // From 0x60000 that is 3 pixels a frame for the jumper and 1.5 for the machine.
  j->posLink->vx = t->groundSpeed / 2;
  // The height gained in the last frame, so the jumper leaves with the machine's own climb.
  j->posLink->vy = Sub32(p.absY, p.prevY);
  // The start speed is 419430 and airborneStep takes off 27962 before each move, so the climb ends
  // in the fifteenth step after about 45 pixels.
  p.vy = 0x66666;
  w->gravity = -0x6d3a;
  // Lifts the machine clear of the ground, since airborneStep ends it as soon as it stands on
  // something.
  p.y = Add32(p.y, Px(32));
  p.vx = t->groundSpeed / 4;
  Enemy_priority(t, kShotPriority);
  t->drawFlags |= kDigBit;
  Anime_set(t, 75, 256);
  Enemy_then(t, airborneStep);
}

// 0x39, 0x3a: unseen until the stage progress passes the trigger, then
// across to the left as a platform.
void waitStep(TASK* t) {
  // A trigger of 0 leaves the platform waiting for good. Progress has to be past the trigger;
  // being equal to it is not enough. Until then it neither moves nor takes hits.
  const int16_t trigger = bike(t)->trigger;
  if (trigger != 0 && trigger < Stage_progress()) Enemy_next(t, Tk255_cross);
}
void Tk255_platform(TASK* t) {
  TK255_WORK* w = bike(t);
  Pos_update(t);
  Face_right(t, true);
  Enemy_priority(t, kBikePriority);
  t->hitDef = &kModel1Body;
  // Masked to stay positive, because crossStep uses this as the size of the top speed and puts the
  // direction in vx.
  t->groundSpeed = Shl32(level(t, kTk255CruiseSpeedLevel) & 0x7FFF, 8);
  t->posLink->vx = w->targetX < Int16of(t->posLink->absX) ? Neg32(t->groundSpeed) : t->groundSpeed;
  w->flags |= kShortOfGoal;
  Enemy_then(t, waitStep);
}

void crossStep(TASK* t) {
  TK255_WORK* w = bike(t);
  TASK_POS& p = *t->posLink;
  Pos_move(t);
  Obj_set_priority(t);
  Tk255_anime(t);
  const int16_t sx = Screen_x(t);
  const int32_t most = t->groundSpeed;
  // An eighth of the top speed is gained towards the target on each step, so a full reversal takes
  // sixteen. At a top speed of 0x20000 the step is 0x4000. Nothing slows the platform as it comes
  // near, so it would overshoot and swing back.
  int32_t vx = Add32(p.vx, w->targetX < sx ? Neg32(most / 8) : most / 8);
  if (vx > most) vx = most;
  if (vx < -most) vx = -most;
  p.vx = vx;
  if (std::abs(sx - w->targetX) <= 8) w->flags &= static_cast<uint8_t>(~kShortOfGoal);
  // The solid is set again on each step, after the move, so that it sits where the platform now
  // is. Without the fitted flag there is nothing to stand on.
  if (w->flags & kSidecarFitted) GeoObj_set(t, &gPlatformShape);
  checks(t, true);
}
void Tk255_cross(TASK* t) {
  bike(t)->targetX = -64;
  Enemy_then(t, crossStep);
}

// The start every id shares; `variant` 0-5 for 0x35-0x3a.
void start(TASK* t, uint8_t variant) {
  TK255_WORK* w = bike(t);
  // The spawn words lie over the start of the work area. They have to be copied out and cleared
  // before the first field is written, or the fields and the words would corrupt each other.
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  const int16_t p0 = words[0], p1 = words[1], p2 = words[2], p3 = words[3];
  for (int i = 0; i < 4; ++i) words[i] = 0;
  const bool heavy = variant == 1 || variant == 2 || variant == 3 || variant == 5;
  w->variant = variant;
  w->limit = p0;
  w->targetX = p1;
  w->missileLife = static_cast<uint8_t>(p2);
  // Only the two platform ids take word 3 as their trigger; for the others it is ignored.
  w->trigger = variant >= 4 ? p3 : 0;
  w->flags =
      static_cast<uint8_t>((heavy ? kModel2 : 0) | (variant == 0 || variant == 2 || variant == 4 ? kSidecarFitted : 0));
  Obj_set(t, kBikeBank);
  Pal_set(t, heavy ? 838 : 580, 0);
  t->hitPoints = level(t, heavy ? kTk255Model2HitPointsLevel : kTk255Model1HitPointsLevel);
  t->hitDef = heavy ? &kModel2Body : &kModel1Body;
  Enemy_priority(t, kBikePriority);
  // Set before the parts are made, so that a part's first look at the mailbox finds nothing. A
  // leftover 0 would count as a command.
  t->message[0] = kNoCommand;
  Enemy_family_set(t, &kBikeFamily);
  if (variant <= 3) {
    // The driving ones face the middle of the view and stand on the ground
    // (0x38's start is given nowhere: it drives as the others do).
    Face_right(t, Screen_x(t) < 160);
    // Needed before the first driving step, because checks crashes a machine that is not on the
    // ground.
    Obj_drop_ground(t);
  }
  switch (variant) {
    case 0:
    case 2: Task_make(t, Tk255_Sidecar_Task, 32, "Tk255_Sidecar_Task"); break;
    case 3:
    case 5: Task_make(t, Tk255_Dogya_Task, 32, "Tk255_Dogya_Task"); break;
    case 4: Task_make(t, Tk255_Mujin_Task, 32, "Tk255_Mujin_Task"); break;
    default: break;
  }
  switch (variant) {
    case 0: Enemy_se(kSeStart); return Enemy_enter(t, Tk255_drive_in);
    case 1:
    case 2: Enemy_se(kSeStart); return Enemy_enter(t, Tk255_drive_off);
    case 3: return Enemy_enter(t, Tk255_run_and_jump);
    // Tk255_platform sets no animation of its own, so it is chosen here. The two numbers are the
    // running animations that Tk255_run_off uses for the two models.
    default: Anime_set(t, variant == 4 ? 53 : 64, 256); return Enemy_enter(t, Tk255_platform);
  }
}

// ---- the parts on the machine ----

TASK* machineOf(TASK* part) { return part->parent; }

// A part that follows the machine: its position, facing and priority.
void follow(TASK* t) {
  TASK* b = machineOf(t);
  Pos_update(t);
  Obj_flip_parent(t);
  t->basePriority = b->basePriority;
  t->drawPriority = b->drawPriority;
}

// The machine's command, taken (15 written back); kNoCommand when none.
uint8_t takeCommand(TASK* t) {
  // The mailbox holds a single command. Writing 15 back makes sure that it is acted on once and
  // not again in the next frame.
  TASK* b = machineOf(t);
  const uint8_t c = b->message[0];
  if (c > 9) return kNoCommand;
  b->message[0] = kNoCommand;
  return c;
}

// The sidecar parts' end: a tyre thrown off, the part gone.
[[noreturn]] void throwOff(TASK* t) {
  Free_make(t, Tk255_Tyre_Task, 32, "Tk255_Tyre_Task", 9, 0);
  Task_exit(t);
}

void Tk255_gunner_idle(TASK* t);
void Tk255_gunner_throw(TASK* t);
void Tk255_gunner_rise(TASK* t);
void Tk255_gunner_aim(TASK* t);
void Tk255_gunner_fire(TASK* t);

// Every frame of the gunner: following, reporting its state, the commands
// (false when one changed its state).
bool gunnerFrame(TASK* t, bool idle) {
  // Commands 0 to 7 are remembered in every state but shown only when idle, so a gunner returning
  // to idle takes up the latest pose. After a false result the caller has to return at once,
  // because its state has already been replaced.
  TK255_GUNNER_WORK* g = gunner(t);
  follow(t);
  machineOf(t)->message[1] = g->state;
  const uint8_t c = takeCommand(t);
  if (c == 9) throwOff(t);
  if (c == 8) {
    Enemy_enter(t, Tk255_gunner_rise);
    return false;
  }
  if (c < 8) {
    g->lastCommand = c;
    if (idle) Anime_set(t, kCommandAnimation[c], 256);
  }
  if (Screen_out(t, kBikeBox)) Task_exit(t);
  return true;
}

// The machine's screen x against the view's edges.
bool machineWithin(TASK* t, int margin) {
  const int16_t sx = Screen_x(machineOf(t));
  return sx >= View_left() + margin && sx <= View_right() - margin;
}

void gunnerIdleStep(TASK* t) {
  TK255_GUNNER_WORK* g = gunner(t);
  if (!gunnerFrame(t, true)) return;
  // Tk255_drive_in sets the engine flag and braking or crashing clears it, so grenades are thrown
  // only on the way in. The delay counts down only while both conditions hold: the first throw
  // comes on the eighth such frame, as the delay starts at 8.
  if ((bike(machineOf(t))->flags & kEngine) && machineWithin(t, 32)) {
    if (g->shotDelay > 0) --g->shotDelay;
    if (g->shotDelay < 1) Enemy_next(t, Tk255_gunner_throw);
  }
  Tk255_anime(t);
}
void Tk255_gunner_idle(TASK* t) {
  TK255_GUNNER_WORK* g = gunner(t);
  g->state = 1;
  // Masked so that the index stays inside the table's eight entries.
  Anime_set(t, kCommandAnimation[g->lastCommand & 7], 256);
  Enemy_then(t, gunnerIdleStep);
}

void gunnerThrowStep(TASK* t) {
  if (!gunnerFrame(t, false)) return;
  if (Tk255_anime(t)) Enemy_next(t, Tk255_gunner_idle);
}
// The state only plays the animation. The grenade itself is made by call row 143, through
// grenadeCall.
void Tk255_gunner_throw(TASK* t) {
  gunner(t)->shotDelay = 3;
  Anime_set(t, 86, 256);
  Enemy_then(t, gunnerThrowStep);
}

void newVolley(TASK* t) {
  TK255_GUNNER_WORK* g = gunner(t);
  // Read from the level table again for each volley, so a change of level takes effect between
  // volleys. The counter restarts with it and so does the pattern of missile turns.
  g->shots = level(t, kTk255VolleyLevel);
  g->shotCounter = 0;
}

void gunnerRiseStep(TASK* t) {
  if (!gunnerFrame(t, false)) return;
  if (Tk255_anime(t)) {
    gunner(t)->shotDelay = 6;
    newVolley(t);
    Enemy_next(t, Tk255_gunner_aim);
  }
}
void Tk255_gunner_rise(TASK* t) {
  TK255_GUNNER_WORK* g = gunner(t);
  g->aim = 0;
  g->state = 2;
  Anime_set(t, 87, 256);
  Enemy_then(t, gunnerRiseStep);
}

void gunnerAimStep(TASK* t) {
  TK255_GUNNER_WORK* g = gunner(t);
  if (!gunnerFrame(t, false)) return;
  TASK* p = nullptr;
  Player_target(t, &p);
  const uint8_t wanted = Tk255_aim_value(Obj_angle_to(t, p), Faces_right(t));
  if (g->aim != wanted) {
    // The aim moves one step on odd frames only, so going from 0 to 7 takes about fourteen frames.
    // The shot delay stands still meanwhile but is not reset, and resumes once the aim matches.
    if (Frame_counter & 1) g->aim = static_cast<uint8_t>(g->aim < wanted ? g->aim + 1 : g->aim - 1);
  } else {
    if (g->shotDelay > 0) --g->shotDelay;
    const int16_t sx = Screen_x(machineOf(t));
    if (g->shotDelay <= 0 && sx >= View_left() + 16) Enemy_next(t, Tk255_gunner_fire);
  }
  Tk255_anime(t);
}
void Tk255_gunner_aim(TASK* t) {
  gunner(t)->state = 3;
  Anime_set(t, 88, 256);
  Enemy_then(t, gunnerAimStep);
}

void gunnerFireStep(TASK* t) {
  TK255_GUNNER_WORK* g = gunner(t);
  if (!gunnerFrame(t, false)) return;
  if (!Tk255_anime(t)) return;
  // Counted when the animation ends, after the launch. With a volley of 3 the launches therefore
  // see counters 0, 1 and 2, the first two are followed by the short pause, and the third by the
  // long one and a fresh volley.
  --g->shots;
  ++g->shotCounter;
  if (g->shots > 0) {
    g->shotDelay = level(t, kTk255ShotPauseLevel);
  } else {
    g->shotDelay = level(t, kTk255VolleyPauseLevel);
    newVolley(t);
  }
  Enemy_next(t, Tk255_gunner_aim);
}
void Tk255_gunner_fire(TASK* t) {
  Anime_set(t, Tk255_fire_animation(gunner(t)->aim), 256);
  Enemy_then(t, gunnerFireStep);
}

void driverThrownStep(TASK* t) {
  Pos_update(t);
  if (Tk255_anime(t)) Task_exit(t);
}
void driverStep(TASK* t) {
  // Has to come first, since everything below reads the machine.
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* b = machineOf(t);
  follow(t);
  // The command is only looked at, not taken, so it stays in the mailbox. From here on the thrown
  // rider's step no longer reads the machine.
  if (b->message[0] == 9) {
    Obj_to_map(t);
    Anime_set(t, 206, 256);
    return Task_enter(t, driverThrownStep);
  }
  if (Screen_out(t, kBikeBox)) Task_exit(t);
  // Off the ground the animation is set anew on each step, which holds the rider at its start. On
  // the ground it runs on.
  if (Task_on_ground(b))
    Tk255_anime(t);
  else
    Anime_set(t, 205, 256);
}

// Unlike the parts that use follow, the seat keeps its own base priority instead of copying the
// machine's. It takes whatever command is waiting but acts only on 9.
void seatStep(TASK* t) {
  Pos_update(t);
  Obj_flip_parent(t);
  Obj_set_priority(t);
  if (takeCommand(t) == 9) throwOff(t);
  if (Screen_out(t, kBikeBox)) Task_exit(t);
  Tk255_anime(t);
}

// ---- the shots and the smokes ----

[[noreturn]] void shotBurst(TASK* t) {
  Pal_release(t);
  Enemy_priority(t, kBlastPriority);
  t->hitDef = nullptr;
  Effect_make(t, "EFECT_BOMB3X4", 48, 0, 0);
  Task_exit(t);
}

void grenadeStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  static constexpr uint8_t kOrder[4] = {0, 1, 0, 2};
  // The palettes flicker in the order 0, 1, 0, 2, two frames each. The remainder keeps the index
  // within the slots held, and counting none as 1 avoids a division by zero.
  t->palSlot = t->slotList[kOrder[(Frame_counter >> 1) & 3] % (t->slotsHeld ? t->slotsHeld : 1)];
  p.vy = Add32(p.vy, Task_work<FOLLOW_WORK>(t)->gravity);
  Obj_move(t);
  Tk255_anime(t);
  if (t->drawFlags & kTouched) {
    Enemy_se(kSeBurst);
    shotBurst(t);
  }
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Enemy_attack(t, &kShotAttack) || Is_killed(t)) shotBurst(t);
  if (Screen_out(t, kShotBox)) Task_exit(t);
}

void missileSmoke(TASK* t) {
  TK255_MISSILE_WORK* m = missile(t);
  // The 32 headings are 8 apart on the 256-step circle. The offset is the heading's unit vector
  // times -8, which puts the smoke 8 pixels behind the missile.
  const uint8_t angle = static_cast<uint8_t>(m->heading * 8);
  const int16_t dx = static_cast<int16_t>(-8 * Sine_Table[(angle + 64) & 255] / 256);
  const int16_t dy = static_cast<int16_t>(-8 * Sine_Table[angle] / 256);
  TASK* s = Enemy_make_free(t, Tk255_Missile_Smoke_Task, 48, "Tk255_Missile_Smoke_Task");
  // No smoke could be made, so there is nothing to place.
  if (s == &DummyTask) return;
  Obj_copy_pos(t, s, dx, dy);
  s->posLink->vx = Neg32(t->posLink->vx) / 2;
  s->posLink->vy = Neg32(t->posLink->vy) / 2;
}

void newWaypoint(TASK* t) {
  TK255_MISSILE_WORK* m = missile(t);
  // 48 to 79 steps until the next choice, unless missileStep cuts it short.
  m->retarget = static_cast<int16_t>(48 + (Rand_get() & 31));
  ++m->waypoints;
  // The first waypoint is a random spot at 1 to just under 2 pixels a frame. From the second on
  // the missile goes for the player at 3 pixels a frame: the second and third are off by up to 31
  // pixels on both axes, later ones are exact.
  if (m->waypoints == 1) {
    const Point& w = kWaypoints[Rand_get() & 15];
    m->speed = static_cast<int16_t>(256 + (Rand_get() & 15) * 16);
    m->wayX = static_cast<int16_t>(w.x + Camera_ix() + (Rand_get() & 31));
    m->wayY = static_cast<int16_t>(w.y + Camera_iy() + (Rand_get() & 31));
    return;
  }
  TASK* p = nullptr;
  Player_target(t, &p);
  m->speed = 768;
  m->wayX = Int16of(p->posLink->absX);
  m->wayY = Int16of(p->posLink->absY);
  if (m->waypoints < 4) {
    m->wayX = static_cast<int16_t>(m->wayX + (Rand_get() & 31));
    m->wayY = static_cast<int16_t>(m->wayY + (Rand_get() & 31));
  }
}

void missileStep(TASK* t) {
  TK255_MISSILE_WORK* m = missile(t);
  TASK_POS& p = *t->posLink;
  // Once its life is used up the missile is no longer steered and flies on with its last velocity.
  if (m->life > 0) {
    --m->life;
    if (m->retarget > 0) --m->retarget;
    if (m->retarget == 0) newWaypoint(t);
    const int16_t x = Int16of(p.absX), y = Int16of(p.absY);
    // Within 16 pixels on both axes counts as arrived, and the next step picks a new waypoint.
    if (std::abs(m->wayX - x) < 16 && std::abs(m->wayY - y) < 16) m->retarget = 0;
    if ((Frame_counter & 3) == 0) {
      const uint8_t wanted =
          static_cast<uint8_t>(Atan_get(static_cast<int16_t>(m->wayX - x), static_cast<int16_t>(m->wayY - y)) / 8);
      // One heading step every fourth frame makes a full circle take 128 frames. When already on
      // course the time left is halved instead, so a missile flying straight at its waypoint gets
      // a new one sooner.
      if (m->heading != wanted)
        m->heading = Tk255_steer(m->heading, wanted, m->turn);
      else
        m->retarget = static_cast<int16_t>(m->retarget / 2);
    } else if ((Rand_get() & 31) == 0) {
      // Reverses a fixed turning direction at random, on the frames without steering. A turn of 0
      // is unaffected.
      m->turn = static_cast<int8_t>(-m->turn);
    }
    const uint8_t angle = static_cast<uint8_t>(m->heading * 8);
    // The speed in 1/256 pixel times a sine in 1/256 gives 16.16: 768 times 256 is 0x30000, or 3
    // pixels a frame. Adding 64, a quarter circle, turns the sine into a cosine.
    p.vx = m->speed * Sine_Table[(angle + 64) & 255];
    p.vy = m->speed * Sine_Table[angle];
  }
  Obj_move(t);
  if (t->drawFlags & kTouched) {
    Enemy_se(kSeBurst);
    shotBurst(t);
  }
  Tk255_anime(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  // Asked separately so that a missile that is shot down makes a sound, while one that strikes
  // with its attack bursts without this one.
  if (Is_killed(t)) Enemy_se(kSeBurst);
  if (Enemy_attack(t, &kShotAttack) || Is_killed(t)) shotBurst(t);
  if (Screen_out(t, kShotBox)) Task_exit(t);
  const uint8_t before = t->message[0];
  // The byte goes down by 32 and wraps from 0 to 224, so it passes below 32 on every eighth step.
  // It starts at 0, so the first smoke comes at once.
  t->message[0] = static_cast<uint8_t>(before - 32);
  if (before < 32) missileSmoke(t);
}

// A missile from the gunner: its launch heading by variant and facing.
void missileStart(TASK* t, int variant) {
  static constexpr uint8_t kLeft[4] = {18, 21, 27, 30};
  TK255_MISSILE_WORK* m = missile(t);
  // The table is symmetric, so reading it backwards mirrors the launch: variant 0 starts at
  // heading 18 facing left and at 30 facing right, and 16 - 18 is 30 on the circle of 32.
  m->heading = Faces_right(t) ? kLeft[3 - variant] : kLeft[variant];
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kFlipX) | kDigBit);
  // A life of 0 from the spawn word stands for practically unlimited steering, 32767 steps.
  if (m->life == 0) m->life = 0x7fff;
  m->speed = 512;
  // Makes the first steered step choose a waypoint straight away, which also replaces the launch
  // speed.
  m->retarget = 0;
  t->hitPoints = 5;
  Enemy_se(kSeMissile);
  Obj_set(t, kShotBank);
  Pal_set(t, 582, 0);
  Anime_set(t, 96, 256);
  Enemy_priority(t, kShotPriority);
  Hit_no_score(t);
  t->hitDef = &kShotBody;
  t->message[0] = 0;
  Task_enter(t, missileStep);
}

void fadingStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_trunc(p.vx, 4);
  p.vy = Decay_trunc(p.vy, 4);
  Pos_move(t);
  if (Tk255_anime(t)) Task_exit(t);
}

void launchSmokeStep(TASK* t) {
  Pos_update(t);
  if (Tk255_anime(t)) Task_exit(t);
}
// A launch smoke: it stays where it was placed on the gunner, following it.
void launchSmoke(TASK* t, uint32_t animation) {
  const TASK_POS& here = *t->posLink;
  const TASK_POS& there = *t->parent->posLink;
  // The smoke is made at a map position. The difference from the gunner's position becomes its
  // offset, so it keeps its place while the gunner moves.
  Obj_at_parent(t, Int16of(Sub32(here.absX, there.absX)), Int16of(Sub32(here.absY, there.absY)));
  Obj_set(t, kEffectBank);
  Pal_set(t, 5194, 0);
  Anime_set(t, animation, 256);
  Enemy_priority(t, kSmokePriority);
  Task_enter(t, launchSmokeStep);
}

void sandStep(TASK* t) {
  Obj_move(t);
  if (Tk255_anime(t) || Screen_out(t, kShotBox)) Task_exit(t);
}

// ---- the call rows ----

void grenadeCall(TASK* g, AnimOperands&) { Free_make(g, Tk255_Pinapple_Task, 32, "Tk255_Pinapple_Task", 8, 32); }

// Keeps the sign of cruise, so it serves both directions.
void brakeStepCall(TASK* b, AnimOperands&) { bike(b)->brakeStep = bike(b)->cruise / 32; }

void wreckCall(TASK* b, AnimOperands&) {
  Effect_make(b, "EFECT_BOMB5X7", 32, 0, 0);
  Free_make(b, Tk255_Tyre_Task, 48, "Tk255_Tyre_Task", 0, 0);
  Free_make(b, Tk255_Tyre_Task, 32, "Tk255_Tyre_Task", 0, 0);
  b->drawFlags ^= kFlipX;
}

void flungCall(TASK* b, AnimOperands&) { Free_make(b, T34_Hongkong_Task, 32, "T34_Hongkong_Task", 0, 0); }

// Rows 147-150: the smokes (toggled in 149 and 150) and the missile of one
// of the four launches, its turn by the gunner's shot count.
struct Launch {
  TaskFn front, rear, shot;
  const char *frontName, *rearName, *shotName;
  Point frontAt, rearAt;
  // Launches C and D reuse the smokes of B and A, flipped.
  bool toggled;
};
void launch(TASK* g, const Launch& l) {
  TASK* front = Part_make(g, l.front, 32, l.frontName, g, l.frontAt.x, l.frontAt.y);
  TASK* rear = Part_make(g, l.rear, 32, l.rearName, g, l.rearAt.x, l.rearAt.y);
  if (l.toggled) {
    front->drawFlags ^= kFlipX;
    rear->drawFlags ^= kFlipX;
  }
  TASK* m = Free_make(g, l.shot, 32, l.shotName, l.frontAt.x, l.frontAt.y);
  // Filled in after the task is made. missileStart does not set the turn and replaces the life
  // only when it is 0, so these values reach the missile's first step.
  missile(m)->turn = kTurnByShot[gunner(g)->shotCounter & 3];
  missile(m)->life = bike(machineOf(g))->missileLife;
}
void launchA(TASK* g, AnimOperands&) {
  launch(g, {Tk255_Mslsmk_F1_Task,
             Tk255_Mslsmk_R1_Task,
             Tk255_Missilea_Task,
             "Tk255_Mslsmk_F1_Task",
             "Tk255_Mslsmk_R1_Task",
             "Tk255_Missilea_Task",
             {-2, 22},
             {24, 38},
             false});
}
void launchB(TASK* g, AnimOperands&) {
  launch(g, {Tk255_Mslsmk_F2_Task,
             Tk255_Mslsmk_R2_Task,
             Tk255_Missileb_Task,
             "Tk255_Mslsmk_F2_Task",
             "Tk255_Mslsmk_R2_Task",
             "Tk255_Missileb_Task",
             {4, 16},
             {20, 40},
             false});
}
void launchC(TASK* g, AnimOperands&) {
  launch(g, {Tk255_Mslsmk_F2_Task,
             Tk255_Mslsmk_R2_Task,
             Tk255_Missilec_Task,
             "Tk255_Mslsmk_F2_Task",
             "Tk255_Mslsmk_R2_Task",
             "Tk255_Missilec_Task",
             {22, 16},
             {5, 40},
             true});
}
void launchD(TASK* g, AnimOperands&) {
  launch(g, {Tk255_Mslsmk_F1_Task,
             Tk255_Mslsmk_R1_Task,
             Tk255_Missiled_Task,
             "Tk255_Mslsmk_F1_Task",
             "Tk255_Mslsmk_R1_Task",
             "Tk255_Missiled_Task",
             {34, 22},
             {6, 36},
             true});
}

constexpr EnemyKind kKinds[] = {
    {0x35, -1, Tk255_Park_Task}, {0x36, -1, Tk255_Pass_Task}, {0x37, -1, Tk255_Gunner_Pass_Task},
    {0x38, -1, Tk255_Jump_Task}, {0x39, 61, Tk255_Task},      {0x3a, -1, Tk255_Rider_Platform_Task},
};

}  // namespace

uint8_t Tk255_anime(TASK* task) {
  int32_t* v = Game_Work.animeVars;
  // The animation variables are shared by the whole game, so this task's three bytes are loaded
  // before the animation runs and stored after it. The third is message[0], which lets a machine's
  // animation post commands to its part. Values are cut to a byte on the way back.
  v[0] = task->work[kSidecarVar0];
  v[1] = task->work[kSidecarVar1];
  v[2] = task->message[0];
  const uint8_t ended = Anime_exec(task);
  task->work[kSidecarVar0] = static_cast<uint8_t>(v[0]);
  task->work[kSidecarVar1] = static_cast<uint8_t>(v[1]);
  task->message[0] = static_cast<uint8_t>(v[2]);
  return ended;
}

uint8_t Tk255_aim_value(uint8_t angle, bool facingRight) {
  // Folds the circle so that up and down count alike, leaving 0 for right and 128 for left. Facing
  // right reverses the bands, so 0 means straight ahead on both sides. An angle of 200 folds to
  // 56, band 2, which gives 5 facing left and 2 facing right.
  const int d = angle <= 128 ? angle : 256 - angle;
  const int band = d >= 97 ? 0 : d >= 65 ? 1 : d >= 33 ? 2 : 3;
  static constexpr uint8_t kValues[4] = {0, 2, 5, 7};
  return kValues[facingRight ? 3 - band : band];
}

// Ranges rather than exact matches, so the steps that the aim passes through between 0, 2, 5 and 7
// also have an animation.
uint32_t Tk255_fire_animation(uint8_t aim) { return aim >= 7 ? 92 : aim >= 5 ? 91 : aim >= 2 ? 90 : 89; }

uint8_t Tk255_steer(uint8_t heading, uint8_t wanted, int8_t turn) {
  int step = turn;
  // The difference is taken on the circle of 32. From 30 to 2 it is 4, so the heading goes up
  // through 31 and 0. Exactly opposite, at 16, it turns down.
  if (step == 0) step = ((wanted - heading) & 31) < 16 ? 1 : -1;
  return static_cast<uint8_t>((heading + step) & 31);
}

void Tk255_Park_Task(TASK* t) { start(t, 0); }
void Tk255_Pass_Task(TASK* t) { start(t, 1); }
void Tk255_Gunner_Pass_Task(TASK* t) { start(t, 2); }
void Tk255_Jump_Task(TASK* t) { start(t, 3); }
void Tk255_Task(TASK* t) { start(t, 4); }
void Tk255_Rider_Platform_Task(TASK* t) { start(t, 5); }

void Tk255_Sidecar_Task(TASK* t) {
  Obj_set(t, kBikeBank);
  Pal_set(t, 581, 0);
  Obj_at_parent(t, 0, 0);
  gunner(t)->shotDelay = 8;
  Enemy_enter(t, Tk255_gunner_idle);
}

void Tk255_Dogya_Task(TASK* t) {
  Obj_set(t, kEffectBank);
  Pal_set(t, 375, 0);
  Obj_at_parent(t, 0, 0);
  Anime_set(t, 205, 256);
  Task_enter(t, driverStep);
}

void Tk255_Mujin_Task(TASK* t) {
  Obj_set(t, kBikeBank);
  Pal_set(t, 581, 0);
  Obj_at_parent(t, 0, 0);
  Anime_set(t, 93, 256);
  // Has to be set before Obj_set_priority, which seatStep calls again on each step.
  t->basePriority = kSeatPriority;
  Obj_set_priority(t);
  Task_enter(t, seatStep);
}

void Tk255_Pinapple_Task(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_set(t, kShotBank);
  // The three palettes that grenadeStep flickers through.
  for (uint16_t palette : {861, 868, 869}) Pal_set(t, palette, 0);
  Hit_no_score(t);
  t->hitPoints = 8;
  t->hitDef = &kShotBody;
  Enemy_priority(t, kShotPriority);
  t->drawFlags |= kDigBit;
  Anime_set(t, 98, 256);
  // Two throws that both peak about 32 pixels out. From below 376 it is a lob of some 125 pixels
  // that turns over after 45 steps; from higher up it is a flat throw that rises about 15 pixels
  // in 15 steps.
  const bool low = Int16of(p.absY) < 376;
  p.vy = low ? 0x5b05b : 0x22222;
  Task_work<FOLLOW_WORK>(t)->gravity = low ? -0x205d : -0x2468;
  p.vx = low ? 0xb60b : 0x22222;
  Task_enter(t, grenadeStep);
}

void Tk255_Missilea_Task(TASK* t) { missileStart(t, 0); }
void Tk255_Missileb_Task(TASK* t) { missileStart(t, 1); }
void Tk255_Missilec_Task(TASK* t) { missileStart(t, 2); }
void Tk255_Missiled_Task(TASK* t) { missileStart(t, 3); }

void Tk255_Missile_Smoke_Task(TASK* t) {
  Obj_set(t, kEffectBank);
  Pal_set(t, 892, 0);
  Enemy_priority(t, kBlastPriority);
  Anime_set(t, 215, 256);
  Task_enter(t, fadingStep);
}

void Tk255_Mslsmk_F1_Task(TASK* t) { launchSmoke(t, 209); }
void Tk255_Mslsmk_R1_Task(TASK* t) { launchSmoke(t, 210); }
void Tk255_Mslsmk_F2_Task(TASK* t) { launchSmoke(t, 211); }
void Tk255_Mslsmk_R2_Task(TASK* t) { launchSmoke(t, 212); }

void Tk255_Suna_Task(TASK* t) {
  Obj_set(t, kEffectBank);
  Pal_set(t, 516, 0);
  t->posLink->vy = 0x2000;
  Anime_set(t, 92, 256);
  Task_enter(t, sandStep);
}

void Tk255_Smoke_Task(TASK* t) { smoke_task(t); }

void T34_Hongkong_Task(TASK* t) { soldier::Hei_chg_hongkong(t); }

void Tk255_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], nullptr); }

// The handlers read their task's work area by type. Row 144 has to be called from the machine's
// animation, and rows 147 to 150 from the gunner's, whose parent is the machine.
void Tk255_calls() {
  Anim_call_register(143, kOwnerMachines, "Tk255_pinapple_make", 0, grenadeCall);
  Anim_call_register(144, kOwnerMachines, "Tk255_brake_step", 0, brakeStepCall);
  Anim_call_register(145, kOwnerMachines, "Tk255_wreck_make", 0, wreckCall);
  Anim_call_register(146, kOwnerMachines, "Tk255_hongkong_make", 0, flungCall);
  Anim_call_register(147, kOwnerMachines, "Tk255_missile_a_make", 0, launchA);
  Anim_call_register(148, kOwnerMachines, "Tk255_missile_b_make", 0, launchB);
  Anim_call_register(149, kOwnerMachines, "Tk255_missile_c_make", 0, launchC);
  Anim_call_register(150, kOwnerMachines, "Tk255_missile_d_make", 0, launchD);
}

}  // namespace enemy_vehicle
