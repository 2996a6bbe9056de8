// The players' HUD on the text layer: the mission time with its beeps, the
// controllers' captions, and each playing side's label, lives, score,
// ammunition and grenades, drawn only where they changed. The weapon icons,
// the vehicle bar, the prisoner count and the gauge's segments land later.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

struct ENTRY_CTRL_WORK;

// The mission time in BCD (seconds in the high byte); nothing while the HUD
// is hidden.
void Hud_time_draw(uint16_t time);
int8_t Hud_beep_counter();
void Hud_reset();
// The side's caption row cleared, then the text (null: only cleared).
void Hud_caption(const ENTRY_CTRL_WORK* c, const char* text);
// The playing side's values that changed since the last draw.
void Hud_play_draw(ENTRY_CTRL_WORK* c);
// The next draw of both sides is a full one.
void Hud_redraw_all();
// The cells the last Hud_play_draw wrote (tests).
int Hud_cells_written();

}  // namespace player
