// The handheld's sound core: 32 voices that play sample data straight out of
// memory, each with a pitch, a volume and an envelope, mixed one grain of
// stereo frames per sceSasCore call.
//
// A voice's data is an arena address (hh::mem) and a size. The core plays
// PCM: signed 16-bit little-endian or unsigned 8-bit (as WAV data holds them),
// mono or interleaved stereo; 16-bit mono unless hh::audio::sasSetVoiceFormat
// says otherwise. Loop mode 1 loops the whole data; sasSetVoiceLoop can turn a
// voice into a one-shot or loop it from a later point.
#pragma once
#include <cstdint>

#include "handheld/types.h"

constexpr int PSP_SAS_VOICES_MAX = 32;
constexpr int PSP_SAS_GRAIN_SAMPLES = 256;
constexpr int PSP_SAS_GRAIN_MAX = 2048;
constexpr int PSP_SAS_PITCH_BASE = 0x1000;  // 1.0
constexpr int PSP_SAS_PITCH_MIN = 0x0001;
constexpr int PSP_SAS_PITCH_MAX = 0x4000;
constexpr int PSP_SAS_VOLUME_MAX = 0x1000;  // 1.0
constexpr int PSP_SAS_LOOP_MODE_OFF = 0;
constexpr int PSP_SAS_LOOP_MODE_ON = 1;
constexpr int PSP_SAS_OUTPUTMODE_STEREO = 0;
constexpr uint32_t PSP_SAS_ENVELOPE_HEIGHT_MAX = 0x40000000;
// sceSasSetADSR flags: which of the four rates the call sets.
constexpr int PSP_SAS_ADSR_ATTACK = 1;
constexpr int PSP_SAS_ADSR_DECAY = 2;
constexpr int PSP_SAS_ADSR_SUSTAIN = 4;
constexpr int PSP_SAS_ADSR_RELEASE = 8;

// Every voice: no data, pitch 0x1000, volume 0, an envelope that rises at once
// to full height and falls at once on key off, ended. Needs the sound-core
// module (sceUtilityLoadAvModule(1)).
int sceSasInit(int grainSamples, int maxVoices, int outputMode, int sampleRate);
// Mixes one grain: grainSamples stereo frames of signed 16-bit into out.
int sceSasCore(int16_t* out);
int sceSasSetVoice(int voice, uint32_t address, int size, int loopMode);
int sceSasSetPitch(int voice, int pitch);
// Volumes -0x1000 to 0x1000; the effect sends are accepted and not mixed.
int sceSasSetVolume(int voice, int left, int right, int effectLeft, int effectRight);
// Envelope rates, in height units per frame; the height runs 0 to 0x40000000.
// Attack rises to the top, decay falls to the sustain level, sustain falls on
// towards 0 while the key is held, release falls to 0 after key off. A rate
// of 0 holds the height where it is.
int sceSasSetADSR(int voice, int flags, uint32_t attack, uint32_t decay, uint32_t sustain, uint32_t release);
int sceSasSetSL(int voice, uint32_t level);
int sceSasSetKeyOn(int voice);
int sceSasSetKeyOff(int voice);
// One bit per voice, set while the voice is not sounding (all of them before
// sceSasInit).
uint32_t sceSasGetEndFlag();

namespace hh::audio {

constexpr int kSasErrorNotInitialised = static_cast<int>(0x80420001u);
constexpr int kSasErrorModule = static_cast<int>(0x80420002u);
constexpr int kSasErrorArgument = static_cast<int>(0x80420003u);
constexpr int kSasErrorVoice = static_cast<int>(0x80420010u);
constexpr int kSasErrorAddress = static_cast<int>(0x80420011u);
constexpr int kSasErrorPitch = static_cast<int>(0x80420012u);
constexpr int kSasErrorVolume = static_cast<int>(0x80420013u);
constexpr int kSasErrorFormat = static_cast<int>(0x80420014u);
constexpr int kSasErrorLoop = static_cast<int>(0x80420015u);
constexpr int kSasErrorNoData = static_cast<int>(0x80420016u);

// What the data of a voice holds: bits 8 or 16, channels 1 or 2, and how many
// of its bytes are sound (at most the size given to sceSasSetVoice; the rest
// is never played). Lasts until the next sceSasSetVoice.
int sasSetVoiceFormat(int voice, int bits, int channels, int lengthBytes);
// How the voice loops: loop mode 0 ends at the end of the sound (raising its
// end flag), 1 goes on from loopStartBytes. Lasts until the next
// sceSasSetVoice, which loops the whole data or not by its loop mode.
int sasSetVoiceLoop(int voice, int loopMode, int loopStartBytes);
// The frame of the voice's data it plays next: wrapped into its loop, the
// length once a one-shot has played out, 0 before any data.
int sasGetVoicePosition(int voice);

}  // namespace hh::audio
