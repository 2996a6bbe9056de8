// The seat record: one PCHR_RIDE per player through which a vehicle and its
// rider agree without holding references to each other. An empty vehicle
// offers its seat, stamped with the frame; the player's update accepts it in
// the same frame; both renew it every frame, and a missing renewal ends the
// ride. The record also carries the vehicle's status for the HUD, the pick-ups
// and the enemies that aim at a player's vehicle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/hooks.h"
#include "game/core/task.h"
#include "game/data/hit_def.h"

namespace vehicle {

struct PCHR_RIDE {
  uint16_t holder;  // the vehicle's identity; 0 none
  int16_t seatX;    // pixels from the vehicle, already mirrored
  int16_t seatY;
  TaskRef body;  // the task enemies aim at; none unlinked
  const HIT_BOX* bodyBox;
  PosRef link;  // the vehicle's position frame
  int32_t x;    // the vehicle's local position, 16.16
  int32_t y;
  uint16_t offerStamp;
  int16_t pendingHp;
  int16_t hp;
  uint16_t gunAngle;
  int16_t shells;  // -1 none
  int16_t bombs;   // 0-99
  int8_t state;    // 0 free or accepted, -1 offered, 2 rider gone, 1 offer dropped
  uint8_t exitPose;
  uint8_t exitParam;
  uint8_t bombKind;
  uint8_t kind;
  uint8_t vehicleFlags;  // the vehicle's draw flags at the last offer or ejection
  uint8_t ownBombs;
  uint8_t shellKind;
  uint8_t refill;  // bit 0 repair, 1 bombs, 2 shells
};

// A vehicle kind's row.
struct PCHR_RIDE_KIND {
  uint8_t repairable;  // 255 yes
  uint8_t bombKind;
  uint8_t shellKind;
  uint8_t zero;
  uint32_t shellKinds;  // bit k: shell kind k accepted
  uint16_t bombKinds;   // bit k: bomb kind k accepted
  int16_t maxHp;        // 0: no hit points
  int16_t bombs;
  int16_t shells;
};
static_assert(sizeof(PCHR_RIDE_KIND) == 16 && offsetof(PCHR_RIDE_KIND, shellKinds) == 4);
static_assert(offsetof(PCHR_RIDE_KIND, maxHp) == 10 && offsetof(PCHR_RIDE_KIND, shells) == 14);

constexpr int kRideKinds = 26;
extern const PCHR_RIDE_KIND Pchr_Ride_Kinds[kRideKinds];
// A kind's row; a kind past the table has an empty row (accepts nothing).
const PCHR_RIDE_KIND& Pchr_ride_kind_row(uint8_t kind);

// Player n's record: player 2's for any non-zero n.
PCHR_RIDE* Pchr_ride_record(int n);

// ---- vehicle side ----
// 255 and the entering player in *n, else 0.
uint8_t Pchr_ride_pick(TASK* vehicle, const HIT_BOX* box, int* n);
// Bit 0 of n: 255 when that player may enter and touches the box (or crossed
// its far edge since the last frame).
uint8_t Pchr_ride_touch(TASK* vehicle, int n, const HIT_BOX* box);
// 255 and the rider's character when the seat was offered in this call.
uint8_t Pchr_ride_seat(TASK* vehicle, int n, int16_t seatX, int16_t seatY, uint8_t* character);
void Pchr_ride_status_init(int n, RIDE_STATUS* status);
// Caps the bombs at 99, in the caller's status too.
void Pchr_ride_status_set(int n, RIDE_STATUS* status);
uint8_t Pchr_ride_kind_status(uint8_t kind, RIDE_STATUS* status);
void Pchr_ride_hp_sync(TASK* vehicle, int n);
void Pchr_ride_eject(TASK* vehicle, int n, uint8_t pose);
void Pchr_ride_eject_as(TASK* vehicle, int n, uint8_t pose, uint8_t flags);
void Pchr_ride_body_set(TASK* vehicle, int n, const HIT_BOX* box);
void Pchr_ride_body_link(TASK* vehicle, int n, const HIT_BOX* box);
uint8_t Pchr_ride_bomb_use(int n);
uint8_t Pchr_ride_rider_busy(int n);
void Pchr_ride_bomb_flag_set(int n, uint8_t value);
uint8_t Pchr_ride_bomb_flag_get(int n);
void Pchr_ride_gun_angle_set(int n, uint16_t angle);
uint16_t Pchr_ride_gun_angle_get(int n);
// 255 and the rider (0 or 1) of the vehicle that is the task's parent, else
// 0 and -1.
uint8_t Pchr_ride_find_parent(const TASK* task, int* n);
// 0 and the kind of the record the task holds (player 1's first), else -1
// and kind 0.
int Pchr_ride_kind_of(const TASK* task, uint8_t* kind);

// ---- player side ----
uint8_t Pchr_ride_check(int n);
void Pchr_ride_follow(TASK* player, int n);
// The exit pose, and its parameter in *param.
uint8_t Pchr_ride_place(TASK* player, int n, uint8_t* param);
void Pchr_ride_leave(int n);
void Pchr_ride_unlink_one(int n);

// ---- queries and refills ----
void Pchr_ride_status_get(int n, RIDE_STATUS* status);
// The body task (null: none) and its box in *box.
TASK* Pchr_ride_body_get(int n, HIT_BOX* box);
uint8_t Pchr_ride_shell_get(int n, int16_t* shells);
uint8_t Pchr_ride_bomb_add(int n, uint8_t* kind, int16_t count, int16_t* added);
uint8_t Pchr_ride_shell_add(int n, uint8_t* kind, int16_t count, int16_t* added);
uint8_t Pchr_ride_hp_add(int n, int16_t amount, int16_t* hp, int16_t* maxHp);
uint8_t Pchr_ride_kind_none(uint8_t kind);

void Pchr_ride_reset_all();
void Pchr_ride_unlink_all();

}  // namespace vehicle
