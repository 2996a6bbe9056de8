// The players' records: PLAYER_WORK, the 240-byte work area of the two static
// player tasks, laid out byte for byte as other tasks read it (the camera's
// follow switches at 9 and 10, the animation variables at 4-8), and the small
// queries and setters through which the rest of the game reads the players.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/anime.h"
#include "game/core/task.h"

struct HIT_BOX;

namespace player {

// The upper-body routine a work area holds: an id into the routine table
// (player_upper.cpp), so the record stays plain bytes.
enum class UpperRoutine : uint32_t {
  None = 0,
  Player_substate = 1,
  Player_upper_default = 2,
  Player_switch_pose = 3,
  Stand_aim = 4,
  Hold_up = 5,
  Hold_down = 6,
  Walk_aim = 7,
  Walk_hold_up = 8,
  Air_aim = 9,
  Air_hold_up = 10,
  Aim_change = 11,
  Special = 12,
  Player_throw = 13,
  Player_fire = 14,
  Action = 15,
  Sweep = 16,
  Beam = 17,
  Sweep_row = 18,
  Rest = 19,
  Heavy_rest = 20,
  Switch_pose = 21,
  Flight_switch_pose = 22,
  Fly_forward = 23,
  Fly_backward = 24,
  Fly_turn = 25,
  Flight_fire = 26,
};

struct PLAYER_WORK {
  uint8_t character;  // 0-5
  uint8_t port;       // 0 or 1
  int8_t upper_dx;    // pixels; negated when mirrored
  int8_t upper_dy;
  // A flag byte that some states write together with the next byte as one
  // little-endian word (384 gives variable 1 = 1), then the saved script
  // variables 1, 0, 2 and 5.
  uint8_t anim_vars[5];
  // State-owned; also the camera's x and y follow switches of the moves.
  uint8_t state_b1;
  uint8_t state_b2;
  uint8_t state_b3;
  int16_t max_hp;
  UpperRoutine upper_routine;
  int32_t state_timer;
  int8_t pad_last;
  uint8_t pad_changes;
  uint16_t invuln_timer;
  uint16_t state_timer2;
  uint8_t spare0[2];
  TASK_ANIME upper_anim;
  uint8_t body_class;
  int8_t upper_state;
  uint8_t form;       // 0-3, derived from condition
  uint8_t base_form;  // nothing sets it
  uint8_t condition;  // 0-8
  uint8_t next_condition;
  uint8_t shot_count;
  uint8_t state_b4;
  uint8_t state_b5;
  uint8_t flash_timer;
  uint8_t flags_a;
  uint8_t flags_b;
  uint16_t flags_c;
  uint8_t posture;
  uint8_t turn_mode;
  uint8_t no_grenade_timer;
  uint8_t pad_off_timer;
  uint16_t pad_seen;
  uint16_t pad_seen_mask;
  uint16_t pad_now;
  int16_t walk_target;
  int16_t state_h1;
  uint8_t live_grenades;
  uint8_t live_shots;
  int8_t shot_limit;  // -1 none
  uint8_t weapon;     // 0-19
  uint8_t bomb_kind;  // 0-3
  uint8_t bombs;
  int16_t ammo;  // -1 unlimited
  uint8_t slot;
  uint8_t slot_weapon[3];
  int16_t slot_ammo[3];
  uint8_t state_b6;
  uint8_t state_b7;
  uint8_t state_b8;
  uint8_t state_b9;
  uint16_t gauge;
  uint16_t gauge_full_timer;
  uint16_t gauge_enabled;
};
static_assert(sizeof(PLAYER_WORK) <= kPlayerWorkSize);
static_assert(offsetof(PLAYER_WORK, port) == 1 && offsetof(PLAYER_WORK, anim_vars) == 4);
static_assert(offsetof(PLAYER_WORK, state_b1) == 9 && offsetof(PLAYER_WORK, state_b2) == 10);
static_assert(offsetof(PLAYER_WORK, max_hp) == 12 && offsetof(PLAYER_WORK, upper_routine) == 16);
static_assert(sizeof(UpperRoutine) == 4 && offsetof(PLAYER_WORK, state_timer) == 20);
static_assert(offsetof(PLAYER_WORK, invuln_timer) == 26 && offsetof(PLAYER_WORK, upper_anim) == 32);
static_assert(offsetof(PLAYER_WORK, body_class) == 60 && offsetof(PLAYER_WORK, flags_c) == 72);
static_assert(offsetof(PLAYER_WORK, pad_now) == 82 && offsetof(PLAYER_WORK, ammo) == 94);
static_assert(offsetof(PLAYER_WORK, slot_ammo) == 100 && offsetof(PLAYER_WORK, gauge) == 110);
static_assert(sizeof(PLAYER_WORK) == 116);

// ---- bits ----
// flags_a
constexpr uint8_t kMelee = 0x01;
constexpr uint8_t kKnifeAlternate = 0x02;
constexpr uint8_t kBlink = 0x04;
constexpr uint8_t kTurnRequest = 0x08;
constexpr uint8_t kForm1Event = 0x10;
constexpr uint8_t kSubstate = 0x20;
constexpr uint8_t kSeized = 0x40;
constexpr uint8_t kSeated = 0x80;
// flags_b
constexpr uint8_t kLocked = 0x01;
constexpr uint8_t kDoomed = 0x02;
constexpr uint8_t kIgnoreDown = 0x04;
constexpr uint8_t kKeepCondition = 0x08;
constexpr uint8_t kAbsent = 0x10;
constexpr uint8_t kBlinkPhase = 0x40;
constexpr uint8_t kPadRead = 0x80;
// flags_c
constexpr uint16_t kHitClear = 0x01;
constexpr uint16_t kVanish = 0x02;
constexpr uint16_t kModifierHeld = 0x04;
// The task's second draw-flags byte.
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kProtected = 0x40;
constexpr uint8_t kUpHeld = 0x20;
constexpr uint8_t kDownHeld = 0x10;
// The task's draw flags.
constexpr uint8_t kMirrored = 0x01;
constexpr uint8_t kGrounded = 0x80;

constexpr uint16_t kGaugeFull = 0x4000;
constexpr uint16_t kGaugeFullFrames = 150;
constexpr uint16_t kDrawPriority = 0x8834;

PLAYER_WORK* Player_work(TASK* task);
const PLAYER_WORK* Player_work(const TASK* task);
// The task of a player number whose lowest bit selects player 2, and of one
// where any non-zero low byte does.
TASK* Player_by_bit(int n);
TASK* Player_by_nonzero(int n);

// ---- form and condition ----
uint8_t Condition_form(uint8_t condition);
// 0 for kinds 0, 1, 16, 17, 19; 1 for 2-15; 2 for 18.
uint8_t Weapon_class(uint8_t weapon);
// Player_Condition_Table: the condition an event leads to (events 0-7).
uint8_t Condition_for(uint8_t event, uint8_t weaponClass, uint8_t form);
// Picks next_condition for the event; 0 when it equals the condition, else 255.
uint8_t Player_condition_next(TASK* task, uint8_t event);
void Player_condition_commit(TASK* task);

// ---- reset and restart ----
void Player_reset(TASK* task);
void Player_restart(TASK* task);
void Player_reset_both();
void Player_restart_both();

// ---- queries and setters ----
uint8_t Player_bomb_amount(const TASK* task);
uint8_t Player_ready_check(int n);
uint8_t Player_absent(int n);
void Player_gauge_add(int n, uint16_t value);
void Player_gauge_enable(int n, uint16_t value);
int Player_enter_check(int n);
uint8_t Player_form_get(int n);
uint8_t Player_condition_get(int n);
void Player_form_char_get(const TASK* task, uint8_t* form, uint8_t* character);
uint8_t Player_busy_get(int n, uint8_t* blinking, uint8_t* phase);
// The items reach it as Player_weapon_get through their player slots.
uint8_t Player_weapon_of(int n);
// The ridden vehicle's shells (-1 none), else the ammunition.
int16_t Player_ammo_get(int n);
void Player_bomb_get(int n, uint8_t* kind, uint8_t* count);
// What the HUD shows: the vehicle's bombs while they replace the grenades,
// else the grenades.
void Player_bomb_show(int n, uint8_t* kind, uint8_t* count);
uint8_t Player_can_throw(int n);
// The player's task and the bounding box of its damage-box definition; false
// (no box) when it has none. The items reach it as Player_body_get, where a
// rider's vehicle answers first (Vehicle_hooks_install).
bool Player_body_of(int n, TASK** body, HIT_BOX* box);
// Sets the lock of both live players; whether player 2 lives.
uint8_t Player_lock_both();
void Player_unlock_both();
uint16_t Player_gauge(int n);
uint16_t Player_gauge_timer(int n);

}  // namespace player
