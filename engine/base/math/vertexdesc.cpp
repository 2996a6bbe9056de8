// Reading and writing the components of interleaved vertices through their descriptions.
#include "engine/base/math/vertexdesc.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/base/math/half.h"
#include "engine/platform/debug.h"

namespace {

// Reads, writes and byte-swaps the components of interleaved vertices as directed by a description
// that holds an offset and a type per component. The accessors of SVertexDesc choose the component
// and pass it to a few shared helpers, which decode vectors, pairs or plain 32-bit words. A
// negative offset means the component is absent: getters then leave the output as it was and
// setters write nothing, so callers should preset their outputs. A constant table holds ready-made
// layouts, which can be looked up by their components.
struct Entry {
  int index, offset, type;
};

constexpr SVertexDesc makeDesc(int32_t stride, int32_t mask, std::initializer_list<Entry> entries) {
  SVertexDesc d{stride, mask, -1, {}};
  // Every component starts absent, so the entry lists name only those a layout has.
  for (auto& c : d.components) c = {-1, kVertexAbsent};
  for (const Entry& e : entries) d.components[e.index] = {e.offset, e.type};
  return d;
}

// Float, word and 16-bit access at any alignment.
template <typename T>
T load(const void* vertex, int32_t offset) {
  T v;
  // Copying bytes avoids both misaligned access and reading memory through a pointer of the wrong
  // type.
  std::memcpy(&v, static_cast<const unsigned char*>(vertex) + offset, sizeof v);
  return v;
}
template <typename T>
void store(void* vertex, int32_t offset, T v) {
  std::memcpy(static_cast<unsigned char*>(vertex) + offset, &v, sizeof v);
}

int32_t packField(float v, float scale, int bits) {
  if (std::isnan(v)) {
    v = 0.0f;  // a NaN would make the integer conversion undefined
  } else if (v < -1.0f) {
    v = -1.0f;
  } else if (v > 1.0f) {
    v = 1.0f;
  }
  // The conversion truncates toward zero and the mask keeps the two's complement low bits: -0.5 at
  // scale 1023 in 11 bits becomes -511, stored as 1537. Without the mask a negative value would
  // spill into the neighbouring fields.
  return static_cast<int32_t>(v * scale) & ((1 << bits) - 1);
}

int32_t signExtend(uint32_t field, int bits) {
  uint32_t sign = 1u << (bits - 1);
  // Flipping the sign bit and subtracting it turns the field back into a signed number: 1537 ^
  // 1024 = 513, and 513 - 1024 = -511. The field must have no bits set above its width.
  return static_cast<int32_t>((field ^ sign) - sign);
}

void readVector(const SVertexComponent& c, const void* vertex, SVector3* out) {
  // An absent component, or a type that is neither of the two below, leaves out untouched.
  if (c.offset < 0) return;
  if (c.type == kVertexFloat3) {
    *out = {load<float>(vertex, c.offset), load<float>(vertex, c.offset + 4), load<float>(vertex, c.offset + 8)};
  } else if (c.type == kVertexPackedUnit) {
    // x takes bits 0 to 10, y bits 11 to 21 and z bits 22 to 31, so the last shift needs no mask.
    // The most negative field, -1024, decodes slightly below -1, but packField does not produce
    // it.
    uint32_t w = load<uint32_t>(vertex, c.offset);
    *out = {static_cast<float>(signExtend(w & 0x7FFu, 11)) / 1023.0f,
            static_cast<float>(signExtend((w >> 11) & 0x7FFu, 11)) / 1023.0f,
            static_cast<float>(signExtend(w >> 22, 10)) / 511.0f};
  }
}

void writeVector(const SVertexComponent& c, void* vertex, const SVector3& v) {
  if (c.offset < 0) return;
  if (c.type == kVertexFloat3) {
    store(vertex, c.offset, v.x);
    store(vertex, c.offset + 4, v.y);
    store(vertex, c.offset + 8, v.z);
  } else if (c.type == kVertexPackedUnit) {
    // The layout must match readVector. For example (1, 0, -1) packs the fields 1023, 0 and 513
    // into 0x804003FF. Components outside [-1, 1] are clamped, so a vector that is not normalised
    // loses its length here.
    uint32_t w = static_cast<uint32_t>(packField(v.x, 1023.0f, 11)) |
                 (static_cast<uint32_t>(packField(v.y, 1023.0f, 11)) << 11) |
                 (static_cast<uint32_t>(packField(v.z, 511.0f, 10)) << 22);
    store(vertex, c.offset, w);
  }
}

void readPair(const SVertexComponent& c, const void* vertex, float uv[2]) {
  if (c.offset < 0) return;
  if (c.type == kVertexFloat2) {
    uv[0] = load<float>(vertex, c.offset);
    uv[1] = load<float>(vertex, c.offset + 4);
  } else if (c.type == kVertexHalf2) {
    // The two halves sit two bytes apart, so the pair takes half the room of two floats.
    uv[0] = halfToFloat(load<uint16_t>(vertex, c.offset));
    uv[1] = halfToFloat(load<uint16_t>(vertex, c.offset + 2));
  }
}

void writePair(const SVertexComponent& c, void* vertex, const float uv[2]) {
  if (c.offset < 0) return;
  if (c.type == kVertexFloat2) {
    store(vertex, c.offset, uv[0]);
    store(vertex, c.offset + 4, uv[1]);
  } else if (c.type == kVertexHalf2) {
    store(vertex, c.offset, floatToHalf(uv[0]));
    store(vertex, c.offset + 2, floatToHalf(uv[1]));
  }
}

// Components copied word for word whatever their type.
bool present(const SVertexComponent& c) { return c.offset >= 0 && c.type != kVertexAbsent; }

// The step is fixed at 4 bytes, so T must be a 32-bit type. The component's type is checked only
// for being present, so n words must really lie at its offset.
template <typename T>
void readWords(const SVertexComponent& c, const void* vertex, T* out, int n) {
  if (!present(c)) return;
  for (int i = 0; i < n; ++i) out[i] = load<T>(vertex, c.offset + 4 * i);
}
template <typename T>
void writeWords(const SVertexComponent& c, void* vertex, const T* in, int n) {
  if (!present(c)) return;
  for (int i = 0; i < n; ++i) store(vertex, c.offset + 4 * i, in[i]);
}

// Callers add the set to the index of the first component of a kind, so the three sets must stay
// consecutive in the component numbering. Any other set is ignored silently.
bool validSet(int set) { return set >= 0 && set < 3; }

void swapBytes32(unsigned char* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
void swapBytes16(unsigned char* p) { std::swap(p[0], p[1]); }

}  // namespace

// Each entry is {component index, byte offset, type}, after the stride and the mask. Keep the
// order: gVertexDescs points at the first seven by position, and findPredefinedVertexDesc returns
// the first match.
const SVertexDesc kPredefinedVertexDescs[kPredefinedVertexDescCount] = {
    makeDesc(32, 25, {{0, 0, 3}, {1, 12, 3}, {2, 24, 2}}),
    makeDesc(32, 2065, {{0, 0, 3}, {2, 24, 2}, {11, 16, 8}}),
    makeDesc(
        92, 114842,
        {{0, 4, 3}, {1, 32, 3}, {2, 52, 2}, {5, 60, 3}, {8, 72, 3}, {15, 0, 6}, {16, 44, 7}, {17, 16, 4}, {18, 84, 2}}),
    makeDesc(32, 2068, {{0, 0, 4}, {2, 24, 2}, {11, 16, 8}}),
    makeDesc(12, 1, {{0, 0, 3}}),
    makeDesc(80, 7321,
             {{0, 0, 3}, {1, 12, 3}, {2, 24, 2}, {5, 32, 3}, {8, 44, 3}, {11, 76, 8}, {12, 56, 2}, {13, 64, 3}}),
    makeDesc(144, 8185,
             {{0, 0, 3},
              {1, 12, 3},
              {2, 24, 2},
              {3, 32, 2},
              {4, 40, 2},
              {5, 48, 3},
              {6, 72, 3},
              {7, 96, 3},
              {8, 60, 3},
              {9, 84, 3},
              {10, 108, 3},
              {11, 140, 8},
              {12, 120, 2},
              {13, 128, 3}}),
    makeDesc(4, 8192, {{14, 0, 1}}),
    makeDesc(36, 3225, {{0, 0, 3}, {1, 12, 9}, {2, 16, 5}, {5, 20, 9}, {8, 24, 9}, {11, 32, 8}, {12, 28, 5}}),
    makeDesc(40, 3257,
             {{0, 0, 3}, {1, 12, 9}, {2, 16, 5}, {3, 20, 5}, {5, 24, 9}, {8, 28, 9}, {11, 36, 8}, {12, 32, 5}}),
    makeDesc(
        44, 3321,
        {{0, 0, 3}, {1, 12, 9}, {2, 16, 5}, {3, 20, 5}, {4, 24, 5}, {5, 28, 9}, {8, 32, 9}, {11, 40, 8}, {12, 36, 5}}),
};

// The descriptions are constant but the pointers are not, so a slot can be redirected to another
// layout at run time.
const SVertexDesc* gVertexDescs[7] = {
    &kPredefinedVertexDescs[0], &kPredefinedVertexDescs[1], &kPredefinedVertexDescs[2], &kPredefinedVertexDescs[3],
    &kPredefinedVertexDescs[4], &kPredefinedVertexDescs[5], &kPredefinedVertexDescs[6]};

// Compares the whole structure, stride and mask included, so it is stricter than sameComponents.
bool SVertexDesc::operator==(const SVertexDesc& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }

// Stride and mask are left out, so layouts that differ only in trailing space compare equal here.
bool SVertexDesc::sameComponents(const SVertexDesc& other) const {
  for (int i = 0; i < kVertexComponentCount; ++i)
    if (components[i].offset != other.components[i].offset || components[i].type != other.components[i].type)
      return false;
  return true;
}

// Only the components are reset; stride and mask keep their values.
void SVertexDesc::clear() {
  for (auto& c : components) c = {-1, kVertexAbsent};
}

void SVertexDesc::getPosition(const void* vertex, SVector3* out) const {
  // Read without readVector because that accepts only two types, while one predefined layout
  // stores its position with type 4. The first three floats are taken whatever the type.
  const SVertexComponent& c = components[kVertexPosition];
  if (!present(c)) return;
  *out = {load<float>(vertex, c.offset), load<float>(vertex, c.offset + 4), load<float>(vertex, c.offset + 8)};
}

void SVertexDesc::setPosition(void* vertex, const SVector3& p) const {
  // Writes just three words, so anything stored after them in a wider position stays as it was.
  const float words[3] = {p.x, p.y, p.z};
  writeWords(components[kVertexPosition], vertex, words, 3);
}

void SVertexDesc::getNormal(const void* vertex, SVector3* out) const {
  readVector(components[kVertexNormal], vertex, out);
}
void SVertexDesc::setNormal(void* vertex, const SVector3& n) const {
  // A packed normal is quantised, so reading it back gives a value near n, not n itself.
  writeVector(components[kVertexNormal], vertex, n);
}

void SVertexDesc::getTexCoord(const void* vertex, int set, float uv[2]) const {
  // The set is checked before it is used as an index, which keeps a bad set from selecting a
  // component of another kind.
  if (validSet(set)) readPair(components[kVertexTexCoord0 + set], vertex, uv);
}
void SVertexDesc::setTexCoord(void* vertex, int set, const float uv[2]) const {
  if (validSet(set)) writePair(components[kVertexTexCoord0 + set], vertex, uv);
}

void SVertexDesc::getTangent(const void* vertex, int set, SVector3* out) const {
  if (validSet(set)) readVector(components[kVertexTangent0 + set], vertex, out);
}
void SVertexDesc::setTangent(void* vertex, int set, const SVector3& t) const {
  if (validSet(set)) writeVector(components[kVertexTangent0 + set], vertex, t);
}

void SVertexDesc::getBinormal(const void* vertex, int set, SVector3* out) const {
  if (validSet(set)) readVector(components[kVertexBinormal0 + set], vertex, out);
}
void SVertexDesc::setBinormal(void* vertex, int set, const SVector3& b) const {
  if (validSet(set)) writeVector(components[kVertexBinormal0 + set], vertex, b);
}

void SVertexDesc::getColor(const void* vertex, uint32_t* argb) const {
  // The colour moves as one 32-bit number in the host's byte order, so data of the other order
  // must pass through swapVertexBytes first.
  readWords(components[kVertexColor], vertex, argb, 1);
}
void SVertexDesc::setColor(void* vertex, uint32_t argb) const {
  writeWords(components[kVertexColor], vertex, &argb, 1);
}

void SVertexDesc::getExtraTexCoord(const void* vertex, float uv[2]) const {
  readPair(components[kVertexExtraTexCoord], vertex, uv);
}
void SVertexDesc::setExtraTexCoord(void* vertex, const float uv[2]) const {
  writePair(components[kVertexExtraTexCoord], vertex, uv);
}

void SVertexDesc::getExtraVector(const void* vertex, SVector3* out) const {
  readVector(components[kVertexExtraVector], vertex, out);
}
void SVertexDesc::setExtraVector(void* vertex, const SVector3& v) const {
  writeVector(components[kVertexExtraVector], vertex, v);
}

void SVertexDesc::getScalar(const void* vertex, float* out) const {
  // A plain word copy, with no conversion if the component has a type other than a float.
  readWords(components[kVertexScalar], vertex, out, 1);
}
void SVertexDesc::setScalar(void* vertex, float value) const {
  writeWords(components[kVertexScalar], vertex, &value, 1);
}

void SVertexDesc::getWord(const void* vertex, uint32_t* out) const {
  readWords(components[kVertexWord], vertex, out, 1);
}
void SVertexDesc::setWord(void* vertex, uint32_t value) const {
  writeWords(components[kVertexWord], vertex, &value, 1);
}

void SVertexDesc::getBlendIndices(const void* vertex, int out[4]) const {
  const SVertexComponent& c = components[kVertexBlendIndices];
  if (!present(c)) return;
  // The stored 16-bit values are signed, so 0xFFFF reads as -1 and a stored 40000 reads as -25536.
  for (int i = 0; i < 4; ++i) out[i] = load<int16_t>(vertex, c.offset + 2 * i);
}
void SVertexDesc::setBlendIndices(void* vertex, const int indices[4]) const {
  const SVertexComponent& c = components[kVertexBlendIndices];
  if (!present(c)) return;
  // Only the low 16 bits are kept: -1 survives a round trip, but 70000 becomes 4464.
  for (int i = 0; i < 4; ++i) store(vertex, c.offset + 2 * i, static_cast<uint16_t>(indices[i] & 0xFFFF));
}

void SVertexDesc::getBlendWeights(const void* vertex, float out[4]) const {
  // Four floats are read as stored; nothing here makes the weights add up to 1.
  readWords(components[kVertexBlendWeights], vertex, out, 4);
}
void SVertexDesc::setBlendWeights(void* vertex, const float weights[4]) const {
  writeWords(components[kVertexBlendWeights], vertex, weights, 4);
}

void SVertexDesc::getExtraPair(const void* vertex, float out[2]) const {
  readWords(components[kVertexExtraPair], vertex, out, 2);
}
void SVertexDesc::setExtraPair(void* vertex, const float pair[2]) const {
  writeWords(components[kVertexExtraPair], vertex, pair, 2);
}

void initVertexDescs() { debugOutput("initVertexDescs() - skipping for non GEN3\n"); }

const SVertexDesc* findPredefinedVertexDesc(const SVertexDesc* desc) {
  if (!desc) return nullptr;
  // The first layout with equal components wins even if its stride differs from that of desc. The
  // result points into the constant table, so the caller must not free it.
  for (const SVertexDesc& d : kPredefinedVertexDescs)
    if (d.sameComponents(*desc)) return &d;
  return nullptr;
}

bool isVertexTypeAllowed(int target, int type) {
  // Plain floats and the 32-bit colour suit any target, while the compact types depend on the
  // target number. A type not listed is refused, so a new type needs a case here.
  switch (type) {
    case kVertexFloat1:
    case kVertexFloat2:
    case kVertexFloat3:
    case kVertexFloat4:
    case kVertexColor32: return true;
    case kVertexHalf2:
    case kVertexShort4: return target == 1 || target == 6 || target == 8 || target == 9;
    case kVertexWord32: return target == 6;
    case kVertexPackedUnit: return target == 6 || target == 8 || target == 9;
    default: return false;
  }
}

// Converts one vertex in place between byte orders. It undoes itself when run twice, so each
// vertex must be converted exactly once. Bytes that belong to no component stay as they are.
void swapVertexBytes(const SVertexDesc* desc, void* vertex) {
  unsigned char* base = static_cast<unsigned char*>(vertex);
  for (const SVertexComponent& c : desc->components) {
    if (c.offset < 0) continue;
    unsigned char* p = base + c.offset;
    switch (c.type) {
      case kVertexFloat1:
      case kVertexWord32:
      case kVertexColor32:
      // The packed vector is a single 32-bit word whose fields cross byte borders, so it is
      // reversed as a whole.
      case kVertexPackedUnit: swapBytes32(p); break;
      case kVertexFloat2:
      case kVertexFloat3:
      case kVertexFloat4:
        // The type's own value serves as the number of floats, so the values of these three types
        // must stay equal to their float counts.
        for (int i = 0; i < c.type; ++i) swapBytes32(p + 4 * i);
        break;
      case kVertexHalf2:
        // Each half is swapped alone; reversing all four bytes together would also exchange the
        // two coordinates.
        for (int i = 0; i < 2; ++i) swapBytes16(p + 2 * i);
        break;
      case kVertexShort4:
        for (int i = 0; i < 4; ++i) swapBytes16(p + 2 * i);
        break;
      default: break;
    }
  }
}
