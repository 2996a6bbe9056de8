// What the system task and the stage flow call of the text layer, the screen
// transitions and credit display, the debug pages and pads, and the sound
// requests. The text layer issue builds them; until it lands these stand in:
// the clears write the cells, the printers print nothing, the credit answers
// come from the kit's coin record, the wipes are not built (null: the flow
// goes on as when a wipe cannot be made) and the sound requests do nothing.
#pragma once
#include <cstdint>

#include "game/core/sound.h"
#include "game/core/task.h"

// ---- text layer ----
using FixWriter = uint16_t (*)(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c);
uint16_t Fix_fill(uint16_t index, uint16_t value, int columns, int rows);
uint16_t Fix_put_block(uint16_t index, uint16_t first, int columns, int rows);
uint16_t Fix_print_hex(const uint8_t* data, uint16_t index, uint16_t attribute, int n);
uint16_t Fix_print_fn(const char* text, FixWriter writer, uint16_t index, uint16_t attribute);
uint16_t Fix_put_sjis(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c);
// Rows 1-30 transparent, rows 0 and 31 opaque black; the caption-shown byte
// cleared.
void Fix_clear();
void Fix_fill_black();

// ---- credit display ----
uint16_t Credit_bytes_get();
uint8_t Credit_state();
uint8_t Credit_state_get(int n);
void Credit_show(uint16_t position1, uint16_t position2, uint16_t shared, uint16_t attribute);
uint8_t Credit_show_enabled();
uint8_t Credit_caption_enabled();
uint8_t Time_preset_get();
void Credit_caption_on();
void Credit_caption_off();
uint8_t Credit_caption_shown();

// ---- transitions ----
constexpr TaskFn WIPE_L_SET_TASK = nullptr;
constexpr TaskFn WIPE_L_CLR_TASK = nullptr;
constexpr TaskFn WIPE_R_SET_TASK = nullptr;
constexpr TaskFn WIPE_R_CLR_TASK = nullptr;
constexpr TaskFn ROUND_WIPE_IN_TASK = nullptr;
constexpr TaskFn ROUND_WIPE_OUT_TASK = nullptr;

// ---- debug pause and pads ----
void Debug_pause_allow();
void Debug_pause_forbid();
void Player_pad_clear();
void Player_pad_update();

// ---- sound requests ----
uint8_t Se_stop(int16_t number);
void Bgm_play(int16_t track);
void Bgm_stop();
void Bgm_fade(int32_t step);
void Snd_reset();
void Stream_reset();
