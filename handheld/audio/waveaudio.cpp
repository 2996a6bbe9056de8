// The wave-audio library's three output channels.
#include "handheld/audio/waveaudio.h"

#include <vector>

#include "handheld/audio/mixer.h"
#include "handheld/kernel/session.h"

namespace hh::audio {
namespace {

// Places each channel's buffers one after another on the 44.1 kHz frame grid and passes them to
// the mixer with their volumes applied. The setters keep format, volumes and sample count in one
// static state that the writes read, so sceWaveInit and a sample count must come before the first
// write. A write sleeps until the channel's endFrame is due, has the mixer hand over the frames
// already past, submits the scaled buffer and moves endFrame on by its length.
struct Channel {
  int format = PSP_WAVE_AUDIO_FORMAT_STEREO;
  int volumeLeft = PSP_WAVE_AUDIO_VOLUME_MAX;
  int volumeRight = PSP_WAVE_AUDIO_VOLUME_MAX;
  int samples = 0;
  uint64_t endFrame = 0;  // the frame after the last one taken
};

struct WaveState {
  bool initialised = false;
  Channel channels[PSP_WAVE_AUDIO_CHANNELS];
  // Scratch for one write's scaled frames, kept here so its storage is reused from call to call.
  std::vector<int32_t> scaled;
};

WaveState& state() {
  static WaveState s;
  return s;
}

uint64_t nowMicros() { return hh::kernel::inSession() ? hh::kernel::now() : 0; }

bool validChannel(int channel) { return channel >= 0 && channel < PSP_WAVE_AUDIO_CHANNELS; }

bool validVolume(int v) { return v >= 0 && v <= 0xFFFF; }

// Both volumes are 0x8000 = 1.0; their product keeps 30 fractional bits.
int32_t scale(int16_t sample, int volume, int channelVolume) {
  // The product needs 64 bits. Two volumes of 0x8000 return the sample unchanged, and two of
  // 0xFFFF make it nearly four times as large, which still fits the 32-bit result.
  int64_t v = static_cast<int64_t>(sample) * volume * channelVolume;
  return static_cast<int32_t>(v >> 30);
}

}  // namespace

// Rounds down while timeOfFrame rounds up, so a frame survives the round trip: frame 1 begins at
// 23 us, and frameAt(23) is 1 while frameAt(22) is 0. A thread woken at timeOfFrame(k) therefore
// sees frame k as reached.
uint64_t frameAt(uint64_t micros) { return micros * kOutputRate / 1000000; }

uint64_t timeOfFrame(uint64_t frame) { return (frame * 1000000 + kOutputRate - 1) / kOutputRate; }

}  // namespace hh::audio

using namespace hh::audio;

int sceWaveInit() {
  WaveState& s = state();
  for (Channel& c : s.channels) c = Channel{};
  uint64_t start = frameAt(nowMicros());
  // With endFrame at the current frame, the first write finds nothing to wait for.
  for (Channel& c : s.channels) c.endFrame = start;
  mixerReset(start);
  s.initialised = true;
  return 0;
}

int sceWaveExit() {
  WaveState& s = state();
  if (!s.initialised) return kErrorNotInitialised;
  mixerFlushAll();
  for (Channel& c : s.channels) c = Channel{};
  s.initialised = false;
  return 0;
}

int sceWaveAudioSetFormat(int channel, int format) {
  WaveState& s = state();
  if (!s.initialised) return kErrorNotInitialised;
  if (!validChannel(channel)) return kErrorChannel;
  if (format != PSP_WAVE_AUDIO_FORMAT_STEREO && format != PSP_WAVE_AUDIO_FORMAT_MONO) return kErrorFormat;
  s.channels[channel].format = format;
  return 0;
}

int sceWaveAudioSetVolume(int channel, int left, int right) {
  WaveState& s = state();
  if (!s.initialised) return kErrorNotInitialised;
  if (!validChannel(channel)) return kErrorChannel;
  if (!validVolume(left) || !validVolume(right)) return kErrorVolume;
  s.channels[channel].volumeLeft = left;
  s.channels[channel].volumeRight = right;
  return 0;
}

int sceWaveAudioSetSample(int channel, int samples) {
  WaveState& s = state();
  if (!s.initialised) return kErrorNotInitialised;
  if (!validChannel(channel)) return kErrorChannel;
  if (samples < 1 || samples > PSP_WAVE_AUDIO_SAMPLE_MAX) return kErrorSampleCount;
  s.channels[channel].samples = samples;
  return 0;
}

int sceWaveAudioGetRestSample(int channel) {
  WaveState& s = state();
  if (!s.initialised) return kErrorNotInitialised;
  if (!validChannel(channel)) return kErrorChannel;
  uint64_t now = frameAt(nowMicros());
  const Channel& c = s.channels[channel];
  return c.endFrame > now ? static_cast<int>(c.endFrame - now) : 0;
}

int sceWaveAudioWriteBlocking(int channel, int left, int right, const void* buffer) {
  WaveState& s = state();
  if (!s.initialised) return kErrorNotInitialised;
  if (!validChannel(channel)) return kErrorChannel;
  if (!validVolume(left) || !validVolume(right)) return kErrorVolume;
  if (!buffer) return kErrorPointer;
  if (s.channels[channel].samples < 1) return kErrorSampleCount;

  // The channel takes a new buffer once the one before has played out.
  if (hh::kernel::onHandheldThread()) {
    uint64_t due = timeOfFrame(s.channels[channel].endFrame);
    // Callers off a handheld thread do not wait; their buffers queue up behind endFrame.
    if (due > hh::kernel::now()) hh::kernel::sleepUntil(due);
  }
  // Other threads may have changed the channel while this one slept.
  Channel& c = s.channels[channel];
  // An exit and a new init during the sleep leave the channel initialised but with samples back at
  // 0, so both are tested.
  if (!s.initialised || c.samples < 1) return kErrorNotInitialised;
  uint64_t now = frameAt(nowMicros());
  mixerFlush(now);
  // A channel kept fed continues at endFrame without a gap. A late one starts now: endFrame 1000
  // at frame 1200 gives 1200, which is not before the frames just flushed.
  uint64_t start = c.endFrame > now ? c.endFrame : now;

  const int16_t* in = static_cast<const int16_t*>(buffer);
  size_t frames = static_cast<size_t>(c.samples);
  s.scaled.resize(frames * 2);
  bool mono = c.format == PSP_WAVE_AUDIO_FORMAT_MONO;
  for (size_t i = 0; i < frames; ++i) {
    int16_t l = mono ? in[i] : in[i * 2];
    int16_t r = mono ? in[i] : in[i * 2 + 1];
    s.scaled[i * 2] = scale(l, left, c.volumeLeft);
    s.scaled[i * 2 + 1] = scale(r, right, c.volumeRight);
  }
  mixerSubmit(channel, start, s.scaled.data(), frames);
  c.endFrame = start + frames;
  return c.samples;
}
