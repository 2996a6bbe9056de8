// The mission's other drawn banks: the parachute and the thrown guns (1),
// the crates (6), the player's grenade (18), the soldiers' weapons and
// the ally's wave (22), the explosions (23), the rescued prisoner of the
// stage result (70), the blood sprays and fires among the sparks (24) and
// the wooden signs (128), the missile cart (82) and the bats (97), each
// animation at the length
// and with the calls the objects that play them expect.
#pragma once
#include <map>

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kCartBank = 82, kBatBank = 97;

std::map<int, DrawnBank> makePropBanks();

// Bank 21's GO sign, one arrow a kind, drawn into the sign bank's cells from
// `firstCell` on; returns the animations by number.
std::map<int, std::string> drawGoSigns(DrawnBank& bank, size_t firstCell);
// Bank 21's markers, in cells added to the bank: the players' (21, 22), the
// stage result's small vehicles (31-34) and the freed prisoner flying to the
// tally (37); returns the animations by number.
std::map<int, std::string> drawMarkers(DrawnBank& bank);

}  // namespace demodisc
