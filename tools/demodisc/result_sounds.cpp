// The mission's stage music and the samples of every sound row.
#include "tools/demodisc/result_sounds.h"

#include <cstdint>

#include "glue/kit_sound.h"
#include "tools/demodisc/edition.h"

namespace demodisc {

namespace {

// The name's own seed, so that each sample sounds alike from build to build
// and differs from its neighbours.
uint32_t seedOf(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// Peaks of full scale.
constexpr double kLoud = 0.8, kLoudest = 0.95;

// An effect drawn from what its name says it is: blasts, shots, beams,
// impacts, engines; anything else a short seeded chirp. The game mixes its
// effects at half the music's level, so the fighting's samples start near
// full scale, the shots loudest: they must carry over the music.
mkdisc::WavSound effectFor(const std::string& name) {
  const uint32_t seed = seedOf(name);
  const double spread = (seed >> 8) % 100 / 100.0;  // 0-0.99, the sample's own shade
  if (has(name, "EXP") || has(name, "BOMB") || has(name, "DEATH"))
    return effect(140 - 60 * spread, 40, 0.4 + 0.2 * spread, 0.85, seed, kLoud);
  if (has(name, "GUN") || has(name, "RIFLE") || has(name, "CAN") || has(name, "BULL") || has(name, "FIRE") ||
      has(name, "MISS") || has(name, "RLNCH") || has(name, "TAMA"))
    return effect(900 + 600 * spread, 200, 0.16 + 0.1 * spread, 0.6, seed, kLoudest);
  if (has(name, "LASER") || has(name, "BEAM") || has(name, "ELEC"))
    return effect(2400 + 800 * spread, 600, 0.3, 0.1, seed, kLoud);
  if (has(name, "HIT") || has(name, "DMG") || has(name, "PUNCH") || has(name, "KNIFE") || has(name, "ATK"))
    return effect(500 + 300 * spread, 150, 0.1, 0.5, seed, kLoud);
  if (has(name, "MOVE") || has(name, "HELI") || has(name, "WALK") || has(name, "DRILL") || has(name, "LOOP"))
    return effect(70 + 40 * spread, 90 + 40 * spread, 0.4, 0.45, seed);
  return effect(400 + 1600 * spread, 300 + 2000 * ((seed >> 16) % 100 / 100.0), 0.12 + 0.2 * spread, 0.15, seed);
}

}  // namespace

std::vector<FrontTrack> missionMusic() {
  std::vector<FrontTrack> t;
  // The fixture base keeps the level its runs were made with.
  const double level = mission() ? kMissionMusicLevel : 1.0;
  // Stages 2-4: marches in D, E minor and G.
  t.push_back({"04_stg2_22k.at3", tune(notes({5, 9, 12, 9, 17, 12, 9, 99, 7, 10, 14, 10, 12, 9, 5, 99}),
                                       notes({-19, -19, -14, -14, -17, -17, -12, -12}), 0.2, 0.13, level)});
  t.push_back({"05_stg3_22k.at3", tune(notes({7, 10, 14, 10, 19, 14, 12, 10, 7, 10, 12, 14, 10, 7, 5, 99}),
                                       notes({-17, -17, -10, -10, -19, -19, -12, -12}), 0.18, 0.13, level)});
  t.push_back({"06_stg4_1_22k.at3", tune(notes({-2, 2, 5, 10, 5, 2, 3, 7, 10, 15, 10, 7, 5, 2, -2, 99}),
                                         notes({-26, -26, -19, -19, -23, -23, -16, -16}), 0.2, 0.13, level)});
  // The staff roll: a slow, wide line in C over a walking bass.
  t.push_back({"12_staffroll_44k.at3", tune(notes({3, 7, 10, 15, 14, 10, 7, 99, 5, 8, 12, 17, 15, 12, 10, 99}),
                                            notes({-21, -14, -16, -9, -19, -12, -14, -7}), 0.4, 0.11, level)});
  // The stage clear: a short rising fanfare.
  t.push_back({"15_stgclear_22k.at3", tune(notes({0, 4, 7, 12, 7, 12, 16, 19, 16, 19, 24, 99}),
                                           notes({-24, -17, -12, -24}), 0.16, 0.15, level)});
  // The all-over screen: a bright fanfare that keeps climbing.
  t.push_back({"16_allover_44k.at3", tune(notes({0, 4, 7, 12, 11, 7, 4, 7, 2, 5, 9, 14, 12, 16, 19, 24}),
                                          notes({-24, -24, -17, -17, -22, -22, -15, -15}), 0.22, 0.14, level)});
  return t;
}

std::vector<FrontSample> tableSamples(const std::set<std::string>& made) {
  std::vector<FrontSample> out;
  std::set<std::string> seen = made;
  for (int file = kMusicFileCount; file < kSoundFileCount; ++file) {
    std::string name = kSoundFileTable[file];
    name = name.substr(0, name.rfind('.'));
    if (!seen.insert(name).second) continue;
    // Files 18-52 are the voices: shouts of speakers that differ by seed.
    if (file < kMusicFileCount + 35) {
      const uint32_t s = seedOf(name);
      out.push_back(
          {name, voice(100 + s % 140, 0.35 + (s >> 8) % 30 / 100.0, 500 + (s >> 12) % 500, 1500 + (s >> 20) % 900)});
    } else {
      out.push_back({name, effectFor(name)});
    }
  }
  return out;
}

}  // namespace demodisc
