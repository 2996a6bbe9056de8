// Sound requests by number, routed by their Se_Table rows to voices, effects and music.
#include "game/core/sound.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/core/boot.h"
#include "game/core/input.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "glue/kit_misc.h"
#include "glue/kit_sound.h"

// Routes numbered sound requests to the kit and keeps two streams, music in slot 0 and voice in
// slot 1. A request passes the demo gate, the remap and the once-per-blank list before its table
// row picks the voice stream or the effect bridge; music goes to its stream by track. Snd_init has
// to fill the table and Stream_init the handles before requests can be served. Snd_vsync then
// empties the list and moves the fade held in Stream_state.
AdxtHandle* Sound_streams[2] = {nullptr, nullptr};
uint8_t Demo_sound_flag = 0;
uint8_t Se_Table[kSeRows][kSeRowSize];
uint8_t Se_set = 0;
STREAM_STATE Stream_state{0, 0, -50, 0, 0, 0, 256, {0, 0}};

namespace {

constexpr int kBlankSlots = 32;
constexpr uint16_t kFreeSlot = 0xFFFF;
constexpr int kBoardHandles = 8;
constexpr int kFirstVoiceFile = 18;
constexpr int kSoundPartition = 3;
// In tenths of a decibel, so -99.9 dB; a fade-out that passes this level stops the music.
constexpr int32_t kQuietest = -999;
constexpr int32_t kVoiceStart = -50;
constexpr uint32_t kBgmOff = 1u << 12;
// Stream file by music track; track 19 repeats file 16.
constexpr int kMusicMap[20] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 16};

enum { kMusic = 0, kVoice = 1 };

uint16_t gBlankList[kBlankSlots];
// One past the highest slot filled since the last emptying. Se_stop frees slots without lowering
// it, so there can be holes below it.
int gBlankUsed = 0;

void blankListEmpty() {
  for (uint16_t& slot : gBlankList) slot = kFreeSlot;
  gBlankUsed = 0;
}

// A number starts once per vertical blank: false when it already did, or
// when the list is used up.
bool blankListOffer(uint16_t n) {
  for (int i = 0; i < gBlankUsed; ++i)
    if (gBlankList[i] == n) return false;
  if (gBlankUsed >= kBlankSlots) return false;
  // The first free slot is taken, so a hole left by Se_stop is refilled before the list grows.
  for (int i = 0; i < kBlankSlots; ++i) {
    if (gBlankList[i] != kFreeSlot) continue;
    gBlankList[i] = n;
    if (gBlankUsed < i + 1) gBlankUsed = i + 1;
    return true;
  }
  return false;
}

void boardHandlesHalt() {
  for (int h = 0; h < kBoardHandles; ++h) {
    sndVoiceStop(h);
    sndVoiceHalt(h);
    sndSeqHalt(h);
  }
}

bool waitingForStart() { return Frame_play_phase == 1; }

}  // namespace

// Voice 0 is file 18 and voice 5 is file 23.
int Voice_file(int voice) { return voice >= 0 && voice < kVoiceCount ? kFirstVoiceFile + voice : -1; }
// Track 0 is refused here; its entry in the map just keeps the tracks aligned with their indexes.
int Music_file(int track) { return track >= 1 && track < 20 ? kMusicMap[track] : -1; }

uint8_t Se_req(int16_t number, int16_t) {
  // With free play on, the start phase stays silent unless Demo_sound_flag is set.
  if (waitingForStart() && Free_play && !Demo_sound_flag) return 0;
  if (number < 1 || number > kSeLast) return 0;
  uint16_t n = static_cast<uint16_t>(number);
  // Remapped before the list is consulted, so two requests that end on the same number count as
  // one.
  if (n >= kSeRemapFirst) n = Se_remap(Se_set, n);
  // The slot is taken before the row is read, so even a number of kind none uses one up until the
  // next blank.
  if (!blankListOffer(n)) return 0;
  const uint8_t* row = Se_Table[n];
  switch (row[SeRow::kKind]) {
    case kSeKindNone: return 0;
    case kSeKindVoice: {
      // The table's check keeps a voice's number in the map.
      const int file = Voice_file(static_cast<int8_t>(row[SeRow::kNumber]));
      if (file < 0) return 0;
      ADXT_SetVolume(Sound_streams[kVoice], Stream_state.voiceVolume);
      ADXT_PlayPartitionFile(Sound_streams[kVoice], kSoundPartition, file);
      Stream_state.voiceVolume = static_cast<int8_t>(row[SeRow::kVolume]) - 50;
      return 255;
    }
    // Every remaining kind goes to the bridge under its table number, after the remap, not under
    // the row's own number byte.
    default: playSoundEffectByIndex(n); return 255;
  }
}

// The zero test comes first, so no remainder by zero is ever taken. With n = 4, a is requested
// when the draw leaves remainder 0 and b for remainders 1 to 3. The number returned is the one
// asked for, before any remap.
uint16_t Se_req_rand(uint16_t a, uint16_t b, uint8_t n, int16_t argument) {
  // A chance of 1 in 0 has no meaning; it plays the first number.
  const uint16_t number = n == 0 || Rand_get() % n == 0 ? a : b;
  return Se_req(static_cast<int16_t>(number), argument) ? number : 0xFFFF;
}

uint8_t Se_stop(int16_t number) {
  // A freed slot lets the number start again before the next blank.
  for (uint16_t& slot : gBlankList)
    if (slot == static_cast<uint16_t>(number)) slot = kFreeSlot;
  // Effects are left to play out. All voices share one stream, so stopping a voice number ends
  // whichever voice that stream is playing.
  if (number < 1 || number > kSeLast || Se_Table[number][SeRow::kKind] != kSeKindVoice) return 0;
  ADXT_StopPlayback(Sound_streams[kVoice]);
  return 255;
}

void Se_stop_all() {
  for (int h = 0; h < kBoardHandles; ++h) sndSeqStop(h);
}

// On the board the sound test loaded the effect bank first; every effect is a
// named sample here.
void Se_bank_hook(uint8_t) {}

void Bgm_play(int16_t track) {
  if (track == 0) return Bgm_stop();
  const int file = Music_file(track);
  // An unknown track leaves the present music running; track 0 is the one that stops it.
  if (file < 0 || waitingForStart()) return;
  // A fade still under way is dropped and the level put back to base, or the new track would start
  // at the faded level and go on fading.
  Stream_state.fading = 0;
  Stream_state.musicVolume = Stream_state.baseVolume;
  Bgm_set_volume(Stream_state.musicVolume);
  ADXT_PlayPartitionFile(Sound_streams[kMusic], kSoundPartition, file);
}

void Bgm_stop() { ADXT_StopPlayback(Sound_streams[kMusic]); }

void Bgm_fade(int32_t step) {
  // A zero step would mark a fade that never moves; ignoring it also leaves a running fade as it
  // is.
  if (step == 0) return;
  Stream_state.fading = 1;
  Stream_state.fadeStep = step;
}

uint8_t Bgm_fading() { return Stream_state.fading; }

void Bgm_set_volume(int32_t level) {
  if (level < kQuietest) level = kQuietest;
  if (level > 0) level = 0;
  ADXT_SetVolume(Sound_streams[kMusic], level);
}

void Bgm_pause(int32_t value) {
  // A negative value toggles the pause; 0 and above are stored as given.
  Stream_state.paused = value < 0 ? static_cast<uint8_t>(!Stream_state.paused) : static_cast<uint8_t>(value);
  ADXT_SetPause();
}

void Snd_vsync() {
  blankListEmpty();
  // Repeated at each blank, so music started while the flag is set lasts no longer than the next
  // one.
  if (Debug_flags & kBgmOff) Bgm_stop();
  for (int s = 0; s < 2; ++s) Stream_state.playStates[s] = Sound_streams[s] ? ADXT_GetPlayState(Sound_streams[s]) : 0;
  STREAM_STATE& st = Stream_state;
  if (!st.fading) return;
  if (st.fadeStep == 0) {
    st.fading = 0;
    return;
  }
  st.musicVolume += st.fadeStep;
  // A rising fade ends at the base level. A falling one ends below -999: from 0 with a step of -30
  // it reaches -990 after 33 blanks, and the 34th gives -1020, which stops the stream and pins the
  // level at -999.
  if (st.fadeStep > 0 && st.musicVolume >= st.baseVolume) {
    st.musicVolume = st.baseVolume;
    st.fading = 0;
  } else if (st.fadeStep < 0 && st.musicVolume < kQuietest) {
    Bgm_stop();
    st.musicVolume = kQuietest;
    st.fading = 0;
  }
  Bgm_set_volume(st.musicVolume);
}

void Snd_init() {
  Se_set = 0;
  blankListEmpty();
  // Overwrites the rows in force, so edits made by the sound test are lost here.
  Se_table_copy(&Se_Table[0][0]);
  sndResetDriver(0, 0);
  sndSetDriverMode(2);
  for (int h = 0; h < kBoardHandles; ++h) sndVoiceSetVolume(h, 0, 0);
  boardHandlesHalt();
  uint8_t config[5];
  sxaGetSystemConfig(config);
  sndSetOutputMode(config[3]);
  sndSetOutputLevel(config[4]);
}

void Snd_reset() { boardHandlesHalt(); }

void Stream_init() {
  STREAM_STATE& st = Stream_state;
  st.baseVolume = 0;
  for (int s = 0; s < 2; ++s) {
    Sound_streams[s] = ADXT_CreateHandle(2, nullptr, 0);
    if (!Sound_streams[s]) Game_fatal("Stream_init - the kit gave no stream handle");
    ADXT_SetVolume(Sound_streams[s], s == kMusic ? 0 : kVoiceStart);
  }
  ADXT_SetOutputMode(Sound_streams[kMusic], 2);
  ADXT_SetOutputMode(Sound_streams[kVoice], 1);
  st.musicVolume = 0;
  st.voiceVolume = kVoiceStart;
  st.paused = st.fading = 0;
}

// The levels in the state are restored even when a handle is missing. The pause flag is left as it
// was.
void Stream_reset() {
  STREAM_STATE& st = Stream_state;
  st.fading = 0;
  st.musicVolume = st.baseVolume;
  st.voiceVolume = kVoiceStart;
  const int32_t volumes[2] = {st.musicVolume, st.voiceVolume};
  for (int s = 0; s < 2; ++s) {
    if (!Sound_streams[s]) continue;
    ADXT_StopPlayback(Sound_streams[s]);
    ADXT_SetVolume(Sound_streams[s], volumes[s]);
  }
}

void Stream_release() {
  for (AdxtHandle*& handle : Sound_streams) {
    if (handle) ADXT_DestroyHandle(handle);
    // A null handle makes a second release do nothing, and Snd_vsync then reports play state 0 for
    // the stream.
    handle = nullptr;
  }
}

void Sound_stream_error(void*, const char* message) { logPrintf("ADXT error : %s\n", message ? message : ""); }

void Sound_debug_draw() {
  int shown = 0;
  for (int i = 0; i < kBlankSlots && shown < 16; ++i) {
    const uint16_t n = gBlankList[i];
    if (n == kFreeSlot) continue;
    // A number past the table is shown with row 0, so the lookup stays in range.
    const uint8_t* row = Se_Table[n < kSeRows ? n : 0];
    njPrintDebugText(20u << 16 | static_cast<uint32_t>(9 + shown++), "%4x%2x%2x%2x%2x", n, row[SeRow::kBank],
                     row[SeRow::kNumber], row[SeRow::kKind], row[SeRow::kVolume]);
  }
  for (int h = 0; h < kBoardHandles; ++h) {
    njPrintDebugText(32u << 16 | static_cast<uint32_t>(9 + h), "%4x", sndVoiceGetStatus(h));
    njPrintDebugText(32u << 16 | static_cast<uint32_t>(17 + h), "%4x", sndSeqGetStatus(h));
  }
  njPrintDebugText(18u << 16 | 23, "ADX %d %d %d", Stream_state.playStates[0], Stream_state.playStates[1], gBlankUsed);
  njPrintDebugText(0u << 16 | 24, "MIDISEQ %x %x %x %x %x %x", sndSeqGetStatus(0), sndSeqGetPlayTime(0), 0, 0, 0, 0);
}

void Sound_state_reset() {
  // The handles are forgotten, not destroyed; live ones need Stream_release first.
  Sound_streams[0] = Sound_streams[1] = nullptr;
  std::memset(Se_Table, 0, sizeof Se_Table);
  Se_set = 0;
  Stream_state = STREAM_STATE{0, 0, kVoiceStart, 0, 0, 0, 256, {0, 0}};
  blankListEmpty();
}
