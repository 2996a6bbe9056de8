// The later enemies and set pieces: their ids, debug rows and
// animation-call rows, registered through the enemy layer. None of them is
// built yet, so their ids still spawn the spawn script's stand-in, which logs
// each once; the folder's registrations come with them.
#pragma once

namespace later_enemy {

void Later_enemy_hooks_install();

}  // namespace later_enemy
