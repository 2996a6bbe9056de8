// The armed vehicle (bank 81): an armoured car that patrols a stretch of the
// screen, brakes and fires cannon volleys at the players, revs its wheels at
// those in front and runs them down; destroyed, it lets its soldier out,
// bursts, may drop its item and stays as a wreck to stand on (0x58, 0x59) or
// blows up (0x5a). Its soldier (bank 25) flees at once, or first fires an
// anti-tank missile and throws the launcher away; the shells, the missile,
// the launchers flung away and the small effects.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kVehicleBank = 81;
constexpr uint16_t kVehicleAId = 0x58, kVehicleBId = 0x59, kVehicleCId = 0x5a;
constexpr uint32_t kBlinkCall = 174, kSandCall = 175, kSparksCall = 176, kCannonCall = 177, kWreckCall = 178,
                   kSoldierCall = 179, kRushCall = 180, kMissileCall = 181, kItemCall = 182;

enum Tk21Flag : uint8_t {
  kTk21Wreck = 0x01,      // variants A and B: the wreck stays solid
  kTk21B = 0x02,          // variant B: the wreck's cells take attribute 0x8000
  kTk21Palette = 0x04,    // the other palette
  kTk21Raised = 0x08,     // shells start 8 px higher
  kTk21Parked = 0x10,     // stationary: never drives
  kTk21RightHalf = 0x20,  // started in the right half of the view
  kTk21Reversing = 0x40,
};

// The ram attacks a vehicle may run, kept by number.
enum Tk21Ram : uint32_t { kRamNone = 0, kRamLeft, kRamRight, kRamScripted };

// Every task of this family keeps its animation word at the same place.
constexpr size_t kTk21AnimWord = 36;

// The vehicle's work area: the spawn words first (the set-up reads them into
// the fields and clears them).
struct TK21_WORK {
  int16_t words[6];  // stationary, raised shells, soldier behaviour, palette, item kind, item parameter
  int32_t acceleration;
  uint32_t ram;  // Tk21Ram
  int16_t cannonTimer;
  uint16_t speedUp;
  int16_t itemKind, itemParam;
  int8_t shotsLeft;
  uint8_t shotNumber;
  int8_t revCooldown;
  uint8_t behaviour;
  uint8_t flags;           // Tk21Flag
  uint8_t soldierPresent;  // 255 while its soldier is on board after its death
  int32_t animWord;
};
static_assert(offsetof(TK21_WORK, acceleration) == 12 && offsetof(TK21_WORK, cannonTimer) == 20);
static_assert(offsetof(TK21_WORK, shotsLeft) == 28 && offsetof(TK21_WORK, soldierPresent) == 33);
static_assert(offsetof(TK21_WORK, animWord) == kTk21AnimWord);

// The soldier's.
struct TK21_HEI_WORK {
  int32_t gravity;
  uint8_t behaviour;  // 0 climb out, 1 fire first, 2 either; after the choice 1 fled without firing, 0 fired
  uint8_t launcher;   // 0 none, 1 loaded, 2 fired
  uint8_t spare[kTk21AnimWord - 6];
  int32_t animWord;
};
static_assert(offsetof(TK21_HEI_WORK, animWord) == kTk21AnimWord);

// The shells', the effects' and the launchers'.
struct TK21_PART_WORK {
  int32_t gravity;  // the launchers'
  uint8_t shotNumber;
  uint8_t flags;  // the vehicle's, for the shell
  uint8_t spare[kTk21AnimWord - 6];
  int32_t animWord;  // the missile's vertical acceleration
};
static_assert(offsetof(TK21_PART_WORK, animWord) == kTk21AnimWord);

void Tk21a_Task(TASK* task);
void Tk21b_Task(TASK* task);
// Also made by the train: Task_make_child under the free-object parent
// (reserve 16), placed with Obj_copy_pos; words 0, 1, 3 = 0, 2 = 2, 4 and 5
// the item kind and parameter.
void Tk21c_Task(TASK* task);
void Tk21_Canon_Task(TASK* task);
void Tk21_Canonsmk_Task(TASK* task);
void Tk21_Ba_Hibana_Task(TASK* task);
void Tk21_Suna_Task(TASK* task);
void Tk21_Atmsmk_Task(TASK* task);
void Tk21_Hei_Task(TASK* task);
void Tk21_Missail_Task(TASK* task);
void Tk21_Atm_Task(TASK* task);
void Tk21_No_Atm_Task(TASK* task);

// ---- shared by the vehicle and its soldier (tk21_hei.cpp) ----
// The family's animation step: the task's animation word and its vy through
// variables 0 and 1; variable 2 at 0 drops the damage box, variable 3 at 0
// clears the ram attack and at 1 sets the scripted one. 255 once ended.
uint8_t Tk21_anime(TASK* task);
// A shell or missile becomes its explosion.
void Tk21_explode(TASK* task);
// Animation call 181.
void Tk21_missile_fire(TASK* task);
// A part that follows its maker and ends with its animation.
void Tk21_effect(TASK* task, uint16_t bank, uint16_t palette, uint16_t priority, uint32_t animation, bool offScreen);

// ---- the rules, for the tests ----
// The animation speed at speed-up count c.
int16_t Tk21_speed_up(uint16_t c);
// Whether a vehicle that started in the right half (or not) turns back at
// screen x moving right (or left), in a view from left to right.
bool Tk21_patrol_turn(bool rightHalf, bool movingRight, int32_t sx, int32_t left, int32_t right);

void Tk21_install();
void Tk21_calls();

}  // namespace later_enemy
