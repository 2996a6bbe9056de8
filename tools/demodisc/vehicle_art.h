// The mission's vehicles: the tank (bank 71), the jet (72) and their gun
// (4), drawn in index ramps (1 dark to 15 light) like the other drawn banks,
// and the vehicles' animations in the banks they share: the pilot's
// grenade hand (1), the shells and the missile (22), the wrecks' and the
// shells' blasts (23), the cannon's and the jet's flashes, smokes and dust
// (24). Each animation plays at the length and with the calls the vehicles
// expect.
#pragma once
#include <map>

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kTankBank = 71, kJetBank = 72, kGunBank = 4;

// Banks 71, 72 and 4 with their palettes.
std::map<int, DrawnBank> makeVehicleBanks();
// The vehicles' animations added to the banks already drawn (1, 22, 23, 24).
void addVehicleAnimations(std::map<int, DrawnBank>& drawn);

}  // namespace demodisc
