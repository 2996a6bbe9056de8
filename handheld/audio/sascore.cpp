// The sound core's 32 voices: formats, loops, envelopes and the mix.
#include "handheld/audio/sascore.h"

#include <algorithm>

#include "handheld/audio/avmodule.h"
#include "handheld/memory/memory.h"

namespace hh::audio {
namespace {

// Plays sample data from arena memory and adds the voices into one clipped stereo grain. The
// setters check their arguments and store them in a single static Core, and a voice is silent
// until key on puts it in its attack phase. Each sceSasCore call mixes the voices that are not Off
// and keeps their position and envelope height, so the next grain carries on where this one
// stopped. sceSasInit must come first, and sceSasSetVoice before the format and loop calls,
// because it resets what they set.
constexpr int kFracBits = 12;  // pitch 0x1000 advances one frame

enum class Phase { Off, Attack, Decay, Sustain, Release };

struct Voice {
  uint32_t address = 0;
  int size = 0;
  int bits = 16;
  int channels = 1;
  int lengthBytes = 0;
  int loopMode = PSP_SAS_LOOP_MODE_OFF;
  int loopStartBytes = 0;
  int pitch = PSP_SAS_PITCH_BASE;
  int volumeLeft = 0;
  int volumeRight = 0;
  uint32_t attack = PSP_SAS_ENVELOPE_HEIGHT_MAX;
  uint32_t decay = 0;
  uint32_t sustain = 0;
  uint32_t release = PSP_SAS_ENVELOPE_HEIGHT_MAX;
  uint32_t sustainLevel = PSP_SAS_ENVELOPE_HEIGHT_MAX;
  Phase phase = Phase::Off;
  // Envelope height, 0 to 0x40000000. It is 64 bits wide so that adding or subtracting any 32-bit
  // rate cannot wrap before the clamp.
  int64_t height = 0;
  uint64_t position = 0;  // frames << kFracBits
};

struct Core {
  bool initialised = false;
  int grain = PSP_SAS_GRAIN_SAMPLES;
  int voiceCount = 0;
  Voice voices[PSP_SAS_VOICES_MAX];
};

Core& core() {
  static Core c;
  return c;
}

// The limit is the voice count given to sceSasInit, not 32: after an init with 8 voices, index 8
// is refused.
int checkVoice(int voice) {
  Core& c = core();
  if (!c.initialised) return kSasErrorNotInitialised;
  if (voice < 0 || voice >= c.voiceCount) return kSasErrorVoice;
  return 0;
}

// Moves the height by one frame and changes phase at most once. With an attack of 0x10000000 the
// height reaches the top on the fourth step, and decay starts on the fifth.
void stepEnvelope(Voice& v) {
  const int64_t top = PSP_SAS_ENVELOPE_HEIGHT_MAX;
  const int64_t level = v.sustainLevel;
  if (v.phase == Phase::Attack) {
    v.height = std::min<int64_t>(top, v.height + v.attack);
    if (v.height >= top) v.phase = Phase::Decay;
  } else if (v.phase == Phase::Decay) {
    // sceSasSetSL can raise the level above the height in mid-decay. Without this test the max
    // would lift the height to the level in one jump.
    if (v.height > level) v.height = std::max<int64_t>(level, v.height - v.decay);
    if (v.height <= level) v.phase = Phase::Sustain;
  } else if (v.phase == Phase::Sustain) {
    v.height = std::max<int64_t>(0, v.height - v.sustain);
    // A held voice ends here too: with a sustain level of 0 it goes Off one frame after decay
    // reaches 0, without a key off.
    if (v.height == 0) v.phase = Phase::Off;
  } else if (v.phase == Phase::Release) {
    v.height = std::max<int64_t>(0, v.height - v.release);
    if (v.height == 0) v.phase = Phase::Off;
  }
}

// Reads one sample scaled to the signed 16-bit range. Mono data ignores channel, so both sides get
// the same sample. The caller keeps frame below the voice's length.
int32_t fetch(const uint8_t* data, const Voice& v, uint64_t frame, int channel) {
  int ch = v.channels == 2 ? channel : 0;
  // Unsigned 8-bit data is centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  if (v.bits == 8) return (static_cast<int32_t>(data[frame * v.channels + ch]) - 128) * 256;
  const uint8_t* p = data + (frame * v.channels + ch) * 2;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Adds up to frames frames of one voice to sum and returns early when the voice ends, leaving the
// rest of the grain to the other voices.
void mixVoice(Voice& v, int32_t* sum, int frames) {
  int frameBytes = v.bits / 8 * v.channels;
  uint64_t length = static_cast<uint64_t>(v.lengthBytes / frameBytes);
  const uint8_t* data = static_cast<const uint8_t*>(hh::mem::ptr(v.address, static_cast<uint32_t>(v.lengthBytes)));
  // Less than one whole frame counts as no data: 3 bytes of 16-bit stereo give 3 / 4 = 0 frames.
  // Past this point length is at least 1.
  if (!data || length == 0) {
    v.phase = Phase::Off;
    return;
  }
  uint64_t loopStart = static_cast<uint64_t>(v.loopStartBytes / frameBytes);
  // A loop start at or beyond the end would make the span below zero or negative, so the whole
  // data loops instead.
  if (loopStart >= length) loopStart = 0;
  bool loops = v.loopMode == PSP_SAS_LOOP_MODE_ON;
  for (int f = 0; f < frames; ++f) {
    uint64_t frame = v.position >> kFracBits;
    if (frame >= length) {
      if (!loops) {
        v.phase = Phase::Off;
        v.height = 0;
        return;
      }
      uint64_t span = length - loopStart;
      // The overshoot survives the wrap: with length 100, loop start 40 and frame 103, this gives
      // 40 + 63 % 60 = 43.
      frame = loopStart + (frame - loopStart) % span;
      v.position = (frame << kFracBits) | (v.position & ((1u << kFracBits) - 1));
    }
    stepEnvelope(v);
    if (v.phase == Phase::Off) return;
    uint64_t next = frame + 1;
    // The last frame blends into the loop start, or into itself in a one-shot, so interpolation
    // does not read past the sound.
    if (next >= length) next = loops ? loopStart : frame;
    int64_t frac = static_cast<int64_t>(v.position & ((1u << kFracBits) - 1));
    for (int ch = 0; ch < 2; ++ch) {
      int64_t s0 = fetch(data, v, frame, ch);
      int64_t s1 = fetch(data, v, next, ch);
      // Linear interpolation: halfway (frac 0x800) between 100 and 200 gives 100 + (100 * 2048 >>
      // 12) = 150.
      int64_t s = s0 + (((s1 - s0) * frac) >> kFracBits);
      int64_t shaped = (s * v.height) >> 30;
      // Sums stay unclipped until every voice is in. Even 32 voices at full scale reach only about
      // 2^20, far inside 32 bits.
      sum[f * 2 + ch] += static_cast<int32_t>((shaped * (ch ? v.volumeRight : v.volumeLeft)) >> 12);
    }
    v.position += static_cast<uint64_t>(v.pitch);
  }
}

}  // namespace

int sasSetVoiceFormat(int voice, int bits, int channels, int lengthBytes) {
  if (int e = checkVoice(voice)) return e;
  Voice& v = core().voices[voice];
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2)) return kSasErrorFormat;
  // Staying within the size that sceSasSetVoice checked against the arena keeps mixVoice's reads
  // inside that range.
  if (lengthBytes < 0 || lengthBytes > v.size) return kSasErrorArgument;
  v.bits = bits;
  v.channels = channels;
  v.lengthBytes = lengthBytes;
  return 0;
}

int sasSetVoiceLoop(int voice, int loopMode, int loopStartBytes) {
  if (int e = checkVoice(voice)) return e;
  if (loopMode != PSP_SAS_LOOP_MODE_OFF && loopMode != PSP_SAS_LOOP_MODE_ON) return kSasErrorLoop;
  if (loopStartBytes < 0) return kSasErrorArgument;
  Voice& v = core().voices[voice];
  v.loopMode = loopMode;
  v.loopStartBytes = loopStartBytes;
  return 0;
}

// Wraps as mixVoice does, since after a grain the stored position may lie past the end until the
// next mix folds it back.
int sasGetVoicePosition(int voice) {
  if (int e = checkVoice(voice)) return e;
  const Voice& v = core().voices[voice];
  int frameBytes = v.bits / 8 * v.channels;
  uint64_t length = frameBytes > 0 ? static_cast<uint64_t>(v.lengthBytes / frameBytes) : 0;
  if (length == 0) return 0;
  uint64_t frame = v.position >> kFracBits;
  if (frame < length) return static_cast<int>(frame);
  if (v.loopMode != PSP_SAS_LOOP_MODE_ON) return static_cast<int>(length);
  uint64_t loopStart = static_cast<uint64_t>(v.loopStartBytes / frameBytes);
  if (loopStart >= length) loopStart = 0;
  return static_cast<int>(loopStart + (frame - loopStart) % (length - loopStart));
}

}  // namespace hh::audio

using namespace hh::audio;

int sceSasInit(int grainSamples, int maxVoices, int outputMode, int sampleRate) {
  if (!isAvModuleLoaded(PSP_AV_MODULE_SASCORE)) return kSasErrorModule;
  // The upper limit also bounds the sum array in sceSasCore, which holds PSP_SAS_GRAIN_MAX stereo
  // frames.
  if (grainSamples < 64 || grainSamples > PSP_SAS_GRAIN_MAX || grainSamples % 32) return kSasErrorArgument;
  if (maxVoices < 1 || maxVoices > PSP_SAS_VOICES_MAX) return kSasErrorArgument;
  if (outputMode != PSP_SAS_OUTPUTMODE_STEREO || sampleRate != 44100) return kSasErrorArgument;
  Core& c = core();
  for (Voice& v : c.voices) v = Voice{};
  c.grain = grainSamples;
  c.voiceCount = maxVoices;
  c.initialised = true;
  return 0;
}

int sceSasCore(int16_t* out) {
  Core& c = core();
  if (!c.initialised) return kSasErrorNotInitialised;
  if (!out) return kSasErrorArgument;
  // Only the grain's sums are read; zeroing all of them cost a 16 KB store a call.
  int32_t sum[PSP_SAS_GRAIN_MAX * 2];
  std::fill_n(sum, c.grain * 2, 0);
  for (int i = 0; i < c.voiceCount; ++i) {
    Voice& v = c.voices[i];
    if (v.phase != Phase::Off) mixVoice(v, sum, c.grain);
  }
  for (int i = 0; i < c.grain * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
  return 0;
}

int sceSasSetVoice(int voice, uint32_t address, int size, int loopMode) {
  if (int e = checkVoice(voice)) return e;
  // The sign is tested before the cast, which would turn a negative size into a huge unsigned one.
  if (size <= 0 || !hh::mem::contains(address, static_cast<uint32_t>(size))) return kSasErrorAddress;
  if (loopMode != PSP_SAS_LOOP_MODE_OFF && loopMode != PSP_SAS_LOOP_MODE_ON) return kSasErrorLoop;
  Voice& v = core().voices[voice];
  v.address = address;
  v.size = size;
  v.bits = 16;
  v.channels = 1;
  v.lengthBytes = size;
  v.loopMode = loopMode;
  v.loopStartBytes = 0;
  return 0;
}

int sceSasSetPitch(int voice, int pitch) {
  if (int e = checkVoice(voice)) return e;
  if (pitch < PSP_SAS_PITCH_MIN || pitch > PSP_SAS_PITCH_MAX) return kSasErrorPitch;
  core().voices[voice].pitch = pitch;
  return 0;
}

int sceSasSetVolume(int voice, int left, int right, int effectLeft, int effectRight) {
  if (int e = checkVoice(voice)) return e;
  for (int v : {left, right, effectLeft, effectRight})
    if (v < -PSP_SAS_VOLUME_MAX || v > PSP_SAS_VOLUME_MAX) return kSasErrorVolume;
  core().voices[voice].volumeLeft = left;
  core().voices[voice].volumeRight = right;
  return 0;
}

int sceSasSetADSR(int voice, int flags, uint32_t attack, uint32_t decay, uint32_t sustain, uint32_t release) {
  if (int e = checkVoice(voice)) return e;
  Voice& v = core().voices[voice];
  if (flags & PSP_SAS_ADSR_ATTACK) v.attack = attack;
  if (flags & PSP_SAS_ADSR_DECAY) v.decay = decay;
  if (flags & PSP_SAS_ADSR_SUSTAIN) v.sustain = sustain;
  if (flags & PSP_SAS_ADSR_RELEASE) v.release = release;
  return 0;
}

int sceSasSetSL(int voice, uint32_t level) {
  if (int e = checkVoice(voice)) return e;
  if (level > PSP_SAS_ENVELOPE_HEIGHT_MAX) return kSasErrorArgument;
  core().voices[voice].sustainLevel = level;
  return 0;
}

// Also restarts a voice that is still sounding, from frame 0 and height 0.
int sceSasSetKeyOn(int voice) {
  if (int e = checkVoice(voice)) return e;
  Voice& v = core().voices[voice];
  if (v.size <= 0) return kSasErrorNoData;
  v.position = 0;
  v.height = 0;
  v.phase = Phase::Attack;
  return 0;
}

int sceSasSetKeyOff(int voice) {
  if (int e = checkVoice(voice)) return e;
  Voice& v = core().voices[voice];
  // An ended voice stays Off; moving it to Release would clear its end flag although nothing
  // sounds.
  if (v.phase != Phase::Off) v.phase = Phase::Release;
  return 0;
}

uint32_t sceSasGetEndFlag() {
  Core& c = core();
  if (!c.initialised) return 0xFFFFFFFFu;
  uint32_t bits = 0;
  // Voices beyond the initialised count read as ended: after an init with 8 voices, bits 8 to 31
  // are always set.
  for (int i = 0; i < PSP_SAS_VOICES_MAX; ++i)
    if (i >= c.voiceCount || c.voices[i].phase == Phase::Off) bits |= 1u << i;
  return bits;
}
