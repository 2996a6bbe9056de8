// PLAYER_WORK's queries and setters, the conditions and their forms.
#include "game/player/player_work.h"

#include "game/core/hooks.h"
#include "game/core/stage.h"
#include "game/data/hit_def.h"
#include "game/player/player_beam.h"
#include "game/player/player_grab.h"
#include "game/player/player_pad.h"
#include "game/player/player_services.h"
#include "game/player/player_weapons.h"

namespace player {

namespace {

// Keeps the records of the two players: builds them for a new start, moves them between conditions
// and forms, and answers other tasks' questions about them. A condition change takes two steps:
// Player_condition_next looks up the target by event, weapon class and form, and
// Player_condition_commit makes it current and derives the form from it. Player_reset fills
// weapons, grenades and hit points and ends in Player_restart, which leaves the player killed and
// absent under Player_control_Task. The number-based calls reach the record through Player_by_bit
// or Player_by_nonzero, which disagree on numbers above 1.
constexpr uint8_t kFormOfCondition[9] = {0, 0, 0, 1, 1, 2, 2, 3, 3};

// By event, weapon class and form.
constexpr uint8_t kConditionTable[8][3][4] = {
    {{0, 3, 5, 7}, {1, 3, 6, 8}, {2, 4, 6, 8}},  // 0 weapon changed
    {{3, 3, 5, 7}, {3, 3, 6, 8}, {4, 4, 6, 8}},  // 1
    {{0, 0, 5, 7}, {1, 1, 6, 8}, {2, 2, 6, 8}},  // 2
    {{5, 5, 5, 5}, {6, 6, 6, 6}, {6, 6, 6, 6}},  // 3 start, scroll flag 0x8
    {{7, 7, 7, 7}, {8, 8, 8, 8}, {8, 8, 8, 8}},  // 4 start, scroll flag 0x40
    {{0, 3, 0, 0}, {1, 3, 1, 1}, {2, 4, 1, 1}},  // 5 start elsewhere
    {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 1, 1}},  // 6 back to form 0
    {{0, 3, 5, 7}, {1, 3, 6, 8}, {2, 4, 6, 8}},  // 7
};

// Ammunition -1 is unlimited; weapon 0 with ammunition 0 stands for an empty slot.
struct StartSlot {
  uint8_t weapon;
  int16_t ammo;
};
// Start slots by play mode (1: the easier one), character and slot.
constexpr StartSlot kStartSlots[2][6][3] = {
    {{{0, -1}, {0, 0}, {0, 0}},
     {{0, -1}, {0, 0}, {0, 0}},
     {{0, -1}, {0, 0}, {0, 0}},
     {{0, -1}, {5, 150}, {0, 0}},
     {{0, -1}, {0, 0}, {0, 0}},
     {{0, -1}, {0, 0}, {0, 0}}},
    {{{5, -1}, {0, 0}, {0, 0}},
     {{5, -1}, {0, 0}, {0, 0}},
     {{5, -1}, {0, 0}, {0, 0}},
     {{10, -1}, {0, 0}, {0, 0}},
     {{5, -1}, {0, 0}, {0, 0}},
     {{5, -1}, {0, 0}, {0, 0}}},
};

constexpr uint8_t kCharacterWithHitPoints = 4;
constexpr int16_t kSurvivingHitPoints = 10000;

bool alive(const TASK* task) { return Task_alive(task) != 0; }
bool killed(const TASK* task) { return (task->drawFlags2 & kKilled) != 0; }

}  // namespace

PLAYER_WORK* Player_work(TASK* task) { return Task_work<PLAYER_WORK>(task); }
// The cast selects the non-const overload, so this does not call itself; the result is const again
// for the caller.
const PLAYER_WORK* Player_work(const TASK* task) { return Player_work(const_cast<TASK*>(task)); }

// The two lookups differ outside 0 and 1: for n = 2 this one gives player 0 and Player_by_nonzero
// gives player 1, while for 256 both give player 0.
TASK* Player_by_bit(int n) { return Player_task_get(n & 1); }
TASK* Player_by_nonzero(int n) { return Player_task_get((n & 0xFF) != 0 ? 1 : 0); }

uint8_t Condition_form(uint8_t condition) { return condition < 9 ? kFormOfCondition[condition] : 0; }

uint8_t Weapon_class(uint8_t weapon) {
  if (weapon == 18) return 2;
  if (weapon >= 2 && weapon <= 15) return 1;
  return 0;
}

// Out-of-range input is folded, not refused: event 9 acts as event 1 and a class above 2 as class
// 0. Event 0 with class 1 and form 2 reads {1, 3, 6, 8}[2] = 6, whose form is again 2.
uint8_t Condition_for(uint8_t event, uint8_t weaponClass, uint8_t form) {
  return kConditionTable[event & 7][weaponClass < 3 ? weaponClass : 0][form & 3];
}

// Condition and form stay as they were until Player_condition_commit. In condition 0 and form 0,
// changing to weapon 5 (class 1) with event 0 sets next_condition to 1 and returns 255.
uint8_t Player_condition_next(TASK* task, uint8_t event) {
  PLAYER_WORK* w = Player_work(task);
  w->next_condition = Condition_for(event, Weapon_class(w->weapon), w->form);
  return w->next_condition == w->condition ? 0 : 255;
}

void Player_condition_commit(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  w->condition = w->next_condition;
  w->form = Condition_form(w->condition);
}

// Needs character already set, since it picks the grenades, the start slots and the hit points.
void Player_reset(TASK* task) {
  if (!alive(task)) return;
  PLAYER_WORK* w = Player_work(task);
  w->bomb_kind = 1;
  w->form = w->next_condition = w->condition = w->shot_count = 0;
  w->bombs = w->character == 2 ? 20 : 10;
  w->state_b7 = w->state_b8 = w->slot = 0;
  // Play modes other than 1 use the first table, where character 3 also starts with weapon 5 and
  // 150 ammunition in slot 1. A character above 5 takes the row of character 0.
  const StartSlot(&slots)[3] = kStartSlots[hook::Play_mode() == 1 ? 1 : 0][w->character < 6 ? w->character : 0];
  for (int s = 0; s < 3; ++s) {
    w->slot_weapon[s] = slots[s].weapon;
    w->slot_ammo[s] = slots[s].ammo;
  }
  w->weapon = w->slot_weapon[0];
  w->shot_limit = -1;
  // Agrees with slot 0, which holds -1 in every row of kStartSlots; a limited start weapon there
  // would need its count copied here too.
  w->ammo = -1;
  const int16_t hp = w->character == kCharacterWithHitPoints ? kSurvivingHitPoints : 0;
  task->hitPoints = w->max_hp = hp;
  Player_restart(task);
}

// Puts the player out of play but keeps weapons, ammunition, grenades and condition, so it also
// serves without a full reset.
void Player_restart(TASK* task) {
  if (!alive(task)) return;
  PLAYER_WORK* w = Player_work(task);
  // Assigned, not or-ed: protection and the held-direction bits are dropped together with the old
  // state.
  task->drawFlags2 = kKilled;
  task->step = Player_control_Task;
  task->drawFlags = 0;
  w->state_b1 = w->state_b2 = 0;
  // Or-ed in, so a lock from Player_lock_both survives the restart.
  w->flags_b |= kAbsent;
  Laser_off(w->port);
  w->gauge_enabled = 1;
  w->live_shots = w->live_grenades = 0;
  // The timer must be cleared with the gauge, because Player_gauge_add refuses everything while it
  // is non-zero.
  w->gauge = w->gauge_full_timer = 0;
}

void Player_reset_both() {
  for (int n = 0; n < 2; ++n) Player_reset(Player_task_get(n));
}

// Player_restart skips a task that is not alive, but the draw bit below is cleared for both tasks
// regardless.
void Player_restart_both() {
  for (int n = 0; n < 2; ++n) {
    TASK* task = Player_task_get(n);
    Player_restart(task);
    // Disp_on: drawn again.
    task->drawFlags &= static_cast<uint8_t>(~0x04);
  }
}

uint8_t Player_bomb_amount(const TASK* task) {
  switch (Player_work(task)->character) {
    case 2: return 20;
    case 4: return 5;
    default: return 10;
  }
}

// 0 means the player is killed or in hold 3 to 5; 255 means nothing stands in the way. Absence is
// tested first because Player_restart sets both kAbsent and kKilled: a restarted player therefore
// answers 255, not 0.
uint8_t Player_ready_check(int n) {
  const TASK* task = Player_by_bit(n);
  if (!alive(task) || (Player_work(task)->flags_b & kAbsent)) return 255;
  uint8_t hold = 0;
  Player_grab_get(n & 1, &hold);
  if (killed(task) || (hold >= 3 && hold <= 5)) return 0;
  return 255;
}

// A task that is not alive also gives 0, so 0 alone does not prove that the player is in play.
uint8_t Player_absent(int n) {
  const TASK* task = Player_by_bit(n);
  return alive(task) && (Player_work(task)->flags_b & kAbsent) ? 255 : 0;
}

// Each point adds 32, so 512 points fill an empty gauge (512 * 32 = 0x4000). From 16000, 10 points
// give 16320, while 12 reach 16384 and start the full timer. Points are ignored while the gauge is
// disabled or that timer runs.
void Player_gauge_add(int n, uint16_t value) {
  PLAYER_WORK* w = Player_work(Player_by_nonzero(n));
  if (!w->gauge_enabled || w->gauge_full_timer) return;
  // Summed in 32 bits: a large hit value fills the gauge instead of wrapping.
  const uint32_t sum = uint32_t{w->gauge} + uint32_t{value} * 32;
  if (sum >= kGaugeFull) {
    w->gauge = kGaugeFull;
    w->gauge_full_timer = kGaugeFullFrames;
  } else {
    w->gauge = static_cast<uint16_t>(sum);
  }
}

void Player_gauge_enable(int n, uint16_t value) { Player_work(Player_by_nonzero(n))->gauge_enabled = value; }

// 0 allows entry, -1 refuses it. The player must be alive, not killed, off the ground and have vy
// at zero or below; posLink is read only after the alive test.
int Player_enter_check(int n) {
  const TASK* task = Player_by_nonzero(n);
  if (!Play_active() || !alive(task) || killed(task)) return -1;
  const TASK_POS& pos = *task->posLink;
  if (pos.vy > 0 || (task->drawFlags & kGrounded)) return -1;
  return 0;
}

uint8_t Player_form_get(int n) { return Player_work(Player_by_nonzero(n))->form; }
uint8_t Player_condition_get(int n) { return Player_work(Player_by_nonzero(n))->condition; }

void Player_form_char_get(const TASK* task, uint8_t* form, uint8_t* character) {
  if (!alive(task)) {
    *form = *character = 255;
    return;
  }
  *form = Player_work(task)->form;
  *character = Player_work(task)->character;
}

// Both outputs are written even on the early return. The result covers invulnerability and the
// lock and does not depend on blinking, so a locked player can be busy without blinking.
uint8_t Player_busy_get(int n, uint8_t* blinking, uint8_t* phase) {
  const TASK* task = Player_by_bit(n);
  *blinking = *phase = 0;
  if (!alive(task) || killed(task)) return 0;
  const PLAYER_WORK* w = Player_work(task);
  *blinking = (w->flags_a & kBlink) ? 255 : 0;
  // The update draws the second palette while the phase bit is set.
  *phase = *blinking && !(w->flags_b & kBlinkPhase) ? 255 : 0;
  return w->invuln_timer || (w->flags_b & kLocked) ? 255 : 0;
}

uint8_t Player_weapon_of(int n) { return Player_work(Player_by_bit(n))->weapon; }

// The vehicle's shells while riding land with the vehicles.
int16_t Player_ammo_get(int n) {
  int16_t shells = 0;
  // Falls back to the player's own ammunition both when no link is installed and when the link
  // answers 0.
  if (gRideLinks.Pchr_ride_shell_get && gRideLinks.Pchr_ride_shell_get(n & 1, &shells)) return shells;
  return Player_work(Player_by_bit(n))->ammo;
}

void Player_bomb_get(int n, uint8_t* kind, uint8_t* count) {
  const PLAYER_WORK* w = Player_work(Player_by_bit(n));
  *kind = w->bomb_kind;
  *count = w->bombs;
}

void Player_bomb_show(int n, uint8_t* kind, uint8_t* count) {
  RIDE_STATUS ride;
  hook::Pchr_ride_status_get(n, &ride);
  // A non-zero ride kind is not enough: the flag must be exactly 1, otherwise the player's own
  // grenades are shown.
  if (ride.kind != 0 && gRideLinks.Pchr_ride_bomb_flag_get && gRideLinks.Pchr_ride_bomb_flag_get(n) == 1) {
    *kind = ride.bombKind;
    *count = static_cast<uint8_t>(ride.bombs < 0 ? 0 : ride.bombs);
    return;
  }
  Player_bomb_get(n, kind, count);
}

// The task is handed out even when the result is false; the box is written only on true.
bool Player_body_of(int n, TASK** body, HIT_BOX* box) {
  TASK* task = Player_by_bit(n);
  *body = task;
  if (!task->hitDef) return false;
  *box = task->hitDef->bounds;
  return true;
}

uint8_t Player_can_throw(int n) { return Player_work(Player_by_bit(n))->live_grenades < 2 ? 255 : 0; }

// A player who is not alive is skipped, and the result speaks of player 2 only, not of whether
// anything was locked.
uint8_t Player_lock_both() {
  for (int n = 0; n < 2; ++n) {
    TASK* task = Player_task_get(n);
    if (!alive(task)) continue;
    task->drawFlags2 |= kProtected;
    Player_work(task)->flags_b |= kLocked;
  }
  return alive(Player_task_get(1)) ? 255 : 0;
}

// Clears kLocked alone; the kProtected bit set along with it is not touched here.
void Player_unlock_both() {
  for (int n = 0; n < 2; ++n) Player_work(Player_task_get(n))->flags_b &= static_cast<uint8_t>(~kLocked);
}

uint16_t Player_gauge(int n) { return Player_work(Player_by_nonzero(n))->gauge; }
uint16_t Player_gauge_timer(int n) { return Player_work(Player_by_nonzero(n))->gauge_full_timer; }

}  // namespace player
