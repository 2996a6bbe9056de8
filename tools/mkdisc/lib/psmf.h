// Movie writer for the PSMF player's format (handheld/mpeg/psmf_format.h):
// encodes generated pictures (MPEG-2) and sound (16-bit PCM, 44.1 kHz stereo)
// into an MPEG program stream with libavformat and puts our header in front.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace mkdisc {

struct PsmfMovie {
  int width = 480;
  int height = 272;
  int frameRate = 30;  // frames per second (MPEG-2 allows 24, 25, 30, 50, 60)
  int frames = 15;
  bool sound = true;
  // The picture: 0xRRGGBB of pixel (x, y) in frame f. Default: the whole frame
  // one grey level that steps up with each frame.
  std::function<uint32_t(int f, int x, int y)> pixel;
  // The sound: the sample of channel c (0 left, 1 right) at sample index i.
  // Default: a quiet square wave, left and right in opposite phase.
  std::function<int16_t(int64_t i, int c)> sample;
};

// Throws std::invalid_argument for a size MPEG-2 cannot carry (not even, or
// above 4,095), an unsupported frame rate or no frames, and std::runtime_error
// when the encoder or the muxer fails.
std::vector<uint8_t> writePsmf(const PsmfMovie& movie);

}  // namespace mkdisc
