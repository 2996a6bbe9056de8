// The bosses: their ids over the stage's stand-in, their rows
// of the debug list and their animation-call rows, registered through the
// enemy layer. The drilling machine (0xb3) is built; the other four ids
// still clear their stage at once.
#pragma once

namespace boss {

// Runs after the enemy layer's installs.
void Boss_hooks_install();

}  // namespace boss
