// The prisoners: captives the spawn script places kneeling, hanging from
// ropes, tied to a stake or free. A shot frees a bound one; a freed one
// wanders and climbs until a player touches it, which counts a rescue, and
// then it jumps aside, hands over its reward, salutes and runs off, or stays
// as its rescuer's ally, which follows the player, strikes soldiers in reach
// and throws homing waves at the others.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"
#include "game/world/hits.h"

namespace soldier {

struct HORYO_WORK {
  // ---- the spawn words ----
  int16_t walkMode;  // 0 wander, 1 towards -x, 2 towards +x, 3 one of them at random
  uint16_t ropes;    // the hanging kind: rope count - 1 (above 3 taken as 3)
  uint16_t facing;   // 0: starts facing +x
  int16_t reward;    // above 0 an item kind, -1 the ally, 0 nothing
  uint16_t rewardParameter;
  uint16_t layer;       // 1: collision layer bit 3
  uint16_t runOffSide;  // 1: runs off towards +x
  // ---- the prisoner's own ----
  int32_t countdown;  // animation variable 6 as well
  int32_t hopGravity;
  int16_t hitDelay;
  uint16_t look;
  uint16_t fadeTarget;
  int16_t fadeStep;
  int16_t fadeLevel;  // 0-8192
  uint16_t animVar0, animVar1;
  uint16_t spare;
  uint8_t hopCountdown;
  uint8_t rescuer;  // 0 or 1
  uint8_t ladder;
  uint8_t flags;
  // ---- the ally's (a prisoner that joined its rescuer) ----
  TaskRef target;
  int32_t gravity;
  TaskRef player;
  int32_t savedVx, savedVy;
  int16_t walkBack;
  uint8_t leave;  // 255 once the player is gone
};
static_assert(offsetof(HORYO_WORK, countdown) == 16 && offsetof(HORYO_WORK, hopGravity) == 20);
// The special look is chosen by the high byte of the 22nd spawn word.
static_assert(offsetof(HORYO_WORK, flags) == 21 * 2 + 1);
static_assert(offsetof(HORYO_WORK, target) == 44);

inline HORYO_WORK* Horyo_work(TASK* task) { return Task_work<HORYO_WORK>(task); }

constexpr uint8_t kHoryoFading = 0x01;
constexpr uint8_t kHoryoSpecial = 0x02;
constexpr uint16_t kHoryoBank = 69;
constexpr int16_t kHoryoShownMost = 99;

// The energy wave's work area.
struct HADOU_WORK {
  TaskRef target;
  int16_t homing;
  uint16_t heading;   // the angle in the low byte
  uint8_t direction;  // heading / 8, animation variable 3
};

// ---- the kinds ----
void Horyo_A_Task(TASK* task);
void Horyo_B_Task(TASK* task);
void Horyo_C_Task(TASK* task);
void Horyo_D_Task(TASK* task);
void EX99_Nawa_Task(TASK* task);
void EX99_Bou_Lost_Task(TASK* task);

// 1 when a player in play, not killed, lies inside the box around the task
// (of two, the one further towards +x), with its index 0/1 and code 1/2; 0
// once the stage has ended.
uint8_t Player_touch_which(TASK* task, const HIT_BOX* box, uint8_t* index, uint8_t* code);

// ---- the counters ----
void Horyo_count_rescue(TASK* task, int n);
void Horyo_count_kind(int n);
void Horyo_count_clear_all();
void Horyo_count_clear(int n);

// Entering a state: noted for the trace under the entry's name, its
// animation set, its step run at once.
void Horyo_enter(TASK* task, uint32_t animation, TaskFn step, const char* state = __builtin_FUNCTION());
// Both draw priorities.
void Horyo_priority(TASK* task, int16_t priority);

// ---- the ally ----
void Horyo_ally_start(TASK* task, TASK* player);
// An ally whose player is gone becomes a prisoner again: salute, run off.
void Horyo_leave(TASK* task);
void EX97_HADOU_Task(TASK* task);
void EX97_BLAST_Mode(TASK* task);

extern const ATTACK_DEF Horyo_Wide_Sense, Horyo_Close_Sense, Horyo_Strike, Horyo_Point_Blank, Hadou_Attack;

// Animation calls 46-47 (the ally's) and 48-51 (the prisoner's).
void Horyo_ally_calls_register();
void Horyo_anim_calls_register();

}  // namespace soldier
