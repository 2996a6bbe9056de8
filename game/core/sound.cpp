#include "game/core/sound.h"

AdxtHandle* Sound_streams[2] = {nullptr, nullptr};
uint8_t Demo_sound_flag = 0;

// Filled by the sound requests issue.
void Sound_reset() {}
void Se_req(int16_t, int16_t) {}
void Sound_vsync_step() {}
void Sound_stream_error(void*, const char*) {}
void Sound_debug_draw() {}
