// The motorcycles (bank 98): the riderless one that charges trailing smoke
// and rams (0x6b), the ones whose rider jumps off at a map x or near a player
// and fights on as a common soldier (0x71, 0x83), the one that cruises over
// the terrain and hurls itself as a fireball (0x6c); their riders, dust,
// smoke, the wreck's explosion and the jumping soldier, which the sidecar
// motorcycle makes too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kBikeBank = 98;
// Work bytes every task of the motorcycles' file hands to its animation as
// variables 0 and 1.
constexpr size_t kBikeScriptA = 46, kBikeScriptB = 47;

// The motorcycle's work area: its spawn words' room first, cleared by the
// first call, the fields behind them.
struct TK328_WORK {
  int16_t spawn[6];
  int32_t targetSpeed;  // 16.16, its sign the direction of travel
  int32_t vyBefore;     // before the last move
  TaskRef target;       // 0x83 and 0x6c
  int16_t trigger;      // 0x71 a map x; 0x83 and 0x6c pixels
  int16_t itemKind, itemValue, itemFlag;
  int16_t soldier[6];  // the rider's soldier words, which the jumper reads
  uint8_t flagsBefore;
  uint8_t mode;  // 0 for 0x71, 1 for 0x83
  uint8_t scriptA, scriptB;
};
static_assert(offsetof(TK328_WORK, targetSpeed) == 12 && offsetof(TK328_WORK, target) == 20);
static_assert(offsetof(TK328_WORK, soldier) == 32 && offsetof(TK328_WORK, flagsBefore) == 44);
static_assert(offsetof(TK328_WORK, scriptA) == kBikeScriptA && offsetof(TK328_WORK, scriptB) == kBikeScriptB);

// The tyre's: its lifetime in work word 2, which the animation may clear.
struct TYRE_WORK {
  int32_t gravity;
  int32_t vyBefore;
  int32_t lifetime;
  int16_t bounces;
  uint8_t pad[32];
  uint8_t scriptA, scriptB;
};
static_assert(offsetof(TYRE_WORK, lifetime) == 8);
static_assert(offsetof(TYRE_WORK, scriptA) == kBikeScriptA && offsetof(TYRE_WORK, scriptB) == kBikeScriptB);

// The fireball's: its gravity, the path since its last flame, its target.
struct KAENDAN_WORK {
  int32_t gravity;
  int32_t path;
  TaskRef target;
};
// The wreck's explosion: work word 2 holds its attack while it lasts.
struct BOMB5X7_WORK {
  uint32_t spare[2];
  uint32_t attack;  // 1 the wreck's explosion, 0 none
};
static_assert(offsetof(BOMB5X7_WORK, attack) == 8);

// The main tasks by enemy id: 0x6b, 0x6c, 0x71, 0x83.
void tk328_task(TASK* task);
void tk330_task(TASK* task);
void tk329_a_task(TASK* task);
void tk329_b_task(TASK* task);
// The parts.
void smoke_task(TASK* task);
void tk2529_dogya_task(TASK* task);
void tk2529_heisi_task(TASK* task);
void tk2529_stnby_heisi_task(TASK* task);
void death_heisi_task(TASK* task);
void tk2530_death_heisi_task(TASK* task);
void tk2530_kaendan_task(TASK* task);
void fire_tama_task(TASK* task);
void attack_bomb5x7(TASK* task);
// The soldier leaping off a motorcycle: made under it (reserve 32) and placed
// with Obj_set_child at (24, 8); its maker's work halfwords 16-21 are the
// soldier's six spawn words, read when it turns into a common soldier.
void jump_hei_task(TASK* task);
// The tyre, one routine under both names.
void tyre_task(TASK* task);
void Tk255_Tyre_Task(TASK* task);

// The animation exchange of every task of the file: variables 0 and 1 its
// script bytes, 2 preset to 1 (its 0 afterwards clears work word 2), 3 its
// message flags; answers Anime_exec's end.
uint8_t Tk328_anime(TASK* task);

// ---- the rules, for the tests ----
// The fireball's launch from absolute y (whole pixels) with rise speed v and
// apex value: its gravity and rise time t (frames; the flight time).
struct Kaendan_launch {
  int32_t vy, gravity, t;
};
Kaendan_launch Tk2530_launch(int16_t absY, uint16_t rise, uint16_t apex);
// 0x6c's trigger: the distance has crossed the trigger distance since the
// last frame (a difference of 0 counts as positive).
bool Tk330_crossed(int32_t distanceNow, int32_t distanceBefore, int32_t trigger);

// Ids 0x6b, 0x6c, 0x71, 0x83 and debug rows 62-65.
void Tk328_install();
// Call rows 141, 142.
void Tk328_calls();

}  // namespace enemy_vehicle
