// Palette slots and fades. Filled by the palettes issue; until then the calls
// do nothing.
#pragma once

struct TASK;

// The palette pool, at every world reset.
void Pal_init();
// Fades, slot reloads and delayed releases, at the start of every frame.
void Pal_step();
// Uploads the slots that changed.
void Pal_upload();
// Gives back the palette slots the task holds.
void Pal_release(TASK* task);
// The palette RAM image as a grid on the debug statistics page.
void Pal_debug_draw();
