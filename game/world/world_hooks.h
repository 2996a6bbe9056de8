// The world objects' entries in the core's registration slots.
#pragma once

// Fills the slots the world objects own: the moving-solid release of
// Task_kill, Score_award's target point, the sprite renderer's shadow search,
// the stage flow's restore of the dug cell maps, the hit definitions that the
// banks' hit-box lists name, the hit system's stage start, frame, kill-all and
// erase, the ladders' and moving solids' resets and frames, and the spawn
// script's table, check and spawner, which the stage flow and the scroll
// script call; and the stage flow's three enemy ids (0xDB-0xDD) in the enemy
// task table. Called once at start-up.
void World_hooks_install();
