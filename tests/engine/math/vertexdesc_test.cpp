// Tests of the vertex descriptions and their access.
#include "engine/base/math/vertexdesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/math/half.h"
#include "tests/engine/math/math_test_util.h"

namespace {

// Gives the size in bytes of a component type, kept apart from the engine's own tables so that the
// layout test has an independent measure. The type indexes the array unchecked and must be 0..9;
// entry 0 is the absent type and takes no space.
int typeBytes(int type) {
  static const int bytes[] = {0, 4, 8, 12, 16, 4, 4, 8, 4, 4};
  return bytes[type];
}

TEST(VertexDescTable, LayoutsFitTheirStrides) {
  struct Header {
    int stride, mask, components;
  };
  // One row per predefined description, in table order. A new or reordered description needs the
  // same change here, since the loop matches rows by index.
  const Header headers[] = {{32, 25, 3},     {32, 2065, 3}, {92, 114842, 9}, {32, 2068, 3}, {12, 1, 1},   {80, 7321, 8},
                            {144, 8185, 14}, {4, 8192, 1},  {36, 3225, 7},   {40, 3257, 8}, {44, 3321, 9}};
  for (int i = 0; i < kPredefinedVertexDescCount; ++i) {
    const SVertexDesc& d = kPredefinedVertexDescs[i];
    EXPECT_EQ(headers[i].stride, d.stride) << i;
    EXPECT_EQ(headers[i].mask, d.formatMask) << i;
    EXPECT_EQ(-1, d.handle) << i;
    // Present components lie inside the vertex and never overlap.
    std::vector<int> owner(d.stride, -1);
    // The owner array has one entry per byte of the vertex, -1 while unclaimed. Each present
    // component claims its bytes, so an overlap shows as a byte that already has an owner. Bytes
    // left unclaimed are not reported.
    int present = 0;
    for (int c = 0; c < kVertexComponentCount; ++c) {
      const SVertexComponent& comp = d.components[c];
      if (comp.type == kVertexAbsent) {
        EXPECT_EQ(-1, comp.offset) << i << "/" << c;
        continue;
      }
      ++present;
      // The bounds checks are fatal to the test because the offset is used next to index the owner
      // array; carrying on with a bad one would write outside it.
      ASSERT_GE(comp.offset, 0);
      ASSERT_LE(comp.offset + typeBytes(comp.type), d.stride) << i << "/" << c;
      for (int b = comp.offset; b < comp.offset + typeBytes(comp.type); ++b) {
        EXPECT_EQ(-1, owner[b]) << "description " << i << " byte " << b;
        owner[b] = c;
      }
    }
    EXPECT_EQ(headers[i].components, present) << i;
  }
  EXPECT_EQ(kVertexFloat4, kPredefinedVertexDescs[3].components[kVertexPosition].type);
  EXPECT_EQ(12, kPredefinedVertexDescs[0].components[kVertexNormal].offset);
  EXPECT_EQ(16, kPredefinedVertexDescs[1].components[kVertexColor].offset);
  // The addresses are compared, so these seven pointers must lead into the predefined table itself
  // and not to equal copies.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(&kPredefinedVertexDescs[i], gVertexDescs[i]);
}

TEST(VertexDescTable, FindComparesComponentsOnly) {
  SVertexDesc copy = kPredefinedVertexDescs[5];
  // The search ignores the stride, so a copy with stride 100 still finds its entry. Full equality
  // does compare the stride and fails until 80 is put back. Code that needs a matching stride
  // cannot rely on the search alone.
  copy.stride = 100;
  EXPECT_EQ(&kPredefinedVertexDescs[5], findPredefinedVertexDesc(&copy));
  EXPECT_FALSE(copy == kPredefinedVertexDescs[5]);
  EXPECT_TRUE(copy.sameComponents(kPredefinedVertexDescs[5]));
  copy.stride = 80;
  EXPECT_TRUE(copy == kPredefinedVertexDescs[5]);
  // Moving a single component is enough to make the layout unknown, and the search then gives
  // null, as it does for a null argument.
  copy.components[kVertexColor].offset = 72;
  EXPECT_EQ(nullptr, findPredefinedVertexDesc(&copy));
  EXPECT_EQ(nullptr, findPredefinedVertexDesc(nullptr));
  // Each entry finds its own address, which also proves that no two entries share the same
  // components: the search could return just one of such a pair.
  for (int i = 0; i < kPredefinedVertexDescCount; ++i)
    EXPECT_EQ(&kPredefinedVertexDescs[i], findPredefinedVertexDesc(&kPredefinedVertexDescs[i]));

  // Clearing resets the components to offset -1 and type 0 but keeps the stride, so a description
  // that is reused needs its stride set again.
  copy.clear();
  EXPECT_EQ(80, copy.stride);
  for (const SVertexComponent& c : copy.components) {
    EXPECT_EQ(-1, c.offset);
    EXPECT_EQ(0, c.type);
  }
}

TEST(VertexDescTable, AllowedTypesPerTarget) {
  struct Case {
    int target, type;
    bool allowed;
  };
  // Whether a type is accepted depends on the target: type 9 passes for targets 6, 8 but not for
  // 1, 7, and type 5 passes for 1 but not for 2. Types 0, -1 and 10 check that values outside the
  // usable range are refused.
  for (Case c : {Case{7, 9, false}, Case{8, 9, true}, Case{1, 6, false}, Case{3, 10, false}, Case{6, 6, true},
                 Case{0, 1, true}, Case{3, 8, true}, Case{1, 5, true}, Case{2, 5, false}, Case{9, 7, true},
                 Case{4, 7, false}, Case{6, 9, true}, Case{1, 9, false}, Case{5, 0, false}, Case{5, -1, false}}) {
    EXPECT_EQ(c.allowed, isVertexTypeAllowed(c.target, c.type)) << c.target << "/" << c.type;
  }
}

TEST(VertexDescAccess, PackedUnitVectors) {
  const SVertexDesc& d = kPredefinedVertexDescs[8];  // normal at 12, type 9
  unsigned char v[36] = {};
  d.setNormal(v, {0, 0, 1});
  uint32_t w;
  std::memcpy(&w, v + 12, 4);
  // The three components share one 32-bit word: x in the low 11 bits, y in the next 11 and z in
  // the top 10. z = 1 is stored as 511, the largest signed 10-bit value.
  EXPECT_EQ(511u << 22, w);
  SVector3 n = {9, 9, 9};
  d.getNormal(v, &n);
  EXPECT_TRUE(vecNear(n, {0, 0, 1}, 0.0f));

  d.setNormal(v, {2, -3, 0.5f});  // clamped to (1, -1, 0.5)
  std::memcpy(&w, v + 12, 4);
  // x and y scale by 1023 and z by 511. -1 becomes -1023, which is 0x401 in 11-bit two's
  // complement, and 0.5 * 511 = 255.5 is cut to 255.
  EXPECT_EQ(1023u | (0x401u << 11) | (255u << 22), w);
  d.getNormal(v, &n);
  EXPECT_TRUE(vecNear(n, {1, -1, 255.0f / 511.0f}, 1e-7f));

  d.setTangent(v, 0, {-0.5f, 0.25f, -1});
  d.getTangent(v, 0, &n);
  // The fraction is cut towards zero for both signs: -511.5 is stored as -511 and 255.75 as 255.
  // Rounding to nearest would store 256 for the second, and rounding down would store -512 for the
  // first.
  EXPECT_TRUE(vecNear(n, {-511.0f / 1023, 255.0f / 1023, -1}, 1e-7f));
  // Converting a NaN to an integer is undefined in C++, so the packing has to settle this case
  // before the conversion.
  d.setBinormal(v, 0, {NAN, 0, 0});  // a NaN packs as 0
  d.getBinormal(v, 0, &n);
  EXPECT_TRUE(vecNear(n, {0, 0, 0}, 0.0f));
}

// All setters run on each layout before anything is read back. Setters of absent components must
// do nothing, and a setter that wrote to the wrong place would spoil a neighbour that is checked
// later.
TEST(VertexDescAccess, RoundTripThroughEveryPredefinedLayout) {
  for (int i = 0; i < kPredefinedVertexDescCount; ++i) {
    const SVertexDesc& d = kPredefinedVertexDescs[i];
    // The extra byte leaves room for a whole vertex that starts at address offset 1. The accessors
    // therefore cannot count on the alignment a float would normally have.
    std::vector<unsigned char> storage(d.stride + 1);
    void* v = storage.data() + 1;  // deliberately misaligned
    const SVector3 pos = {1.5f, -2.25f, 3}, nrm = {0.5f, -0.5f, 0.25f};
    const float uv[2] = {0.5f, -0.75f}, w4[4] = {0.1f, 0.2f, 0.3f, 0.4f}, pair[2] = {7, 8};
    // All four values fit a signed 16-bit integer, -32768 being the smallest, so they survive
    // narrow storage. The negative ones check that the sign is restored on reading.
    const int idx[4] = {1, -2, 300, -32768};
    d.setPosition(v, pos);
    d.setNormal(v, nrm);
    for (int s = 0; s < 3; ++s) {
      d.setTexCoord(v, s, uv);
      d.setTangent(v, s, nrm);
      d.setBinormal(v, s, nrm);
    }
    d.setColor(v, 0x80FF4020u);
    d.setExtraTexCoord(v, uv);
    d.setExtraVector(v, nrm);
    d.setScalar(v, 2.5f);
    d.setWord(v, 0xCAFEF00Du);
    d.setBlendIndices(v, idx);
    d.setBlendWeights(v, w4);
    d.setExtraPair(v, pair);

    // Packed vectors lose less than one step to truncation, and the coarsest step is z's 1/511.
    // Other types must return the exact value.
    auto vecTol = [&](int c) { return d.components[c].type == kVertexPackedUnit ? 1.0f / 511 : 0.0f; };
    auto has = [&](int c) { return d.components[c].type != kVertexAbsent; };
    SVector3 out;
    if (has(kVertexPosition)) {
      d.getPosition(v, &out);
      EXPECT_TRUE(vecNear(out, pos, 0.0f)) << i;
    }
    if (has(kVertexNormal)) {
      d.getNormal(v, &out);
      EXPECT_TRUE(vecNear(out, nrm, vecTol(kVertexNormal))) << i;
    }
    for (int s = 0; s < 3; ++s) {
      // The 9s mark the output as unwritten. Where the layout lacks this texture coordinate, the
      // getter must leave them there.
      float got[2] = {9, 9};
      d.getTexCoord(v, s, got);
      if (has(kVertexTexCoord0 + s)) {
        EXPECT_EQ(uv[0], got[0]) << i;  // exact in halves too
        EXPECT_EQ(uv[1], got[1]) << i;
      } else {
        EXPECT_EQ(9.0f, got[0]) << i;
      }
      if (has(kVertexTangent0 + s)) {
        d.getTangent(v, s, &out);
        EXPECT_TRUE(vecNear(out, nrm, vecTol(kVertexTangent0 + s))) << i;
      }
      if (has(kVertexBinormal0 + s)) {
        d.getBinormal(v, s, &out);
        EXPECT_TRUE(vecNear(out, nrm, vecTol(kVertexBinormal0 + s))) << i;
      }
    }
    uint32_t word = 0;
    if (has(kVertexColor)) {
      d.getColor(v, &word);
      EXPECT_EQ(0x80FF4020u, word) << i;
    }
    if (has(kVertexWord)) {
      d.getWord(v, &word);
      EXPECT_EQ(0xCAFEF00Du, word) << i;
    }
    if (has(kVertexScalar)) {
      float f = 0;
      d.getScalar(v, &f);
      EXPECT_EQ(2.5f, f);
    }
    if (has(kVertexBlendIndices)) {
      int got[4];
      d.getBlendIndices(v, got);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(idx[k], got[k]);
    }
    if (has(kVertexBlendWeights)) {
      float got[4];
      d.getBlendWeights(v, got);
      // Comparing bytes shows that the weights are kept as full floats: 0.1 and its neighbours
      // have no exact short form and would change in a narrower one.
      EXPECT_EQ(0, std::memcmp(got, w4, sizeof got));
    }
    if (has(kVertexExtraPair)) {
      float got[2];
      d.getExtraPair(v, got);
      EXPECT_EQ(0, std::memcmp(got, pair, sizeof got));
    }
    if (has(kVertexExtraTexCoord)) {
      float got[2];
      d.getExtraTexCoord(v, got);
      EXPECT_EQ(uv[1], got[1]);
    }
    if (has(kVertexExtraVector)) {
      d.getExtraVector(v, &out);
      EXPECT_TRUE(vecNear(out, nrm, vecTol(kVertexExtraVector))) << i;
    }
  }
}

TEST(VertexDescAccess, HalfTexCoordsAndWideBlendIndices) {
  const SVertexDesc& d = kPredefinedVertexDescs[8];  // texcoord 0 at 16, type 5
  unsigned char v[36] = {};
  // 1.0 is exact as a half, but 0.1 is not: it is 1.6 * 2^-4, and 0.6 * 1024 = 614.4 rounds to
  // 614, giving 0x2E66. Reading therefore returns that half's value and not 0.1.
  const float uv[2] = {1.0f, 0.1f};
  d.setTexCoord(v, 0, uv);
  uint16_t h[2];
  std::memcpy(h, v + 16, 4);
  EXPECT_EQ(0x3C00, h[0]);
  EXPECT_EQ(0x2E66, h[1]);
  float got[2];
  d.getTexCoord(v, 0, got);
  EXPECT_EQ(halfToFloat(0x2E66), got[1]);

  const SVertexDesc& skinned = kPredefinedVertexDescs[2];  // blend indices at 44, type 7
  unsigned char s[92] = {};
  const int idx[4] = {0x12345, -1, 65535, 7};  // kept as their low 16 bits
  skinned.setBlendIndices(s, idx);
  int back[4];
  // Reading extends the sign of the 16 stored bits. 0x12345 loses its top digit, and 65535 comes
  // back as -1, no longer distinct from a stored -1. Indices above 32767 do not survive the trip.
  skinned.getBlendIndices(s, back);
  EXPECT_EQ(0x2345, back[0]);
  EXPECT_EQ(-1, back[1]);
  EXPECT_EQ(-1, back[2]);
  EXPECT_EQ(7, back[3]);
}

TEST(VertexDescAccess, AbsentOrUnconvertibleComponentsAreLeftAlone) {
  const SVertexDesc& posOnly = kPredefinedVertexDescs[4];
  // This layout holds a position alone and fills its 12 bytes, so a setter that wrote anything
  // would change the pattern.
  unsigned char v[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, before[12];
  std::memcpy(before, v, sizeof v);
  posOnly.setNormal(v, {1, 1, 1});
  const float uv[2] = {1, 2};
  posOnly.setTexCoord(v, 0, uv);
  posOnly.setColor(v, 0xFFFFFFFFu);
  posOnly.setScalar(v, 1);
  EXPECT_EQ(0, std::memcmp(v, before, sizeof v));
  // The getters have no way to report an absent component: the output just keeps its old value.
  // Callers should set a default beforehand.
  SVector3 n = {9, 9, 9};
  posOnly.getNormal(v, &n);
  EXPECT_TRUE(vecNear(n, {9, 9, 9}, 0.0f));
  uint32_t c = 42;
  posOnly.getColor(v, &c);
  EXPECT_EQ(42u, c);

  // A normal of a type the vector accessors cannot convert.
  SVertexDesc odd = kPredefinedVertexDescs[0];
  // A copy is altered, so the shared table stays intact. The setter must skip a type it cannot
  // convert rather than write part of the vector.
  odd.components[kVertexNormal].type = kVertexFloat2;
  unsigned char w[32] = {};
  odd.setNormal(w, {1, 2, 3});
  for (unsigned char b : w) EXPECT_EQ(0, b);
  // Set indices outside 0..2 touch nothing.
  const SVertexDesc& three = kPredefinedVertexDescs[6];
  // The set number is added to the first set's component index, so 3 or -1 would land on a
  // different component. This layout has 14 components, the most of the table, which gives such a
  // mistake the best chance to show.
  unsigned char t[144] = {};
  three.setTexCoord(t, 3, uv);
  three.setTangent(t, -1, {1, 1, 1});
  for (unsigned char b : t) EXPECT_EQ(0, b);
}

TEST(VertexDescBytes, SwapPerElement) {
  for (int i = 0; i < kPredefinedVertexDescCount; ++i) {
    const SVertexDesc& d = kPredefinedVertexDescs[i];
    std::vector<unsigned char> v(d.stride);
    // Multiplying by the odd number 7 gives distinct bytes over a whole stride, so two bytes that
    // trade places cannot look alike.
    for (size_t b = 0; b < v.size(); ++b) v[b] = static_cast<unsigned char>(b * 7 + 1);
    std::vector<unsigned char> original = v;
    swapVertexBytes(&d, v.data());
    // Two swaps must cancel out for each layout. A swap that did nothing would pass this as well,
    // so the fixed bytes further down check the actual order.
    swapVertexBytes(&d, v.data());
    EXPECT_EQ(original, v) << i;
  }
  const SVertexDesc& d = kPredefinedVertexDescs[8];  // halves at 16, float position at 0
  unsigned char v[36];
  // Each byte holds its own index, so after the swap a byte's value tells where it came from.
  for (int b = 0; b < 36; ++b) v[b] = static_cast<unsigned char>(b);
  swapVertexBytes(&d, v);
  EXPECT_EQ(3, v[0]);  // a float reversed
  EXPECT_EQ(0, v[3]);
  // The swap follows the element size and not the component size. Reversing the four bytes as one
  // word would put 19 here and not 17.
  EXPECT_EQ(17, v[16]);  // two 16-bit halves, each reversed
  EXPECT_EQ(16, v[17]);
  EXPECT_EQ(19, v[18]);
}

class VertexDescLog : public FatalCapture {};

// Initialization must log one line and leave the table as it is. The snapshot is compared byte by
// byte, which covers the strides, masks and handles too.
TEST_F(VertexDescLog, InitOnlyLogs) {
  SVertexDesc before[kPredefinedVertexDescCount];
  std::memcpy(before, kPredefinedVertexDescs, sizeof before);
  initVertexDescs();
  ASSERT_EQ(1u, lines().size());
  EXPECT_EQ("initVertexDescs() - skipping for non GEN3\n", lines()[0]);
  EXPECT_EQ(0, std::memcmp(before, kPredefinedVertexDescs, sizeof before));
}

}  // namespace
