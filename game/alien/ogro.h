// The Ogro (bank 26): a squat alien that walks the ground, turns to its
// target, steps or hops back, leaps, vaults, spits a larva, claws, and in its
// stronger modes curls into a ball that pounces in spinning bounces or flies
// off ricocheting round the view (id 0x79; 0xaf for the hunter, which hunts
// the players' allies and walks off when it has none); its entries rolling,
// walking or jumping in to a mark or thrown in; its deaths (collapsing,
// flung, burnt, or in six pieces), its larvae, and the two effects of its
// bounces.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace alien {

constexpr uint16_t kOgroBank = 26;
constexpr uint32_t kPartsCall = 216;
constexpr uint32_t kLarvaCall = 217;

// The Ogro's work area, its 13 spawn words first; its parts and larvae use
// the same layout (a part's word 1 is its index, word 5 its palette variant;
// a larva's word 0 says it crawls backward, word 1 is its row, word 11 its
// slide count).
struct OGRO_WORK {
  int16_t facing;       // 0: 0 faces right
  int16_t mode;         // 1: behaviour mode 0-4
  int16_t entry;        // 2: entry kind 1-5, else none
  int16_t wanders;      // 3: 1 wanders (modes 1, 3, 4)
  int16_t variant;      // 4: mode 1's variant 0 or 1
  int16_t palette;      // 5: palette and hit-point variant 0-5
  int16_t range;        // 6: mode 3's range in 64 px; the pounce's bounces
  int16_t launchAngle;  // 7: 8.8, the ricochet's angle
  int16_t launchSpeed;  // 8: 1/256 px a frame
  int16_t range4;       // 9: mode 4's range in px
  int16_t mark;         // 10: screen x of the mark
  int16_t jumpFrames;   // 11: the ballistic entry's frames
  int16_t larvae;       // 12: bit 0 sheds six larvae on death
  TaskRef target;
  int32_t distance;  // walks; the ricochet's launch x speed
  int32_t settling;  // the centre's settling speed; the ricochet's launch y speed
  int32_t targetX;
  int16_t retarget;
  int32_t accel;
  int32_t gravity;
  int32_t centre;  // from the rotation centre down to the feet (negative)
  int16_t timer;
  int16_t attackCheck;
  int16_t spinRate;  // 8.8 angle units a frame
  int16_t animSpeed;
  int16_t bounces;
  uint8_t deathKind;  // bit 0 curled or type 4, 1 type 7, 2 burst, 3 killed ricocheting
  uint8_t var0, var1;
  uint8_t flags;  // bit 0 hunter, 1 walking off, 2 well inside the view, 3 ricochet at full speed
};
static_assert(offsetof(OGRO_WORK, palette) == 10 && offsetof(OGRO_WORK, larvae) == 24);
static_assert(offsetof(OGRO_WORK, target) == 28 && offsetof(OGRO_WORK, targetX) == 40);
static_assert(offsetof(OGRO_WORK, accel) == 48 && offsetof(OGRO_WORK, centre) == 56);
static_assert(offsetof(OGRO_WORK, timer) == 60 && offsetof(OGRO_WORK, bounces) == 68);
static_assert(offsetof(OGRO_WORK, deathKind) == 70 && offsetof(OGRO_WORK, flags) == 73);

void Ogro_Task(TASK* task);
void Ogro_Ouen_Task(TASK* task);
void Ogro_Death_Parts_Task(TASK* task);
void Ogro_Larva_Task(TASK* task);
void Ogro_Death_Larva_Task(TASK* task);
void Ogro_Attack_Bounce_Effect_Task(TASK* task);
void Ogro_Rotate_Bounce_Effect_Task(TASK* task);

// The flights of six pieces {y speed, gravity, x speed} (16.16, the x speed
// for a right-facing piece) in four sets: the Ogro's death parts (the flying
// insects' pieces fly by the same table), and its shed larvae.
struct PieceFlight {
  int32_t vy, gravity, vx;
};
extern const PieceFlight kDeathPartFlights[4][6];
extern const PieceFlight kShedLarvaFlights[4][6];

// The rows of the alien folder's calls this part serves (216, 217).
void Ogro_calls_register();

}  // namespace alien
