// Tests of SBox.
#include "engine/base/math/box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/math/matrix.h"
#include "engine/base/math/xform.h"
#include "tests/engine/math/math_test_util.h"

namespace {

// Faces at 0 and 1 let the distances, fractions and plane offsets below be checked by hand. It is
// constant because many tests share it; those that resize a box work on a copy.
const SBox kUnit = {{0, 0, 0}, {1, 1, 1}};

// The neutral start for growing: the first point or box added to it becomes the result exactly,
// with no trace of the origin.
SBox emptyBox() {
  SBox b;
  b.setEmpty();
  return b;
}

::testing::AssertionResult boxNear(const SBox& a, const SBox& b, float tol) {
  // The failed result is extended with the name of the corner, so a message tells which end of the
  // box is off.
  auto r = vecNear(a.min, b.min, tol);
  if (!r) return r << " (min)";
  r = vecNear(a.max, b.max, tol);
  if (!r) return r << " (max)";
  return ::testing::AssertionSuccess();
}

TEST(BoxGrow, FromEmptyPointsSpheresAndBoxes) {
  SBox b = emptyBox();
  b.extend({1, 2, 3});
  EXPECT_TRUE(boxNear(b, {{1, 2, 3}, {1, 2, 3}}, 0.0f));
  b.extend({-1, 5, 3});
  EXPECT_TRUE(boxNear(b, {{-1, 2, 3}, {1, 5, 3}}, 0.0f));

  SBox e = emptyBox(), other = {{-1, -2, -3}, {4, 5, 6}};
  e.extendBox(other);
  EXPECT_TRUE(boxNear(e, other, 0.0f));
  // The sphere spans 8 to 12 in x and -2 to 2 in y and z, so it moves just the upper x bound.
  e.extendSphere({10, 0, 0}, 2);
  EXPECT_TRUE(boxNear(e, {{-1, -2, -3}, {12, 5, 6}}, 0.0f));

  const SVector3 pts[] = {{0, 0, 0}, {-1, 5, 2}, {3, -2, 1}};
  SBox f;
  f.fromPoints(3, pts);
  EXPECT_TRUE(boxNear(f, {{-1, -2, 0}, {3, 5, 2}}, 0.0f));
  // The box still holds the earlier bounds here; fromPoints must start over instead of growing
  // them.
  f.fromPoints(1, pts + 1);
  EXPECT_TRUE(boxNear(f, {{-1, 5, 2}, {-1, 5, 2}}, 0.0f));
}

TEST(BoxQuery, CornersOrderAndClamp) {
  SBox b = {{-1, -2, -3}, {4, 5, 6}};
  SVector3 c;
  EXPECT_TRUE(vecNear(*b.getCorner(&c, 0), {-1, -2, -3}, 0.0f));
  // Bit 0 of the index picks the maximum in x, bit 1 in y and bit 2 in z. 5 is binary 101: maximum
  // x, minimum y, maximum z.
  EXPECT_TRUE(vecNear(*b.getCorner(&c, 5), {4, -2, 6}, 0.0f));
  EXPECT_TRUE(vecNear(*b.getCorner(&c, 2), {-1, 5, -3}, 0.0f));
  // x and z are reversed but y is not, so the order has to be repaired axis by axis.
  SBox bad = {{4, -2, 6}, {-1, 5, -3}};
  bad.fixOrder();
  EXPECT_TRUE(boxNear(bad, b, 0.0f));
  b.clampPoint(&c, {10, 0, -10});
  EXPECT_TRUE(vecNear(c, {4, 0, -3}, 0.0f));
}

TEST(BoxQuery, Distances) {
  EXPECT_EQ(0.0f, kUnit.distanceSqToPoint({0.5f, 0.5f, 1}));
  EXPECT_EQ(4.0f + 9.0f, kUnit.distanceSqToPoint({3, -3, 0.5f}));
  EXPECT_EQ(0.0f, kUnit.distanceSqToBox({{0.5f, 0.5f, 0.5f}, {2, 2, 2}}));
  // The gap is 2 - 1 = 1 in x and 0 - (-2) = 2 in y, while the z ranges overlap and add nothing.
  EXPECT_EQ(1.0f + 4.0f, kUnit.distanceSqToBox({{2, -3, 0}, {3, -2, 1}}));
  // The radius reaches the farthest corner, taking the larger magnitude per axis: 2, 5 and 3.
  EXPECT_FLOAT_EQ(std::sqrt(4.0f + 25.0f + 9.0f), SBox({{-2, 1, -3}, {1, 5, 2}}).originRadius());
}

TEST(BoxQuery, Outcode) {
  struct Case {
    SVector3 p;
    int code;
  };
  // Each axis has two bits, below then above: 0x01 and 0x02 for x, 0x04 and 0x08 for y, 0x10 and
  // 0x20 for z. The first point is below in x and above in z, giving 0x21. Points on a face count
  // as inside.
  for (Case c : {Case{{-1, 0.5f, 2}, 0x21}, Case{{0.5f, 0.5f, 0.5f}, 0}, Case{{1, 1, 1}, 0},
                 Case{{2, -1, -1}, 0x02 | 0x04 | 0x10}, Case{{0.5f, 2, 0.5f}, 0x08}}) {
    EXPECT_EQ(c.code, kUnit.outcode(c.p));
  }
}

TEST(BoxQuery, PlaneSide) {
  struct Case {
    SVector3 n;
    float d;
    int side;
  };
  // The plane is n.p = d. The result is 1 if the whole box has n.p >= d, -1 if it has n.p <= d,
  // and 0 if the plane cuts it; touching is not cutting. For n = (-1, -1, 0) the products run from
  // -2 to 0, so d = -2.5 gives 1 and d = -1 gives 0.
  for (Case c :
       {Case{{1, 0, 0}, -1, 1}, Case{{1, 0, 0}, 2, -1}, Case{{1, 0, 0}, 0.5f, 0}, Case{{1, 0, 0}, 0, 1},
        Case{{1, 0, 0}, 1, -1}, Case{{-1, -1, 0}, -2.5f, 1}, Case{{-1, -1, 0}, 0.5f, -1}, Case{{-1, -1, 0}, -1, 0}}) {
    EXPECT_EQ(c.side, kUnit.planeSide(c.n, c.d)) << c.d;
  }
}

TEST(BoxResize, GrowShrinkMinSizeScale) {
  SBox b = kUnit;
  b.grow(1);
  EXPECT_TRUE(boxNear(b, {{-1, -1, -1}, {2, 2, 2}}, 0.0f));
  b.shrink(1, 0);
  EXPECT_TRUE(boxNear(b, kUnit, 0.0f));
  b.shrink(0.25f, 1);  // would be 0.5 wide: widened about its centre
  EXPECT_TRUE(boxNear(b, kUnit, 0.0f));
  SBox narrow = {{2, 0, 0}, {2, 10, 1}};
  narrow.ensureMinSize(4);
  // Axes shorter than 4 are widened about their centre: x from 2..2 to 0..4, z from 0..1 to
  // -1.5..2.5. y is already 10 long and stays.
  EXPECT_TRUE(boxNear(narrow, {{0, 0, -1.5f}, {4, 10, 2.5f}}, 0.0f));
  SBox s = {{-1, 2, 3}, {4, 5, 6}};
  // Scaling is about the origin, not the centre, so the box moves as well as grows.
  s.scale(2);
  EXPECT_TRUE(boxNear(s, {{-2, 4, 6}, {8, 10, 12}}, 0.0f));
}

TEST(BoxTransform, BoundsOfTheMovedCorners) {
  // Quarter turn about z, row vectors: (x, y, z) -> (-y, x, z).
  SMatrix44 rot = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  SBox out;
  SBox::transform(&out, kUnit, rot);
  EXPECT_TRUE(boxNear(out, {{-1, 0, 0}, {0, 1, 1}}, 0.0f));

  // A general matrix: the result bounds all eight moved corners, touching each face.
  SMatrix44 m = {{{0.8f, -0.3f, 0.5f, 0}, {0.2f, 1.1f, -0.4f, 0}, {-0.6f, 0.1f, 0.9f, 0}, {3, -2, 1, 1}}};
  SBox box = {{-1, 2, 0.5f}, {2, 3, 4}};
  SBox::transform(&out, box, m);
  SBox corners = emptyBox();
  for (int bits = 0; bits < 8; ++bits) {
    SVector3 c, moved;
    box.getCorner(&c, bits);
    transformPointMatrix4(&moved, c, m);
    corners.extend(moved);
  }
  EXPECT_TRUE(boxNear(out, corners, 1e-5f));
  // Source and destination are the same object, so the old bounds must be read before the new ones
  // overwrite them.
  SBox::transform(&box, box, m);  // in place
  EXPECT_TRUE(boxNear(box, out, 0.0f));
}

TEST(BoxSegment, EntryFractionAndNormal) {
  struct Case {
    SVector3 p, v;
    float f;
    SVector3 normal;
  };
  // The result is the fraction of v at which the box is entered, 1e37 on a miss, and a miss leaves
  // the normal unwritten. In the fourth case x is entered at 0.25 and y at 0.5, just as x leaves
  // at 0.5; the later entry wins and grazing an edge still counts. A start inside gives 0 and a
  // normal against the motion, or a zero normal when there is none.
  const Case cases[] = {
      {{-1, 0.5f, 0.5f}, {4, 0, 0}, 0.25f, {-1, 0, 0}}, {{-1, 0.5f, 0.5f}, {0.5f, 0, 0}, 1e37f, {9, 9, 9}},
      {{0.5f, 3, 0.5f}, {0, -4, 0}, 0.5f, {0, 1, 0}},   {{-1, -1, 0.5f}, {4, 2, 0}, 0.5f, {0, -1, 0}},  // y enters last
      {{-1, 2, 0.5f}, {4, 0, 0}, 1e37f, {9, 9, 9}},                                                     // passes above
      {{-1, 0.5f, 0.5f}, {-4, 0, 0}, 1e37f, {9, 9, 9}}, {{0.5f, 0.5f, 0.5f}, {0, 0, 2}, 0.0f, {0, 0, -1}},
      {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SVector3 n = {9, 9, 9};
    EXPECT_EQ(c.f, kUnit.intersectSegment(c.p, c.v, &n)) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(vecNear(n, c.normal, 0.0f));
  }
  EXPECT_EQ(0.25f, kUnit.intersectSegment({-1, 0.5f, 0.5f}, {4, 0, 0}));
}

TEST(BoxRay, ClosestPoint) {
  struct Case {
    SVector3 o, d, point;
    float param, distance;
  };
  // The parameter is measured along the ray to the face found, and the distance from there to the
  // box. In the second case the ray reaches x = 0 at 1, still 2 above the top. In the last one the
  // distance 1e15 is the square root of the untouched 1e30.
  const Case cases[] = {
      {{-1, 0.5f, 0.5f}, {1, 0, 0}, {0, 0.5f, 0.5f}, 1, 0},
      {{-1, 3, 0.5f}, {1, 0, 0}, {0, 1, 0.5f}, 1, 2},
      {{0.5f, 0.5f, 0.5f}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 0, 0},
      {{0.5f, 0.5f, 3}, {0, 0, -1}, {0.5f, 0.5f, 1}, 2, 0},
      // Ray moving away still finds the face behind it.
      {{-2, 0.5f, 0.5f}, {-1, 0, 0}, {0, 0.5f, 0.5f}, -2, 0},
      // Outside only along y, where the ray runs parallel: no face qualifies.
      {{0.5f, 3, 0.5f}, {1, 0, 0}, {0.5f, 1, 0.5f}, 1e30f, 1e15f},
  };
  for (const Case& c : cases) {
    SVector3 p = {9, 9, 9};
    float dist = -1;
    EXPECT_FLOAT_EQ(c.param, kUnit.closestToRay(c.o, c.d, &p, &dist)) << c.o.x << "," << c.o.y << "," << c.o.z;
    EXPECT_TRUE(vecNear(p, c.point, 1e-6f));
    EXPECT_FLOAT_EQ(c.distance, dist);
  }
  EXPECT_FLOAT_EQ(1.0f, kUnit.closestToRay({-1, 3, 0.5f}, {1, 0, 0}));
}

TEST(BoxOriented, SeparatingAxes) {
  CMatrix id;
  id.identity();
  EXPECT_EQ(1, SBox::overlapsOriented(kUnit, {0, 0, 0}, id, kUnit, {1, 0, 0}, id));  // touching
  EXPECT_EQ(0, SBox::overlapsOriented(kUnit, {0, 0, 0}, id, kUnit, {1.01f, 0, 0}, id));
  EXPECT_EQ(0, SBox::overlapsOriented(kUnit, {0, 0, 0}, id, kUnit, {0, -1.01f, 0}, id));

  // A long thin bar turned 45 degrees about z: its bounding boxes would meet,
  // the bars do not.
  const SBox bar = {{-2, -0.1f, -0.1f}, {2, 0.1f, 0.1f}};
  CMatrix turned;
  turned.setAngles({0, 0, 0.78539819f});
  // The centre lines are at least 0.99 apart whichever way the bars lean, against a combined
  // thickness of 0.2. Upright boxes around them reach 1.485 each way and would overlap.
  EXPECT_EQ(0, SBox::overlapsOriented(bar, {0, 0, 0}, turned, bar, {2.2f, -0.8f, 0}, turned));
  EXPECT_EQ(1, SBox::overlapsOriented(bar, {0, 0, 0}, turned, bar, {0, 0.1f, 0}, id));
  // A cube turned by pitch and yaw 45 degrees, moved along the xy diagonal:
  // at 3.0 only an edge-edge axis separates it from the upright cube (the
  // face axes do from 3.2 on); at 2.7 they meet.
  const SBox cube = {{-1, -1, -1}, {1, 1, 1}};
  CMatrix tilted;
  tilted.setAngles({0.78539819f, 0.78539819f, 0});
  const float k = 0.70710678f;
  EXPECT_EQ(0, SBox::overlapsOriented(cube, {0, 0, 0}, id, cube, {3.0f * k, 3.0f * k, 0}, tilted));
  EXPECT_EQ(1, SBox::overlapsOriented(cube, {0, 0, 0}, id, cube, {2.7f * k, 2.7f * k, 0}, tilted));
  // Swapping the two boxes changes nothing.
  EXPECT_EQ(0, SBox::overlapsOriented(cube, {3.0f * k, 3.0f * k, 0}, tilted, cube, {0, 0, 0}, id));
  EXPECT_EQ(1, SBox::overlapsOriented(cube, {2.7f * k, 2.7f * k, 0}, tilted, cube, {0, 0, 0}, id));
  // The box's own offset from its frame's origin counts.
  const SBox offset = {{5, 0, 0}, {6, 1, 1}};
  // 5..6 shifted by -5 lands exactly on the unit cube; testing the frame origins alone would place
  // the boxes wrongly.
  EXPECT_EQ(1, SBox::overlapsOriented(offset, {-5, 0, 0}, id, kUnit, {0, 0, 0}, id));
}

TEST(BoxRandom, PointsInsideFromThreeDraws) {
  const SBox b = {{-1, 2, 10}, {3, 2.5f, 30}};
  gRandomState = 43033;
  for (int i = 0; i < 200; ++i) {
    uint32_t before = gRandomState;
    SVector3 p;
    b.randomPoint(&p);
    ASSERT_EQ(stepsFrom(before, 3), gRandomState);
    EXPECT_TRUE(b.outcode(p) == 0) << p.x << "," << p.y << "," << p.z;
  }
  gRandomState = 0;
  SVector3 p;
  b.randomPoint(&p);
  // From state 0 the generator steps to 12345, which is scaled by 2^-31 to a fraction of the x
  // extent, 3 - (-1) = 4. x therefore takes the first of the three draws.
  EXPECT_FLOAT_EQ(-1 + 12345.0f * 4 * 0x1p-31f, p.x);
}

TEST(BoxBytes, SwapTwiceRestores) {
  SBox b = {{-1, 2, 3}, {4, 5, 6.5f}}, original = b;
  b.swapBytes();
  uint32_t bits;
  std::memcpy(&bits, &b.max.z, 4);
  float f = 6.5f;
  uint32_t raw;
  std::memcpy(&raw, &f, 4);
  EXPECT_EQ(__builtin_bswap32(raw), bits);
  b.swapBytes();
  // Bytes are compared rather than floats, so the restore has to be exact to the bit.
  EXPECT_EQ(0, std::memcmp(&b, &original, sizeof b));
  uint32_t word = 0xDEADBEEF;
  clearWord(&word);
  EXPECT_EQ(0u, word);
}

std::vector<SVector3> cornersOf(const SBox& local, const CMatrix& rotation) {
  std::vector<SVector3> pts;
  for (int bits = 0; bits < 8; ++bits) {
    SVector3 c;
    local.getCorner(&c, bits);
    const float* m = rotation.m;
    // The rotation acts on column vectors, row times point, unlike the row-vector 4x4 matrices
    // above. A fit of these points should therefore return this same rotation and the local box.
    pts.push_back({m[0] * c.x + m[1] * c.y + m[2] * c.z, m[3] * c.x + m[4] * c.y + m[5] * c.z,
                   m[6] * c.x + m[7] * c.y + m[8] * c.z});
  }
  return pts;
}

TEST(BoxFit, PicksTheTurnOfTheCloud) {
  const SBox local = {{-3, -1, -0.5f}, {3, 1, 0.5f}};
  CMatrix yaw30, fitted;
  // 0.2617994 is 15 degrees, so the turn is 30. An upright box around the turned points would
  // measure about 5.7 by 2 by 3.9 instead of 6 by 2 by 1, so the fit has to find the turn to
  // return the local box.
  yaw30.setAngles({0, 2 * 0.2617994f, 0});
  std::vector<SVector3> pts = cornersOf(local, yaw30);
  SBox box;
  fitOrientedBox(static_cast<int>(pts.size()), pts.data(), sizeof(SVector3), &box, &fitted);
  EXPECT_TRUE(fitted.equals(yaw30));
  EXPECT_TRUE(boxNear(box, local, 1e-5f));

  CMatrix id;
  id.identity();
  pts = cornersOf(local, id);
  fitOrientedBox(static_cast<int>(pts.size()), pts.data(), sizeof(SVector3), &box, &fitted);
  EXPECT_TRUE(fitted.equals(id));
  EXPECT_TRUE(boxNear(box, local, 0.0f));
}

TEST(BoxFit, StrideAndTinyCounts) {
  // Points interleaved with other data, 16 bytes apart.
  struct Vertex {
    SVector3 p;
    uint32_t colour;
  };
  const Vertex v[] = {{{0, 0, 0}, 1}, {{2, 0, 0}, 2}, {{0, 3, 0}, 3}, {{0, 0, 4}, 4}};
  SBox box;
  CMatrix m;
  // The stride is 16 bytes, 12 for the point and 4 for the colour; stepping by the size of a point
  // would read colours as coordinates.
  fitOrientedBox(4, v, sizeof(Vertex), &box, &m);
  CMatrix id;
  id.identity();
  EXPECT_TRUE(m.equals(id));
  EXPECT_TRUE(boxNear(box, {{0, 0, 0}, {2, 3, 4}}, 0.0f));

  fitOrientedBox(1, v + 2, sizeof(Vertex), &box, &m);
  EXPECT_TRUE(m.equals(id));
  EXPECT_TRUE(boxNear(box, {{0, 3, 0}, {0, 3, 0}}, 0.0f));
  // Spoils the matrix so the next check proves that it is reset to identity even with no points,
  // where the null data and zero stride must not be used.
  m.m[0] = 5;
  fitOrientedBox(0, nullptr, 0, &box, &m);
  EXPECT_TRUE(m.equals(id));
  EXPECT_TRUE(boxNear(box, emptyBox(), 0.0f));
}

}  // namespace
