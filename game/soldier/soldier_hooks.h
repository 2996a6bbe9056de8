// Registers the soldier-like enemies' tasks (enemy ids, animation calls) and
// fills the core's soldier slots at start-up.
#pragma once

namespace soldier {
void Soldier_hooks_install();
}
