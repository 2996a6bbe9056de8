// The GE back end's render targets: 32-bit 512 x 512 areas of video memory
// that the GE draws into and that can then be bound as textures.
#include "engine/platform/debug.h"
#include "engine/psp/gebackendlist.h"
#include "handheld/memory/memory.h"

using namespace rendpsp;
namespace cmd_ = hh::ge::cmd;

namespace {

// Targets past the end of video memory do not exist.
constexpr int kRenderTargetCount = static_cast<int>((hh::mem::kVramSize - kRenderTargetBase) / kRenderTargetStep);
// Every target index draws with this one depth area, and APIDLLbeginRenderToTexture does not clear
// it, so depth left by one target carries over to the next.
constexpr uint32_t kTargetDepthBuffer = 0xCC000;

bool validTarget(int index, const char* who) {
  if (index >= 0 && index < kRenderTargetCount) return true;
  debugPrintf("%s - no render target %d\n", who, index);
  return false;
}

uint32_t targetOffset(int index) { return kRenderTargetBase + static_cast<uint32_t>(index) * kRenderTargetStep; }

// x1 and y1 are the last pixels inside, packed ten bits apart: (479, 271) gives 479 | 271 << 10 =
// 277983. With the scissor switch off nothing is written.
void writeScissor(int x1, int y1) {
  if (!gList.scissorEnabled) return;
  uint32_t end = static_cast<uint32_t>(x1 | y1 << 10);
  cmd(cmd_::kScissorStart, 0);
  cmd(cmd_::kScissorEnd, end);
  cmd(cmd_::kRegionStart, 0);
  cmd(cmd_::kRegionEnd, end);
}

// Depth runs backwards: a projected z of -1 lands on 32768 + 32767 = 65535, so nearer points hold
// larger values. The greater-than depth tests depend on this.
void writeDepthRange() {
  gList.depthNear = 65535;
  gList.depthFar = 0;
  fcmd(cmd_::kViewportScaleZ, -32768.0f);
  fcmd(cmd_::kViewportCenterZ, 32767.0f + static_cast<float>(gList.depthOffset));
  cmd(cmd_::kDepthRangeMin, 0);
  cmd(cmd_::kDepthRangeMax, 65535);
}

// Room for 30 four-byte commands. Beginning a target writes up to 11 + 4 + 4 = 19 and ending one
// writes one more, so one check covers either sequence.
constexpr uint32_t kTargetCommandBytes = 30 * 4;

}  // namespace

int APIDLLbeginRenderToTexture(int index, intptr_t, const float*) {
  if (!validTarget(index, "APIDLLbeginRenderToTexture") || !room(kTargetCommandBytes)) return 1;
  cmd(cmd_::kFrameBufferFormat, hh::ge::psm::k8888);
  cmd(cmd_::kFrameBuffer, targetOffset(index));
  cmd(cmd_::kFrameBufferWidth, kStride);
  cmd(cmd_::kDepthBuffer, kTargetDepthBuffer);
  cmd(cmd_::kDepthBufferWidth, kStride);
  // The viewport centre 2048 less 1792 is 256, the middle of a 512-pixel target. The y scale is
  // negative because screen rows count downwards.
  cmd(cmd_::kScreenOffsetX, 1792);
  cmd(cmd_::kScreenOffsetY, 1792);
  fcmd(cmd_::kViewportScaleX, 256.0f);
  fcmd(cmd_::kViewportScaleY, -256.0f);
  fcmd(cmd_::kViewportCenterX, 2048.0f);
  fcmd(cmd_::kViewportCenterY, 2048.0f);
  writeScissor(511, 511);
  writeDepthRange();
  return 1;
}

int APIDLLendRenderToTexture() {
  // This stencil-only clear has to come before the frame buffer commands below, or it would land
  // on the screen instead of the target.
  gList.clearStencil = 255;
  geClear(gList.formatSelector, gList.clearColor, gList.clearStencil, gList.clearDepth, 0, 1, 0);
  if (!room(kTargetCommandBytes)) return 1;
  cmd(cmd_::kFrameBufferFormat, hh::ge::psm::k5650);
  cmd(cmd_::kFrameBuffer, currentFrameBuffer());
  cmd(cmd_::kFrameBufferWidth, kStride);
  cmd(cmd_::kDepthBuffer, kDepthBufferOffset);
  cmd(cmd_::kDepthBufferWidth, kStride);
  // 2048 - 1808 = 240 and 2048 - 1912 = 136 put the viewport centre in the middle of the 480 x 272
  // screen.
  cmd(cmd_::kScreenOffsetX, 1808);
  cmd(cmd_::kScreenOffsetY, 1912);
  fcmd(cmd_::kViewportScaleX, 240.0f);
  fcmd(cmd_::kViewportScaleY, -136.0f);
  fcmd(cmd_::kViewportCenterX, 2048.0f);
  fcmd(cmd_::kViewportCenterY, 2048.0f);
  writeScissor(479, 271);
  writeDepthRange();
  cmd(cmd_::kTextureSync, 0);
  return 1;
}

int APIDLLselectRenderTexture(int index, int) {
  // The registers written below bypass the texture table. Equal handles keep applyDrawState from
  // binding over them, and -1 differs from every table handle, so the next APIDLLselectTexture
  // binds again.
  geSetTextureHandles(-1, -1);
  if (!validTarget(index, "APIDLLselectRenderTexture") || !room(11 * 4)) return 1;
  uint32_t a = hh::mem::kVramBase + targetOffset(index);
  cmd(cmd_::kTextureMode, 0);
  cmd(cmd_::kTextureFormat, hh::ge::psm::k8888);
  cmd(cmd_::kTextureFlush, 0);
  cmd(cmd_::kTextureAddress0, a & 0xFFFFFF);
  // The address is split: 0x04110000 would go out as 0x110000 above and 0x040200 here, its top
  // byte sitting over the 512-texel row length.
  cmd(cmd_::kTextureBufferWidth0, (a >> 24) << 16 | 512);
  cmd(cmd_::kTextureSize0, 0x0909);
  cmd(cmd_::kTextureFlush, 0);
  cmd(cmd_::kTextureFilter, 0x000107);
  cmd(cmd_::kTextureLevelMode, 0);
  cmd(cmd_::kTextureFunction, 0x000100);
  cmd(cmd_::kTextureEnvColor, 0xFFFFFF);
  return 1;
}

void grabFrameToTexture(int index) {
  if (!validTarget(index, "grabFrameToTexture") || !room(4 + 11 * 4)) return;
  // Makes the GE finish drawing the frame before it is read as a texture.
  cmd(cmd_::kTextureSync, 0);
  APIDLLbeginRenderToTexture(index, 0, nullptr);
  geSetTextureHandles(-2, -2);
  if (room(11 * 4)) {
    uint32_t a = hh::mem::kVramBase + currentFrameBuffer();
    cmd(cmd_::kTextureMode, 0);
    cmd(cmd_::kTextureFormat, hh::ge::psm::k5650);
    cmd(cmd_::kTextureFlush, 0);
    cmd(cmd_::kTextureAddress0, a & 0xFFFFFF);
    cmd(cmd_::kTextureBufferWidth0, (a >> 24) << 16 | 512);
    cmd(cmd_::kTextureSize0, 0x0909);
    cmd(cmd_::kTextureFlush, 0);
    cmd(cmd_::kTextureFilter, 0x000101);
    cmd(cmd_::kTextureLevelMode, 0);
    cmd(cmd_::kTextureFunction, 0x000100);
    cmd(cmd_::kTextureEnvColor, 0xFFFFFF);
  }
  APIDLLsetTextureClamp(3, 0, 1);
  // 480 / 512 and 272 / 512: the visible part of the 512-wide frame, which the quad stretches over
  // the whole target.
  const float u1 = 0.9375f, v1 = 0.53125f;
  const screenVertex quad[4] = {{-0.5f, -0.5f, 0, 0, 0xFFFFFFFF, 0, 0, 0},
                                {511.5f, -0.5f, 0, 0, 0xFFFFFFFF, 0, u1, 0},
                                {511.5f, 511.5f, 0, 0, 0xFFFFFFFF, 0, u1, v1},
                                {-0.5f, 511.5f, 0, 0, 0xFFFFFFFF, 0, 0, v1}};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  APIDLLpolyListScreen(quad, 4, indices, 2, 0);
  APIDLLendRenderToTexture();
}
