// The flying gunners: the lone gunner, the formation and its linked line, their guns and bullets.
#include "game/later_enemy/tk349.h"

#include <cstdio>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/data/anim_calls.h"
#include "game/data/level_ids.h"
#include "game/data/motion_data.h"
#include "game/data/motion_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_service.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs two kinds of flying enemy with their guns and bullets. The lone gunner approaches or grows,
// waits, brings out a gun and leaves when that child task reports through message[0]. In a
// formation a member makes the one behind it as its child and hands on its words, so a follower
// watches its parent to learn that a linked line is dying. The gun's shot animation makes the
// bullets through fireCall, which Tk349_calls_register must have registered. FLYER_WORK and
// MOTION_WORK lie over one work area, the motion state behind the flyer's own fields.
constexpr uint16_t kFlyerPriority = 0x8820;
constexpr uint16_t kGunPriority = 0xE0EF;  // -7953
constexpr uint16_t kBlastPriority = 4097;
constexpr uint16_t kGunPalette = 2330;
constexpr uint16_t kEffectBank = 24;
constexpr uint16_t kBulletBank = 22;
constexpr uint8_t kRight = 0x01;
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kFullSize = 255;
constexpr uint16_t kDepthCourse = 16;
constexpr uint16_t kCourses = 38;
constexpr uint8_t kCruiseFrames = 60;
constexpr uint8_t kChainFrames = 8;
constexpr int16_t kSeDeath = 62;
constexpr uint32_t kFireCall = 186;

const HIT_DEF kFlyerBody{2, 2, nullptr, 0, 0, {-16, -16, 32, 32}, nullptr};
const ATTACK_DEF kBulletAttack{{-4, -4, 8, 8}, 6, 28, 1, 16, nullptr};
const int16_t kOffScreenBox[4] = {-24, -24, 48, 48};
const int16_t kEnemyOutBox[4] = {16, 16, -48, -16};
const int16_t kBulletBox[4] = {-16, -16, 32, 32};
// Animation variable 0 lands in anim_keep, which face adds to the number of the turn animation.
const AnimBinding kKeep{{{0, offsetof(FLYER_WORK, anim_keep)}}, 1, -1};

// By look: palettes (plain, then the linked leader's), first and turn
// animations, the gun's and the bullet's offsets (x mirrored facing right).
struct Look {
  uint16_t palette, flash, leaderPalette, leaderFlash;
  uint32_t first, turn;
  int16_t gunX, gunY, shotX, shotY;
};
constexpr Look kLooks[2] = {{2377, 2336, 2335, 2655, 3, 21, 0, 0, -7, 15},
                            {2588, 2657, 2587, 2656, 40, 58, 6, -14, -6, -14}};

void memberFields(TASK* t, std::string& out) {
  const FLYER_WORK* w = Task_work<FLYER_WORK>(t);
  char text[32];
  std::snprintf(text, sizeof text, " ch %u cr %u", w->chain, w->cruise);
  out += text;
}
const EnemyFamily kGunnerFamily{true, nullptr};
const EnemyFamily kMemberFamily{true, memberFields};

// Shared by the formations and handed to the range checks in formationWords; Tk349_reset_notes
// clears them.
bool gCourseNoted = false, gExtentNoted = false;

FLYER_WORK* work(TASK* t) { return Task_work<FLYER_WORK>(t); }
const Look& look(TASK* t) { return kLooks[work(t)->look & 1]; }
bool facingRight(const TASK* t) { return (t->drawFlags & kRight) != 0; }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
uint8_t animate(TASK* t) { return Enemy_anime_exec(t, kKeep); }
bool killed(const TASK* t) { return (t->drawFlags2 & kKilled) != 0; }

// Null when the reference leads to no task or to one that is not a player, so callers need no
// check of their own on what kind of task they got.
TASK* targetOf(TASK* t) {
  uint8_t index = 0;
  TASK* p = Enemy_linked(work(t)->target);
  return p && Player_index_of(p, &index) ? p : nullptr;
}
// A valid target is kept, so an enemy does not switch players in mid-flight. If no player can be
// picked, the old reference stays and targetOf goes on giving null.
void targetRefresh(TASK* t) {
  if (targetOf(t)) return;
  TASK* p = nullptr;
  if (Player_random(t, &p) == 0 && p) work(t)->target = Task_ref(p);
}

// Maps the byte 0-255 to a scale of 1-256, 256 being full size. Both axes and both forms are set
// together, because the grow and shrink steps count on the byte.
void zoom(TASK* t, uint8_t byte) {
  t->zoomByteX = t->zoomByteY = byte;
  t->zoomX = t->zoomY = static_cast<int16_t>(byte == kFullSize ? 256 : byte + 1);
}

void commonSetup(TASK* t, bool linkedLeader) {
  FLYER_WORK* w = work(t);
  const Look& l = look(t);
  Pal_release(t);
  Pal_set(t, linkedLeader ? l.leaderPalette : l.palette, 0);
  Pal_flash(t, linkedLeader ? l.leaderFlash : l.flash);
  Enemy_priority(t, kFlyerPriority);
  t->hitDef = &kFlyerBody;
  Pos_update(t);
  Obj_pos_init(t, nullptr, Int16of(t->posLink->absX), Int16of(t->posLink->absY));
  // No target yet; the first targetRefresh picks one.
  w->target = kNoTask;
  Obj_set(t, kFlyerBank);
  Anime_set(t, l.first, 256);
}

// The wanted facing by the horizontal speed, by the screen half when there
// is none; a change plays the turn.
void face(TASK* t) {
  FLYER_WORK* w = work(t);
  const int32_t vx = t->posLink->vx;
  // The value 16 means the depth for a lone gunner but is an ordinary script number in a
  // formation, so in_formation has to be set before face is called.
  const bool byHalf = vx == 0 || (!w->in_formation && w->course == kDepthCourse);
  const bool right = byHalf ? Screen_x(t) < 160 : vx > 0;
  if (right == facingRight(t)) return;
  t->drawFlags ^= kRight;
  // For look 0 with an anim_keep of 2 this plays animation 23.
  Anime_set(t, look(t).turn + w->anim_keep, 256);
}

void drop(TASK* t) {
  const FLYER_WORK* w = work(t);
  const uint16_t words[7] = {w->drop_kind, w->drop_param, 0, 0, 0, 0, 0xFFFF};
  Enemy_drop_item(t, words, 0, 0);
}

// The lone gunner's and a follower's death.
void Tk349_death(TASK* t) {
  // Zero hit points also tell the gun to go: gunEnds tests them on its parent.
  t->hitPoints = 0;
  Pos_update(t);
  drop(t);
  Enemy_se(kSeDeath);
  Pal_release(t);
  Enemy_priority(t, kBlastPriority);
  Enemy_effect("EFECT_BOMB3X4")(t);
}

// Puts the blast in a task of its own, where Tk349_death turns the enemy itself into it. A shot
// follower of a linked line needs this, as it flies on as a relay.
TASK* childBlast(TASK* t) {
  TASK* b = Task_make(t, Enemy_effect("EFECT_BOMB3X4"), 32, "EFECT_BOMB3X4");
  if (b != &DummyTask) {
    Obj_set_child(t, b, 0, 0);
    Enemy_priority(b, kBlastPriority);
  }
  return b;
}

// A gun on the enemy, fixed at its look's offset.
void gun(TASK* t, TaskFn task, const char* name) {
  TASK* g = Task_make(t, task, 32, name);
  if (g != &DummyTask) Obj_set_child(t, g, 0, 0);
}

// ---- the lone gunner ----

void Tk349a_wait(TASK* t);
void Tk349a_gun(TASK* t);
void Tk349a_leave(TASK* t);

// Closes the lone gunner's steps that can be hit. Growing and shrinking do without it, so they
// neither register hits nor test for leaving the screen.
void loneTail(TASK* t) {
  face(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  if (killed(t)) return Enemy_next(t, Tk349_death);
  if (Screen_out(t, kOffScreenBox)) Task_exit(t);
}

void growStep(TASK* t) {
  // Grows by 32 a frame: 32, 64 up to 224, then 255, eight frames in all. The fade falls along
  // with it, from 28 at 32 to 4 at 224 and 0 at full size.
  const uint8_t z = t->zoomByteX >= 224 ? kFullSize : static_cast<uint8_t>(t->zoomByteX + 32);
  zoom(t, z);
  Pal_slot_fade(t->palSlot, 0, static_cast<uint16_t>((256 - z) / 8));
  Pos_update(t);
  animate(t);
  if (z == kFullSize) Enemy_next(t, Tk349a_wait);
}
void Tk349a_grow(TASK* t) {
  face(t);
  zoom(t, 0);
  targetRefresh(t);
  Enemy_then(t, growStep);
}

void approachStep(TASK* t) {
  FLYER_WORK* w = work(t);
  targetRefresh(t);
  Pos_move(t);
  animate(t);
  if (TASK* p = targetOf(t)) {
    // The height is taken from map positions, the stop lines from screen y; Tk349_arrived weighs
    // both. Without a target the gunner flies on.
    const int32_t above = Int16of(t->posLink->absY) - Int16of(p->posLink->absY);
    if (Tk349_arrived(Screen_y(t), t->posLink->vy, above, w->extent)) Enemy_next(t, Tk349a_wait);
  }
  loneTail(t);
}
void Tk349a_approach(TASK* t) {
  FLYER_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  // Sixteen directions of 16 steps make up the 256-step circle, so course 4 is angle 64, a quarter
  // turn.
  Polar_vel(Shl32(static_cast<int32_t>(level(t, kTk349aSpeedLevel)), 8), static_cast<uint8_t>(w->course * 16), &p.vx,
            &p.vy);
  face(t);
  Enemy_then(t, approachStep);
}

// The first message byte counts the wait down.
void waitStep(TASK* t) {
  Pos_update(t);
  animate(t);
  // The decrement comes before the test, so a level value of 5 waits five frames and 0 wraps to
  // 255 and waits 256.
  if (--t->message[0] != 0) return loneTail(t);
  Enemy_next(t, Tk349a_gun);
}
void Tk349a_wait(TASK* t) {
  t->message[0] = static_cast<uint8_t>(level(t, kTk349aWaitLevel));
  Enemy_then(t, waitStep);
}

void gunStep(TASK* t) {
  Pos_update(t);
  animate(t);
  if (t->message[0] != 0) Enemy_next(t, Tk349a_leave);
  loneTail(t);
}
// The gun reports its last volley in the first message byte; a gun the pool
// refuses counts as reported.
void Tk349a_gun(TASK* t) {
  // The byte that counted the wait now carries the gun's report, so it must be 0 before the gun
  // exists.
  t->message[0] = 0;
  TASK* g = Task_make(t, Tk349a_atk_task, 32, "Tk349a_atk_task");
  if (g == &DummyTask)
    t->message[0] = 1;
  else
    Obj_set_child(t, g, 0, 0);
  Enemy_then(t, gunStep);
}

void shrinkStep(TASK* t) {
  // Full size shrinks 255, 223 and so on down to 31, and the next frame ends the task. The
  // subtraction below needs a byte of at least 32.
  if (t->zoomByteX < 32) Task_exit(t);
  zoom(t, static_cast<uint8_t>(t->zoomByteX - 32));
  Pos_update(t);
  animate(t);
}
void reverseStep(TASK* t) {
  Pos_move(t);
  animate(t);
  loneTail(t);
}
void Tk349a_leave(TASK* t) {
  if (work(t)->course == kDepthCourse) return Enemy_then(t, shrinkStep);
  // Waiting and firing call Pos_update and leave the velocity alone, so the approach speed is
  // still there. Turning vx round sends the gunner back sideways with its vertical motion
  // unchanged, and face then turns it.
  t->posLink->vx = Neg32(t->posLink->vx);
  Enemy_then(t, reverseStep);
}

// ---- the formation ----

void Tk349b_relay(TASK* t);

// One frame of a member's flight: the script, then straight on; off screen
// only while straight on.
void flight(TASK* t) {
  FLYER_WORK* w = work(t);
  MOTION_WORK* m = Task_work<MOTION_WORK>(t);
  // A cruise of 0 means the script is in charge. At its end the last direction, the high byte of
  // m->direction, becomes a straight velocity; a script speed of 0 is replaced by 1024, 4 px per
  // frame.
  if (w->cruise == 0) {
    if (Motion_exec(t)) {
      const int32_t speed = m->speed ? m->speed : 1024;
      Polar_vel(Shl32(speed, 8), static_cast<uint8_t>(m->direction >> 8), &t->posLink->vx, &t->posLink->vy);
      w->cruise = kCruiseFrames;
    }
    return;
  }
  Pos_move(t);
  // After the 60 straight frames the count is 0 again and the next frame asks Motion_exec once
  // more.
  --w->cruise;
  if (Screen_out(t, kOffScreenBox)) Task_exit(t);
}

// The next follower (while followers are left to make), then the course.
void memberSetup(TASK* t) {
  FLYER_WORK* w = work(t);
  MOTION_WORK* m = Task_work<MOTION_WORK>(t);
  w->in_formation = 1;
  t->hitPoints = static_cast<int16_t>(level(t, kTk349bHitPointsLevel));
  // extent counts the followers still to be made behind this member. A leader with 3 makes one
  // follower holding 2, which makes one holding 1, and so on: three followers in a chain, not
  // three children of the leader.
  if (w->extent != 0) {
    TASK* f = Task_make(t, Tk349b_hentai_task, 32, "Tk349b_hentai_task");
    // Lowered before it is copied, so the follower gets the smaller count and the chain ends. If
    // the pool refuses the task, the line ends here as well.
    --w->extent;
    if (f != &DummyTask) {
      Obj_set_child(t, f, 0, 0);
      FLYER_WORK* fw = work(f);
      fw->course = w->course;
      fw->mode = w->mode;
      fw->extent = w->extent;
      fw->look = w->look;
      fw->pause = w->pause;
      fw->gun_delay = w->gun_delay;
      Task_work<MOTION_WORK>(f)->speed = m->speed;
      // Level pixels become 1/256 px; 127 px is the most that 16 bits hold. With 32 px the
      // followers' budgets are 8192, 16384 and 24576, each adding to the one ahead.
      const int16_t spacing = static_cast<int16_t>(level(t, kTk349bSpacingLevel) * 256);
      fw->budget = Add32(w->budget, spacing);
      fw->delay = static_cast<uint16_t>(w->delay + level(t, kTk349bDelayLevel));
    }
  }
  const int16_t speed = m->speed;
  m->direction = 0;
  Motion_start(t, Motion_script(kTk349Courses + w->course), speed);
  w->count = 1;
  w->cruise = 0;
  // Runs the script's first frame before face, which goes by the horizontal speed.
  Motion_exec(t);
  face(t);
  Enemy_family_set(t, &kMemberFamily);
}

// A formation's words: a course past the 38 names no script and an extent
// below 0 makes followers without end.
void formationWords(TASK* t) {
  FLYER_WORK* w = work(t);
  w->course = static_cast<uint16_t>(
      Enemy_word_in_range(t, 2, static_cast<int16_t>(w->course), 0, kCourses - 1, 0, &gCourseNoted));
  w->extent = Enemy_word_in_range(t, 4, w->extent, 0, 0x7FFF, 0, &gExtentNoted);
}

// The frame every flying member runs first.
void memberFrame(TASK* t) {
  targetRefresh(t);
  flight(t);
  animate(t);
  face(t);
  if (Hit_regist(t)) t->hitStrength = 0;
}

void leaderStep(TASK* t) {
  FLYER_WORK* w = work(t);
  memberFrame(t);
  if (!killed(t)) return;
  Enemy_se(kSeDeath);
  if (w->mode == 1) Enemy_award_popup(static_cast<uint8_t>((t->attackFlags >> 2) & 3), 1, t, 0, 0);
  t->hitPoints = 0;
  Pos_update(t);
  drop(t);
  childBlast(t);
  Enemy_state_note(t, "Tk349b_leader_death");
  Task_exit(t);
}

void followerStep(TASK* t) {
  FLYER_WORK* w = work(t);
  memberFrame(t);
  TASK* ahead = t->parent;
  if (killed(t)) {
    // Without the link a shot follower just dies. In a linked line it blows up but stays as a
    // relay: the followers behind read their parent's flags, and its own parent may still be
    // flying.
    if (w->mode != 1) return Enemy_next(t, Tk349_death);
    t->hitPoints = 0;
    childBlast(t);
    return Enemy_next(t, Tk349b_relay);
  }
  // A kill runs down the line. A follower that sees its parent killed counts 8 down to 0 over the
  // next eight frames, then sets its own kill flag, which starts the same count in the one behind.
  // The tally adds up on the way: leader 1, first follower 2, second 3.
  if (w->mode == 1 && killed(ahead) && w->chain == 0) {
    w->chain = kChainFrames;
    t->attackFlags = ahead->attackFlags;
    w->count = static_cast<uint8_t>(w->count + work(ahead)->count);
  } else if (w->chain > 0 && --w->chain == 0) {
    t->drawFlags2 |= kKilled;
    Enemy_next(t, Tk349_death);
  }
}
void Tk349b_lead(TASK* t) { Enemy_then(t, leaderStep); }
void Tk349b_follow(TASK* t) {
  gun(t, Tk349b_atk_task, "Tk349b_atk_task");
  Enemy_then(t, followerStep);
}

// Flies on along the course in place of a shot follower. Once the parent is killed it takes over
// the parent's attack flags and tally and ends, without the eight-frame count.
void relayStep(TASK* t) {
  TASK* ahead = t->parent;
  if (killed(ahead)) {
    t->drawFlags2 |= kKilled;
    t->attackFlags = ahead->attackFlags;
    work(t)->count = work(ahead)->count;
    Task_exit(t);
  }
  flight(t);
}
void Tk349b_relay(TASK* t) { Enemy_then(t, relayStep); }

// A follower waits till the formation has flown its place's spacing.
void waitingStep(TASK* t) {
  FLYER_WORK* w = work(t);
  const int16_t speed = Task_work<MOTION_WORK>(t)->speed;
  Pos_update(t);
  // At 512 per frame a budget of 8192 lasts 16 frames, and the follower starts on the sixteenth. A
  // budget equal to the speed already counts as flown.
  const bool starts = w->budget <= speed;
  w->budget = Sub32(w->budget, speed);
  if (starts) Enemy_enter(t, Tk349b_follow);
}
void Tk349b_waiting(TASK* t) { Enemy_then(t, waitingStep); }

// ---- the guns ----

bool gunEnds(TASK* g) {
  // Hit points are tested besides the kill flag and the parent's life because a relay and a dying
  // enemy live on as tasks with hit points 0, and their guns must go.
  TASK* enemy = g->parent;
  return !Task_parent_alive(g) || enemy->hitPoints == 0 || killed(enemy);
}

void lonePauseStep(TASK* t);
void loneGapStep(TASK* t);
void formationGapStep(TASK* t);
void formationPauseStep(TASK* t);

// A shot: bank 24, the flash in view or the one beside it; its animation
// makes the bullet (row 186).
void shotStart(TASK* t, TaskFn step) {
  if (gunEnds(t)) Task_exit(t);
  Pos_update(t);
  Obj_set(t, kEffectBank);
  Anime_set(t, Obj_point_in_view_m(t, 0, 0, 0) ? 62 : 63, 256);
  Enemy_then(t, step);
}
// The gun keeps its enemy's facing and its look's place on it.
void hold(TASK* t) {
  Obj_flip_parent(t);
  const Look& l = look(t);
  Obj_at_parent(t, l.gunX, l.gunY);
  Pos_update(t);
}

// Counts the timer down; true at its end (a timer of 0 ends at once).
bool timerDone(TASK* t) {
  FLYER_WORK* w = work(t);
  return w->timer == 0 || --w->timer == 0;
}

void loneShotStep(TASK* t) {
  FLYER_WORK* w = work(t);
  if (gunEnds(t)) Task_exit(t);
  hold(t);
  if (!animate(t)) return;
  // The count drops in loneGapStep, after the gap, so 1 marks the last shot. With 3 shots the
  // order is shot, gap, shot, gap, shot, and the volley ends without a further gap.
  if (w->shots != 1) {
    w->timer = static_cast<uint8_t>(level(t, kTk349aGapLevel));
    t->step = loneGapStep;
    return;
  }
  // mode is the gun's own copy of the number of volleys. The report must be written before the gun
  // ends, since Tk349a_leave waits for it.
  if (--w->mode == 0) {
    t->parent->message[0] = 1;
    Task_exit(t);
  }
  w->timer = static_cast<uint8_t>(level(t, kTk349aPauseLevel));
  t->step = lonePauseStep;
}
void loneVolley(TASK* t) {
  work(t)->shots = static_cast<uint8_t>(level(t, kTk349aShotsLevel));
  shotStart(t, loneShotStep);
}
void loneGapStep(TASK* t) {
  if (gunEnds(t)) Task_exit(t);
  hold(t);
  if (!timerDone(t)) return;
  --work(t)->shots;
  shotStart(t, loneShotStep);
}
void lonePauseStep(TASK* t) {
  if (gunEnds(t)) Task_exit(t);
  hold(t);
  if (timerDone(t)) loneVolley(t);
}

void formationShotStep(TASK* t) {
  if (gunEnds(t)) Task_exit(t);
  hold(t);
  if (!animate(t)) return;
  work(t)->timer = static_cast<uint8_t>(level(t, kTk349bGapLevel));
  t->step = formationGapStep;
}
void formationVolley(TASK* t) {
  work(t)->shots = static_cast<uint8_t>(level(t, kTk349bShotsLevel));
  shotStart(t, formationShotStep);
}
void formationGapStep(TASK* t) {
  FLYER_WORK* w = work(t);
  if (gunEnds(t)) Task_exit(t);
  hold(t);
  if (!timerDone(t)) return;
  // Unlike the lone gun, a formation gun has a gap after its last shot too: two shots run shot,
  // gap, shot, gap, then the pause. There is no count of volleys; the gun goes on until gunEnds.
  if (--w->shots != 0) return shotStart(t, formationShotStep);
  w->timer = static_cast<uint8_t>(w->pause & 255);
  t->step = formationPauseStep;
}
void formationPauseStep(TASK* t) {
  if (gunEnds(t)) Task_exit(t);
  hold(t);
  if (timerDone(t)) formationVolley(t);
}
// The first volley waits `delay` frames; a delay of 0 wraps to 65535.
void formationDelayStep(TASK* t) {
  FLYER_WORK* w = work(t);
  if (gunEnds(t)) Task_exit(t);
  if (--w->delay != 0) return hold(t);
  formationVolley(t);
}

// hold reads the gun's look for its place, so the caller must have copied look from the enemy
// first.
void gunSetup(TASK* t) {
  Pal_release(t);
  Pal_set(t, kGunPalette, 0);
  Enemy_priority(t, kGunPriority);
  hold(t);
}

// ---- the bullet ----

void Tk349_spark(TASK* t) {
  Pal_release(t);
  Enemy_state_note(t, "Tk349_spark");
  HIBANA_TASK(t);
}

void bulletStep(TASK* t) {
  Pos_move(t);
  if (Screen_out(t, kBulletBox)) Task_exit(t);
  // On a hit the bullet's own task becomes the spark, so nothing of the bullet's step may run
  // after it.
  if (Enemy_attack(t, &kBulletAttack)) return Tk349_spark(t);
  animate(t);
}

void Tk349_bullet(TASK* t) {
  FLYER_WORK* w = work(t);
  // The way to the target leads from the bullet to its gun, from there to the enemy and on to the
  // enemy's target; a break in that chain leaves null.
  TASK* g = Enemy_linked(w->gun);
  TASK* enemy = g ? g->parent : nullptr;
  TASK* target = enemy ? Enemy_linked(work(enemy)->target) : nullptr;
  // The lines below use enemy and target unchecked, so they rely on Task_exit not coming back
  // here.
  if (!target || Screen_out(enemy, kEnemyOutBox)) Task_exit(t);
  Obj_pos_init(t, nullptr, Int16of(enemy->posLink->absX), Int16of(enemy->posLink->absY));
  const int32_t speed = level(t, kTk349BulletLevel);
  Pal_release(t);
  Pal_set(t, kGunPalette, 0);
  Enemy_priority(t, kGunPriority);
  Obj_set(t, kBulletBank);
  Anime_set(t, 50, 256);
  const Look& l = kLooks[work(enemy)->look & 1];
  TASK_POS& p = *t->posLink;
  // Look 0 has a shotX of -7, which becomes +7 when the enemy faces right.
  p.x = Add32(p.x, Px(facingRight(enemy) ? -l.shotX : l.shotX));
  p.y = Add32(p.y, Px(l.shotY));
  Pos_update(t);
  // Aimed after the offset and Pos_update, so the angle is taken from the muzzle and not from the
  // enemy's centre.
  Polar_vel(Shl32(speed, 8), Obj_angle_to(t, target), &p.vx, &p.vy);
  t->objectId = enemy->objectId;
  Enemy_then(t, bulletStep);
}

void fireCall(TASK* g, AnimOperands&) {
  // The bullet hangs under Object_Parent instead of the gun, so it cannot find the gun as its
  // parent. It gets a reference, and the gun's level column, before its first run needs them.
  TASK* b = Task_make(&Object_Parent, Tk349_tama_task, 32, "Tk349_tama_task");
  if (b == &DummyTask) return;
  b->levelColumn = g->levelColumn;
  work(b)->gun = Task_ref(g);
}

}  // namespace

bool Tk349_arrived(int16_t sy, int32_t vy, int32_t above, int16_t extent) {
  // Screen y grows upward. With a view from 0 to 224 the lines are 176 and 48: rising or level
  // flight stops at 176 or above, falling flight at 48 or below. Between the lines, being at most
  // extent above the target also stops it, so a gunner 40 above with an extent of 50 has arrived.
  const int32_t upper = View_top() - 48, lower = View_bottom() + 48;
  if (vy >= 0 && sy >= upper) return true;
  if (vy < 0 && sy <= lower) return true;
  return sy > lower && sy < upper && above <= extent;
}

void Tk349a_Task(TASK* t) {
  FLYER_WORK* w = work(t);
  w->in_formation = 0;
  commonSetup(t, false);
  t->hitPoints = static_cast<int16_t>(level(t, kTk349aHitPointsLevel));
  Enemy_family_set(t, &kGunnerFamily);
  if (w->course == kDepthCourse) return Enemy_enter(t, Tk349a_grow);
  Enemy_enter(t, Tk349a_approach);
}

void Tk349b_Task(TASK* t) {
  FLYER_WORK* w = work(t);
  // Has to come before memberSetup, which uses course to choose the script and extent to make
  // followers.
  formationWords(t);
  w->leader_look = w->mode == 1 ? 1 : 0;
  commonSetup(t, w->leader_look);
  // memberSetup copies this speed to the follower and starts the script with it, so it must be set
  // first.
  Task_work<MOTION_WORK>(t)->speed = static_cast<int16_t>(level(t, kTk349bSpeedLevel));
  w->delay = 0;
  w->budget = 0;
  memberSetup(t);
  gun(t, Tk349b_atk_task, "Tk349b_atk_task");
  Enemy_enter(t, Tk349b_lead);
}

void Tk349b_hentai_task(TASK* t) {
  FLYER_WORK* w = work(t);
  w->leader_look = 0;
  commonSetup(t, false);
  memberSetup(t);
  // Cleared before the follower's first step, because a leftover count would set off the chain
  // death with no kill ahead.
  w->chain = 0;
  Enemy_enter(t, Tk349b_waiting);
}

void Tk349a_atk_task(TASK* t) {
  FLYER_WORK* w = work(t);
  const FLYER_WORK* e = work(t->parent);
  w->look = e->look;
  w->mode = e->mode;
  gunSetup(t);
  loneVolley(t);
}

void Tk349b_atk_task(TASK* t) {
  FLYER_WORK* w = work(t);
  const FLYER_WORK* e = work(t->parent);
  // The enemy's delay grows with its place in the line. With a gun_delay of 30 and 10 more per
  // place, the leader's gun waits 30 frames and the second follower's 50, counted from when that
  // gun is made.
  w->delay = static_cast<uint16_t>(e->delay + e->gun_delay);
  w->pause = e->pause;
  w->look = e->look;
  gunSetup(t);
  Enemy_then(t, formationDelayStep);
}

void Tk349_tama_task(TASK* t) { Enemy_enter(t, Tk349_bullet); }

void Tk349_calls_register() { Anim_call_register(kFireCall, kOwnerLater, "Tk349_anim_fire", 0, fireCall); }

void Tk349_reset_notes() { gCourseNoted = gExtentNoted = false; }

}  // namespace later_enemy
