// The mission's aliens, drawn in shaded ovals: the Ogro (bank 26: its moves,
// its curled ball, its deaths, parts and larvae, the bounces' effects, the
// thrown body), the Ogroa (108: on the floor and upside down on the ceiling,
// its bubbles and eye), the Ogrob (111: the body, its gun, acid drops,
// shells and foot parts), the captive alien (70, beside the stage result's
// prisoner: capsules, remains, rope, the alien, its saucer and beams) and
// its escort saucer (88); in banks 22 and 24 the escort's bullet, muzzle
// flash (animation row 228) and impact. Each animation carries the calls,
// variables, damage-box sets and sounds its objects expect; the damage-box
// sets of banks 26 and 70 are the design's.
#pragma once
#include <vector>

#include "tools/demodisc/items.h"
#include "tools/demodisc/runtime_palettes.h"

namespace demodisc {

constexpr int kOgroBank = 26, kMarsBank = 70, kEscortBank = 88, kOgroaBank = 108, kOgrobBank = 111;

DrawnBank ogroBank();
DrawnBank ogroaBank();
DrawnBank ogrobBank();
DrawnBank escortBank();
// The captive alien into bank 70 (whose animation 50 stays the stage
// result's prisoner).
void addCaptiveAlien(DrawnBank& bank);
// The escort's bullet into bank 22, its flash and impact into bank 24.
void addEscortShots(DrawnBank& weapons, DrawnBank& sparks);

// The aliens' run-time palettes (4096 and up).
std::vector<RuntimePalette> alienRuntimePalettes();

}  // namespace demodisc
