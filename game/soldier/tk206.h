// The rifle soldier (bank 91): keeps his distance from a target player (id
// 0x17), takes cover behind low steps and pops up to fire (0x18), or patrols
// a set distance (0x19); climbs low steps, ducks under shots a watch box sees
// coming, fires single shots and clubs at close range.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace soldier {

constexpr uint16_t kRifleBank = 91;
constexpr uint16_t kRiflePalette = 159;

// The state the stand-up resumes, an id.
enum Tk206Resume : uint32_t {
  kResumeWalk = 1,
  kResumeTurn,
  kResumeAim,
  kResumeFireStance,
  kResumeStrike,
};

struct TK206_WORK {
  // 0 watch range, 1 fire stance, 2 patrol distance, 3 the stance in use.
  int16_t words[7];
  uint32_t watchBox;  // 0 none, else the watch range 1-3
  int32_t walkSpeed;  // 16.16
  TaskRef target;
  int16_t fireCount;
  int16_t startX;
  uint16_t stopDistance, closeDistance, returnDistance;
  uint8_t mode;  // 0 keeps distance, 1 takes cover, 2 patrols
  uint8_t edgeTurn, close;
  uint8_t duck;
  uint8_t coverTimer;
  uint32_t resume;  // Tk206Resume
  uint8_t onGround, falling, facing, fired;
  int32_t groundSpeed;
  uint8_t crouch;  // 1 crouching
};
static_assert(offsetof(TK206_WORK, watchBox) == 16 && offsetof(TK206_WORK, resume) == 44);

// Enemy ids 0x17, 0x18 and 0x19.
void Tk206_Task(TASK* task);
void Tk206b_Task(TASK* task);
void Tk206az_Task(TASK* task);
// The made tasks.
void atari_kanshi_task(TASK* task);
void senser_task(TASK* task);
void tama_task(TASK* task);
void death_rifle_task(TASK* task);

// The ten routines of the rifle's animations, call rows 129-138.
void Tk206_anim_calls_register();

// The mend's note is logged once per program run; tests forget it.
void Tk206_reset_notes();

}  // namespace soldier
