// WAV writer: RIFF WAVE files of PCM sound, 8 bit (unsigned) or 16 bit
// (signed little-endian), mono or stereo, as the sample files in "sound" hold
// them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mkdisc {

struct WavSound {
  int bits = 16;
  int channels = 1;
  int rate = 44100;
  std::vector<uint8_t> data;  // whole frames, interleaved
  // Chunks written between "fmt " and "data" (id of four characters).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;
};

// The data of 16-bit frames, interleaved when stereo.
std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples);

// A 16-byte "fmt " chunk, so the data of a file without extra chunks starts
// at byte 44. Throws std::invalid_argument for bits other than 8 or 16,
// channels other than 1 or 2, a rate outside 1 to 65,535, data that is not
// whole frames, or a chunk id that is not four characters.
std::vector<uint8_t> writeWav(const WavSound& sound);

// Where the data start in writeWav's file.
size_t wavDataOffset(const WavSound& sound);

}  // namespace mkdisc
