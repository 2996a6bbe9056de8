// What the allies' parts share: the work and the flight of a shield whose
// soldier has died (up and away, a bounce, then 30 blinking frames where it
// lies), and the spark a bullet leaves where it hit a body, which ends by
// its screen position.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

struct OUEN_SHIELD_WORK {
  uint8_t vars[4];  // its animation variables (the shield soldier's keeps his flags in the fourth)
  int32_t gravity;  // once it flies off
  int16_t timer;
  uint8_t bounces;
};
static_assert(offsetof(OUEN_SHIELD_WORK, gravity) == 4 && offsetof(OUEN_SHIELD_WORK, timer) == 8);

// The flight's start, on the map from where it is, playing `animation`;
// the shield ends itself.
void Ouen_shield_flight(TASK* shield, uint32_t animation);
// The spark on a body, from where the bullet is (moved by -7 to 8 px each
// way); it ends itself.
void Ouen_spark(TASK* bullet);
// Whether a point of the view holds the task (strictly inside its bounds).
bool Ouen_in_view(const TASK* task);

}  // namespace later_enemy
