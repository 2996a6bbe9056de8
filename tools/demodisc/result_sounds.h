// The mission's sounds on the demo disc: the stage tracks 4-6, the staff
// roll's, the stage clear's and the all-over screen's music (looping PCM
// tracks of "at3kz6"), and a sample for every voice and effect of the sound
// file table that the front end and the stage do not make already, so that
// every sound the game requests is heard.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "tools/demodisc/front_sounds.h"

namespace demodisc {

std::vector<FrontTrack> missionMusic();
// The samples of the table's names (without ".wav") that `made` lacks, each
// made once.
std::vector<FrontSample> tableSamples(const std::set<std::string>& made);

}  // namespace demodisc
