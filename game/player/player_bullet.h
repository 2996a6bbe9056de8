// The players' bullets and the bullets of the guns on their vehicles: small
// straight or falling shots that test one attack box a frame, glance off
// armour, splash once on entering water, spark where they meet the terrain and
// leave a hit effect (BUL_HIT_TASK) where they strike. Weapon 19's close-range
// burst is a bullet kind of its own that can also be struck.
//
// The maker writes the first three bytes of the work area with Pshot_set
// (player_rocket.h), copies the owner's attack flags and places the task
// before it first runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/player/player_weapons.h"
#include "game/world/hits.h"

namespace player {

struct BULLET_WORK {
  uint8_t direction;  // 0-255
  uint8_t dir16;      // owner player until the start, then variable 0
  uint8_t dir32;      // weapon kind until the start, then variable 1
  uint8_t dir64;      // variable 2
  int32_t speed;      // 16.16 per frame
  int8_t glances;     // still allowed
  uint8_t inWater;    // 255 once the entry splash is made
  uint8_t hitStyle;   // 0 spark, 1 tracer flash
  uint8_t age;        // variable 3, up to 5
  uint8_t phase;      // variable 4
  int8_t ageStep;
  uint8_t weaponCopy;
  uint8_t character;        // the owner's
  const ATTACK_DEF* table;  // 16 by dir16, or one for the falling kinds
  uint8_t hitCooldown;      // the burst's
  uint8_t life;             // the burst's
};
static_assert(offsetof(BULLET_WORK, dir32) == 2 && offsetof(BULLET_WORK, speed) == 4);
static_assert(sizeof(BULLET_WORK) <= kShotHoldAt);

// The hit effect's record, taken from the bullet.
struct BUL_HIT_WORK {
  uint8_t hitStyle;
  uint8_t weaponCopy;
};

// Attack tables A (10), B (15), C (20) by dir16, and the single definitions.
extern const ATTACK_DEF Bullet_Table_A[16];
extern const ATTACK_DEF Bullet_Table_B[16];
extern const ATTACK_DEF Bullet_Table_C[16];
extern const ATTACK_DEF Bullet_Drop_Def;
extern const ATTACK_DEF Bullet_Drop_Fast_Def;
extern const ATTACK_DEF Bullet_Glance_Def;
extern const ATTACK_DEF Bullet_Burst_Def;

// The bullet kinds (task functions).
void Pshot_default(TASK* task);       // weapons 0, 16, 17
void Pshot_rapid(TASK* task);         // weapons 5, 18
void Pshot_rapid_strong(TASK* task);  // weapon 10
void Pshot_burst(TASK* task);         // weapon 19
void Vshot_tracer(TASK* task);
void Vshot_small(TASK* task);
void Vshot_plain(TASK* task);
void Vshot_drop(TASK* task);
void Vshot_drop_fast(TASK* task);
void BUL_HIT_TASK(TASK* task);
// The hit effect's frame, which a bullet's terrain spark also runs.
void Bul_hit_step(TASK* task);

// The vehicle guns' bullet kinds by gun kind 0-28 (21 is a homing rocket).
constexpr int kVehicleGunKinds = 29;
extern const TaskFn VAL_BULLET_TASK_TBL[kVehicleGunKinds];

// The direction indices in 16, 32 and 64 steps from the direction.
void Bullet_dir_set(BULLET_WORK* w);

}  // namespace player
