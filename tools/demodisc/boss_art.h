// The drilling machine's bank (114): a tracked machine facing left with its
// drill and three extendable arms, its dozer blade and the missile cars it
// launches, the cannon in its front plate and its shells, the catapult on
// its roof and the rocks it throws, and the stalactites its ceiling arm
// shakes loose; each animation at the length, with the moves (variable 0)
// and the calls the machine's tasks expect. Its run-time palettes, 4608 to
// 4623.
#pragma once

#include <vector>

#include "tools/demodisc/items.h"
#include "tools/demodisc/runtime_palettes.h"

namespace demodisc {

constexpr int kMachineBank = 114;

DrawnBank makeMachineBank();
std::vector<RuntimePalette> machinePalettes();

}  // namespace demodisc
