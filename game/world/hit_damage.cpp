// The damage rules: what one attack does to one victim it reached.
#include "game/world/hit_damage.h"

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/score.h"
#include "game/core/task.h"
#include "game/world/ride.h"
#include "game/world/world_links.h"

namespace {

// Turns one attack reaching one victim into lost hit points, a recorded hit strength and
// direction, and score and gauge credit. Hit_damage works out the amount, updates the shared
// top-key tracker and hands over to pointsApply, which updates the hit-point trackers and pays
// out. The small lookups sort keys and damage types for the page masks and the score.
constexpr uint8_t kEffectOfType = 28;

// The hit byte: where the strongest hit came from.
uint8_t hitDirection(const TASK* attacker, const TASK* victim) {
  const TASK_POS* a = attacker->posLink;
  const TASK_POS* v = victim->posLink;
  uint8_t side = 0;
  if (v->absX < a->prevX)
    side = 0xC0;
  else if (v->absY < a->prevY)
    side = 0x40;
  // This frame's motions in half pixels, the attacker's relative to the victim's.
  auto half = [](int32_t now, int32_t before) { return static_cast<int16_t>(Sub32(now, before) >> 15); };
  const int16_t dx = static_cast<int16_t>(half(a->absX, a->prevX) - half(v->absX, v->prevX));
  const int16_t dy = static_cast<int16_t>(half(a->absY, a->prevY) - half(v->absY, v->prevY));
  return static_cast<uint8_t>(side | Atan_get(dx, dy) / 16);
}

void pointsApply(TASK* attacker, TASK* victim, const ATTACK_DEF* def, uint16_t key, uint16_t d) {
  // The gauge gets the amount before damageCut, even when the victim's flags end the function just
  // below.
  if (key != 0)
    for (int n = 0; n < 2; ++n)
      if (attacker->attackFlags & (1u << n)) hook::Player_gauge_add(n, d);
  if (victim->drawFlags2 & 0xC0) return;
  // The trackers see the hit points from before this hit, and a tie goes to the later victim.
  const uint16_t hp = static_cast<uint16_t>(victim->hitPoints);
  if (hp >= Hit_most_hp) {
    Hit_most_hp = hp;
    Hit_victim_max_hp = victim;
  }
  if (hp <= Hit_fewest_hp) {
    Hit_fewest_hp = hp;
    Hit_victim_min_hp = victim;
  }
  if (d == 0) return;
  // damageCut is a percentage: 50 with a cut of 30 loses 15 and leaves 35.
  if (victim->damageCut != 0) d = static_cast<uint16_t>(d - (uint32_t{d} * victim->damageCut) / 100);
  if (d < hp) {
    victim->hitPoints = static_cast<int16_t>(hp - d);
  } else {
    victim->drawFlags2 |= 0x80;
    victim->hitPoints = 0;
    // Attacks that can hit the players leave no mark.
    if (!(def->sideMask & 1)) Blast_mark(attacker);
  }
  if (key == 0 || (victim->attackFlags & 0x80)) return;
  Score_award(Hit_score_of(def->damageType), attacker->attackFlags, def->damageType & 0xFF, victim);
}

}  // namespace

uint8_t Hit_class_of(uint16_t key) {
  switch (key) {
    case 0:
    case 6:
    case 7:
    case 8: return 0;
    case 4:
    case 5: return 1;
    default: return 2;
  }
}

// Answers a bit mask of Hit_class_of results: 5 reaches classes 0 and 2.
uint16_t Hit_type_classes(uint16_t damageType) {
  switch (damageType) {
    case 2:
    case 3:
    case 4: return 1;
    case 22:
    case 5: return 3;
    case 1: return 5;
    default: return 0xFFFF;
  }
}

uint32_t Hit_score_of(uint16_t damageType) {
  switch (damageType) {
    case 2:
    case 3:
    case 27: return 0x0500;
    default: return 0x0100;
  }
}

uint16_t Hit_factor_of(const uint16_t* factors, uint16_t damageType) {
  for (const uint16_t* pair = factors + 1; pair[0] != kFactorEnd; pair += 2)
    if (pair[0] == damageType) return pair[1];
  return factors[0];
}

void Hit_damage(TASK* attacker, TASK* victim, const ATTACK_DEF* def) {
  const HIT_DEF* vdef = victim->hitDef;
  if (vdef->mode == 1 && victim->hitStrength != 0) return;
  uint16_t d = 0;
  // The damage counts once for each side bit of the victim, so 10 against sideFlags 6 makes 20.
  for (int side = 0; side < 3; ++side)
    if (vdef->sideFlags & (1u << side)) d = static_cast<uint16_t>(d + def->damage);
  // An attack of no damage stays at none; otherwise fixedDamage replaces the amount before the
  // factor.
  if (d != 0 && vdef->fixedDamage != 0) d = vdef->fixedDamage;
  if (vdef->factors) {
    const uint16_t factor = Hit_factor_of(vdef->factors, def->damageType);
    // Factor 0 is immunity and leaves before any tracker, effect or credit changes.
    if (factor == 0) return;
    // A factor of 256 is unity: 10 with 384 gives 15.
    d = static_cast<uint16_t>((uint32_t{d} * factor) >> 8);
  }
  if (vdef->key >= Hit_top_key) {
    Hit_top_key = vdef->key;
    Hit_victim_top_key = victim;
  }
  uint8_t effect = def->hitEffect;
  if (effect == kEffectOfType) effect = static_cast<uint8_t>(def->damageType);
  // Only a stronger effect replaces the recorded one, so an equal hit leaves flash and direction
  // alone.
  if (victim->hitStrength < effect) {
    victim->hitStrength = effect;
    victim->flashCount = static_cast<int8_t>(victim->flashCount | 6);
    victim->hitDirection = hitDirection(attacker, victim);
    victim->attackFlags = static_cast<uint8_t>((victim->attackFlags & ~0x0C) | (attacker->attackFlags & 3) << 2);
  }
  pointsApply(attacker, victim, def, vdef->key, d);
}
