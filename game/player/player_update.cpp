// The parts of Player_update that stand on the player's own records: gauge, protection, ammunition, switch.
#include "game/player/player_update.h"

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_body.h"
#include "game/player/player_effects.h"
#include "game/player/player_flight.h"
#include "game/player/player_grab.h"
#include "game/player/player_hit.h"
#include "game/player/player_pad.h"
#include "game/player/player_seat.h"
#include "game/player/player_states.h"
#include "game/player/player_upper.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"

namespace player {

namespace {

// Ends a player's frame: it drains the gauge, runs the upper body, settles seats and grabs,
// registers hits, applies protection and looks after weapons, condition and flash. Player_update
// calls these pieces in a fixed order, and they communicate through PLAYER_WORK, hitStrength and
// task->step. Whoever writes task->step last decides the next frame, so the order is also a
// priority. Protection has to follow Hit_regist and come before the test of hitStrength, because
// it cancels a hit by zeroing that field.
constexpr uint32_t kGaugeFrozen = 0x10000;
constexpr uint32_t kDebugInvulnerable = 0x80;
constexpr uint16_t kGaugeDrain = 16;
constexpr uint8_t kTimeUpDamage = 6;
constexpr uint8_t kPitDamage = 24;

// Resume tables A and B by posture.
constexpr TaskFn kResumeA[6] = {nullptr,          Player_stand,   Player_crouch_idle6,
                                Player_fly_level, Player_fly_low, Player_drop_steer};
constexpr TaskFn kResumeB[6] = {nullptr,          Player_stand,   Player_crouch_morph,
                                Player_fly_level, Player_fly_low, Player_drop_steer};

uint8_t resumeA(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  // The legs are busy with a class of their own, so their step stays and just the upper body
  // starts afresh. The 255 still reports an action, which lets the condition change be committed.
  if (w->body_class) {
    w->upper_routine = UpperRoutine::Player_substate;
    return 255;
  }
  // Posture 0 or one above 5 has no step to resume. The 0 then leaves the change pending.
  const TaskFn next = w->posture < 6 ? kResumeA[w->posture] : nullptr;
  if (!next) return 0;
  task->step = next;
  return 255;
}

uint8_t resumeB(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  w->upper_routine = UpperRoutine::Player_switch_pose;
  if (w->body_class == 0 && w->posture < 6 && kResumeB[w->posture]) task->step = kResumeB[w->posture];
  return 255;
}

// The action of a condition change (next, old); 0 when there is none.
uint8_t conditionAct(TASK* task, uint8_t next, uint8_t old) {
  // Conditions 3 and 4 are not left by this route, and numbers above 8 are refused.
  if (old == 3 || old == 4 || next > 8 || old > 8) return 0;
  const bool groupB = old == 1 || old == 2 || old == 6 || old == 8;
  // Example: from 1 to 0 the old condition is in group B, so resumeB plays the switch pose. From 0
  // to 2 the flash starts at 6 and resumeA resumes the legs.
  switch (next) {
    case 0:
    case 7: return groupB ? resumeB(task) : resumeA(task);
    case 1:
    case 2:
    case 8: Player_work(task)->flash_timer = 6; return resumeA(task);
    default: return 0;
  }
}

void protect(TASK* task) {
  task->hitStrength = 0;
  // Dropping the killed flag along with the strength undoes a hit registered earlier in the same
  // frame.
  task->drawFlags2 = static_cast<uint8_t>((task->drawFlags2 | kProtected) & ~kKilled);
}

void soundIf(uint16_t sound) {
  if (sound) Player_sound(static_cast<int16_t>(sound));
}

}  // namespace

void Player_gauge_step(TASK* task, bool advanced) {
  if (Debug_flags & kGaugeFrozen) return;
  PLAYER_WORK* w = Player_work(task);
  // A full gauge is held until its timer ends and is then emptied at once. Without that timer it
  // drains while the stage stands still.
  if (w->gauge_full_timer) {
    if (--w->gauge_full_timer == 0) w->gauge = 0;
  } else if (w->gauge && !advanced) {
    // The comparison keeps the unsigned gauge from wrapping below zero: 40 goes to 24, then 8,
    // then 0.
    w->gauge = w->gauge > kGaugeDrain ? static_cast<uint16_t>(w->gauge - kGaugeDrain) : 0;
  }
}

void Player_protect_step(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  // The flag here is the one set last frame. It cancels this frame's hit, is cleared, and is set
  // again below if protection goes on.
  if (task->drawFlags2 & kProtected) task->hitStrength = 0;
  task->drawFlags2 &= static_cast<uint8_t>(~kProtected);
  task->palSlot = task->slotList[0];
  if (w->invuln_timer) {
    // The frame that ends the time is still protected.
    if (--w->invuln_timer == 0) {
      w->flags_a &= static_cast<uint8_t>(~kBlink);
    } else if (w->flags_a & kBlink) {
      // The phase bit flips each frame, so the two palettes alternate from frame to frame during
      // the blink.
      if (w->flags_b & kBlinkPhase) task->palSlot = task->slotList[1];
      w->flags_b ^= kBlinkPhase;
    }
    protect(task);
  } else if ((w->flags_b & kLocked) || (Debug_flags & kDebugInvulnerable) || Pad_override_active(w->port)) {
    protect(task);
  }
}

void Player_ammo_out_step(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (w->ammo != 0) return;
  uint8_t s = w->slot;
  // Closes the gap the dry weapon leaves: with slot 0 empty, A B C becomes B C and a free last
  // slot. The bound of 2 keeps s + 1 inside the three slots.
  for (; s < 2 && w->slot_weapon[s + 1] != 0; ++s) {
    w->slot_weapon[s] = w->slot_weapon[s + 1];
    w->slot_ammo[s] = w->slot_ammo[s + 1];
  }
  w->slot_weapon[s] = 0;
  w->slot_ammo[s] = 0;
  w->slot = 0;
  soundIf(Player_weapon_next(task));
}

void Player_switch_step(TASK* task) {
  // A hold in progress keeps its weapon until state_b9 is 0 again.
  if (Player_work(task)->state_b9 == 0 && (Player_input(task) & kWeaponSwitch)) soundIf(Player_weapon_next(task));
}

void Player_update_tail(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (w->flags_b & kDoomed) {
    task->drawFlags2 |= kKilled;
    task->hitStrength = kTimeUpDamage;
    task->step = Player_death;
  }
  // Tested after doom, so a vanish replaces the death step when both are set.
  if (w->flags_c & kVanish) task->step = Player_vanish;
  w->pad_seen_mask = 0xFFFF;
  if (w->no_grenade_timer) --w->no_grenade_timer;
  if (w->pad_off_timer) {
    --w->pad_off_timer;
    Pad_clear(w->port);
  }
  w->flags_b &= static_cast<uint8_t>(~kPadRead);
}

namespace {
// Keeps the pointer and not a copy, so a name must live until the pass is traced; string literals
// do.
const char* gStepRan[2] = {"-", "-"};
}  // namespace

void Player_step_note(TASK* task, const char* name) { gStepRan[Player_work(task)->port & 1] = name; }
const char* Player_step_ran(int n) { return gStepRan[n & 1]; }
void Player_steps_forget() { gStepRan[0] = gStepRan[1] = "-"; }

void Player_condition_step(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  // The request to keep the condition holds for one call, and a pending change is looked at again
  // on the next.
  const bool kept = (w->flags_b & kKeepCondition) != 0;
  w->flags_b &= static_cast<uint8_t>(~kKeepCondition);
  if (kept || w->next_condition == w->condition) return;
  // With no action nothing is committed, so the two conditions still differ and the change is
  // tried again next frame.
  if (!conditionAct(task, w->next_condition, w->condition)) return;
  w->state_b9 = 0;
  if (w->slot_weapon[1] == 0) Player_gun_drop(task);
  task->basePriority = kDrawPriority;
  task->drawPriority = static_cast<int16_t>(kDrawPriority);
  Obj_set_priority(task);
  Player_condition_commit(task);
}

void Player_flash_step(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (!w->flash_timer) return;
  // From 6 the even counts load the flash palettes and the odd ones call Player_pal_set. The last
  // count is 1, so the flash ends on Player_pal_set and not on a flash palette.
  if (w->flash_timer & 1)
    Player_pal_set(task);
  else
    Player_pal_load(task, kFlashPalettes);
  --w->flash_timer;
}

void Player_update_end(TASK* task) {
  const TASK_POS& p = *task->posLink;
  // Not while rising: a player below the line on its way up is still in play.
  if (!Pit_line_off && p.prevY >= p.absY && Int16of(p.absY) < Pit_line_get(Int16of(p.absX))) {
    task->drawFlags2 |= kKilled;
    task->step = Player_pit_fall;
  }
  Player_melee_probe(task);
  // Follows the pit test, so a doomed player's death step replaces the pit fall.
  Player_update_tail(task);
}

void Player_update(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  Player_gauge_step(task, Scroll_state.advanced != 0);
  Player_upper_run(task);
  Scroll_nop();
  const uint8_t seat = hook::Pchr_ride_check(w->port);
  // The flag remembers last frame's seat, so the ride step is installed once on boarding and the
  // exit runs once on leaving. The exit also ends this update.
  if (seat && !(w->flags_a & kSeated)) {
    w->flags_a |= kSeated;
    task->step = Player_ride;
  } else if (!seat && (w->flags_a & kSeated)) {
    w->flags_a &= static_cast<uint8_t>(~kSeated);
    return Player_ride_exit(task);
  }
  const uint8_t held = Player_grab_poll(w->port);
  if (held && !(w->flags_a & kSeized)) {
    w->flags_a |= kSeized;
    task->step = Player_seized;
  } else if (!held && (w->flags_a & kSeized)) {
    w->flags_a &= static_cast<uint8_t>(~kSeized);
    // A death or a restart has done this frame's work already.
    if (Player_hold_release(task)) return;
  }
  // Checked before protection can zero the strength, so an invulnerable player is still doomed;
  // Player_update_tail carries it out.
  if (task->hitStrength == kPitDamage) w->flags_b |= kDoomed;
  Hit_regist(task);
  Player_protect_step(task);
  Player_ammo_out_step(task);
  Player_switch_step(task);
  Player_condition_step(task);
  Player_flash_step(task);
  // A strength left after the protection step means the hit counts.
  if (task->hitStrength == 0) return Player_update_end(task);
  const bool killed = (task->drawFlags2 & kKilled) != 0;
  if (w->form == 0) {
    // Player_hit_form0: the hit points absorbed the hit, or death.
    task->step = Player_death;
    if (!killed) {
      // Surviving uses up the hit points and drops the hold and the combo, so the player does not
      // come back with a grab half done.
      w->flags_c &= static_cast<uint16_t>(~kHitClear);
      w->state_b7 = w->state_b8 = w->state_b9 = 0;
      task->step = Player_hit_survive;
      task->hitPoints = 0;
    }
    return Player_update_end(task);
  }
  if (w->form == 3 && !killed) {
    w->flags_c &= static_cast<uint16_t>(~kHitClear);
    w->state_b7 = w->state_b8 = w->state_b9 = 0;
    task->step = Player_hit_survive_sky;
    task->hitPoints = 0;
    return;
  }
  // Reached by forms 1 and 2, and by a killed form 3. The death runs within this frame, whereas
  // form 0 installs it for the next one.
  Player_death(task);
  Player_update_end(task);
}

}  // namespace player
