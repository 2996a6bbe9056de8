#include "game/core/background.h"

// Filled by the background issue.
uint8_t Bg_data_init() { return 255; }
uint8_t Bg_tex_init() { return 255; }
void Bg_anim_load_start() {}
uint8_t Bg_overwrite_load_start() { return 255; }
void Bg_stream_step() {}
void Bg_overwrite_requests_clear() {}
void Bg_reset() {}
uint8_t Bg_area_set(uint8_t) { return 255; }
void Bg_frame_steps() {}
void Bg_draw_back() {}
void Bg_draw_front() {}
void Bg_tex_updates() {}
void Bg_frame_stream() {}
