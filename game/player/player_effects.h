// The small tasks that accompany a player: the entry marker, the old gun
// thrown away, the garment that flies off, the parachute, the piranhas of a
// death in water, the coin heap of a gold death, and the breath, electric
// smoke and garment that animation scripts start. Each ends by itself.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// The marker over an entering player, in stages with a time counter while
// the player is invulnerable.
void Player_marker_start(TASK* task);
// The old gun thrown away after a condition change (by the gun-drop table),
// and the throw of entry sel (1 or 2) of throw_powgun_task_tbl.
void Player_gun_drop(TASK* task);
void Player_gun_throw(TASK* task, uint8_t sel);
// The gun-drop table's entry for (next condition, old condition): 0, 1, 2.
uint8_t Gun_drop_entry(uint8_t next, uint8_t old);
extern const TaskFn throw_powgun_task_tbl[3];

struct MARKER_WORK {
  uint8_t countdown;
};
struct GUN_WORK {
  uint8_t character;
  uint8_t wait;
  uint8_t landings;
};
struct PIRANHA_WORK {
  int16_t life, delay, burst;
};
struct COIN_WORK {
  uint16_t delay;
};
struct WEAR_WORK {
  uint8_t character;
  uint8_t landed;
};
struct BREATH_WORK {
  uint8_t front;  // the call's priority flag
};

constexpr int kCoinCells = 25;
struct COIN_CELL {
  uint16_t cell;
  int8_t x, y;
};
extern const COIN_CELL Coin_Heap[kCoinCells];

void P_MARKER_TASK(TASK* task);
void Pthrow_gun(TASK* task);
void Pthrow_machine_gun(TASK* task);
void P_THROW_MCNGUN_TASK(TASK* task);
void PLAYER_WEAR_TASK(TASK* task);
void P_PARACHUTE_TASK(TASK* task);
void P_PIRANHA_GEN_TASK(TASK* task);
void PIRA_JUMP_TASK(TASK* task);
void P_GOLD_DEATH_COIN_TASK(TASK* task);
void WHITE_BREATH_TASK(TASK* task);
void ELEC_SMOKE_TASK(TASK* task);

// Rows 9-11 of the animation-call table.
void Player_effect_anim_calls();

}  // namespace player
