// The weapon table, the slots, grenades, ammunition, shot counts and the player's sounds.
#include "game/player/player_weapons.h"

#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/player/player_effects.h"
#include "game/player/player_states.h"
#include "game/player/player_work.h"
#include "game/world/obj_service.h"

namespace player {

// Keeps what a player carries: three weapon slots, bombs, ammunition and the count of live shots.
// Pick-ups are offered to a ridden vehicle first and reach the player's own store only when the
// vehicle does not take the kind. The current weapon's ammunition is counted in ammo, while
// slot_ammo holds the stored count of each slot, so code that changes slots has to copy between
// the two. A shot takes a place in live_shots before it is made and gives it back when it ends.
// Most routines answer 255 for success and 0 for refusal.
RideLinks gRideLinks;

namespace {

constexpr PWPN row(uint8_t k, int8_t limit, int16_t first, uint16_t sound, int16_t spare = -1) {
  // Characters 3 and 4 get half as much again and half as much; the
  // unlimited rows keep -1 / 0.
  const bool unlimited = first < 0;
  // A first amount of 10 gives 15 and 5, one of 100 gives 150 and 50. The refill equals the first
  // amount in every limited row.
  const int16_t f3 = unlimited ? -1 : static_cast<int16_t>(first + first / 2);
  const int16_t f4 = unlimited ? -1 : static_cast<int16_t>(first / 2);
  const int16_t refill = unlimited ? 0 : first;
  return PWPN{k,    k, limit, first, refill, sound, f3, unlimited ? int16_t{0} : f3, f4, unlimited ? int16_t{0} : f4,
              spare};
}

// Kinds 4 and 5 only vehicles take.
constexpr uint8_t kBombSounds[6] = {0, 18, 19, 20, 17, 21};
constexpr uint16_t kVoices[6] = {87, 88, 89, 90, 159, 160};
constexpr uint32_t kInfiniteAmmo = 0x800;

std::vector<int16_t> gHeard;

bool alive(const TASK* task) { return Task_alive(task) != 0; }

bool riding(int n) {
  RIDE_STATUS s;
  hook::Pchr_ride_status_get(n, &s);
  return s.kind != 0;
}

// The ridden vehicle is offered the bombs first: 1 it took the kind (255 in
// *given when it added some), 0 it does not take them.
bool vehicleTakesBombs(int n, uint8_t kind, int16_t count, uint8_t* given, uint8_t* outKind) {
  // True means only that the vehicle deals with this kind. A full vehicle gives true with *given
  // 0, and the caller then must not fall back on the player's own bombs.
  if (!gRideLinks.Pchr_ride_bomb_add || !riding(n)) return false;
  uint8_t k = kind;
  int16_t added = 0;
  if (!gRideLinks.Pchr_ride_bomb_add(n, &k, count, &added)) return false;
  if (outKind) *outKind = k;
  *given = added > 0 ? 255 : 0;
  return true;
}
bool easier() { return hook::Play_mode() == 1; }

struct Amounts {
  int16_t first, refill;
};
Amounts amountsFor(const PWPN& r, uint8_t character) {
  Amounts a = character == 3   ? Amounts{r.first3, r.refill3}
              : character == 4 ? Amounts{r.first4, r.refill4}
                               : Amounts{r.first, r.refill};
  if (easier()) {
    // The test keeps -1, unlimited, from turning into -2. A limited 10 becomes 20, and character
    // 3's 15 becomes 30.
    if (a.first >= 1) a.first = static_cast<int16_t>(a.first * 2);
    a.refill = static_cast<int16_t>(a.refill * 2);
  }
  return a;
}

// Step 4 of the give: k becomes the current weapon.
uint16_t makeCurrent(TASK* task, uint8_t k, int16_t ammo) {
  PLAYER_WORK* w = Player_work(task);
  // Overwrites the running count, so a caller that wants to keep the old weapon's ammunition
  // stores it in slot_ammo first. The answer is the new weapon's sound, 0 for none, which is left
  // to the caller to play.
  w->ammo = ammo;
  w->weapon = k;
  w->shot_count = 0;
  w->shot_limit = Pwpn_Table[k].liveLimit;
  Player_condition_next(task, 0);
  return Pwpn_Table[k].sound;
}

}  // namespace

const PWPN Pwpn_Table[kWeaponKinds] = {
    row(0, -1, -1, 0),      row(1, 4, -1, 0),       row(2, 1, 10, 8, 7),     row(3, 2, 10, 12, 8),
    row(4, 1, 10, 10, 9),   row(5, -1, 100, 9, 10), row(6, -1, 100, 11, 11), row(7, 1, 10, 8),
    row(8, 2, 10, 12),      row(9, 1, 10, 10),      row(10, -1, 100, 9),     row(11, -1, 100, 11),
    row(12, 3, 10, 13, 12), row(13, 2, 10, 14, 13), row(14, 3, 10, 15, 14),  row(15, 2, 10, 16, 15),
    row(16, -1, 100, 0),    row(17, 1, 10, 0),      row(18, -1, 200, 22),    row(19, -1, 10, 23),
};

void Player_sound(int16_t number) {
  gHeard.push_back(number);
  Se_req(number, 0);
}
// Hands out the list itself, not a copy, so the caller can also empty it.
std::vector<int16_t>& Player_sounds_heard() { return gHeard; }

int16_t Pwpn_pickup_amount(uint8_t kind, uint8_t character) {
  // A kind outside the table reads row 0 and so answers -1.
  return amountsFor(Pwpn_Table[kind < kWeaponKinds ? kind : 0], character).first;
}

uint8_t Player_give_weapon(int n, uint8_t k) {
  TASK* task = Player_by_bit(n);
  if (k >= kWeaponKinds || !alive(task)) return 0;
  PLAYER_WORK* w = Player_work(task);
  const PWPN& r = Pwpn_Table[k];
  const Amounts a = amountsFor(r, w->character);
  // A seated player's pick-up goes to the vehicle as shells of its family
  // when the vehicle takes that kind.
  RIDE_STATUS ride;
  hook::Pchr_ride_status_get(n & 1, &ride);
  if (k != 0 && ride.kind != 0 && gRideLinks.Pchr_ride_shell_add) {
    uint8_t family = r.family;
    int16_t added = 0;
    // A vehicle already loaded with this family gets the refill amount, otherwise the first
    // amount.
    const int16_t amount = ride.shellKind == r.family ? a.refill : a.first;
    if (gRideLinks.Pchr_ride_shell_add(n & 1, &family, amount, &added)) {
      // The vehicle takes the kind but had no room: the pick-up is refused and does not pass to
      // the player's slots.
      if (added == 0) return 0;
      if (r.sound) Player_sound(static_cast<int16_t>(r.sound));
      return 255;
    }
  }
  if (k != 0) {
    for (int s = 0; s < 3; ++s) {
      // Empty slots hold weapon 0, whose family is 0, so they cannot match a kind other than 0.
      if (Pwpn_Table[w->slot_weapon[s]].family != r.family) continue;
      // The slot in use has its true count in ammo, the others in slot_ammo. The reference lets
      // one path serve both, and the new sum is then written to slot_ammo in either case.
      int16_t& stored = s == w->slot ? w->ammo : w->slot_ammo[s];
      if (stored == -1 || stored >= kAmmoMax) return 0;
      const int32_t sum = int32_t{stored} + a.refill;
      stored = static_cast<int16_t>(sum < kAmmoMax ? sum : kAmmoMax);
      w->slot_ammo[s] = stored;
      if (r.sound) Player_sound(kSoundRefill);
      return 255;
    }
    // Saves the running count before makeCurrent replaces it.
    w->slot_ammo[w->slot] = w->ammo;
    // The new weapon goes into slot 1. With slot 2 in use, slot 1 is dropped and the weapon in
    // hand stays in 2. With slot 0 or 1 in use, slot 1 moves to 2 and replaces what was there.
    if (w->slot == 2) w->slot_weapon[1] = 0, w->slot_ammo[1] = 0;
    if (w->slot_weapon[1]) {
      w->slot_weapon[2] = w->slot_weapon[1];
      w->slot_ammo[2] = w->slot_ammo[1];
    }
    w->slot_weapon[1] = k;
    w->slot_ammo[1] = a.first;
  }
  if (w->weapon == k) return 255;
  w->slot = k == 0 ? 0 : 1;
  if (const uint16_t sound = makeCurrent(task, k, a.first)) Player_sound(static_cast<int16_t>(sound));
  return 255;
}

uint16_t Player_weapon_next(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  uint8_t s = w->slot;
  // Goes round 0, 1, 2 and passes over slots without ammunition, but stops at slot 0 or at the
  // starting slot whatever they hold. From 0 with slot 1 empty and 5 rounds in slot 2 it picks 2;
  // with both empty it comes back to 0 and nothing changes. Unlimited ammunition, -1, counts as
  // usable.
  do s = static_cast<uint8_t>(s == 2 ? 0 : s + 1);
  while (s != 0 && s != w->slot && w->slot_ammo[s] == 0);
  if (s != w->slot) {
    w->shot_count = 0;
    // Slot 0 is left out; for the others the running count must be stored before makeCurrent loads
    // the next one.
    if (w->slot != 0) w->slot_ammo[w->slot] = w->ammo;
    w->flash_timer = 6;
    w->slot = s;
  }
  if (w->slot_weapon[s] == w->weapon) return 0;
  return makeCurrent(task, w->slot_weapon[s], w->slot_ammo[s]);
}

uint8_t Player_weapon_reset(int n) {
  TASK* task = nullptr;
  if (!Player_in_play(n, &task)) return 0;
  PLAYER_WORK* w = Player_work(task);
  // Has to come before the slots are cleared, as it depends on slot 0 being the one in use.
  if (hook::Play_mode() == 1 && w->slot == 0) Player_gun_throw(task, 1);
  if (w->slot != 0) {
    w->flash_timer = 6;
    w->shot_count = 0;
  }
  w->slot = 0;
  w->slot_weapon[0] = 0;
  for (int s = 1; s < 3; ++s) w->slot_weapon[s] = 0, w->slot_ammo[s] = 0;
  // With weapon 0 already in hand there is no change of weapon and no sound, but the player still
  // goes to Player_crouch below.
  if (w->weapon != 0) {
    const Amounts a = amountsFor(Pwpn_Table[0], w->character);
    if (const uint16_t sound = makeCurrent(task, 0, a.first)) Player_sound(static_cast<int16_t>(sound));
  }
  task->step = Player_crouch;
  return 255;
}

uint8_t Player_bombs_count_add(TASK* task, uint8_t count, uint8_t* kind) {
  PLAYER_WORK* w = Player_work(task);
  *kind = w->bomb_kind;
  if (w->bombs >= kBombsMax) return 0;
  // Summed as int so that a large count is cut to kBombsMax instead of wrapping in a byte.
  const int sum = w->bombs + count;
  w->bombs = static_cast<uint8_t>(sum < kBombsMax ? sum : kBombsMax);
  return 255;
}

uint8_t Player_bomb_give(int n, uint8_t kind) {
  TASK* task = Player_by_nonzero(n);
  if (kind == 0 || !alive(task)) return 0;
  const uint8_t amount = Player_bomb_amount(task);
  uint8_t given = 0;
  const bool vehicle = vehicleTakesBombs(n, kind, amount, &given, nullptr);
  if (!vehicle) {
    if (kind > 3) return 0;
    // The kind changes even when the count is full; the answer is then 0 and no sound plays.
    Player_work(task)->bomb_kind = kind;
    uint8_t ignored = 0;
    given = Player_bombs_count_add(task, amount, &ignored);
  }
  if (!given) return 0;
  // Kind 0 was refused above, so entry 0 is not played. The table holds bytes, which makes sizeof
  // its number of entries.
  if (kind < sizeof kBombSounds) Player_sound(kBombSounds[kind]);
  return 255;
}

uint8_t Player_bomb_add(int n, uint8_t count, uint8_t* kind) {
  TASK* task = Player_by_nonzero(n);
  *kind = 0;
  if (!alive(task)) return 0;
  const uint8_t c = Player_work(task)->character;
  *kind = Player_work(task)->bomb_kind;
  uint8_t given = 0;
  // Character 1's vehicle takes twice as many.
  if (!vehicleTakesBombs(n, 0, static_cast<int16_t>(c == 1 ? count * 2 : count), &given, kind)) {
    // On foot a count of 5 becomes 10 for character 2 and 2 for character 4. The cut to 255 below
    // comes before the narrowing: 400 would otherwise become 144.
    const int own = c == 2 ? count * 2 : c == 4 ? count / 2 : count;
    given = Player_bombs_count_add(task, static_cast<uint8_t>(own > 255 ? 255 : own), kind);
  }
  if (!given) return 0;
  Player_sound(kSoundPickup);
  return 255;
}

uint8_t Player_repair(int n, int16_t amount) {
  // Only a vehicle can be repaired, so without the link or when the vehicle declines the answer is
  // 0.
  if (!gRideLinks.Pchr_ride_hp_add) return 0;
  int16_t hp = 0, maxHp = 0;
  if (!gRideLinks.Pchr_ride_hp_add(n, amount, &hp, &maxHp)) return 0;
  Player_sound(kSoundPickup);
  return 255;
}

uint8_t Player_ammo_add(int n, int16_t count) {
  TASK* task = Player_by_bit(n);
  if (!alive(task)) return 0;
  PLAYER_WORK* w = Player_work(task);
  if (w->weapon >= kWeaponKinds || w->ammo == -1 || w->ammo >= kAmmoMax) return 0;
  // The halves round down: 5 gives 7 for character 3 and 2 for character 4.
  const int32_t add = w->character == 3 ? count + count / 2 : w->character == 4 ? count / 2 : count;
  const int32_t sum = int32_t{w->ammo} + add;
  w->ammo = static_cast<int16_t>(sum >= kAmmoMax + 1 ? kAmmoMax : sum);
  // Keeps the stored count of slots 1 and 2 in step with the running one.
  if (w->slot != 0) w->slot_ammo[w->slot] = w->ammo;
  Player_sound(kSoundPickup);
  return 255;
}

void Player_grenade_in(int n) { ++Player_work(Player_by_bit(n))->live_grenades; }
void Player_grenade_out(int n) {
  PLAYER_WORK* w = Player_work(Player_by_bit(n));
  if (w->live_grenades) --w->live_grenades;
}

uint8_t Player_shot_slot_take(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  // A weapon without a limit takes no place, so live_shots stays as it was and there is nothing to
  // give back.
  if (w->shot_limit == -1) return 255;
  if (w->live_shots >= static_cast<uint8_t>(w->shot_limit)) return 0;
  ++w->live_shots;
  return 255;
}

uint8_t Player_shot_use(int n, uint8_t kind) {
  TASK* task = Player_by_bit(n);
  PLAYER_WORK* w = Player_work(task);
  // The place is taken before the ammunition is looked at. A refusal for empty ammunition
  // therefore leaves the place taken, and the caller must return it as Player_shot_take does.
  if (kind != w->weapon || !Player_shot_slot_take(task)) return 0;
  // With this debug bit a shot costs nothing and is allowed even at 0 rounds; the limit on live
  // shots still holds.
  if (Debug_flags & kInfiniteAmmo) return 255;
  if (w->ammo == 0) return 0;
  if (w->ammo != -1) w->ammo = w->ammo > 0 ? static_cast<int16_t>(w->ammo - 1) : 0;
  return 255;
}

void Player_throw_done(int n) {
  PLAYER_WORK* w = Player_work(Player_by_bit(n));
  // The test stops the count at 0.
  if (w->live_shots) --w->live_shots;
}

bool Player_shot_take(TASK* player, bool ammunition, bool* held) {
  PLAYER_WORK* w = Player_work(player);
  // Comparing the count before and after is how a taken place is told from an unlimited weapon,
  // which succeeds without one. A refused shot returns its place here at once, so *held matters
  // only together with a true answer.
  const uint8_t before = w->live_shots;
  const bool taken = (ammunition ? Player_shot_use(w->port, w->weapon) : Player_shot_slot_take(player)) != 0;
  *held = w->live_shots != before;
  if (!taken && *held) Player_throw_done(w->port);
  return taken;
}

void Shot_slot_hold(TASK* shot, int n) {
  // Two bytes in the shot's own work area: a mark that it holds a place, then the player's number.
  shot->work[kShotHoldAt] = 255;
  shot->work[kShotHoldAt + 1] = static_cast<uint8_t>(n);
}

void Shot_slot_give_back(TASK* shot) {
  uint8_t* hold = shot->work + kShotHoldAt;
  if (!hold[0]) return;
  // Clearing the mark first makes a second call harmless, so one shot gives back one place at
  // most.
  hold[0] = 0;
  Player_throw_done(hold[1]);
}

void Player_voice(TASK* task) {
  const uint8_t c = Player_work(task)->character;
  // Characters from 6 up use the first voice.
  Player_sound(static_cast<int16_t>(kVoices[c < 6 ? c : 0]));
}

void Player_time_up_both() {
  for (int n = 0; n < 2; ++n) {
    TASK* task = Player_task_get(n);
    if (!alive(task)) continue;
    PLAYER_WORK* w = Player_work(task);
    // In area 20 the players are marked kVanish instead of kDoomed, and their hitStrength is left
    // alone.
    if (Game_Work.area == 20) {
      w->flags_c |= kVanish;
    } else {
      w->flags_b |= kDoomed;
      task->hitStrength = 6;  // the damage type of a time-up
    }
  }
}

}  // namespace player
