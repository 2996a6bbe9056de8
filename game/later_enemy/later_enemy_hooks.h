// The later enemies and set pieces: their ids, debug rows and
// animation-call rows, registered through the enemy layer: the miners
// (0x68, 0x69), the armed vehicle (0x58-0x5a) and the gunner (0x61, 0x62).
// The folder's other ids still spawn the spawn script's stand-in, which logs
// each once.
#pragma once

namespace later_enemy {

void Later_enemy_hooks_install();

}  // namespace later_enemy
