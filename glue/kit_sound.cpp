// The kit's ADXT calls and the bridge from the game's sound numbers to the handheld's sound.
#include "glue/kit_sound.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/runtime.h"
#include "engine/sound/at3_music.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sound.h"
#include "frontend/profile.h"
#include "glue/shell_state.h"

namespace {

// Turns the game's sound file and effect numbers into sample or track names and starts them
// through a replaceable table of calls. A stream number picks music or a sample, and an effect
// number is shifted into the same name table. Both routes go through sound(), which fills empty
// entries with the engine's functions, so a replacement table sees the same requests. Some names
// have extra results, such as a token reward or a series of short replays that the end of frame
// continues through shared counters.
constexpr const char* kSite = "glue/glue";
constexpr int kJapanese = 6;
// Includes the terminating zero, and sizes the buffers derived from it below.
constexpr int kNameSize = 64;
constexpr const char* kShortLoopSample = "HELIN2_SHORT.wav";

// This is the table of calls, not the engine object gSound that the default functions use.
KitSound gSound_;
AdxtHandle gHandles[kAdxtHandles];
// Serves both as the count and as the index of the next free record.
int gHandlesTaken = 0;
// The effect a stream started, for ADXT_StopPlayback; nothing stores one.
int gStreamEffect = 0;

int engineStart(const char* name) { return gSound->startSfxByName(name); }
void engineStopByName(const char* pattern) { gSound->stopSfxByName(pattern); }
void engineStop(int handle) { gSound->stopSfx(handle); }
bool enginePlaying(int handle) { return gSound->isSfxPlaying(handle); }
bool engineHasSample(const char* name) {
  // Only receives the name that find writes; the caller wants just the yes or no.
  char found[kSampleNameSize];
  return gSound->getSampleTable().find(name, found, sizeof found);
}

// Each entry is filled on its own, so a test may replace one call and keep the engine's others.
KitSound withDefaults(KitSound s) {
  if (!s.startSfxByName) s.startSfxByName = engineStart;
  if (!s.stopSfxByName) s.stopSfxByName = engineStopByName;
  if (!s.stopSfx) s.stopSfx = engineStop;
  if (!s.hasSample) s.hasSample = engineHasSample;
  if (!s.setBackgroundMusic) s.setBackgroundMusic = setBackgroundMusic;
  if (!s.isSfxPlaying) s.isSfxPlaying = enginePlaying;
  return s;
}

// The defaults are filled in on first use. If setKitSound ran earlier, this pass changes nothing,
// because no entry is null any more.
const KitSound& sound() {
  static bool ready = false;
  if (!ready) {
    gSound_ = withDefaults(gSound_);
    ready = true;
  }
  return gSound_;
}

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // True only if both names ended together, so "HELIN2" does not equal "HELIN2.wav".
  return *a == *b;
}

// The name without its extension, at most 63 characters.
void baseName(char* out, const char* name) {
  std::snprintf(out, kNameSize, "%s", name);
  // Cuts at the last dot only: "HELIN2.wav" becomes "HELIN2", and a name without a dot stays
  // whole.
  if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

void giveTokenReward() {
  debugPrintf("I'll give you a few tokens.\n");
  gPlayerProfile.addTokens(4);
  // The tokens are added in every credit mode, the achievement only in mode 0.
  if (gPlayerProfile.getCreditMode() == 0) gPlayerProfile.setAchievemnt(6, 7);
}

}  // namespace

void setKitSound(const KitSound& s) { gSound_ = withDefaults(s); }
const KitSound& kitSound() { return sound(); }

void ADXT_Startup() {}
void ADXT_Shutdown() {}
void ADXT_SetErrorCallback(void (*)(void*, const char*), void*) {}

AdxtHandle* ADXT_CreateHandle(int, void*, int) {
  // Handles are given out in order, ids 0 and 1. Destroying one does not lower the count; only
  // resetKitSound does.
  if (gHandlesTaken >= kAdxtHandles) FATAL_ERROR(kSite, "Too many ADXT's");
  AdxtHandle* h = &gHandles[gHandlesTaken];
  h->id = gHandlesTaken++;
  return h;
}

void ADXT_DestroyHandle(AdxtHandle*) {}
void ADXT_SetOutputMode(AdxtHandle*, int) {}
void ADXT_SetVolume(AdxtHandle*, int) {}
void ADXT_SetPause() {}
int ADXT_GetPlayState(AdxtHandle*) { return 0; }

void ADXT_StopPlayback(AdxtHandle*) {
  if (gStreamEffect) sound().stopSfx(gStreamEffect);
}

void ADXT_PlayPartitionFile(AdxtHandle*, int, int file) {
  if (file < 0 || file >= kSoundFileCount) FATAL_ERROR(kSite, "ADXT_PlayPartitionFile - Bad file number %d", file);
  const char* name = kSoundFileTable[file];
  char base[kNameSize];
  baseName(base, name);
  // Files 0 to 17 are music: the table's extension is replaced by ".at3" and no effect is started.
  // File 18 is the first to be played as a sample.
  if (file < kMusicFileCount) {
    char track[kNameSize + 4];
    std::snprintf(track, sizeof track, "%s.at3", base);
    sound().setBackgroundMusic(track);
    // The selection music is the game's first synchronised point.
    if (file == 0) inputSyncBypass = 0;
    return;
  }
  char prefixed[kNameSize + 2];
  std::snprintf(prefixed, sizeof prefixed, "r_%s", base);
  // A sample with the "r_" prefix is preferred when the sample table has one. It is looked up
  // without the extension, whereas the fallback is the table's full name.
  const char* played = sound().hasSample(prefixed) ? prefixed : name;
  sound().startSfxByName(played);
  if (equalsNoCase(played, "B4VKZALL.wav")) giveTokenReward();
}

void playSoundEffectByIndex(int n) {
  if (n < 1 || n > kEffectCount) FATAL_ERROR(kSite, "playSoundEffectByIndex - Bad effect %d", n);
  // Effect 1 names entry 18, the first after the music, and effect 331 names entry 348, the last
  // of the table.
  const char* name = kSoundFileTable[kFirstEffectEntry + n];
  char base[kNameSize];
  baseName(base, name);
  // A new request for an effect restarts it.
  sound().stopSfxByName(base);
  sound().startSfxByName(name);
  if (equalsNoCase(name, "HELIN2.wav")) {
    // The long sample is replaced by eleven plays of the short one, which the
    // end of frame serves one after the other.
    shortLoopRepeats = kShortLoopReplays;
    shortLoopHandle = sound().startSfxByName(kShortLoopSample);
    sound().stopSfxByName(base);
  }
  // Starting the second of these samples ends the first, so the two do not sound together.
  if (equalsNoCase(base, "ALLOVER_GUN2")) sound().stopSfxByName("ALLOVER_GUN1");
  if (equalsNoCase(base, "B4VKZALL")) giveTokenReward();
}

bool languageIsNotJapanese() { return systemLanguage() != kJapanese; }

// Assigns a fresh table, so every replaced call goes back to the engine's. The short loop's
// counter and handle are not part of this reset.
void resetKitSound() {
  gHandlesTaken = 0;
  gStreamEffect = 0;
  gSound_ = withDefaults(KitSound{});
}
