#include "game/core/screens.h"

// Filled by the screen transitions issue.
void Credit_display_reset() {}
// Filled by the debug pages issue.
void Debug_world_reset() {}
// Filled by the text layer issue.
void Fix_printf(int, int, int, const char*, ...) {}
