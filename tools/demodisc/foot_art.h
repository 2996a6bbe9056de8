// The mission's foot soldiers: bank 80 (the bazooka soldiers and the
// paratroopers: standing, running, walking, kneeling, lying, jumping,
// turning, the bazooka raised by its elevation and fired along each aim,
// hanging under the parachute and firing down, the bazooka thrown down) and
// bank 90 (the support soldier with the arm gun and his arm); the support
// soldiers of the grenade (bank 25) and of the shield and pistol (bank 77),
// with the shield by pose; and their parts in the shared banks: the shell,
// the pistol's bullet and the grenade (22), the back-blast smoke (23), the
// pistol's flash and the spent case (24).
#pragma once
#include <map>

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kBazookaBank = 80, kArmGunBank = 90;

DrawnBank bazookaBank();
DrawnBank armGunBank();
// The support soldiers' animations into the soldiers' bank (179-187) and
// the shield soldier's (65-84), each binding a damage-box set of its bank
// that the call adds.
void addSupportSoldiers(DrawnBank& soldiers);
void addShieldSupport(DrawnBank& shield);
// Their parts into banks 22, 23 and 24.
void addFootParts(std::map<int, DrawnBank>& banks);

}  // namespace demodisc
