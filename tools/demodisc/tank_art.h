// The mission's enemy tanks: bank 78 (the turret tank's body driving,
// starting, braking, firing and dying; its turret at its sixteen angles, hit
// and lowered) and bank 83 (the small cannon driving, turning, firing, its
// wrecks and their pieces), and their effects added to banks 22-24: the
// shell, the cannon ball falling, landing and rolling, the muzzle smokes,
// the wreck's blast, the cartridge and the wheels' sand.
#pragma once
#include <map>

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kTurretTankBank = 78, kCannonBank = 83;

DrawnBank turretTankBank();
DrawnBank cannonBank();
// The shells', balls' and smokes' animations into banks 22, 23 and 24.
void addTankEffects(std::map<int, DrawnBank>& banks);

}  // namespace demodisc
