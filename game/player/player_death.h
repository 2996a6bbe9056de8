// The player's death: the entry that every fatal hit, pit fall, destroyed
// vehicle and killing hold leads to, the choice of the death sequence by the
// damage type and by water below, the sequences themselves, and the two ends
// of every sequence (the blinking corpse, the end off the screen). The task
// always ends; the entry controllers bring the player back.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// The damage type of a fall below the pit line.
constexpr uint8_t kPitFallDamage = 255;

// What the deaths make through other parts: the blood spray (the soldiers'),
// the piranhas of a piranha stretch and the gold death's coin (the small
// effects'). Empty: nothing is made.
struct PlayerDeathLinks {
  void (*P_Chisibuki_make)(TASK* player) = nullptr;
  TaskFn P_PIRANHA_GEN_TASK = nullptr;
  TaskFn P_GOLD_DEATH_COIN_TASK = nullptr;
};
extern PlayerDeathLinks gPlayerDeathLinks;

// Player_death and Player_pit_fall are declared with Player_update. Each
// death step notes its sequence for the trace ("Player_death_bleed"), with
// the phase after it once the corpse or the end off the screen has begun
// ("Player_death_bleed_corpse", "Player_death_bleed_offscreen").

}  // namespace player
