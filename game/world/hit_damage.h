// The hit system's inner steps, shared by the pages and the damage rules.
#pragma once
#include <cstdint>

#include "game/world/hits.h"

// Kill-all's hit strength, and the damage type whose factor 0 spares from it.
constexpr uint8_t kDamageKillAll = 25;

// The box placed on the screen for an object with these draw flags at this
// absolute position (16.16): mirrored, then made relative to the camera, all
// sums 16-bit.
HIT_BOX Hit_box_place(const HIT_BOX& box, uint8_t drawFlags, int32_t absX, int32_t absY);
// Placed attack box a against placed victim box v: the differences from v's
// far edges to a's near edges, and whether they overlap (v's far edge
// touching a's near edge counts; a's far edge touching v's does not).
bool Hit_overlap(const HIT_BOX& a, const HIT_BOX& v, int16_t* dx, int16_t* dy);
// The factor of the damage type in a factor table, the default when absent.
uint16_t Hit_factor_of(const uint16_t* factors, uint16_t damageType);
// One attack on one victim reached by it.
void Hit_damage(TASK* attacker, TASK* victim, const ATTACK_DEF* def);
