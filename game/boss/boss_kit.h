// What the five bosses share: the entry rule of a state a parent writes into
// its parts, the two message bytes through which a boss's tasks signal each
// other, the making of parts (and the wait for a part's report, which a part
// the pool refused gives at once), the blasts and debris bursts of their
// ends, and the calls a test may record (sound stops, the stage's clear and
// end).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/common/handles.h"
#include "game/core/task.h"
#include "game/world/effect_bursts.h"

namespace boss {

// ---- states ----
// True once for a state that differs from the one whose entry ran last;
// `seen` then follows it.
bool Boss_entered(uint16_t state, uint16_t& seen);

// ---- message bytes: 0 the first, 1 the second ----
enum BossMessage : uint8_t { kMsgFirst = 0, kMsgSecond = 1 };
void Boss_msg_set(TASK* task, BossMessage which, uint8_t bits);
void Boss_msg_clear(TASK* task, BossMessage which, uint8_t bits);
bool Boss_msg_test(const TASK* task, BossMessage which, uint8_t bits);
// Test and clear.
bool Boss_msg_take(TASK* task, BossMessage which, uint8_t bits);
// The byte as a counter: one more (it wraps), the new count.
uint8_t Boss_msg_count(TASK* task, BossMessage which);

// ---- parts ----
struct BossPart {
  TASK* task;   // DummyTask when refused
  TaskRef ref;  // kNoTask when refused
  bool made;
};
BossPart Boss_make(TASK* parent, TaskFn function, uint16_t reserve, const char* name);
// Whether the owner has the report (any of the bits in the byte) it waits
// for from a part: a part the pool refused never reports, so it counts as
// having reported, and nothing waits on it for good.
bool Boss_await(const TASK* owner, BossMessage which, uint8_t bits, TaskRef part);

// The palettes held in order, the first of them current (as the kit's
// Pal_set leaves the last one taken current), and the flash palette (0:
// none).
void Boss_palettes(TASK* task, uint16_t flash, std::initializer_list<uint16_t> held);

// ---- effects ----
// A named effect made under the parent at its position plus (dx, dy)
// (mirrored by its flips), taking its priority and flips, then both
// priority words set; DummyTask when refused.
TASK* Boss_effect(TASK* parent, const char* name, int16_t dx, int16_t dy, uint16_t reserve, uint16_t priority);
// One of the three blasts by Rand_get() & 3: 0 "EFECT_BOMB2X3" (sound 62),
// 1 "EFECT_BOMB3X4" (61), 2 and 3 "EFECT_BOMB5X7" (64); its sound only when
// `sound`.
TASK* Boss_explosion(TASK* parent, int16_t dx, int16_t dy, uint16_t reserve, uint16_t priority, bool sound);
// The bursts' 16 debris pieces: four each of "EFECT_TEKKOTU1",
// "EFECT_TEPPAN1", "EFECT_TEPPAN2" and "EFECT_IWA4".
const TaskFn* Boss_debris_table();
// A burst row over the debris table: n pieces at a random point of the box
// (x from, width, y from, height), all at once (every 0) or one every k
// frames, registered; its handle for Efect_rush_start. The row must outlive
// every burst of it.
uint32_t Boss_debris_row(Rush_Row& row, uint16_t pieces, uint8_t every, int16_t x, int16_t width, int16_t y,
                         int16_t height);

// ---- calls a test may record ----
void Boss_se_stop(int16_t number);
void Boss_stage_clear(TASK* task);
void Boss_stage_end();
struct BossEvent {
  enum Kind : uint8_t { kSeStop, kStageClear, kStageEnd } kind;
  uint32_t frame;
  int32_t a;  // the sound
};
// Recording is off unless a test starts it; starting forgets what was kept.
void Boss_record_start();
void Boss_record_stop();
const std::vector<BossEvent>& Boss_recorded();

// The kit's tables (the debris table's pieces by name); runs from
// Boss_hooks_install.
void Boss_kit_install();

}  // namespace boss
