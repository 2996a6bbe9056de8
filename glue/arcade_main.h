// The arcade game's main as far as it stands: until the game lands, its boot
// fails at once, as a boot whose data partitions do not load does, and the
// shell hands back to the launcher.
#pragma once

// Returns only when the game's boot fails.
void arcadeMain();
