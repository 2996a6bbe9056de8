// The 44.1 kHz stereo mixer behind the output channels. Channels hand it
// blocks of frames placed on the output's frame grid; it sums them in time
// order and feeds the host back end. A frame is handed over once no channel
// can still add to it, that is once its time has passed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hh::audio {

constexpr int kMixerChannels = 3;

// Forgets every block; the next frame handed to the host is startFrame.
void mixerReset(uint64_t startFrame);
// Frames from startFrame on, interleaved stereo, volumes already applied
// (values beyond 16 bits are kept and clipped in the sum). startFrame must not
// lie before the frames handed over already; such frames are dropped.
void mixerSubmit(int channel, uint64_t startFrame, const int32_t* stereo, size_t frames);
// Mixes and hands over every frame before uptoFrame.
void mixerFlush(uint64_t uptoFrame);
// The same, up to the end of the last block any channel holds.
void mixerFlushAll();
// The next frame the host will receive.
uint64_t mixerPosition();

}  // namespace hh::audio
