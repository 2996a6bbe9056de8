// Material writer (".mtb" in "materials"): version 16, three texture names
// in 64-byte fields, alpha mode, clamp bits, flags, a kept word, then the
// binary 2D texture transform.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mkdisc {

struct Waveform {
  uint32_t type = 0;  // 0 constant, 1 sawtooth, 2 square, 3 sine, 4 triangle, 5/6 pulses
  float bias = 0, amplitude = 0, frequency = 0, phaseShift = 0;
};

// Defaults are those of the engine's reset transform: the identity.
struct Transform2D {
  int32_t version = 1;
  uint32_t flags = 0;  // 0x1 rotation, 0x2 scroll, 0x4 cells, 0x8 scale
  Waveform cell{0, 0, 1, 0, 0};
  Waveform rotation{0, 0, 0, 1, 0};
  Waveform scaleU{0, 1, 0, 1, 0};
  Waveform scaleV{0, 1, 0, 1, 0};
  Waveform scrollU{0, 0, 0, 1, 0};
  Waveform scrollV{0, 0, 0, 1, 0};
  int32_t columns = 1, rows = 1;
  std::vector<std::pair<int32_t, float>> keyframes;  // cell, end time
  // Written in place of keyframes.size() (damaged files); the pairs follow as given.
  std::optional<int32_t> keyframeCount;
};

struct Material {
  int32_t version = 16;
  int32_t unusedWord = 0;
  std::string texture1, texture2, texture3;  // at most 63 characters each
  int32_t alphaMode = 0;                     // 1 or 8 blend
  int32_t clampBits = 0;                     // bit 0 u, bit 1 v
  int32_t flags = 0;                         // 0x1000 first texture streamed, 0x2000 third
  int32_t keptWord = 0;
  Transform2D transform;
};

// The 20-byte record preceded by its version word (1).
std::vector<uint8_t> writeWaveform(const Waveform& wave);
std::vector<uint8_t> writeTransform2D(const Transform2D& transform);
// Throws std::invalid_argument for a texture name of 64 characters or more.
std::vector<uint8_t> writeMaterial(const Material& material);

}  // namespace mkdisc
