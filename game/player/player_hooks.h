// Fills the core's player slots (game/core/hooks.h) at start-up.
#pragma once

namespace player {
void Player_hooks_install();
}
