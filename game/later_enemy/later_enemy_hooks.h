// The later enemies: the Gatling soldier (0x6d-0x70), the drones (0x63-0x65),
// the laser satellites (0x88-0x8a) and the flying gunners (0x66, 0x67), with
// their debug rows and animation-call rows (183-186), registered through the
// enemy layer. The other ids of the folder still spawn the spawn script's
// stand-in, which logs each once.
#pragma once

namespace later_enemy {

void Later_enemy_hooks_install();
// The spawn words' out-of-range notes, logged once a run, are forgotten
// (tests).
void Later_enemy_reset_notes();

}  // namespace later_enemy
