// The credit services: how many credits each player has, whether a game can
// start, the credit line at the bottom of the screen, the credit captions'
// switch, and the few static board settings read with them (the display
// switches, the stage time presets, the board flag that allows the debug
// flags).
//
// A credit record is four bytes, written each vertical blank (Credit_words):
// player 1's credits (or both players' when credits are shared) in packed
// decimal, player 2's, then each player's coin byte (coins inserted in the
// low nibble, coins per credit in the high nibble).
#pragma once
#include <cstdint>

// 255 from power-on: selects the credit record and allows the debug flags.
extern uint8_t Board_flag;
// The board flag as the last world rebuild found it; the debug keys act only
// while it is set.
extern uint8_t Debug_allowed;

uint16_t Credit_get(int n);
uint16_t Credit_bytes_get();
// 6 free play; with the coin record's per-side byte the per-player code; else
// 5 with the credit byte, 4 with credits counted, 0 without.
uint8_t Credit_state();
uint8_t Credit_state_get(int n);
// The credit line(s) at the positions (text-layer indexes).
void Credit_show(uint16_t position1, uint16_t position2, uint16_t shared, uint16_t attribute);
// "CREDIT(S)" and the count of record bytes {credits, -, coin byte}.
void Credit_line_print(const uint8_t* credit, uint16_t position, uint16_t attribute);
uint8_t Credit_show_enabled();
uint8_t Credit_caption_enabled();
// The stage time preset (packed decimal seconds) of the time setting.
uint8_t Time_preset_get();
// At every world rebuild: the debug keys allowed by the board flag, and the
// debug flags cleared when it is 0.
void Debug_flags_sync();

// The system task's credit caption flag.
void Credit_caption_on();
void Credit_caption_off();
uint8_t Credit_caption_shown();

// Back to the state at program start (tests).
void Credit_reset();
