// Music track writer (".at3" files in "at3kz6"): RIFF WAVE files that the
// ATRAC library decodes. PCM tracks are 16-bit stereo at 44,100 Hz; ATRAC3plus
// tracks hold frames given by the caller, since there is no encoder here. A
// "smpl" chunk carries the loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdisc {

struct MusicLoop {
  bool enabled = true;
  int start = 0;  // sample frames
  int end = -1;   // the loop's last frame, inclusive; -1 the track's last
};

struct PcmMusic {
  std::vector<int16_t> samples;  // interleaved stereo
  MusicLoop loop;
};

struct Atrac3plusMusic {
  int channels = 2;
  int frameBytes = 0x230;
  std::vector<std::vector<uint8_t>> frames;  // each frameBytes long
  int sampleCount = 0;                       // 0: 2,048 per frame
  MusicLoop loop;
};

// Throws std::invalid_argument for samples that are not whole stereo frames,
// an empty track, or a loop outside the track.
std::vector<uint8_t> writePcmMusic(const PcmMusic& music);
// Throws std::invalid_argument for channels other than 1 or 2, a frame size
// outside 1 to 8,192, a frame of another size, no frames, or a loop outside
// the track.
std::vector<uint8_t> writeAtrac3plusMusic(const Atrac3plusMusic& music);

// A stereo ATRAC3plus frame that decodes to 2,048 frames of silence: one
// stereo channel unit with the mute flag and empty tables, then the
// terminator. Throws std::invalid_argument below 8 bytes.
std::vector<uint8_t> mutedAtrac3plusFrame(int frameBytes);

// Where the data start in both writers' files.
size_t musicDataOffset(bool atrac3plus, bool loop);

}  // namespace mkdisc
