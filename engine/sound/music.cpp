// Dynamic music: the music sets' levels, their transition points and the ambience track.
#include "engine/sound/music.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/platform/debug.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"

namespace {

// Plays a set's level track and ambience as streamed effects through gSound, and moves between
// levels at marked positions. setMusicSet selects the set by index, and setIntensity then starts a
// track at once if none is playing, or stores the request as state 1. The playing stream answers
// that request through setupTransition, which shortens its sample, names the follower and enters
// state 2 until disarmTransition returns to idle. savePositions and resume bridge an interruption,
// but resume relies on level and ambienceHandle, which stop clears.
constexpr const char* kSite = "engine/sound/music";
// Room for a set name of 63 characters and the numbers; a result too long for
// a sample name is simply not in the table.
constexpr size_t kNameBuffer = 128;

// Built before any other use and never destroyed, as the sound objects are.
union MusicStorage {
  // The zeroed bytes are the member made here; the CDynamicMusic is constructed over them by the
  // placement new below.
  constexpr MusicStorage() : bytes{} {}
  ~MusicStorage() {}
  unsigned char bytes[sizeof(CDynamicMusic)];
  CDynamicMusic music;
};
MusicStorage gStorage;
// The comma expression runs the constructor during static initialization and yields true; the flag
// itself carries no information.
const bool gBuilt = (new (&gStorage.music) CDynamicMusic(), true);

// Appends a copy and turns a failed allocation into a fatal error that names the caller.
template <typename V, typename T>
void grow(V& v, const T& item, const char* what) {
  try {
    v.push_back(item);
  } catch (const std::bad_alloc&) {
    FATAL_ERROR(kSite, "%s - out of memory", what);
  }
}

}  // namespace

CDynamicMusic& dynamicMusic() { return gStorage.music; }

// Keeps the list sorted, which setupTransition needs because it takes the first entry beyond the
// play position. Adding 200 to 100, 200, 300 inserts it at index 2.
void CDynamicMusic::STrack::addTransition(const MusicTransition& t) {
  auto at = transitions.begin();
  while (at != transitions.end() && at->position <= t.position) ++at;
  try {
    transitions.insert(at, t);
  } catch (const std::bad_alloc&) {
    FATAL_ERROR(kSite, "CDynamicMusic::STrack::addTransition - out of memory");
  }
}

void CDynamicMusic::SMusicSet::addTrack(const STrack& track) {
  grow(tracks, track, "CDynamicMusic::SMusicSet::addTrack");
}

void createMusicSet(const CDynamicMusic::SMusicSet& set) { grow(dynamicMusic().sets, set, "createMusicSet"); }

void destroyMusicSets() {
  // Swapping with an empty temporary frees the vector's storage too, which clear() need not do.
  std::vector<CDynamicMusic::SMusicSet>().swap(dynamicMusic().sets);
  // The index named a set that is gone.
  dynamicMusic().currentSet = -1;
}

CDynamicMusic::CDynamicMusic()
    : state(0),
      trackHandle(0),
      ambienceHandle(0),
      channel(0),
      ambiencePosition(0),
      trackPosition(0),
      level(0),
      requestedLevel(-1),
      locked(0),
      currentSet(-1) {}

// Stops the effects first, while their handles are still known. The output channel is kept.
void CDynamicMusic::reset() {
  stop();
  currentSet = -1;
  destroyMusicSets();
  state = 0;
  ambiencePosition = trackPosition = 0;
  requestedLevel = -1;
  locked = 0;
  level = 0;
}

// Only forgets the handles and never calls gSound, so it works without a sound system; unlike
// reset it also clears the channel.
void CDynamicMusic::resetForTests() {
  sets.clear();
  state = 0;
  trackHandle = ambienceHandle = 0;
  channel = 0;
  ambiencePosition = trackPosition = 0;
  level = 0;
  requestedLevel = -1;
  locked = 0;
  currentSet = -1;
}

// Ignores case, and the first of two sets with equal names wins. A null or unknown name gives -1.
int CDynamicMusic::findSet(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < sets.size(); ++i)
    if (strcasecmp(sets[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

bool CDynamicMusic::setMusicSet(const char* name) {
  // Assigned before the check, so an unknown name also drops the earlier selection and
  // setIntensity then refuses every level.
  currentSet = findSet(name);
  if (currentSet < 0) {
    debugPrintf("CDynamicMusic::setMusicSet - invalid music set: '%s'\n", name ? name : "");
    return false;
  }
  return true;
}

int CDynamicMusic::startTrack(const char* name, int position) {
  // The stream cuts and extends the level track's own description at its
  // transition points, so the track is a continuous stream that no other
  // effect shares, whatever cache method its row gives.
  CSampleInfo info;
  info.reset();
  if (!gSound->getSampleTable().getSampleInfo(name, info)) {
    // A missing name is reported only when the table has rows; with an empty table the start fails
    // silently.
    if (gSound->getSampleTable().getCount() > 0) CSampleTable::reportNotFound(name);
    return 0;
  }
  info.cacheMethod = kCacheStream;
  CSfxOptions options;
  options.setDefaults();
  options.channel = channel;
  // Position 0 keeps the default start; a larger one is a sample offset, as savePositions stores
  // it.
  if (position > 0) {
    options.playpos = static_cast<float>(position);
    options.playposUnit = kPosSamples;
  }
  return gSound->startSfx(info, options);
}

bool CDynamicMusic::setIntensity(int newLevel, bool lock) {
  // Without a current set there is no track for any level, level 0 included.
  const bool haveSet = currentSet >= 0 && currentSet < static_cast<int>(sets.size());
  const int supported = haveSet ? sets[currentSet].trackCount() : 0;
  if (!haveSet || newLevel < 0 || newLevel > supported) {
    debugPrintf(
        "CDynamicMusic::setIntensity - request to set intensity denied, current music set does not support "
        "intensity level %d\n",
        newLevel);
    return false;
  }
  // The lock refuses even the current level until unlock() or reset clears it.
  if (locked || state != 0) {
    debugPrintf("CDynamicMusic::setIntensity - request to set intensity denied, it is locked or transitioning\n");
    return false;
  }
  // Set before the level is compared, so asking for the current level can still take the lock.
  locked = lock ? 1 : 0;
  if (newLevel == level) return true;
  // A playing track is not cut here: the request waits in state 1 for setupTransition.
  if (gSound->isSfxPlaying(trackHandle)) {
    state = 1;
    requestedLevel = newLevel;
    return true;
  }
  char name[kNameBuffer];
  std::snprintf(name, sizeof name, "music_dyn_%s_%d", sets[currentSet].name, newLevel);
  int handle = startTrack(name, 0);
  if (handle) {
    trackHandle = handle;
    level = newLevel;
  }
  return true;
}

bool CDynamicMusic::setupTransition(CSfxSample& sample, int position) {
  if (currentSet < 0 || currentSet >= static_cast<int>(sets.size()))
    FATAL_ERROR(kSite, "CDynamicMusic::setupTransition - invalid music set, currentSetIndex: %d", currentSet);
  const SMusicSet& set = sets[currentSet];
  if (level < 1 || level > set.trackCount()) return false;
  const STrack& track = set.tracks[level - 1];
  const MusicTransition* next = nullptr;
  // The list is sorted, so the first position strictly beyond the stream's is the next one. With
  // points at 100 and 200, position 100 picks 200.
  for (const MusicTransition& t : track.transitions) {
    if (t.position > position) {
      next = &t;
      break;
    }
  }
  if (!next) return false;
  const CSampleTable& table = gSound->getSampleTable();
  int target = requestedLevel;
  // The variant array covers targets 0 to 7; a higher target uses the name without a variant.
  int variant = target >= 0 && target < 8 ? next->variant[target] : 0;
  char name[kNameBuffer];
  if (variant != 0) {
    std::snprintf(name, sizeof name, "music_dyn_%s_%d-%d_%d", set.name, level, target, variant);
  } else {
    std::snprintf(name, sizeof name, "music_dyn_%s_%d-%d", set.name, level, target);
  }
  // Going from level 1 to 3 with variant 2 in a set "cave" tries "music_dyn_cave_1-3_2", then
  // falls back to the level's own "music_dyn_cave_3".
  if (table.getSampleIndex(name) < 0) {
    std::snprintf(name, sizeof name, "music_dyn_%s_%d", set.name, target);
    if (table.getSampleIndex(name) < 0)
      FATAL_ERROR(kSite, "CDynamicMusic::setupTransition - current music set '%s' does not support intensity level %d",
                  set.name, target);
  }
  // Shortening the length makes the stream end at the transition point, where nextSample takes
  // over.
  sample.info.length = next->position;
  std::memcpy(sample.info.nextSample, name, sizeof sample.info.nextSample - 1);
  sample.info.nextSample[sizeof sample.info.nextSample - 1] = '\0';
  state = 2;
  // level names the target from here on, even though the old track still plays up to the cut.
  level = target;
  requestedLevel = -1;
  return true;
}

bool CDynamicMusic::isTrackEffect(const CSfxSlot* slot) const {
  return slot && trackHandle && gSound->findSfxSlot(trackHandle, false) == slot;
}

// Leaves state 1 alone, so a request still waiting for its point survives.
void CDynamicMusic::disarmTransition() {
  if (state == 2) state = 0;
}

void CDynamicMusic::stop() {
  if (trackHandle) gSound->stopSfx(trackHandle);
  if (ambienceHandle) gSound->stopSfx(ambienceHandle);
  level = 0;
  trackHandle = 0;
  ambienceHandle = 0;
}

// Positions that are zero or negative are stored as 0, which makes resume start from the
// beginning.
void CDynamicMusic::savePositions() {
  float a = gSound->getSfxPlaybackPos(ambienceHandle, kPosSamples);
  float t = gSound->getSfxPlaybackPos(trackHandle, kPosSamples);
  ambiencePosition = a > 0.0f ? static_cast<int>(a) : 0;
  trackPosition = t > 0.0f ? static_cast<int>(t) : 0;
}

void CDynamicMusic::resume() {
  if (currentSet < 0) return;
  const char* set = sets[currentSet].name;
  char name[kNameBuffer];
  if (ambienceHandle) {
    std::snprintf(name, sizeof name, "music_dyn_%s_amb", set);
    ambienceHandle = startTrack(name, ambiencePosition);
  }
  if (level > 0) {
    int position = trackPosition;
    // In state 2 level already names the target, while the saved position was taken from the
    // sample before or during the change, so the target starts at 0.
    if (state == 2) {
      position = 0;
      state = 0;
    }
    std::snprintf(name, sizeof name, "music_dyn_%s_%d", set, level);
    trackHandle = startTrack(name, position);
  }
}

void CDynamicMusic::startAmbience() {
  if (currentSet < 0 || gSound->isSfxPlaying(ambienceHandle)) return;
  char name[kNameBuffer];
  std::snprintf(name, sizeof name, "music_dyn_%s_amb", sets[currentSet].name);
  ambienceHandle = startTrack(name, 0);
}

void CDynamicMusic::fadeOutAmbience() {
  gSound->fadeSfx(ambienceHandle, false, 0.0f, 3.0f);
  // Forgotten at once, so stop does not cut the fade short and resume does not bring the ambience
  // back.
  ambienceHandle = 0;
}
