// The miners (bank 105): miner A (0x68) wanders, turns to face the players
// and leaps at them with its pickaxe; miner B (0x69) keeps its distance, or
// walks to a spot and stands, and throws dynamite in cycles. Both swing the
// pickaxe, jump ledges, flinch and bleed, leave after a while, and die by the
// kind of the hit: burning, falling apart or bleeding. Their blood splash and
// their sticks of dynamite, which bounce, burn their fuse and blast the
// players.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kMinerBank = 105;
constexpr uint16_t kMinerAId = 0x68, kMinerBId = 0x69;
constexpr uint32_t kMinerLayerCall = 151, kPickaxeCall = 152, kThrowCall = 153, kScriptSpeedCall = 154;

// The miner's state flags.
enum SaikutuFlag : uint16_t {
  kSkReverse = 0x0001,        // the scripted speed reversed; the left edge tested
  kSkAdvancing = 0x0002,      // set while advancing: which distance test
  kSkStayOver = 0x0008,       // leaves
  kSkRandomJump = 0x0010,     // chosen when an advance starts: may jump
  kSkSwingCool = 0x0020,      // swing cooldown running
  kSkTurnCool = 0x0040,       // turn cooldown running
  kSkRehit = 0x0080,          // a dying body's re-hit reaction
  kSkOverhead = 0x0100,       // a player was seen overhead
  kSkAbove = 0x0200,          // ... above (clear: below)
  kSkInterruptible = 0x0400,  // a hit makes it flinch
  kSkPassive = 0x0800,        // never swings, leaps or throws
  kSkBloodCool = 0x1000,      // blood cooldown running
};

// Both miners' work area: the spawn words first (miner A reads 0-6, miner B
// 0-9). Word 0 becomes the action period and miner B's word 5 its short
// period at the start; word 3 is the dying body's slide speed.
struct SAIKUTU_WORK {
  int16_t words[10];
  uint32_t resume;    // the state turns, landings, swings and flinches return to (SaikutuState)
  uint8_t kind;       // 0 miner A; 1 or 2 miner B (2: walks to its target x and stands)
  uint8_t countdown;  // the decision countdown; a dying body's re-hit stamp
  int8_t rehit;       // a dying body's re-hit window
  int8_t throwsLeft;
  int8_t swingCool;
  int8_t turnCool;
  int8_t bloodCool;
  int8_t walkTimer;
  uint8_t probe;    // bit 0 wall ahead; bit 1 drop ahead, or a jump possible; bit 2 high ground under a body
  uint16_t flags;   // SaikutuFlag
  uint8_t vars[4];  // animation variables 0-3: 1 a dead body's blink delay, 2 the dynamite, 3 on the ground
};
static_assert(offsetof(SAIKUTU_WORK, resume) == 20 && offsetof(SAIKUTU_WORK, kind) == 24);
static_assert(offsetof(SAIKUTU_WORK, walkTimer) == 31 && offsetof(SAIKUTU_WORK, probe) == 32);
static_assert(offsetof(SAIKUTU_WORK, flags) == 34 && offsetof(SAIKUTU_WORK, vars) == 36);

// The stick of dynamite's.
struct DYNAMITE_WORK {
  uint8_t fuse;
  int8_t layerTimer;
  uint8_t flags;  // bit 2: has landed
  uint8_t blast;  // frames of the blast left
  uint8_t vars[4];
};
static_assert(offsetof(DYNAMITE_WORK, vars) == 4);

// The states a miner returns to, kept in its work area by number.
enum SaikutuState : uint32_t {
  kSkResumeWalk = 1,
  kSkResumeReposition,
  kSkResumeIdle,
  kSkResumeStand,
  kSkResumeAdvance,
  kSkResumeBackOff,
  kSkResumeWalkBack,
  kSkResumeDecide,
  kSkResumeWander,
  kSkResumeThrow,
  kSkResumeLeave,
};

void Saikutu_A_Task(TASK* task);
void Saikutu_B_Task(TASK* task);
void Saikutu_Chisibuki_Task(TASK* task);
void Saikutu_Dynamite_Task(TASK* task);

// Stores a state by its number for the next frame (the resumes; tests).
void Saikutu_state_next(TASK* task, uint32_t state);

// ---- shared by the living miner and its death (saikutu_death.cpp) ----
SAIKUTU_WORK* Saikutu_work(TASK* task);
// Flush at its priority, the four variables around Anime_exec; 255 when the
// animation has ended.
uint8_t Saikutu_anime(TASK* task);
// A stick's, with its own variables.
uint8_t Saikutu_stick_anime(TASK* task);
// The death's entry (its set-up and choice), run by the common tail.
void Saikutu_death(TASK* task);
// The splash at the miner's back, unless the blood cooldown runs.
void Saikutu_blood(TASK* task);
// Animation call 153.
void Saikutu_throw_stick(TASK* task);

// ---- the rules, for the tests ----
// The death of a miner by the gore setting, its body's place and the killing
// hit's damage type; a palette of 0 keeps the miner's.
struct SaikutuDeathChoice {
  enum Kind : uint8_t { kBurn, kApart, kAir, kGround } kind;
  uint16_t palette;
  uint16_t animation;
};
SaikutuDeathChoice Saikutu_death_choice(bool goreHidden, bool airborne, uint8_t type, bool highGround);
// The action period of a period factor at the returned percentage value.
uint16_t Saikutu_period(uint16_t percentValue, int16_t factor);
// Miner B kind 1's preferred distance spread by r (0-46).
int16_t Saikutu_spread(int16_t preferred, uint16_t r);
// Miner A's leap at a player dx pixels away: its signed reach.
int16_t Saikutu_leap_reach(int16_t dx, bool facingRight);
// A falling miner's vy eased a 32nd of the way (rounded toward 0) towards
// 16 px a frame down.
int32_t Saikutu_fall_ease(int32_t vy);
// The leap's length in frames (21 or 14), or 0 for Wander, at reach a and
// height dy (whole pixels, y up); `dropAhead` answers the probe ahead for a
// player below.
int Saikutu_leap_frames(int16_t a, int16_t dy, bool dropAhead);

// The registrations: ids 0x68, 0x69, debug rows 69-72, call rows 151-154.
void Saikutu_install();
void Saikutu_calls();

}  // namespace later_enemy
