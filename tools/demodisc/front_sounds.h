// The front end's sounds on the demo disc: the select and game over music
// (looping PCM tracks of "at3kz6") and the samples the front end's sound
// requests end in, under the names the sound bridge asks for.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/wav.h"

namespace demodisc {

struct FrontTrack {
  std::string file;  // below "at3kz6"
  std::vector<uint8_t> bytes;
};
std::vector<FrontTrack> frontEndMusic();

struct FrontSample {
  std::string name;  // the sample list's name; the file is "sound\<name>.wav"
  mkdisc::WavSound sound;
};
std::vector<FrontSample> frontEndSamples();

// The instruments the tracks and samples are made with.
// A looping tune (PCM music file): a lead over a bass line, one note per
// step, each note faded in and out over a few milliseconds so that none
// clicks.
std::vector<uint8_t> tune(const std::vector<double>& lead, const std::vector<double>& bass, double stepSeconds,
                          double leadLevel, double level = 1.0);
// The mission's tracks, against the front end's: the game mixes its effects
// at half the music's level, so the music under the fighting is made at half
// the level for the shots to carry over it.
constexpr double kMissionMusicLevel = 0.5;
// Notes in semitones from A 440 as frequencies (99 a rest).
std::vector<double> notes(std::initializer_list<int> ns);
// An effect: a sweep from f0 to f1, with seeded noise mixed in by `grit`,
// decaying from `peak` (of full scale).
mkdisc::WavSound effect(double f0, double f1, double seconds, double grit, uint32_t seed, double peak = 0.5);
// A voice: a buzz at a gliding pitch through two moving formants, as a
// short shout; `pitch` sets the speaker.
mkdisc::WavSound voice(double pitch, double seconds, double f1, double f2);

}  // namespace demodisc
