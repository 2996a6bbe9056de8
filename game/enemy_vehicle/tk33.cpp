// The fan-driven missile carrier 0x34 with its routes, fan and missile.
#include "game/enemy_vehicle/tk33.h"

#include <algorithm>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk271.h"
#include "game/enemy_vehicle/vehicle_parts.h"
#include "game/player/player_water.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/smokes.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

constexpr uint16_t kUnitPriority = 0x8800, kMissilePriority = 0xE0EF, kBlastPriority = 0x1001;
constexpr uint16_t kShotBank = 22, kFlashPalette = 780;

// Sounds.
constexpr int16_t kSeBurst = 62;  // "SE_B4_EXP2"
constexpr int16_t kSeBlast = 63;  // "SE_B4_EXP3"

// Boxes are relative to the task's position. The runner's body, attack and ride boxes sit 8 higher
// than the flying ones (-6 to 2, -4 to 4), because a landing runner's position is lowered by 8
// while its body is drawn 8 above it.
const HIT_DEF kUnitBody{2, 2, nullptr, 0, 0, {-32, -8, 64, 16}, nullptr};
const HIT_DEF kMissileBody{4, 2, nullptr, 0, 0, {-12, -6, 24, 12}, nullptr};
const HIT_DEF kRunnerBody{4, 2, nullptr, 0, 0, {-12, 2, 24, 12}, nullptr};
const ATTACK_DEF kFallingAttack{{-24, -8, 48, 16}, 12, 28, 2, 32, nullptr};
const ATTACK_DEF kFlyingAttack{{-16, -4, 4, 4}, 9, 28, 1, 20, nullptr};
const ATTACK_DEF kRunningAttack{{-16, 4, 4, 4}, 9, 28, 1, 20, nullptr};
const RIDE_BOX kFlyingRide{1, 14, {-12, -4, 28, 8}};
const RIDE_BOX kRunningRide{1, 14, {-12, 4, 28, 8}};
const int16_t kOutBox[4] = {-32, -64, 64, 128};

// Shifted left by 8 these become 16.16 pixels per frame: 576 gives 2.25, 768 gives 3, 1024 gives 4
// and 1536 gives 6.
constexpr int16_t kSpeeds[4] = {576, 768, 1024, 1536};

// The routes: each instruction an operation and its word.
enum RouteOp : uint8_t { kHeading = 0, kRelease = 1, kFlyTo = 2, kCall = 3, kFly = 4 };
struct Instruction {
  RouteOp op;
  int16_t arg;
};
// Every route ends in kFly, which never advances, so the index cannot run into the next route. A
// changed route length also moves the later entries of kRouteStart.
constexpr Instruction kRoutes[] = {
    // 0
    {kCall, 0},
    {kHeading, 128},
    {kFlyTo, 272},
    {kHeading, 160},
    {kFlyTo, 224},
    {kHeading, 128},
    {kRelease, 0},
    {kFlyTo, 192},
    {kHeading, 96},
    {kFly, 0},
    // 1
    {kCall, 0},
    {kHeading, 128},
    {kFlyTo, 272},
    {kHeading, 144},
    {kFlyTo, 224},
    {kRelease, 0},
    {kHeading, 112},
    {kFly, 0},
    // 2
    {kCall, 0},
    {kHeading, 128},
    {kFlyTo, 304},
    {kHeading, 160},
    {kFlyTo, 224},
    {kHeading, 128},
    {kRelease, 0},
    {kFlyTo, 192},
    {kHeading, 96},
    {kFly, 0},
    // 3
    {kCall, 0},
    {kHeading, 128},
    {kFlyTo, 224},
    {kRelease, 0},
    {kFly, 0},
    // 4
    {kCall, 0},
    {kHeading, 0},
    {kFlyTo, 80},
    {kHeading, 224},
    {kFlyTo, 160},
    {kHeading, 128},
    {kRelease, 0},
    {kFlyTo, 192},
    {kHeading, 32},
    {kFly, 0},
    // 5, 6, 7
    {kCall, 0},
    {kHeading, 0},
    {kFlyTo, 144},
    {kRelease, 0},
    {kFlyTo, 176},
    {kHeading, 32},
    {kFly, 0},
};
// Index of each route's first instruction, the sum of the lengths before it: route 0 has 10
// instructions and route 1 has 8, so route 2 starts at 18. Routes 5 to 7 share one.
constexpr uint32_t kRouteStart[8] = {0, 10, 18, 28, 33, 43, 43, 43};
// The engine's sound by height and facing: none plays.
constexpr int16_t kEngineSound[6] = {0, 0, 0, 0, 0, 0};

// Three each of the two girders, four of the third and of the first plate,
// two of the second (the design lists eighteen for the sixteen places).
Rush_table gDebris{{1, 1, 4, -32, 64, 0, 0, 0, 1, {nullptr}}, {}, 0};
constexpr const char* kDebrisNames[16] = {
    "FX_TEKKOTU3_088_2", "FX_TEKKOTU3_088_2", "FX_TEKKOTU3_088_2", "FX_TEKKOTU4_088_2",
    "FX_TEKKOTU4_088_2", "FX_TEKKOTU4_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2",
    "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2", "FX_TEPPAN1_1F2_5",  "FX_TEPPAN1_1F2_5",
    "FX_TEPPAN1_1F2_5",  "FX_TEPPAN1_1F2_5",  "FX_TEPPAN2_1F2_5",  "FX_TEPPAN2_1F2_5"};

const EnemyFamily kUnitFamily{true, nullptr};

TK33_WORK* unit(TASK* t) { return Task_work<TK33_WORK>(t); }
TK33_MISSILE_WORK* shell(TASK* t) { return Task_work<TK33_MISSILE_WORK>(t); }

// Pairs animation variable 0 with the attitude byte, so the attitude has to be worked out before
// the draw.
const AnimBinding kUnitAnim{{{0, offsetof(TK33_WORK, attitude)}}, 1, -1};

uint8_t draw(TASK* t) {
  Game_Work.animeVars[1] = 0;
  return Enemy_anime_exec(t, kUnitAnim);
}

// Turns speed and heading into a velocity. The first call takes it over whole, so the carrier
// enters at full speed; later calls ease towards it, which rounds off the corners when the route
// changes heading.
void fly(TASK* t) {
  TK33_WORK* w = unit(t);
  TASK_POS& p = *t->posLink;
  int32_t vx = 0, vy = 0;
  Polar_vel(Shl32(w->speed, 8), w->heading, &vx, &vy);
  if (!w->velocitySet) {
    w->velocitySet = 1;
    p.vx = vx;
    p.vy = vy;
    return;
  }
  p.vx = Ease_trunc(p.vx, vx, 16);
  p.vy = Ease_trunc(p.vy, vy, 16);
}

// Runs instructions until one of them flies. An unfinished kFlyTo returns without advancing and is
// tested again next frame; a finished one falls through to the next instruction in the same frame.
// The longest route has 10 instructions, so the guard of 16 does not cut one short.
void runRoute(TASK* t) {
  TK33_WORK* w = unit(t);
  for (int guard = 0; guard < 16; ++guard) {
    const Instruction& i = kRoutes[w->route];
    switch (i.op) {
      case kHeading: w->heading = static_cast<uint8_t>(i.arg); break;
      case kRelease: w->attached = 0; break;
      case kFlyTo:
        if (!Tk33_leg_over(w->heading, Screen_x(t), i.arg)) return fly(t);
        break;
      case kCall: {
        const int band = Screen_y(t) < 80 ? 0 : Screen_y(t) < 160 ? 1 : 2;
        if (const int16_t s = kEngineSound[band + (Faces_right(t) ? 3 : 0)]) Enemy_se(s);
        break;
      }
      case kFly: return fly(t);
    }
    ++w->route;
  }
}

// Derives one of 32 drawn directions from the actual velocity, not the route's heading, so the
// body turns as the easing does. Dividing by 4096 makes 16.16 speeds fit 16 bits: 6 pixels per
// frame becomes 96.
void attitude(TASK* t) {
  TK33_WORK* w = unit(t);
  const TASK_POS& p = *t->posLink;
  int a = Atan_get(static_cast<int16_t>(p.vx / 4096), static_cast<int16_t>(p.vy / 4096)) / 8;
  if (w->wobble) {
    const int k = w->wobble;
    --w->wobble;
    // Counting down from 16, the offsets run 0, -3, -2, -1, 0, 3, 2, 1 and then repeat once. The
    // mask below wraps a negative sum, so direction 0 with offset -3 becomes 29.
    a += (k & 4) ? -(k % 4) : k % 4;
  }
  w->attitude = static_cast<uint8_t>(a & 31);
}

void Tk33_killed(TASK* t);
void Tk33_left(TASK* t);

void flyingStep(TASK* t) {
  TK33_WORK* w = unit(t);
  runRoute(t);
  Pos_move(t);
  // The option bit makes this happen once; without it the animation would restart every frame
  // after the release. The missile notices the release by itself, by reading attached.
  if (w->attached == 0 && !(w->options & kMissileGone)) {
    w->options |= kMissileGone;
    Anime_set(t, 3, 256);
  }
  attitude(t);
  draw(t);
  if (Hit_regist(t)) {
    t->hitStrength = 0;
    // Set after the draw, so the shaking shows from the next frame on.
    w->wobble = 16;
  }
  if (Is_killed(t)) Enemy_next(t, Tk33_killed);
  if (Screen_out_dir(t, kOutBox)) Enemy_next(t, Tk33_left);
}
void Tk33_flying(TASK* t) { Enemy_then(t, flyingStep); }

void Tk33_explode(TASK* t) {
  Enemy_priority(t, kBlastPriority);
  Enemy_se(kSeBlast);
  Effect_make(t, "EFECT_BOMB5X7", 32, 0, 0);
  Efect_rush_start(t, gDebris.handle);
  // The fan, and the missile while it still hangs or drops, poll this word on their parent and end
  // themselves when it is 1. It has to be set before the exit.
  t->message[0] = 1;
  Task_exit(t);
}
// Leaves without blast or debris, but still has to tell the fan and an unreleased missile to end.
void Tk33_left(TASK* t) {
  t->message[0] = 1;
  Task_exit(t);
}
void Tk33_crash(TASK* t) {
  if (!(unit(t)->options & kBurstAtOnce)) Quake_small();
  Enemy_enter(t, Tk33_explode);
}
void Tk33_sink(TASK* t) {
  Obj_to_map(t);
  Enemy_priority(t, 0xFFFF);
  Pos_update(t);
  Enemy_enter(t, Tk33_explode);
}

// One frame of the shot-down carrier's fall. The velocity changes after the move, so each change
// takes effect a frame later. The fall ends on touching the map, at a water surface or outside the
// screen box.
void fallingStep(TASK* t) {
  TK33_WORK* w = unit(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vx = Add32(p.vx, w->accel);
  p.vy = Add32(p.vy, w->gravity);
  if (t->drawFlags & kTouched) Enemy_next(t, Tk33_crash);
  // The drawn direction now comes from the last route heading, since the falling velocity would
  // tip the body over. Headings are nudged by one before the division: 127 gives 16, while 192
  // gives 23.
  w->attitude = static_cast<uint8_t>((w->heading < 192 ? (w->heading + 1) / 8 : (w->heading - 1) / 8) & 31);
  draw(t);
  Enemy_attack(t, &kFallingAttack);
  int32_t wx = 0, wy = 0;
  if (player::Water_surface_below(t, &wx, &wy)) Enemy_next(t, Tk33_sink);
  if (Screen_out_dir(t, kOutBox)) Enemy_next(t, Tk33_left);
}
void Tk33_falling(TASK* t) { Enemy_then(t, fallingStep); }

// Either blows up on the spot or starts the fall: vertical speed is dropped, the route's speed is
// kept along the facing, and gravity of -0x2000 adds an eighth of a pixel per frame downwards, one
// pixel per frame after 8 frames.
void Tk33_killed(TASK* t) {
  TK33_WORK* w = unit(t);
  TASK_POS& p = *t->posLink;
  if (w->options & kBurstAtOnce) return Enemy_enter(t, Tk33_explode);
  w->wobble = 0;
  p.vy = 0;
  w->gravity = -0x2000;
  p.vx = Towards_facing(t, Shl32(std::min<int16_t>(w->speed, 1536), 8));
  t->drawFlags |= kDigBit;
  // The fall starts in this frame, drawn.
  Enemy_enter(t, Tk33_falling);
}

// ---- the fan ----

void fanEnd(TASK* t) { Task_exit(t); }
// Follows the carrier's place, facing and flash. On the carrier's message it still draws this
// frame and exits on its next step.
void fanStep(TASK* t) {
  TASK* u = t->parent;
  if (u->message[0] == 1) t->step = fanEnd;
  Pos_update(t);
  Obj_flip_parent(t);
  t->flashCount = u->flashCount;
  // The animation variables are shared by all tasks, and the carrier's draw goes through them too,
  // so they are cleared before the fan's own animation runs.
  Game_Work.animeVars[0] = Game_Work.animeVars[1] = 0;
  Anime_exec(t);
}

// ---- the missile ----

void Tk33_missile_dropping(TASK* t);
void Tk33_missile_cruise_start(TASK* t);
void Tk33_missile_runner_start(TASK* t);
void Tk33_missile_cruise(TASK* t);
void Tk33_missile_landing(TASK* t);
void Tk33_missile_running(TASK* t);
void missileEnd(TASK* t) { Task_exit(t); }

// Withdraws the ride box and the hit body before the task goes. Task_exit does not return, so
// callers need no return after this.
[[noreturn]] void missileBurst(TASK* t) {
  Ride_regist(t, nullptr);
  t->hitDef = nullptr;
  t->groundSpeed = 0;
  Effect_make(t, "EFECT_BOMB3X4", 48, 0, 0);
  Task_exit(t);
}

// While it hangs or drops: it ends with its carrier.
void carrierChecks(TASK* t) {
  // The living check comes first because the next line reads the parent; Task_exit does not
  // return, so a dead parent is not touched.
  if (!Task_parent_alive(t)) Task_exit(t);
  if (t->parent->message[0] == 1) t->step = missileEnd;
}

// The missile in flight bursts when its attack lands or its hit points run out; a hit that does
// not kill only has its strength cleared.
void flyingChecks(TASK* t) {
  if (Enemy_attack(t, &kFlyingAttack)) missileBurst(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Is_killed(t)) {
    Enemy_se(kSeBurst);
    missileBurst(t);
  }
  if (Screen_out_dir(t, kOutBox)) t->step = missileEnd;
}

// A runner explodes on any hit, whatever its hit points.
void runnerChecks(TASK* t, const ATTACK_DEF& attack) {
  TK33_MISSILE_WORK* m = shell(t);
  // Attack, hit and wall are all tested before bursting, so the hit's sound plays even when the
  // attack lands in the same frame.
  bool burst = Enemy_attack(t, &attack) != 0;
  if (Hit_regist(t)) {
    Enemy_se(kSeBurst);
    burst = true;
  }
  if (t->drawFlags2 & kWallMet) burst = true;
  if (burst) {
    // The position lies below the drawn body by the lift, so it is raised first to put the
    // explosion where the missile is seen.
    t->posLink->y = Add32(t->posLink->y, Px(m->lift));
    Pos_update(t);
    missileBurst(t);
  }
  if (Screen_out_dir(t, kOutBox)) t->step = missileEnd;
}

// Drawn with the body raised by its lift.
void drawLifted(TASK* t) {
  TASK_POS& p = *t->posLink;
  const int32_t lift = Px(shell(t)->lift);
  p.y = Add32(p.y, lift);
  Pos_update(t);
  Anime_exec(t);
  p.y = Sub32(p.y, lift);
  Pos_update(t);
}

// Waits for the carrier's route to clear attached, then enters the drop in the same frame.
void hangingStep(TASK* t) {
  carrierChecks(t);
  if (unit(t->parent)->attached == 0) return Enemy_enter(t, Tk33_missile_dropping);
  Pos_update(t);
}
void Tk33_missile_hanging(TASK* t) { Enemy_then(t, hangingStep); }

// Still tied to the carrier while the drop animation plays, changing priority with the carrier's
// direction. When the animation ends, Obj_to_map frees the missile from it; later steps no longer
// run carrierChecks, so the missile can outlive its carrier.
void droppingStep(TASK* t) {
  carrierChecks(t);
  Pos_update(t);
  Enemy_priority(t, unit(t->parent)->attitude < 16 ? 1 : 0xFFFF);
  if (Anime_exec(t)) {
    Obj_to_map(t);
    if (shell(t)->options & kRunner)
      Enemy_next(t, Tk33_missile_runner_start);
    else
      Enemy_next(t, Tk33_missile_cruise_start);
  }
}
void Tk33_missile_dropping(TASK* t) {
  Anime_set(t, 27, 256);
  Enemy_then(t, droppingStep);
}

// Falls with gravity of half a pixel per frame until ground is found within 64 below, or 40 with
// kShortSense, then levels off.
void cruiseStartStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Pos_move(t);
  Anime_exec(t);
  p.vy = Add32(p.vy, shell(t)->gravity);
  if (Map_ground_below(t, (shell(t)->options & kShortSense) ? -40 : -64)) Enemy_next(t, Tk33_missile_cruise);
  flyingChecks(t);
}
void launched(TASK* t) {
  Enemy_priority(t, kMissilePriority);
  shell(t)->gravity = -0x8000;
  Anime_set(t, 28, 256);
  Ride_regist(t, &kFlyingRide);
}
void Tk33_missile_cruise_start(TASK* t) {
  launched(t);
  Enemy_then(t, cruiseStartStep);
}

void cruiseStep(TASK* t) {
  TK33_MISSILE_WORK* m = shell(t);
  TASK_POS& p = *t->posLink;
  // Aims to cover half the remaining height each frame. At 16 pixels above the cruise height
  // wanted is -8: a fall of -4 is set to -8 at once, while a fall of -12 is only halfway
  // corrected, to -10.
  const int32_t wanted = Sub32(Px(m->cruiseHeight), p.y) / 2;
  p.vy = std::min(p.vy, wanted);
  p.vy = Add32(p.vy, Sub32(wanted, p.vy) / 2);
  p.vx = Ease_trunc(p.vx, t->groundSpeed, 4);
  Pos_move(t);
  Anime_exec(t);
  flyingChecks(t);
}
void Tk33_missile_cruise(TASK* t) {
  // Levels off 16 pixels below the point where the ground was sensed.
  shell(t)->cruiseHeight = static_cast<int16_t>(Int16of(t->posLink->y) - 16);
  Anime_set(t, 30, 256);
  Ride_regist(t, &kFlyingRide);
  Enemy_then(t, cruiseStep);
}

void runnerStartStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, shell(t)->gravity);
  Obj_move(t);
  Anime_exec(t);
  if (Map_ground_below(t, -32)) Enemy_next(t, Tk33_missile_landing);
  runnerChecks(t, kFlyingAttack);
}
void Tk33_missile_runner_start(TASK* t) {
  launched(t);
  Enemy_then(t, runnerStartStep);
}

void landingStep(TASK* t) {
  TK33_MISSILE_WORK* m = shell(t);
  TASK_POS& p = *t->posLink;
  // The cruise height serves here as the height to sink to.
  const int32_t target = Tk33_landing_target(static_cast<int16_t>(m->cruiseHeight - Int16of(p.y)), p.vy);
  p.vy = Add32(p.vy, Sub32(target, p.vy) / 2);
  p.vx = Ease_trunc(p.vx, t->groundSpeed, 4);
  Obj_move(t);
  drawLifted(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk33_missile_running);
  runnerChecks(t, kRunningAttack);
}
void Tk33_missile_landing(TASK* t) {
  TK33_MISSILE_WORK* m = shell(t);
  t->hitDef = &kRunnerBody;
  m->lift = 8;
  // Taken before the position is lowered by 8, so of the 24 pixels 16 remain to sink. Swapping
  // these two lines would lengthen the descent.
  m->cruiseHeight = static_cast<int16_t>(Int16of(t->posLink->y) - 24);
  t->posLink->y = Sub32(t->posLink->y, Px(8));
  Anime_set(t, 29, 256);
  Ride_regist(t, &kRunningRide);
  Enemy_then(t, landingStep);
}

void runningStep(TASK* t) {
  t->groundSpeed = Ease_trunc(t->groundSpeed, shell(t)->runSpeed, 4);
  Obj_move_ground(t);
  drawLifted(t);
  runnerChecks(t, kRunningAttack);
}
// The wanted speed is saved before groundSpeed is overwritten with the landing's vx. The run thus
// goes on at the speed it touched down with and eases back to the wanted one. From here runSpeed
// carries a sign.
void Tk33_missile_running(TASK* t) {
  TK33_MISSILE_WORK* m = shell(t);
  t->posLink->vy = 0;
  m->runSpeed = t->groundSpeed;
  t->groundSpeed = t->posLink->vx;
  Ride_regist(t, &kRunningRide);
  Enemy_then(t, runningStep);
}

// Row 128: a spark at the task.
void sparkCall(TASK* t, AnimOperands&) { Free_make(t, HIBANA_TASK, 48, "HIBANA_TASK", 16, 0); }

constexpr EnemyKind kKinds[] = {{0x34, 52, Tk33_Task}};

}  // namespace

// Tells whether a leg has reached its screen x. Headings 64 and 192 themselves count as leftward.
// Heading 128 with limit 224 flies on until x is 223; heading 0 with limit 80 ends at 80 exactly.
bool Tk33_leg_over(uint8_t heading, int16_t screenX, int16_t limit) {
  const bool rightward = heading < 64 || heading > 192;
  return rightward ? screenX >= limit : screenX < limit;
}

// An eighth of the remaining height as a 16.16 speed: -16 pixels gives -2 per frame. The
// comparison is unsigned, so a falling vy (-2 reads as 0xFFFE) leaves the target alone. With -15
// to go and vy 0, the low half 0x2000 is replaced by 0 and -1.875 becomes -2.
int32_t Tk33_landing_target(int16_t toGo, int32_t vy) {
  int32_t target = Px(toGo) / 8;
  const uint16_t fraction = static_cast<uint16_t>(target);
  const uint16_t whole = static_cast<uint16_t>(vy >> 16);
  if (whole < fraction) target = static_cast<int32_t>((static_cast<uint32_t>(target) & 0xFFFF0000u) | whole);
  return target;
}

// Sets up the carrier and makes its fan and missile. A carrier starting to the left of player 1
// exits before anything is made.
void Tk33_Task(TASK* t) {
  TASK* p1 = nullptr;
  // Only player 1 ends a start early.
  if (Player_in_play(0, &p1) && Int16of(t->posLink->absX) < Int16of(p1->posLink->absX)) Task_exit(t);
  TK33_WORK* w = unit(t);
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  int16_t p[5];
  // The spawn words share their bytes with the TK33_WORK fields, so they are copied out and
  // cleared before any field is written.
  for (int i = 0; i < 5; ++i) p[i] = words[i];
  for (int i = 0; i < 6; ++i) words[i] = 0;
  Obj_set(t, kFanBank);
  Pal_set(t, 5317, 0);
  w->routeByte = static_cast<uint8_t>(p[0]);
  w->speedIndex = static_cast<uint8_t>(p[1]);
  uint8_t options = p[3] ? kRunner : 0;
  // For this word and word 4, 1 switches the option on, 2 decides it by a random bit and other
  // values leave it off. Rand_get is called only for 2, so other values do not advance the random
  // sequence.
  if (p[2] == 1 || (p[2] == 2 && (Rand_get() & 1))) options |= kBurstAtOnce;
  if (p[4] == 1 || (p[4] == 2 && (Rand_get() & 1))) options |= kShortSense;
  w->options = options;
  Pal_flash(t, kFlashPalette);
  t->message[0] = 0;
  t->hitPoints = static_cast<int16_t>(Level_value(t, kTk33HitPointsLevel));
  Enemy_priority(t, kUnitPriority);
  Anime_set(t, 2, 256);
  t->hitDef = &kUnitBody;
  // Bit 2 of the route word is also the facing: routes 4 to 7 face right, and they start with
  // heading 0.
  Face_right(t, (p[0] & 4) != 0);
  w->route = kRouteStart[p[0] & 7];
  w->speed = kSpeeds[p[1] & 3];
  w->heading = 0;
  w->velocitySet = 0;
  Damsmk_start_flag(t, -32);
  Task_make(t, Tk33_Fan_Task, 16, "Tk33_Fan_Task");
  TASK* m = Task_make(t, Missile_Task, 16, "Missile_Task");
  // The missile reads its options when the drop ends, and takes attached 0 as the release, so both
  // must be set before its hanging step runs.
  shell(m)->options = options;
  w->attached = 1;
  Enemy_family_set(t, &kUnitFamily);
  Enemy_enter(t, Tk33_flying);
}

void Tk33_Fan_Task(TASK* t) {
  Obj_set(t, kFanBank);
  Pal_set(t, 5317, 0);
  Pal_flash(t, kFlashPalette);
  Obj_at_parent(t, 0, 0);
  Anime_set(t, 4, 256);
  Task_enter(t, fanStep);
}

void Missile_Task(TASK* t) {
  TASK* u = t->parent;
  TK33_MISSILE_WORK* m = shell(t);
  Obj_set(t, kShotBank);
  Pal_set(t, 5205, 0);
  // Has to precede Towards_facing below, which signs the speed by the missile's own facing.
  Obj_flip_parent(t);
  Obj_at_parent(t, static_cast<int16_t>(Faces_right(u) ? 8 : -8), -16);
  Pal_flash(t, kFlashPalette);
  t->drawFlags |= kDigBit;
  Enemy_priority(t, kMissilePriority);
  t->hitPoints = static_cast<int16_t>(Level_value(t, kTk33MissileHitPointsLevel));
  m->runSpeed = Shl32(Level_value(t, kTk33MissileSpeedLevel), 8);
  t->groundSpeed = Towards_facing(t, m->runSpeed);
  t->hitDef = &kMissileBody;
  t->posLink->vx = t->posLink->vy = 0;
  Hit_no_score(t);
  Enemy_enter(t, Tk33_missile_hanging);
}

void Tk33_install() {
  // Has to run before a carrier explodes, since Tk33_explode starts its debris through this
  // table's handle.
  Rush_table_install(gDebris, kDebrisNames);
  Enemy_folder_install(kKinds, 1, nullptr);
}

void Tk33_calls() { Anim_call_register(kTk33SparkCall, kOwnerMachines, "Tk33_hibana_make", 0, sparkCall); }

}  // namespace enemy_vehicle
