// The GE back end's render state, clears, transforms and lights, and the
// draw-state step every primitive runs first.
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/psp/gebackendlist.h"

using namespace rendpsp;
namespace cmd_ = hh::ge::cmd;

namespace {

// value x 255 truncated: a channel outside 0..1 is clamped so that it cannot
// wrap or spill into its neighbour.
uint32_t fullScale(float v) {
  float s = v * 255.0f;
  // Written as a negated test so that NaN, which fails every comparison, also gives 0 instead of
  // reaching the integer conversion.
  if (!(s > 0.0f)) return 0;
  if (s >= 255.0f) return 255;
  return static_cast<uint32_t>(s);
}

// value x 127.5 truncated; anything outside 0..255 becomes 255.
uint32_t halfScale(float v) {
  float s = v * 127.5f;
  // Here 1.0 gives 127 and 2.0 gives 255, so colours have headroom above 1. Negative values and
  // NaN also end up as 255.
  if (!(s >= 0.0f) || s >= 256.0f) return 255;
  return static_cast<uint32_t>(s);
}

// Red takes the lowest byte, the order the GE's colour registers use: (255, 127, 0) becomes
// 0x007FFF. The channels must already be within 0..255, since nothing is masked here.
uint32_t bgr(uint32_t r, uint32_t g, uint32_t b) { return b << 16 | g << 8 | r; }

// Picks three values from each row of four, because the GE takes its world, bone and texture
// matrices as twelve floats without the constant fourth column.
constexpr int kWorld3x4[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
constexpr int kUnscaled = 32;  // the unscaled view matrix of a stack entry

// Sends one directional light. The direction is read from the stack entry at float 20 + 4 * i, so
// lights 0 to 2 use 20, 24 and 28 and end just before the matrix at 32. It is negated to point
// towards the light and rotated by the matrix without its translation. gDraw.transforms must not
// be null, which applyDrawState checks first.
void writeLight(int i) {
  const float* m = gDraw.transforms->f + kUnscaled;
  const float* d = gDraw.transforms->f + 20 + 4 * i;
  float x = -d[0], y = -d[1], z = -d[2];
  float lx = x * m[0] + y * m[4] + z * m[8];
  float ly = x * m[1] + y * m[5] + z * m[9];
  float lz = x * m[2] + y * m[6] + z * m[10];
  cmd(static_cast<uint8_t>(cmd_::kLightType0 + i), 0);
  fcmd(static_cast<uint8_t>(cmd_::kLightVector0 + 3 * i), lx);
  fcmd(static_cast<uint8_t>(cmd_::kLightVector0 + 3 * i + 1), ly);
  fcmd(static_cast<uint8_t>(cmd_::kLightVector0 + 3 * i + 2), lz);
  // Constant attenuation 1 with linear and quadratic terms 0 keeps the light at full strength at
  // any distance.
  fcmd(static_cast<uint8_t>(cmd_::kLightAttenuation0 + 3 * i), 1.0f);
  fcmd(static_cast<uint8_t>(cmd_::kLightAttenuation0 + 3 * i + 1), 0.0f);
  fcmd(static_cast<uint8_t>(cmd_::kLightAttenuation0 + 3 * i + 2), 0.0f);
  cmd(static_cast<uint8_t>(cmd_::kLightAmbient0 + 3 * i), 0);
  uint32_t color = static_cast<uint32_t>(gDraw.words[i]) & 0xFFFFFF;
  cmd(static_cast<uint8_t>(cmd_::kLightDiffuse0 + 3 * i), color);
  cmd(static_cast<uint8_t>(cmd_::kLightSpecular0 + 3 * i), color);
}

}  // namespace

// ---- clears ----

void geClear(int formatSelector, uint32_t color, int stencil, int depth, int colorOn, int stencilOn, int depthOn) {
  // The stencil value travels in the top bits of the clear colour, as many as the format has: 255
  // becomes 0xFF000000 for selector 3, 0xF0000000 for 2 and 0x80000000 for 1. Other selectors
  // carry none. Because it is ORed in, the colour should arrive with its top byte clear.
  uint32_t c = color;
  uint32_t s = static_cast<uint32_t>(stencil);
  if (formatSelector == 3) c |= s << 24;
  if (formatSelector == 1) c |= s << 31;
  if (formatSelector == 2) c |= s << 28;
  constexpr uint32_t kVertices = 16, kVertexBytes = 12;
  // Vertices and commands are reserved together, so the clear is written whole or not at all and
  // the list cannot stop with clear mode still on.
  if (!room(blockBytes(kVertices * kVertexBytes) + 6 * 4)) return;
  uint32_t at;
  uint8_t* p = block(kVertices * kVertexBytes, &at);
  for (uint32_t i = 0; i < kVertices; ++i) {
    // Each pair of vertices is one sprite, a strip 64 wide and 272 high: i = 0 and 1 give (0, 0)
    // to (64, 272), i = 2 and 3 give (64, 0) to (128, 272). Eight strips reach x = 512.
    uint16_t fields[4] = {static_cast<uint16_t>((i / 2 + i % 2) * 64), static_cast<uint16_t>((i % 2) * 272),
                          static_cast<uint16_t>(depth), 0};
    std::memcpy(p + i * kVertexBytes, &c, 4);
    std::memcpy(p + i * kVertexBytes + 4, fields, 8);
  }
  cmd(cmd_::kClearMode, 1u | (colorOn ? 1u : 0u) << 8 | (stencilOn ? 1u : 0u) << 9 | (depthOn ? 1u : 0u) << 10);
  cmd(cmd_::kVertexType, 0x80011C);
  address(cmd_::kVertexAddress, at);
  cmd(cmd_::kPrimitive, static_cast<uint32_t>(hh::ge::prim::kSprites) << 16 | kVertices);
  // Clear mode has to go off again, or the next primitive would be taken as a clear.
  cmd(cmd_::kClearMode, 0);
}

// Works as geClear does but with a single sprite from (x, y) to (x + width, y + height). The
// corners are not clipped and are cut to 16 bits, so the caller must pass a rectangle that fits
// the buffer.
void geClearRect(int formatSelector, uint32_t color, int stencil, int depth, int colorOn, int stencilOn, int depthOn,
                 int x, int y, int width, int height) {
  uint32_t c = color;
  uint32_t s = static_cast<uint32_t>(stencil);
  if (formatSelector == 3) c |= s << 24;
  if (formatSelector == 1) c |= s << 31;
  if (formatSelector == 2) c |= s << 28;
  if (!room(blockBytes(24) + 6 * 4)) return;
  uint32_t at;
  uint8_t* p = block(24, &at);
  const int xs[2] = {x, x + width}, ys[2] = {y, y + height};
  for (int i = 0; i < 2; ++i) {
    uint16_t fields[4] = {static_cast<uint16_t>(xs[i]), static_cast<uint16_t>(ys[i]), static_cast<uint16_t>(depth), 0};
    std::memcpy(p + 12 * i, &c, 4);
    std::memcpy(p + 12 * i + 4, fields, 8);
  }
  cmd(cmd_::kClearMode, 1u | (colorOn ? 1u : 0u) << 8 | (stencilOn ? 1u : 0u) << 9 | (depthOn ? 1u : 0u) << 10);
  cmd(cmd_::kVertexType, 0x80011C);
  address(cmd_::kVertexAddress, at);
  cmd(cmd_::kPrimitive, static_cast<uint32_t>(hh::ge::prim::kSprites) << 16 | 2);
  cmd(cmd_::kClearMode, 0);
}

// Bits 1, 2 and 4 choose colour, depth and stencil. 0x10 clears to the front end's current colour
// and 0x20 to its fog colour; 0x10 wins if both are set, and with neither the stored clear colour
// is used.
int APIDLLclear(int flags, uint32_t) {
  int colorOn = flags & 1, depthOn = flags & 2, stencilOn = flags & 4;
  if (flags & 0x10) {
    uint32_t argb = gFrontEnd.currentColor ? gFrontEnd.currentColor() : 0xFFFFFFFF;
    // Masking off alpha leaves the top byte free for the stencil bits that geClear adds.
    gList.clearColor = swapRedBlue(argb) & 0xFFFFFF;
  } else if (flags & 0x20) {
    uint32_t rgb = gFrontEnd.fogColor ? gFrontEnd.fogColor() : 0;
    gList.clearColor = swapRedBlue(rgb) & 0xFFFFFF;
  }
  // Depth 0 is the far end of the reversed range, so anything drawn after the clear can pass the
  // greater-than tests.
  gList.clearDepth = 0;
  gList.clearStencil = 0;
  geClear(gList.formatSelector, gList.clearColor, gList.clearStencil, gList.clearDepth, colorOn, stencilOn, depthOn);
  // A colour chosen by the flags lasts for this one clear; afterwards the background colour in
  // word 5 is back in place.
  gList.clearColor = static_cast<uint32_t>(gDraw.words[5]) & 0xFFFFFF;
  return 1;
}

// ---- viewport, projection, transforms ----

int APIDLLsetViewport(int x, int y, int width, int height) {
  if (!room(16)) return 0;
  // The halves are integer divisions, so an odd size loses half a pixel. 480 x 272 gives 240 and
  // -136.
  fcmd(cmd_::kViewportScaleX, static_cast<float>(width / 2));
  fcmd(cmd_::kViewportScaleY, static_cast<float>(-height / 2));
  // x and y move the viewport's centre away from 2048; they are not its top left corner.
  fcmd(cmd_::kViewportCenterX, static_cast<float>(x + 2048));
  fcmd(cmd_::kViewportCenterY, static_cast<float>(y + 2048));
  return 0;
}

// The view matrix is set to identity because APIDLLsetTransforms already loads a view matrix as
// the world matrix. nearClip and farClip must differ, since their difference is a divisor.
int APIDLLsetProjection(int, float a, float b, float nearClip, float farClip) {
  if (!room((13 + 17 + 4) * 4)) return 0;
  static constexpr float kIdentity3x4[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  cmd(cmd_::kViewMatrixNumber, 0);
  for (float v : kIdentity3x4) fcmd(cmd_::kViewMatrixData, v);
  float range = farClip - nearClip;
  // Maps nearClip to -1 and farClip to +1 after the divide by w, which is z here. With near 1 and
  // far 3 the terms are 2 and -3: z = 1 gives (2 - 3) / 1 = -1 and z = 3 gives (6 - 3) / 3 = 1.
  const float p[16] = {
      a, 0, 0, 0, 0, b, 0, 0, 0, 0, (farClip + nearClip) / range, 1, 0, 0, -2 * farClip * nearClip / range, 0};
  cmd(cmd_::kProjectionMatrixNumber, 0);
  for (float v : p) fcmd(cmd_::kProjectionMatrixData, v);
  fcmd(cmd_::kViewportScaleZ, -32768.0f);
  fcmd(cmd_::kViewportCenterZ, 32767.0f);
  cmd(cmd_::kDepthRangeMin, 0);
  cmd(cmd_::kDepthRangeMax, 65535);
  gDraw.nearClip = nearClip;
  gDraw.farClip = farClip;
  return 0;
}

int APIDLLsetTransforms(const matrixStackEntry* top) {
  // The pointer is kept, not the contents: writeLight reads the entry again at draw time, so it
  // must outlive the draws that use it. Null turns lighting off in applyDrawState.
  gDraw.transforms = top;
  if (!top || !room(13 * 4)) return 0;
  cmd(cmd_::kWorldMatrixNumber, 0);
  for (int i : kWorld3x4) fcmd(cmd_::kWorldMatrixData, top->f[kUnscaled + i]);
  return 0;
}

int APIDLLsetTextureMatrix(const SMatrix44* matrix, int) {
  // Just the presence of a matrix is remembered. While the flag is set, applyDrawState leaves the
  // texture map mode as it is for draws without flag 0x400.
  gList.textureMatrixFlag = matrix ? 1 : 0;
  return 1;
}

int APIDLLsetBoneMatrices(const SMatrix44* matrices, int count) {
  if (!matrices || count <= 0) return 0;
  // Each bone takes 14 commands: the skip, the matrix number and twelve values.
  if (!room(static_cast<uint32_t>(count) * 14 * 4)) return 0;
  for (int i = 0; i < count; ++i) {
    const float* m = &matrices[i].m[0][0];
    cmd(cmd_::kSkip, 0);
    // The number counts floats, not matrices, so bone 2 starts at 24.
    cmd(cmd_::kBoneMatrixNumber, static_cast<uint32_t>(i * 12));
    for (int k : kWorld3x4) fcmd(cmd_::kBoneMatrixData, m[k]);
  }
  return 0;
}

// ---- colours and lights ----

int APIDLLsetAlpha(int, float alpha) {
  // Changes the stored colour without writing a command, unlike APIDLLsetColor, which sends the
  // material at once.
  gDraw.materialColor = (gDraw.materialColor & 0x00FFFFFF) | fullScale(alpha) << 24;
  return 1;
}

int APIDLLsetColor(float alpha, float red, float green, float blue) {
  uint32_t a = fullScale(alpha);
  // Stored even when the list has no room. Alpha 1, red 1, green 0.5 and blue 0 give 0xFF007FFF.
  gDraw.materialColor = a << 24 | bgr(fullScale(red), fullScale(green), fullScale(blue));
  if (!room(16)) return 1;
  uint32_t rgb = gDraw.materialColor & 0xFFFFFF;
  cmd(cmd_::kMaterialAmbient, rgb);
  cmd(cmd_::kMaterialAlpha, a);
  cmd(cmd_::kMaterialDiffuse, rgb);
  cmd(cmd_::kMaterialSpecular, rgb);
  return 1;
}

int APIDLLsetAmbient(int, float red, float green, float blue) {
  gDraw.ambientColor = 0xFF000000u | bgr(halfScale(red), halfScale(green), halfScale(blue));
  return 1;
}

// Words 0 to 2 are the colours writeLight sends and word 5 is the clear colour. The table also
// holds the texture override (4) and the blend, alpha, cull and clip words (6 to 12), so those
// indices replace that state.
int APIDLLsetLightColor(int light, float red, float green, float blue) {
  // The index picks a state word (5 is the background colour); others would
  // land outside the table.
  if (light < 0 || light >= 13) return 1;
  gDraw.words[light] = static_cast<int32_t>(bgr(halfScale(red), halfScale(green), halfScale(blue)));
  return 1;
}

// ---- switches ----

int APIDLLsetCullMode(int mode, int) {
  if (mode < 0 || mode > 2) FATAL_ERROR(kSite, "Bad cull flag: %d", mode);
  int on = mode != 2;
  // Mode 2 turns culling off but leaves the last direction in word 11.
  if (mode == 0) gDraw.words[11] = 0;
  if (mode == 1) gDraw.words[11] = 1;
  gDraw.words[10] = on;
  if (on) {
    if (room(4)) cmd(cmd_::kCullDirection, gDraw.words[11] == 0 ? 1 : 0);
    geSetState(5, 1);
  } else {
    geSetState(5, 0);
  }
  return 1;
}

int APIDLLsetClipMask(int mask, int) {
  gDraw.words[12] = mask;
  return 1;
}

int APIDLLsetTextureClamp(int bits, int, int) {
  gDraw.clampU = bits & 1;
  gDraw.clampV = (bits >> 1) & 1;
  // The two clamp bits go to bits 0 and 8 of the register, so bits = 3 writes 0x101.
  if (room(4)) cmd(cmd_::kTextureWrap, static_cast<uint32_t>(gDraw.clampU | gDraw.clampV << 8));
  return 1;
}

int APIDLLsetLighting(int on, int) {
  gDraw.lighting = on != 0;
  return 1;
}

// A set override makes applyDrawState take its unlit path, whatever APIDLLsetLighting asked for.
int APIDLLsetTexture(const void* texture, int, const void*) {
  // Only whether a texture override is set matters.
  gDraw.words[4] = texture ? 1 : 0;
  return 1;
}

int APIDLLsetAlphaRef(int ref, int) {
  gDraw.words[9] = ref;
  return 1;
}

int APIDLLsetSrcBlend(int mode) {
  using namespace hh::ge::blend;
  // The GE has no plain one or zero factor, so modes 1 and 2 use the fixed colour, white or black,
  // in its place. An unknown mode keeps the previous factor.
  switch (mode) {
    case 0: gDraw.srcFactor = kSrcAlpha; break;
    case 1: gDraw.srcFactor = kFixed, gDraw.words[7] = 0xFFFFFF; break;
    case 2: gDraw.srcFactor = kFixed, gDraw.words[7] = 0; break;
    default: debugPrintf("Unknown source blend\n"); break;
  }
  return 1;
}

int APIDLLsetDestBlend(int mode) {
  using namespace hh::ge::blend;
  // Reset first because mode 5 alone selects the reverse subtraction, which would otherwise stay
  // on for later modes.
  gDraw.words[6] = kAdd;
  switch (mode) {
    case 0: gDraw.destFactor = kOneMinusSrcAlpha; break;
    case 1: gDraw.destFactor = kFixed, gDraw.words[8] = 0xFFFFFF; break;
    case 2: gDraw.destFactor = kOtherColor; break;
    case 3: gDraw.destFactor = kOneMinusOtherColor; break;
    case 4: gDraw.destFactor = kFixed, gDraw.words[8] = 0; break;
    case 5: gDraw.destFactor = kFixed, gDraw.words[8] = 0xFFFFFF, gDraw.words[6] = kReverseSubtract; break;
    default: debugPrintf("Unknown dest blend func\n"); break;
  }
  return 1;
}

int APIDLLsetDepthFunc(int mode) {
  // With larger depth meaning nearer, the greater tests let nearer pixels through. Equal depth
  // passes in every mode but 1.
  gDraw.depthFunction = mode == 1 ? hh::ge::test::kGreater : hh::ge::test::kGreaterEqual;
  if (room(4)) cmd(cmd_::kDepthFunction, static_cast<uint32_t>(gDraw.depthFunction));
  return 1;
}

// ---- the draw state ----

void applyDrawState(uint32_t flags, uint8_t lit) {
  // The caller made room for kDrawStateMaxBytes.
  if (gDraw.lighting && gDraw.words[4] == 0 && lit && gDraw.transforms) {
    geSetState(10, 1);
    for (int i = 0; i < 3; ++i) writeLight(i);
    fcmd(cmd_::kSpecularPower, 32.0f);
    cmd(cmd_::kAmbientColor, gDraw.ambientColor & 0xFFFFFF);
    cmd(cmd_::kAmbientAlpha, gDraw.ambientColor >> 24);
    cmd(cmd_::kMaterialAmbient, 0xFFFFFF);
    cmd(cmd_::kMaterialAlpha, 0xFF);
    cmd(cmd_::kLightMode, 1);
    cmd(cmd_::kMaterialAmbient, 0xFFFFFF);
    cmd(cmd_::kMaterialAlpha, 0xFF);
    cmd(cmd_::kMaterialDiffuse, 0xFFFFFF);
    cmd(cmd_::kMaterialSpecular, 0xFFFFFF);
    cmd(cmd_::kMaterialSources, 7);
    // Switches 11 to 13 belong to the three lights just written; the GE's fourth light, 14, stays
    // off.
    for (int i = 11; i <= 13; ++i) geSetState(i, 1);
    geSetState(14, 0);
  } else {
    geSetState(10, 0);
  }

  // The source factor sits in the low four bits, the destination factor in the next four and the
  // equation from bit 8.
  cmd(cmd_::kBlendMode, static_cast<uint32_t>(gDraw.srcFactor | gDraw.destFactor << 4 | gDraw.words[6] << 8));
  cmd(cmd_::kBlendFixedA, static_cast<uint32_t>(gDraw.words[7]) & 0xFFFFFF);
  cmd(cmd_::kBlendFixedB, static_cast<uint32_t>(gDraw.words[8]) & 0xFFFFFF);

  // With no alphaBlend callback installed, both blending and the alpha test are switched off.
  if (gFrontEnd.alphaBlend && gFrontEnd.alphaBlend()) {
    geSetState(4, 1);
    if (gDraw.words[9] > 0) {
      // Passes pixels whose alpha is above the reference, compared on all eight bits: a reference
      // of 128 puts 0x80 in bits 8 to 15 under the mask 0xFF.
      cmd(cmd_::kAlphaTest, static_cast<uint32_t>(hh::ge::test::kGreater) |
                                (static_cast<uint32_t>(gDraw.words[9]) & 0xFF) << 8 | 0xFFu << 16);
      geSetState(0, 1);
    } else {
      geSetState(0, 0);
    }
  } else {
    geSetState(4, 0);
    geSetState(0, 0);
  }

  // Bits 6 and 7 of the flags choose depth use: 0x40 tests without writing, since a depth mask of
  // 1 blocks writes, 0x80 or 0xC0 tests and writes, and neither turns the test off.
  switch ((flags >> 6) & 3) {
    case 1:
      geSetState(1, 1);
      cmd(cmd_::kDepthMask, 1);
      break;
    case 2:
    case 3:
      geSetState(1, 1);
      cmd(cmd_::kDepthMask, 0);
      break;
    default:
      geSetState(1, 0);
      cmd(cmd_::kDepthMask, 0);
      break;
  }

  // Selecting a texture merely records a handle; the GE registers change here, at the first draw
  // that needs it, and draws sharing a texture skip the work.
  if (gDraw.currentTexture != gDraw.boundTexture) {
    gDraw.boundTexture = gDraw.currentTexture;
    reallySelectTexture(gDraw.currentTexture);
  }

  // Projected textures: coordinates are generated through the front end's matrix, or the identity
  // when it supplies no callback.
  if (flags & 0x400) {
    static const SMatrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const SMatrix44* m = gFrontEnd.localToProjectorBiased ? gFrontEnd.localToProjectorBiased() : &kIdentity;
    const float* f = &m->m[0][0];
    cmd(cmd_::kTexGenMatrixNumber, 0);
    for (int i : kWorld3x4) fcmd(cmd_::kTexGenMatrixData, f[i]);
    cmd(cmd_::kTextureMapMode, static_cast<uint32_t>(1 | gList.textureProjectionMode << 8));
    gList.textureMapMode = 1;
  } else {
    // This return also skips the shade source command at the end, so nothing that must be sent for
    // every draw can go after it.
    if (gList.textureMatrixFlag) return;
    gList.textureMapMode = 0;
    cmd(cmd_::kTextureMapMode, static_cast<uint32_t>(gList.textureProjectionMode << 8));
  }
  cmd(cmd_::kTextureShadeSources, 0x000100);
}
