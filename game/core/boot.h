// The arcade game's main: the kit's set-up, the four data partitions and the
// base data, then the main loop, whose every step advances the mode machine
// or, once a world runs, dispatches one task of the ring.
#pragma once
#include <cstddef>
#include <cstdint>

// Game modes.
enum : uint8_t { kModePowerOn = 0, kModeDeciding = 1, kModeAttract = 2, kModeGame = 3 };

extern uint8_t Current_game_mode;
// 1 while a world is built and every step dispatches a task.
extern uint8_t World_running;
// From the kit's cabinet mode: 1 shared-credit cabinet, 0 otherwise, 255
// until the boot has read it.
extern uint8_t Cabinet_flag;
extern uint8_t Free_play;
// The system byte of the board's configuration (0-2).
extern uint8_t System_byte;
// Set to 255 by Game_mode_init: one read by the credit display and the sound
// requests, one enabling the palette warning.
extern uint8_t Mode_state_byte;
extern uint8_t Pal_warning_enable;
// The display mode the monitor type chose (0x31 for the kit's).
extern int32_t Screen_mode;

// The settings record in backup slot 1.
struct GAME_SETTINGS {
  uint8_t lives;
  uint8_t playerSetting;
  uint8_t difficulty;
  uint8_t creditDisplay;
  uint8_t credit;
  uint8_t spare;
  uint16_t buttonsA[5];
  uint16_t buttonsB[5];
};
static_assert(sizeof(GAME_SETTINGS) == 26 && offsetof(GAME_SETTINGS, buttonsA) == 6);
static_assert(offsetof(GAME_SETTINGS, buttonsB) == 16);
extern GAME_SETTINGS Game_settings;
// The main data block's settings bytes 8-12 (lives, player setting,
// difficulty, credit setting, gore display) and the credit display setting.
extern uint8_t Main_data[16];
extern uint8_t Credit_display_setting;
// 1 << (button number + 4) for each of the two sets, and the first two masks
// of each set as the player characters and the screens read them.
extern uint32_t Button_mask_A[5];
extern uint32_t Button_mask_B[5];
extern uint32_t Button_words[4];

// Returns only when the boot fails.
void Game_main();
// One main-loop step; the kit's exit request (always 0).
int Game_step();
void Mode_step();
// Decides the next mode and clears the world-running flag.
void Game_mode();
void Game_mode_init();
void World_reset();
// 0, or -1 when the frame service says the game must stop.
int System_init();
void Game_start_request();
void Debug_stats_draw();

// The kit's system start and finish calls, in the board's order.
void System_services_prepare();
void System_services_shutdown();

// Back to the state at program start (tests).
void Boot_reset();
