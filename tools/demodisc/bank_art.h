// The demo disc's drawn object banks besides the items' (items.h): bank 0's
// faces of the six characters, bank 2's weapon boxes and puffs, bank 21's
// pop-up glyphs, banner letters, stage captions, continue digits and vehicle signs. Drawn from arithmetic
// and the 5 x 7 font alone, in the index ramps their palettes give (1 dark
// to 15 light), so every number the game names shows something of its own.
#pragma once
#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kFaceBank = 0, kWeaponBank = 2, kShotBank = 7, kRapidShotBank = 8, kSignBank = 21, kSparkBank = 24;

DrawnBank makeFaceBank();
DrawnBank makeWeaponBank();
DrawnBank makeSignBank();
// Banks 7 and 8: the players' and vehicles' bullets.
DrawnBank makeShotBank(int bank);
// Bank 24: the sparks of bullets meeting a body or the ground.
DrawnBank makeSparkBank();

}  // namespace demodisc
