// Background layers, texture pages and their streaming. Filled by the
// background issue; until then nothing is drawn or streamed, and the loads
// succeed at once.
#pragma once
#include <cstdint>

// The boot's background data set-up and texture set-up: 255, 0 on failure.
uint8_t Bg_data_init();
uint8_t Bg_tex_init();
// Starts the first background animation load and the overwrite load (255, 0
// on failure); Bg_stream_step streams them while the background stream state
// (Loader_state) is not idle.
void Bg_anim_load_start();
uint8_t Bg_overwrite_load_start();
void Bg_stream_step();
// The two background overwrite requests to none.
void Bg_overwrite_requests_clear();
// Scroll positions 0 and the three layer records reset (every draw reset).
void Bg_reset();
// 255 switches the background off; another area sets it up and opens its page
// file: 255, or 0 when the partition load was stopped.
uint8_t Bg_area_set(uint8_t area);
// The frame's work in playing scenes: the three per-frame steps at its start,
// the two back layers and the front layer, and the texture updates after the
// flip; Bg_frame_stream runs in every scene.
void Bg_frame_steps();
void Bg_draw_back();
void Bg_draw_front();
void Bg_tex_updates();
void Bg_frame_stream();
