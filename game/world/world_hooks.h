// The world objects' entries in the core's registration slots.
#pragma once

// Fills the slots the world objects own: the moving-solid release of
// Task_kill, Score_award's target point, the sprite renderer's shadow search,
// the stage flow's restore of the dug cell maps, the hit definitions that the
// banks' hit-box lists name, the hit system's stage start and frame, and the
// spawn script's table, check and spawner, which the stage flow and the
// scroll script call. Called once at start-up.
void World_hooks_install();
