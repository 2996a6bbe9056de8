// The short screens of the sequencer: the publisher and distributor logos,
// the title, the coin-check title, the rating screen and the game over
// screen. Each keeps a state word (0 set-up, 1 running, 2 ending) and one
// sprite list; the title and the coin-check title share theirs.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

// A fading logo screen: its state (0 set-up, 1 running, 2 ending), the
// kit's fade level, and counters that run one at a time in order: full,
// fade-out (the level towards 0, the logo appears), hold, fade-in, final hold.
struct LOGO {
  int32_t state;
  float level;
  int32_t counters[5];
};
// One frame of such a screen over the list that program data `id` fills:
// set-up shows the list, 420 running frames, one that finds them over, one
// that leaves through Scene_next. The state.
int32_t Logo_screen(LOGO& logo, MENU_SPRITE* list, uint32_t id);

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
