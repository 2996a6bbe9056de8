// The knock-back and the form-0 survival of a hit, with their wiggle-outs and recoveries.
#include "game/player/player_hit.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/player/player_anim.h"
#include "game/player/player_move.h"
#include "game/player/player_pad.h"
#include "game/player/player_seat.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"

namespace player {

namespace {

// Plays a player's reaction to a hit as a chain of steps. react() sets up the hop, the speed away
// from the hit and the counters, then runs reactionStep, which moves the player each frame until a
// counter runs out or enough input changes have been made. That leads to one of the two
// recoveries, which end in Player_stand, or to Player_fall if the player is still in the air too
// long. Both phases renew the invulnerability each frame through keep(), so it only starts to run
// down once they are over.
constexpr int16_t kHitSound = 331;
constexpr uint16_t kMotionHit = 134, kMotionHitHeavy = 230;
constexpr uint16_t kMotionRecoverFast = 112, kMotionRecoverSlow = 111;
constexpr int32_t kFallTarget = -0x160000;
constexpr uint8_t kHitFromRight = 0x80;

PLAYER_WORK* w(TASK* task) { return Player_work(task); }
bool easier() { return hook::Play_mode() == 1; }

// Called every frame, so the timer is held at its full value; the frames given are what remains
// after the reaction. Play mode 1 gives 15 more.
void keep(TASK* task, uint16_t frames, uint16_t easierFrames) {
  w(task)->flags_b |= kKeepCondition;
  Player_release_seat_grab(task);
  w(task)->invuln_timer = easier() ? easierFrames : frames;
}

// The airborne decay of both speeds and the animation speed.
void airDecay(TASK* task) {
  TASK_POS& p = *task->posLink;
  p.vx = Decay_away(p.vx, 32);
  p.vy = Ease_away(p.vy, kFallTarget, 32);
  TASK_ANIME& a = *task->animeLink;
  // Integer division stops the change within 15 of the target: 256 goes to 242, and the fall ends
  // at 47 instead of 32.
  a.speed = static_cast<int16_t>(a.speed + (32 - a.speed) / 16);
}

template <bool Survive>
void reactionStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_step_note(task, Survive ? "Player_hit_survive" : "Player_knockback");
  Survive ? keep(task, 60, 75) : keep(task, 30, 45);
  // Taken before the moves, which may change the step themselves, so that the test near the end
  // notices any change.
  const TaskFn before = task->step;
  if (!Task_on_ground(task)) {
    airDecay(task);
    Player_move_air(task);
    if (Survive) task->drawFlags2 &= static_cast<uint8_t>(~kKilled);
  } else {
    // On the ground the slide stops at once and the animation speeds up towards 512.
    task->groundSpeed = 0;
    Obj_move_ground_ride(task);
    TASK_ANIME& a = *task->animeLink;
    a.speed = static_cast<int16_t>(a.speed + (512 - a.speed) / 8);
  }
  if (Player_anim_step(task)) {
    // Counts the times Player_anim_step reports true, not frames; from 30, the 31st one starts the
    // slow recovery.
    if (--pw->state_timer < 0) task->step = Player_recover_slow;
    const int8_t bits = static_cast<int8_t>(Player_input(task) & 0x1F);
    // An input that differs from the last one sampled counts as a change. From 8, the ninth change
    // wins the fast recovery, which overrides a slow one chosen just above.
    if (bits != pw->pad_last && static_cast<int8_t>(--pw->pad_changes) < 0) task->step = Player_recover_fast;
    pw->pad_last = bits;
  }
  if (pw->state_timer2) --pw->state_timer2;
  // This timer does count frames. After 90 of them a player still in the air falls, whatever
  // recovery was chosen above.
  if (!Task_on_ground(task) && pw->state_timer2 == 0) {
    task->step = Player_fall;
    if (Survive) pw->flags_a |= kBlink;
  }
  if (Survive && task->step != before) task->hitStrength = 0;
  Player_update(task);
}

void recoverStep(TASK* task) {
  Player_step_note(task, "Player_recover");
  keep(task, 60, 75);
  if (Task_on_ground(task)) {
    task->posLink->vx = task->posLink->vy = 0;
    task->groundSpeed = 0;
  } else {
    airDecay(task);
  }
  Obj_move_ride(task);
  // The recovery lasts as long as its animation.
  if (Player_anim_step(task)) task->step = Player_stand;
  Player_update(task);
}

// The common entry; `away` the x speed's sign (-1 left), `faceLeft`.
void react(TASK* task, int sign, bool faceLeft, TaskFn step) {
  PLAYER_WORK* pw = w(task);
  task->hitStrength = 0;
  Player_sound(kHitSound);
  // Steps through the weapons until slot 0 is in hand; the limit of three ends the loop if it
  // never comes up.
  for (int k = 0; k < 3 && pw->slot != 0; ++k) Player_weapon_next(task);
  const uint8_t c = pw->condition;
  if (c <= 2)
    Player_anim_set(task, kMotionHit);
  else if (c >= 7)
    Player_anim_set(task, kMotionHitHeavy);
  else
    Anime_state_init(task->animeLink, kNoScript, 256, 0);
  TASK_POS& p = *task->posLink;
  // A grounded player is thrown up by the jump speed; one already in the air keeps the vertical
  // speed.
  if (Task_on_ground(task)) {
    task->drawFlags &= static_cast<uint8_t>(~kGrounded);
    p.vy = Player_speed_get(task).jump;
  }
  const int32_t speed = Player_speed_get(task).ground1;
  p.vx = sign < 0 ? -speed : speed;
  task->drawFlags = static_cast<uint8_t>(faceLeft ? task->drawFlags | kMirrored : task->drawFlags & ~kMirrored);
  pw->pad_changes = 8;
  pw->upper_routine = UpperRoutine::Player_substate;
  pw->turn_mode = 1;
  pw->state_timer2 = 90;
  pw->state_timer = 30;
  pw->pad_last = 0;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
  pw->posture = 0;
  // The step is stored before it is called, because reactionStep compares task->step with its
  // value on entry.
  task->step = step;
  step(task);
}

void recover(TASK* task, uint16_t motion) {
  PLAYER_WORK* pw = w(task);
  Player_anim_set(task, motion);
  pw->turn_mode = 1;
  // Blinking goes on here for both recoveries.
  pw->flags_a |= kBlink;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
  pw->posture = 0;
  pw->upper_routine = easier() ? UpperRoutine::Player_substate : UpperRoutine::Player_switch_pose;
  task->step = recoverStep;
  recoverStep(task);
}

}  // namespace

// Thrown away from the hit, but facing right in either case.
void Player_knockback(TASK* task) {
  const bool fromRight = (task->hitDirection & kHitFromRight) != 0;
  react(task, fromRight ? -1 : 1, false, reactionStep<false>);
}

// Thrown away from the hit while facing the side it came from: a hit from the right sends the
// player left, unmirrored.
void Player_hit_survive(TASK* task) {
  const bool fromRight = (task->hitDirection & kHitFromRight) != 0;
  react(task, fromRight ? -1 : 1, !fromRight, reactionStep<true>);
}

void Player_recover_fast(TASK* task) { recover(task, kMotionRecoverFast); }
void Player_recover_slow(TASK* task) { recover(task, kMotionRecoverSlow); }

}  // namespace player
