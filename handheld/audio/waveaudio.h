// The handheld's wave-audio library: three output channels into one 44.1 kHz
// stereo mix. A blocking output waits until the channel has played what it
// took before, then takes the new buffer and returns; the buffer plays out on
// the virtual clock over 1,000,000 x samples / 44,100 us, so a writer that
// keeps the channel fed is paced at the output rate.
#pragma once
#include <cstdint>

#include "handheld/types.h"

constexpr int PSP_WAVE_AUDIO_CHANNELS = 3;
constexpr int PSP_WAVE_AUDIO_FORMAT_STEREO = 0;
constexpr int PSP_WAVE_AUDIO_FORMAT_MONO = 0x10;
constexpr int PSP_WAVE_AUDIO_VOLUME_MAX = 0x8000;  // 1.0; up to 0xFFFF amplifies
constexpr int PSP_WAVE_AUDIO_SAMPLE_MAX = 0xFFC0;  // frames per output

// (Re)initialises every channel: stereo, volume 0x8000 on both sides, no
// sample count set, nothing queued. The mix starts at the current virtual time.
int sceWaveInit();
// Mixes out whatever the channels still hold and resets them.
int sceWaveExit();
int sceWaveAudioSetFormat(int channel, int format);
// Channel volume, 0 to 0xFFFF, applied on top of each output's own volume.
int sceWaveAudioSetVolume(int channel, int left, int right);
// Frames taken by each output of the channel, 1 to PSP_WAVE_AUDIO_SAMPLE_MAX.
int sceWaveAudioSetSample(int channel, int samples);
// Frames the channel has taken but not yet played.
int sceWaveAudioGetRestSample(int channel);
// Outputs one buffer of the channel's sample count (signed 16-bit, interleaved
// when stereo) at volumes left and right (0 to 0xFFFF). Returns the count.
int sceWaveAudioWriteBlocking(int channel, int left, int right, const void* buffer);

namespace hh::audio {

constexpr int kErrorChannel = static_cast<int>(0x80260001u);
constexpr int kErrorFormat = static_cast<int>(0x80260002u);
constexpr int kErrorVolume = static_cast<int>(0x80260003u);
constexpr int kErrorSampleCount = static_cast<int>(0x80260004u);
constexpr int kErrorNotInitialised = static_cast<int>(0x80260005u);
constexpr int kErrorPointer = static_cast<int>(0x80260006u);

constexpr int kOutputRate = 44100;

// Frame k of the output begins at ceil(k * 10^6 / 44,100) us.
uint64_t frameAt(uint64_t micros);
uint64_t timeOfFrame(uint64_t frame);

}  // namespace hh::audio
