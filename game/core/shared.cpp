// The core's variables that later parts of the game write or read.
#include "game/core/shared.h"

int32_t Scene_kind = 0;
int32_t Scene_step = 0;
uint8_t Menu_sprite_switch = 0;
uint16_t Stage_time = 0;
uint8_t Area_started = 0;
uint8_t Stage_panel_flag = 0;
int32_t Camera_x = 0;
int32_t Camera_y = 0;
int16_t Shake_offset = 0;
uint8_t Spawn_group_counts[kSpawnGroups];
uint16_t Fix_cells[kFixColumns * kFixRows];
uint8_t Fix_dirty = 1;
uint8_t Fix_force = 0;
uint32_t Debug_flags = 0;
uint8_t Screen_white = 0;
uint32_t Base_draw_color = 0xFFC0C0C0;
uint8_t Bg_colors[4];
int32_t Bg_scroll_x = 0;
int32_t Bg_scroll_y = 0;

namespace {
// Blank until the text layer writes its cells.
const bool kCellsBlank = [] {
  for (uint16_t& cell : Fix_cells) cell = 0xFF;
  return true;
}();
}  // namespace

HORYO_COUNT Horyo_count[2] = {};
uint16_t Boss05_freeze = 0;
