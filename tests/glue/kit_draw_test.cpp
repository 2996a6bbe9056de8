// Tests of the kit's drawing calls.
#include "glue/kit_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glue/kit_textures.h"
#include "tests/glue/fake_render.h"
#include "tests/glue/glue_fixture.h"

namespace {

using glue_test::FakeRender;
using glue_test::fatalOf;

// Sends quads, polygons and line strips through the kit's calls with a FakeRender installed, then
// compares the vertices, texture, colours and flags it recorded with values worked out by hand.
// The calls read global state such as the display mode, sprite3DMode, the render flags and the
// selected texture, so SetUp puts sprite3DMode back to 0 and a test sets what else it depends on
// before it draws. The matrix and memory tests at the end need no renderer and run without this
// fixture.
class KitDraw : public glue_test::GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    render.install();
    njInitTextureEx(nullptr, 0, nullptr, 0);
    sprite3DMode = 0;
  }
  void TearDown() override {
    resetKitTextures();
    GlueTest::TearDown();
  }
  // Corners go top left, bottom left, top right, bottom right, with u following x and v following
  // y. The tests index by this order: 0 and 3 are opposite corners, 0 and 2 share the top edge.
  static std::vector<KitVertex> quad(float x0, float y0, float x1, float y1, float z = 1.0f) {
    return {{x0, y0, z, 0, 0, 0xFF102030},
            {x0, y1, z, 0, 1, 0xFF102030},
            {x1, y0, z, 1, 0, 0xFF102030},
            {x1, y1, z, 1, 1, 0xFF102030}};
  }
  FakeRender render;
};

TEST_F(KitDraw, QuadsMapByTheDisplayModesScale) {
  struct Case {
    int mode;
    float x, y;
  };
  // The corners lie 320 and 240 units from the centre (320.5, 240.5), and y turns to point up. In
  // mode 1, 320 * 0.003125 gives 1.0 and 240 * 0.0029166669 gives 0.70. Mode 7 expects the same
  // numbers as mode 0, so a value outside the listed modes still has a scale.
  const Case cases[] = {{1, -1.0f, 0.70f}, {2, -1.3333334f, 0.80f}, {0, -1.0722222f, 0.80f}, {7, -1.0722222f, 0.80f}};
  for (const Case& c : cases) {
    gPlayerProfile.displayMode = c.mode;
    std::vector<KitVertex> q = quad(0.5f, 0.5f, 640.5f, 480.5f);
    render.quads.clear();
    njDrawTextureEx(q.data(), 4, 0);
    ASSERT_EQ(render.quads.size(), 1u);
    const FakeRender::Quad& got = render.quads[0];
    EXPECT_NEAR(got.vertices[0].x, c.x, 1e-5) << c.mode;
    EXPECT_NEAR(got.vertices[0].y, c.y, 1e-5) << c.mode;
    EXPECT_NEAR(got.vertices[3].x, -c.x, 1e-5) << c.mode;
    EXPECT_NEAR(got.vertices[3].y, -c.y, 1e-5) << c.mode;
  }
  // Depth, colour and texture coordinates; a strip of two triangles.
  gPlayerProfile.displayMode = 1;
  // With a depth of 4 the division shows: the right edge is 10 units from the centre, so x is 10 /
  // 4 / 320 = 0.0078125, and the stored z is the reciprocal, 0.25.
  std::vector<KitVertex> q = quad(320.5f, 240.5f, 330.5f, 250.5f, 4.0f);
  render.quads.clear();
  CMini3D::renderFlags = 0x1E2;
  njDrawTextureEx(q.data(), 4, 0);
  const FakeRender::Quad& got = render.quads.at(0);
  EXPECT_FLOAT_EQ(got.vertices[0].x, 0.0f);
  EXPECT_FLOAT_EQ(got.vertices[3].x, 10.0f / 4.0f / 320.0f);
  EXPECT_FLOAT_EQ(got.vertices[1].z, 0.25f);
  EXPECT_EQ(got.vertices[2].color, 0xFF102030u);
  EXPECT_EQ(got.vertices[2].u, 1.0f);
  EXPECT_EQ(got.vertices[1].v, 1.0f);
  EXPECT_EQ(got.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(got.flags, 0x1E2u);
  // The strip order is fixed for four vertices, so a count of 3 is fatal rather than drawn as one
  // triangle.
  EXPECT_EQ(fatalOf([&] { njDrawTextureEx(q.data(), 3, 0); }), "njDrawTextureEx - Bad count");
}

TEST_F(KitDraw, TheCurrentTextureBindsWithItsPaletteBank) {
  TextureSource sources[2];
  TextureListEntry entries[2];
  TextureList list;
  njMakeTextureList(&list, entries, sources, 2);
  njInitTextureSource(&sources[0], nullptr, 0x300, 64, 64);
  njInitTextureSource(&sources[1], nullptr, 0x500, 32, 32);
  for (int i = 0; i < 2; ++i) njSetTextureName(&entries[i], &sources[i], i, 0x40800000);
  nuLoadTexture(&list);
  njSelectTextureList(&list);
  std::vector<uint16_t> bank(16);
  // The colour's low five bits end up in the third byte and bits 10 to 14 in the lowest, each
  // multiplied by 8. For i = 3, 0x8C1F becomes 0xFFF80018; 31 becomes 0xF8, not 0xFF, as the low
  // bits are not filled in.
  for (int i = 0; i < 16; ++i) bank[i] = static_cast<uint16_t>(0x8000 | (i << 10) | 0x1F);
  // Banks hold 16 colours, so bank 5 starts at entry 80. The next call ties texture number 1 to
  // that bank.
  njSetPaletteData(5 * 16, 16, bank.data());
  njSetPaletteBank(1, 5);
  std::vector<KitVertex> q = quad(0, 0, 10, 10);

  njDrawTextureEx(q.data(), 4, 0);  // nothing selected yet: the white texture
  EXPECT_EQ(render.quads.back().texture, kitWhiteTexture().handle());

  njSetTextureNum(0);
  njDrawTextureEx(q.data(), 4, 0);
  EXPECT_EQ(render.quads.back().texture, entries[0].texture->memory.handle());

  njSetTextureNum(1);
  // Emptied so that the 16 colours checked below must come from this draw.
  render.clut.clear();
  njDrawTextureEx(q.data(), 4, 0);
  EXPECT_EQ(render.quads.back().texture, -1);  // bound raw with the bank's colours
  EXPECT_EQ(render.rawFormat, 4);
  EXPECT_EQ(render.rawAddress, entries[1].texture->memory.texels4());
  EXPECT_EQ(render.rawWidth, 32);
  ASSERT_EQ(render.quads.back().clut.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(render.quads.back().clut[i], 0xFF000000u | (i * 8u) | 0xF80000u) << i;

  // Polygons and lines draw untextured and leave no texture selected.
  KitPolygonVertex poly[4] = {
      {0, 0, 9, 0xFF0000FF}, {0, 9, 9, 0xFF0000FF}, {9, 0, 9, 0xFF0000FF}, {9, 9, 9, 0xFF0000FF}};
  // The vertices carry a depth of 9, yet the polygon comes out at z = 1 with u at 0.5 in the white
  // texture: its own depth is not used.
  njDrawPolygon(poly);
  const FakeRender::Quad& p = render.quads.back();
  EXPECT_EQ(p.texture, kitWhiteTexture().handle());
  EXPECT_FLOAT_EQ(p.vertices[0].z, 1.0f);
  EXPECT_EQ(p.vertices[1].u, 0.5f);
  EXPECT_EQ(p.vertices[3].color, 0xFF0000FFu);
  EXPECT_EQ(kitCurrentTexture(), nullptr);
  // The list, entries and sources are locals, gone by the time TearDown resets the textures, so
  // the list is released while they still exist.
  njReleaseTexture(&list);
}

TEST_F(KitDraw, UnitSpaceQuadsConvertClipAndTakeTheirDepth) {
  gPlayerProfile.displayMode = 1;
  // Top edge vertices 0 and 2 at y = 100, bottom edge at y = 200 once converted.
  auto unitQuad = [](float z) {
    // Inverts the conversion y = 240 - 120 * unit + 0.5. For the top edge, 140.5 / 120 converts
    // back to 240 - 140.5 + 0.5 = 100.
    const float top = (240.0f - 100.0f + 0.5f) / 120.0f, bottom = (240.0f - 200.0f + 0.5f) / 120.0f;
    return std::vector<KitVertex>{{-0.5f, top, z, 0, 0, 0xFFFFFFFF},
                                  {-0.5f, bottom, z, 0, 1, 0xFFFFFFFF},
                                  {0.5f, top, z, 1, 0, 0xFFFFFFFF},
                                  {0.5f, bottom, z, 1, 1, 0xFFFFFFFF}};
  };
  std::vector<KitVertex> q = unitQuad(0.5f);
  njDrawTexture3DEx(q.data(), 4, 0);
  // A copy, because it is compared again after the next draw has added to the recorded quads.
  const FakeRender::Quad plain = render.quads.back();
  // The left edge converts to 256.5, which is 64 left of the centre; times 2000 / 320 that is
  // -400. The factor 2000 is the reciprocal depth that the next check finds in z.
  EXPECT_NEAR(plain.vertices[0].x, (-0.5f * 128 + 320 + 0.5f - 320.5f) * 2000.0f / 320.0f, 1e-3);
  EXPECT_FLOAT_EQ(plain.vertices[0].z, 2000.0f);

  sprite3DMode = 1;
  njDrawTexture3DEx(q.data(), 4, 0);
  const FakeRender::Quad& clipped = render.quads.back();
  // In mode 1 the top edge is cut at y = 130. The cut takes 30 of the quad's 100 units, so v on
  // that edge moves from 0 to 0.3, while the bottom edge at 200 keeps its place and its v of 1.
  const float yTop = (240.5f - 130.0f) * 2000.0f * 0.0029166669f;
  EXPECT_NEAR(clipped.vertices[0].y, yTop, 1e-3);
  EXPECT_NEAR(clipped.vertices[2].y, yTop, 1e-3);
  EXPECT_NEAR(clipped.vertices[0].v, 0.3f, 1e-5);
  EXPECT_NEAR(clipped.vertices[2].v, 0.3f, 1e-5);
  EXPECT_NEAR(clipped.vertices[1].y, plain.vertices[1].y, 1e-3);
  EXPECT_EQ(clipped.vertices[1].v, 1.0f);
  // A quad wholly above the band draws nothing.
  size_t before = render.quads.size();
  std::vector<KitVertex> high = q;
  // Two units are 240 on the converted scale, which moves the quad to -140 through -40, clear of
  // the edge at 130.
  for (KitVertex& v : high) v.y += 2.0f;
  njDrawTexture3DEx(high.data(), 4, 0);
  EXPECT_EQ(render.quads.size(), before);

  sprite3DMode = 2;
  njDrawTexture3DEx(q.data(), 4, 0);
  EXPECT_FLOAT_EQ(render.quads.back().vertices[0].z, 1000.0f);  // w clamped to 1000: 1 / (2000 - 1000)
  // The other end of the depth range: 2000 is the reciprocal of 1 / (2000 - 0), so z = -2.5 counts
  // as a w of 0.
  q = unitQuad(-2.5f);
  njDrawTexture3DEx(q.data(), 4, 0);
  EXPECT_FLOAT_EQ(render.quads.back().vertices[0].z, 2000.0f);

  sprite3DMode = 0;
  before = render.quads.size();
  // A quad holding a vertex with z = 0 is dropped quietly, whereas a wrong vertex count is fatal.
  q[2].z = 0.0f;
  njDrawTexture3DEx(q.data(), 4, 0);
  EXPECT_EQ(render.quads.size(), before);
  // The vector holds four vertices, so the count has to be refused before a fifth is read.
  EXPECT_EQ(fatalOf([&] { njDrawTexture3DEx(q.data(), 5, 0); }), "njDrawTexture3DEx - Expecting 4 vertices");
}

TEST_F(KitDraw, LineStripsDrawOneThinQuadASegment) {
  gPlayerProfile.displayMode = 1;
  // Both globals start away from 0 so that the draw's own reset of them can be seen afterwards.
  CMini3D::alphaBlend = 1;
  CMini3D::baseRenderFlags = 0xC0;
  njSetLineColor(0xFFFF0000, 2.0f);
  // Triples of x, y and z in unit space. The middle point converts to 320 + 0.5 * 128 = 384 and
  // 240 - 0.5 * 120 = 180; the z of 9 has no part in the expected depth.
  const float points[] = {0, 0, 9, 0.5f, 0.5f, 9, 1, 0, 9};
  njDrawLineStrip(points, 3);
  ASSERT_EQ(render.quads.size(), 2u);
  EXPECT_EQ(CMini3D::alphaBlend, 0);
  EXPECT_EQ(CMini3D::baseRenderFlags, 0);
  const FakeRender::Quad& second = render.quads[1];
  EXPECT_EQ(second.texture, kitWhiteTexture().handle());
  for (const colorVertex& v : second.vertices) EXPECT_EQ(v.color, kKitLineColor);
  // From (384, 180) to (448, 240), corners one unit off, depth 0.001.
  const float scale = 0.003125f / 0.001f;
  EXPECT_NEAR(second.vertices[0].x, (384 - 1 - 320.5f) * scale, 1e-2);
  EXPECT_NEAR(second.vertices[1].x, (384 + 1 - 320.5f) * scale, 1e-2);
  EXPECT_NEAR(second.vertices[3].x, (448 + 1 - 320.5f) * scale, 1e-2);
  EXPECT_NEAR(second.vertices[2].y, (240.5f - 239) * 0.0029166669f / 0.001f, 1e-2);
  // One point makes no segment, so nothing is added and no error is raised.
  njDrawLineStrip(points, 1);
  EXPECT_EQ(render.quads.size(), 2u);
}

TEST(KitMatrix, RotationsTransformsAndAngles) {
  float m[16];
  // A full turn is 65536, so 16384 is a quarter turn. It takes the x axis to -y: points multiply
  // as rows, which is why the result's y comes from m[1].
  rotationMatrix(m, 16384);
  const float x[3] = {1, 0, 0};
  float out[3];
  transformPoint(m, x, out);
  // The engine's cosine is least accurate near a quarter turn.
  EXPECT_NEAR(out[0], 0.0f, 5e-3);
  EXPECT_NEAR(out[1], -1.0f, 1e-4);
  EXPECT_NEAR(out[2], 0.0f, 1e-6);
  EXPECT_NEAR(m[1], -1.0f, 1e-4);
  EXPECT_NEAR(m[4], 1.0f, 1e-4);

  matrixIdentity(m);
  // Elements 12 and 13 hold the translation: 1 + 5 = 6 and 2 - 2 = 0.
  m[12] = 5;
  m[13] = -2;
  const float p[3] = {1, 2, 3};
  transformPoint(m, p, out);
  EXPECT_EQ(out[0], 6.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 3.0f);

  EXPECT_NEAR(angleSin(16384), 1.0f, 1e-4);
  EXPECT_NEAR(angleCos(32768), -1.0f, 1e-4);
  EXPECT_NEAR(angleSin(-8192), -std::sqrt(0.5f), 1e-4);
  EXPECT_EQ(syGetTimerCount(), 0);
}

TEST(KitMemory, BlockCopiesMoveThirtyTwoBytesABlock) {
  std::vector<uint8_t> from(100), to(100, 0xEE);
  for (int i = 0; i < 100; ++i) from[i] = static_cast<uint8_t>(i);
  // The count is in blocks: two of them fill bytes 0 to 63 and leave byte 64 at its filler.
  syBlockCopyA(to.data(), from.data(), 2);
  EXPECT_EQ(to[63], 63);
  EXPECT_EQ(to[64], 0xEE);
  syBlockCopyB(to.data() + 64, from.data(), 1);
  EXPECT_EQ(to[95], 31);
  // This length is in bytes, not blocks. Byte 10 still holds the value from the first block copy,
  // which shows that the copy stopped after ten.
  syMemoryCopy(to.data(), from.data() + 90, 10);
  EXPECT_EQ(to[9], 99);
  EXPECT_EQ(to[10], 10);
}

}  // namespace
