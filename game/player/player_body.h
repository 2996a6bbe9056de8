// How a player looks and reaches: its sprite bank, its palettes (the
// condition's and the weapon-change flash), and the melee probe that tells
// whether an enemy stands within knife reach.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hits.h"

namespace player {

// Character palettes by character 0-5: the conditions' (every condition's
// table gives the same) and the weapon-change flash.
extern const uint16_t kConditionPalettes[6];
extern const uint16_t kFlashPalettes[6];

// Binds the character's bank: 27 + character, 33 + character in sky stretches.
void Player_objset_select(TASK* task, uint8_t character);
void Player_pal_load(TASK* task, const uint16_t table[6]);
void Player_pal_set(TASK* task);
void Player_melee_probe(TASK* task);
// The probe's reach, a harmless attack; the grab tests the same reach.
extern const ATTACK_DEF Player_probe_def;

}  // namespace player
