// Sample list writer ("samplelist.txt", "localized_samplelist.txt",
// "music_samplelist.txt" in "sound"): the version, the record count, five
// lines per sample and, in the main list, the limiter section.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdisc/lib/wav.h"

namespace mkdisc {

struct SampleListRecord {
  std::string name;  // without extension
  int type = 1;      // 1 PCM, 2 MP3, 3 Yamaha ADPCM, 4 PS2 VAG, 5 Xbox ADPCM, 6 Gamecube ADPCM, 7 Ogg Vorbis
  int bits = 16;
  int channels = 1;
  int rate = 44100;
  int length = 0;  // samples
  int loopStart = -1;
  int cacheMethod = 0;
  int dataOffset = -1;
  int streamPriority = 8;
  int unused = 0;
  int extraFlag = 0;
  int weight = 100;
  float volMinDist = 20.0f;
  float volMaxDist = 1280.0f;
  float volume = 1.0f;
  std::string nextSample;  // empty: written as None
  int limiter = 255;       // 255: none
};

struct SampleListLimiter {
  int type = 0;  // 0 age, 1 dist, 2 refuse
  int count = 1;
};

struct SampleList {
  int version = 10;
  std::vector<SampleListRecord> records;
  // Written after the records when set (the main list has one).
  bool hasLimiters = false;
  std::vector<SampleListLimiter> limiters;
};

// A record describing a WAV file written by writeWav.
SampleListRecord sampleRecordFor(const std::string& name, const WavSound& sound);

// Throws std::invalid_argument for what the reader cannot read back: an empty
// name, or one longer than 63 characters or holding a double quote or a
// control character; a next-sample name longer than 63 characters or holding
// white space; a limiter index outside 0 to 65,535.
std::string writeSampleList(const SampleList& list);

}  // namespace mkdisc
