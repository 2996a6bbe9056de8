// The root task Head, whose step is the frame, the game's vertical-blank
// routine, the frame service of long waits, and the credit words.
#pragma once
#include <cstdint>

struct TASK;
struct SxaCoinInfo;

// +1 per frame; Head's work area counts the same frames.
extern uint16_t Frame_counter;
// Vertical blanks since Head last zeroed the counter (saturates at 255), and
// the re-entry guard (bit 7 inside Game_vsync).
extern uint8_t Vsync_counter;
extern uint8_t Vsync_guard;
// 255 once the credit hardware reported an error: the game stops.
extern uint32_t Coin_error;
// Two copies of the credit display value, and the coin record they come from.
extern uint32_t Credit_words[2];
extern SxaCoinInfo Coin_info;

// Head's work area.
struct HEAD_WORK {
  uint16_t frameCounter;
};

void Frame_task_init(TASK* task);
void Frame_task(TASK* task);
void Frame_draw();
void Game_vsync();
void Vsync_reset();
// Frame counter and Head's work-area counter back to 0 (stage start).
void Frame_count_reset();
// Keeps the kit alive in long waits: 0 when the game must stop, else 255.
uint8_t Frame_service();
uint8_t Credit_update();
uint8_t Coin_info_state();
uint8_t Coin_player_state();
uint8_t Pchr_ride_active(int n);
