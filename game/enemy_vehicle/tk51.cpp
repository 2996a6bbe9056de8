// The turret tanks: both bodies' states, the turret's commands, its shells and smoke.
#include "game/enemy_vehicle/tk51.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

// Runs each turret tank as two state machines, one for the body and one for the turret that is its
// child task. A body state is a setup function that installs a step with Enemy_then; the step
// picks its successor with Enemy_next, and a living state's step ends in checks(). The two halves
// meet in the body's TK51_WORK through Tk51_link: the body writes a command, the turret acts when
// the number changes and answers through ack, which send() has cleared. Type A waits for that
// answer after aiming and after returning, while type B goes by its own timers. Shells fly alone
// once launched.
Tk51_link::Tk51_link(TASK* body) : work_(Task_work<TK51_WORK>(body)) {}

namespace {

constexpr uint16_t kBodyPriority = 0x8800;
constexpr uint16_t kSmokePriority = 0xE0ED;
constexpr uint16_t kShellPriority = 0xE0EF;
constexpr uint16_t kThrownPriority = 0x1001;
constexpr uint16_t kSmokeBank = 23, kShellBank = 22;
// Picked by the colour's low two bits, so the body and its turret have to be given the same colour
// to match.
constexpr uint16_t kPalettes[4] = {555, 839, 555, 555};
constexpr uint16_t kFlashPalette = 774, kSmokePalette = 5153, kShellPalette = 5211;
constexpr uint8_t kMirrored = 0x01, kDig = 0x08;
constexpr uint8_t kWall = 0x01, kKilled = 0x80;
constexpr int16_t kSeFire = 77;   // "SE_B4_TCAN2"
constexpr int16_t kSeBlast = 64;  // "SE_B4_EXP5"
constexpr int16_t kShellId = 0xE8;
constexpr int32_t kThrownVx = -0x4444, kThrownVy = 0x66666, kThrownGravity = -0x6D3A;

// Animations of bank 78.
enum : uint32_t {
  kAnimDriveWith = 3,
  kAnimDriveAgainst = 6,
  kAnimStand = 9,
  kAnimBrakeAgainst = 12,
  kAnimBrakeWith = 15,
  kAnimStartWith = 18,
  kAnimStartAgainst = 21,
  kAnimShot = 25,
  kAnimDeath = 37,
  kAnimTurret = 47,  // + the index
  kAnimTurretHit = 98,
  kAnimTurretLower = 102,
};

const HIT_DEF kBodyBox{2, 2, nullptr, 0, 0, {-24, 0, 48, 36}, nullptr};
const RIDE_BOX kRide{1, 24, {-24, -4, 48, 36}};
// With and against the facing, for the players' side and (0x3c) every side.
const ATTACK_DEF kRams[4] = {
    {{-24, 0, 24, 16}, 4, 28, 1, 16, nullptr},
    {{0, 0, 24, 16}, 4, 28, 1, 16, nullptr},
    {{-24, 0, 24, 16}, 4, 28, 7, 16, nullptr},
    {{0, 0, 24, 16}, 4, 28, 7, 16, nullptr},
};
const ATTACK_DEF kShellAttack{{-4, 0, 8, 8}, 12, 28, 1, 16, nullptr};
const int16_t kBodyOut[4] = {-48, -96, 96, 192};
const int16_t kShellOut[4] = {-8, -8, 16, 16};

// Rows are patterns and columns are 32-pixel bands of vertical distance; the window narrows as the
// player gets higher or lower.
constexpr int16_t kWindows[3][5] = {
    {112, 96, 80, 64, 32},
    {160, 144, 128, 112, 48},
    {208, 192, 176, 144, 64},
};
// For targets above, by horizontal distance in 16-pixel columns: column 0 is 256 or more pixels to
// the left, 16 straight over and 32 the far right.
constexpr uint8_t kAimHigh[33] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 6, 5, 5, 5, 4, 4,
                                  4, 3, 3, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The same columns for targets below. The indices climb from 8 through 12 and then jump to 0,
// because 0 follows 15 on the circle.
constexpr uint8_t kAimLow[33] = {8,  8,  8,  8,  8,  8,  8,  8, 8, 9, 9, 10, 11, 11, 11, 12, 12,
                                 12, 13, 13, 13, 14, 14, 14, 0, 0, 0, 0, 0,  0,  0,  0,  0};
constexpr Tk51_offset kMuzzle[9] = {{36, 36},  {32, 48},  {20, 56},  {12, 58}, {0, 60},
                                    {-12, 58}, {-20, 56}, {-32, 48}, {-36, 36}};
// Each entry is vx, gravity, vy in 1/256 pixel. Row 0, index 4 rises at 1321/256, about 5.2 pixels
// a frame, and loses 86/256 a frame, so it is back at its launch height after about 31 frames.
constexpr Tk51_launch kLaunch[3][9] = {
    {{819, -19, 137},
     {614, -35, 373},
     {512, -44, 519},
     {409, -71, 1041},
     {-51, -86, 1321},
     {-256, -71, 1041},
     {-320, -44, 519},
     {-384, -35, 373},
     {-512, -19, 137}},
    {{1228, -19, 205},
     {921, -35, 559},
     {768, -44, 778},
     {614, -71, 1562},
     {-76, -86, 1982},
     {-384, -71, 1562},
     {-480, -44, 778},
     {-576, -35, 559},
     {-768, -19, 205}},
    {{2048, -19, 342},
     {1536, -35, 933},
     {1280, -44, 1298},
     {1024, -71, 2604},
     {-128, -86, 3303},
     {-640, -71, 2604},
     {-800, -44, 1298},
     {-960, -35, 933},
     {-1280, -19, 342}},
};

// Indices 9-15 take the rows of 7-1.
uint8_t folded(uint8_t index) {
  // Masking first lets any byte in; 9 becomes 7 and 15 becomes 1, so the result stays within the
  // nine entries of the muzzle and launch tables.
  index &= 15;
  return index > 8 ? static_cast<uint8_t>(16 - index) : index;
}

TK51_WORK* work(TASK* t) { return Task_work<TK51_WORK>(t); }
T51_TOP_WORK* top(TASK* t) { return Task_work<T51_TOP_WORK>(t); }

// The art faces left, so the mirror flag means facing right. Facing is fixed at the start, while
// the driving direction in kTk51Right changes.
bool facesRight(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
bool drivesRight(TASK* t) { return (work(t)->flags & kTk51Right) != 0; }
bool withFacing(TASK* t) { return facesRight(t) == drivesRight(t); }
bool typeB(TASK* t) { return (work(t)->flags & kTk51TypeB) != 0; }
void reverse(TASK* t) { work(t)->flags ^= kTk51Right; }
TASK* target(TASK* t) { return Enemy_linked(work(t)->target); }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
int16_t px(const TASK* t) { return Int16of(t->posLink->absX); }
int16_t py(const TASK* t) { return Int16of(t->posLink->absY); }

// The body's turret: the child the body made first.
TASK* turretOf(TASK* body) {
  // A task's descendants follow it in the list with a greater depth, so the walk ends at the first
  // task that is no deeper than the body.
  for (TASK* c = body->next; c && c->depth > body->depth; c = c->next)
    if (c->parent == body && c->step != Task_idle && c->name && std::strcmp(c->name, "T51_Top_Task") == 0) return c;
  return nullptr;
}

void bodyFields(TASK* t, std::string& out) {
  const TK51_WORK* w = work(t);
  const TASK* turret = turretOf(t);
  char text[48];
  std::snprintf(text, sizeof text, " cmd %u ack %u ix %d", w->command, w->ack,
                turret ? top(const_cast<TASK*>(turret))->index : -1);
  out.append(text);
}
void turretFields(TASK* t, std::string& out) {
  const T51_TOP_WORK* w = top(t);
  char text[48];
  std::snprintf(text, sizeof text, " cmd %u ack %u ix %u", w->seen, w->ackCopy, w->index);
  out.append(text);
}
const EnemyFamily kBodyFamily{true, bodyFields};
const EnemyFamily kTurretFamily{false, turretFields};

// ---- the body's shared steps ----

// At most once a frame: standing still on the map, falling in the air; a
// driving tank keeps to level ground.
void physics(TASK* t, bool driving) {
  TK51_WORK* w = work(t);
  // The low byte of the frame counter is enough to tell this frame from the one before. It keeps a
  // second physics call in one frame from moving the tank twice.
  const uint8_t stamp = static_cast<uint8_t>(Frame_counter);
  if (w->stamp == stamp) return;
  w->stamp = stamp;
  TASK_POS& p = *t->posLink;
  if (driving) {
    if (Task_on_ground(t)) {
      Obj_move_flat(t);
    } else {
      Obj_move_gravity(t);
      // A tank that lands while driving loses its falling speed at once; groundSpeed is left
      // alone, so it drives on.
      if (Task_on_ground(t)) p.vx = p.vy = 0;
    }
    return;
  }
  Obj_map_check(t);
  if (Task_on_ground(t)) {
    p.vx = p.vy = 0;
  } else {
    // Caps the fall at 2 pixels a frame before this frame's gravity step is taken.
    if (p.vy < -Px(2)) p.vy = -Px(2);
    Obj_move_gravity(t);
  }
}

bool wall(const TASK* t) { return (t->drawFlags2 & kWall) != 0; }

void Tk51_dying(TASK* t);
void Tk51_gone(TASK* t);

// Type B keeps a target that is a player in play, else takes the one player
// within 32 pixels, else the nearer.
void retarget(TASK* t) {
  // This runs every frame from checks(), so a target that is out of play is replaced within a
  // frame, while one still in play is kept even if the other player is nearer.
  TK51_WORK* w = work(t);
  uint8_t index = 0;
  TASK* now = target(t);
  if (now && Player_index_of(now, &index)) return;
  TASK* only = nullptr;
  int near = 0;
  for (int n = 0; n < 2; ++n) {
    TASK* p = nullptr;
    if (Player_in_play(n, &p) && std::abs(px(p) - px(t)) <= 32) {
      only = p;
      ++near;
    }
  }
  // With both players within 32 pixels, or neither, the choice goes to Player_target instead.
  if (near == 1) {
    w->target = Task_ref(only);
    return;
  }
  TASK* p = nullptr;
  // Player_target reports success with 0; without a player the reference becomes kNoTask, which
  // the readers of the target test for.
  w->target = Player_target(t, &p) == 0 ? Task_ref(p) : kNoTask;
}

// The end of every living state's frame.
void checks(TASK* t) {
  // Called last in a step, so that its requests for dying or leaving come after the state's own
  // choice of a successor.
  TK51_WORK* w = work(t);
  if (Task_on_ground(t))
    w->airTimer = 5;
  else if (w->airTimer > 0)
    --w->airTimer;
  // Cleared before the hit test, so the flag stands for one frame's hit; the turret reads it to
  // choose its hit animation.
  w->flags &= static_cast<uint8_t>(~kTk51Hit);
  if (Hit_regist(t)) {
    t->hitStrength = 0;
    w->flags |= kTk51Hit;
  }
  if (typeB(t)) retarget(t);
  if (t->drawFlags2 & kKilled) Enemy_next(t, Tk51_dying);
  if (Screen_out_dir(t, kBodyOut) || Screen_x(t) < View_left() - 128) Enemy_next(t, Tk51_gone);
}

void send(TASK* t, uint8_t command) { Tk51_link(t).send(command); }
bool answered(TASK* t) { return Tk51_link(t).answered(); }

bool insideEdges(TASK* t) {
  const int16_t sx = Screen_x(t);
  return sx >= View_left() + 32 && sx <= View_right() - 32;
}

// Type A: once the countdown has run out, the nearer player in the window.
bool fireTestA(TASK* t) {
  TK51_WORK* w = work(t);
  // The count runs only while a state calls this test, that is while stopped or driving. Once it
  // has run out it is put back to 0, so each later frame tries again until a player is in the
  // window.
  if (--w->fireCountdown > 0) return false;
  w->fireCountdown = 0;
  if (!insideEdges(t)) return false;
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) return false;
  return std::abs(px(p) - px(t)) <= Tk51_window(w->pattern, static_cast<int16_t>(std::abs(py(p) - py(t))));
}

// Type B: the target within 8 pixels of its x (and, kTk51Below, above it).
bool fireTestB(TASK* t) {
  TK51_WORK* w = work(t);
  // Unlike type A's test this one doesn't count down; the drive and stop steps do that before they
  // call it.
  if (w->fireCountdown > 0 || !insideEdges(t)) return false;
  TASK* p = target(t);
  if (!p || std::abs(px(p) - px(t)) > 8) return false;
  return !(w->flags & kTk51Below) || py(p) > py(t);
}

void driveSetup(TASK* t) {
  TK51_WORK* w = work(t);
  // Speed is stored without a sign, and the direction bit gives the sign. Any change of direction
  // while driving therefore needs this setup again.
  t->groundSpeed = drivesRight(t) ? w->speed : -w->speed;
  // Gives 1 to 4, with 0 left to mean no ram. Driving against the facing with kTk51RamAll set
  // gives 1 + 1 + 2 = 4, which ram() turns into kRams[3], the box behind the tank that hits every
  // side.
  w->ram = 1u + (withFacing(t) ? 0u : 1u) + ((w->flags & kTk51RamAll) ? 2u : 0u);
  Anime_set(t, withFacing(t) ? kAnimDriveWith : kAnimDriveAgainst, 256);
}

void ram(TASK* t) {
  const uint32_t r = work(t)->ram;
  if (r >= 1 && r <= 4) Enemy_attack(t, &kRams[r - 1]);
}

// Driving past the margin of the side it drives to.
bool atEdge(TASK* t) {
  const int16_t sx = Screen_x(t);
  return drivesRight(t) ? sx > View_right() - 128 : sx < View_left() + 48;
}

// ---- type A ----

void Tk51_start(TASK* t);
void Tk51_drive(TASK* t);
void Tk51_brake(TASK* t);
void Tk51_fire(TASK* t);
void Tk51_shot(TASK* t);
void Tk51_volley_end(TASK* t);

void stopStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, false);
  Anime_exec(t);
  // The order of the tests matters: on class 3 ground the timer is not touched, and a timer
  // already at 0 is not counted again. A parked tank therefore runs its timer out once and then
  // only waits to fire.
  if (!Obj_ground_class3(t) && w->timer > 0 && --w->timer <= 0 && !(w->flags & kTk51Parked)) Enemy_next(t, Tk51_start);
  if (fireTestA(t)) Enemy_next(t, Tk51_fire);
  checks(t);
}
void Tk51_stop(TASK* t) {
  Obj_stop(t);
  send(t, kT51Rest);
  work(t)->timer = static_cast<int16_t>(level(t, kTk51aStopLevel));
  Anime_set(t, kAnimStand, 256);
  Enemy_then(t, stopStep);
}

void startStep(TASK* t) {
  physics(t, false);
  if (Anime_exec(t)) Enemy_next(t, Tk51_drive);
  // A wall found before the tank has moved off turns it round, and it goes through brake and stop
  // before it starts the other way.
  if (wall(t)) {
    reverse(t);
    Enemy_next(t, Tk51_brake);
  }
  checks(t);
}
void Tk51_start(TASK* t) {
  send(t, kT51Rest);
  Anime_set(t, withFacing(t) ? kAnimStartWith : kAnimStartAgainst, 256);
  Enemy_then(t, startStep);
}

void driveStep(TASK* t) {
  physics(t, true);
  Anime_exec(t);
  // Only the direction bit changes here. The tank brakes and stops, and the next start drives it
  // the other way.
  if (wall(t) || atEdge(t)) {
    reverse(t);
    Enemy_next(t, Tk51_brake);
  }
  // A driving tank doesn't fire at once. It brakes to a stop, and stopStep repeats the test, which
  // passes there only if a player is still in the window.
  if (fireTestA(t)) Enemy_next(t, Tk51_brake);
  ram(t);
  checks(t);
}
void Tk51_drive(TASK* t) {
  driveSetup(t);
  Enemy_then(t, driveStep);
}

void brakeStep(TASK* t) {
  physics(t, false);
  if (Anime_exec(t)) Enemy_next(t, Tk51_stop);
  checks(t);
}
void Tk51_brake(TASK* t) {
  Obj_stop(t);
  send(t, kT51Rest);
  Anime_set(t, withFacing(t) ? kAnimBrakeWith : kAnimBrakeAgainst, 256);
  Enemy_then(t, brakeStep);
}

void fireStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, false);
  Anime_exec(t);
  // send() cleared the answer when the state began, so a set one here means that the turret has
  // come to its target since then.
  if (answered(t)) {
    w->count = static_cast<uint8_t>(level(t, kTk51aShotsLevel));
    Enemy_next(t, Tk51_shot);
  }
  checks(t);
}
void Tk51_fire(TASK* t) {
  TK51_WORK* w = work(t);
  Obj_stop(t);
  TASK* p = nullptr;
  // The target has to be stored before the aim command, because the turret reads it from the
  // body's work to find its angle.
  w->target = Player_target(t, &p) == 0 ? Task_ref(p) : kNoTask;
  send(t, kT51Aim);
  Anime_set(t, kAnimStand, 256);
  Enemy_then(t, fireStep);
}

// A shot's command: 2 and 3 in turn, so that each is a new one.
void shotCommand(TASK* t) {
  // The turret acts only on a changed command number, and type B sends nothing between two shots
  // of a volley. Repeating the same number would fire once only.
  TK51_WORK* w = work(t);
  send(t, w->shotSide ? kT51FireToo : kT51Fire);
  // Flips between 0 and 255, so the first shot of a new tank is kT51Fire and the second
  // kT51FireToo.
  w->shotSide = static_cast<uint8_t>(~w->shotSide);
}

void shotStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, false);
  Anime_exec(t);
  // When the firing animation is over the turret goes back to tracking until the next shot. The
  // command test is needed because the tracking turret answers too, and sending again would
  // restart its count.
  if (answered(t) && w->command != kT51Follow) send(t, kT51Follow);
  if (--w->timer <= 0) {
    // The count includes the shot being fired: 3 gives three shots. A count of 0 still gives one,
    // since the first is fired before the test.
    if (w->count > 1) {
      --w->count;
      Enemy_next(t, Tk51_shot);
    } else {
      Enemy_next(t, Tk51_volley_end);
    }
  }
  checks(t);
}
void Tk51_shot(TASK* t) {
  shotCommand(t);
  work(t)->timer = static_cast<int16_t>(level(t, kTk51aIntervalLevel));
  Anime_set(t, kAnimShot, 256);
  Enemy_then(t, shotStep);
}

// 0x3d never drives, so its volley ends where it stands.
void volleyEndStep(TASK* t) {
  physics(t, false);
  Anime_exec(t);
  if (answered(t)) {
    if (work(t)->flags & kTk51Parked)
      Enemy_next(t, Tk51_stop);
    else
      Enemy_next(t, Tk51_start);
  }
  checks(t);
}
void Tk51_volley_end(TASK* t) {
  send(t, kT51Return);
  // Set as the volley ends. It starts to run only in the next stop or drive, as this state doesn't
  // call the fire test.
  work(t)->fireCountdown = static_cast<int16_t>(level(t, kTk51aFireLevel) + 30);
  Anime_set(t, kAnimStand, 256);
  Enemy_then(t, volleyEndStep);
}

// 0x3e: it stands for ever.
void stillStep(TASK* t) {
  physics(t, false);
  Anime_exec(t);
  checks(t);
}
void Tk51_still(TASK* t) {
  Obj_stop(t);
  Anime_set(t, kAnimStand, 256);
  Enemy_then(t, stillStep);
}

// ---- type B ----

void Tk51b_stop(TASK* t);
void Tk51b_fire(TASK* t);
void Tk51b_shot(TASK* t);

void headForTarget(TASK* t) {
  TK51_WORK* w = work(t);
  // With no target, or one at exactly the same x, the tank keeps the direction it had.
  if (TASK* p = target(t)) {
    if (px(p) > px(t))
      w->flags |= kTk51Right;
    else if (px(p) < px(t))
      w->flags &= static_cast<uint8_t>(~kTk51Right);
  }
}

void bDriveStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, true);
  Anime_exec(t);
  // Counted before fireTestB, so a shot can come in the same frame that the count reaches 0.
  --w->fireCountdown;
  TASK* p = target(t);
  if (wall(t) || atEdge(t)) {
    reverse(t);
    // The turn takes effect only if the target agrees: Tk51b_drive calls headForTarget first,
    // which can set the direction again.
    Enemy_next(t, Tk51b_stop);
  } else if (p && std::abs(px(p) - px(t)) <= 8 && (px(p) >= px(t)) == drivesRight(t)) {
    // Over the target: kTk51Below runs on past it, the others stop there.
    if (w->flags & kTk51Below) {
      reverse(t);
      // Needed because groundSpeed, the ram box and the animation were all set for the old
      // direction.
      driveSetup(t);
    } else {
      Enemy_next(t, Tk51b_stop);
    }
  }
  if (fireTestB(t)) Enemy_next(t, Tk51b_fire);
  ram(t);
  checks(t);
}
void Tk51b_drive(TASK* t) {
  headForTarget(t);
  driveSetup(t);
  Enemy_then(t, bDriveStep);
}

void bStopStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, false);
  Anime_exec(t);
  --w->fireCountdown;
  if (--w->timer <= 0) Enemy_next(t, Tk51b_drive);
  if (fireTestB(t)) Enemy_next(t, Tk51b_fire);
  checks(t);
}
void Tk51b_stop(TASK* t) {
  TK51_WORK* w = work(t);
  Obj_stop(t);
  send(t, kT51Rest);
  w->timer = static_cast<int16_t>(level(t, kTk51bStopLevel));
  // True at the 4th, 8th and later multiples of four, and the byte's wrap at 256 keeps that beat.
  // It is the way a target still in play can be exchanged for the other player.
  if ((++w->stops & 3) == 0) {
    TASK* p = nullptr;
    w->target = Player_target(t, &p) == 0 ? Task_ref(p) : kNoTask;
  }
  Anime_set(t, kAnimStand, 256);
  Enemy_then(t, bStopStep);
}

void bFireStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, false);
  Anime_exec(t);
  if (--w->timer <= 0) Enemy_next(t, Tk51b_shot);
  checks(t);
}
void Tk51b_fire(TASK* t) {
  TK51_WORK* w = work(t);
  Obj_stop(t);
  w->count = static_cast<uint8_t>(level(t, kTk51bShotsLevel));
  // Without kTk51Below the first shot leaves at once; with it the tank stands for a delay first.
  if (!(w->flags & kTk51Below)) return Enemy_enter(t, Tk51b_shot);
  w->timer = static_cast<int16_t>(level(t, kTk51bDelayLevel));
  Anime_set(t, kAnimStand, 256);
  Enemy_then(t, bFireStep);
}

void bShotStep(TASK* t) {
  TK51_WORK* w = work(t);
  physics(t, false);
  Anime_exec(t);
  // Only the timer paces type B's shots. Its turret is already at its firing angle, so there is no
  // answer to wait for.
  if (--w->timer <= 0) {
    if (w->count > 1) {
      --w->count;
      Enemy_next(t, Tk51b_shot);
    } else {
      w->fireCountdown = static_cast<int16_t>(level(t, kTk51bFireLevel));
      Enemy_next(t, Tk51b_stop);
    }
  }
  checks(t);
}
void Tk51b_shot(TASK* t) {
  Obj_stop(t);
  shotCommand(t);
  work(t)->timer = static_cast<int16_t>(level(t, kTk51bIntervalLevel));
  Anime_set(t, kAnimShot, 256);
  Enemy_then(t, bShotStep);
}

// ---- the end ----

void goneStep(TASK* t) {
  if (--work(t)->timer <= 0) Task_exit(t);
}
void Tk51_gone(TASK* t) {
  t->hitDef = nullptr;
  // The body stays 60 more frames without hit box or ride box before its task ends. The turret is
  // its child, and has this time to fly off and burst.
  work(t)->timer = 60;
  Ride_regist(t, nullptr);
  Spawn_group_leave(t);
  // After Tk51_dying this repeats a command the turret has already taken and changes nothing; for
  // a tank that left the screen it is the first.
  send(t, kT51Thrown);
  Enemy_then(t, goneStep);
}

void dyingStep(TASK* t) {
  physics(t, false);
  if (Anime_exec(t)) {
    TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB5X7"), 48, "EFECT_BOMB5X7");
    if (b != &DummyTask) Obj_set_child(t, b, 0, 0);
    Enemy_next(t, Tk51_gone);
  }
}
void Tk51_dying(TASK* t) {
  t->flashCount = 0;
  Spawn_group_leave(t);
  send(t, kT51Thrown);
  Ride_regist(t, nullptr);
  Anime_set(t, kAnimDeath, 256);
  Enemy_then(t, dyingStep);
}

// ---- the start ----

void bodyStart(TASK* t, uint8_t flags) {
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  // The spawn words lie in the same memory as TK51_WORK, so they must be read before the memset
  // wipes them.
  const int16_t pattern = words[0], facing = words[1], colour = words[2];
  std::memset(t->work, 0, sizeof(TK51_WORK));
  TK51_WORK* w = work(t);
  Obj_set(t, kTankBank);
  w->pattern = static_cast<uint8_t>(pattern);
  w->colour = static_cast<uint8_t>(colour & 3);
  w->flags = flags;
  if (facing == 0) {
    t->drawFlags |= kMirrored;
    w->flags |= kTk51Right;
  }
  w->drawFlags = t->drawFlags;
  w->target = kNoTask;
  // Any value but this frame's would do; it lets the first physics call run even in the frame the
  // tank is made.
  w->stamp = static_cast<uint8_t>(Frame_counter - 1);
  Obj_drop_ground(t);
  Pal_set(t, kPalettes[w->colour], 0);
  Pal_flash(t, kFlashPalette);
  Enemy_priority(t, kBodyPriority);
  Ride_regist(t, &kRide);
  t->hitDef = &kBodyBox;
  TASK* turret = Task_make(t, T51_Top_Task, 32, "T51_Top_Task");
  // The turret's own task reads pattern, flags and colour when it first runs, so they are filled
  // in here. Its flags are a copy from the start: later changes such as the driving direction or a
  // hit don't reach it.
  T51_TOP_WORK* tw = top(turret);
  tw->pattern = w->pattern;
  tw->flags = w->flags;
  tw->colour = w->colour;
  const bool b = (flags & kTk51TypeB) != 0;
  t->hitPoints = static_cast<int16_t>(level(t, b ? kTk51bHitPointsLevel : kTk51aHitPointsLevel));
  w->speed = level(t, b ? kTk51bSpeedLevel : kTk51aSpeedLevel) * 256;
  w->fireCountdown = static_cast<int16_t>(level(t, b ? kTk51bFireLevel : kTk51aFireLevel));
  w->airTimer = 5;
  Enemy_family_set(t, &kBodyFamily);
}

// ---- the turret ----

void T51_rest(TASK* t);
void T51_aim(TASK* t);
void T51_follow(TASK* t);
void T51_fire(TASK* t);
void T51_return(TASK* t);
void T51_lower(TASK* t);
void T51_thrown(TASK* t);

void showIndex(TASK* t) {
  T51_TOP_WORK* w = top(t);
  const Tk51_offset m = Tk51_muzzle(w->index);
  w->ox = m.x;
  w->oy = m.y;
  Anime_set(t, kAnimTurret + (w->index & 15), 256);
}

// A new command runs its routine at once; nothing else of the old one runs.
bool commandCheck(TASK* t) {
  T51_TOP_WORK* w = top(t);
  const uint8_t command = Tk51_link(t->parent).command();
  // Comparing with the last command taken makes each one run once, however many frames it stays in
  // the body's work.
  if (command == w->seen) return false;
  w->seen = command;
  // Type B's turret doesn't aim: aim, return and follow all lead to rest, which puts it back to
  // its fixed index.
  const bool b = (w->flags & kTk51TypeB) != 0;
  switch (command) {
    case kT51Fire:
    case kT51FireToo: Enemy_enter(t, T51_fire); break;
    case kT51Lower: Enemy_enter(t, T51_lower); break;
    case kT51Thrown: Enemy_enter(t, T51_thrown); break;
    case kT51Aim: b ? Enemy_enter(t, T51_rest) : Enemy_enter(t, T51_aim); break;
    case kT51Return: b ? Enemy_enter(t, T51_rest) : Enemy_enter(t, T51_return); break;
    case kT51Follow: b ? Enemy_enter(t, T51_rest) : Enemy_enter(t, T51_follow); break;
    default: Enemy_enter(t, T51_rest); break;
  }
  return true;
}

// On the body, with its flip and flash; drawn just behind it while the
// barrel points forward or down.
void follow(TASK* t) {
  TASK* body = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  T51_TOP_WORK* w = top(t);
  w->ackCopy = Task_work<TK51_WORK>(body)->ack;
  Obj_flip_parent(t);
  t->posLink->x = t->posLink->y = 0;
  Pos_update(t);
  const uint8_t i = w->index & 15;
  const int16_t behind = (i == 0 || i >= 8) ? 1 : 0;
  // Set from the body's priority again each frame, so a change of the body's priority carries over
  // to the turret.
  t->basePriority = static_cast<uint16_t>(body->drawPriority - behind);
  t->drawPriority = static_cast<int16_t>(body->drawPriority - behind);
  Pal_flash_step(t);
}

// The hit animation for the frames the body is hit, else the index's.
void drawTurret(TASK* t) {
  const bool hit = Tk51_link(t->parent).hit();
  const bool showing = t->anime.number == kAnimTurretHit;
  if (hit && !showing) Anime_set(t, kAnimTurretHit, 256);
  if (!hit && showing) showIndex(t);
  Anime_exec(t);
}

void restStep(TASK* t) {
  if (commandCheck(t)) return;
  follow(t);
  drawTurret(t);
}
void T51_rest(TASK* t) {
  T51_TOP_WORK* w = top(t);
  // Index 8 is straight ahead in the turret's own frame. Types with a fixed angle rest at 4 or 12,
  // which mirroring leaves unchanged.
  if (w->flags & kTk51TypeB)
    w->index = (w->flags & kTk51Spare) ? 4 : 12;
  else
    w->index = 8;
  showIndex(t);
  Enemy_then(t, restStep);
}

// The index the turret turns to: the aim table's for the body's target.
uint8_t goal(TASK* t) {
  T51_TOP_WORK* w = top(t);
  TASK* p = Enemy_linked(Task_work<TK51_WORK>(t->parent)->target);
  // With no target the present index is the goal, so aimStep answers at once and the body isn't
  // left waiting.
  if (!p) return w->index;
  const int16_t dx = static_cast<int16_t>(px(p) - px(t)), dy = static_cast<int16_t>(py(p) - py(t));
  if (w->flags & 0x08) {
    const int16_t d = static_cast<int16_t>(std::abs(dx));
    w->pattern = d < 112 ? 0 : d < 176 ? 1 : 2;
  }
  const uint8_t world = Tk51_aim_index(dx, dy);
  // A target at world index 3 is index 8 - 3 = 5 for a turret facing right.
  return facesRight(t) ? Tk51_mirror(world) : world;
}

void aimStep(TASK* t) {
  T51_TOP_WORK* w = top(t);
  Tk51_link link(t->parent);
  // The answer is withdrawn at each step and given again only on target, so it drops when the
  // player moves to another angle.
  link.answer(false);
  const uint8_t g = goal(t);
  if (w->index == g) {
    link.answer(true);
    w->slowAim = 1;
    return;
  }
  // Steps by number and doesn't wrap: from 1 to 14 the barrel goes up through 8, not back past 0.
  w->index = static_cast<uint8_t>(g > w->index ? w->index + 1 : w->index - 1);
  showIndex(t);
}

void aimingStep(TASK* t) {
  T51_TOP_WORK* w = top(t);
  if (commandCheck(t)) return;
  follow(t);
  // Every 4th frame while seeking, every 64th once it has been on target. From 8 to 5 it turns on
  // frames 4, 8 and 12 and answers on frame 16.
  w->aimCounter = static_cast<uint8_t>((w->aimCounter + 1) & (w->slowAim ? 63 : 3));
  if (w->aimCounter == 0) aimStep(t);
  drawTurret(t);
}
void T51_aim(TASK* t) {
  T51_TOP_WORK* w = top(t);
  w->slowAim = 0;
  w->aimCounter = 0;
  Enemy_then(t, aimingStep);
}
void T51_follow(TASK* t) {
  // slowAim is kept, so between shots the turret corrects itself only at the slow pace; T51_aim is
  // what makes it quick again.
  top(t)->aimCounter = 0;
  Enemy_then(t, aimingStep);
}

void returnStep(TASK* t) {
  T51_TOP_WORK* w = top(t);
  if (commandCheck(t)) return;
  follow(t);
  w->aimCounter = static_cast<uint8_t>((w->aimCounter + 1) & 3);
  if (w->aimCounter == 0) {
    // The answer comes one step after the barrel reaches 8, and volleyEndStep waits for it before
    // the tank moves.
    if (w->index == 8) {
      Tk51_link(t->parent).answer(true);
    } else {
      w->index = static_cast<uint8_t>(w->index < 8 ? w->index + 1 : w->index - 1);
      showIndex(t);
    }
  }
  drawTurret(t);
}
void T51_return(TASK* t) {
  top(t)->aimCounter = 0;
  Enemy_then(t, returnStep);
}

void fireRoutineStep(TASK* t) {
  if (commandCheck(t)) return;
  follow(t);
  if (Anime_exec(t)) Tk51_link(t->parent).answer(true);
}
void T51_fire(TASK* t) {
  T51_TOP_WORK* w = top(t);
  follow(t);
  Enemy_se(kSeFire);
  showIndex(t);
  // The shell needs the angle on the screen, so the mirroring of a turret facing right is undone
  // here; Tk51_mirror is its own inverse.
  const uint8_t world = facesRight(t) ? Tk51_mirror(w->index) : w->index;
  TASK* smoke = Task_make(t, T51_Canonsmk_Task, 32, "T51_Canonsmk_Task");
  Obj_copy_attr(t, smoke);
  Obj_at_parent(smoke, static_cast<int16_t>(facesRight(t) ? -w->ox : w->ox), w->oy);
  // The smoke is the turret's child and ends with it, but the shell hangs under Object_Parent and
  // flies on if the tank is destroyed.
  TASK* shell = Task_make_child(&Object_Parent, T51_Canon_Task, 32, "T51_Canon_Task");
  Obj_set_child(t, shell, w->ox, w->oy);
  T51_CANON_WORK* s = Task_work<T51_CANON_WORK>(shell);
  s->index = world;
  s->pattern = w->pattern;
  Enemy_then(t, fireRoutineStep);
}

void lowerStep(TASK* t) {
  T51_TOP_WORK* w = top(t);
  if (commandCheck(t)) return;
  follow(t);
  if (w->aimCounter < 255) ++w->aimCounter;
  t->drawPriority = static_cast<int16_t>(t->drawPriority - w->aimCounter);
  Anime_exec(t);
}
void T51_lower(TASK* t) {
  top(t)->aimCounter = 0;
  Anime_set(t, kAnimTurretLower, 256);
  Enemy_then(t, lowerStep);
}

// The thrown turret's and the shell's end: its bank's explosion in place.
void explode(TASK* t) {
  Pal_release(t);
  Enemy_priority(t, kSmokePriority);
  t->hitDef = nullptr;
  // Enemy_effect gives a task routine, and calling it on this task turns the task itself into the
  // explosion, so no new one is made.
  Enemy_effect("EFECT_BOMB3X4")(t);
}

void thrownStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Add32(p.vy, kThrownGravity);
  Anime_exec(t);
  if (Task_on_ground(t) || wall(t)) {
    Enemy_se(kSeBlast);
    return explode(t);
  }
  // One that falls past everything ends quietly.
  if (Screen_out(t, kShellOut)) Task_exit(t);
}
void T51_thrown(TASK* t) {
  // It goes up at 6.4 pixels a frame and loses about 0.43 a frame, so it climbs for 15 frames,
  // about 51 pixels, while drifting slowly left.
  TASK_POS& p = *t->posLink;
  Obj_to_map(t);
  p.vx = kThrownVx;
  p.vy = kThrownVy;
  Enemy_priority(t, kThrownPriority);
  t->flashCount = 0;
  Enemy_then(t, thrownStep);
}

// ---- the smoke and the shell ----

void smokeStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void shellStep(TASK* t) {
  T51_CANON_WORK* w = Task_work<T51_CANON_WORK>(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  if (Task_on_ground(t) || wall(t)) {
    Enemy_se(kSeBlast);
    return explode(t);
  }
  // Speeds are 16.16; the shift keeps four fraction bits and makes them fit 16 bits: 8 pixels a
  // frame becomes 128. Taken before gravity is added, the angle is that of the move just made.
  const uint8_t heading = Atan_get(static_cast<int16_t>(p.vx >> 12), static_cast<int16_t>(p.vy >> 12));
  p.vy = Add32(p.vy, w->gravity);
  Anime_exec(t);
  t->anime.rotation = heading;
  // A hit on a target bursts the shell without the blast sound, which is played only for ground
  // and walls.
  if (Enemy_attack(t, &kShellAttack)) return explode(t);
  if (Screen_out(t, kShellOut)) Task_exit(t);
}

}  // namespace

// ---- the rules ----

uint8_t Tk51_aim_index(int16_t dx, int16_t dy) {
  // Between 8 pixels below and 40 above, the barrel is simply level, to the right or to the left.
  if (dy >= -8 && dy <= 40) return dx > 0 ? 0 : 8;
  // Gives columns 0 to 32. A target 64 to the right and 100 above is (64 + 256) / 16 = column 20,
  // index 3; at 100 below it would be 13. Beyond the level band only the sign of dy counts.
  const int c = (std::clamp<int>(dx, -256, 256) + 256) >> 4;
  return dy > 0 ? kAimHigh[c] : kAimLow[c];
}

int16_t Tk51_window(uint8_t pattern, int16_t dy) {
  const int row = (pattern & 3) == 3 ? 2 : pattern & 3;
  // The distance is capped at 128, so the band is 0 to 4. Pattern 1 with a player 70 pixels higher
  // is band 2, a window of 128 pixels.
  const int band = std::min<int>(std::abs(dy), 128) / 32;
  return kWindows[row][band];
}

Tk51_launch Tk51_launch_row(uint8_t index, uint8_t pattern) {
  // Patterns 2 and 3 share the last row, as they do in Tk51_window, so window and shell speed stay
  // matched.
  const int row = (pattern & 3) >= 2 ? 2 : pattern & 3;
  return kLaunch[row][folded(index)];
}

Tk51_offset Tk51_muzzle(uint8_t index) { return kMuzzle[folded(index)]; }

// ---- the main tasks ----

void Tk51_Task(TASK* t) {
  const uint16_t id = static_cast<uint16_t>(t->objectId);
  bodyStart(t, id == 0x3d ? kTk51Parked : 0);
  if (id == 0x3e) return Enemy_enter(t, Tk51_still);
  Enemy_enter(t, Tk51_stop);
}

void Tk51p_Task(TASK* t) {
  bodyStart(t, kTk51RamAll);
  Enemy_enter(t, Tk51_stop);
}

void Tk51b_Task(TASK* t) {
  uint8_t flags = kTk51TypeB;
  switch (static_cast<uint16_t>(t->objectId)) {
    case 0x3f: flags |= kTk51Spare | kTk51Below; break;
    case 0x40: flags |= kTk51Below; break;
    case 0x41: flags |= kTk51Spare; break;
    default: break;
  }
  bodyStart(t, flags);
  TASK* p = nullptr;
  // Has to follow bodyStart, which sets the target to none, and come before Tk51b_drive, which
  // picks its first direction from it.
  work(t)->target = Player_target(t, &p) == 0 ? Task_ref(p) : kNoTask;
  Enemy_enter(t, Tk51b_drive);
}

void T51_Top_Task(TASK* t) {
  T51_TOP_WORK* w = top(t);
  Obj_set(t, kTankBank);
  Pal_set(t, kPalettes[w->colour & 3], 0);
  Pal_flash(t, kFlashPalette);
  Obj_at_parent(t, 0, 0);
  w->pattern &= 3;
  // Taking the command already in place as seen keeps the turret from treating it as a new one on
  // its first step.
  w->seen = Tk51_link(t->parent).command();
  Enemy_family_set(t, &kTurretFamily);
  Enemy_enter(t, T51_rest);
}

void T51_Canonsmk_Task(TASK* t) {
  Obj_set(t, kSmokeBank);
  Pal_set(t, kSmokePalette, 0);
  Enemy_priority(t, kSmokePriority);
  Anime_set(t, 25, 256);
  Task_enter(t, smokeStep);
}

void T51_Canon_Task(TASK* t) {
  T51_CANON_WORK* w = Task_work<T51_CANON_WORK>(t);
  TASK_POS& p = *t->posLink;
  t->objectId = kShellId;
  Obj_set(t, kShellBank);
  Pal_set(t, kShellPalette, 0);
  const Tk51_launch row = Tk51_launch_row(w->index, w->pattern);
  // The table is in 1/256 pixel and the task's speeds in 16.16, hence the factor 256: 2048 becomes
  // 8 pixels a frame.
  p.vx = row.vx * 256;
  p.vy = row.vy * 256;
  w->gravity = row.gravity * 256;
  const uint8_t i = w->index & 15;
  if (i == 0 || i >= 8) t->drawFlags |= kDig;
  // The direction is already in the sign of vx and in the rotation that shellStep sets, so a
  // mirror flag would turn the picture a second time.
  t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  Enemy_priority(t, kShellPriority);
  Anime_set(t, 53, 256);
  Task_enter(t, shellStep);
}

// ---- registrations ----

namespace {

constexpr EnemyKind kKinds[] = {
    {0x3b, -1, Tk51_Task},  {0x3c, 40, Tk51p_Task}, {0x3d, -1, Tk51_Task},  {0x3e, -1, Tk51_Task},
    {0x3f, -1, Tk51b_Task}, {0x40, -1, Tk51b_Task}, {0x41, -1, Tk51b_Task}, {0x42, -1, Tk51b_Task},
};

}  // namespace

void Tk51_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], nullptr); }

}  // namespace enemy_vehicle
