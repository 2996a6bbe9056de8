// Sound requests. Filled by the sound requests issue; until then nothing is
// requested. The boot makes the two stream handles the requests play on.
#pragma once
#include <cstdint>

struct AdxtHandle;

// Music and voice.
extern AdxtHandle* Sound_streams[2];
// 1 when the board's configuration asks for sound in the attract demos.
extern uint8_t Demo_sound_flag;

void Sound_reset();
void Se_req(int16_t number, int16_t argument);
// Requests a with a chance of 1 in n (n at least 1), else b; the number
// requested.
uint16_t Se_req_rand(uint16_t a, uint16_t b, uint8_t n, int16_t argument);
// The requests' share of every vertical blank.
void Sound_vsync_step();
// The stream error callback the boot registers.
void Sound_stream_error(void* word, const char* message);
// The request slots and handles on the debug statistics page.
void Sound_debug_draw();
