// The three named background tracks (music, ambience, narrative), the sample
// queries, the loads of touchSample and the sound request records.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"
#include "engine/platform/paths.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"

namespace {

// The texts by which one set of functions serves all three tracks: the first three go into debug
// lines, the last names the channel.
struct TrackNames {
  const char* channelSetter;  // "CSound::setMusicChannel"
  const char* setter;         // "CSound::setMusic"
  const char* field;          // "musicChannel"
  const char* channelName;    // "Music"
};

const TrackNames kMusic = {"CSound::setMusicChannel", "CSound::setMusic", "musicChannel", "Music"};
const TrackNames kAmbience = {"CSound::setAmbienceChannel", "CSound::setAmbience", "ambienceChannel", "Ambience"};
const TrackNames kNarrative = {"CSound::setNarrativeChannel", "CSound::setNarrative", "narrativeChannel", "Narrative"};

bool validTrackChannel(int c) { return c >= 0 && c < kSoundChannels; }

// An invalid channel stores -1, and setTrack and restartTrack then refuse to start anything. A
// track already playing is not moved; the new channel counts from its next start.
void setTrackChannel(SoundTrack& track, const TrackNames& names, int c) {
  if (!validTrackChannel(c)) {
    debugPrintf("%s - invalid channel: %d\n", names.channelSetter, c);
    track.channel = -1;
    return;
  }
  track.channel = c;
  gSound->setChannelName(c, names.channelName);
}

// The old effect fades on its own while the track forgets it at once, so another can start during
// the fade. The handle -1 is one that findSfxSlot rejects, and clearing the name makes a later
// setTrack with the same name count as new.
void stopTrack(SoundTrack& track, float seconds) {
  if (gSound->isSfxPlaying(track.handle)) gSound->fadeSfx(track.handle, true, 0.0f, seconds);
  track.startPosition = 0.0f;
  track.handle = -1;
  track.name[0] = '\0';
}

// Leaves a playing track alone, so it can be called repeatedly. If startSfx returns 0, as it does
// while muted, the name is kept and a later call tries again.
void restartTrack(SoundTrack& track) {
  if (!gSound->isActive() || gSound->isSfxPlaying(track.handle) || !track.name[0] || !validTrackChannel(track.channel))
    return;
  CSfxOptions options;
  options.setDefaults();
  options.channel = track.channel;
  if (track.startPosition > 0.0f) {
    options.playpos = track.startPosition;
    options.playposUnit = kPosSamples;
  }
  track.handle = gSound->startSfx(track.name, options);
}

// The same name, in any case, doesn't interrupt a playing track, and its startPosition is ignored.
// A different name fades the old track over half a second while the new one starts.
void setTrack(SoundTrack& track, const TrackNames& names, const char* name, float startPosition) {
  if (!validTrackChannel(track.channel)) {
    debugPrintf("%s - invalid %s: %d\n", names.setter, names.field, track.channel);
    return;
  }
  if (!name || !name[0]) {
    stopTrack(track, 0.5f);
  } else if (strcasecmp(name, track.name) != 0) {
    // Must come before the copy, because stopTrack clears the name and the start position.
    stopTrack(track, 0.5f);
    std::snprintf(track.name, sizeof track.name, "%s", name);
    track.startPosition = startPosition;
  }
  // After an empty name this does nothing, since stopTrack has left the track without one.
  restartTrack(track);
}

// Gives 0 when nothing plays, and also turns the -1 of a failed position query into 0.
int trackPlaybackPos(SoundTrack& track) {
  if (!gSound->isActive() || !gSound->isSfxPlaying(track.handle)) return 0;
  float pos = gSound->getSfxPlaybackPos(track.handle, kPosSamples);
  return pos > 0.0f ? static_cast<int>(pos) : 0;
}

}  // namespace

void CSound::setMusicChannel(int c) { setTrackChannel(music, kMusic, c); }
void CSound::setAmbienceChannel(int c) { setTrackChannel(ambience, kAmbience, c); }
void CSound::setNarrativeChannel(int c) { setTrackChannel(narrative, kNarrative, c); }
void CSound::setMusic(const char* name, float startPosition) { setTrack(music, kMusic, name, startPosition); }
void CSound::setAmbience(const char* name, float startPosition) { setTrack(ambience, kAmbience, name, startPosition); }
void CSound::setNarrative(const char* name, float startPosition) {
  setTrack(narrative, kNarrative, name, startPosition);
}
void CSound::stopMusic(float seconds) { stopTrack(music, seconds); }
void CSound::stopAmbience(float seconds) { stopTrack(ambience, seconds); }
void CSound::stopNarrative(float seconds) { stopTrack(narrative, seconds); }
void CSound::restartMusic() { restartTrack(music); }
void CSound::restartAmbience() { restartTrack(ambience); }
void CSound::restartNarrative() { restartTrack(narrative); }
int CSound::getMusicPlaybackPos() { return trackPlaybackPos(music); }
int CSound::getAmbiencePlaybackPos() { return trackPlaybackPos(ambience); }
int CSound::getNarrativePlaybackPos() { return trackPlaybackPos(narrative); }

// ---- samples ----

bool CSound::getSampleInfo(CSampleInfo& info) {
  lock();
  char name[kSampleNameSize];
  // Built in a separate buffer because info is overwritten or reset below while the name is still
  // needed.
  stripExtension(name, info.name);
  std::memcpy(info.name, name, sizeof name);
  if (CSfxSample* cached = getSampleCache().findLoaded(name)) {
    info = cached->info;
    unlock();
    return true;
  }
  unlock();
  // A table with rows has the last word: a name it lacks is reported and the file is not tried.
  // The header is read only when the table is empty.
  if (getSampleTable().getCount() > 0) {
    info.reset();
    std::memcpy(info.name, name, sizeof name);
    if (!getSampleTable().getSampleInfo(name, info)) {
      CSampleTable::reportNotFound(name);
      return false;
    }
    return true;
  }
  CSfxSample probe;
  std::memcpy(probe.info.name, name, sizeof name);
  CInStreamRawFile stream;
  if (!probe.openFileAndLoadHeader(stream)) return false;
  info = probe.info;
  return true;
}

// An unknown sample gives 0, which isAudibleAt takes as not audible at any distance.
float CSound::getSampleMaxDistance(const char* name) {
  CSampleInfo info;
  info.reset();
  std::snprintf(info.name, sizeof info.name, "%s", name ? name : "");
  return getSampleInfo(info) ? info.volMaxDist : 0.0f;
}

bool CSound::isAudibleAt(const SVector3& position, const char* name) {
  float distance = getSampleMaxDistance(name);
  return distance > 0.0f && isWithinDistance(position, distance);
}

// Loads each table row that matches the pattern, with any directory and extension removed first.
// True if at least one loaded; a failed row doesn't stop the others. With an empty table nothing
// loads.
bool CSound::touchSample(const char* pattern, int loadMethod) {
  if (!pattern) return false;
  char name[kPathPart];
  splitPath(pattern, nullptr, nullptr, name, nullptr);
  if (!name[0]) return false;
  // The length before the first wildcard: 4 for "step*", the whole name if it has none. The search
  // below compares only this much, so a leading wildcard would leave it nothing to go by.
  size_t prefix = std::strcspn(name, "*?");
  if (prefix == 0) {
    debugPrintf("CSound::touchSample - sample name wildcard can't begin with a wildcard: '%s'\n", name);
    return false;
  }
  const CSampleTable& table = getSampleTable();
  int low = 0, high = table.getCount() - 1;
  // Needs the table sorted by name without regard to case. A matching row sends the search lower,
  // to reach the first of a run; low moves only past rows that sort before the name, so it can't
  // skip a match. In "amb", "step1", "step2", "wind" the pattern "step*" ends with low at 0.
  while (low < high) {
    int mid = (low + high) / 2;
    if (strncasecmp(name, table.getName(mid), prefix) <= 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  if (low < 0) low = 0;
  bool any = false;
  for (int i = low; i < table.getCount(); ++i) {
    const char* row = table.getName(i);
    int order = strncasecmp(row, name, prefix);
    // The search may stop short of the first match, so earlier rows are skipped here; the first
    // row past the prefix ends the scan.
    if (order < 0) continue;
    if (order > 0) break;
    // An equal prefix is not yet a match: "step" without a wildcard must not load "step1".
    if (!matchWildcard(name, row, false)) continue;
    CSampleInfo info;
    info.reset();
    std::snprintf(info.name, sizeof info.name, "%s", row);
    if (getSampleInfo(info) && getSampleCache().load(&info, loadMethod, nullptr)) any = true;
  }
  return any;
}

// ---- sound request records ----

void soundRequestStartByName(SoundRequest* r) {
  if (r) r->result = gSound->startSfxByName(r->name);
}

void soundRequestStartAt(SoundRequest* r) {
  if (r) r->result = gSound->startSfxAt(r->name, SVector3{r->values[0], r->values[1], r->values[2]});
}

void soundRequestStop(SoundRequest* r) {
  // result carries the handle in and the outcome out, so the handle is lost from the record: 323
  // becomes 1. A second call would look up handle 1, whose serial is 0, and give 0.
  if (r) r->result = gSound->stopSfx(r->result) ? 1 : 0;
}

void soundRequestIsPlaying(SoundRequest* r) {
  // Overwrites the handle with the answer, as the stop request does; put the handle back before
  // asking again.
  if (r) r->result = gSound->isSfxPlaying(r->result) ? 1 : 0;
}

void soundRequestSetMusic(SoundRequest* r) {
  if (!r) return;
  gSound->setMusic(r->name, 0.0f);
  // Says only that the request was carried out, not that the track started; setMusic returns
  // nothing to tell.
  r->result = 1;
}

void soundRequestSetAmbience(SoundRequest* r) {
  if (!r) return;
  gSound->setAmbience(r->name, 0.0f);
  r->result = 1;
}

void soundRequestSetNarrative(SoundRequest* r) {
  if (!r) return;
  gSound->setNarrative(r->name, 0.0f);
  r->result = 1;
}

void soundRequestStartTimedEffect(SoundRequest* r) {
  if (!r) return;
  // Uses the first five values, in order, so the caller must have set them all.
  gSound->startTimedEffect(r->values[0], r->values[1], r->values[2], r->values[3], r->values[4]);
  r->result = 1;
}

void soundRequestStartTimedEffectWithSample(SoundRequest* r) {
  if (!r) return;
  gSound->startTimedEffectWithSample(r->name, r->values[0], r->values[1], r->values[2], r->values[3], r->values[4]);
  r->result = 1;
}
