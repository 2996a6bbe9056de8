// The helicopter gunships and the helicopter line, with their guns, shells and scatter bombs.
#include "game/enemy_vehicle/tk254.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/data/motion_data.h"
#include "game/data/motion_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk250.h"
#include "game/enemy_vehicle/tk51.h"
#include "game/enemy_vehicle/tk61.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

constexpr uint16_t kBodyPriority = 0x8600;
constexpr uint16_t kCrashPriority = 0x8800;
constexpr uint16_t kBulletPriority = 0xE0EF;
constexpr uint16_t kShellPriority = 0x1110;
constexpr uint16_t kBlastPriority = 0x1001;
constexpr uint16_t kEffectBank = 24;
constexpr uint16_t kBulletBank = 22;
// Tested in drawFlags2, while kOnGround has the same value but is tested in drawFlags, so the two
// cannot stand in for each other.
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kOnGround = 0x80;
constexpr uint8_t kDig = 0x08;
constexpr uint8_t kMirrored = 0x01;
// Angles are bytes, 256 to the turn, with y growing upward: 0 points right, 64 up, 128 left and
// 192 down.
constexpr uint8_t kDown = 192;

// Sounds.
constexpr int16_t kSeHeliIn = 121;  // "SE_HELIN2"
constexpr int16_t kSeFall = 62;     // "SE_B4_EXP2"
constexpr int16_t kSeGround = 61;   // "SE_B4_EXP1"

const HIT_DEF kHeliBody{2, 2, nullptr, 0, 0, {-24, -24, 40, 48}, nullptr};
const ATTACK_DEF kBulletAttack{{0, 0, 1, 1}, 6, 28, 1, 10, nullptr};
// Indexed by gunStep: the gun angle is rounded to quarter, eighth or sixteenth turns, and the last
// entry, 0, leaves the aim unrounded.
constexpr uint16_t kGunSteps[4] = {64, 32, 16, 0};
struct Offset {
  int16_t x, y;
};
// Indexed by body frame, from 0 for a nose pointing straight down to 7 for the most level one. The
// x values suit a body facing left; users negate x when the mirror flag is set.
constexpr Offset kMuzzle[8] = {{0, -16},   {-8, -16},  {-12, -16}, {-18, -16},
                               {-24, -16}, {-26, -16}, {-27, -14}, {-28, -12}};
constexpr Offset kShellAt[8] = {{2, -8}, {-2, -8}, {-8, -8}, {-12, -8}, {-16, -8}, {-18, -8}, {-20, -8}, {-21, -8}};
const int16_t kBodyBox[4] = {-48, -32, 96, 64};
const int16_t kBulletBox[4] = {-8, -8, 16, 16};
const int16_t kLineBox[4] = {-160, -128, 320, 256};
const int16_t kNoBox[4] = {0, 0, 0, 0};

// The burst's and the fall's debris: five pieces of the world's, repeated.
TaskFn gDebris[16];
// The table pointer stays null until Enemy_vehicle_hooks_install points it at gDebris and
// registers the row, which must happen before a gunship can fall or crash.
Rush_Row gBurstRow{1, 255, 3, -32, 64, -16, 40, 0, 1, {nullptr}};
Rush_Row gFallRow{1, 255, 2, -32, 64, -16, 40, 0, 1, {nullptr}};
uint32_t gBurstHandle = 0, gFallHandle = 0;

// Holds the byte offset of bodyFrame inside one work struct, so each of these bindings fits only
// tasks whose work has that type.
const AnimBinding kHeliAnim{{{0, offsetof(TK254_WORK, bodyFrame)}}, 1, -1};
const AnimBinding kRotorAnim{{{0, offsetof(TK254_ROTOR_WORK, bodyFrame)}}, 1, -1};
const AnimBinding kGunAnim{{{0, offsetof(TK254_GUN_WORK, bodyFrame)}}, 1, -1};
const AnimBinding kNoAnim{{}, 0, -1};

void heliFields(TASK* t, std::string& out) {
  const TK254_WORK* w = Task_work<TK254_WORK>(t);
  char text[48];
  std::snprintf(text, sizeof text, " hd %u fr %u gun %u", w->heading >> 8, w->bodyFrame, w->gun);
  out += text;
}
void lineFields(TASK* t, std::string& out) {
  const TK254C_WORK* w = Task_work<TK254C_WORK>(t);
  char text[64];
  std::snprintf(text, sizeof text, " live %u fire %u chain %d", w->live, w->fire, w->chain);
  out += text;
}
const EnemyFamily kHeliFamily{true, heliFields};
const EnemyFamily kLineFamily{false, lineFields};

bool gStepNoted = false;

TK254_WORK* work(TASK* t) { return Task_work<TK254_WORK>(t); }
TK254C_WORK* line(TASK* t) { return Task_work<TK254C_WORK>(t); }
TK254C_MOVE_WORK* mover(TASK* t) { return Task_work<TK254C_MOVE_WORK>(t); }

int16_t sine(uint8_t a) { return Sine_Table[a]; }
// The index runs up to 255 + 64 = 319 without wrapping, so Sine_Table must hold at least a turn
// and a quarter.
int16_t cosine(uint8_t a) { return Sine_Table[a + 64]; }

// Null when the stored reference no longer resolves or none was set; callers have to test for it.
TASK* target(TASK* t) { return Enemy_linked(work(t)->target); }

// ---- the shared routines ----

// Rule 1: the gunship 0x51 keeps its target while it is a player in play.
void targetRefresh(TASK* t) {
  TK254_WORK* w = work(t);
  uint8_t index = 0;
  TASK* now = target(t);
  if (now && Player_index_of(now, &index)) return;
  TASK* p = nullptr;
  w->target = Player_random(t, &p) == 0 ? Task_ref(p) : kNoTask;
}
// Picks afresh on each call, unlike targetRefresh, so the gunship switches as soon as
// Player_target prefers the other player.
void targetNearest(TASK* t) {
  TASK* p = nullptr;
  work(t)->target = Player_target(t, &p) == 0 ? Task_ref(p) : kNoTask;
}

// Rule 2.
void aim(TASK* t) {
  TASK* p = target(t);
  // With no target the aim is straight down, which leaves the gun and body angles usable in every
  // state.
  work(t)->aim = p ? Obj_angle_to_target(t, p) : kDown;
}

void newHover(TASK* t) {
  TK254_WORK* w = work(t);
  // A height below 20 counts rows of 16 px, a larger one is already in pixels. A source of 5 gives
  // 80, and the random part spreads that over 65 to 96.
  const int16_t base = w->heightSource < 20 ? static_cast<int16_t>(w->heightSource * 16) : w->heightSource;
  w->targetY = static_cast<int16_t>(base + (Rand_get() & 0x1F) - 15);
}

// Speeds here are in 1/256 px per frame. Reaching top speed takes about 32 frames, as the step is
// maxSpeed / 32; Tk254_approach raises a step of zero to 1.
bool approachX(TASK* t) {
  TK254_WORK* w = work(t);
  return Tk254_approach(t->posLink->vx, Int16of(t->posLink->absX), Camera_ix(), w->targetX,
                        static_cast<int16_t>(w->maxSpeed >> 5), w->maxSpeed);
}
// The vertical motion ignores maxSpeed: it gains 1/16 px per frame each frame, up to 176/256,
// about 0.69 px per frame.
bool approachYRaw(TASK* t) {
  return Tk254_approach(t->posLink->vy, Int16of(t->posLink->absY), Camera_iy(), work(t)->targetY, 16, 176);
}
// The y approach whose arrival picks a new hover height.
void approachY(TASK* t) {
  // Each arrival draws another height, so the gunship keeps bobbing. States that aim or fire use
  // approachYRaw instead and settle at one height.
  if (approachYRaw(t)) newHover(t);
}

bool turnTo(TASK* t, uint8_t angle) { return Tk254_turn(work(t)->heading, angle); }
void headingTilt(TASK* t) {
  work(t)->heading = static_cast<uint16_t>(Tk254_tilt(t->posLink->vx, work(t)->maxSpeed) << 8);
}

// Rule 8's frame, stored and copied; the body faces its heading.
void frame(TASK* t) {
  TK254_WORK* w = work(t);
  bool right = false;
  // The art faces left, so a heading to the right sets the mirror flag. The rotor and the gun
  // flash read bodyFrame, so this must run after the heading has changed.
  w->bodyFrame = w->frameCopy = Tk254_body_frame(w->heading, &right);
  if (right)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
}

// Rule 5: where the gun line passes 32 px above the target.
void gunLine(TASK* t) {
  TK254_WORK* w = work(t);
  const int16_t s = sine(w->gun);
  // A level gun line never comes down to the target's height. Keeping the old targetX also avoids
  // the division by zero below.
  if (s == 0) return;
  TASK* p = target(t);
  if (!p) {
    w->targetX = static_cast<int16_t>(View_centre_x());
    return;
  }
  const uint8_t f = Tk254_body_frame(static_cast<uint16_t>(w->gun << 8), nullptr);
  const int32_t dy = w->targetY - kMuzzle[f].y - Screen_y(p) - 32;
  // Follows the gun's slope back up from the player. At 192 the cosine is 0 and the place is right
  // above the player; at 224, down and to the right, it lies to the player's left by the height
  // difference.
  w->targetX = static_cast<int16_t>(Screen_x(p) + dy * cosine(w->gun) / s);
}

// Rule 4.
void edgeLock(TASK* t) {
  TK254_WORK* w = work(t);
  // Once locked, the gun stays straight down until Tk254a_hover clears the lock, so the gunship
  // does not flicker between two placements at the edge.
  if (w->gunLock) return;
  w->gun = Tk254_gun_round(w->aim, kGunSteps[w->gunStep & 3]);
  const int16_t sx = Screen_x(t);
  // True when the gun points to the right or straight down. Such a shot needs a place to the left
  // of the player, which a gunship within 40 px of the left edge has no room for; the other half
  // mirrors this at the right edge.
  const bool lowHalf = w->gun <= 63 || w->gun >= 192;
  if ((sx < View_left() + 40 && lowHalf) || (sx > View_right() - 40 && !lowHalf)) {
    w->gunLock = 1;
    w->gun = kDown;
  }
}

// Rule 6.
void steer(TASK* t, int16_t tx, int16_t ty, uint16_t skew) {
  TASK_POS& p = *t->posLink;
  // Both distances are halved, and the speed is worked out from the halved length.
  const int16_t hx = static_cast<int16_t>((tx - Screen_x(t)) >> 1);
  const int16_t hy = static_cast<int16_t>((ty - Screen_y(t)) >> 1);
  const uint8_t k = static_cast<uint8_t>(skew & 31);
  // The skew, at most 31/256 of a turn, changes sign with the side, so paths to the left and to
  // the right bow the same way vertically.
  const uint8_t angle = static_cast<uint8_t>(Atan_get(hx, hy) + (hx < 0 ? -k : k));
  int32_t vx = 0, vy = 0;
  // The wanted speed is proportional to the distance, so the approach slows by itself: 160 px
  // gives 80 * 3072, or 3.75 px per frame.
  Polar_vel(Dist_get(hx, hy) * 3072, angle, &vx, &vy);
  p.vx = Ease_floor(p.vx, vx, 3);
  p.vy = Ease_floor(p.vy, vy, 4);
}

int16_t distanceTo(TASK* t, int16_t tx, int16_t ty) {
  return Dist_get(static_cast<int16_t>(tx - Screen_x(t)), static_cast<int16_t>(ty - Screen_y(t)));
}

void moveDraw(TASK* t) {
  Pos_move(t);
  Obj_set_priority(t);
  Enemy_anime_exec(t, kHeliAnim);
}

// Rule 10.
void fire(TASK* t, uint16_t speed) {
  // Makes only the muzzle flash. The flash's animation later calls gunCall, which makes the bullet
  // and the shell from the values copied here, so turning after this point does not bend the shot.
  TK254_WORK* w = work(t);
  TASK* f = Task_make(t, Tk254_Gunefct_Task, 16, "Tk254_Gunefct_Task");
  // DummyTask is what Task_make gives when it can make no task, and it must not be written to. The
  // shot is then lost, though callers still count it.
  if (f == &DummyTask) return;
  Obj_set_child(t, f, 0, 0);
  TK254_GUN_WORK* g = Task_work<TK254_GUN_WORK>(f);
  g->speed = speed;
  g->bodyFrame = w->bodyFrame;
  g->gun = w->gun;
}

void Tk254_fall(TASK* t);
void Tk254_leave(TASK* t);

// Rule 9, every state of 0x51, 0x52 and 0x54 but Leave and Fall.
void tail(TASK* t) {
  TK254_WORK* w = work(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) Enemy_next(t, Tk254_fall);
  // The subtraction is unsigned so that it may wrap. Only an exact 0 starts the leave, so a stay
  // that begins at 0 goes to -1 and would need 65536 frames to come round.
  w->stay = static_cast<int16_t>(static_cast<uint16_t>(w->stay) - 1);
  if (w->stay == 0) Enemy_next(t, Tk254_leave);
  if (Screen_out_dir(t, kBodyBox)) Task_exit(t);
}

void commonSetup(TASK* t) {
  TK254_WORK* w = work(t);
  Enemy_priority(t, kBodyPriority);
  Pal_release(t);
  Pal_flash(t, 348);
  Pal_set(t, 5313, 0);
  t->hitDef = &kHeliBody;
  w->bodyFrame = 0;
  w->target = kNoTask;
  // The rotor ends itself once this is nonzero; Tk254_crash and Tk254c_bonus set it to 255.
  t->message[1] = 0;
  // A gunship entering in the left part of the screen starts facing right, any other facing left,
  // so it looks into the view.
  w->heading = Screen_x(t) < 160 ? 0 : 0x8000;
  Damsmk_start_flag(t, 0);
  Enemy_family_set(t, &kHeliFamily);
}

void rotor(TASK* t) { Task_make(t, Tk254_Roter_Task, 16, "Tk254_Roter_Task"); }

uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }

// ---- 0x51 ----

void Tk254a_burst(TASK* t);
void Tk254a_hover(TASK* t);

// The gun is still straight down here, set by Tk254a_Task, so gunLine puts the goal right above
// the player and it moves as the player does. Hover follows within 16 px of it.
void aFlyInStep(TASK* t) {
  TK254_WORK* w = work(t);
  targetRefresh(t);
  aim(t);
  gunLine(t);
  steer(t, w->targetX, w->targetY, w->skew);
  headingTilt(t);
  frame(t);
  moveDraw(t);
  if (distanceTo(t, w->targetX, w->targetY) <= 16) Enemy_next(t, Tk254a_hover);
  tail(t);
}
void Tk254a_fly_in(TASK* t) { Enemy_then(t, aFlyInStep); }

void Tk254a_aim(TASK* t);

// The order carries the data: aim feeds edgeLock, which sets the gun; gunLine turns the gun into
// targetX; approachX then flies there.
void aHoverStep(TASK* t) {
  TK254_WORK* w = work(t);
  targetRefresh(t);
  aim(t);
  edgeLock(t);
  gunLine(t);
  approachX(t);
  approachY(t);
  turnTo(t, w->aim);
  frame(t);
  moveDraw(t);
  --w->timerA;
  const int16_t sx = Screen_x(t);
  // An expired timer alone does not start the attack. The gunship must also be within these
  // bounds, and the timer runs on below zero until it is.
  if (w->timerA <= 0 && sx > View_left() + 16 && sx < View_right() + 16) Enemy_next(t, Tk254a_aim);
  tail(t);
}
void Tk254a_hover(TASK* t) {
  TK254_WORK* w = work(t);
  w->timerA = static_cast<int16_t>(level(t, kTk254aHoverLevel));
  w->gunLock = 0;
  // Dropping the target makes targetRefresh draw a random player on the next step; that player is
  // then kept through the hover while still in play.
  w->target = kNoTask;
  Enemy_then(t, aHoverStep);
}

// The gun angle was fixed on entry, so the body turns to where the player was. The gunship brakes
// and holds its height meanwhile.
void aAimStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 2);
  approachYRaw(t);
  if (turnTo(t, work(t)->gun)) Enemy_next(t, Tk254a_burst);
  frame(t);
  moveDraw(t);
  tail(t);
}
void Tk254a_aim(TASK* t) {
  TK254_WORK* w = work(t);
  targetRefresh(t);
  aim(t);
  // Rounded anew from the current aim, so an edge lock from the hover does not carry over into the
  // shot.
  w->gun = Tk254_gun_round(w->aim, kGunSteps[w->gunStep & 3]);
  Enemy_then(t, aAimStep);
}

void aBurstStep(TASK* t) {
  TK254_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 2);
  approachYRaw(t);
  moveDraw(t);
  if (--w->shotCount < 0) {
    // A burst level of 3 fires as shotsLeft reaches 2, 1 and 0; the next expiry makes it -1 and
    // returns to the hover. An interval of n puts n + 1 frames between shots.
    if (--w->shotsLeft < 0) {
      Enemy_next(t, Tk254a_hover);
    } else {
      fire(t, level(t, kTk254aBulletLevel));
      w->shotCount = static_cast<int16_t>(level(t, kTk254aIntervalLevel));
    }
  }
  tail(t);
}
void Tk254a_burst(TASK* t) {
  TK254_WORK* w = work(t);
  w->shotsLeft = static_cast<int8_t>(level(t, kTk254BurstLevel));
  // Zero makes the first shot leave on the first step of the burst.
  w->shotCount = 0;
  Enemy_then(t, aBurstStep);
}

// ---- 0x52 ----

void Tk254b_hover(TASK* t);
void Tk254b_side(TASK* t);
void Tk254b_gun_down(TASK* t);
void Tk254b_hold(TASK* t);
void Tk254b_cross(TASK* t);
void Tk254b_sweep(TASK* t);

// The goal is the view's centre, set once by Tk254b_Task, so unlike 0x51 this gunship does not
// follow a player on its way in.
void bFlyInStep(TASK* t) {
  TK254_WORK* w = work(t);
  targetNearest(t);
  aim(t);
  steer(t, w->targetX, w->targetY, w->skew);
  headingTilt(t);
  frame(t);
  moveDraw(t);
  if (distanceTo(t, w->targetX, w->targetY) <= 16) Enemy_next(t, Tk254b_hover);
  tail(t);
}
void Tk254b_fly_in(TASK* t) { Enemy_then(t, bFlyInStep); }

// Beside the players: the nearer end of the span round them, kept inside
// the view's margins.
void spanPlacement(TASK* t) {
  TK254_WORK* w = work(t);
  TASK* p = target(t);
  // Without a target the last targetX stands.
  if (!p) return;
  const int16_t margin = w->offset;
  int16_t lo = Int16of(p->posLink->absX), hi = lo;
  for (int n = 0; n < 2; ++n) {
    TASK* other = nullptr;
    if (!Player_in_play(n, &other) || other == p) continue;
    const int16_t ox = Int16of(other->posLink->absX);
    // The other player widens the span only when within two margins; one farther off is ignored,
    // so the gunship does not try to clear both.
    if (std::abs(ox - lo) <= 2 * margin) {
      lo = std::min(lo, ox);
      hi = std::max(hi, ox);
    }
  }
  const int32_t left = lo - margin, right = hi + margin, x = Int16of(t->posLink->absX);
  // A gunship already outside the span keeps its course. Players at 100 and 140 with a margin of
  // 48 give a span of 52 to 188, and only an x inside that is sent to an end.
  if (x < left || x > right) return;
  int32_t l = left - Camera_ix(), r = right - Camera_ix();
  if (l < View_left() + 24) l = r;
  if (r > View_right() + 24) r = l;
  const int32_t sx = Screen_x(t);
  // A tie goes to the right end.
  w->targetX = static_cast<int16_t>(std::abs(sx - l) < std::abs(r - sx) ? l : r);
}

// The side nearer to the players' outer edge is left free: true picks the
// left side of the view.
bool sideTest() {
  int32_t lo = 0x7FFFFFFF, hi = -0x7FFFFFFF;
  bool any = false;
  for (int n = 0; n < 2; ++n) {
    TASK* p = nullptr;
    if (!Player_in_play(n, &p)) continue;
    const int32_t sx = Int16of(p->posLink->absX) - Camera_ix();
    lo = std::min(lo, sx);
    hi = std::max(hi, sx);
    any = true;
  }
  // With no one in play the side is a coin toss, and the start values of lo and hi are never used
  // in the sum below.
  if (!any) return (Rand_get() & 0x8000) != 0;
  // Compares the free room outside the outermost players. In a view from 0 to 320 with players at
  // 60 and 100, 60 is less than 220, so the result is true and Tk254b_side goes to the left.
  return lo - View_left() < View_right() - hi;
}

// Runs once per frame while firing. A burst is shotsLeft shots an interval apart, then a pause
// during which the count is refilled. The test is for exactly zero, so the burst level has to be
// at least 1.
void burstFire(TASK* t) {
  TK254_WORK* w = work(t);
  if (--w->shotCount >= 0) return;
  fire(t, level(t, kTk254bBulletLevel));
  if (--w->shotsLeft == 0) {
    w->shotCount = static_cast<int16_t>(level(t, kTk254bPauseLevel));
    w->shotsLeft = static_cast<int8_t>(level(t, kTk254BurstLevel));
  } else {
    w->shotCount = static_cast<int16_t>(level(t, kTk254bIntervalLevel));
  }
}

void bHoverStep(TASK* t) {
  TK254_WORK* w = work(t);
  targetNearest(t);
  aim(t);
  spanPlacement(t);
  approachX(t);
  approachY(t);
  turnTo(t, w->aim);
  frame(t);
  moveDraw(t);
  // Tk254b_hover starts a fixed round: to one side, gun down, hold and fire, turn, sweep across
  // while firing, then back to the hover.
  if (--w->timerA <= 0) Enemy_next(t, Tk254b_side);
  tail(t);
}
void Tk254b_hover(TASK* t) {
  TK254_WORK* w = work(t);
  w->timerA = static_cast<int16_t>(level(t, kTk254bHoverLevel));
  w->gunLock = 0;
  w->target = kNoTask;
  Enemy_then(t, bHoverStep);
}

void bSideStep(TASK* t) {
  targetNearest(t);
  aim(t);
  if (approachX(t)) Enemy_next(t, Tk254b_gun_down);
  approachY(t);
  turnTo(t, work(t)->aim);
  frame(t);
  moveDraw(t);
  tail(t);
}
void Tk254b_side(TASK* t) {
  work(t)->targetX = static_cast<int16_t>(sideTest() ? View_left() + 32 : View_right() - 32);
  Enemy_then(t, bSideStep);
}

void bGunDownStep(TASK* t) {
  approachY(t);
  if (turnTo(t, work(t)->gun)) Enemy_next(t, Tk254b_hold);
  frame(t);
  moveDraw(t);
  tail(t);
}
void Tk254b_gun_down(TASK* t) {
  work(t)->gun = kDown;
  // The side has been reached, so leftover speed is dropped; this state and the hold adjust only
  // the height.
  t->posLink->vx = 0;
  Enemy_then(t, bGunDownStep);
}

void bHoldStep(TASK* t) {
  TK254_WORK* w = work(t);
  approachY(t);
  moveDraw(t);
  if (--w->timerA <= 0) Enemy_next(t, Tk254b_cross);
  burstFire(t);
  tail(t);
}
void Tk254b_hold(TASK* t) {
  TK254_WORK* w = work(t);
  w->timerA = static_cast<int16_t>(level(t, kTk254bHoldLevel));
  // Starting with the pause, not the interval, gives the player that long before the first shot
  // from overhead.
  w->shotCount = static_cast<int16_t>(level(t, kTk254bPauseLevel));
  w->shotsLeft = static_cast<int8_t>(level(t, kTk254BurstLevel));
  Enemy_then(t, bHoldStep);
}

void bCrossStep(TASK* t) {
  TK254_WORK* w = work(t);
  approachY(t);
  if (turnTo(t, w->aim)) Enemy_next(t, Tk254b_sweep);
  frame(t);
  moveDraw(t);
  // The count runs on during the turn without firing, so if it has run out the sweep opens with a
  // shot on its first step.
  --w->shotCount;
  tail(t);
}
void Tk254b_cross(TASK* t) {
  TK254_WORK* w = work(t);
  // targetX still holds the side chosen in Tk254b_side, so this tells which side the gunship is on
  // and sends it to the other.
  if (w->targetX < View_centre_x()) {
    // The body turns to 45 degrees from straight down, while the shots go at 24/256 of a turn, a
    // steeper 34 degrees. Neither this state nor the sweep calls aim, so both values last to the
    // end.
    w->aim = 224;
    w->gun = 216;
    w->targetX = static_cast<int16_t>(View_right() - 32);
  } else {
    w->aim = 160;
    w->gun = 168;
    w->targetX = static_cast<int16_t>(View_left() + 32);
  }
  Enemy_then(t, bCrossStep);
}

void bSweepStep(TASK* t) {
  // The body angle stays as the turn left it; only position and shots change until the far side is
  // reached.
  if (approachX(t)) Enemy_next(t, Tk254b_hover);
  approachY(t);
  moveDraw(t);
  burstFire(t);
  tail(t);
}
void Tk254b_sweep(TASK* t) {
  work(t)->shotsLeft = static_cast<int8_t>(level(t, kTk254BurstLevel));
  Enemy_then(t, bSweepStep);
}

// ---- 0x54 ----

void Tk254d_aim(TASK* t);
void Tk254d_fire(TASK* t);
void Tk254d_track(TASK* t);

// Beside the players' midpoint; with no player in play the previous target
// stands.
void holdX(TASK* t) {
  TK254_WORK* w = work(t);
  int32_t sum = 0, n = 0;
  for (int k = 0; k < 2; ++k) {
    TASK* p = nullptr;
    if (!Player_in_play(k, &p)) continue;
    sum += Int16of(p->posLink->absX);
    ++n;
  }
  // Also keeps the division from running with no players.
  if (n) {
    const int32_t mid = sum / n - Camera_ix();
    // The gunship stands on the side of the players with more room: players left of the centre get
    // it on their right. The clamp then keeps it 32 px inside the view.
    int32_t x = mid < View_centre_x() ? mid + w->offset : mid - w->offset;
    x = std::clamp(x, View_left() + 32, View_right() - 32);
    w->targetX = static_cast<int16_t>(x);
  }
  const int32_t d = w->targetX - Screen_x(t);
  TASK_POS& p = *t->posLink;
  // The wanted speed is 1/16 of the distance per frame, and an eighth of the difference is made up
  // each frame. At 32 px away it tends to 2 px per frame.
  p.vx = Add32(p.vx, Sub32(Shl32(d, 12), p.vx) >> 3);
}

void holdY(TASK* t) {
  TK254_WORK* w = work(t);
  const int16_t sy = Screen_y(t);
  // The height is redrawn on the shared frame counter, so all gunships of this kind choose on the
  // same frame, once in 16.
  if ((Frame_counter & 15) == 0) {
    const int32_t source = w->heightSource < 20 ? w->heightSource * 16 : w->heightSource;
    const int32_t base = View_bottom() + source;
    const int32_t range = w->offset > 0 ? w->offset : 0;
    const int32_t e = base + Rand_range(static_cast<uint16_t>(2 * range)) - w->offset;
    // Makes each new height at least heightStep away, so the gunship does not hang still. At 100
    // with a base of 120 and a step of 16, a draw of 110 is too near and becomes 116.
    if (std::abs(e - sy) > w->heightStep)
      w->targetY = static_cast<int16_t>(e);
    else
      w->targetY = static_cast<int16_t>(base < sy ? sy - w->heightStep : sy + w->heightStep);
  }
  const int32_t d = w->targetY - sy;
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, Sub32(Shl32(d, 12), p.vy) >> 3);
}

void dTail(TASK* t) {
  // Put back to 0 each frame, the stay only ever becomes -1 in tail, so 0x54 does not leave by the
  // clock.
  work(t)->stay = 0;
  tail(t);
}

void dTrackStep(TASK* t) {
  TK254_WORK* w = work(t);
  holdX(t);
  holdY(t);
  targetNearest(t);
  aim(t);
  turnTo(t, w->aim);
  frame(t);
  moveDraw(t);
  Anime_set(t, 2, 256);
  // Aims from 0 to 96, from level right over the top to up and left, hold the attack back; the
  // timer keeps running down until the target is elsewhere.
  if (--w->timerC < 0 && w->aim > 96) Enemy_next(t, Tk254d_aim);
  dTail(t);
}
void Tk254d_track(TASK* t) {
  TK254_WORK* w = work(t);
  newHover(t);
  // timerA holds the spawn's waiting time and is not counted down here; timerC is the running
  // copy.
  w->timerC = w->timerA;
  Enemy_then(t, dTrackStep);
}

void dAimStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 2);
  holdY(t);
  if (turnTo(t, work(t)->gun)) Enemy_next(t, Tk254d_fire);
  frame(t);
  moveDraw(t);
  Anime_set(t, 2, 256);
  dTail(t);
}
void Tk254d_aim(TASK* t) {
  TK254_WORK* w = work(t);
  targetNearest(t);
  aim(t);
  w->gun = Tk254_gun_round(w->aim, kGunSteps[2]);
  Enemy_then(t, dAimStep);
}

void dFireStep(TASK* t) {
  TK254_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 2);
  holdY(t);
  moveDraw(t);
  Anime_set(t, 2, 256);
  // The first expiry comes on the first step and fires. After burstShots shots one more interval
  // passes before tracking resumes.
  if (--w->timerC < 0) {
    if (--w->counterD < 0) {
      Enemy_next(t, Tk254d_track);
    } else {
      fire(t, level(t, kTk254dBulletLevel));
      w->timerC = w->shotInterval;
    }
  }
  dTail(t);
}
void Tk254d_fire(TASK* t) {
  TK254_WORK* w = work(t);
  w->timerC = 0;
  w->counterD = w->burstShots;
  Enemy_then(t, dFireStep);
}

// ---- leaving and falling ----

void leaveStep(TASK* t) {
  TK254_WORK* w = work(t);
  targetNearest(t);
  aim(t);
  approachX(t);
  approachYRaw(t);
  turnTo(t, w->aim);
  frame(t);
  moveDraw(t);
  // Any of three things ends the flight: 200 frames, leaving the screen, or coming within 32 px of
  // the goal on both axes.
  const bool near = std::abs(Screen_x(t) - w->targetX) < 32 && std::abs(Screen_y(t) - w->targetY) < 32;
  if (--w->stay == 0 || Screen_out(t, kBodyBox) || near) Task_exit(t);
}
void Tk254_leave(TASK* t) {
  TK254_WORK* w = work(t);
  // leaveStep does not call tail, so hits are no longer registered from here on; stay is reused as
  // the time limit.
  w->stay = 200;
  Spawn_group_leave(t);
  // Leaves across the view: from the left half it goes out on the right, to a point 64 px past the
  // edge.
  w->targetX = static_cast<int16_t>(Screen_x(t) <= 160 ? View_right() + 64 : View_left() - 64);
  w->targetY = static_cast<int16_t>(View_top() + 64);
  Enemy_then(t, leaveStep);
}

// An explosion made on the task that outlives it, noted in the trace under
// the state that made it.
TASK* blast(TASK* t, const char* state) {
  TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB5X7"), 48, "EFECT_BOMB5X7");
  if (b == &DummyTask) return b;
  Obj_set_child(t, b, 0, 0);
  Enemy_priority(b, kBlastPriority);
  Efect_rand_flip(b);
  Enemy_state_note(b, state);
  return b;
}

// The blast takes its position from this task, so it must be made before the exit. message[1]
// tells the rotor to go too.
void Tk254_crash(TASK* t) {
  blast(t, "Tk254_crash");
  t->message[1] = 255;
  Efect_rush_start(t, gBurstHandle);
  Enemy_se(kSeGround);
  Task_exit(t);
}
void Tk254_air_burst(TASK* t) {
  blast(t, "Tk254_air_burst");
  Task_exit(t);
}

void fallStep(TASK* t) {
  TK254_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  // Gravity of 0.875 px per frame each frame. The fall starts upward, so it turns downward after
  // about four frames.
  p.vy = Sub32(p.vy, 0xE000);
  Obj_move(t);
  Enemy_anime_exec(t, kHeliAnim);
  // Ground contact counts only on the way down; otherwise the toss that opens the fall could end
  // at once when it starts near the ground.
  if (p.vy < 0 && (t->drawFlags & kOnGround)) Enemy_next(t, Tk254_crash);
  if (--w->timerC <= 0) {
    w->timerC = 8;
    TASK* b = Task_make(t, Enemy_effect("EFECT_BOMB2X3"), 48, "EFECT_BOMB2X3");
    if (b != &DummyTask) Obj_set_child(t, b, 0, 0);
  }
  // counterD passes zero once, 16 to 47 frames into the fall. Half the time the wreck then bursts
  // in the air; otherwise the counter goes negative and the wreck falls on to the ground.
  if (--w->counterD == 0 && (Rand_get() & 1) == 0) Enemy_next(t, Tk254_air_burst);
  if (Screen_out_dir(t, kBodyBox)) Task_exit(t);
}
void Tk254_fall(TASK* t) {
  TK254_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  t->flashCount = -1;
  Obj_to_map(t);
  t->anime.speed = 0;
  Enemy_priority(t, kCrashPriority);
  // Tosses the wreck at 5 px per frame, 45 degrees up, along the way it was flying: about 3.5 px
  // each way. The old vx is read for the angle before the call overwrites it.
  Polar_vel(Px(5), p.vx < 0 ? 96 : 32, &p.vx, &p.vy);
  Efect_rush_start(t, gFallHandle);
  TASK* b = Task_make(t, Enemy_effect("EFECT_BOMB5X7"), 48, "EFECT_BOMB5X7");
  if (b != &DummyTask) Obj_set_child(t, b, 0, 0);
  w->timerC = 8;
  w->counterD = static_cast<int16_t>(16 + (Rand_get() & 0x1F));
  t->drawFlags |= kDig;
  Enemy_se(kSeFall);
  Enemy_then(t, fallStep);
}

// ---- the line ----

void Tk254c_bonus(TASK* t);
void Tk254c_patrol(TASK* t);
void Tk254c_chain(TASK* t);
void Tk254c_follow(TASK* t);
void Tk254c_dive(TASK* t);
void Tk254c_shoot(TASK* t);
void Tk254c_level_off(TASK* t);
void Tk254c_entry(TASK* t);
void Tk254c_loop(TASK* t);

// The controller of a move control, while alive.
TASK* controllerOf(TASK* moveControl) {
  if (!moveControl) return nullptr;
  TASK* c = moveControl->parent;
  return c && Task_alive(c) ? c : nullptr;
}

void launchStep(TASK* t) {
  TK254C_WORK* w = line(t);
  Pos_update(t);
  // One move control is launched each time the timer runs out. The move controls, not the
  // helicopters, form the linked line.
  if (--w->timer > 0) return;
  TASK* m = Task_make(t, Tk254c_Move_Control_Task, 16, "Tk254c_Move_Control_Task");
  if (m == &DummyTask) {
    // The line is those launched so far, every slot of them counted.
    w->count = static_cast<int16_t>(w->count - w->toLaunch);
    return Enemy_enter(t, Tk254c_patrol);
  }
  Obj_copy_pos(t, m, 0, 0);
  TK254C_MOVE_WORK* mw = mover(m);
  // The first launched gets no predecessor and so heads the line; each later one links to the one
  // before it.
  mw->predecessor = w->last;
  // Slots count up from 0: with a count of 5 the launches get 0 to 4. The move control hands its
  // slot to its helicopter when it sets up, so it is stored straight after the making.
  mw->slot = static_cast<uint8_t>(w->count - w->toLaunch);
  ++w->live;
  w->last = Task_ref(m);
  if (--w->toLaunch <= 0) Enemy_next(t, Tk254c_patrol);
  w->timer = static_cast<int16_t>(level(t, kTk254cLaunchLevel));
}
void Tk254c_launch(TASK* t) { Enemy_then(t, launchStep); }

void patrolStep(TASK* t) {
  TK254C_WORK* w = line(t);
  // message[0] holds the previous frame's fire flag. While it is 0 the timer runs and then grants
  // fire; if it was 1 and fire is now 0, the leader has finished shooting and the pause is
  // reloaded.
  if (t->message[0] == 0) {
    if (--w->timer < 0) w->fire = 1;
  } else if (w->fire == 0) {
    w->timer = static_cast<int16_t>(level(t, kTk254cPauseLevel));
  }
  // The leader has gone: permission to fire is withdrawn and the next helicopter gets 30 frames to
  // move up before it may shoot.
  if (w->killNotice) {
    w->fire = 0;
    t->message[0] = 0;
    w->timer = 30;
    w->killNotice = 0;
  }
  t->message[0] = w->fire;
  if (w->live == 0) Task_exit(t);
  if (w->chain >= 0) Enemy_enter(t, Tk254c_chain);
}
void Tk254c_patrol(TASK* t) {
  TK254C_WORK* w = line(t);
  w->fire = 0;
  w->killNotice = 0;
  w->timer = static_cast<int16_t>(level(t, kTk254cPauseLevel));
  Enemy_then(t, patrolStep);
}

// toLaunch is reused as the slot counter. Every 6 frames chain moves to the next slot, and the
// helicopter whose slot matches blows up in lineTail. Slot 0 has already done so by being shot.
void chainStep(TASK* t) {
  TK254C_WORK* w = line(t);
  if (--w->timer > 0) return;
  if (++w->toLaunch >= w->count) Task_exit(t);
  w->timer = 6;
  w->chain = static_cast<int8_t>(w->toLaunch);
}
void Tk254c_chain(TASK* t) {
  TK254C_WORK* w = line(t);
  w->timer = 6;
  w->toLaunch = 0;
  Enemy_then(t, chainStep);
}

// The move control's own end: with its controller.
void moverEnd(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
}

void entryStep(TASK* t) {
  moverEnd(t);
  TK254C_MOVE_WORK* m = mover(t);
  TK254C_WORK* c = line(t->parent);
  // The entry point is worked out again each frame through the map frame, so the goal moves with
  // it.
  int16_t x = c->xRef, y = c->entryY;
  Pos_add_map_frame(&x, &y);
  m->targetX = x;
  m->targetY = y;
  steer(t, x, y, 0);
  Pos_move(t);
  // The step is set directly, not through Enemy_next, in keeping with the move controls staying
  // off the trace.
  if (distanceTo(t, x, y) <= 8) t->step = Tk254c_loop;
}
void Tk254c_entry(TASK* t) { Enemy_then(t, entryStep); }

void loopStep(TASK* t) {
  moverEnd(t);
  // The motion work and the move control's own fields are two views of the same task work, so
  // TK254C_MOVE_WORK must keep its fields clear of those the motion uses.
  Task_work<MOTION_WORK>(t)->speed = static_cast<int16_t>(mover(t)->loopSpeed);
  Motion_exec(t);
}
void Tk254c_loop(TASK* t) {
  moverEnd(t);
  TK254C_MOVE_WORK* m = mover(t);
  m->loopSpeed = level(t, kTk254cLoopSpeedLevel);
  const uint16_t shape = static_cast<uint16_t>(line(t->parent)->shape);
  // Scripts come in pairs per shape, plain then mirrored: shape 1 mirrored is the base plus 3.
  // Shapes above 2 use the last pair, as does a negative one, which turns into a large unsigned
  // number.
  const uint32_t row = kTk254cLoopScripts + 2 * std::min<uint16_t>(shape, 2) + ((t->drawFlags & kMirrored) ? 1 : 0);
  MOTION_WORK* mw = Task_work<MOTION_WORK>(t);
  mw->progress = 0;
  mw->fraction = 0;
  mw->direction = 0;
  Motion_start(t, Motion_script(row), static_cast<int16_t>(m->loopSpeed));
  Enemy_then(t, loopStep);
}

// The place exists but has no helicopter. Counting it in refused lets lineTail still recognise a
// full line, and the 255 keeps vacate from lowering live twice.
void Tk254c_heli_refused(TASK* t) {
  TK254C_WORK* c = line(t->parent);
  mover(t)->vacancy = 255;
  --c->live;
  ++c->refused;
}

// The followed move control gives up its helicopter: vacant, the live count
// lowered, and the kill notice when it headed the line. Once only.
void vacate(TASK* m) {
  if (!m || mover(m)->vacancy) return;
  TASK* c = controllerOf(m);
  // Set before the controller is looked up, so the place is marked vacant even if the controller
  // has ended.
  mover(m)->vacancy = 1;
  if (!c) return;
  --line(c)->live;
  if (!Enemy_linked(mover(m)->predecessor)) line(c)->killNotice = 255;
}

// Every move control ahead of the followed one vacant (or none): it heads the
// line; else the helicopter moves up into a vacant place just ahead.
void moveUp(TASK* t, TASK* m) {
  TK254C_MOVE_WORK* mw = mover(m);
  bool allVacant = true;
  // Bounds the walk in case the links ever form a ring.
  int guard = 0;
  for (TASK* p = Enemy_linked(mw->predecessor); p && guard < 256; p = Enemy_linked(mover(p)->predecessor), ++guard)
    if (mover(p)->vacancy == 0) {
      allVacant = false;
      break;
    }
  if (allVacant) {
    mw->predecessor = kNoTask;
    return;
  }
  TASK* ahead = Enemy_linked(mw->predecessor);
  if (ahead && mover(ahead)->vacancy) {
    // Trades places: the one ahead becomes occupied, its own vacant, so a gap travels back along
    // the line one place at a time. The helicopter's slot stays as launched, which the chain
    // relies on.
    mover(ahead)->vacancy = 0;
    mw->vacancy = 1;
    work(t)->moveControl = Task_ref(ahead);
  }
}

void lineTail(TASK* t) {
  TK254_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  moveDraw(t);
  TASK* m = Enemy_linked(w->moveControl);
  TASK* c = controllerOf(m);
  if (m) {
    // Closes an eighth of the gap each frame, so the helicopter trails its move control smoothly
    // and glides over when it moves up a place. Without a move control it keeps its last speed.
    p.vx = Sub32(m->posLink->absX, p.absX) >> 3;
    p.vy = Sub32(m->posLink->absY, p.absY) >> 3;
  }
  // No moving up once the chain has begun. moveUp may change moveControl, hence the second lookup.
  if (m && c && line(c)->chain < 0) {
    moveUp(t, m);
    m = Enemy_linked(w->moveControl);
  }
  if (Hit_regist(t)) t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) {
    TK254C_WORK* cw = c ? line(c) : nullptr;
    // Shooting the first-launched helicopter while none of the others has been lost sets off the
    // whole line. With a count of 5 and one refused, live must be 4. A line still being launched
    // does not qualify.
    if (w->slot == 0 && cw && cw->live + cw->refused == cw->count) {
      cw->chain = 0;
      // Kept on the controller so that each later helicopter's bonus goes to whoever shot the
      // first.
      c->attackFlags = t->attackFlags;
      Enemy_next(t, Tk254c_bonus);
    } else {
      Enemy_next(t, Tk254_fall);
    }
    // Must follow the full-line test, since it lowers live.
    vacate(m);
  }
  if (c && line(c)->chain == static_cast<int8_t>(w->slot)) Enemy_next(t, Tk254c_bonus);
  if (Screen_out_dir(t, kLineBox)) {
    vacate(m);
    Task_exit(t);
  }
}

TK254C_WORK* lineOf(TASK* t) {
  TASK* c = controllerOf(Enemy_linked(work(t)->moveControl));
  return c ? line(c) : nullptr;
}

// A predecessor that has ended counts as none, so the next in line takes the lead by itself.
bool headsTheLine(TASK* t) {
  TASK* m = Enemy_linked(work(t)->moveControl);
  return m && !Enemy_linked(mover(m)->predecessor);
}

bool playerBelow(TASK* t) {
  for (int n = 0; n < 2; ++n) {
    TASK* p = nullptr;
    // Within 2 steps of straight down, about 3 degrees to either side.
    if (Player_in_play(n, &p) && std::abs(Obj_angle_to_target(t, p) - kDown) < 3) return true;
  }
  return false;
}

void followStep(TASK* t) {
  headingTilt(t);
  frame(t);
  const TK254C_WORK* c = lineOf(t);
  // Only the head of the line attacks, and only while the controller grants fire.
  if (headsTheLine(t) && c && c->fire && playerBelow(t)) Enemy_next(t, Tk254c_dive);
  lineTail(t);
}
void Tk254c_follow(TASK* t) { Enemy_then(t, followStep); }

void diveStep(TASK* t) {
  if (turnTo(t, kDown)) Enemy_next(t, Tk254c_shoot);
  frame(t);
  lineTail(t);
}
void Tk254c_dive(TASK* t) { Enemy_then(t, diveStep); }

void shootStep(TASK* t) {
  TK254_WORK* w = work(t);
  if (--w->timerC < 0) {
    w->gun = static_cast<uint8_t>(w->heading >> 8);
    fire(t, level(t, kTk254cBulletLevel));
    w->timerC = static_cast<int16_t>(level(t, kTk254cIntervalLevel));
    // Tested after the shot, so a level value of 2 gives three shots.
    if (--w->counterD < 0) {
      // Clearing fire is the signal on which patrolStep reloads the pause.
      if (TK254C_WORK* c = lineOf(t)) c->fire = 0;
      Enemy_next(t, Tk254c_level_off);
    }
  }
  lineTail(t);
}
void Tk254c_shoot(TASK* t) {
  TK254_WORK* w = work(t);
  w->counterD = static_cast<int16_t>(level(t, kTk254cShotsLevel));
  w->timerC = 0;
  Enemy_then(t, shootStep);
}

void levelOffStep(TASK* t) {
  // Turns back gradually to the flying tilt; followStep sets the tilt outright, so going there
  // earlier would make the body jump.
  if (turnTo(t, Tk254_tilt(t->posLink->vx, work(t)->maxSpeed))) Enemy_next(t, Tk254c_follow);
  frame(t);
  lineTail(t);
}
void Tk254c_level_off(TASK* t) { Enemy_then(t, levelOffStep); }

void Tk254c_bonus(TASK* t) {
  TK254_WORK* w = work(t);
  t->flashCount = -1;
  TASK* c = controllerOf(Enemy_linked(w->moveControl));
  // Bits 2 and 3 of the saved attack flags become a two-bit player mask; with no controller nobody
  // is credited.
  const uint8_t mask = c ? static_cast<uint8_t>((c->attackFlags >> 2) & 3) : 0;
  // The award grade rises along the line, from 1 for slot 0 up to 5 for slot 4 and beyond.
  Enemy_award_popup(mask, std::min(w->slot + 1, 5), t, 0, -24);
  Obj_to_map(t);
  t->anime.speed = 0;
  t->message[1] = 255;
  Efect_rush_start(t, gBurstHandle);
  for (const uint8_t angle : {32, 96, 160, 224}) {
    TASK* b = Task_make(t, Tobichiri_Bomb_Ctrl_Task, 48, "Tobichiri_Bomb_Ctrl_Task");
    // One bomb goes to each diagonal, shifted by -15 to 16. The random number is drawn before the
    // test, so the sequence stays the same even when no task can be made.
    const uint16_t a = static_cast<uint16_t>(angle + (Rand_get() & 0x1F) - 15);
    if (b == &DummyTask) continue;
    Obj_set_child(t, b, 0, 0);
    Task_work<TOBICHIRI_WORK>(b)->angle = a;
  }
  Enemy_priority(t, kBlastPriority);
  Pal_release(t);
  Obj_stop(t);
  Enemy_se(kSeGround);
  // The helicopter's own task carries on as the explosion, so there is no exit here; the rotor
  // leaves because message[1] is set.
  Enemy_effect("EFECT_BOMB5X7")(t);
}

}  // namespace

// ---- the rules ----

uint8_t Tk254_gun_round(uint8_t aim, uint16_t step) {
  if (step == 0) return aim;
  // Rounds up to a multiple of step, then the next line goes down if that is nearer. With step 16,
  // 199 becomes 192, while 200, exactly halfway, becomes 208.
  int32_t m = (aim + step - 1) / step * step;
  if (2 * (m - aim) > step) m -= step;
  // Rounding up can reach 256, which wraps to 0: 250 with step 64 gives 0.
  return static_cast<uint8_t>(m & 255);
}

bool Tk254_approach(int32_t& velocity, int16_t position, int16_t camera, int16_t target, int16_t a, int16_t m) {
  if (a < 1) a = 1;
  // The 16.16 velocity is worked on in 1/256 px per frame, the unit of a and m.
  int32_t s = static_cast<int16_t>(velocity >> 8);
  // The position is on the map and the target on the screen, so the camera is added to compare
  // them.
  const int32_t d = static_cast<int16_t>(target + camera - position);
  const int32_t mm = std::abs(int32_t{m});
  if (std::abs(s) > mm) {
    // Above top speed it slows by one step and is capped at the limit, whichever is lower: 300
    // with a step of 8 and a limit of 256 becomes 256.
    const int32_t mag = std::min(std::max(std::abs(s) - a, 0), mm);
    velocity = Shl32(s < 0 ? -mag : mag, 8);
    return false;
  }
  // For steps below 256 the distance allowed is 0, so arrival means standing exactly on the target
  // while nearly still.
  if (std::abs(s) < a && std::abs(d) <= (a >> 8)) {
    velocity = 0;
    return true;
  }
  const int32_t sigma = d < 0 ? -1 : 1;
  // The right side is the distance needed to stop when losing a per frame: speed 256 with step 8
  // gives 256 * 33 / 512, or 16 px. The test applies only when d is zero or more.
  const bool brake = d >= 0 && std::abs(d) < ((std::abs(s) * (std::abs(s) / a + 1)) >> 9);
  if (brake)
    s = sigma * std::max(sigma * s - a, 0);
  else
    s = sigma * std::min(sigma * s + a, mm);
  velocity = Shl32(s, 8);
  return false;
}

bool Tk254_turn(uint16_t& heading, uint8_t angle) {
  const uint16_t to = static_cast<uint16_t>(angle << 8);
  // The signed 16-bit difference picks the shorter way round. Each call turns by 640, or 2.5 angle
  // steps, so a quarter turn of 16384 takes 26 calls, the last landing exactly on the angle.
  const int16_t diff = static_cast<int16_t>(heading - to);
  if (diff < 0) {
    if (diff + 640 >= 0) {
      heading = to;
      return true;
    }
    heading = static_cast<uint16_t>(to + diff + 640);
  } else {
    if (diff - 640 < 0) {
      heading = to;
      return true;
    }
    heading = static_cast<uint16_t>(to + diff - 640);
  }
  return false;
}

uint8_t Tk254_body_frame(uint16_t heading, bool* facesRight) {
  const int h = heading >> 8;
  // Folds upward headings onto the matching downward ones, since the frames cover only the lower
  // half: 32, up and right, is treated as 224.
  const int a = h >= 128 ? h : (256 - h) & 255;
  if (facesRight) *facesRight = a == 0 || a >= 192;
  // Level right is 0 but has to measure 64 steps from straight down, so it counts as 256.
  const int counted = a == 0 ? 256 : a;
  // One frame per 8 steps away from straight down. 224 and 160 both give (32 + 4) >> 3 = 4 and
  // differ only in the facing; level flight would give 8 and is held at 7.
  return static_cast<uint8_t>(std::min(7, (std::abs(counted - 192) + 4) >> 3));
}

uint8_t Tk254_tilt(int32_t vx, int16_t maxSpeed) {
  // Gives 256 at top speed; a quarter of that is then clamped to 32, so the full tilt is reached
  // at half speed. A maxSpeed of 256 and a vx of 0x8000 give 224.
  int32_t q = maxSpeed ? vx / maxSpeed : 0;
  // Shifts the magnitude, so left and right round alike.
  q = q < 0 ? -((-q) >> 2) : q >> 2;
  return static_cast<uint8_t>(192 + std::clamp(q, -32, 32));
}

// ---- the main tasks ----

void Tk254a_Task(TASK* t) {
  TK254_WORK* w = work(t);
  Obj_set(t, kHeliBank);
  t->hitPoints = static_cast<int16_t>(level(t, kTk254aHitPointsLevel));
  w->maxSpeed = static_cast<int16_t>(level(t, kTk254aSpeedLevel));
  w->kind = 0;
  newHover(t);
  // Stops short of the table's last entry, so 0x51 always rounds its gun angle.
  if (w->gunStep > 2) w->gunStep = 2;
  // The spawn gives the stay in units of 32 frames: 10 becomes 320. A 0 stays 0, which tail does
  // not treat as expired.
  w->stay = static_cast<int16_t>(w->stay * 32);
  commonSetup(t);
  Anime_set(t, 2, 256);
  rotor(t);
  Enemy_se(kSeHeliIn);
  // Set before the first fly-in step, because gunLine reads it there.
  w->gun = kDown;
  Enemy_enter(t, Tk254a_fly_in);
}

void Tk254b_Task(TASK* t) {
  TK254_WORK* w = work(t);
  Obj_set(t, kHeliBank);
  t->hitPoints = static_cast<int16_t>(level(t, kTk254bHitPointsLevel));
  w->maxSpeed = static_cast<int16_t>(level(t, kTk254bSpeedLevel));
  w->kind = 1;
  newHover(t);
  // A gun step past the table's three would search for ever or read past it.
  w->gunStep = static_cast<uint16_t>(Enemy_word_in_range(t, 1, static_cast<int16_t>(w->gunStep), 0, 2, 2, &gStepNoted));
  w->offset = static_cast<int16_t>(level(t, kTk254bMarginLevel));
  w->stay = static_cast<int16_t>(w->stay * 32);
  commonSetup(t);
  Anime_set(t, 2, 256);
  rotor(t);
  Enemy_se(kSeHeliIn);
  w->targetX = static_cast<int16_t>(View_centre_x());
  Enemy_enter(t, Tk254b_fly_in);
}

void Tk254d_Task(TASK* t) {
  TK254_WORK* w = work(t);
  Obj_set(t, kHeliBank);
  Pal_set(t, 5313, 0);
  // Done before the spawn words are cleared, so returning here leaves them as they were.
  if (Task_make(t, Tk254_Roter_Task, 16, "Tk254_Roter_Task") == &DummyTask) return;
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  // 0x54's spawn words are laid out differently from the fields of TK254_WORK. They share the same
  // memory, so all seven are taken out and cleared before any field is written.
  int16_t p[7];
  for (int i = 0; i < 7; ++i) {
    p[i] = words[i];
    words[i] = 0;
  }
  w->heightSource = p[0];
  w->gunStep = 2;
  w->offset = p[2];
  w->heightStep = p[1];
  w->timerA = p[3];
  w->burstShots = static_cast<uint8_t>(p[4]);
  w->shotInterval = p[5];
  t->hitPoints = p[6];
  commonSetup(t);
  w->kind = 0;
  // With no player in play the x hold keeps its target: the view's centre
  // at first.
  w->targetX = static_cast<int16_t>(View_centre_x());
  Anime_set(t, 2, 256);
  Enemy_enter(t, Tk254d_track);
}

void Tk254c_Task(TASK* t) {
  TK254C_WORK* w = line(t);
  // Negative means no chain is running; lineTail and patrolStep both test for it.
  w->chain = -1;
  w->live = 0;
  w->refused = 0;
  w->timer = 0;
  w->toLaunch = w->count;
  w->last = kNoTask;
  TASK_POS& p = *t->posLink;
  int32_t x = p.x, y = p.y, dx = 0, dy = 0;
  Pos_relative(Pos_from(p.parent), &Map_frame, &x, &y, &dx, &dy);
  w->xRef = static_cast<int16_t>(160 + Int16of(x) - Int16of(p.absX));
  Enemy_family_set(t, &kLineFamily);
  Enemy_enter(t, Tk254c_launch);
}

void Tk254c_Move_Control_Task(TASK* t) {
  TASK* h = Task_make(t, Tk254c_Heri_Task, 16, "Tk254c_Heri_Task");
  if (h == &DummyTask) {
    Tk254c_heli_refused(t);
  } else {
    mover(t)->vacancy = 0;
    Obj_copy_pos(t, h, 0, 0);
    // Must be set before the helicopter's own setup runs, which gives slot 0 the leader's colours
    // and entry sound.
    work(h)->slot = mover(t)->slot;
  }
  // The starting side picks the mirrored or plain loop script later, in Tk254c_loop.
  if (Screen_x(t) < 160)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  Obj_stop(t);
  // The move controls stay off the trace: their helicopters' lines show
  // where they go.
  Tk254c_entry(t);
}

void Tk254c_Heri_Task(TASK* t) {
  TK254_WORK* w = work(t);
  TASK* m = t->parent;
  t->objectId = kHeliLineId;
  Obj_set(t, kHeliBank);
  t->hitPoints = static_cast<int16_t>(level(t, kTk254cHitPointsLevel));
  w->maxSpeed = static_cast<int16_t>(level(t, kTk254cLoopSpeedLevel));
  w->kind = 2;
  newHover(t);
  commonSetup(t);
  if (w->slot == 0) {
    // Replaces the palette that commonSetup has just set, so it has to come after that call.
    Pal_release(t);
    Pal_set(t, 346, 0);
    Pal_flash(t, 2734);
    Enemy_se(kSeHeliIn);
  }
  w->moveControl = Task_ref(m);
  if (TASK* c = controllerOf(m)) w->skew = static_cast<uint16_t>(line(c)->word3);
  Anime_set(t, 2, 256);
  rotor(t);
  Pos_update(t);
  Enemy_enter(t, Tk254c_follow);
}

// ---- the parts ----

namespace {

void rotorStep(TASK* t) {
  TASK* h = t->parent;
  // Goes with its helicopter, or earlier when message[1] shows that the body has blown up.
  if (!Task_parent_alive(t) || h->message[1]) Task_exit(t);
  Obj_flip_parent(t);
  Task_work<TK254_ROTOR_WORK>(t)->bodyFrame = work(h)->bodyFrame;
  Pos_update(t);
  Obj_set_priority(t);
  Pal_flash_step(t);
  Enemy_anime_exec(t, kRotorAnim);
}

void gunFlashStep(TASK* t) {
  if (!Task_parent_alive(t) || t->message[0]) Task_exit(t);
  Pos_update(t);
  Obj_set_priority(t);
  // Exits on the frame after the animation ends, so the last picture is still shown.
  if (Enemy_anime_exec(t, kGunAnim)) t->message[0] = 1;
}

void sparkStep(TASK* t) {
  if (t->message[0]) Task_exit(t);
  Pos_update(t);
  if (Enemy_anime_exec(t, kNoAnim) || Screen_out(t, kBulletBox)) t->message[0] = 1;
}
void Tk254_spark(TASK* t) {
  t->message[0] = 0;
  Obj_set(t, kEffectBank);
  Pal_set(t, 5167, 0);
  Enemy_priority(t, kBodyPriority);
  Anime_set(t, 47, 256);
  // Scatters the spark by -8 to 7 px so that repeated shots do not all strike the same spot.
  t->posLink->x = Add32(t->posLink->x, Px((Rand_get() & 15) - 8));
  Obj_to_map(t);
  Enemy_then(t, sparkStep);
}

void bulletStep(TASK* t) {
  if (t->message[0]) Task_exit(t);
  Obj_move(t);
  Enemy_anime_exec(t, kNoAnim);
  // Either flag turns the bullet's own task into the spark, with no second task needed.
  if ((t->drawFlags & 0x20) || (t->drawFlags2 & 0x01)) return Enemy_next(t, Tk254_spark);
  if (Enemy_attack(t, &kBulletAttack)) {
    // Made on Object_Parent because the bullet ends at once.
    TASK* s = Task_make(&Object_Parent, HIBANA_TASK, 48, "HIBANA_TASK");
    if (s != &DummyTask) Obj_set_child(t, s, 0, 0);
    Task_exit(t);
  }
  if (Screen_out(t, kBulletBox)) t->message[0] = 1;
}

void shellStep(TASK* t) {
  TK254_SHELL_WORK* w = Task_work<TK254_SHELL_WORK>(t);
  TASK_POS& p = *t->posLink;
  // Saved before the move, since the landing may change vy and the bounce is worked out from the
  // speed on the way in.
  const int32_t before = p.vy;
  Obj_move_gravity(t);
  Enemy_anime_exec(t, kNoAnim);
  if (t->drawFlags & kOnGround) {
    // With one bounce allowed, the first landing leaves 0 and rebounds at a quarter of the speed;
    // the second ends the shell.
    if (--w->bounces < 0) Task_exit(t);
    p.vy = Neg32(before) >> 2;
    p.vx >>= 1;
    // Cleared so that the next frame does not count the same landing again.
    t->drawFlags &= static_cast<uint8_t>(~kOnGround);
    t->drawFlags2 |= 0x08;
  }
  const int16_t sx = Screen_x(t), sy = Screen_y(t);
  const bool inside = sx > View_left() && sx < View_right() && sy > View_bottom() && sy < View_top();
  if (--w->lifetime <= 0 || !inside) Task_exit(t);
}

void bombStep(TASK* t) {
  TOBICHIRI_WORK* w = Task_work<TOBICHIRI_WORK>(t);
  if (t->message[0]) Task_exit(t);
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, w->gravity);
  Pos_move(t);
  if (--w->countdown < 0) {
    w->countdown = static_cast<int16_t>(w->interval);
    TASK* b = Task_make(t, Enemy_effect("EFECT_BOMB2X3"), 48, "EFECT_BOMB2X3");
    if (b != &DummyTask) {
      Obj_set_child(t, b, 0, 0);
      // The blasts shrink as they go: 255, 211, 167, 123, then never below 80.
      const int z = std::max(80, 255 - 44 * static_cast<int>(w->made));
      b->zoomByteX = b->zoomByteY = static_cast<uint8_t>(z);
      b->zoomX = b->zoomY = static_cast<int16_t>(z + 1);
    }
    // Counted even when no blast could be made, so the bomb still ends.
    if (++w->made >= w->blasts) t->message[0] = 1;
  }
  if (Screen_out(t, kNoBox)) Task_exit(t);
}

}  // namespace

void Tk254_Roter_Task(TASK* t) {
  TASK* h = t->parent;
  Obj_at_parent(t, 0, 0);
  t->objectId = kHeliLineId;
  Obj_set(t, kHeliBank);
  const TK254_WORK* hw = work(h);
  // The same test as in Tk254c_Heri_Task, giving the leader's rotor colours that match its body.
  const bool leader = hw->kind == 2 && hw->slot == 0;
  Pal_set(t, leader ? 347 : 5314, 0);
  Pal_flash(t, leader ? 2734 : 348);
  Enemy_priority(t, kBodyPriority);
  Shadow_source_set(h, 0);
  Anime_set(t, 4, 256);
  Enemy_then(t, rotorStep);
}

void Tk254_Gunefct_Task(TASK* t) {
  t->objectId = kHeliLineId;
  Obj_set(t, kEffectBank);
  Pal_set(t, 5173, 0);
  Enemy_priority(t, kBodyPriority);
  Anime_set(t, 46, 256);
  t->message[0] = 0;
  Enemy_then(t, gunFlashStep);
}

void Tk254_Gun_Task(TASK* t) {
  const TK254_GUN_WORK* w = Task_work<TK254_GUN_WORK>(t);
  TASK_POS& p = *t->posLink;
  Obj_set(t, kBulletBank);
  t->drawFlags |= kDig;
  Enemy_priority(t, kBulletPriority);
  Pal_set(t, 5208, 0);
  Anime_set(t, 44, 256);
  // Folds an upward gun angle downward, as Tk254_body_frame does, so the shot matches the picture:
  // 32 is fired as 224.
  const uint8_t g = w->gun >= 128 ? w->gun : static_cast<uint8_t>(256 - w->gun);
  // Turns the speed from 1/256 px into 16.16.
  Polar_vel(w->speed * 256, g, &p.vx, &p.vy);
  const Offset& o = kMuzzle[w->bodyFrame & 7];
  p.x = Add32(p.x, Px((t->drawFlags & kMirrored) ? -o.x : o.x));
  p.y = Add32(p.y, Px(o.y));
  t->message[0] = 0;
  Enemy_then(t, bulletStep);
}

void Tk254_Yakkyou_Task(TASK* t) {
  TK254_SHELL_WORK* w = Task_work<TK254_SHELL_WORK>(t);
  TASK_POS& p = *t->posLink;
  Obj_set(t, kEffectBank);
  Pal_set(t, 5174, 0);
  Enemy_priority(t, kShellPriority);
  Anime_set(t, 48, 256);
  const bool flipped = t->drawFlags & kMirrored;
  const Offset& o = kShellAt[w->bodyFrame & 7];
  p.x = Add32(p.x, Px(flipped ? -o.x : o.x));
  p.y = Add32(p.y, Px(o.y));
  // With the nose straight down the shell has no forward side and simply drops.
  if (w->bodyFrame == 0) {
    p.vx = p.vy = 0;
  } else {
    // Between 1.5 and just under 2 px per frame.
    const int32_t speed = 0x18000 + (Rand_get() & 0x7FFF);
    const uint8_t r = static_cast<uint8_t>(Rand_get() & 7);
    // Thrown to the side the body faces, 4 to 11 steps below level.
    Polar_vel(speed, static_cast<uint8_t>(flipped ? 252 - r : 132 + r), &p.vx, &p.vy);
  }
  w->lifetime = 18;
  w->bounces = 1;
  Enemy_then(t, shellStep);
}

void Tobichiri_Bomb_Ctrl_Task(TASK* t) {
  TOBICHIRI_WORK* w = Task_work<TOBICHIRI_WORK>(t);
  // Zero means unset: Tk254c_bonus fills in only the angle and relies on these defaults.
  if (w->blasts == 0) w->blasts = 4;
  if (w->interval == 0) w->interval = 4;
  if (w->speed == 0) w->speed = 0x4C000;
  TASK_POS& p = *t->posLink;
  Polar_vel(w->speed, static_cast<uint8_t>(w->angle), &p.vx, &p.vy);
  Obj_to_map(t);
  t->message[0] = 0;
  Enemy_then(t, bombStep);
}

// ---- registrations ----

namespace {

// Animation call 139: the gun flash's bullet and spent shell.
void gunCall(TASK* flash, AnimOperands&) {
  const TK254_GUN_WORK* g = Task_work<TK254_GUN_WORK>(flash);
  // Bullet and shell hang on Object_Parent, so they live on after the flash has ended.
  TASK* bullet = Task_make_child(&Object_Parent, Tk254_Gun_Task, 16, "Tk254_Gun_Task");
  if (bullet != &DummyTask) {
    Obj_set_child(flash, bullet, 0, 0);
    *Task_work<TK254_GUN_WORK>(bullet) = *g;
  }
  TASK* shell = Task_make_child(&Object_Parent, Tk254_Yakkyou_Task, 48, "Tk254_Yakkyou_Task");
  if (shell != &DummyTask) {
    Obj_set_child(flash, shell, 0, 0);
    // Set before the shell's first run, which picks its starting place and throw from the frame.
    Task_work<TK254_SHELL_WORK>(shell)->bodyFrame = g->bodyFrame;
  }
}

void registerCalls() { Anim_call_register(kGunCall, kOwnerMachines, "Tk254_gun_make", 0, gunCall); }

constexpr EnemyKind kKinds[] = {
    {0x51, 47, Tk254a_Task},
    {0x52, 48, Tk254b_Task},
    {0x53, 49, Tk254c_Task},
    {0x54, 50, Tk254d_Task},
};

constexpr const char* kDebrisNames[5] = {"EFECT_TEPPAN1", "EFECT_TEPPAN2", "FX_TEKKOTU3_050_6", "FX_TEKKOTU4_050_6",
                                         "FX_TEKKOTU5_050_6"};

}  // namespace

void Enemy_vehicle_hooks_install() {
  // Five names spread over 16 places, so the first comes up four times and the others three. The
  // table is filled before the rows that use it are registered.
  for (int i = 0; i < 16; ++i) gDebris[i] = Enemy_effect(kDebrisNames[i % 5]);
  gBurstRow.function.table = gDebris;
  gFallRow.function.table = gDebris;
  gBurstHandle = Rush_row_register(&gBurstRow);
  gFallHandle = Rush_row_register(&gFallRow);
  Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
  Tk61_hooks_install();
  Tk51_install();
  Tk250_install();
}

void Tk254_reset_notes() { gStepNoted = false; }

}  // namespace enemy_vehicle
