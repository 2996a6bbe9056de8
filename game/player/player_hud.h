// The players' HUD on the text layer: the mission time with its beeps, the
// controllers' captions and seconds, and each playing side's label, lives,
// score, ammunition, grenades, vehicle bar, prisoners, weapon slots and gauge,
// drawn only where they changed (the gauge's segments are coloured quads of
// every frame); and the faces of the character choice.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

struct ENTRY_CTRL_WORK;

constexpr uint8_t kMultiplierMax = 254, kMultiplierOff = 255;

// The mission time in BCD (seconds in the high byte); nothing while the HUD
// is hidden.
void Hud_time_draw(uint16_t time);
int8_t Hud_beep_counter();
void Hud_reset();
// The side's caption row cleared, then the text (null: only cleared).
void Hud_caption(const ENTRY_CTRL_WORK* c, const char* text);
// The choice's countdown seconds beside the caption, when 9 or fewer.
void Hud_choice_seconds(ENTRY_CTRL_WORK* c, uint16_t countdown);
// The continue's seconds in tall digits below the caption.
void Hud_continue_seconds(ENTRY_CTRL_WORK* c, int16_t timer);
// The playing side's values that changed since the last draw.
void Hud_play_draw(ENTRY_CTRL_WORK* c);
// The next draw of both sides is a full one.
void Hud_redraw_all();
// The cells the last Hud_play_draw (or seconds draw) wrote (tests).
int Hud_cells_written();

// ---- the vehicle bar ----
// The bar's aim for the vehicle's hit points (0 to 0x3000).
int32_t Hud_bar_target(int32_t hp, int32_t maxHp);
// One frame's move of the shown value: by at most 512, or, while falling,
// by 1.75 times the difference.
int32_t Hud_bar_step(int32_t shown, int32_t target, bool falling);
// Cell i's level, 0-8 eighths of its 2048.
uint16_t Hud_bar_level(int32_t shown, int cell);
// A gauge segment's right-hand colour at its fill (0 to 4096).
uint32_t Hud_gauge_color(int segment, int32_t fill);

// ---- the faces of the choice ----
struct SELECT_FACE {
  uint16_t cell;
  uint8_t palette;  // 0 free, 1 the current choice, 2 taken
  int32_t x;
};
SELECT_FACE Select_face(const ENTRY_CTRL_WORK* c, uint8_t position, uint16_t phase);
// The two SELECT_SPRITE_TASK children of a choosing controller.
void Select_sprites_make(TASK* controller);

}  // namespace player
