// The graphics library: lists, buffers and the swap, clears, matrices and
// the debug font.
#include "handheld/ge/gu.h"

#include <gmock/gmock.h>

#include "ge_fixture.h"
#include "handheld/display/display.h"

namespace getest {
namespace {

using ::testing::HasSubstr;

class GuTest : public GeTest {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    hh::display::reset();
    guInitialize();
    list_ = hh::mem::heapAllocAligned(64, kListBytes);
    ASSERT_NE(list_, nullptr);
  }
  static constexpr int kListBytes = 4096;
  void* list_ = nullptr;
};

uint32_t shownColor() {
  std::vector<uint32_t> pic(480 * 272);
  hh::display::convertTo0BGR(hh::display::shown(), pic.data());
  return pic[136 * 480 + 240];
}

// The back end's frame: a direct list that sets the draw buffer the frame
// counter selects, clears it and draws; then the swap at the next flip.
TEST_F(GuTest, FlipOneShowsBufferZeroAndLaterFlipsShowThePreviousFrame) {
  guBeginList(gu::kDirect, list_, kListBytes);
  guSetDrawBuffer(psm::k5650, kFrame0, 512);
  guSetDisplayBuffer(480, 272, kFrame1, 512);
  guEndList();
  guDisplayEnable(true);
  EXPECT_EQ(hh::display::shown().address, hh::mem::kVramBase + kFrame1);

  // Buffer 0 holds something of its own before the first flip.
  for (int i = 0; i < 512 * 272; ++i) *vram<uint16_t>(kFrame0 + 2 * i) = 0x001F;
  const uint32_t colors[4] = {0x0000FF00, 0x00FF0000, 0x00FFFFFF, 0x0000FFFF};
  uint32_t expectedShown[5] = {0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  for (int flip = 1; flip <= 4; ++flip) {
    guSwapDisplayBuffers();
    if (flip == 1) {
      EXPECT_EQ(hh::display::shown().address, hh::mem::kVramBase + kFrame0);
    }
    EXPECT_EQ(shownColor(), expectedShown[flip]) << "flip " << flip;
    int counter = flip - 1;
    guBeginList(gu::kDirect, list_, kListBytes);
    guSetDrawBuffer(psm::k5650, counter % 2 ? kFrame1 : kFrame0, 512);
    guSetClearColor(colors[flip - 1]);
    guClearBuffers(gu::kClearColor | gu::kClearFast);
    guEndList();
    EXPECT_EQ(guWaitList(), 0);
  }
}

TEST_F(GuTest, AFullListDropsCommandsButStaysInsideItsBuffer) {
  auto* block = static_cast<uint8_t*>(list_);
  std::memset(block, 0xAB, kListBytes);
  ::testing::internal::CaptureStderr();
  guBeginList(gu::kDirect, block, 256);
  guSetDrawBuffer(psm::k5650, kFrame0, 512);
  for (int i = 0; i < 100; ++i) guSetScreenOffset(i, i);
  guSetClearColor(0xFFFFFF);
  guClearBuffers(gu::kClearColor);  // no room left: dropped
  int used = guEndList();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_LE(used, 256);
  EXPECT_THAT(log, HasSubstr("gu: list full"));
  for (int i = 256; i < kListBytes; ++i) ASSERT_EQ(block[i], 0xAB) << i;
  // It still ended properly and ran.
  uint32_t last;
  std::memcpy(&last, block + used - 4, 4);
  EXPECT_EQ(last >> 24, cmd::kEnd);
  EXPECT_EQ(hh::ge::state().reg[cmd::kScreenOffsetX] > 0, true);
}

TEST_F(GuTest, ListsOutsideTheHandheldsMemoryAreRefused) {
  uint32_t local[64];
  ::testing::internal::CaptureStderr();
  guBeginList(gu::kDirect, local, sizeof local);
  guSetScreenOffset(1, 1);
  int used = guEndList();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(used, -1);
  EXPECT_THAT(log, HasSubstr("gu: list must lie in the handheld's memory"));
}

TEST_F(GuTest, CallListRunsASceneListBuiltAsACallList) {
  void* scene = hh::mem::heapAllocAligned(64, kListBytes);
  guBeginList(gu::kCall, scene, kListBytes);
  guSetClearColor(0x0000FF);
  guClearBuffers(gu::kClearColor);
  int sceneBytes = guEndList();
  EXPECT_GT(sceneBytes, 0);
  EXPECT_EQ(pixel(10, 10), 0);  // a call list does not run by itself

  guBeginList(gu::kDirect, list_, kListBytes);
  guSetDrawBuffer(psm::k5650, kFrame0, 512);
  guCallList(scene);
  guEndList();
  EXPECT_EQ(pixel(10, 10), 0x001F);
  EXPECT_EQ(pixel(479, 271), 0x001F);
  EXPECT_EQ(pixel(480, 0), 0);  // the display's width, not the stride
}

TEST_F(GuTest, ClearBuffersPutsTheStencilIntoTheAlphaOfAn8888Buffer) {
  guBeginList(gu::kDirect, list_, kListBytes);
  guSetDrawBuffer(psm::k8888, kTarget0, 512);
  guSetDepthBuffer(kDepth, 512);
  guSetClearColor(0x00302010);
  guSetClearStencil(0x80);
  guSetClearDepth(1234);
  guClearBuffers(gu::kClearColor | gu::kClearStencil | gu::kClearDepth | gu::kClearFast);
  guEndList();
  EXPECT_EQ(pixel32(0, 0, kTarget0), 0x80302010u);
  EXPECT_EQ(pixel32(479, 271, kTarget0), 0x80302010u);
  EXPECT_EQ(*vram<uint16_t>(kDepth + 2 * (100 * 512 + 300)), 1234);
}

// The library's perspective with its depth range puts the near plane at the
// top of the depth buffer and the far plane at the bottom.
TEST_F(GuTest, PerspectiveMapsNearToHighDepthAndFarToLow) {
  static float matrices[18 * 16];
  auto depthAt = [&](float z) {
    guBeginList(gu::kDirect, list_, kListBytes);
    guSetDrawBuffer(psm::k5650, kFrame0, 512);
    guSetDepthBuffer(kDepth, 512);
    guSetScreenOffset(2048 - 240, 2048 - 136);
    guSetViewport(2048, 2048, 480, 272);
    guSetDepthRange(65535, 0);
    guSetClearDepth(0);
    guClearBuffers(gu::kClearDepth);
    guSetDepthFunction(test::kAlways);
    guEnableState(gu::kDepthTest);
    guMatrixStackSetup(matrices, 4, 4, 8, 2);
    guMatrixMode(gu::kProjection);
    guLoadIdentity();
    guPerspective(0.7853982f, 480.0f / 272.0f, 10.0f, 1000.0f);
    guMatrixMode(gu::kModel);
    guLoadIdentity();
    guEndList();
    struct V {
      float x, y, z;
    };
    // A triangle around the view axis at depth z, drawn by hand.
    std::vector<V> v = {{-z, -z, z}, {z, -z, z}, {0, z, z}};
    List l;
    l.add(cmd::kVertexType, vtype::kPositionFloat);
    l.addAddress(cmd::kVertexAddress, l.data(v.data(), v.size() * sizeof v[0]));
    l.add(cmd::kPrimitive, prim::kTriangles << 16 | 3);
    l.run();
    return *vram<uint16_t>(kDepth + 2 * (136 * 512 + 240));
  };
  EXPECT_GT(depthAt(10.01f), 65400);
  EXPECT_LT(depthAt(990.0f), 700);
  uint16_t mid = depthAt(20.0f);
  EXPECT_GT(mid, 30000);  // perspective depth bunches near the eye
  EXPECT_LT(mid, 35000);
}

TEST_F(GuTest, DebugPrintDrawsTheFontIntoTheDrawBuffer) {
  guBeginList(gu::kDirect, list_, kListBytes);
  guSetDrawBuffer(psm::k5650, kFrame0, 512);
  guSetClearColor(0x402010);
  guClearBuffers(gu::kClearColor);
  guEndList();
  std::string all;
  for (int c = 32; c < 127; ++c) {
    all += static_cast<char>(c);
    if ((c - 31) % 32 == 0) all += '\n';
  }
  guDebugPrint(8, 8, 0xFFFFFFFF, all.c_str());
  guDebugPrint(8, 48, 0xFF00FFFF, "fr: 59.94");
  guDebugPrint(400, 0, 0xFF40FF40, "clipped at the edge");
  guDebugPrint(-4, 260, 0xFFFF8080, "and below");
  expectGolden("debug_font", picture());
}

}  // namespace
}  // namespace getest
