// The Ogrob (bank 111, id 0x7c): a large slow alien with a gun on its back
// that walks in to a mark, keeps its target at a fighting distance, hops
// back or down ledges, and fires two arcing shells or drops a large acid drop
// that bursts into hopping small drops; killed, it sinks and bursts into six
// foot parts. Players cannot walk through it. And the window test that the
// Ogro kinds share, Ogro_In_Front_Window.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace alien {

constexpr uint16_t kOgrobBank = 111;
constexpr uint32_t kShellCall = 212;
constexpr uint32_t kLargeDropCall = 213;
constexpr uint32_t kSmallDropsCall = 214;

// The body's work area; its gun, drops, shells, trails and foot parts keep
// the same layout.
struct OGROB_WORK {
  int16_t direction;  // word 0: 0 walks right; each turn toggles it
  int16_t mark;       // word 1: the walk-in's screen x, 0 none
  // The target (a player); a shell's trail, a trail's shell, a small drop's
  // Ogrob.
  TaskRef target;
  int16_t retarget;
  int32_t aimX, aimY;  // the gun's target; a shot's offset to its target
  int32_t gravity;
  int32_t hopSpeed;
  int16_t attackTimer;
  int16_t rotation;  // a foot part's
  int16_t spinRate;
  uint8_t shot;     // the body's order to fire; the gun's shells fired
  uint8_t flags;    // bit 0 gun hidden, bit 1 seen
  uint8_t counter;  // bounces, small drops to make, the effect's step, a foot part's index
  int8_t vars[3];   // animation variables 0-2: the gun's offset, the death countdown
};
static_assert(offsetof(OGROB_WORK, target) == 4 && offsetof(OGROB_WORK, aimX) == 12);
static_assert(offsetof(OGROB_WORK, gravity) == 20 && offsetof(OGROB_WORK, attackTimer) == 28);
static_assert(offsetof(OGROB_WORK, shot) == 34 && offsetof(OGROB_WORK, vars) == 37);
static_assert(sizeof(OGROB_WORK) == 40);

void Ogrob_Task(TASK* task);
void Ogrob_Gun_Task(TASK* task);
void Ogrob_Drop_Effect_Task(TASK* task);
void Ogrob_Bullet_Task(TASK* task);
void Ogrob_Bullet_Effect_Task(TASK* task);
void Ogrob_Large_Drop_Task(TASK* task);
void Ogrob_Small_Drop_Task(TASK* task);
void Ogrob_Death_Parts_Foot_Task(TASK* task);

// 255 when `other` lies between near and far pixels ahead of self by its
// facing, both bounds inclusive (the difference wraps at 16 bits); else 0.
uint8_t Ogro_In_Front_Window(const TASK* self, const TASK* other, int16_t far, int16_t near);

// The rows of the alien folder's calls this file serves (212-214), and the
// debris burst's row.
void Ogrob_calls_register();
void Ogrob_rows_install();

}  // namespace alien
