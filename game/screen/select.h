// The select screen (scene codes 3 and 4): its frame, the mode select that
// opens it, and the services the mode and character selects share (cursor
// rule, input and confirm, pick glows, confirm flash, countdown digits,
// caption textures).
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

extern int32_t Select_screen_state;  // 0 set-up, 1 running, 2 leaving
extern int32_t Select_stage;         // 1 mode select, 2 character select
extern int32_t Select_side;          // 1 player 1, 2 player 2, 3 both
extern int32_t Mode_state;
extern int32_t Mode_pick_state;  // 0 enter, 1 choosing, 2 confirmed, 3 done
extern int32_t Mode_cursor;
extern int32_t Mode_timer;
// 1 or 2; 2 before any choice.
extern int32_t Play_mode;

struct SELECT_PLAYER {
  uint32_t pickColor;
  int32_t flash;  // frames of the confirm flash
  uint32_t portraitColor;
};
extern SELECT_PLAYER Select_players[2];
extern FADE5 Select_flash;
extern float Select_fade_level;

// The select list and its templates; room for the cap and the end marker.
extern MENU_SPRITE Select_list[kMenuDrawCap + 1];
extern MENU_SPRITE Select_templates[kMenuDrawCap + 1];

int32_t Scene_char_select();
void Mode_select_step();
int32_t Select_input(int32_t cursor, int32_t stage, int32_t side, int32_t countFlag, int32_t pickState);
void Select_confirm(int32_t cursor, int32_t stage, int32_t side);
int32_t Menu_cursor_step(int32_t c, int32_t lo, int32_t hi, int32_t skip, int32_t d, bool wrap);
void Select_glow_step(int glow);
void Select_flash_step();
void Select_timer_show(int32_t frames);
void Select_timer_digits(int32_t frames);
void Select_timer_hide();
void Select_language_cells();
// Template t over select entry e.
void Select_template(int e, int t);
// The cell of a countdown digit 0-9.
void Select_digit_cell(MENU_SPRITE& e, int digit);

// Back to the state at program start (tests).
void Select_state_reset();
