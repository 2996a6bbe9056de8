// Writing ".mtb" materials.
#include "tools/mkdisc/lib/material.h"

#include <cstring>
#include <stdexcept>

namespace mkdisc {
namespace {

// Serialises a material as little-endian bytes, field after field with no padding between them.
// writeMaterial puts its own words and names first and then appends the block from
// writeTransform2D, which in turn appends one block from writeWaveform for each of its six
// waveforms. No field is patched afterwards, so the order of the calls is the file layout.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  // Copies the bit pattern, where a cast would convert the value: 1.0f goes out as 00 00 80 3F.
  std::memcpy(&bits, &f, sizeof bits);
  put32(out, bits);
}

void putName(std::vector<uint8_t>& out, const std::string& name) {
  // At least one byte of the field stays zero to end the name, so 63 characters is the most.
  if (name.size() >= 64) throw std::invalid_argument("material: texture name of 64 characters or more: " + name);
  if (name.find('\0') != std::string::npos) throw std::invalid_argument("material: texture name holds a NUL");
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), 64 - name.size(), 0);
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

std::vector<uint8_t> writeWaveform(const Waveform& wave) {
  std::vector<uint8_t> out;
  put32(out, 1);
  put32(out, wave.type);
  putFloat(out, wave.bias);
  putFloat(out, wave.amplitude);
  putFloat(out, wave.frequency);
  putFloat(out, wave.phaseShift);
  return out;
}

std::vector<uint8_t> writeTransform2D(const Transform2D& t) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(t.version));
  put32(out, t.flags);
  // The order of this list is the file order. Each block takes 24 bytes, so columns lands at 8 + 6
  // x 24 = 152.
  for (const Waveform* w : {&t.cell, &t.rotation, &t.scaleU, &t.scaleV, &t.scrollU, &t.scrollV})
    append(out, writeWaveform(*w));
  put32(out, static_cast<uint32_t>(t.columns));
  put32(out, static_cast<uint32_t>(t.rows));
  // A given count replaces the real one and is not checked against the pairs.
  put32(out, static_cast<uint32_t>(t.keyframeCount ? *t.keyframeCount : static_cast<int32_t>(t.keyframes.size())));
  for (const auto& [cell, time] : t.keyframes) {
    put32(out, static_cast<uint32_t>(cell));
    putFloat(out, time);
  }
  return out;
}

std::vector<uint8_t> writeMaterial(const Material& m) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(m.version));
  put32(out, static_cast<uint32_t>(m.unusedWord));
  putName(out, m.texture1);
  putName(out, m.texture2);
  putName(out, m.texture3);
  put32(out, static_cast<uint32_t>(m.alphaMode));
  put32(out, static_cast<uint32_t>(m.clampBits));
  put32(out, static_cast<uint32_t>(m.flags));
  put32(out, static_cast<uint32_t>(m.keptWord));
  append(out, writeTransform2D(m.transform));
  return out;
}

}  // namespace mkdisc
