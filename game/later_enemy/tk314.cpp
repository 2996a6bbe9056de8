// The drones: the squadron and its leader, the hovering drone, the passing drone, glitters and bullet.
#include "game/later_enemy/tk314.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/sprite.h"
#include "game/data/anim_calls.h"
#include "game/data/level_ids.h"
#include "game/data/motion_data.h"
#include "game/data/motion_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs three kinds of small flying enemy: a leader that releases up to eight drones along scripted
// paths, a drone that hovers near a player, and a shrunken one that crosses the view, pauses and
// flies on. A spawn task reads its spawn words into the shared work struct and enters a state; the
// state's entry function prepares it, then hands over to a step function. Shooting drones charge
// through a child glitter, and message[0] is the handshake: 0 while it charges, 255 once it is
// over. Squadron drones report to their leader through bit masks indexed by drone number.
constexpr uint16_t kDronePriority = 0x8800;
constexpr uint16_t kBulletPriority = 0xE0EF;
constexpr uint16_t kBlastPriority = 0x1001;
constexpr uint16_t kEffectBank = 24;
constexpr uint16_t kBulletBank = 22;
constexpr uint16_t kZoomedPalette = 2191;
constexpr uint16_t kShotPalette = 2190;
constexpr uint8_t kRight = 0x01;  // bank 88 is drawn facing -x
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kTouched = 0x20;
constexpr uint8_t kTerrainFree = 0x08;
constexpr uint8_t kFullSize = 255;
constexpr uint8_t kNoItemEffect = 25;
constexpr int16_t kSeGlitter = 46;
constexpr int16_t kSeDeath = 67;
constexpr uint32_t kHitPoseCall = 183, kItemCall = 184, kShotCall = 185;

const uint16_t kPalettes[2][3] = {{210, 214, 212}, {388, 389, 390}};
const HIT_DEF kDroneBody{2, 2, nullptr, 0, 0, {-16, 0, 32, 32}, nullptr};
const int16_t kOffViewBox[4] = {-64, 0, 128, 128};
const int16_t kBulletBox[4] = {-32, -32, 64, 64};
const HIT_BOX kNearbyBox{-32, -32, 64, 64};
// Indexed by the bullet's orientation, from lying flat (14 by 6) through the diagonal (10 by 10)
// to upright (6 by 14), so the order must match what Tk314_bullet_look returns.
const ATTACK_DEF kBulletAttacks[5] = {
    {{-16, -3, 14, 6}, 6, 28, 1, 16, nullptr},   {{-14, -8, 12, 8}, 6, 28, 1, 16, nullptr},
    {{-12, -12, 10, 10}, 6, 28, 1, 16, nullptr}, {{-8, -14, 8, 12}, 6, 28, 1, 16, nullptr},
    {{-3, -16, 6, 14}, 6, 28, 1, 16, nullptr},
};
// Indexed by the angular gap in sixteenths of a turn, 0 to 8. Gaps of six sixteenths or more weigh
// 0, which can still win in Tk314_direction_pick when nothing better is open.
constexpr int kWeights[9] = {60, 50, 40, 30, 20, 10, 0, 0, 0};
// The hover distance pairs (far, near) by the pair table's index.
constexpr int16_t kPairs[4][2] = {{170, 120}, {160, 110}, {150, 100}, {140, 90}};

const AnimBinding kDroneVars{{{0, offsetof(TK314_WORK, anim_var0)}, {1, offsetof(TK314_WORK, hit_pose)}}, 2, -1};

void leaderFields(TASK* t, std::string& out) {
  const TK314_WORK* w = Task_work<TK314_WORK>(t);
  char text[32];
  std::snprintf(text, sizeof text, " im %u am %u", w->intact_mask, w->alive_mask);
  out += text;
}
const EnemyFamily kLeaderFamily{false, leaderFields};
const EnemyFamily kDroneFamily{true, nullptr};
const EnemyFamily kPassingFamily{false, nullptr};

// Shared by every squadron, and handed to the range checks on the path and count words in
// Tk314a_Task; Tk314_reset_notes clears them.
bool gPathNoted = false, gCountNoted = false;

TK314_WORK* work(TASK* t) { return Task_work<TK314_WORK>(t); }
bool facingRight(const TASK* t) { return (t->drawFlags & kRight) != 0; }
void face(TASK* t, bool right) {
  if (right)
    t->drawFlags |= kRight;
  else
    t->drawFlags &= static_cast<uint8_t>(~kRight);
}
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
uint8_t animate(TASK* t) { return Enemy_anime_exec(t, kDroneVars); }

// The target while it is a player in play, else a random one (none kept as
// it was).
TASK* inPlay(TaskRef ref) {
  uint8_t index = 0;
  TASK* p = Enemy_linked(ref);
  return p && Player_index_of(p, &index) ? p : nullptr;
}
// The stored reference is replaced only when the random draw returns 0 with a task. The last check
// runs on whatever is stored by then, so the result can still be null.
TASK* targetRedraw(TASK* t) {
  TK314_WORK* w = work(t);
  if (TASK* p = inPlay(w->target)) return p;
  TASK* p = nullptr;
  if (Player_random(t, &p) == 0 && p) w->target = Task_ref(p);
  return inPlay(w->target);
}

// The drones' palettes: three by variant, or the zoomed drone's one.
void dronePalettes(TASK* t) {
  Pal_release(t);
  if (t->zoomByteX != kFullSize) {
    Pal_set(t, kZoomedPalette, 0);
    return;
  }
  for (uint16_t p : kPalettes[work(t)->variant ? 1 : 0]) Pal_set(t, p, 0);
}

// Shared by the squadron and hovering drones. The variant must be in the work before the call,
// because the palettes are chosen from it; hitPoints is a level table id, not a number of points.
void droneBody(TASK* t, uint32_t hitPoints) {
  Obj_set(t, kDroneBank);
  dronePalettes(t);
  Anime_set(t, 3, 256);
  Enemy_priority(t, kDronePriority);
  t->hitPoints = static_cast<int16_t>(level(t, hitPoints));
  t->hitDef = &kDroneBody;
  Enemy_family_set(t, &kDroneFamily);
}

// ---- the death and the common tail ----

void Tk314_death(TASK* t);

void deathStep(TASK* t) {
  Pos_update(t);
  if (animate(t)) Task_exit(t);
}
void Tk314_death(TASK* t) {
  t->drawFlags &= static_cast<uint8_t>(~0x40);
  // A charging glitter reads its parent's fields on each step, so it is removed before the drone
  // plays its death and goes.
  Task_kill_children(t);
  Enemy_se(kSeDeath);
  Anime_set(t, 4, 256);
  // The death animation draws with the second palette slot, which exists only when at least two
  // are held.
  if (t->slotsHeld > 1) t->palSlot = t->slotList[1];
  Enemy_then(t, deathStep);
}

// Hit, kill and the view: true when the drone was killed this frame.
bool droneHits(TASK* t) {
  TK314_WORK* w = work(t);
  if (Hit_regist(t)) {
    // A first hit gives 6, cut to 5 just below, so the flash reads non-zero for five frames. A hit
    // on a running flash gives 6 or 7 again before the cut, so it cannot build up.
    w->hit_flash |= 6;
    // Keeps the highest strength seen over the drone's life, which itemCall reads when it decides
    // on the drop. The task's own value is cleared so that the next hit is measured afresh.
    if (t->hitStrength > w->worst_hit) w->worst_hit = t->hitStrength;
    t->hitStrength = 0;
  }
  if (w->hit_flash) --w->hit_flash;
  return (t->drawFlags2 & kKilled) != 0;
}
void tail(TASK* t) {
  if (droneHits(t)) Enemy_next(t, Tk314_death);
  if (Screen_out_dir(t, kOffViewBox)) Task_exit(t);
}

// A charge glitter on the drone for its target: the first message byte is
// 0 until the glitter reports (a refused glitter counts as reported).
void charge(TASK* t, TaskRef target) {
  TASK* k = Task_make(t, Tk314_Tama_Kira_Task, 16, "Tk314_Tama_Kira_Task");
  if (k == &DummyTask) {
    t->message[0] = 255;
    return;
  }
  Obj_set_child(t, k, 0, 0);
  work(k)->target = target;
  // The glitter carries the target and speed itself, because shotCall is given the glitter and not
  // the drone.
  work(k)->shot_speed = work(t)->shot_speed;
  t->message[0] = 0;
}

// ---- the squadron ----

void leaderStep(TASK* t) {
  TK314_WORK* w = work(t);
  Pos_update(t);
  // The leader outlasts its last release until no alive bit is left, since its drones keep reading
  // and updating its masks.
  if (w->index < 0 && w->alive_mask == 0) Task_exit(t);
  // Counted down and released at 0: a drone every 0x3000 / speed frames.
  if (--w->wait > 0) return;
  // Held at 0 so that the count does not run on downwards while the leader waits for its last
  // drones.
  w->wait = 0;
  if (w->index < 0) return;
  // A refused drone is skipped, not retried: the index still steps down. Its intact bit then stays
  // set, so this squadron cannot earn the group score.
  TASK* d = Task_make(t, Tk314a_Body_Task, 16, "Tk314a_Body_Task");
  if (d != &DummyTask) {
    Obj_set_child(t, d, 0, 0);
    TK314_WORK* dw = work(d);
    dw->path = w->path;
    dw->shot_speed = w->shot_speed;
    Task_work<MOTION_WORK>(d)->speed = Task_work<MOTION_WORK>(t)->speed;
    dw->group_score = w->group_score;
    dw->variant = w->variant;
    dw->index = w->index;
    dw->item_kind = 0;
  }
  --w->index;
  const int16_t speed = Task_work<MOTION_WORK>(t)->speed;
  // A speed of 0x100 gives 0x3000 / 0x100 = 48 frames between drones. Zero or negative speed
  // avoids the division and releases the next drone on the following step.
  w->wait = static_cast<int16_t>(speed > 0 ? 0x3000 / speed : 0);
}
void Tk314a_lead(TASK* t) { Enemy_then(t, leaderStep); }

// A parent counts as the leader only while it has a step and is not the common root task; callers
// must accept null.
TASK* leaderOf(TASK* drone) {
  TASK* l = drone->parent;
  return l && l->step != nullptr && l != &Object_Parent ? l : nullptr;
}

// The squadron's firing: while the leader's fire mask holds another
// drone's bit and no glitter is charging.
void squadronFire(TASK* t) {
  TK314_WORK* w = work(t);
  TASK* l = leaderOf(t);
  // Besides a missing leader or a dead drone's index of -1, a message of 0 stops the shot here:
  // the previous glitter is still charging.
  if (!l || w->index < 0 || t->message[0] == 0) return;
  // The drone's own bit is masked out. With a mask of 0x04, drone 2 gets 0 and holds its fire
  // while the others may shoot; with two bits set, each drone sees at least one that is not its
  // own.
  const uint8_t others = static_cast<uint8_t>(work(l)->fire_mask & ~(1u << w->index));
  const int16_t sx = Screen_x(t);
  if (!others || sx <= View_left() + 16 || sx >= View_right() - 16) return;
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0 || !p) return;
  w->target = Task_ref(p);
  charge(t, w->target);
}

// Moves and fires first, then settles hits and the view. A kill clears the drone's bit in both
// leader masks, while flying out of view clears only the alive bit, so the group score needs the
// whole squadron shot down.
void squadronStep(TASK* t) {
  TK314_WORK* w = work(t);
  TASK* l = leaderOf(t);
  Motion_exec(t);
  squadronFire(t);
  animate(t);
  // Computed once up front, because the kill branch sets the index to -1 and the view check below
  // still needs the bit. A negative index gives 0, which leaves the leader's masks alone.
  const uint8_t bit = w->index >= 0 ? static_cast<uint8_t>(1u << w->index) : 0;
  if (droneHits(t)) {
    Task_kill_children(t);
    if (l && bit) {
      TK314_WORK* lw = work(l);
      lw->alive_mask &= static_cast<uint8_t>(~bit);
      // Compares the mask before and after, so the score is paid on the kill that empties it and
      // not again.
      const bool wasIntact = lw->intact_mask != 0;
      lw->intact_mask &= static_cast<uint8_t>(~bit);
      if (wasIntact && lw->intact_mask == 0 && w->group_score)
        Enemy_award_popup(static_cast<uint8_t>((t->attackFlags >> 2) & 3), w->group_score, t, 0, 0);
    }
    w->index = -1;
    Enemy_next(t, Tk314_death);
  }
  if (Screen_out_dir(t, kOffViewBox)) {
    if (l && bit) work(l)->alive_mask &= static_cast<uint8_t>(~bit);
    Task_exit(t);
  }
}
void Tk314a_fly(TASK* t) { Enemy_then(t, squadronStep); }

// ---- the hovering drone ----

void Tk314b_hover_entry(TASK* t);
void Tk314b_charge(TASK* t);
void Tk314b_leave(TASK* t);

// Steers towards a point at the wanted distance from the target, on the side chosen by the
// direction mask and pick. The angle runs from drone to target, so the polar offset is subtracted
// from the target's position to find that point. Without a target both gaps stay 0.
void reposition(TASK* t) {
  TK314_WORK* w = work(t);
  TASK_POS& pos = *t->posLink;
  int32_t dx = 0, dy = 0;
  if (TASK* p = inPlay(w->target)) {
    // The flash doubles as a memory of a recent hit: while it runs, the slot tied to the hit
    // direction is closed and the drone shifts away from it.
    const int sector = w->hit_flash ? t->hitDirection & 7 : -1;
    const uint16_t mask =
        Tk314_direction_mask(Screen_x(p), Screen_y(p), Screen_x(t), Screen_y(t), w->top_limit, sector);
    const int chosen = Tk314_direction_pick(mask, Obj_angle_to_target(t, p));
    // The bias swings the drone one sixteenth of a turn to either side of the chosen slot. The
    // byte cast wraps the result: slot 0 with bias -1 gives -16, stored as 240.
    w->hover_angle = static_cast<uint8_t>((chosen + w->dir_bias) * 16);
    int32_t px = 0, py = 0;
    Obj_target_point(p, &px, &py);
    const int16_t ox = Int16of(pos.absX), oy = Int16of(pos.absY);
    // Rounded down to a multiple of 16, then held between near and far. With the pair 170 and 120,
    // a distance of 200 becomes 192 and then 170, while 130 becomes 128. std::clamp needs near to
    // be no greater than far, which kPairs keeps.
    int16_t d = static_cast<int16_t>(Dist_get(static_cast<int16_t>(px - ox), static_cast<int16_t>(py - oy)) & ~15);
    d = std::clamp(d, w->near, w->far);
    int16_t wx = 0, wy = 0;
    Polar_vel_s(d, w->hover_angle, &wx, &wy);
    dx = px - wx - ox;
    dy = py - wy - oy;
  }
  // Aims for an eighth of the gap per frame in 16.16 fixed point: a gap of 40 pixels asks for 5
  // pixels a frame. The clamp limits either axis to 8.
  auto axis = [](int32_t v, int32_t gap) {
    v = Ease_floor(v, Shl32(gap, 16) >> 3, 4);
    return std::clamp(v, -Px(8), Px(8));
  };
  pos.vx = axis(pos.vx, dx);
  pos.vy = axis(pos.vy, dy);
  Obj_move(t);
  if ((Rand_get() & 0x10) == 0) w->dir_bias = (Rand_get() & 1) ? 1 : -1;
}

// True when the attempt charged a glitter.
bool shootAttempt(TASK* t) {
  // Outside the 16-pixel margin, or without a target, no shot is spent and hoverFrame starts a new
  // wait. A refused glitter does spend one and returns true; its message of 255 lets chargeStep go
  // straight back to hovering.
  TK314_WORK* w = work(t);
  const int16_t sx = Screen_x(t), sy = Screen_y(t);
  const bool inside =
      sx > View_left() + 16 && sx < View_right() - 16 && sy > View_bottom() + 16 && sy < View_top() - 16;
  if (!inside || !inPlay(w->target)) {
    t->message[0] = 255;
    return false;
  }
  charge(t, w->target);
  // A count of -1 means unlimited shots, so only positive counts go down.
  if (w->shots_left > 0) --w->shots_left;
  Obj_stop(t);
  return true;
}

// The shot comes before the leave check and the movement. A player inside the nearby box holds the
// shot back without resetting the wait, so the drone can fire as soon as the player moves off.
void hoverFrame(TASK* t) {
  TK314_WORK* w = work(t);
  if (w->wait > 0) --w->wait;
  if (w->wait <= 0 && inPlay(w->target) && !Player_in_box(t, &kNearbyBox)) {
    if (shootAttempt(t)) return Enemy_next(t, Tk314b_charge);
    return Enemy_next(t, Tk314b_hover_entry);
  }
  // A leave_at of 0 turns the departure by stage progress off.
  if (w->leave_at != 0 && Int16of(Game_Work.stageProgress) > w->leave_at) return Enemy_next(t, Tk314b_leave);
  targetRedraw(t);
  reposition(t);
}
void hoverStep(TASK* t) {
  hoverFrame(t);
  animate(t);
  tail(t);
}
void Tk314b_hover_entry(TASK* t) {
  TK314_WORK* w = work(t);
  // Checked on entry, after the charge state has finished, so the last shot gets to complete
  // before the drone leaves.
  if (w->shots_left == 0) return Enemy_enter(t, Tk314b_leave);
  w->wait = static_cast<int16_t>(level(t, kTk314bWaitLevel));
  Enemy_then(t, hoverStep);
}

void chargeStep(TASK* t) {
  // Waits for the glitter to report; until then the drone stays where shootAttempt stopped it.
  if (t->message[0] != 0) Enemy_next(t, Tk314b_hover_entry);
  Obj_map_check(t);
  animate(t);
  tail(t);
}
void Tk314b_charge(TASK* t) { Enemy_then(t, chargeStep); }

void leaveStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Upward acceleration of 0.375 pixel a frame squared. It must equal the value given to
  // Ballistic_vel in Tk314b_leave, or the planned curve no longer holds.
  p.vy = Add32(p.vy, 0x6000);
  Pos_move(t);
  animate(t);
  tail(t);
}
void Tk314b_leave(TASK* t) {
  TK314_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Obj_to_map(t);
  // Leaves sideways by the last hover angle: 0 to 63 goes left, 64 to 255 goes right. The
  // resulting velocity is added to what the drone already has.
  int32_t x = w->hover_angle >= 64 ? 64 : -64, y = 80;
  Ballistic_vel(&x, &y, 0x6000, 40);
  p.vx = Add32(p.vx, x);
  p.vy = Add32(p.vy, y);
  Enemy_then(t, leaveStep);
}

// ---- the passing drone ----

void Tk314x_pause(TASK* t);

void passOut(TASK* t) {
  if (Screen_out_dir(t, kOffViewBox)) Task_exit(t);
}

void passStep(TASK* t) {
  TK314_WORK* w = work(t);
  Pos_move(t);
  Shadow_off();
  animate(t);
  const int16_t sx = Screen_x(t);
  // Which side of turn_x counts as passed depends on the facing, so the same step serves both
  // directions.
  if (facingRight(t) ? sx >= w->turn_x : sx < w->turn_x) Enemy_next(t, Tk314x_pause);
  passOut(t);
}
void Tk314x_fly(TASK* t) {
  TASK_POS& p = *t->posLink;
  // The level value is in 1/256 pixel a frame, and the shift turns it into 16.16: 0x200 becomes 2
  // pixels a frame.
  const int32_t v = Shl32(static_cast<int32_t>(level(t, kTk314xSpeedLevel)), 8);
  p.vx = facingRight(t) ? v : Neg32(v);
  p.vy = 0;
  Enemy_then(t, passStep);
}

void pauseStep(TASK* t) {
  TK314_WORK* w = work(t);
  Pos_update(t);
  Shadow_off();
  animate(t);
  // Ends once the count drops below 9, so a level value of 60 pauses for 52 frames and one of 9 or
  // less for a single frame.
  if (--w->wait < 9) {
    // The second turning point lies 128 pixels past the view edge, beyond the 64-pixel reach of
    // the off-view box, so the drone should be removed before it could pause again.
    w->turn_x = static_cast<int16_t>(facingRight(t) ? View_right() + 128 : View_left() - 128);
    Enemy_next(t, Tk314x_fly);
  }
  passOut(t);
}
void Tk314x_pause(TASK* t) {
  TK314_WORK* w = work(t);
  w->wait = static_cast<int16_t>(level(t, kTk314xPauseLevel));
  if (w->glitter & 1) {
    TASK* k = Task_make(t, Tk314_Kira_Task, 16, "Tk314_Kira_Task");
    // On the glitter this field serves as animation variable 1, scaled from the pause: a wait of
    // 60 gives 26. Below 8 it is set to 0, since the formula would go negative.
    if (k != &DummyTask) work(k)->hit_pose = static_cast<uint8_t>(w->wait < 8 ? 0 : w->wait / 2 - 4);
  }
  Enemy_then(t, pauseStep);
}

// ---- the glitters and the bullet ----

void chargeGlitterStep(TASK* t) {
  TASK* drone = t->parent;
  // Copied each step so that the glitter keeps to its drone's layer when that changes.
  t->basePriority = drone->basePriority;
  t->drawPriority = drone->drawPriority;
  Pos_update(t);
  if (animate(t)) {
    // Releases the drone from its charge; without this report it would not fire again.
    drone->message[0] = 255;
    Task_exit(t);
  }
}

void glitterStep(TASK* t) {
  Pos_update(t);
  if (animate(t)) Task_exit(t);
}

void Tk314_splash(TASK* t);
void Tk314_blast(TASK* t);

void bulletStep(TASK* t) {
  TK314_WORK* w = work(t);
  // The order matters: an erase request ends the bullet before it moves, and terrain contact is
  // tested before the attack, so a bullet that touches the ground splashes and does not hit in
  // that frame.
  if (Obj_erase_get()) return Tk314_blast(t);
  Obj_move(t);
  animate(t);
  if (t->drawFlags & kTouched) return Enemy_next(t, Tk314_splash);
  if (Enemy_attack(t, &kBulletAttacks[w->anim_var0 % 5])) return Tk314_blast(t);
  if (Screen_out(t, kBulletBox)) Task_exit(t);
}

void Tk314_blast(TASK* t) {
  Obj_to_map(t);
  Pal_release(t);
  Enemy_priority(t, kBlastPriority);
  t->flashCount = -1;
  t->hitDef = nullptr;
  Enemy_state_note(t, "Tk314_blast");
  // The effect runs on the bullet's own task, which becomes the explosion; the hit definition was
  // dropped above for that reason.
  Enemy_effect("EFECT_BOMB3X4")(t);
}

void splashStep(TASK* t) {
  Pos_update(t);
  if (animate(t)) Task_exit(t);
}
void Tk314_splash(TASK* t) {
  Obj_to_map(t);
  Obj_set(t, kEffectBank);
  Anime_set(t, 59, 256);
  Pal_release(t);
  Pal_set(t, 213, 0);
  Enemy_priority(t, kBlastPriority);
  Enemy_then(t, splashStep);
}

void Tk314_bullet(TASK* t) {
  TK314_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  // On a bullet hover_angle holds the flight direction, already rounded to a multiple of 16 by
  // shotCall.
  const int direction = w->hover_angle >> 4;
  Obj_set(t, kBulletBank);
  Anime_set(t, 47, 256);
  Pal_release(t);
  Pal_set(t, kShotPalette, 0);
  Enemy_priority(t, kBulletPriority);
  t->drawFlags |= kTerrainFree;
  uint8_t flips = 0;
  Tk314_bullet_look(direction, &w->anim_var0, &flips);
  // Both low flip bits are replaced together and the other draw flags kept, including the terrain
  // bit set above.
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~3) | flips);
  Polar_vel(Shl32(w->shot_speed, 8), static_cast<uint8_t>(direction * 16), &p.vx, &p.vy);
  Enemy_then(t, bulletStep);
}

// ---- the animation calls ----

void hitPoseCall(TASK* t, AnimOperands&) {
  TK314_WORK* w = work(t);
  w->hit_pose = w->hit_flash ? 1 : 0;
  // Animation variable 1 is bound to hit_pose, so both the stored field and the live variable are
  // written to keep them in step.
  Game_Work.animeVars[1] = w->hit_pose;
}

void itemCall(TASK* t, AnimOperands&) {
  TK314_WORK* w = work(t);
  if (w->worst_hit != kNoItemEffect) {
    const uint16_t words[7] = {
        static_cast<uint16_t>(w->item_kind), static_cast<uint16_t>(w->item_param), 0, 0, 0, 0, 0xFFFF};
    Enemy_drop_item(t, words, 0, 8);
  }
  // Cleared even when the drop was withheld, so a second call finds no item left.
  w->item_kind = 0;
}

void shotCall(TASK* glitter, AnimOperands&) {
  TK314_WORK* g = work(glitter);
  int direction = 8;
  // Rounds to the nearest sixteenth and wraps: an angle of 250 gives 258 / 16 = 16, then 0.
  // Without a target in play the shot keeps direction 8, half a turn.
  if (TASK* p = inPlay(g->target)) direction = ((Obj_angle_to_target(glitter, p) + 8) / 16) % 16;
  // Parented to the common root and not to the drone, so killing the drone's children leaves a
  // fired bullet in flight.
  TASK* b = Task_make(&Object_Parent, Tk314_Tama_Task, 16, "Tk314_Tama_Task");
  if (b == &DummyTask) return;
  Obj_copy_pos(glitter, b, 0, 0);
  b->levelColumn = glitter->levelColumn;
  b->objectId = glitter->objectId;
  work(b)->shot_speed = g->shot_speed;
  work(b)->hover_angle = static_cast<uint8_t>(direction * 16);
}

// The spawn words: read, then the first five cleared.
void takeWords(TASK* t, int16_t (&p)[5]) {
  // The words lie in the same storage as the work struct, so they must be taken before any field
  // is written; clearing them lets those fields start at 0.
  int16_t* words = reinterpret_cast<int16_t*>(t->work);
  for (int i = 0; i < 5; ++i) {
    p[i] = words[i];
    words[i] = 0;
  }
}

}  // namespace

// ---- the rules ----

uint16_t Tk314_direction_mask(int16_t sx, int16_t sy, int16_t ox, int16_t oy, int16_t topLimit, int hitSector) {
  // Slot n is bit 15 - n and stands for the direction from drone to target. Closing slots 5 to 11
  // near the right edge therefore keeps the drone from standing to the right of its target, and 9
  // to 15 above the top limit keeps it from standing over it.
  uint16_t mask = 0xFFFF;
  auto clear = [&mask](int from, int to) {
    for (int n = from; n <= to; ++n) mask &= static_cast<uint16_t>(~(1u << (15 - n)));
  };
  // Both positions are tested, so either one near an edge closes that side.
  for (const auto& [x, y] : {std::pair{sx, sy}, std::pair{ox, oy}}) {
    if (x > View_right() - 80) clear(5, 11);
    if (x < View_left() + 80) {
      clear(0, 3);
      clear(13, 15);
    }
    if (y > topLimit) clear(9, 15);
    if (y < View_bottom() + 80) clear(1, 7);
  }
  if (hitSector >= 0) clear(15 - (hitSector & 7), 15 - (hitSector & 7));
  // If everything was closed, all sixteen slots are opened again, so the pick has something to
  // choose from.
  return mask ? mask : 0xFFFF;
}

int Tk314_direction_pick(uint16_t mask, uint8_t angleToTarget) {
  int best = 0, weight = -1;
  for (int n = 0; n < 16; ++n) {
    if (!(mask & (1u << (15 - n)))) continue;
    // The gap is taken around the circle: slot 0 against angle 250 gives 6, and slot 15 gives 246,
    // folded to 10.
    int diff = (n * 16 - angleToTarget) & 255;
    if (diff > 128) diff = 256 - diff;
    const int w = kWeights[(diff + 8) / 16];
    // On equal weights the higher slot wins. At angle 248, slots 0 and 15 are both 8 away and
    // weigh 50, so 15 is chosen.
    if (w >= weight) {
      weight = w;
      best = n;
    }
  }
  return best;
}

// Five drawn orientations cover sixteen directions by mirroring: direction 6 uses orientation 2
// with flips 2, and direction 13 uses orientation 3 with flips 1.
void Tk314_bullet_look(int direction, uint8_t* orientation, uint8_t* flips) {
  const int d = direction & 15;
  const int q = d & 7;
  // Within a half turn: 0-4 rising to the vertical, 5-7 falling back.
  *orientation = static_cast<uint8_t>(q <= 4 ? q : 8 - q);
  if (d == 0)
    *flips = 1;
  else if (d <= 3)
    *flips = 3;
  else if (d <= 7)
    *flips = 2;
  else if (d <= 11)
    *flips = 0;
  else
    *flips = 1;
}

// Picks one of the drones now flying at random and adds its bit; earlier bits remain. With none
// flying the mask is unchanged. squadronFire explains what a bit allows.
void Tk314a_fire_permit(TASK* leader) {
  TK314_WORK* w = work(leader);
  int flying[8], n = 0;
  for (int i = 0; i < 8; ++i)
    if (w->alive_mask & (1u << i)) flying[n++] = i;
  if (n) w->fire_mask |= static_cast<uint8_t>(1u << flying[Rand_range(static_cast<uint16_t>(n))]);
}

// ---- the main tasks ----

void Tk314a_Task(TASK* t) {
  TK314_WORK* w = work(t);
  int16_t p[5];
  takeWords(t, p);
  w->variant = static_cast<uint8_t>(p[0]);
  // Three paths; a squadron fills 8-bit masks.
  w->path = static_cast<uint8_t>(Enemy_word_in_range(t, 1, p[1], 0, 2, 0, &gPathNoted));
  const int16_t count = Enemy_word_in_range(t, 2, p[2], 1, 8, static_cast<int16_t>(p[2] < 1 ? 1 : 8), &gCountNoted);
  // Drones are numbered from the top down: a count of 3 releases 2, 1, 0 and starts with an intact
  // mask of 7.
  w->index = static_cast<int8_t>(count - 1);
  w->group_score = static_cast<uint8_t>(p[3]);
  Task_work<MOTION_WORK>(t)->speed = static_cast<int16_t>(level(t, kTk314aSpeedLevel));
  w->shot_speed = static_cast<int16_t>(level(t, kTk314aShotSpeedLevel));
  face(t, Screen_x(t) < 160);
  w->wait = 0;
  w->alive_mask = 0;
  w->intact_mask = static_cast<uint8_t>((1u << count) - 1);
  Enemy_family_set(t, &kLeaderFamily);
  Enemy_enter(t, Tk314a_lead);
}

void Tk314a_Body_Task(TASK* t) {
  TK314_WORK* w = work(t);
  if (TASK* l = leaderOf(t))
    if (w->index >= 0) work(l)->alive_mask |= static_cast<uint8_t>(1u << w->index);
  droneBody(t, kTk314aHitPointsLevel);
  MOTION_WORK* m = Task_work<MOTION_WORK>(t);
  const int16_t speed = m->speed;
  m->direction = 0;
  // Scripts come in pairs, the second for facing right: path 1 facing right uses kTk314Paths + 3.
  Motion_start(t, Motion_script(kTk314Paths + 2 * (w->path % 3) + (facingRight(t) ? 1 : 0)), speed);
  t->message[0] = 255;
  Enemy_enter(t, Tk314a_fly);
}

void Tk314b_Task(TASK* t) {
  TK314_WORK* w = work(t);
  int16_t p[5];
  takeWords(t, p);
  w->variant = static_cast<uint8_t>(p[0]);
  w->item_kind = p[1];
  w->item_param = p[2];
  w->leave_at = p[3];
  // A zero word falls back to 80 pixels below the view's top, measured once at spawn.
  w->top_limit = p[4] ? p[4] : static_cast<int16_t>(View_top() - 80);
  droneBody(t, kTk314bHitPointsLevel);
  t->drawFlags |= kTerrainFree;
  const int16_t shots = static_cast<int16_t>(level(t, kTk314bShotsLevel));
  // A level value of 0 means no limit. It is stored as -1 because Tk314b_hover_entry takes 0 as
  // used up and leaves.
  w->shots_left = shots ? shots : -1;
  const uint16_t pair = level(t, kTk314bPairLevel) & 3;
  w->far = kPairs[pair][0];
  w->near = kPairs[pair][1];
  w->shot_speed = static_cast<int16_t>(level(t, kTk314bShotSpeedLevel));
  w->dir_bias = (Rand_get() & 1) ? 1 : -1;
  w->target = kNoTask;
  targetRedraw(t);
  Enemy_enter(t, Tk314b_hover_entry);
}

void Tk314x_Task(TASK* t) {
  TK314_WORK* w = work(t);
  int16_t p[5];
  takeWords(t, p);
  w->turn_x = p[0];
  w->glitter = p[1] ? 1 : 0;
  t->zoomByteX = t->zoomByteY = static_cast<uint8_t>(p[2] ? p[2] : 175);
  // The byte scale runs to 255 and the full one to 256, hence the added 1; the default 175 gives
  // 176.
  t->zoomX = t->zoomY = static_cast<int16_t>(t->zoomByteX + 1);
  face(t, Screen_x(t) < 160);
  Obj_set(t, kDroneBank);
  Pal_release(t);
  Pal_set(t, kZoomedPalette, 0);
  Anime_set(t, 3, 256);
  Enemy_priority(t, 0);
  Disp_on(t);
  t->hitDef = nullptr;
  Enemy_family_set(t, &kPassingFamily);
  Enemy_enter(t, Tk314x_fly);
}

void Tk314_Tama_Kira_Task(TASK* t) {
  Obj_at_parent(t, 0, 0);
  Obj_set(t, kEffectBank);
  Anime_set(t, 58, 256);
  Pal_release(t);
  Pal_set(t, kShotPalette, 0);
  Enemy_se(kSeGlitter);
  t->objectId = t->parent->objectId;
  Enemy_then(t, chargeGlitterStep);
}

void Tk314_Kira_Task(TASK* t) {
  TASK* drone = t->parent;
  Obj_set_flip(drone, t);
  Obj_set(t, kEffectBank);
  Anime_set(t, 56, 256);
  Pal_release(t);
  Pal_set(t, 254, 0);
  Enemy_priority(t, 0);
  // The offset shrinks with the drone while the glitter itself is drawn at full size: at 175, -16
  // and 24 become -10 and 16.
  Obj_at_parent(t, static_cast<int16_t>(-16 * drone->zoomByteX / 255),
                static_cast<int16_t>(24 * drone->zoomByteY / 255));
  t->zoomByteX = t->zoomByteY = kFullSize;
  t->zoomX = t->zoomY = 256;
  Enemy_then(t, glitterStep);
}

void Tk314_Tama_Task(TASK* t) { Enemy_enter(t, Tk314_bullet); }

void Tk314_calls_register() {
  Anim_call_register(kHitPoseCall, kOwnerLater, "Tk314_hit_pose", 0, hitPoseCall);
  Anim_call_register(kItemCall, kOwnerLater, "Tk314_item_drop", 0, itemCall);
  Anim_call_register(kShotCall, kOwnerLater, "Tk314_tama_make", 0, shotCall);
}

void Tk314_reset_notes() { gPathNoted = gCountNoted = false; }

}  // namespace later_enemy
