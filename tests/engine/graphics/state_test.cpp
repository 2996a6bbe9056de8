// The renderer front end's frame and render state.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/base/core/scratch.h"
#include "handheld/memory/memory.h"
#include "tests/engine/graphics/frontend_fixture.h"

namespace {

using fetest::gCalls;
using fetest::gLog;
using Calls = std::vector<std::string>;

// These tests start without a back end, so setters just store their values. A test that calls
// installRecorder gets one that writes each call it receives to gCalls as text, which shows what
// the front end forwards and what it filters out; gLog holds the front end's own messages.
class State : public fetest::FrontEnd {};

TEST_F(State, AnOverrunScratchpadNamesTheRendererSetUp) {
  CMini3D::init();
  const auto renderer = reinterpret_cast<uintptr_t>(&CMini3D::detail::gState);
  EXPECT_EQ(gScratchRendererAddress, renderer);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "scratchOverrunCheck2 - Scratchpad is overrun, vptr = %" PRIxPTR ", size is 100", renderer);
  initScratchMemory();
  enterScratchpadMode();
  // The guard word is the four bytes just below the scratch stack base. Zeroing it imitates an
  // overrun, which is noticed on leaving the mode; it must be armed again before the second leave,
  // or that one would be fatal too.
  std::memset(hh::mem::ptr(kScratchStackBase - 4, 4), 0, 4);
  EXPECT_EQ(fatalOf([] { leaveScratchpadMode(); }), expected);
  armScratchGuard();
  leaveScratchpadMode();
  CMini3D::shutdown();
  EXPECT_EQ(gScratchRendererAddress, 0u) << "no renderer after the shut-down";
}

TEST_F(State, WithoutABackEndStateIsStoredAndTheFlipStillCounts) {
  CMini3D::setAlphaRef(60);
  CMini3D::setLighting(0);
  CMini3D::setCullMode(2);
  CMini3D::setColor(0x80FF0000);
  CMini3D::frameStats.drawCalls = 7;
  EXPECT_EQ(CMini3D::getAlphaRef(), 60);
  EXPECT_EQ(CMini3D::getLighting(), 0);
  EXPECT_EQ(CMini3D::getCullMode(), 2);
  EXPECT_EQ(CMini3D::getColor(), 0x80FF0000u);
  EXPECT_EQ(isRenderApiReady(), 0);

  float n = 0;
  CMini3D::getClipPlanes(&n, nullptr);
  // Moves the 2D depth away from its start, so that the restart in toggle is visible; a step is
  // 0.01.
  for (int i = 0; i < 3; ++i) CMini3D::next2DDepth();
  CMini3D::toggle();
  EXPECT_EQ(gLog, Calls{"CMini3D::toggle - Trying to use software renderer to toggle\n"});
  EXPECT_EQ(CMini3D::getFrameCount(), 1);
  EXPECT_EQ(CMini3D::frameStats.drawCalls, 0);
  EXPECT_NEAR(CMini3D::next2DDepth(), 2.99f, 1e-5f) << "the 2D depth restarts at 3";

  // The software clear with no locked frame writes nothing.
  CMini3D::clear(kClearColor | kClearDepth);
  EXPECT_EQ(fatalOf([] { CMini3D::lockFrame(); }), "");
  EXPECT_EQ(CMini3D::unlockFrame(), 1);
}

TEST_F(State, ClearPicksItsColourByTheFlags) {
  fetest::installRecorder();
  CMini3D::setColor(0xFF112233);
  CMini3D::setFog(10, 20, 30, 1, 2, 1);
  gCalls.clear();
  // Bits 0 to 2 choose the buffers, and without one of them nothing is forwarded. With the colour
  // bit set, 0x10 selects the current colour; without 0x10 the fog colour is used, 10, 20, 30
  // being 0a141e. A clear of the other buffers passes colour 0.
  for (int flags : {0x10, 8, 0x38}) CMini3D::clear(flags);
  EXPECT_TRUE(gCalls.empty()) << "no colour, depth or stencil bit";
  CMini3D::clear(0x31);
  CMini3D::clear(0x21);
  CMini3D::clear(0x06);
  EXPECT_EQ(gCalls, (Calls{"clear 31 ff112233", "clear 21 000a141e", "clear 6 00000000"}));
}

TEST_F(State, ChangeDetectedStateReachesTheBackEndOnce) {
  fetest::installRecorder();
  CMini3D::setAlphaRef(60);
  CMini3D::setAlphaRef(60);
  CMini3D::setAlphaRef(0);
  // Mode 2 and lighting 1 are already in force, so these calls are dropped. Alpha reference,
  // render mode and lighting report the new value and then the old one. The cull mode is not
  // filtered, and its repeat goes through.
  CMini3D::setRenderMode(2);
  CMini3D::setRenderMode(3);
  CMini3D::setLighting(1);
  CMini3D::setLighting(0);
  CMini3D::setCullMode(1);
  CMini3D::setCullMode(1);
  EXPECT_EQ(gCalls,
            (Calls{"alphaRef 60 0", "alphaRef 0 60", "renderMode 3 2", "lighting 0 1", "cull 1 1", "cull 1 1"}));
}

TEST_F(State, ColourAlphaAndTheFontsAlphaByte) {
  fetest::installRecorder();
  CMini3D::setColor(0x80FF0000);
  EXPECT_EQ(CMini3D::getAlphaByte(), 255) << "setColor leaves the fonts' alpha byte";
  CMini3D::setAlpha(0.5f);
  // 0.5 * 255 = 127.5 is truncated to 127, or 0x7F, which also replaces the top byte of the packed
  // colour. setColorRGB then leaves that byte alone.
  EXPECT_EQ(CMini3D::getAlphaByte(), 127);
  EXPECT_EQ(CMini3D::getColor(), 0x7FFF0000u);
  CMini3D::setColorRGB(0x00123456);
  EXPECT_EQ(CMini3D::getColor(), 0x7F123456u);
  EXPECT_EQ(CMini3D::getColorRGB(), 0x00123456u);

  float a, r, g, b;
  // 0.25 has to come last: the packed colour checked after the loop takes its alpha from it, 63.75
  // truncated to 0x3F.
  for (auto [in, out] : {std::pair{-1.0f, 0.0f}, std::pair{2.0f, 1.0f}, std::pair{0.25f, 0.25f}}) {
    CMini3D::setAlpha(in);
    CMini3D::getColorFloat(&a, &r, &g, &b);
    EXPECT_EQ(a, out) << in;
  }
  CMini3D::setColorRGBFloat(0.5f, 0.25f, 1.0f);
  EXPECT_EQ(CMini3D::getColor(), 0x3F7F3FFFu);
  EXPECT_EQ(gCalls.back(), "color 0.2500 0.5000 0.2500 1.0000");
}

TEST_F(State, FloatColoursAreClampedPerChannel) {
  const struct {
    float a, r, g, b;
    uint32_t packed;
  } kCases[] = {
      {1, 1, 1, 1, 0xFFFFFFFF},       {1, 0.5f, 0.25f, 0, 0xFF7F3F00},
      {1, 1.5f, 0, 0, 0xFFFF0000},     // red above 1 does not wrap into alpha
      {0.5f, 0, 2.0f, 0, 0x7F00FF00},  // green does not carry into red
      {1, -0.5f, 0, 1, 0xFF0000FF},    // below 0 is 0
      {3, 0, 0, 0, 0xFF000000},
  };
  for (const auto& c : kCases) {
    CMini3D::setColorFloat(c.a, c.r, c.g, c.b);
    EXPECT_EQ(CMini3D::getColor(), c.packed);
    EXPECT_EQ(CMini3D::getColorRGB(), c.packed & 0xFFFFFF);
  }
}

TEST_F(State, DrawFlagsWord) {
  CMini3D::updateRenderFlags();
  // The word is rebuilt only by updateRenderFlags. Across the four results 0x0C0 is constant,
  // 0x205 disappears when the extra flags are 0, alpha blending adds 0x122 and fog adds 0x008:
  // 0x0C0 + 0x205 + 0x122 + 0x008 = 0x3EF. The destination blend goes to the companion word.
  EXPECT_EQ(CMini3D::renderFlags, 0x2C5u);
  CMini3D::alphaBlend = 1;
  CMini3D::setExtraRenderFlags(0);
  CMini3D::updateRenderFlags();
  EXPECT_EQ(CMini3D::renderFlags, 0x1E2u);
  CMini3D::setExtraRenderFlags(-1);
  CMini3D::fogEnable = 1;
  CMini3D::setDestBlend(4);
  CMini3D::updateRenderFlags();
  EXPECT_EQ(CMini3D::renderFlags, 0x3EFu);
  EXPECT_EQ(CMini3D::renderFlagsCompanion, 4u);
  CMini3D::fogEnable = 0;
  CMini3D::updateRenderFlags();
  EXPECT_EQ(CMini3D::renderFlags, 0x3E7u);
}

TEST_F(State, StatisticsSinceASnapshot) {
  CMini3D::frameStats = {1, 2, 3, 4, 5};
  SRenderStats snapshot;
  CMini3D::getFrameStats(&snapshot);
  CMini3D::frameStats += SRenderStats{10, 20, 30, 40, 50};
  // The snapshot is overwritten in place with the difference, here 11 - 1 = 10 polygons.
  CMini3D::getFrameStatsSince(&snapshot);
  EXPECT_EQ(snapshot.polygons, 10);
  EXPECT_EQ(snapshot.texels, 50);
  // The last field counts linearly and the other four are squared.
  EXPECT_EQ((SRenderStats{6, 32, 128, 1024, 7}).cost(), 7 + 1024 * 1024 + 128 * 128 + 32 * 32 + 36);
}

TEST_F(State, FrameLockIsRefusedOnThisPlatform) {
  fetest::installRecorder();
  EXPECT_EQ(CMini3D::lockFrame(), 0);
  EXPECT_EQ(CMini3D::getDevice(), 1);
  EXPECT_EQ(CMini3D::lockFrame(), 0) << "never locked, so no second-lock error";
  EXPECT_EQ(CMini3D::lockRenderer(), 0) << "the renderer lock is disabled";
  EXPECT_TRUE(CMini3D::isRenderThread());
}

TEST_F(State, PassThroughSlots) {
  SApiArgs args;
  args.word[0] = 0x1234;
  args.value[0] = 2.5f;
  EXPECT_EQ(CMini3D::forwardToApi(88, &args), 0) << "empty slot";
  fetest::installRecorder();
  // The recorder answers this slot with the argument plus one. Slot 97 cuts its result to a byte,
  // and slot 89 takes the float argument instead of the word. Slots outside the pass-through set
  // give 0 or a null entry rather than an error.
  EXPECT_EQ(CMini3D::forwardToApi(88, &args), 0x1235);
  EXPECT_EQ(CMini3D::forwardToApi(97, &args), 0x34) << "low byte only";
  EXPECT_EQ(CMini3D::forwardToApi(89, &args), 0);
  EXPECT_EQ(CMini3D::detail::gState.forwardedFloat, 2.5f);
  EXPECT_EQ(CMini3D::forwardToApi(20, &args), 0) << "not a pass-through slot";
  EXPECT_EQ(renderApiForwardSlot(93), nullptr);
  clearRenderApi();
  EXPECT_EQ(CMini3D::getDevice(), 0);
  EXPECT_EQ(isRenderApiReady(), 0);
}

}  // namespace
