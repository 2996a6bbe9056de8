// Frame overlays, error screens and debug drawing. Filled by the overlays
// issue; until then the passes draw nothing and an error screen is a fatal
// error with its text.
#pragma once

// Stops the game on a text screen at text column and row; never returns.
[[noreturn]] void Error_halt(int column, int row, const char* text, const char* detail);
// The first of the final overlay passes, and the two further ones.
void Overlay_first_pass();
void Overlay_final_passes();
void Debug_lines_draw();
void Debug_boxes_draw();
void Color_quads_draw();
// The three debug queue counts, cleared at the end of every frame.
void Debug_queues_clear();
