// Sound requests: every sound of the game is asked for by number (1-331)
// and routed by its Se_Table row: voices to the voice stream, effects to the
// port's effect bridge; music by track (1-19) to the music stream. A number
// starts at most once per vertical blank (a list of 32 that each blank
// empties), and each blank runs the music fade. Stream volumes, fades and
// the pause change nothing that is heard on this platform.
#pragma once
#include <cstdint>

#include "game/data/sound_data.h"

struct AdxtHandle;

// Music and voice.
extern AdxtHandle* Sound_streams[2];
// 1 when the board's configuration asks for sound in the attract demos.
extern uint8_t Demo_sound_flag;
// The rows in force (the sound test edits them), copied by Snd_init.
extern uint8_t Se_Table[kSeRows][kSeRowSize];
// The sound set whose remap list applies above 161 (0: none).
extern uint8_t Se_set;

// The stream state, in tenths of a decibel.
struct STREAM_STATE {
  int32_t baseVolume;
  int32_t musicVolume;
  int32_t voiceVolume;
  uint8_t fading;
  int32_t fadeStep;
  uint8_t paused;
  // The music stream's read size in sectors (1-512; the debug page sets it).
  int32_t readSectors;
  int32_t playStates[2];
};
extern STREAM_STATE Stream_state;

// 255 for a voice and for an effect handed to the bridge, 0 when nothing
// started.
uint8_t Se_req(int16_t number, int16_t argument);
// Requests a with a chance of 1 in n, else b; the number requested, or
// 0xFFFF when nothing started. n = 0 requests a.
uint16_t Se_req_rand(uint16_t a, uint16_t b, uint8_t n, int16_t argument);
uint8_t Se_stop(int16_t number);
// The board driver's sequences halted (without effect here).
void Se_stop_all();
// The sound test's bank choice before a sound plays (nothing to load here).
void Se_bank_hook(uint8_t bank);
void Bgm_play(int16_t track);
void Bgm_stop();
void Bgm_fade(int32_t step);
uint8_t Bgm_fading();
void Bgm_set_volume(int32_t level);
void Bgm_pause(int32_t value);
// Each vertical blank.
void Snd_vsync();
void Snd_init();
void Snd_reset();
void Stream_init();
void Stream_reset();
void Stream_release();
// The stream error callback the boot registers (the kit never calls it).
void Sound_stream_error(void* word, const char* message);
// The request slots and handles on the debug statistics page.
void Sound_debug_draw();
// The stream file of a voice and of a music track (-1 for none).
int Voice_file(int voice);
int Music_file(int track);

// Back to the state at program start (tests).
void Sound_state_reset();
