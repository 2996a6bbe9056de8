// The mission's miners, armed vehicle and gunner: bank 105 (the miner in a
// hard hat with his pickaxe, walking, swinging, throwing, leaping and dying,
// and his stick of dynamite), bank 81 (the armoured car rolling, firing, and
// its wreck), bank 79 (the gunner in a turban, his warp-in, his feelers and
// gun flash), and their effects added to banks 22-24 (the shell, the
// missile, its smoke, the launchers flung away, the homing shot).
#pragma once
#include <map>

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kMinerBank = 105, kArmedVehicleBank = 81, kGunnerBank = 79;

// Banks 105, 81 and 79 drawn, and the effects into the weapons', explosions'
// and sparks' banks (22-24) already there.
void addMinerBanks(std::map<int, DrawnBank>& banks);

}  // namespace demodisc
