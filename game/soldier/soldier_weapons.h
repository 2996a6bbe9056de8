// The soldiers' projectiles, which their animation scripts launch through the
// animation-call rows 69-74: the hand grenade (three throw styles), the land
// mine, the rolling bomb and the hovering rocket.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hits.h"

namespace soldier {

struct GRENADE_WORK {
  uint16_t style;   // 0, 1, 2 (thrown backwards)
  uint8_t explode;  // the explosion is due on the next frame
};
struct MINE_WORK {
  int16_t fuse;
  uint8_t state;  // 0 drop, 1 armed, 2 primed, 3 blast
};
struct BOMB_WORK {
  int32_t roll;   // 16.16
  uint16_t spin;  // 0-2047
};
struct ROCKET_WORK {
  uint8_t pitch;  // 0 diving, 1 level, 2 climbing
  int32_t savedVx;
};

void HEI_GRENADE_Task(TASK* task);
void HEI_MINE_Task(TASK* task);
void HEI_BOMB_Task(TASK* task);
void HEI_ROCKET_Task(TASK* task);

// The launch of animation-call row 69 + k: the projectile under the free-object
// parent at the soldier's feet plus the row's height, with its flip.
TASK* Hei_weapon_launch(TASK* soldier, uint32_t row);
void Hei_weapon_calls_register();

extern const ATTACK_DEF Hei_Grenade_Attack;
extern const ATTACK_DEF Hei_Mine_Blast;
extern const ATTACK_DEF Hei_Bomb_Rolling;
extern const ATTACK_DEF Hei_Bomb_Blast;
extern const ATTACK_DEF Hei_Rocket_Attack;
extern const HIT_DEF Hei_Rocket_Damage;

}  // namespace soldier
