// Fills the core's seat slots (game/core/hooks.h) at start-up.
#pragma once

namespace vehicle {
void Vehicle_hooks_install();
}
