// The short screens of the sequencer: the publisher and distributor logos,
// the title, the coin-check title, the rating screen and the game over
// screen. Each keeps a state word (0 set-up, 1 running, 2 ending) and one
// sprite list; the title and the coin-check title share theirs.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

extern MENU_SPRITE Publisher_logo_list[kMenuHideCap + 1];
extern MENU_SPRITE Distributor_logo_list[kMenuHideCap + 1];
extern MENU_SPRITE Title_list[kMenuHideCap + 1];
extern MENU_SPRITE Rating_list[kMenuHideCap + 1];
extern MENU_SPRITE Game_over_list[kMenuDrawCap + 1];

int32_t Scene_publisher_logo();
int32_t Scene_distributor_logo();
int32_t Scene_title();
int32_t Scene_coin_check_title();
int32_t Scene_rating();
int32_t Scene_game_over();

// The leave steps (state and list through Scene_next).
void Publisher_logo_leave();
void Distributor_logo_leave();
void Title_leave();
void Coin_check_title_leave();
void Rating_leave();
void Game_over_leave();

// Frames left of the running screens (tests).
int32_t Coin_check_timer();
int32_t Game_over_timer();

void Logos_state_reset();
