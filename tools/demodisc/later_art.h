// The mission's later enemies: the Gatling soldier (bank 92: his run,
// stances, turns flipping him through row 0, leaps and bursts), the drones
// (88: the flight's hit pose by variable 1 through row 183, the death
// dropping the item through 184), the laser satellite (100) and the flying
// gunners (87: two looks, their turns going back to flight); in bank 22
// their bullets (the drone's in five slants by variable 0) and the beams
// holding variable 0 at 1 in their middle, in bank 24 the spent case, the
// glitters (the charge glitter firing through row 185) and the gunners'
// muzzle flash (row 186).
#pragma once
#include <map>

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kFlyerArtBank = 87, kDroneArtBank = 88, kGatlingArtBank = 92, kSatelliteArtBank = 100;

// Banks 92, 100 and 87.
std::map<int, DrawnBank> laterEnemyBanks();
// The drones' animations (2-4) into bank 88, which the captive alien's
// escort shares.
void addDrones(DrawnBank& bank);
// Their bullets and beams into the weapons' bank, their sparks, glitters and
// shots into the sparks' bank.
void addLaterEffects(DrawnBank& weapons, DrawnBank& sparks);

}  // namespace demodisc
