// Tests of the render targets.
#include <string>
#include <vector>

#include "tests/engine/texture/texfixture.h"

namespace {

using namespace textest;
using RenderTarget = TexFixture;

// Runs f and returns the text of the FatalError it throws. If f returns normally, a placeholder
// text comes back, so a comparison with an expected message fails instead of passing silently.
// Exceptions of other types are not caught here.
std::string fatalOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "(no fatal error)";
}

// Begin and end must pair up strictly. A refused call leaves the mode as it was: after the second
// begin fails, target 0 is still being rendered to and can be ended normally.
TEST_F(RenderTarget, BeginAndEndAlternate) {
  run([&] {
    EXPECT_EQ(fatalOf([] { CMini3D::endRenderToTexture(); }), "CMini3D::endRenderToTexture - Wasn't doing it");
    // A viewport that differs from the target's is set before the begin, so the comparison after
    // the end proves that endRenderToTexture puts the caller's viewport back.
    CMini3D::setViewport(10, 20, 300, 200);
    CMini3D::beginRenderToTexture(0, 0);
    EXPECT_EQ(CMini3D::renderingToTexture, 1);
    EXPECT_FLOAT_EQ(CMini3D::getDisplayAspect(), 1.0f);
    EXPECT_EQ(fatalOf([] { CMini3D::beginRenderToTexture(1, 0); }), "CMini3D::beginRenderToTexture - Already doing it");
    EXPECT_EQ(fatalOf([] { CMini3D::selectRenderTexture(0, 0); }),
              "CMini3D::selectRenderTexture - Selecting render texture 0 and rendering to it");
    CMini3D::selectRenderTexture(1, 0);  // another target may be read meanwhile
    CMini3D::endRenderToTexture();
    EXPECT_EQ(CMini3D::renderingToTexture, 0);
    float x0, y0, x1, y1;
    CMini3D::getViewport(&x0, &y0, &x1, &y1);
    EXPECT_EQ(std::vector<float>({x0, y0, x1, y1}), std::vector<float>({10, 20, 300, 200}));
    // The same call was fatal between begin and end. Now that target 0 is finished, it must return
    // without throwing.
    CMini3D::selectRenderTexture(0, 0);
  });
}

// A texture drawn into render target 0, and the target then drawn at half size.
TEST_F(RenderTarget, RenderedTextureIsDrawnBack) {
  addTex("pic.tex", mkdisc::texFromColors(29, 32, 32, gradient(32, 32)));
  run([&] {
    STextureRef pic = ref("pic.tif");
    cacheTextureOrFail(pic);
    drawFrame([&] {
      CMini3D::beginRenderToTexture(0, 0);
      CMini3D::setColor(0xFF2040C0);
      CMini3D::clear(kClearColor | kClearToColor);
      selectTexture(pic, 0);
      sprite(32, 32, 40, 40, 256, 128);
      CMini3D::endRenderToTexture();
      CMini3D::selectRenderTexture(0, 0);
      // The 480 by 272 image shrinks to 240 by 136. Offsets of 120 and 68 centre it: 120 + 240 +
      // 120 = 480 and 68 + 136 + 68 = 272.
      sprite(480, 272, 120, 68, 240, 136);
      selectTexture(pic, 0);  // the cache binds its texture again after the target
      sprite(32, 32, 8, 8, 32, 32);
    });
    expectGolden("render_to_texture", lastFrame());
  });
}

// Counts what a texture-state slot receives.
struct Captured {
  int calls = 0;
  const SMatrix44* matrix = nullptr;
  // Starts at a stage that no call in the test passes, so a slot that was never reached cannot
  // satisfy the checks for -1 or 0.
  int stage = 99;
  SApiArgs args;
};
// The lambdas installed in gRenderApi capture nothing, so they report through this global. The
// test resets it before counting calls to another slot.
Captured gCaptured;

TEST_F(RenderTarget, StateOperationsPassThroughOnceAndForgetStages) {
  run([&] {
    gCaptured = {};
    gRenderApi.setTextureMatrix = [](const SMatrix44* m, int stage) {
      ++gCaptured.calls;
      gCaptured.matrix = m;
      gCaptured.stage = stage;
      return 1;
    };
    CMini3D::resetTextureCache();  // sets the matrix-set flag
    CMini3D::setTextureMatrix(nullptr, -1);
    // The first null matrix reaches the slot because the reset raised the flag. That call lowers
    // it, so this repeat is dropped and the count stays at 1.
    CMini3D::setTextureMatrix(nullptr, -1);
    EXPECT_EQ(gCaptured.calls, 1);
    EXPECT_EQ(gCaptured.stage, -1);
    SMatrix44 m{};
    CMini3D::setTextureMatrix(&m, -3);
    EXPECT_EQ(gCaptured.stage, 0);
    EXPECT_EQ(gCaptured.matrix, &m);
    CMini3D::setTextureMatrix(nullptr, -1);
    // No matrix is set by now, so this adds no call. The three are the first null, &m and the null
    // that cleared it.
    CMini3D::resetTextureState();
    EXPECT_EQ(gCaptured.calls, 3);

    gCaptured = {};
    gRenderApi.setTexture = [](const void*, int, const void*) { return ++gCaptured.calls; };
    int word = 0;
    CMini3D::setTexture(&word);
    CMini3D::setTexture(&word);
    CMini3D::setTexture(nullptr);
    // The first &word and the nullptr get through, while the repeated &word is dropped: 2 calls
    // for 3 requests.
    EXPECT_EQ(gCaptured.calls, 2);
    EXPECT_EQ(CMini3D::getTexture(), nullptr);

    gRenderApi.rectOperation = [](const SApiArgs* a) {
      gCaptured.args = *a;
      return 7;
    };
    CMini3D::setViewport(0, 0, 480, 272);
    SApiArgs args;
    EXPECT_EQ(CMini3D::rectOperation(&args), 7);
    // An argument block left at its defaults reaches the slot with the current viewport in its
    // first four values. Once value[2] is set to 5 below, the caller's number arrives instead.
    EXPECT_EQ(std::vector<float>(gCaptured.args.value, gCaptured.args.value + 4), std::vector<float>({0, 0, 480, 272}));
    args.value[2] = 5;
    CMini3D::rectOperation(&args);
    EXPECT_EQ(gCaptured.args.value[2], 5);
    gRenderApi.rectOperation = nullptr;
    // With the slot empty the wrapper answers 0 and does not call through the null pointer.
    EXPECT_EQ(CMini3D::rectOperation(&args), 0);

    STextureRef d = ref("directHandle4");
    cacheTextureOrFail(d);
    selectTexture(d, 0);
    EXPECT_NE(textureStageSelection(0), 0);
    EXPECT_EQ(CMini3D::beginRenderToCubeMap(nullptr), 0);
    EXPECT_EQ(CMini3D::renderingToCubeMap, 1);
    // Entering the cube map mode forgets the stage's selection, so the next selectTexture has to
    // bind again.
    EXPECT_EQ(textureStageSelection(0), 0);
    EXPECT_FLOAT_EQ(CMini3D::getPixelAspect(), 1.0f);
    CMini3D::endRenderToCubeMap(nullptr);
    EXPECT_EQ(CMini3D::renderingToCubeMap, 0);
    CMini3D::beginTargetModeB(nullptr);
    EXPECT_EQ(CMini3D::targetModeB, 1);
    CMini3D::endTargetModeB(nullptr);
    CMini3D::beginTargetModeC(nullptr);
    EXPECT_EQ(CMini3D::targetModeC, 1);
    CMini3D::endTargetModeC(nullptr);
    EXPECT_EQ(CMini3D::targetModeB + CMini3D::targetModeC, 0);

    // Selected again because the mode changes above cleared the stage. Without this, the check for
    // 0 after the next call would prove nothing.
    selectTexture(d, 0);
    EXPECT_EQ(CMini3D::forwardTextureApi(57, &args), 0);  // installed, answers 0, forgets
    EXPECT_EQ(textureStageSelection(0), 0);
    selectTexture(d, 0);
    EXPECT_EQ(CMini3D::forwardTextureApi(58, &args), 0);  // empty, keeps
    EXPECT_EQ(CMini3D::forwardTextureApi(39, &args), 0);
    EXPECT_NE(textureStageSelection(0), 0);
  });
}

}  // namespace
