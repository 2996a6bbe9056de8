#include "game/core/overlay.h"

#include "game/common/fatal.h"

// Filled by the overlays issue.
void Error_halt(int column, int row, const char* text, const char* detail) {
  Game_fatal("%s%s (text screen at %d, %d)", text, detail ? detail : "", column, row);
}
void Overlay_first_pass() {}
void Overlay_final_passes() {}
void Debug_lines_draw() {}
void Debug_boxes_draw() {}
void Color_quads_draw() {}
void Debug_queues_clear() {}
