// Vertex descriptions: where each kind of data lies inside one vertex of an
// interleaved array and in which numeric form, with typed access through them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/math/vector.h"

// Component indices.
enum : int {
  kVertexPosition = 0,
  kVertexNormal = 1,
  kVertexTexCoord0 = 2,  // sets 0, 1, 2
  kVertexTangent0 = 5,
  kVertexBinormal0 = 8,
  kVertexColor = 11,
  kVertexExtraTexCoord = 12,
  kVertexExtraVector = 13,
  kVertexScalar = 14,
  kVertexWord = 15,
  kVertexBlendIndices = 16,
  kVertexBlendWeights = 17,
  kVertexExtraPair = 18,
  kVertexComponentCount = 19,
};

// Component types.
enum : int32_t {
  kVertexAbsent = 0,
  kVertexFloat1 = 1,
  kVertexFloat2 = 2,
  kVertexFloat3 = 3,
  kVertexFloat4 = 4,
  kVertexHalf2 = 5,  // two 16-bit floats of the engine's half format
  kVertexWord32 = 6,
  kVertexShort4 = 7,      // four signed 16-bit integers
  kVertexColor32 = 8,     // 0xAARRGGBB
  kVertexPackedUnit = 9,  // x, y in 11 bits (scale 1023), z in 10 bits (scale 511)
};

struct SVertexComponent {
  int32_t offset;  // bytes into the vertex; -1 when absent
  int32_t type;
};

struct SVertexDesc {
  int32_t stride;
  int32_t formatMask;
  int32_t handle;
  SVertexComponent components[kVertexComponentCount];

  // All 164 bytes.
  bool operator==(const SVertexDesc& other) const;
  // The 19 (offset, type) pairs only.
  bool sameComponents(const SVertexDesc& other) const;
  // Every component absent; the header is kept.
  void clear();

  // Readers leave the output unchanged, and writers the vertex, when the
  // component is absent, of a type the accessor cannot convert, or the set
  // index is not 0, 1 or 2.
  void getPosition(const void* vertex, SVector3* out) const;
  void setPosition(void* vertex, const SVector3& p) const;
  void getNormal(const void* vertex, SVector3* out) const;
  void setNormal(void* vertex, const SVector3& n) const;
  void getTexCoord(const void* vertex, int set, float uv[2]) const;
  void setTexCoord(void* vertex, int set, const float uv[2]) const;
  void getTangent(const void* vertex, int set, SVector3* out) const;
  void setTangent(void* vertex, int set, const SVector3& t) const;
  void getBinormal(const void* vertex, int set, SVector3* out) const;
  void setBinormal(void* vertex, int set, const SVector3& b) const;
  void getColor(const void* vertex, uint32_t* argb) const;
  void setColor(void* vertex, uint32_t argb) const;
  void getExtraTexCoord(const void* vertex, float uv[2]) const;
  void setExtraTexCoord(void* vertex, const float uv[2]) const;
  void getExtraVector(const void* vertex, SVector3* out) const;
  void setExtraVector(void* vertex, const SVector3& v) const;
  void getScalar(const void* vertex, float* out) const;
  void setScalar(void* vertex, float value) const;
  void getWord(const void* vertex, uint32_t* out) const;
  void setWord(void* vertex, uint32_t value) const;
  // Widened to ints; written as their low 16 bits.
  void getBlendIndices(const void* vertex, int out[4]) const;
  void setBlendIndices(void* vertex, const int indices[4]) const;
  void getBlendWeights(const void* vertex, float out[4]) const;
  void setBlendWeights(void* vertex, const float weights[4]) const;
  void getExtraPair(const void* vertex, float out[2]) const;
  void setExtraPair(void* vertex, const float pair[2]) const;
};
static_assert(sizeof(SVertexDesc) == 164);
static_assert(offsetof(SVertexDesc, handle) == 8);
static_assert(offsetof(SVertexDesc, components) == 12);

constexpr int kPredefinedVertexDescCount = 11;
// 0: lit 3D vertex, 1: coloured 3D vertex, 3: pre-transformed x, y, z, w.
extern const SVertexDesc kPredefinedVertexDescs[kPredefinedVertexDescCount];
// Predefined descriptions 0 to 6, in order.
extern const SVertexDesc* gVertexDescs[7];

// Logs only: the predefined table is used as it is on this platform.
void initVertexDescs();

// The first predefined description with the same components, or null.
const SVertexDesc* findPredefinedVertexDesc(const SVertexDesc* desc);
// Whether a target accepts a component type.
bool isVertexTypeAllowed(int target, int type);
// Reverses the byte order of every present component of one vertex in place.
void swapVertexBytes(const SVertexDesc* desc, void* vertex);
