// Core variables that later parts of the game write and the core reads (or
// the other way round). Each names its owner.
#pragma once
#include <cstdint>

// ---- written by the screens ----
// The current scene's kind (15 and 99 are the playing scenes with background
// layers) and its step number; scene 2 accepts START before the first start.
extern int32_t Scene_kind;
extern int32_t Scene_step;
// 1 while the screens draw their front-end sprites.
extern uint8_t Menu_sprite_switch;

// ---- written by the stage flow ----
// Packed-decimal stage time (seconds in the high byte).
extern uint16_t Stage_time;
// 1 once the current area has started (the demo input only runs then).
extern uint8_t Area_started;
// Set while the stage-start panel shows.
extern uint8_t Stage_panel_flag;

// ---- written by the prisoners ----
// Per player, the prisoners rescued since the player last joined play (at
// most 99; the HUD shows it and the stage result counts it down to 0), and
// per special prisoner kind 0-4 a flag, non-zero once the player rescued
// that kind. A join clears the player's record, the stage start both.
constexpr int kSpecialPrisoners = 5;
struct HORYO_COUNT {
  int16_t shown;
  uint8_t special[kSpecialPrisoners];
};
extern HORYO_COUNT Horyo_count[2];

// ---- written by the bosses ----
// Non-zero while the fifth stage's boss holds the bridge segments still:
// they only draw. The boss clears it when it starts.
extern uint16_t Boss05_freeze;

// ---- written by the camera ----
// The map position of the view's left and bottom edges (16.16), and the
// screen shake in force this frame (-8..8 pixels).
extern int32_t Camera_x;
extern int32_t Camera_y;
extern int16_t Shake_offset;

// ---- written by the spawn script ----
constexpr int kSpawnGroups = 12;
extern uint8_t Spawn_group_counts[kSpawnGroups];

// ---- written by the text layer ----
// 40 columns by 32 rows of cells, column-major: cell (c, r) at c * 32 + r.
// The low 12 bits are the tile (0xFF and 0x320 blank), the top four bits the
// colour. Fix_draw rebuilds its quads when the dirty flag is set.
constexpr int kFixColumns = 40;
constexpr int kFixRows = 32;
extern uint16_t Fix_cells[kFixColumns * kFixRows];
extern uint8_t Fix_dirty;
// Non-zero: the text layer is drawn even while the debug flags hide it.
extern uint8_t Fix_force;

// ---- written by the debug pages ----
extern uint32_t Debug_flags;

// ---- written by the palettes ----
// Set: the frame shows a white background, the final passes and the text.
extern uint8_t Screen_white;

// ---- written by the sprite renderer and the background ----
// The base draw colour of the text layer and the sprites.
extern uint32_t Base_draw_color;
// The background state's colour bytes.
extern uint8_t Bg_colors[4];
extern int32_t Bg_scroll_x;
extern int32_t Bg_scroll_y;
