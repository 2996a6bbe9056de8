// The first boss, a tracked drilling machine (enemy id 0xb3, bank 114): the
// body, which moves by its animations, rams, picks the next attack, tells its
// parts which one runs, takes every hit, changes to a second phase at its
// threshold and runs the defeat; and its parts: the drill with its three
// extendable arms, the blade that launches missile cars, the cannon and its
// arcing shells, the shooter and the rocks that land as platforms, and the
// icicles the ceiling arm shakes loose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace boss {

constexpr uint16_t kBoss01Id = 0xB3;
constexpr uint16_t kBoss01Bank = 114;

// The work record of the body and of every part (each uses its own fields).
struct BOSS01_WORK {
  uint16_t state;       // the body's state; in the drill, blade and shooter its copy
  uint16_t state_seen;  // the state whose entry ran
  int16_t timer;
  uint16_t smoke_count;
  int16_t item_count;
  int16_t loops;
  uint16_t pattern_index;
  TaskRef drill;
  TaskRef blade;
  TaskRef shooter;
  int16_t phase;
  uint16_t choice;
  int32_t step_x;  // 16.16
  uint16_t anim;
  int32_t distance;  // 16.16
  int32_t speed;     // 16.16
  uint8_t flags;
  int32_t offset_x;
  int32_t offset_y;
  int16_t range;
  int16_t phase2_hp;
  int16_t charge_limit_x;
  int16_t charge_range;
  // What the task waits on besides its message bytes: the body's cannon, the
  // drill's attacking arm, the blade's missile car maker, the falling
  // soldier; kNoTask when the pool refused it (Boss_await).
  TaskRef awaited;
};
static_assert(offsetof(BOSS01_WORK, drill) == 16 && offsetof(BOSS01_WORK, shooter) == 24);
static_assert(offsetof(BOSS01_WORK, phase) == 28 && offsetof(BOSS01_WORK, step_x) == 32);
static_assert(offsetof(BOSS01_WORK, anim) == 36 && offsetof(BOSS01_WORK, distance) == 40);
static_assert(offsetof(BOSS01_WORK, flags) == 48 && offsetof(BOSS01_WORK, offset_x) == 52);
static_assert(offsetof(BOSS01_WORK, range) == 60 && offsetof(BOSS01_WORK, charge_range) == 66);
static_assert(sizeof(BOSS01_WORK) == 72);

inline BOSS01_WORK* Boss01_work(TASK* task) { return Task_work<BOSS01_WORK>(task); }

// The body's first message byte.
enum Boss01Flag : uint8_t {
  kChangeRunning = 0x01,
  kDrillClosed = 0x02,
  kBladeGone = 0x04,
  kArmOut = 0x08,
  kDying = 0x10,
};
// A part's own second message byte: an item is armed.
constexpr uint8_t kItemArmed = 0x02;

// The body's states.
enum Boss01State : uint16_t {
  kIdle = 0,
  kChargeStart = 1,
  kCharge = 2,
  kChargeEnd = 3,
  kRetreat = 5,
  kRetreatEnd = 6,
  kBladeAttack = 7,
  kCannonAttack = 8,
  kShooterAttack = 9,
  kCeilingArm = 10,
  kUpperArm = 11,
  kLowerArm = 12,
  kShooterAttack2 = 13,
  kClosing = 16,
  kReopening = 17,
  kCloseStart = 18,
  kCloseRam = 19,
  kCloseEnd = 20,
};

// ---- the body ----
void Boss01_task(TASK* task);
uint8_t Boss01_anim_step(TASK* task);
void Boss01_fight1(TASK* task);
void Boss01_change(TASK* task);
void Boss01_change_end(TASK* task);
void Boss01_fight2(TASK* task);
void Boss01_death_wait(TASK* task);
void Boss01_death_start(TASK* task);
void Boss01_death_step(TASK* task);

// ---- the parts ----
void Boss01_Drill_task(TASK* task);
void Boss01_Arm_C_Attack_task(TASK* task);
void Boss01_Arm_C_Cover_task(TASK* task);
void Boss01_Arm_C_Attack_Effect_task(TASK* task);
void Boss01_Arm_U_Attack_task(TASK* task);
void Boss01_Arm_U_Cover_task(TASK* task);
void Boss01_Arm_L_Attack_task(TASK* task);
void Boss01_Arm_L_Cover_task(TASK* task);
void Boss01_Drill_C_Effect_task(TASK* task);
void Boss01_Drill_H_Effect_task(TASK* task);
void Boss01_Blade_task(TASK* task);
void Boss01_Blade_Death_Hei_task(TASK* task);
void Boss01_MissileCar_Make_task(TASK* task);
void Boss01_MissileCar_task(TASK* task);
void Boss01_Cannon_task(TASK* task);
void Boss01_CannonBullet_task(TASK* task);
void Boss01_CannonBulletEff_task(TASK* task);
void Boss01_Shooter_task(TASK* task);
void Boss01_Shooter_Effect_task(TASK* task);
void Boss01_RockBullet_task(TASK* task);
void Boss01_Rock_EFECT_MIZUBASIRA4X10(TASK* task);
void Boss01_Rock_BOMB3X4(TASK* task);
void Boss01_Rock_Effect_task(TASK* task);
void Boss01_Icicl_task(TASK* task);
// The break-up of a rock or an icicle.
void Boss01_rock_break(TASK* task);

// ---- the rules the tests read ----
// Animation steps a frame of the speed-up animations (3 and 6) by loops.
int Boss01_speed_steps(int16_t loops);
// The drill's animation on entering a state, by phase (0 or 1); -1 for the
// arm states, which start their sequences.
int Boss01_drill_anim(uint16_t state, int16_t phase);
// The blade's.
int Boss01_blade_anim(uint16_t state);
// The cannon's aim from the player's distance d (pixels): the first shell's
// range, unflipped.
int16_t Boss01_cannon_aim(int32_t d, bool flipped);
// The range after a shell took it.
int16_t Boss01_cannon_next(int16_t range, bool flipped);
// A rock's velocity (whole pixels, unflipped) with n throws left.
void Boss01_rock_velocity(int16_t n, int16_t* vx, int16_t* vy);

// Call rows 94-99 (Anim_call_register with the bosses' owner).
void Boss01_calls_register();
// The trace's fields of the body: " st S ph P ch C".
void Boss01_fields(TASK* task, std::string& out);
// The rows the parts share (the defeat's bursts), set up once; the first
// burst's row, which the blade's destruction throws too.
void Boss01_install();
uint32_t Boss01_first_burst_row();

}  // namespace boss
