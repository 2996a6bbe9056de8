// Dynamic music: music sets of one streamed track per intensity level and an
// ambience track. A level change waits for the next transition point of the
// playing track, where the track's stream goes on seamlessly with the
// transition sample (or the new level's own track). Everything plays as
// effects under names built from the set's name:
//   "music_dyn_%s_amb", "music_dyn_%s_%d", "music_dyn_%s_%d-%d", "music_dyn_%s_%d-%d_%d".
#pragma once
#include <cstdint>
#include <vector>

class CSfxSample;
class CSfxSlot;

struct MusicTransition {
  int position;    // sample position in the level's track
  int variant[8];  // the variant toward each target level; 0 none
};
static_assert(sizeof(MusicTransition) == 36);

class CDynamicMusic {
 public:
  struct STrack {
    std::vector<MusicTransition> transitions;  // sorted by position
    int count() const { return static_cast<int>(transitions.size()); }
    // Before the first with a larger position, after those with an equal one.
    void addTransition(const MusicTransition& t);
  };
  struct SMusicSet {
    char name[64];
    std::vector<STrack> tracks;  // level L is tracks[L - 1]
    int trackCount() const { return static_cast<int>(tracks.size()); }
    void addTrack(const STrack& track);
  };

  CDynamicMusic();
  void reset();

  int findSet(const char* name) const;
  bool setMusicSet(const char* name);
  bool setIntensity(int level, bool lock);
  // Asked by the level track's stream at position: cuts the track at the next
  // transition point and names what follows.
  bool setupTransition(CSfxSample& sample, int position);
  void stop();
  void savePositions();
  void resume();
  void startAmbience();
  void fadeOutAmbience();
  void unlock() { locked = 0; }
  int getTrackHandle() const { return trackHandle; }
  int getAmbienceHandle() const { return ambienceHandle; }

  // What the streaming asks: is slot the level track's effect; is a level
  // change waiting for its transition point; the transition is over.
  bool isTrackEffect(const CSfxSlot* slot) const;
  bool transitionArmed() const { return state == 1; }
  void disarmTransition();

  std::vector<SMusicSet> sets;
  int state;  // 0 idle, 1 change requested, 2 transition under way
  int trackHandle;
  int ambienceHandle;
  int channel;
  int ambiencePosition;
  int trackPosition;
  int level;
  int requestedLevel;
  uint8_t locked;
  int currentSet;

  // ---- test hooks ----
  void resetForTests();

 private:
  // Starts a sample of the current set as a continuous stream of its own.
  int startTrack(const char* name, int position);
};

CDynamicMusic& dynamicMusic();
void createMusicSet(const CDynamicMusic::SMusicSet& set);
void destroyMusicSets();
