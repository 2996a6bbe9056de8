// The front end's sounds on the demo disc: the select and game over music
// (looping PCM tracks of "at3kz6") and the samples the front end's sound
// requests end in, under the names the sound bridge asks for.
#pragma once
#include <cstdint>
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

}  // namespace demodisc
