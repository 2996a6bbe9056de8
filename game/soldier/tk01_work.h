// The common soldier: TK01_WORK, the work area of the Tk01 family and of every
// enemy that turns into a fleeing soldier, and the routines its states share
// (sensing, the preferred screen spot, the action choice, the frame ends).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/task_steps.h"
#include "game/core/task.h"
#include "game/world/hits.h"

namespace soldier {

struct TK01_WORK {
  int16_t ladder_mode;  // 0 never, 1 both ways, else up or down at random
  uint16_t act_wait;
  uint16_t act_reload;
  uint16_t patience;
  int16_t behaviour;
  uint16_t options;  // bit 0: may walk behind scenery
  int16_t spare;
  uint8_t sense;
  uint8_t coin;
  uint8_t unused0;
  uint8_t ladder;
  int8_t target;  // 0, 1, -1 none in play
  uint8_t actions;
  int16_t cover_timer;
  uint8_t unused1[2];
  int32_t spot_x;  // a screen x, 16.16
  int32_t spot_v;
  int16_t spot_phase;
  int16_t danger_x;  // screen x minus the scroll x
  int16_t danger_y;
  int16_t danger;
};
static_assert(sizeof(TK01_WORK) == 40);
static_assert(offsetof(TK01_WORK, sense) == 14 && offsetof(TK01_WORK, target) == 18);
static_assert(offsetof(TK01_WORK, spot_x) == 24 && offsetof(TK01_WORK, danger) == 38);

inline TK01_WORK* Tk01_work(TASK* task) { return Task_work<TK01_WORK>(task); }

// The sense bits.
enum Tk01Sense : uint8_t {
  kSenseFacing = 0x01,
  kSenseLooked = 0x02,
  kSenseWallAhead = 0x04,
  kSenseOnScreen = 0x08,
  kSenseHighPassed = 0x10,
  kSenseHighWall = 0x20,
  kSenseHighCeiling = 0x40,
  kSenseLedge = 0x80,
};

// Task flag bits the soldiers read.
constexpr uint8_t kMirrored = 0x01;
constexpr uint8_t kOnGround = 0x80;
constexpr uint8_t kWallHit = 0x01;
constexpr uint8_t kClimbDown = 0x10;
constexpr uint8_t kClimbUp = 0x20;
constexpr uint8_t kKilled = 0x80;

constexpr uint16_t kSoldierBank = 25;
constexpr uint16_t kSoldierPalette = 526;
constexpr uint16_t kSoldierPriority = 0x8820;
constexpr uint16_t kSoldierEnemyId = 0x0c;

inline bool Tk01_airborne(const TASK* task) { return !Task_on_ground(task); }

// Screen point of the task, whole pixels.
int16_t Tk01_screen_x(const TASK* task);
int16_t Tk01_screen_y(const TASK* task);
// The view's bounds (0, 320, 0, 240 unless zoomed).
int32_t View_left();
int32_t View_right();
int32_t View_bottom();
int32_t View_top();
// +v when mirrored, else -v.
int32_t Tk01_ahead(const TASK* task, int32_t v);

void Tk01_setup(TASK* task);
uint8_t Tk01_anime_exec(TASK* task);
void Tk01_frame_end(TASK* task);
void Tk01_frame_end_plain(TASK* task);
void Tk01_frame_common(TASK* task);
void Tk01_target_pick(TASK* task);
void Tk01_look_ahead(TASK* task);
void Tk01_sense(TASK* task);
uint8_t Tk01_action_pick(TASK* task);
void Tk01_danger_note(TASK* task, uint16_t strength, int16_t x, int16_t y);
// The spot's offset for this frame, 16.16.
int32_t Tk01_spot_follow(TASK* task);
void Tk01_spot_step(TASK* task, int32_t offset);

uint8_t Tk01_knife_reach(TASK* task);
uint8_t Tk01_knife_reach_ext(TASK* task);
uint8_t Tk01_jump_test(TASK* task);
uint8_t Tk01_back_test(TASK* task);
uint8_t Tk01_danger_test(TASK* task);
uint8_t Tk01_idle_test(TASK* task);
// Switches the step function itself when a ladder is taken; 1 then.
uint8_t Tk01_ladder_test(TASK* task);
void Tk01_air_drift(TASK* task);

extern const ATTACK_DEF Tk01_Knife_Probe;
extern const ATTACK_DEF Tk01_Knife;

// The water splash that follows a soldier, and the water services the
// projectiles ask: the players' water effects, which the install puts in
// these slots (tests may put others; empty: no splash, no water).
struct SoldierWaterSlots {
  void (*Water_wade_2)(TASK* task) = nullptr;
  uint8_t (*Water_blast_0)(TASK* task) = nullptr;
  uint8_t (*Water_blast_1)(TASK* task) = nullptr;
};
extern SoldierWaterSlots gSoldierWater;
void Water_wade_2(TASK* task);
uint8_t Water_blast_0(TASK* task);
uint8_t Water_blast_1(TASK* task);

}  // namespace soldier
