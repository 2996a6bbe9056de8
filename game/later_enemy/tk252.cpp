// The missile launchers: their states, the rack's angle, the volleys, the tube effects and the missiles.
#include "game/later_enemy/tk252.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/anim_calls.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/effect_bursts.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/smokes.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs a stationary or short-driving launcher with a rack that lies flat or is raised, and the
// missiles it fires. After start the launcher holds, waits or drives; a wait leads to a decision
// on the rack's angle, then load and fire alternate until the volley is done and the wait begins
// again. Firing does not make the missile itself: it makes a flash task, whose animation calls
// launchCall, and that passes speed and angle to a new missile through its velocity and message
// fields. The raised flag picks the animations, ride boxes and launch points throughout, and
// grace, counted down in damage, spaces the volleys.
constexpr uint8_t kFlipX = 0x01, kDig = 0x08, kWallHit = 0x20, kDead = 0x80;
constexpr uint16_t kPriority = 0x8800;
constexpr uint8_t kPiecesEffect = 13;
constexpr int kMostDraws = 8;

const HIT_BOX kBodyBoxes[4] = {
    {-28, 0, 56, 24}, {8, 24, 20, 20}, {-8, 48, 20, 20}, {kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd}};
const HIT_DEF kBodyBox{2, 2, nullptr, 0, 0, {-28, 0, 56, 68}, kBodyBoxes};
const RIDE_BOX kRides[2] = {{1, 40, {-40, -8, 80, 48}}, {1, 40, {-40, -8, 80, 72}}};
const ATTACK_DEF kForwardRam{{-40, 0, 56, 8}, 4, 28, 1, 1, nullptr};
const ATTACK_DEF kBackwardRam{{-24, 0, 66, 8}, 4, 28, 1, 1, nullptr};
const int16_t kOut[4] = {-48, -16, 96, 64};
const HIT_DEF kMissileBox{4, 2, nullptr, 0, 0, {-8, -8, 16, 16}, nullptr};
constexpr HIT_BOX kMissileBoxes[16] = {
    {-32, -4, 32, 8},  {-32, -16, 32, 16}, {-32, -32, 32, 32}, {-32, -32, 16, 32}, {-4, -32, 8, 32}, {-4, -28, 16, 28},
    {-4, -28, 28, 28}, {-4, -16, 28, 16},  {-4, -4, 32, 8},    {-4, -4, 28, 16},   {-4, -4, 28, 28}, {-4, -4, 16, 28},
    {-4, -4, 8, 32},   {-16, -4, 16, 28},  {-28, -4, 28, 28},  {-28, -4, 28, 16},
};
// Indexed by raised, then tube, then x and y. The offsets are for a launcher facing left; the x is
// negated for one facing right, so -59 becomes 59.
constexpr int8_t kLaunchPoint[2][4][2] = {{{-59, 26}, {-59, 26}, {-59, 26}, {-59, 27}},
                                          {{-39, 61}, {-38, 60}, {-36, 59}, {-39, 60}}};
constexpr int8_t kFlashPoint[2][4][2] = {{{0, 19}, {0, 8}, {-6, 18}, {-6, 8}}, {{7, 39}, {0, 32}, {-2, 39}, {-8, 32}}};

// Animations of bank 104 by rack angle (flat, raised).
constexpr uint32_t kIdle[2] = {2, 3}, kForward[2] = {4, 5}, kBackward[2] = {6, 7}, kStop[2] = {8, 9};
constexpr uint32_t kLoad[2] = {12, 13}, kFire[2] = {14, 15}, kHit[2] = {20, 21}, kBlastHit[2] = {16, 18};
constexpr uint32_t kRaise = 10, kLower = 11;

TK252_WORK* work(TASK* t) { return Task_work<TK252_WORK>(t); }
bool flipped(const TASK* t) { return (t->drawFlags & kFlipX) != 0; }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }

// A range end in screen x.
int16_t screenOf(TASK* t, int16_t value) {
  // Range ends may be given in screen x already. Otherwise they are map positions and move with
  // the camera: with the map frame at 0 and the camera at 200, an end of 300 is at screen x 100.
  if (work(t)->screenRange) return value;
  return static_cast<int16_t>(value + Int16of(Map_frame.absX) - Camera_ix());
}

void move(TASK* t) {
  if (Task_on_ground(t))
    Obj_move_ground(t);
  else
    Obj_move_gravity(t);
}

// Ties the animation variables 0 and 1 to fields of the work by offset. Through var0 an animation
// can hold back hit reactions and the choices made while waiting.
const AnimBinding kLauncherAnim{{{0, offsetof(TK252_WORK, var0)}, {1, offsetof(TK252_WORK, var1)}}, 2, -1};
const AnimBinding kMissileAnim{{{1, offsetof(TK252_MISSILE_WORK, heading)}}, 1, -1};

bool animate(TASK* t) { return Enemy_anime_exec(t, kLauncherAnim) != 0; }

void Tk252_death(TASK* t);

// Called at the end of the live steps for hits, death, the grace count and leaving the screen.
// react is false in states whose progress depends on their own animation, which a hit animation
// would replace.
void damage(TASK* t, bool react) {
  TK252_WORK* w = work(t);
  if (Hit_regist(t)) {
    if (react && w->var0 == 0) {
      const int r = w->raised ? 1 : 0;
      Anime_set(t, Dmg_is_explosive(t) ? kBlastHit[r] : kHit[r], 256);
    }
    // A killing hit keeps its strength, because Tk252_death reads it to choose the animation.
    if (!(t->drawFlags2 & kDead)) t->hitStrength = 0;
  }
  if (t->drawFlags2 & kDead) Enemy_next(t, Tk252_death);
  if (w->grace > 0) --w->grace;
  if (Screen_out_dir(t, kOut)) Task_exit(t);
}

bool inRange(TASK* t) {
  // Both ends belong to the range, and a launcher inside it has no reason to drive.
  const int16_t x = Screen_x(t);
  return screenOf(t, work(t)->left) <= x && x <= screenOf(t, work(t)->right);
}

void Tk252_hold(TASK* t);
void Tk252_wait(TASK* t);
void Tk252_drive(TASK* t);
void Tk252_stop(TASK* t);
void Tk252_decide(TASK* t);
void Tk252_load(TASK* t);
void Tk252_fire(TASK* t);

void holdStep(TASK* t) {
  move(t);
  if (animate(t)) Anime_set(t, kIdle[work(t)->raised ? 1 : 0], 256);
  if (!Obj_ground_class3(t)) Enemy_next(t, Tk252_wait);
  damage(t, true);
}
void Tk252_hold(TASK* t) {
  Anime_set(t, kIdle[work(t)->raised ? 1 : 0], 256);
  work(t)->var0 = 0;
  Obj_stop(t);
  Enemy_then(t, holdStep);
}

void waitStep(TASK* t) {
  TK252_WORK* w = work(t);
  move(t);
  if (animate(t)) Anime_set(t, kIdle[w->raised ? 1 : 0], 256);
  if (w->var0 == 0) {
    // Drive's own guard, asked here so that a launcher it would send back
    // does not restart its wait every frame.
    const bool drives = level(t, kTk252SpeedLevel) != 0 && w->left != w->right && !inRange(t);
    if (w->counter <= 0) {
      if (drives) Enemy_next(t, Tk252_drive);
      // Starts the next decision period, whether or not a drive was asked for.
      w->counter = static_cast<int16_t>(level(t, kTk252DecisionLevel));
    }
    // With the grace used up, the launcher fires if its middle, 32 px above its base, is in view;
    // if not, it tries to drive into range.
    if (w->grace <= 0) {
      if (Obj_point_in_view_m(t, 0, 32, 0))
        Enemy_next(t, Tk252_decide);
      else if (drives)
        Enemy_next(t, Tk252_drive);
    }
  }
  --w->counter;
  damage(t, true);
}
void Tk252_wait(TASK* t) {
  TK252_WORK* w = work(t);
  w->var0 = 0;
  w->counter = static_cast<int16_t>(level(t, kTk252DecisionLevel));
  Anime_set(t, kIdle[w->raised ? 1 : 0], 256);
  Obj_stop(t);
  Enemy_then(t, waitStep);
}

bool reached(TASK* t) {
  TK252_WORK* w = work(t);
  // The destination is stored as an offset from the left end and turned into screen x on each
  // call, so it stays right while the camera scrolls.
  const int32_t d = screenOf(t, w->left) + w->destination;
  return t->groundSpeed > 0 ? d < Screen_x(t) : d >= Screen_x(t);
}

void driveStep(TASK* t) {
  move(t);
  animate(t);
  // The grace also limits the drive, so a launcher may stop short of its destination to get ready
  // for a volley.
  if (reached(t) || work(t)->grace <= 0) Enemy_next(t, Tk252_stop);
  // True when the launcher rolls backwards: moving right while facing left, or the reverse. The
  // ram box and the animation both depend on it.
  const bool against = (t->groundSpeed > 0) != flipped(t);
  Enemy_attack(t, against ? &kBackwardRam : &kForwardRam);
  damage(t, false);
}
void Tk252_drive(TASK* t) {
  TK252_WORK* w = work(t);
  const int32_t speed = level(t, kTk252SpeedLevel) * 256;
  // Only ends that differ and a launcher outside them let the draws find a
  // destination; the draws are bounded all the same.
  const int16_t left = screenOf(t, w->left), right = screenOf(t, w->right);
  int16_t offset = 0;
  // Equal ends would leave nothing to draw from, and zero speed would never arrive. Any refusal
  // goes back to waiting in the same step.
  if (speed == 0 || left == right || inRange(t) || !Tk252_destination(left, right, Screen_x(t), &offset))
    return Enemy_enter(t, Tk252_wait);
  w->destination = offset;
  const bool toLeft = left + offset < Screen_x(t);
  t->groundSpeed = toLeft ? -speed : speed;
  const bool against = (t->groundSpeed > 0) != flipped(t);
  Anime_set(t, (against ? kBackward : kForward)[w->raised ? 1 : 0], 256);
  Enemy_then(t, driveStep);
}

void stopStep(TASK* t) {
  move(t);
  if (animate(t)) Enemy_next(t, Tk252_wait);
  damage(t, false);
}
void Tk252_stop(TASK* t) {
  Anime_set(t, kStop[work(t)->raised ? 1 : 0], 256);
  Obj_stop(t);
  Enemy_then(t, stopStep);
}

// Says whether the rack must move before this volley. Modes 0 and 1 keep their angle, mode 2 swaps
// every time, and mode 3 compares the reach of both angles; with no player to aim at it swaps as
// well.
bool changes(TASK* t) {
  TK252_WORK* w = work(t);
  switch (w->mode) {
    case 2: return true;
    case 3: {
      TASK* p = nullptr;
      if (Player_target(t, &p) != 0 || !p) return true;
      const bool raised =
          Tk252_search_raised(static_cast<int16_t>(Int16of(p->posLink->absX) - Int16of(t->posLink->absX)),
                              static_cast<int16_t>(Int16of(p->posLink->absY) - Int16of(t->posLink->absY)),
                              level(t, kTk252FlatSpeedLevel), level(t, kTk252RaisedSpeedLevel));
      return raised != (w->raised != 0);
    }
    default: return false;
  }
}

void turnStep(TASK* t) {
  move(t);
  if (animate(t)) {
    // The ride box follows only when the rack has finished moving, though raised already holds the
    // new angle.
    Ride_regist(t, &kRides[work(t)->raised ? 1 : 0]);
    Enemy_next(t, Tk252_load);
  }
  damage(t, false);
}
void Tk252_decide(TASK* t) {
  TK252_WORK* w = work(t);
  w->fired = 0;
  if (!changes(t)) return Enemy_enter(t, Tk252_load);
  Anime_set(t, w->raised ? kLower : kRaise, 256);
  // Changed as soon as the movement starts, so later states read the new angle; the animation
  // above has to be picked from the old one first.
  w->raised = w->raised ? 0 : 1;
  Obj_stop(t);
  Enemy_then(t, turnStep);
}

void loadStep(TASK* t) {
  TK252_WORK* w = work(t);
  move(t);
  animate(t);
  if (--w->counter < 0) {
    // Ends the glow made on entering the load, before the fire state makes its flash.
    Task_kill_children(t);
    Enemy_next(t, Tk252_fire);
  }
  damage(t, false);
}
void Tk252_load(TASK* t) {
  TK252_WORK* w = work(t);
  Anime_set(t, kLoad[w->raised ? 1 : 0], 256);
  // Only the first missile of a volley has the full loading time. A count of 1 goes to 0 and then
  // -1, so later ones load in two steps.
  w->counter = static_cast<int16_t>(w->fired ? 1 : level(t, kTk252LoadLevel));
  TASK* glow = Task_make(t, Tk252_Missile_Wait_Efe_Task, 48, "Tk252_Missile_Wait_Efe_Task");
  *Task_work<TK252_EFFECT_WORK>(glow) = {static_cast<uint8_t>(w->fired & 3), w->raised};
  Obj_stop(t);
  Enemy_then(t, loadStep);
}

void fireStep(TASK* t) {
  TK252_WORK* w = work(t);
  move(t);
  const bool ended = animate(t);
  // Both conditions must meet in one frame, so if the pause outlasts the animation, the step waits
  // for a later animation end.
  if (ended && w->counter <= 0) {
    if (++w->fired >= level(t, kTk252VolleyLevel)) {
      // Gives 60 frames before the next volley, during which the launcher may drive.
      w->grace = 60;
      Enemy_next(t, Tk252_wait);
    } else {
      Enemy_next(t, Tk252_load);
    }
  }
  --w->counter;
  damage(t, false);
}
void Tk252_fire(TASK* t) {
  TK252_WORK* w = work(t);
  Anime_set(t, kFire[w->raised ? 1 : 0], 256);
  TASK* flash = Task_make(t, Tk252_Missile_Shot_Efe_Task, 48, "Tk252_Missile_Shot_Efe_Task");
  *Task_work<TK252_EFFECT_WORK>(flash) = {static_cast<uint8_t>(w->fired & 3), w->raised};
  w->counter = static_cast<int16_t>(level(t, kTk252PauseLevel));
  Obj_stop(t);
  Enemy_then(t, fireStep);
}

void deathStep(TASK* t) {
  move(t);
  if (animate(t)) {
    Enemy_se(70);
    Blast_burst5(t);
    TASK* bomb = Task_make(&Object_Parent, Car_bomb_task, 48, "Car_bomb_task");
    Obj_copy_pos(t, bomb, 0, 0);
    Task_exit(t);
  }
}
void Tk252_death(TASK* t) {
  TK252_WORK* w = work(t);
  // Builds an index from the kind of kill and the rack's angle. Kills with strength 13 use
  // animations 22 and 23 of the launcher's own bank; others switch to bank 23 and use 58 and 59.
  const int index = (t->hitStrength == kPiecesEffect ? 2 : 0) + (w->raised ? 1 : 0);
  if (index < 2) Obj_set(t, 23);
  Anime_set(t, static_cast<uint32_t>(index < 2 ? 58 + index : 20 + index), 256);
  Ride_regist(t, nullptr);
  Enemy_se(61);
  Obj_stop(t);
  Enemy_then(t, deathStep);
}

void start(TASK* t, int16_t mode) {
  TK252_WORK* w = work(t);
  w->mode = mode;
  w->raised = mode != 0 ? 1 : 0;
  Enemy_priority(t, kPriority);
  t->hitDef = &kBodyBox;
  Obj_set(t, kLauncherBank);
  Pal_set(t, 157, 0);
  Pal_set(t, 29, 0);
  Pal_set(t, 156, 0);
  Pal_flash(t, 779);
  Ride_regist(t, &kRides[w->raised]);
  t->hitPoints = static_cast<int16_t>(level(t, kTk252HitPointsLevel));
  if (Screen_x(t) < 160) t->drawFlags |= kFlipX;
  w->grace = 60;
  w->var0 = 0;
  Obj_drop_ground(t);
  // On this class of ground the launcher holds and neither fires nor drives until the ground under
  // it changes.
  if (Obj_ground_class3(t))
    Enemy_enter(t, Tk252_hold);
  else if (inRange(t))
    Enemy_enter(t, Tk252_wait);
  else
    Enemy_enter(t, Tk252_drive);
}

// ---- the effects and the missile ----

bool launcherLive(TASK* t) { return Task_parent_alive(t) && !(t->parent->drawFlags2 & kDead); }

void glowStep(TASK* t) {
  if (!launcherLive(t)) Task_exit(t);
  Pos_update(t);
  Anime_exec(t);
}

void flashStep(TASK* t) {
  if (!launcherLive(t)) Task_exit(t);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void missileExplode(TASK* t) {
  Enemy_se(62);
  Enemy_priority(t, 0xE0ED);
  Pal_release(t);
  t->hitDef = nullptr;
  // Runs the effect's function on the missile's own task, so the missile turns into the blast and
  // no new task is made. Its hit box is removed first.
  Enemy_effect("EFECT_BOMB3X4")(t);
}

void missileStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move_gravity(t);
  TK252_MISSILE_WORK* w = Task_work<TK252_MISSILE_WORK>(t);
  // The shift by 12 keeps four fraction bits, so slow speeds still give a usable angle. On the
  // ground the last heading is kept.
  if (!Task_on_ground(t))
    w->heading =
        static_cast<uint8_t>(Atan_get(static_cast<int16_t>(p.vx >> 12), static_cast<int16_t>(p.vy >> 12)) >> 2);
  // Copied before the animation runs, since the animation is bound to the same field.
  const uint8_t heading = w->heading;
  Enemy_anime_exec(t, kMissileAnim);
  if (t->drawFlags2 & kWallHit) return missileExplode(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  // Turns 64 headings into 16 boxes, rounded to the nearest. Heading 8 gives 10 >> 2, box 2;
  // heading 63 gives 65 >> 2, which is 16 and wraps to box 0.
  const ATTACK_DEF attack{kMissileBoxes[((heading + 2) >> 2) & 15], 12, 28, 1, 16, nullptr};
  if ((t->drawFlags2 & kDead) || Enemy_attack(t, &attack)) return missileExplode(t);
  if (Screen_out(t, kOut)) Task_exit(t);
}

void launchCall(TASK* flash, AnimOperands&) {
  const TK252_EFFECT_WORK* e = Task_work<TK252_EFFECT_WORK>(flash);
  const bool right = flipped(flash);
  Enemy_se(77);
  // Made under the object root and not under the launcher, so the missile outlives it and is not
  // ended when the launcher clears its children.
  TASK* m = Task_make(&Object_Parent, Tk252_Missile_Task, 16, "Tk252_Missile_Task");
  const int8_t* at = kLaunchPoint[e->raised ? 1 : 0][e->tube & 3];
  Obj_copy_pos(flash, m, static_cast<int16_t>(right ? -at[0] : at[0]), at[1]);
  TASK* launcher = Task_parent_alive(flash) ? flash->parent : flash;
  const uint16_t speed = Level_value(launcher, e->raised ? kTk252RaisedSpeedLevel : kTk252FlatSpeedLevel);
  // vx carries the plain speed for now; the missile's task splits it into x and y by the angle in
  // message[0].
  m->posLink->vx = speed * 256;
  // Angles run 256 to a turn, anticlockwise from the right: 0 and 128 are level, 32 and 96 are 45
  // degrees upwards to the right and to the left.
  m->message[0] = static_cast<uint8_t>(right ? (e->raised ? 32 : 0) : (e->raised ? 96 : 128));
  m->levelColumn = launcher->levelColumn;
}

void registerCalls() { Anim_call_register(kLaunchCall, kOwnerLater, "Tk252_missile_make", 0, launchCall); }

}  // namespace

// ---- the rules ----

bool Tk252_search_raised(int16_t dx, int16_t dy, uint16_t flatSpeed, uint16_t raisedSpeed) {
  // A player at least 49 px higher is taken as a case for the raised rack, whatever the distance.
  if (dy >= 49) return true;
  const int64_t h = std::max(std::abs(dx) - 50, 0);
  const int64_t b = flatSpeed;
  // Reaches are compared as squares. A flat speed of 1536, six pixels a frame, gives 36 * 256 =
  // 9216, a reach of 96 px.
  const int64_t flat = ((b * b) >> 16) * 256;
  int32_t vx = 0, vy = 0;
  Polar_vel(raisedSpeed * 256, 32, &vx, &vy);
  const int64_t f = int64_t{vx >> 16} * ((vy / 10240) & ~1);
  const int64_t raisedReach = f * f, want = h * h;
  // With that flat speed and a raised speed of 2048, f is 5 * 36 = 180. A player 200 px away gives
  // 150 squared, 22500, which is nearer to 32400 than to 9216, so the rack goes up; at 150 px it
  // stays flat. A tie also chooses flat.
  return std::llabs(raisedReach - want) < std::llabs(flat - want);
}

bool Tk252_destination(int16_t left, int16_t right, int16_t x, int16_t* out) {
  const int16_t span = static_cast<int16_t>(right - left);
  int16_t offset = 0;
  int draws = 0;
  for (; draws < kMostDraws; ++draws) {
    offset = static_cast<int16_t>(Rand_range(static_cast<uint16_t>(span)));
    if (left + offset - x != 0) break;
  }
  // Every draw hit the launcher's own position, so there is nowhere to go and out is left
  // unwritten.
  if (draws == kMostDraws) return false;
  const int distance = left + offset - x;
  // Avoids a tiny move to the left by going all the way to the left end. With the range 100 to 200
  // and x 210, a draw of 98 is only 12 px away and becomes 0, so the target is 100.
  if (distance < 0 && distance >= -15) {
    offset = 0;
  } else if (distance > 0 && distance <= 15) {
    const int16_t old = offset;
    offset = static_cast<int16_t>(old + 16);
    if (left + old + 16 > right) offset = static_cast<int16_t>(right - (left + old + 16));
  }
  *out = offset;
  return true;
}

// ---- the tasks ----

void Tk252_00_Task(TASK* t) { start(t, 0); }
void Tk252_45_Task(TASK* t) { start(t, 1); }
void Tk252_00n45_Task(TASK* t) { start(t, 2); }
void Tk252_Search_Task(TASK* t) { start(t, 3); }

void Tk252_Missile_Wait_Efe_Task(TASK* t) {
  const TK252_EFFECT_WORK* e = Task_work<TK252_EFFECT_WORK>(t);
  Obj_copy_attr(t->parent, t);
  Obj_at_parent(t, 0, 0);
  Obj_set(t, 24);
  // Four animations for the flat rack, then four for the raised one: tube 2 raised gives 229 + 4 +
  // 2 = 235.
  Anime_set(t, 229u + (e->raised ? 4u : 0u) + (e->tube & 3u), 256);
  Enemy_priority(t, 0x1001);
  Pal_set(t, 157, 0);
  Enemy_se(151);
  Task_enter(t, glowStep);
}

void Tk252_Missile_Shot_Efe_Task(TASK* t) {
  const TK252_EFFECT_WORK* e = Task_work<TK252_EFFECT_WORK>(t);
  const int8_t* at = kFlashPoint[e->raised ? 1 : 0][e->tube & 3];
  Obj_copy_attr(t->parent, t);
  Obj_at_parent(t, static_cast<int16_t>(flipped(t->parent) ? -at[0] : at[0]), at[1]);
  Obj_set(t, 24);
  Anime_set(t, e->raised ? 228 : 227, 256);
  Enemy_priority(t, 0xE0F0);
  Pal_set(t, 157, 0);
  Task_enter(t, flashStep);
}

void Tk252_Missile_Task(TASK* t) {
  TASK_POS& p = *t->posLink;
  t->drawFlags &= static_cast<uint8_t>(~kFlipX);
  Hit_no_score(t);
  t->drawFlags |= kDig;
  // Saved first, because Polar_vel writes its result over the same field.
  const int32_t speed = p.vx;
  Polar_vel(speed, t->message[0], &p.vx, &p.vy);
  t->hitDef = &kMissileBox;
  Enemy_priority(t, 0xE0EF);
  Pal_set(t, 156, 0);
  Obj_set(t, 22);
  Anime_set(t, 108, 256);
  t->hitPoints = static_cast<int16_t>(Level_value(t, kTk252MissileHpLevel));
  // Headings have 64 steps to a turn, so the angle is divided by four: 96 becomes 24.
  Task_work<TK252_MISSILE_WORK>(t)->heading = static_cast<uint8_t>(t->message[0] >> 2);
  Enemy_enter(t, missileStep);
}

namespace {
constexpr EnemyKind kKinds[] = {{0x47, 100, Tk252_00_Task},
                                {0x48, 101, Tk252_45_Task},
                                {0x49, 102, Tk252_00n45_Task},
                                {0x4a, 103, Tk252_Search_Task}};
}  // namespace

void Tk252_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls); }

}  // namespace later_enemy
