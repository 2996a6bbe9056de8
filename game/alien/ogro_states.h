// What the Ogro's three files share: its work area and target, its
// animation step, targeting, the common end of frame and its variant, the
// state chooser, the moves between the rotation centre and the feet, the
// spin and the animation-speed ramp, and the states each file enters of the
// others.
#pragma once
#include <cstdint>

#include "game/alien/alien_common.h"
#include "game/alien/ogro.h"
#include "game/world/hits.h"

namespace alien {

constexpr uint8_t kHunter = 0x01, kWalkingOff = 0x02, kInside = 0x04, kFullSpeed = 0x08;
constexpr uint8_t kCurled = 0x01, kBurnt = 0x02, kBurst = 0x04, kRicocheting = 0x08;
constexpr uint16_t kOgroPriority = 0x8820;
constexpr int32_t kRollAccel = 0x6000;

extern const ATTACK_DEF kThumpAttack;
extern const ATTACK_DEF kSpinAttack;
extern const int16_t kOgroExitBox[4];
extern const int16_t kOgroFarExitBox[4];
extern const int16_t kOgroInsideBox[4];

inline OGRO_WORK* ogroWork(TASK* t) { return Task_work<OGRO_WORK>(t); }
inline TASK* ogroTarget(TASK* t) { return Alien_linked(ogroWork(t)->target); }

// The animation with the task's own script variables 0 and 1; at a speed
// of this frame's (the task's speed is 256 again after it).
uint8_t Ogro_animate(TASK* t);
uint8_t Ogro_animate_at(TASK* t, int16_t speed);
// The ramp: this frame at the stored speed, which then grows by 20 to 256.
uint8_t Ogro_animate_ramp(TASK* t);

void Ogro_pick(TASK* t);
void Ogro_refresh(TASK* t);
// The common end of frame; the variant of the walk to the mark and the
// ballistic entry; the off-screen end alone (the dying states').
void Ogro_end(TASK* t);
void Ogro_end_variant(TASK* t);
void Ogro_off_screen(TASK* t);
void Ogro_chooser(TASK* t);

// The centre and the feet: lift k px (the velocity kept or given back as it
// was), to the feet and back to the centre, the offset removed by a move.
void Ogro_lift(TASK* t, int32_t k, bool keep);
void Ogro_to_feet(TASK* t);
void Ogro_to_centre(TASK* t);
void Ogro_down_to_feet(TASK* t);
void Ogro_spin_faster(TASK* t, int16_t step, int16_t cap);
void Ogro_spin_slower(TASK* t, int16_t step, int16_t floor);
// The acceleration of 0.375 towards the facing.
void Ogro_accel(TASK* t);

// States that one file enters of another's.
void Ogro_fall(TASK* t);
void Ogro_landing(TASK* t);
void Ogro_pounce(TASK* t);
void Ogro_roll(TASK* t);
void Ogro_ballistic(TASK* t);
void Ogro_thrown_in(TASK* t);
void Ogro_death(TASK* t);

}  // namespace alien
