// The later enemies and set pieces: the miners (0x68, 0x69), the armed
// vehicle (0x58-0x5a), the gunner (0x61, 0x62), the Gatling soldier
// (0x6d-0x70), the drones (0x63-0x65), the laser satellites (0x88-0x8a), the
// flying gunners (0x66, 0x67), the support soldiers (0x84) and the missile
// launchers (0x47-0x4a), with their debug rows and animation-call rows,
// registered through the enemy layer. The ids of those not built yet still
// spawn the spawn script's stand-in, which logs each once.
#pragma once

namespace later_enemy {

void Later_enemy_hooks_install();
// The spawn words' out-of-range notes, logged once a run, are forgotten
// (tests).
void Later_enemy_reset_notes();

}  // namespace later_enemy
