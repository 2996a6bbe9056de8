// Fills the core's slots that the screens own.
#pragma once

void Screen_hooks_install();
// The frame draw's call: the lists of the current scene.
void MenuSprite_draw_frame();
// Every screen back to its state at program start (tests).
void Screen_state_reset();
