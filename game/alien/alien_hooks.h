// The alien families' registrations through the enemy layer: their enemy
// ids, their rows of the debug list and their animation-call rows. Runs
// after soldier::Soldier_hooks_install and enemy::Enemy_hooks_install, as
// every enemy folder's install does.
#pragma once

namespace alien {

void Alien_hooks_install();

}  // namespace alien
