#include "game/core/palette.h"

// Filled by the palettes issue.
void Pal_init() {}
void Pal_step() {}
void Pal_upload() {}
void Pal_release(TASK*) {}
void Pal_debug_draw() {}
