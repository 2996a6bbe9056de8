#include "game/player/player_update.h"

#include "game/core/shared.h"
#include "game/player/player_pad.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"

namespace player {

namespace {

constexpr uint32_t kGaugeFrozen = 0x10000;
constexpr uint32_t kDebugInvulnerable = 0x80;
constexpr uint16_t kGaugeDrain = 16;
constexpr uint8_t kTimeUpDamage = 6;

void protect(TASK* task) {
  task->hitStrength = 0;
  task->drawFlags2 = static_cast<uint8_t>((task->drawFlags2 | kProtected) & ~kKilled);
}

void soundIf(uint16_t sound) {
  if (sound) Player_sound(static_cast<int16_t>(sound));
}

}  // namespace

void Player_gauge_step(TASK* task, bool advanced) {
  if (Debug_flags & kGaugeFrozen) return;
  PLAYER_WORK* w = Player_work(task);
  if (w->gauge_full_timer) {
    if (--w->gauge_full_timer == 0) w->gauge = 0;
  } else if (w->gauge && !advanced) {
    w->gauge = w->gauge > kGaugeDrain ? static_cast<uint16_t>(w->gauge - kGaugeDrain) : 0;
  }
}

void Player_protect_step(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (task->drawFlags2 & kProtected) task->hitStrength = 0;
  task->drawFlags2 &= static_cast<uint8_t>(~kProtected);
  task->palSlot = task->slotList[0];
  if (w->invuln_timer) {
    // The frame that ends the time is still protected.
    if (--w->invuln_timer == 0) {
      w->flags_a &= static_cast<uint8_t>(~kBlink);
    } else if (w->flags_a & kBlink) {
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
  if (Player_work(task)->state_b9 == 0 && (Player_input(task) & kWeaponSwitch)) soundIf(Player_weapon_next(task));
}

void Player_update_tail(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (w->flags_b & kDoomed) {
    task->drawFlags2 |= kKilled;
    task->hitStrength = kTimeUpDamage;
    task->step = Player_death;
  }
  if (w->flags_c & kVanish) task->step = Player_vanish;
  w->pad_seen_mask = 0xFFFF;
  if (w->no_grenade_timer) --w->no_grenade_timer;
  if (w->pad_off_timer) {
    --w->pad_off_timer;
    Pad_clear(w->port);
  }
  w->flags_b &= static_cast<uint8_t>(~kPadRead);
}

void Player_death(TASK* task) {
  task->drawFlags2 |= kKilled;
  Task_exit(task);
}
void Player_pit_fall(TASK* task) { Player_death(task); }
void Player_vanish(TASK* task) { Task_exit(task); }

}  // namespace player
