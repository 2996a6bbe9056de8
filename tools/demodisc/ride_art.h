// The mission's rideable machines: the donkey and its cannon cart (bank
// 74) and the riders astride it (51-56), drawn in index ramps like the
// other drawn banks, each animation at the length and with the calls and
// places (the 8-variable exchange) the machines expect.
#pragma once
#include <map>
#include <vector>

#include "tools/demodisc/items.h"
#include "tools/demodisc/runtime_palettes.h"

namespace demodisc {

constexpr int kDonkeyBank = 74, kFirstDonkeyRiderBank = 51;

// Bank 74 and the riders' banks.
std::map<int, DrawnBank> makeRideBanks();
// The donkey's, the cart's and the joint's run-time palettes (4317-4319).
std::vector<RuntimePalette> rideRuntimePalettes();

}  // namespace demodisc
