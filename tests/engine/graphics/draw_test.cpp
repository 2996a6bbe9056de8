// The renderer front end's draw calls and vertex memory.
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/startup/psprun.h"
#include "tests/engine/graphics/frontend_fixture.h"

namespace {

using fetest::gCalls;

// Covers the route from a caller's vertices to the back end: vertex blocks with a hidden header,
// list checks, draw flags and counters, sprite depth and bone matrices. Tests that install the
// recorder see which calls arrive and with which flags; those that do not see the fatal errors
// raised when a slot is empty. Fatal errors arrive as exceptions, so a test can go on using its
// block after one.
class Draw : public fetest::FrontEnd {};

TEST_F(Draw, VertexBlocksCarryTheirHeaderBelowTheAddress) {
  auto* p = static_cast<uint8_t*>(CMini3D::alloc32(1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  int32_t count;
  std::memcpy(&count, p - 4, 4);
  EXPECT_EQ(count, 1);
  // The byte below the count holds the distance back to the start of the allocation. The header
  // needs 4 + 1 = 5 bytes, and alignment to 32 adds at most 31, which gives 5 to 36.
  EXPECT_GE(p[-5], 5);
  EXPECT_LE(p[-5], 36);
  std::memset(p, 0xAB, 32);

  p = static_cast<uint8_t*>(CMini3D::realloc32(p, 3));
  EXPECT_EQ(p[31], 0xAB) << "contents kept";
  // Asking for the count a block already has returns the same block.
  EXPECT_EQ(CMini3D::realloc32(p, 3), p);
  // A count of 0 releases the block and returns null, so `p` must not be used after this.
  EXPECT_EQ(CMini3D::realloc32(p, 0), nullptr);
  void* q = CMini3D::realloc32(nullptr, 5);
  ASSERT_NE(q, nullptr);
  CMini3D::free32(q);
  CMini3D::free32(nullptr);
}

TEST_F(Draw, BadVertexBlocksAreFatal) {
  auto* p = static_cast<uint8_t*>(CMini3D::alloc32(2));
  EXPECT_EQ(fatalOf([&] { CMini3D::free32(p + 4); }), "CMini3D::free32 - pointer isn't aligned!");
  uint8_t saved = p[-5];
  // A distance of 2 is below the minimum of 5, so the header cannot be genuine. The message's `sz`
  // is the vertex count, also 2 here.
  p[-5] = 2;
  EXPECT_EQ(fatalOf([&] { CMini3D::free32(p); }), "CMini3D::free32 - memory corrupt (diff=2, sz=2)");
  EXPECT_EQ(fatalOf([&] { CMini3D::realloc32(p, 4); }), "CMini3D::realloc32 - memory corrupt (diff=2, sz=2)");
  // The true distance has to be back before the final free, which needs it to find the allocation.
  p[-5] = saved;
  EXPECT_EQ(fatalOf([] { CMini3D::alloc32(0); }), "CMini3D::alloc32 - vertexCount=0");
  EXPECT_EQ(fatalOf([] { CMini3D::alloc32(500001); }), "CMini3D::alloc32 - vertexCount=500001");
  EXPECT_EQ(fatalOf([&] { CMini3D::realloc32(p, -1); }), "CMini3D::realloc32 - vertexCount=-1");
  CMini3D::free32(p);
}

TEST_F(Draw, ListsWithoutABackEnd) {
  screenVertex s[1]{};
  EXPECT_EQ(fatalOf([&] { CMini3D::polyList(s, 0, nullptr, 0); }),
            "CMini3D::polyList - No software rendering available");
  EXPECT_EQ(fatalOf([] { CMini3D::polyList(static_cast<const SVertexStencil*>(nullptr), 0, nullptr, 0); }),
            "CMini3D::polyList(SVertexStencil*) - No hardware support found");
  EXPECT_EQ(fatalOf([] { CMini3D::createDynamicMesh(0, 0, 0, 0); }),
            "CMini3D::createDynamicMesh - No hardware support found");
  EXPECT_EQ(fatalOf([] { CMini3D::renderDynamicMesh(0, 0, 0, 0); }),
            "CMini3D::renderDynamicMesh - No hardware support found");

  litVertex lit[11]{};
  for (auto& v : lit) v = {0, 0, 10, 0, 0, -1, 0, 0};
  // The count limit is tested first: 11 vertices give this message, while 10 pass it and fail
  // later for want of a renderer.
  EXPECT_EQ(fatalOf([&] { CMini3D::polyList(lit, 11, nullptr, 1); }), "CMini3D::polyList - Too many verticies : 11");
  EXPECT_EQ(fatalOf([&] { CMini3D::polyList(lit, 10, nullptr, 1); }),
            "CMini3D::polyList - No software rendering available");
  colorVertex colored[3]{};
  EXPECT_EQ(fatalOf([&] { CMini3D::polyList(colored, 3, nullptr, 1); }),
            "CMini3D::polyList - No software rendering available");
  // Every attempt counted.
  EXPECT_EQ(CMini3D::frameStats.drawCalls, 6);
}

TEST_F(Draw, ListsReachTheirSlotsWithTheDrawFlags) {
  fetest::installRecorder();
  screenVertex s[3]{};
  colorVertex c[4]{};
  uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::alphaBlend = 1;
  CMini3D::polyList(s, 3, indices, 1);
  CMini3D::alphaBlend = 0;
  CMini3D::polyList(c, 4, indices, 2);
  // The transforms are sent once, ahead of the first list, and not again for the second. The flags
  // follow `alphaBlend` at each draw.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"transforms", "screen 3 1 3e7", "3d 4 2 2c5"}));
  // Totals over both lists: 1 + 2 polygons and 3 + 4 vertices.
  EXPECT_EQ(CMini3D::frameStats.polygons, 3);
  EXPECT_EQ(CMini3D::frameStats.vertices, 7);
  EXPECT_EQ(CMini3D::frameStats.drawCalls, 2);

  SSpriteRect r{1, 2, 3, 4};
  CMini3D::alphaBlend = 1;
  CMini3D::drawSprite(&r, &r, 5);
  EXPECT_EQ(gCalls.back(), "sprite 1 3 flags 5 renderFlags 3e7") << "the flags are brought up to date first";
}

TEST_F(Draw, ValidatePolyList) {
  uint16_t good[3] = {0, 1, 2}, bad[3] = {0, 1, 3};
  screenVertex v[3]{};
  CMini3D::validatePolyList(v, 3, good, 1);
  // Two vertices cannot form a triangle, and this is reported before the index 2 is found to be
  // out of range.
  EXPECT_EQ(fatalOf([&] { CMini3D::validatePolyList(v, 2, good, 1); }), "Invalid vertex count");
  EXPECT_EQ(fatalOf([&] { CMini3D::validatePolyList(v, 3, good, 0); }), "Invalid polygon count");
  EXPECT_EQ(fatalOf([&] { CMini3D::validatePolyList(v, 3, bad, 1); }), "Bad vertex index");
  installEngineLayers();
  // The temporary vertex buffer and its limit of 128 are checked only here, after the engine
  // layers are installed and `init` has run.
  CMini3D::init();
  EXPECT_EQ(fatalOf([&] { CMini3D::validatePolyList(CMini3D::getTempVertexBuffer(), 129, good, 1); }),
            "Only 128 vertices allocated in temp vertex buffer, you used 129");
}

TEST_F(Draw, TwoDimensionalDepthFallsToTheNearPlane) {
  CMini3D::toggle();
  // The first depth handed out is one step below 3. From 3 down to 1 in steps of 0.01 takes about
  // 200 calls, with a tolerance of 1 for rounding that adds up.
  float previous = 3.0f;
  int steps = 0;
  for (; steps < 1000; ++steps) {
    float d = CMini3D::next2DDepth();
    if (d == 1.0f) break;
    EXPECT_NEAR(previous - d, 0.01f, 1e-4f);
    previous = d;
  }
  EXPECT_NEAR(steps, 200, 1);
  // Once at 1 the depth stays there.
  EXPECT_EQ(CMini3D::next2DDepth(), 1.0f);
}

TEST_F(Draw, BoneMatricesMapTheRestPose) {
  fetest::installRecorder();
  SXform t[2];
  t[0].identity();
  t[1].setModel(SVector3{10, 0, 0}, SVector3{0, 0.5f, 0});
  // The first number is the count, and the transform indices follow it: two matrices, from
  // transforms 1 and 0.
  const int selection[3] = {2, 1, 0};
  const SVector3 rest[2] = {{0, 0, 0}, {1, 2, 3}};
  CMini3D::setBoneMatrices(t, 0, selection, rest);
  EXPECT_EQ(gCalls.back(), "bones 2");
  // Matrix 0 uses transform 1: the rest position goes to its translation.
  const SMatrix44& m = CMini3D::detail::gState.bones[0];
  SVector3 out;
  // The rest positions are indexed by transform, not by place in the selection, so matrix 0 goes
  // with `rest[1]`. That point must land on transform 1's translation, 10, 0, 0.
  transformPointMatrix4(&out, rest[1], m);
  EXPECT_NEAR(out.x, 10, 1e-5f);
  EXPECT_NEAR(out.y, 0, 1e-5f);
  EXPECT_NEAR(out.z, 0, 1e-5f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  const int tooMany[1] = {206};
  EXPECT_EQ(fatalOf([&] { CMini3D::setBoneMatrices(t, 0, tooMany, rest); }),
            "CMini3D::setBoneMatrices - Bad matrix count 206");
}

}  // namespace
