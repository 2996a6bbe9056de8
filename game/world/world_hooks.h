// The world objects' entries in the core's registration slots.
#pragma once

// Fills the slots the world objects own: the moving-solid release of
// Task_kill, Score_award's target point, the sprite renderer's shadow
// search and the stage flow's restore of the dug cell maps. Called once at
// start-up.
void World_hooks_install();
