// Frame overlays, error screens and debug drawing: the global colour fade,
// the stage-start panel, the two black bars outside the game's picture, the
// debug views' queued lines, boxes and colour quads, and the two screens on
// which the game stops or waits on an error. All geometry is in the 640 x 480
// space and passes through the global view; debug lines and boxes through the
// stage view too.
//
// The frame draws, in this order: background layers, sprites, front layer,
// Debug_lines_draw, Debug_boxes_draw, Color_quads_draw, then
// Overlay_first_pass (the fade) and Overlay_final_passes (panel, bars).
#pragma once
#include <cstdint>

constexpr int kDebugLines = 640;
constexpr int kDebugBoxes = 1280;
constexpr int kColorQuads = 16;

// Points in game pixels, y up from the bottom of the 240-row screen. Ignored
// once the frame's queue is full.
void Debug_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color);
void Debug_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color);
void Draw_color_quad(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);

void Debug_lines_draw();
void Debug_boxes_draw();
void Color_quads_draw();
void Fade_overlay_draw();
void Stage_panel_draw();
void Screen_bars_draw();
// Fade_overlay_draw.
void Overlay_first_pass();
// Stage_panel_draw, then Screen_bars_draw.
void Overlay_final_passes();
// The three queue counts, cleared at the end of every frame.
void Debug_queues_clear();
int Debug_lines_queued();
int Debug_boxes_queued();
int Color_quads_queued();
// Queued line or box i as the draw passes will draw it (640 x 480, after the
// views): its two points or four corners and its colour; false past the queue.
bool Debug_line_queued(int i, float points[4], uint32_t* color);
bool Debug_box_queued(int i, float corners[8], uint32_t* color);

// The error screens: line 1 at (column, row), line 2 (may be null) a row
// below, printed into the text layer (Error_wait's prompt at column 4, row
// 29), which each frame draws. Both log their lines once as they start (and
// Error_wait its prompt). Error_wait gives the game its text cells back.
// For ever: the stop. It also puts one line on the console, "kz6: the game
// halted: " and the reason, or the screen's lines when none is given, and
// sets Error_halted: the run then failed, however it ends.
[[noreturn]] void Error_halt(int column, int row, const char* line1, const char* line2, const char* reason = nullptr);
extern bool Error_halted;
// Until player 1 presses START.
void Error_wait(int column, int row, const char* line1, const char* line2);
// Tests watch the screens' frames here (null: nothing).
extern void (*Error_screen_frame_hook)();
