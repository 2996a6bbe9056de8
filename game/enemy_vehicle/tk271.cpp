// The fan-driven squad 0x33 with its fans, muzzles, sensors, homing bullets, smoke, debris and sparks.
#include "game/enemy_vehicle/tk271.h"

#include <algorithm>
#include <utility>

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
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/vehicle_parts.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

constexpr uint16_t kMemberPriority = 0x8800, kBulletPriority = 0xE0EF, kBlastPriority = 0x1001;
constexpr uint16_t kDivePriority = 0xE0ED;
constexpr uint16_t kShotBank = 22, kBlastBank = 23, kSparkBank = 24;
constexpr uint16_t kFlashPalette = 780;

// Sounds.
constexpr int16_t kSeBurst = 62;  // "SE_B4_EXP2"
constexpr int16_t kSeBlast = 63;  // "SE_B4_EXP3"

const HIT_DEF kMemberBody{2, 2, nullptr, 0, 0, {-32, -8, 64, 16}, nullptr};
const HIT_DEF kBulletBody{4, 2, nullptr, 0, 0, {-12, -6, 24, 12}, nullptr};
// Taller than the body's box (96 against 16), so a shot can touch the sensor while missing the
// body, which is what lets a member react to a near miss.
const HIT_DEF kSensorBody{0, 2, nullptr, 0, 0, {-64, -48, 64, 96}, nullptr};
const ATTACK_DEF kBulletAttack{{-12, -6, 24, 12}, 9, 28, 1, 16, nullptr};
const int16_t kMemberBox[4] = {-48, -48, 96, 96};
const int16_t kDriftBox[4] = {24, 16, 48, 32};

// Offsets from the formation's base point, indexed by slot. A slot of 6 or more uses the first
// entry, so members past the sixth share its place.
constexpr Point16 kFormation[6] = {{0, 0}, {-48, -40}, {-48, 40}, {-96, -80}, {-96, 80}, {-136, 0}};
// Index-matched with kSparkPalette. Animations 116 and 117 stand in the row twice, so an even draw
// of 0-6 gives each of them two chances in seven.
constexpr uint32_t kSparkAnimation[7] = {116, 117, 118, 120, 121, 116, 117};
constexpr uint16_t kSparkPalette[2][7] = {{648, 648, 648, 2737, 2737, 648, 648}, {648, 648, 648, 2546, 2546, 648, 648}};
constexpr uint16_t kBodyPalette[2] = {2735, 2730};
constexpr uint16_t kShotPalette[2] = {2736, 2731};

// The dive's trail and the burst's debris by variant.
Rush_Row gTrailRow{1, 2, 12, -24, 48, -16, 32, 0, 1, {nullptr}};
// Static because gTrailRow keeps a pointer to it; Tk271_install fills it before the row is
// registered.
TaskFn gTrailPieces[16];
uint32_t gTrailHandle = 0;
Rush_table gDebris[2] = {{{1, 1, 4, -32, 64, 0, 40, 0, 1, {nullptr}}, {}, 0},
                         {{1, 1, 4, -32, 64, 0, 40, 0, 1, {nullptr}}, {}, 0}};
// Three each of the two girders, two of the third, four each of the plates
// (the design lists eighteen for the sixteen places: the last two go).
constexpr const char* kDebrisNames[2][16] = {
    {"FX_TEKKOTU3_088_2", "FX_TEKKOTU3_088_2", "FX_TEKKOTU3_088_2", "FX_TEKKOTU4_088_2", "FX_TEKKOTU4_088_2",
     "FX_TEKKOTU4_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2",
     "FX_TEPPAN1_0B1_6", "FX_TEPPAN1_0B1_6", "FX_TEPPAN1_0B1_6", "FX_TEPPAN1_0B1_6", "FX_TEPPAN2_0B1_6",
     "FX_TEPPAN2_0B1_6"},
    {"FX_TEKKOTU3_088_2", "FX_TEKKOTU3_088_2", "FX_TEKKOTU3_088_2", "FX_TEKKOTU4_088_2", "FX_TEKKOTU4_088_2",
     "FX_TEKKOTU4_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2", "FX_TEKKOTU5_088_2",
     "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN2_1F2_5",
     "FX_TEPPAN2_1F2_5"},
};

const EnemyFamily kMemberFamily{true, nullptr};

TK271_WORK* member(TASK* t) { return Task_work<TK271_WORK>(t); }
TK271_BULLET_WORK* bullet(TASK* t) { return Task_work<TK271_BULLET_WORK>(t); }
// The mask keeps a spawn word of any value inside the two-entry palette and debris tables.
int variantOf(TASK* t) { return member(t)->variant & 1; }

// A drifting spark's or flash's: the velocity it drifts towards.
struct DRIFT_WORK {
  // Written by the maker straight after Free_make, then read when the piece's own task starts to
  // pick its colours.
  int16_t variant;
  int32_t targetVx;
};

// The member a part belongs to while it lives and is not dying; null else.
TASK* ownerOf(TASK* part) {
  // The alive test must come before the parent's work is read. Parts treat a dying owner like a
  // dead one and exit.
  if (!Task_parent_alive(part)) return nullptr;
  TASK* m = part->parent;
  return (member(m)->flags & kDying) ? nullptr : m;
}

// Turns 1/256 px a frame into the 16.16 velocity of TASK_POS: 256 becomes 0x10000, one pixel.
int32_t speedOf(int32_t perPixel256) { return Shl32(perPixel256, 8); }

// ---- the member's shared steps ----

void pointNow(TASK* t) {
  // Keeps the present target while it is still a player, otherwise asks for a new one; with none
  // found the formation falls back to a fixed point.
  TK271_WORK* w = member(t);
  TASK* p = Enemy_linked(w->target);
  uint8_t index = 0;
  if (!p || !Player_index_of(p, &index)) {
    p = nullptr;
    if (Player_target(t, &p) != 0) p = nullptr;
    w->target = p ? Task_ref(p) : kNoTask;
  }
  Point16 player{};
  if (p) player = {Screen_x(p), Screen_y(p)};
  const Point16 point = Tk271_formation_point(p ? &player : nullptr, w->slot);
  // The scatter (-80 to 79 across, -64 to 63 up) is added after the formation point was clamped,
  // so the goal may lie up to 48 px outside the view.
  w->targetX = static_cast<int16_t>(point.x + Rand_range(160) - 80);
  w->targetY = static_cast<int16_t>(point.y + Rand_range(128) - 64);
  // The sensor's request is used up here, not when the shot is felt: a dodge is a freshly
  // scattered point plus at least seven boosted frames, and it waits for the next re-aim.
  if (w->flags & kDodge) {
    w->flags &= static_cast<uint8_t>(~kDodge);
    w->boost = std::max<uint8_t>(w->boost, 7);
  }
}

// Eight frames of every sixteen, by the phase each member was given.
void choosePoint(TASK* t) {
  TK271_WORK* w = member(t);
  // The byte wraps after sixteen steps of 16 and counts as negative for half of them: from 0x05 it
  // goes 0xF5 down to 0x85 (a new point each frame), then 0x75 down to 0x05 (the point is held).
  w->reaimPhase = static_cast<uint8_t>(w->reaimPhase - 16);
  if (static_cast<int8_t>(w->reaimPhase) < 0) pointNow(t);
}

// Steers at full speed whatever the distance, so a member overshoots its point and swings round
// instead of stopping there. Any boost left doubles the cruise speed; the easing turns the change
// into a curve.
void seek(TASK* t) {
  TK271_WORK* w = member(t);
  TASK_POS& p = *t->posLink;
  const uint8_t angle =
      Atan_get(static_cast<int16_t>(w->targetX - Screen_x(t)), static_cast<int16_t>(w->targetY - Screen_y(t)));
  int32_t vx = 0, vy = 0;
  Polar_vel(speedOf(w->boost ? 2 * w->cruise : w->cruise), angle, &vx, &vy);
  p.vx = Ease_trunc(p.vx, vx, 16);
  p.vy = Ease_trunc(p.vy, vy, 16);
  Pos_move(t);
}

// Used while turning level and deploying: the member coasts to a halt and ignores its target
// point.
void brake(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_trunc(p.vx, 8);
  p.vy = Decay_trunc(p.vy, 8);
  Pos_move(t);
}

// Banking into the climb or the fall, the attitude in 32 steps, drawn.
uint8_t animate(TASK* t) {
  TK271_WORK* w = member(t);
  const TASK_POS& p = *t->posLink;
  // Only the sign of vx counts, so the bank depends on the climb alone: at 2 px a frame vy / 1024
  // is 128, equal to the horizontal part, a 45 degree slope.
  const uint8_t bank = Atan_get(static_cast<int16_t>(p.vx < 0 ? -128 : 128), static_cast<int16_t>(p.vy / 1024));
  // The int8_t cast takes the short way round the circle: heading 250 with bank 32 differs by 38,
  // so it steps 4 to 254. Differences under 8 truncate to 0, so the heading may rest up to 7 units
  // short.
  w->heading = static_cast<uint8_t>(w->heading + static_cast<int8_t>(bank - w->heading) / 8);
  // Rounds 256 units to 32 steps; the mask folds the top back, as 252 gives 32 and so 0.
  w->attitude = static_cast<uint8_t>(((w->heading + 4) / 8) & 31);
  Obj_set_priority(t);
  // The binding points at this copy, not at armed itself, so it has to be refreshed before the
  // animation runs.
  w->armedCopy = w->armed;
  static const AnimBinding kBinding{{{0, offsetof(TK271_WORK, attitude)}, {1, offsetof(TK271_WORK, armedCopy)}}, 2, -1};
  return Enemy_anime_exec(t, kBinding);
}

void Tk271_killed(TASK* t);
void Tk271_gone(TASK* t);

// The end of every flying state.
void damageAndTimers(TASK* t) {
  TK271_WORK* w = member(t);
  // A timer of 0 means the member never leaves by time; otherwise the flag is raised once, on
  // reaching 0, and the state steps act on it.
  if (w->leaveTimer != 0 && --w->leaveTimer == 0) w->flags |= kLeave;
  if (w->boost) --w->boost;
  // Comes after the countdown above, so a hit leaves three full boosted frames for the following
  // steps.
  if (Hit_regist(t)) {
    t->hitStrength = 0;
    w->boost = std::max<uint8_t>(w->boost, 3);
  }
  // At or below half its starting hit points the boost is renewed each frame, so a damaged member
  // stays at double speed.
  if (t->hitPoints <= w->boostThreshold) w->boost = std::max<uint8_t>(w->boost, 3);
  // Runs after the state has queued its own successor, so death or leaving the screen has the last
  // word. Enemy_next lets the rest of the step finish, while Enemy_enter is used where the new
  // state must run at once.
  if (Is_killed(t)) Enemy_next(t, Tk271_killed);
  if (Screen_out_dir(t, kMemberBox)) Enemy_next(t, Tk271_gone);
}

void dropItem(TASK* t) {
  TK271_WORK* w = member(t);
  const uint16_t words[7] = {
      static_cast<uint16_t>(w->itemKind), static_cast<uint16_t>(w->itemParameter), 0, 0, 0, 0, 0xFFFF};
  Enemy_drop_item(t, words, 0, 16);
}

// ---- the member's states ----

void Tk271_decide(TASK* t);
void Tk271_fire(TASK* t);
void Tk271_leave(TASK* t);
void Tk271_turn(TASK* t);
void Tk271_deploy(TASK* t);

void flyStep(TASK* t) {
  TK271_WORK* w = member(t);
  // The countdown moves only while the member is armed and its target is linked. A delay of 30
  // runs out on the 31st such frame; out of view it stays below zero, so the shot comes as soon as
  // the member is visible.
  if (w->armed && Enemy_linked(w->target) && --w->fireCountdown < 0 && Obj_point_in_view(t, 0, 0)) w->flags |= kFire;
  // A change that would leave this frame undrawn runs the next state now.
  if (w->flags & kFire) return Enemy_enter(t, Tk271_fire);
  // Tested after kFire: a shot that is due goes off first, and firingStep then sees the leave
  // flag.
  if (w->flags & kLeave) return Enemy_enter(t, Tk271_leave);
  choosePoint(t);
  seek(t);
  animate(t);
  damageAndTimers(t);
}
void Tk271_fly(TASK* t) { Enemy_then(t, flyStep); }

// The hub of the cycle. An unarmed member with shots left goes through turn and deploy and comes
// back here armed; otherwise it flies, either to fire or, with its shots spent, until it leaves or
// is killed.
void Tk271_decide(TASK* t) {
  TK271_WORK* w = member(t);
  if (w->shotsLeft > 0 && w->armed == 0) return Enemy_enter(t, Tk271_turn);
  Anime_set(t, w->armed ? 18 : 19, 256);
  w->fireCountdown = w->fireDelay;
  Enemy_enter(t, Tk271_fly);
}

void firingStep(TASK* t) {
  TK271_WORK* w = member(t);
  // Set to 255 by the muzzle when its animation ends, or by Tk271_fire itself when no muzzle could
  // be made.
  if (t->message[0]) return Enemy_enter(t, Tk271_decide);
  if (w->flags & kLeave) return Enemy_enter(t, Tk271_leave);
  choosePoint(t);
  seek(t);
  animate(t);
  damageAndTimers(t);
}
void Tk271_fire(TASK* t) {
  TK271_WORK* w = member(t);
  TASK* muzzle = Task_make(t, T271_Tama_Make_Task, 16, "T271_Tama_Make_Task");
  // Task_make hands back DummyTask when it cannot make the task. The member then stays armed and
  // sets its own message, since no muzzle will report and firingStep would wait for nothing.
  const bool refused = muzzle == &DummyTask;
  t->message[0] = w->armed = refused ? 255 : 0;
  // Counted whether or not the muzzle was made, so the count can pass below zero; Tk271_decide
  // tests for more than 0, not for equality.
  --w->shotsLeft;
  w->flags &= static_cast<uint8_t>(~kFire);
  Anime_set(t, refused ? 18 : 19, 256);
  Enemy_then(t, firingStep);
}

void turnStep(TASK* t) {
  TK271_WORK* w = member(t);
  if (w->flags & kLeave) return Enemy_enter(t, Tk271_leave);
  brake(t);
  animate(t);
  // Accepts attitudes 31, 0, 1 and 15, 16, 17, level in either direction. The one-step tolerance
  // is needed because the heading may rest 7 units off: 7 gives (7 + 4) / 8 = 1, which still
  // passes.
  if ((w->attitude + 1) % 16 < 3) Enemy_next(t, Tk271_deploy);
  damageAndTimers(t);
}
void Tk271_turn(TASK* t) {
  Anime_set(t, 19, 256);
  Enemy_then(t, turnStep);
}

void deployStep(TASK* t) {
  brake(t);
  if (animate(t)) Enemy_next(t, Tk271_decide);
  damageAndTimers(t);
}
void Tk271_deploy(TASK* t) {
  Anime_set(t, 30, 256);
  // Set on entry so the deploy animation is already drawn as armed, and so that Tk271_decide goes
  // on to flying rather than back to turning.
  member(t)->armed = 255;
  Enemy_then(t, deployStep);
}

// Leaving and diving: eased toward the velocity wanted, moved and drawn.
void easeAway(TASK* t) {
  // In these states targetX and targetY hold a velocity in 1/256 px a frame, not a screen point.
  // choosePoint must not run here, as it would overwrite them.
  TK271_WORK* w = member(t);
  TASK_POS& p = *t->posLink;
  p.vx = Ease_trunc(p.vx, speedOf(w->targetX), 16);
  p.vy = Ease_trunc(p.vy, speedOf(w->targetY), 16);
  Pos_move(t);
  animate(t);
}
void leaveStep(TASK* t) {
  easeAway(t);
  damageAndTimers(t);
}
void Tk271_leave(TASK* t) {
  TK271_WORK* w = member(t);
  TASK_POS& p = *t->posLink;
  Anime_set(t, w->armed ? 18 : 19, 256);
  // A sudden kick of 4 px down and 8 px towards the nearer side, which the easing then reverses
  // into a climb across the screen.
  p.vy = Sub32(p.vy, Px(4));
  if (Screen_x(t) < 160) {
    p.vx = Sub32(p.vx, Px(8));
    // The random part is below 512 and the low bits are clear, so the OR adds: 2048 to 2559, 8 to
    // 10 px a frame to the right. The other branch gives -2048 to -1537, 6 to 8 px to the left.
    w->targetX = static_cast<int16_t>(2048 | Rand_range(512));
  } else {
    p.vx = Add32(p.vx, Px(8));
    w->targetX = static_cast<int16_t>(-2048 | Rand_range(512));
  }
  w->targetY = static_cast<int16_t>(512 | Rand_range(512));
  Enemy_then(t, leaveStep);
}

void Tk271_air_burst(TASK* t) {
  TK271_WORK* w = member(t);
  dropItem(t);
  Spawn_group_leave(t);
  Enemy_se(kSeBlast);
  // Raised before the exit so that fan, sensor and muzzle drop away through ownerOf.
  w->flags |= kDying;
  Enemy_priority(t, kBlastPriority);
  Effect_make(t, "EFECT_BOMB5X7", 32, 0, 0);
  Efect_rush_start(t, gDebris[variantOf(t)].handle);
  const std::pair<TaskFn, const char*> pieces[4] = {{T271_Cip_A_Task, "T271_Cip_A_Task"},
                                                    {T271_Cip_A_Task, "T271_Cip_A_Task"},
                                                    {T271_Cip_B_Task, "T271_Cip_B_Task"},
                                                    {T271_Cip_C_Task, "T271_Cip_C_Task"}};
  for (int i = 0; i < 4; ++i) {
    TASK* c = Free_make(t, pieces[i].first, 48, pieces[i].second, 0, 0);
    Task_work<DRIFT_WORK>(c)->variant = w->variant;
    // The first two pieces share one animation; mirroring the second makes them a left and right
    // pair.
    if (i == 1) c->drawFlags ^= kFlipX;
  }
  Task_exit(t);
}

void Tk271_crash(TASK* t) {
  TK271_WORK* w = member(t);
  dropItem(t);
  Spawn_group_leave(t);
  Enemy_se(kSeBlast);
  w->flags |= kDying;
  for (int i = 0; i < 6; ++i) {
    // Scattered -7 to 8 px about the wreck on each axis.
    TASK* s = Free_make(t, T271_Death_Effect_Task, 48, "T271_Death_Effect_Task",
                        static_cast<int16_t>(Rand_range(16) - 7), static_cast<int16_t>(Rand_range(16) - 7));
    Task_work<DRIFT_WORK>(s)->variant = w->variant;
  }
  Free_make(t, T271_Death_Bomb_Task, 48, "T271_Death_Bomb_Task", 0, 0);
  Task_exit(t);
}

void diveStep(TASK* t) {
  easeAway(t);
  // The wreck crashes 32 px above the view's bottom edge. This step skips damageAndTimers, so a
  // diving member takes no more hits and its timers stand still.
  if (Screen_y(t) < View_bottom() + 32) Enemy_next(t, Tk271_crash);
  if (Screen_out_dir(t, kMemberBox)) Enemy_next(t, Tk271_gone);
}
void Tk271_dive(TASK* t) {
  TK271_WORK* w = member(t);
  Enemy_priority(Efect_rush_start(t, gTrailHandle), kDivePriority);
  // Aims at a point near the lower right corner, but only once: the velocity found here is kept,
  // so the wreck flies on past that point.
  const uint8_t angle = Atan_get(static_cast<int16_t>(View_right() - 16 - Screen_x(t)),
                                 static_cast<int16_t>(View_bottom() - 128 - Screen_y(t)));
  int32_t vx = 0, vy = 0;
  Polar_vel(speedOf(0x600 + Rand_range(512)), angle, &vx, &vy);
  // Shifted down to 1/256 px to fit the 16-bit fields, which a 16.16 velocity would overflow: 8 px
  // a frame is 2048 here. easeAway shifts it back.
  w->targetX = static_cast<int16_t>(vx >> 8);
  w->targetY = static_cast<int16_t>(vy >> 8);
  Enemy_priority(t, kDivePriority);
  Enemy_then(t, diveStep);
}

void Tk271_killed(TASK* t) {
  Anime_set(t, member(t)->armed ? 18 : 19, 256);
  // An even chance between bursting in the air and diving as a wreck.
  if (Rand_get() & 0x8000) return Enemy_enter(t, Tk271_air_burst);
  Enemy_enter(t, Tk271_dive);
}

// Ends a member that left the screen, without the item, sound or debris of the two deaths.
void Tk271_gone(TASK* t) {
  member(t)->flags |= kDying;
  Task_exit(t);
}

// Every member's start (the first one's after its copies are made).
void memberStart(TASK* t) {
  TK271_WORK* w = member(t);
  // The spawn words lie in the same bytes as the work fields, so they are copied out and cleared
  // before any field is written. Word 5, the squad's size, is used only by Tk271_Task.
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  int16_t p[11];
  for (int i = 0; i < 11; ++i) {
    p[i] = words[i];
    words[i] = 0;
  }
  Obj_set(t, kFanBank);
  Pal_set(t, 5318, 0);
  Task_make(t, T271_Avoid_Task, 32, "T271_Avoid_Task");
  w->fireDelay = p[0];
  w->leaveTimer = p[1];
  w->bulletSpeed = p[2];
  w->reaimInterval = p[3];
  w->homingTime = p[4];
  w->shotsLeft = std::max<int16_t>(p[6], 1);
  w->itemKind = p[7];
  w->itemParameter = p[8];
  w->variant = p[9];
  w->slot = static_cast<uint16_t>(p[10]);
  const uint16_t r = Rand_get();
  // One random number spreads the squad: its low four bits delay the shot, the next four the
  // departure and the low byte sets the re-aim phase, so members do not act in step. A leave timer
  // of 0 is left alone, as it means none.
  w->fireDelay = static_cast<int16_t>(w->fireDelay + (r & 15));
  if (w->leaveTimer) w->leaveTimer = static_cast<int16_t>(w->leaveTimer + ((r >> 4) & 15));
  w->reaimPhase = static_cast<uint8_t>(r);
  Task_make(t, T271_Fan_Task, 32, "T271_Fan_Task");
  t->hitPoints = static_cast<int16_t>(5 * Level_value(t, kTk271HitPointsLevel));
  w->cruise = static_cast<int16_t>(Level_value(t, kTk271SpeedLevel));
  Pal_set(t, kBodyPalette[variantOf(t)], 0);
  Pal_flash(t, kFlashPalette);
  Enemy_priority(t, kMemberPriority);
  Face_right(t, true);
  t->hitDef = &kMemberBody;
  Damsmk_start_flag(t, -16);
  // Must follow the hit points: 35 gives a threshold of 17.
  w->boostThreshold = static_cast<int16_t>(t->hitPoints / 2);
  w->target = kNoTask;
  // Called directly because choosePoint can stay idle for the first eight frames, and seek needs a
  // point from the start.
  pointNow(t);
  Enemy_family_set(t, &kMemberFamily);
  Enemy_enter(t, Tk271_decide);
}

// ---- the parts ----

void sensorStep(TASK* t) {
  TASK* m = ownerOf(t);
  // Task_exit does not return, so the owner is valid from here on; the fan and muzzle steps rely
  // on the same.
  if (!m) Task_exit(t);
  Pos_update(t);
  if (Hit_regist(t)) {
    const uint8_t direction = t->hitDirection;
    // The sensor only feels shots: the strength is cleared and the member itself loses nothing.
    t->hitStrength = 0;
    if (Tk271_dodges(direction)) member(m)->flags |= kDodge;
  }
}

void fanStep(TASK* t) {
  TASK* m = ownerOf(t);
  if (!m) Task_exit(t);
  Pos_update(t);
  Obj_flip_parent(t);
  // Copied each frame, because the member's priority changes as it flies and the fan has to stay
  // in its layer.
  t->basePriority = m->basePriority;
  t->drawPriority = m->drawPriority;
  Pal_flash_step(t);
  Anime_exec(t);
}

void muzzleStep(TASK* t) {
  TASK* m = ownerOf(t);
  if (!m) Task_exit(t);
  Pos_update(t);
  const uint8_t low = static_cast<uint8_t>(m->drawPriority);
  // Mirrors the member's low priority byte for attitudes past 16: 0x10 becomes 0xF0.
  Enemy_priority(t, member(m)->attitude <= 16 ? low : static_cast<uint16_t>(256 - low));
  if (Anime_exec(t)) {
    // Releases firingStep. The bullet itself comes from bulletCall, which the muzzle's animation
    // triggers on its way.
    m->message[0] = 255;
    Task_exit(t);
  }
}

[[noreturn]] void bulletBurst(TASK* t) {
  t->hitDef = nullptr;
  t->groundSpeed = 0;
  Pal_release(t);
  t->flashCount = 0;
  Effect_make(t, "EFECT_BOMB3X4", 48, 0, 0);
  Task_exit(t);
}

void bulletChecks(TASK* t) {
  TK271_BULLET_WORK* b = bullet(t);
  // Taking 64 off a wrapping byte brings it below 64 once in four frames, whatever it starts at:
  // 0, 192, 128, 64, 0. That gives one puff every fourth frame.
  const uint8_t before = b->smoke;
  b->smoke = static_cast<uint8_t>(before - 64);
  if (before < 64) Part_make(t, T271_Smoke_Task, 48, "T271_Smoke_Task", t, 32, 0);
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Enemy_attack(t, &kBulletAttack)) bulletBurst(t);
  if (Is_killed(t)) {
    Enemy_se(kSeBurst);
    bulletBurst(t);
  }
  if (Screen_out(t, kDriftBox)) t->step = [](TASK* done) { Task_exit(done); };
}

// The final flight ignores the bullet's own speed: it eases to 8 px a frame along a fixed heading,
// with a smaller divisor than in homing and so a quicker response.
void straightStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  int32_t vx = 0, vy = 0;
  Polar_vel(Px(8), bullet(t)->heading, &vx, &vy);
  p.vx = Ease_trunc(p.vx, vx, 8);
  p.vy = Ease_trunc(p.vy, vy, 8);
  Pos_move(t);
  Anime_exec(t);
  bulletChecks(t);
}
void goStraight(TASK* t) {
  const TASK_POS& p = *t->posLink;
  // The division brings 16.16 velocities into 16 bits with the ratio kept: 8 px a frame becomes
  // 256.
  uint8_t heading = Atan_get(static_cast<int16_t>(p.vx / 2048), static_cast<int16_t>(p.vy / 2048));
  // Headings 33 to 127 are all cut to 32, so 100 flies off as 32; 0 to 32 and 128 to 255 pass
  // unchanged.
  if (heading >= 33 && heading <= 127) heading = 32;
  bullet(t)->heading = heading;
  Task_enter(t, straightStep);
}

void homingStep(TASK* t) {
  TK271_BULLET_WORK* b = bullet(t);
  TASK_POS& p = *t->posLink;
  --b->homingTime;
  // T271_Tama_Task starts this at 0, so the first step picks a target at once. Later picks come
  // every interval plus one frames: 20 gives 21.
  if (--b->reaim < 0) {
    b->reaim = b->reaimInterval;
    TASK* target = Enemy_linked(b->target);
    uint8_t index = 0;
    if (!target || !Player_index_of(target, &index)) {
      target = nullptr;
      if (Player_random(t, &target) != 0) target = nullptr;
      b->target = target ? Task_ref(target) : kNoTask;
    }
    if (target) {
      // The aim point is remembered until the next pick rather than following the player, so a
      // player who moves on can slip out from under the bullet.
      b->aimX = static_cast<int16_t>(Screen_x(target) + Rand_range(64) - 32);
      b->aimY = static_cast<int16_t>(Screen_y(target) + Rand_range(64) - 4);
    }
  }
  // A bullet whose time is up, or that finds no player, flies straight on.
  if (b->homingTime < 0 || !Enemy_linked(b->target)) return goStraight(t);
  const uint8_t angle =
      Atan_get(static_cast<int16_t>(b->aimX - Screen_x(t)), static_cast<int16_t>(b->aimY - Screen_y(t)));
  int32_t vx = 0, vy = 0;
  Polar_vel(speedOf(b->speed), angle, &vx, &vy);
  p.vx = Ease_trunc(p.vx, vx, 16);
  p.vy = Ease_trunc(p.vy, vy, 16);
  Pos_move(t);
  Anime_exec(t);
  bulletChecks(t);
}

void smokeStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Gains half a pixel a frame to the left, so the puff falls behind quickly.
  p.vx = Sub32(p.vx, 0x8000);
  Pos_move(t);
  const int16_t sx = Screen_x(t);
  if (Anime_exec(t) || sx < View_left() - 32 || sx > View_right() + 32) Task_exit(t);
}

void driftStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Ease_trunc(p.vx, Task_work<DRIFT_WORK>(t)->targetVx, 16);
  p.vy = Ease_trunc(p.vy, 0, 32);
  Pos_move(t);
  Anime_exec(t);
  if (Screen_out(t, kDriftBox)) Task_exit(t);
}
void driftStart(TASK* t) {
  // Draws a final speed of 15 to 17 px a frame to the left. The caller's starting velocity stays
  // in place and is only eased towards it.
  Task_work<DRIFT_WORK>(t)->targetVx = speedOf(-4096 + Rand_range(512) - 255);
  Task_enter(t, driftStep);
}

void debris(TASK* t, uint32_t animation) {
  // A piece's look: the body's colours of the member it flew from.
  Obj_set(t, kFanBank);
  Pal_set(t, kBodyPalette[Task_work<DRIFT_WORK>(t)->variant & 1], 0);
  Anime_set(t, animation, 256);
  Efect_fragment_start(t);
}

// Row 127: the muzzle's bullet.
void bulletCall(TASK* muzzle, AnimOperands&) {
  // muzzleStep has just checked the owner before running the animation, so the parent can be read
  // here.
  TASK* m = muzzle->parent;
  // Hung under Object_Parent, not the muzzle, so the bullet outlives the muzzle, which exits when
  // its animation ends.
  TASK* b = Task_make_child(&Object_Parent, T271_Tama_Task, 16, "T271_Tama_Task");
  if (b == &DummyTask) return;
  b->objectId = m->objectId;
  b->levelColumn = m->levelColumn;
  const TK271_WORK* w = member(m);
  TK271_BULLET_WORK* bw = bullet(b);
  bw->variant = w->variant;
  // Copied by value: the bullet never looks back at its member, which may die while the bullet is
  // in flight.
  bw->homingTime = w->homingTime;
  bw->reaimInterval = w->reaimInterval;
  bw->speed = w->bulletSpeed;
  Obj_set_child(muzzle, b, 0, 0);
}

constexpr EnemyKind kKinds[] = {{0x33, 51, Tk271_Task}};

}  // namespace

Point16 Tk271_formation_base(const Point16* player) {
  if (!player) return {256, 384};
  // Puts the squad on the side with more room: a player at (100, 100) gives (300, 196), right of
  // and above him.
  return {static_cast<int16_t>(player->x < 161 ? player->x + 200 : player->x - 200),
          static_cast<int16_t>(player->y < 121 ? player->y + 96 : player->y - 96)};
}

Point16 Tk271_formation_point(const Point16* player, uint16_t slot) {
  const Point16 base = Tk271_formation_base(player);
  const Point16& o = kFormation[slot < 6 ? slot : 0];
  // Keeps the point 32 px inside the view. With the base at x 300 and the right edge at 320, slot
  // 0 is pulled back to 288. std::clamp needs the view to be at least 64 px wide and high.
  int32_t x = std::clamp<int32_t>(base.x + o.x, View_left() + 32, View_right() - 32);
  int32_t y = std::clamp<int32_t>(base.y + o.y, View_bottom() + 32, View_top() - 32);
  // The second test measures against the near edge less 112 (96) rather
  // than 0: it acts only with the view's left (bottom) edge that far left
  // (below) of the screen's origin.
  if (x < x - View_left() - 112) x = View_left() + 112;
  if (y < y - View_bottom() - 96) y = View_bottom() + 96;
  return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// True when the low three bits are 7, 0 or 1, that is within one step of a multiple of 8: 8 and 15
// pass, 4 does not.
bool Tk271_dodges(uint8_t hitDirection) { return ((hitDirection + 1) & 7) < 3; }

void Tk271_Task(TASK* t) {
  const int16_t* words = reinterpret_cast<const int16_t*>(t->work);
  // The copies must be made before memberStart, which clears these words. Word 5 counts the first
  // member too, so 1 or less adds none.
  for (int16_t i = 1; i < words[5]; ++i) {
    TASK* c = Task_make(t, T271_Dog_Task, 16, "T271_Dog_Task");
    // A refused copy leaves its slot empty; the others keep their own numbers and places.
    if (c == &DummyTask) continue;
    for (int k = 0; k < 10; ++k) reinterpret_cast<int16_t*>(c->work)[k] = words[k];
    Spawn_group_copy(t, c);
    c->objectId = t->objectId;
    // Word 10 becomes the slot in memberStart.
    reinterpret_cast<int16_t*>(c->work)[10] = i;
    Obj_copy_pos(t, c, 0, 0);
  }
  memberStart(t);
}

// A further member, a member in its own right: it reads only its own dying
// flag, whatever becomes of the first.
void T271_Dog_Task(TASK* t) { memberStart(t); }

void T271_Avoid_Task(TASK* t) {
  Obj_at_parent(t, 0, 0);
  t->hitDef = &kSensorBody;
  Task_enter(t, sensorStep);
}

void T271_Fan_Task(TASK* t) {
  Obj_set(t, kFanBank);
  Pal_set(t, 5318, 0);
  Pal_set(t, 571, 0);
  Pal_flash(t, kFlashPalette);
  Obj_at_parent(t, 0, 0);
  Anime_set(t, 20, 256);
  Task_enter(t, fanStep);
}

void T271_Tama_Make_Task(TASK* t) {
  TASK* m = t->parent;
  Obj_set(t, kShotBank);
  Pal_set(t, kShotPalette[variantOf(m)], 0);
  Obj_flip_parent(t);
  Obj_at_parent(t, static_cast<int16_t>(Faces_right(m) ? -8 : 8), -16);
  Anime_set(t, 72, 256);
  Task_enter(t, muzzleStep);
}

void T271_Tama_Task(TASK* t) {
  TK271_BULLET_WORK* b = bullet(t);
  TASK_POS& p = *t->posLink;
  Obj_set(t, kShotBank);
  Hit_no_score(t);
  Anime_set(t, 73, 256);
  Pal_set(t, kShotPalette[b->variant & 1], 0);
  // The starting drop would cover the height above the view's bottom in 32 frames: 160 px up gives
  // 5 px a frame downward. Homing then eases it away.
  p.vy = Px(View_bottom() - Screen_y(t)) / 32;
  p.vx = 0;
  t->hitDef = &kBulletBody;
  Enemy_priority(t, kBulletPriority);
  b->target = kNoTask;
  // Spreads bullets by -64 to 63 in 1/256 px. A slow one could turn negative and fly away from its
  // target, so 20 - 64 = -44 becomes 64.
  b->speed = static_cast<int16_t>(b->speed + Rand_range(128) - 64);
  if (b->speed < 0) b->speed = 64;
  b->reaim = 0;
  Task_enter(t, homingStep);
}

void T271_Smoke_Task(TASK* t) {
  TASK* b = t->parent;
  const TASK_POS& bp = *b->posLink;
  Obj_set(t, kSparkBank);
  Anime_set(t, 171, 256);
  Pal_set(t, 892, 0);
  Enemy_priority(t, kBlastPriority);
  Efect_rand_flip(t);
  // Half the bullet's last movement plus 10 px, never rightward: a bullet that moved -24 px leaves
  // smoke at -2, one at -20 or slower leaves it at 0. The parent is read only here, so the puff
  // may outlive the bullet.
  t->posLink->vx = std::min(Add32(Sub32(bp.absX, bp.prevX) / 2, Px(10)), 0);
  t->posLink->vy = 0;
  Task_enter(t, smokeStep);
}

void T271_Cip_A_Task(TASK* t) { debris(t, 24); }
void T271_Cip_B_Task(TASK* t) { debris(t, 25); }
void T271_Cip_C_Task(TASK* t) { debris(t, 26); }

void T271_Death_Effect_Task(TASK* t) {
  // One draw picks both animation and palette, which have to stay paired.
  const int n = Rand_range(7);
  Obj_set(t, kSparkBank);
  Anime_set(t, kSparkAnimation[n], 256);
  Pal_set(t, kSparkPalette[Task_work<DRIFT_WORK>(t)->variant & 1][n], 0);
  // Spans -8 px to just under 8 px a frame: 65535 * 16 is a hair below 16 px in 16.16.
  t->posLink->vx = static_cast<int32_t>(Rand_get() & 0xFFFF) * 16 - Px(8);
  t->posLink->vy = static_cast<int32_t>(Rand_get() & 0xFFFF) * 16 - Px(8);
  driftStart(t);
}

void T271_Death_Bomb_Task(TASK* t) {
  Obj_set(t, kBlastBank);
  Anime_set(t, 22, 256);
  Pal_set(t, 516, 0);
  t->posLink->vx = Px(-2);
  t->posLink->vy = 0;
  driftStart(t);
}

void Tk271_install() {
  // The pieces are filled and linked into the row before it is registered. Tk271_dive and
  // Tk271_air_burst use the handles made here, so this has to run before any member dies.
  for (int i = 0; i < 16; ++i) gTrailPieces[i] = Enemy_effect(i & 1 ? "EFECT_BOMB3X4" : "EFECT_BOMB2X3");
  gTrailRow.function.table = gTrailPieces;
  gTrailHandle = Rush_row_register(&gTrailRow);
  for (int v = 0; v < 2; ++v) Rush_table_install(gDebris[v], kDebrisNames[v]);
  Enemy_folder_install(kKinds, 1, nullptr);
}

void Tk271_calls() { Anim_call_register(kTk271BulletCall, kOwnerMachines, "T271_tama_make", 0, bulletCall); }

}  // namespace enemy_vehicle
