// What a player carries: the weapon table, the three weapon slots, grenades,
// ammunition, the live-shot and live-grenade counts, the character's voice,
// and the requests of the players' sounds (kept per frame for the trace).
#pragma once
#include <cstdint>
#include <vector>

#include "game/core/task.h"

namespace player {

struct PWPN {
  uint8_t kind;
  uint8_t family;
  int8_t liveLimit;  // -1 none
  int16_t first;     // -1 unlimited
  int16_t refill;
  uint16_t sound;  // 0 none
  int16_t first3, refill3;
  int16_t first4, refill4;
  int16_t spare;  // read by nothing
};
constexpr int kWeaponKinds = 20;
extern const PWPN Pwpn_Table[kWeaponKinds];

constexpr int16_t kAmmoMax = 999;
constexpr uint8_t kBombsMax = 99;
constexpr int16_t kSoundRefill = 57;
constexpr int16_t kSoundPickup = 17;

// What the players ask of the seat record of the vehicle they ride, filled
// by the vehicles. Empty: no vehicle takes anything, and the HUD shows the
// player's own ammunition and grenades.
struct RideLinks {
  uint8_t (*Pchr_ride_shell_add)(int n, uint8_t* kind, int16_t count, int16_t* added) = nullptr;
  uint8_t (*Pchr_ride_bomb_add)(int n, uint8_t* kind, int16_t count, int16_t* added) = nullptr;
  uint8_t (*Pchr_ride_hp_add)(int n, int16_t amount, int16_t* hp, int16_t* maxHp) = nullptr;
  uint8_t (*Pchr_ride_shell_get)(int n, int16_t* shells) = nullptr;
  uint8_t (*Pchr_ride_bomb_flag_get)(int n) = nullptr;
};
extern RideLinks gRideLinks;

// A sound of the players: requested, and noted for this frame's trace.
void Player_sound(int16_t number);
std::vector<int16_t>& Player_sounds_heard();

// The ammunition a new pick-up of the kind gives the character (doubled in
// the easier play).
int16_t Pwpn_pickup_amount(uint8_t kind, uint8_t character);
uint8_t Player_give_weapon(int n, uint8_t kind);
// The new weapon's pick-up sound (not requested), 0 when it stays.
uint16_t Player_weapon_next(TASK* task);
// Weapon 0 in slot 0 and the other slots emptied, then the crouch; 0 when
// the player is not in play.
uint8_t Player_weapon_reset(int n);
uint8_t Player_bombs_count_add(TASK* task, uint8_t count, uint8_t* kind);
uint8_t Player_bomb_give(int n, uint8_t kind);
uint8_t Player_bomb_add(int n, uint8_t count, uint8_t* kind);
uint8_t Player_ammo_add(int n, int16_t count);
// The ridden vehicle's hit points up by the amount (sound 17); 0 when it
// takes no repair.
uint8_t Player_repair(int n, int16_t amount);
void Player_grenade_in(int n);
void Player_grenade_out(int n);
uint8_t Player_shot_slot_take(TASK* task);
uint8_t Player_shot_use(int n, uint8_t kind);
void Player_throw_done(int n);

// The live-shot slot a shot holds from its maker to its end. The hold sits in
// the last bytes of the shot's work area, past every shot kind's own record,
// so that the kinds' set-ups leave it alone; a shot gives back only the slot
// its maker took, once, however it ends.
constexpr uint16_t kShotHoldAt = kTaskWorkSize - 2;
// What a shot of the player's current weapon costs before it is made: a
// live-shot slot for every weapon with a live limit and, when it needs
// ammunition, one unit (Player_shot_use). False when refused (a slot counted
// before the refusal comes back); else true, *held telling whether a slot was
// taken.
bool Player_shot_take(TASK* player, bool ammunition, bool* held);
// The shot made holds player n's slot; a shot that cannot be made gives the
// slot back at once (Player_throw_done).
void Shot_slot_hold(TASK* shot, int n);
void Shot_slot_give_back(TASK* shot);
void Player_voice(TASK* task);
void Player_time_up_both();

}  // namespace player
