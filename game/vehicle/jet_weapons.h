// The jet's weapons, its pilot's view and its effects: the missile and its
// smoke, the pilot's grenade hand, the afterburner, the downwash, the
// take-off, hatch and exit effects, the thrown cockpit cover and the wreck.
// All read the jet's work area (HARY_WORK).
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace vehicle {

void MISSILE_TASK(TASK* task);
void MSL_SMOKE_TASK(TASK* task);
void MISSILE_EFCT_TASK(TASK* task);
void GRENADE_HAND_TASK(TASK* task);
void PHAR_PLAYER_VIEW_TASK(TASK* task);
void AFTERBURNER_TASK(TASK* task);
void STORM_EFCT_TASK(TASK* task);
void TAKEOFF_EFCT_TASK(TASK* task);
void BREAK_HATCH_TASK(TASK* task);
void EXIT_EFCT_TASK(TASK* task);
void HATCH_EFCT_TASK(TASK* task);
void EXP_TASK(TASK* task);

// The bomb button's weapon of the jet's common step: a missile (flying or
// hovering) or the pilot's grenade (landed).
void Jet_missile_fire(TASK* jet);
void Jet_grenade_throw(TASK* jet);
// A downwash under the airborne jet when none of its own lives.
void Jet_downwash(TASK* jet);
// Effects made at the jet: the take-off's, the thrown cover and the exit's,
// the wreck.
void Jet_takeoff_effect(TASK* jet);
void Jet_hatch_thrown(TASK* jet);
void Jet_wreck(TASK* jet);

}  // namespace vehicle
