// What the enemy vehicles and aircraft share beyond the enemy layer: the flag
// bits their moves and hits leave, the making of a part placed on its maker,
// and the debris rows that pick one of sixteen named effects.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/effect_bursts.h"

namespace enemy_vehicle {

constexpr uint8_t kFlipX = 0x01;      // drawFlags: faces +x
constexpr uint8_t kDigBit = 0x08;     // drawFlags: collision option 0
constexpr uint8_t kTouched = 0x20;    // drawFlags: the move met a blocking surface
constexpr uint8_t kWallMet = 0x01;    // drawFlags2
constexpr uint8_t kBlinks = 0x08;     // drawFlags2: drawn on even frames only
constexpr uint8_t kKilledBit = 0x80;  // drawFlags2

inline bool Faces_right(const TASK* t) { return (t->drawFlags & kFlipX) != 0; }
inline bool Is_killed(const TASK* t) { return (t->drawFlags2 & kKilledBit) != 0; }
inline void Face_right(TASK* t, bool right) {
  if (right)
    t->drawFlags |= kFlipX;
  else
    t->drawFlags &= static_cast<uint8_t>(~kFlipX);
}
// The value towards the task's facing: itself facing +x, negated facing -x.
inline int32_t Towards_facing(const TASK* t, int32_t v) { return Faces_right(t) ? v : -v; }

// A part under `parent`, placed on `at` by Obj_set_child at (dx, dy); the
// shared dummy when the pool refuses it.
TASK* Part_make(TASK* parent, TaskFn function, uint16_t reserve, const char* name, TASK* at, int16_t dx, int16_t dy);
// A task that outlives its maker (Enemy_make_free), placed on it the same way.
TASK* Free_make(TASK* maker, TaskFn function, uint16_t reserve, const char* name, int16_t dx, int16_t dy);
// The named effect, made and placed the same way.
TASK* Effect_make(TASK* maker, const char* effect, uint16_t reserve, int16_t dx, int16_t dy);

// A rush row whose pieces pick one of sixteen task functions, filled from
// the effects' names and registered once.
struct Rush_table {
  Rush_Row row;
  TaskFn functions[16];
  uint32_t handle;
};
void Rush_table_install(Rush_table& table, const char* const (&names)[16]);

}  // namespace enemy_vehicle
