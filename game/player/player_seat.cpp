// The seated and seized states and their ways out: exits, hold releases, ejections and hops.
#include "game/player/player_seat.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/stage.h"
#include "game/player/player_anim.h"
#include "game/player/player_body.h"
#include "game/player/player_entry.h"
#include "game/player/player_grab.h"
#include "game/player/player_hit.h"
#include "game/player/player_move.h"
#include "game/player/player_pad.h"
#include "game/player/player_start.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"

namespace player {

// Steps a player task while a vehicle or a holder controls it, and while it gets free again. The
// seated step gives up any grab each frame and the seized step any seat, so one hold displaces the
// other. Player_ride_exit and Player_hold_release turn the vehicle's pose or the holder's kind
// into the next state, whose entry function sets its speed and timer before its step runs.
// gSeatLinks offers optional follow-ups, and a null entry leads on to the plain states.
SeatLinks gSeatLinks;

namespace {

constexpr uint16_t kEjectBank = 39;
constexpr uint16_t kEjectPriority = 0x87F4;
constexpr uint16_t kMotionEject = 228;
constexpr int32_t kEjectRise = 0xC0000;
constexpr int32_t kEjectLift = 0x100000;
constexpr int32_t kEjectLiftEnd = -(24 << 16);
constexpr int32_t kEjectEndSpeed = -(4 << 16);
constexpr uint16_t kEjectEndInvuln = 90;
constexpr uint32_t kRowHop = 27;
constexpr uint16_t kHopFrames = 60;
constexpr int32_t kHopHigh = 0xB7000;
constexpr int32_t kHopLow = 0x7A000;
constexpr int32_t kDropRise = 2 << 16;
constexpr int32_t kVanishFrames = 60;
constexpr uint16_t kRideInvuln = 8;

PLAYER_WORK* w(TASK* task) { return Player_work(task); }
uint8_t port(TASK* task) { return Player_work(task)->port; }

// What seating and seizure share: no death pending, no damage box until an
// animation sets one again, the plain upper body.
void outOfControl(TASK* task) {
  PLAYER_WORK* pw = w(task);
  task->drawFlags2 &= static_cast<uint8_t>(~kKilled);
  task->hitStrength = 0;
  pw->state_b1 = pw->state_b2 = 255;
  pw->upper_routine = UpperRoutine::Player_substate;
  task->hitDef = nullptr;
  pw->turn_mode = 1;
  pw->posture = 0;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
}

void seizedStep(TASK* task) {
  Player_step_note(task, "Player_seized");
  Water_wade_detach();
  w(task)->flags_b |= kKeepCondition;
  hook::Pchr_ride_leave(port(task));
  w(task)->flags_a &= static_cast<uint8_t>(~kSeated);
  Player_update(task);
}

void rideStep(TASK* task) {
  Player_step_note(task, "Player_ride");
  Water_wade_detach();
  w(task)->flags_b |= kKeepCondition;
  Player_grab_release(port(task));
  hook::Pchr_ride_follow(task, port(task));
  if (Play_active()) return Player_update(task);
  // The stage is clear: out at once, whatever the vehicle asked.
  Player_release_seat_grab(task);
  w(task)->flags_a &= static_cast<uint8_t>(~kSeated);
  // The returned pose and param are dropped here, where Player_ride_exit would act on both.
  uint8_t param = 0;
  hook::Pchr_ride_place(task, port(task), &param);
  Player_hop_low(task);
}

void ejectEnd(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Takes back the object bank and priorities that Player_eject set, before a follow-up state
  // takes over.
  Player_objset_select(task, pw->character);
  task->basePriority = kDrawPriority;
  task->drawPriority = static_cast<int16_t>(kDrawPriority);
  // ejectStep masks this timer each frame, so the full 90 can be set only now that the ejection is
  // over.
  pw->invuln_timer = kEjectEndInvuln;
  Player_pal_set(task);
  if (pw->form == 3 && gSeatLinks.Player_fly_reenter) return gSeatLinks.Player_fly_reenter(task);
  if (gSeatLinks.Player_eject_descent) return gSeatLinks.Player_eject_descent(task);
  Player_fall(task);
}

void ejectStep(TASK* task) {
  Player_step_note(task, "Player_eject");
  PLAYER_WORK* pw = w(task);
  TASK_POS& p = *task->posLink;
  pw->flags_b |= kKeepCondition;
  Player_release_seat_grab(task);
  // state_timer is no counter here but the speed that vy chases. It starts at 16 pixels per frame
  // upward and eases toward -24, while vy starts at 12 and follows it, so the player shoots up,
  // slows and tips over into a fall.
  pw->state_timer = Ease_floor(pw->state_timer, kEjectLiftEnd, 4);
  p.vy = Ease_floor(p.vy, pw->state_timer, 4);
  Obj_move_ride(task);
  Player_anim_step(task);
  // Keeps only the low three bits, so 90 becomes 2 and at most 7 is left.
  pw->invuln_timer &= 7;
  // The speed test ends the ejection once the fall has reached 4 pixels per frame, even high in
  // the air.
  if (p.vy <= kEjectEndSpeed || Task_on_ground(task)) return ejectEnd(task);
  Player_update(task);
}

void hopStep(TASK* task) {
  Player_step_note(task, "Player_hop");
  PLAYER_WORK* pw = w(task);
  pw->flags_b |= kKeepCondition;
  Player_release_seat_grab(task);
  // Setting the low three bits lifts the timer to at least 7 each frame, so it cannot run out
  // during the hop: 0 becomes 7, 90 becomes 95.
  pw->invuln_timer |= 7;
  const uint16_t in = Player_input(task);
  // The input was read before this and reaches the air control unchanged; only the fire and
  // grenade bits in pad_seen are wiped.
  pw->pad_seen &= static_cast<uint16_t>(~(kFire | kGrenade));
  Player_air_control(task, in);
  Player_move_air(task);
  Player_anim_step(task);
  if (pw->state_timer2) --pw->state_timer2;
  // Ground is tested before the timer, so a player touching down on the 60th frame lands instead
  // of falling. Only the step is assigned, and Player_update below still finishes this frame.
  if (Task_on_ground(task))
    task->step = Player_land;
  else if (pw->state_timer2 == 0)
    task->step = Player_fall;
  Player_update(task);
}

void hop(TASK* task, int32_t rise) {
  PLAYER_WORK* pw = w(task);
  // Leaves before anything is changed, so the hop's speed, timer and animation do not touch a
  // player who goes back to flight.
  if (pw->form == 3 && gSeatLinks.Player_fly_reenter) return gSeatLinks.Player_fly_reenter(task);
  Player_anim_by_cond(task, kRowHop);
  pw->state_timer2 = kHopFrames;
  pw->upper_routine = UpperRoutine::Player_substate;
  pw->turn_mode = 1;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
  pw->posture = 0;
  task->posLink->vy = rise;
  task->posLink->vx = 0;
  Task_enter(task, hopStep);
}

void vanishStep(TASK* task) {
  Player_step_note(task, "Player_vanish");
  PLAYER_WORK* pw = w(task);
  // Sixty runs count down and the next one ends the task. Unlike the other steps here, this one
  // does not call Player_update.
  if (pw->state_timer <= 0) Task_exit(task);
  --pw->state_timer;
}

// A kind-5 release: the player comes back as another character at the
// route point where it stands.
void restart(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Character_swap(pw->port);
  Player_give_weapon(pw->port, 0);
  Player_condition_commit(task);
  // The same task is used again, so its children must go before Player_start; otherwise those of
  // the old character would stay attached to the new one.
  Task_kill_children(task);
  Player_start(task);
}

}  // namespace

void Player_release_seat_grab(TASK* task) {
  hook::Pchr_ride_leave(port(task));
  Player_grab_release(port(task));
}

void Player_seized(TASK* task) {
  outOfControl(task);
  Task_enter(task, seizedStep);
}

void Player_ride(TASK* task) {
  // Overwrites whatever time was left, so a longer invulnerability is cut to 8 on sitting down.
  w(task)->invuln_timer = kRideInvuln;
  outOfControl(task);
  Task_enter(task, rideStep);
}

void Player_ride_exit(TASK* task) {
  Player_release_seat_grab(task);
  w(task)->flags_a &= static_cast<uint8_t>(~kSeated);
  // Starting at 0 lets a missing parameter be recognised: for a death, Player_exit_pose then uses
  // kExitDefaultDamage.
  uint8_t param = 0;
  const uint8_t pose = hook::Pchr_ride_place(task, port(task), &param);
  Player_exit_pose(task, pose, param);
}

void Player_exit_pose(TASK* task, uint8_t pose, uint8_t param) {
  PLAYER_WORK* pw = w(task);
  switch (pose) {
    case kExitDie:
      // A stage exit or a boss sequence drives the player: it survives.
      if (Pad_override_active(pw->port)) return Player_hop_high(task);
      task->hitStrength = param ? param : kExitDefaultDamage;
      return Player_death(task);
    case kExitDrop: return Player_drop_small(task);
    case kExitStand: return Player_stand(task);
    case kExitEject: return Player_eject(task);
    case kExitHopLow: return Player_hop_low(task);
    case kExitVanish: return Player_vanish(task);
    case kExitKnockback:
      pw->flags_c &= static_cast<uint16_t>(~kHitClear);
      pw->state_b7 = pw->state_b8 = pw->state_b9 = 0;
      task->hitStrength = 0;
      task->hitPoints = 0;
      return Player_knockback(task);
    // kExitHopHigh has no case of its own and shares this one with unknown values, so every pose
    // leads to some state.
    default: return Player_hop_high(task);
  }
}

bool Player_hold_release(TASK* task) {
  // Kinds 1 and 2 change nothing. A drop or a stand also answers false, so the caller carries on
  // with the frame in the new state.
  switch (Player_grab_kind_take(task, port(task))) {
    case 1:
    case 2: return false;
    case 3:
      // outOfControl cleared hitStrength on seizure, so a value here was set during the hold and
      // turns the release into a death.
      if (task->hitStrength) {
        Player_death(task);
        return true;
      }
      // seizedStep raises this flag every frame, so it is lowered before the ordinary fall begins.
      w(task)->flags_b &= static_cast<uint8_t>(~kKeepCondition);
      Player_drop_small(task);
      return false;
    // Depends on Task_exit not returning; control would otherwise run on into the restart.
    case 4: Task_exit(task);
    case 5: restart(task); return true;
    default: Player_stand(task); return false;
  }
}

void Player_eject(TASK* task) {
  PLAYER_WORK* pw = w(task);
  const uint8_t c = pw->character;
  // Characters 1 to 5 use banks 40 to 44; 0 and anything above 5 use 39.
  Obj_set(task, static_cast<uint16_t>(c >= 1 && c <= 5 ? kEjectBank + c : kEjectBank));
  task->basePriority = kEjectPriority;
  task->drawPriority = static_cast<int16_t>(kEjectPriority);
  Player_pal_set(task);
  Player_anim_set(task, kMotionEject);
  task->posLink->vy = kEjectRise;
  task->posLink->vx = 0;
  pw->state_timer = kEjectLift;
  Task_enter(task, ejectStep);
}

// The high hop starts at 11.4375 pixels per frame upward, the low one at 7.625.
void Player_hop_high(TASK* task) { hop(task, kHopHigh); }
void Player_hop_low(TASK* task) { hop(task, kHopLow); }

// The fall starts with 2 pixels per frame upward and no sideways speed, which gives a short lift
// first.
void Player_drop_small(TASK* task) {
  task->posLink->vy = kDropRise;
  task->posLink->vx = 0;
  Player_fall(task);
}

void Player_vanish(TASK* task) {
  w(task)->state_timer = kVanishFrames;
  Task_enter(task, vanishStep);
}

}  // namespace player
