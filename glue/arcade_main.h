// The arcade game's main as the shell enters it. The game sits above the port
// layer, so the program hands its main over; until one is handed over, the
// boot fails at once, as a boot whose data partitions do not load does, and
// the shell hands back to the launcher.
#pragma once

using ArcadeMainFunction = void (*)();
// Null restores the placeholder.
void setArcadeMain(ArcadeMainFunction main);

// Returns only when the game's boot fails.
void arcadeMain();
