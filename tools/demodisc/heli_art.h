// The mission's helicopters: bank 84 (the body in its eight frames, from
// hovering with the gun down to the nose tilted into the line of fire; the
// rotor; the line leader's own colours) and, added to bank 24, the gun's
// muzzle flash (46, which makes the bullet and the shell at its second
// frame, animation row 139), the bullet's spark (47) and the spent shell
// (48).
#pragma once

#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kHeliBank = 84;

DrawnBank helicopterBank();
// The gun's flash, spark and shell into the sparks' bank.
void addGunEffects(DrawnBank& sparks);

}  // namespace demodisc
