// The mission's enemy craft: the motorcycles, the sidecar machine with its
// gunner, the tyres and the jumping riders (bank 98), the fan-driven squad
// and the missile carrier (86), the propeller gunship with its rotor and pod
// (85) and the birds (127), drawn in index ramps like the other drawn banks;
// and their animations in the shared banks: the missiles, bombs, bullets and
// the grenade (22), the wrecks' blasts and the fireball (23), the sparks,
// smokes, dust and flashes (24). Each animation plays at the length and
// with the calls and variables the craft expect.
#pragma once
#include <map>
#include <vector>

#include "tools/demodisc/items.h"
#include "tools/demodisc/runtime_palettes.h"

namespace demodisc {

constexpr int kBikeBank = 98, kFanBank = 86, kGunshipBank = 85, kBirdBank = 127;

// Banks 98, 86, 85 and 127 with the palettes below 4096 the craft set.
std::map<int, DrawnBank> makeCraftBanks();
// The craft's animations added to the banks already drawn (22, 23, 24).
void addCraftAnimations(std::map<int, DrawnBank>& drawn);
// The craft's run-time palettes (4096 and up).
std::vector<RuntimePalette> craftPalettes();

}  // namespace demodisc
