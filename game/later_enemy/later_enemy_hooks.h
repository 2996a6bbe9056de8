// The later enemies and set pieces: their ids, debug rows and
// animation-call rows, registered through the enemy layer. The ids of those
// not built yet still spawn the spawn script's stand-in, which logs each
// once.
#pragma once

namespace later_enemy {

void Later_enemy_hooks_install();

}  // namespace later_enemy
