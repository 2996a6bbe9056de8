// The movie file format the PSMF player reads (".pmf"): a 64-byte header of
// our own, then an MPEG program stream (MPEG-2 or H.264 video, optionally
// 16-bit PCM sound) from headerSize on. Little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hh::mpeg {

constexpr char kPsmfMagic[4] = {'P', 'S', 'M', 'F'};
constexpr uint32_t kPsmfVersion = 1;

constexpr uint32_t kPsmfVideoMpeg2 = 1;
constexpr uint32_t kPsmfVideoH264 = 2;
constexpr uint32_t kPsmfAudioNone = 0;
constexpr uint32_t kPsmfAudioPcm = 1;

struct PsmfHeader {
  char magic[4];
  uint32_t version;
  uint32_t headerSize;  // where the program stream begins; at least sizeof(PsmfHeader)
  uint32_t streamSize;  // bytes of the program stream
  uint32_t videoCodec;
  uint16_t width, height;
  uint32_t frameRateNum, frameRateDen;
  uint32_t frameCount;
  uint32_t playTime;  // 90 kHz ticks
  uint32_t audioCodec;
  uint32_t audioRate;
  uint16_t audioChannels;
  uint16_t reserved0;
  uint8_t reserved[12];
};
static_assert(sizeof(PsmfHeader) == 64);
static_assert(offsetof(PsmfHeader, videoCodec) == 16);
static_assert(offsetof(PsmfHeader, playTime) == 36);
static_assert(offsetof(PsmfHeader, audioChannels) == 48);

}  // namespace hh::mpeg
