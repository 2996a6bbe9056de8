// The mission's rideable machines: the walker (bank 73), the donkey and
// its cannon cart (74) and their riders (45-50, 51-56), drawn in index ramps like the
// other drawn banks, each animation at the length and with the calls and
// places (the 8-variable exchange) the machines expect.
#pragma once
#include <map>
#include <vector>

#include "tools/demodisc/items.h"
#include "tools/demodisc/runtime_palettes.h"

namespace demodisc {

constexpr int kWalkerBank = 73, kDonkeyBank = 74, kFirstWalkerRiderBank = 45, kFirstDonkeyRiderBank = 51;

// Bank 74 and the riders' banks.
std::map<int, DrawnBank> makeRideBanks();
// The walker's (4270, 4271), the donkey's, the cart's and the joint's
// (4317-4319) run-time palettes.
std::vector<RuntimePalette> rideRuntimePalettes();

}  // namespace demodisc
