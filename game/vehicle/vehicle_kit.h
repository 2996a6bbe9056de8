// Small helpers the vehicle tasks share: priorities, named effects, links
// that resolve only to a live task, the visible screen's edges in the map
// and the palette scripts' next entry.
#pragma once
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace vehicle {

constexpr uint8_t kMirrored = 0x01;
constexpr uint8_t kMirroredY = 0x02;
constexpr uint8_t kOnGround = 0x80;
constexpr uint8_t kWallHit = 0x01;
constexpr uint8_t kCeilingHit = 0x02;
constexpr uint8_t kProtected = 0x40;
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kDamagePit = 24;
constexpr uint8_t kDamageKillAll = 25;

// Both drawing priorities.
void Vehicle_priority(TASK* task, uint16_t priority);
// A named effect's task function, null when there is none of that name.
TaskFn Vehicle_effect(const char* name);
// The task a link names while it lives (not the shared dummy), else null.
TASK* Vehicle_linked(TaskRef ref);
// The link to a made task: none for the shared dummy.
TaskRef Vehicle_link(TASK* made);
// 255 when the task's whole-pixel point lies off the visible screen: more
// than `side` pixels past its left or right edge, or past its top or bottom.
uint8_t Vehicle_off_view(const TASK* task, int16_t side);
// A palette script: numbers played one per frame; past its end its last
// `repeat` entries play again. The number for this frame; *at advances.
uint16_t Vehicle_pal_script_next(const uint16_t* script, uint16_t length, uint16_t repeat, uint16_t* at);

}  // namespace vehicle
