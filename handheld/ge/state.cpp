// The GE's registers and the decoded snapshot a primitive is drawn with.
#include "handheld/ge/state.h"

#include <algorithm>
#include <cstring>

#include "handheld/ge/record.h"
#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

// Turns the raw register words and palette bytes of a GeState into snapshots whose fields are
// already masked, shifted and range-checked. reset gives the registers their starting values and
// marks everything dirty. buildRenderState decodes the frame, depth, clip, test and blend state
// and resolves buffer pointers; buildTextureState decodes levels, palette tables and sampler,
// redoing only the parts asked for. Both report failure through valid and problem. loadPalette
// copies palette bytes into the state and sets the palette's dirty bit, so it has to run before
// the tables are built from them.
constexpr float kIdentity3x4[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr float kIdentity4x4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Entry i (0..511) of the palette as loaded, as a colour.
uint32_t paletteEntry(const GeState& s, int format, int i) {
  // 32-bit entries fill the 1024 bytes with 256 colours, so the index wraps: 300 reads entry 44.
  // 16-bit entries fit 512 and use the whole index, low byte first.
  if (format == psm::k8888) {
    uint32_t v;
    std::memcpy(&v, s.clut + 4 * (i & 255), 4);
    return v;
  }
  return decodeColor(format, static_cast<uint32_t>(s.clut[2 * i] | s.clut[2 * i + 1] << 8));
}

}  // namespace

void GeState::reset() {
  std::memset(reg, 0, sizeof reg);
  vertexAddress = indexAddress = 0;
  // The memset covers only reg; the matrices are separate arrays and need their own identity,
  // since all zeros would collapse every vertex.
  for (auto& b : bone) std::memcpy(b, kIdentity3x4, sizeof b);
  std::memcpy(world, kIdentity3x4, sizeof world);
  std::memcpy(view, kIdentity3x4, sizeof view);
  std::memcpy(texGen, kIdentity3x4, sizeof texGen);
  std::memcpy(projection, kIdentity4x4, sizeof projection);
  boneIndex = worldIndex = viewIndex = projectionIndex = texGenIndex = 0;
  std::memset(clut, 0, sizeof clut);

  // Corners are inclusive, x in the low ten bits and y in the next ten, so 479 and 271 describe a
  // 480 by 272 area.
  reg[cmd::kRegionEnd] = 479 | 271 << 10;
  reg[cmd::kScissorEnd] = 479 | 271 << 10;
  reg[cmd::kFrameBufferWidth] = 512;
  reg[cmd::kViewportScaleX] = floatArg(240.0f);
  reg[cmd::kViewportScaleY] = floatArg(-136.0f);
  reg[cmd::kViewportScaleZ] = floatArg(-32768.0f);
  reg[cmd::kViewportCenterX] = floatArg(2048.0f);
  reg[cmd::kViewportCenterY] = floatArg(2048.0f);
  reg[cmd::kViewportCenterZ] = floatArg(32767.0f);
  reg[cmd::kScreenOffsetX] = 2048 - 240;
  reg[cmd::kScreenOffsetY] = 2048 - 136;
  reg[cmd::kDepthRangeMax] = 65535;
  // Function in the low bits, reference 0 in the second byte, mask 0xFF in the third.
  reg[cmd::kAlphaTest] = test::kAlways | 0xFF << 16;
  reg[cmd::kDepthFunction] = test::kAlways;
  reg[cmd::kMaterialAmbient] = 0xFFFFFF;
  reg[cmd::kMaterialDiffuse] = 0xFFFFFF;
  reg[cmd::kMaterialAlpha] = 0xFF;
  reg[cmd::kAmbientAlpha] = 0xFF;
  // Three registers per light: the step of 3 sets the first one for each of the four lights, and
  // the two after it keep their zero.
  for (int i = 0; i < 4; ++i) reg[cmd::kLightAttenuation0 + 3 * i] = floatArg(1.0f);
  reg[cmd::kTextureFunction] = tfx::kModulate | 1 << 8;
  reg[cmd::kBlendMode] = blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4;
  reg[cmd::kShadeModel] = 1;
  // Shift 0, mask 0xFF and start 0 make the index mapping the identity that buildClut looks for.
  reg[cmd::kPaletteFormat] = psm::k8888 | 0xFF << 8;
  reg[cmd::kTextureMapMode] = 0;
  dirty = kDirtyAll;
}

void buildRenderState(const GeState& s, RenderState& out) {
  const uint32_t* r = s.reg;
  // Starts from a blank snapshot so that no pointer, fast path or problem survives from an earlier
  // primitive, whichever return is taken below.
  out = RenderState{};
  out.frameFormat = static_cast<int>(r[cmd::kFrameBufferFormat] & 3);
  out.frameStride = static_cast<int>(r[cmd::kFrameBufferWidth] & 0xFFFF);
  out.clearMode = (r[cmd::kClearMode] & 1) != 0;
  out.clearColor = out.clearMode && (r[cmd::kClearMode] & 0x100);
  out.clearStencil = out.clearMode && (r[cmd::kClearMode] & 0x200);
  out.clearDepth = out.clearMode && (r[cmd::kClearMode] & 0x400);

  auto lo = [](uint32_t v) { return static_cast<int>(v & 0x3FF); };
  auto hi = [](uint32_t v) { return static_cast<int>((v >> 10) & 0x3FF); };
  // The drawable area is the overlap of scissor and region: the larger of the starts, the smaller
  // of the ends. The ends are stored inclusive and become exclusive with the + 1, so 479 gives
  // 480.
  out.clipX0 = std::max(lo(r[cmd::kScissorStart]), lo(r[cmd::kRegionStart]));
  out.clipY0 = std::max(hi(r[cmd::kScissorStart]), hi(r[cmd::kRegionStart]));
  out.clipX1 = std::min(lo(r[cmd::kScissorEnd]), lo(r[cmd::kRegionEnd])) + 1;
  out.clipY1 = std::min(hi(r[cmd::kScissorEnd]), hi(r[cmd::kRegionEnd])) + 1;
  // A row must not run on into the next one. A stride of 0 makes the clip empty, which takes the
  // early valid return below.
  out.clipX1 = std::min(out.clipX1, out.frameStride);

  out.textured = s.enabled(cmd::kTextureEnable) && !out.clearMode;
  out.smooth = (r[cmd::kShadeModel] & 1) != 0;
  out.alphaTest = s.enabled(cmd::kAlphaTestEnable) && !out.clearMode;
  out.alphaFunc = static_cast<int>(r[cmd::kAlphaTest] & 7);
  out.alphaRef = static_cast<int>((r[cmd::kAlphaTest] >> 8) & 0xFF);
  out.alphaMask = static_cast<int>((r[cmd::kAlphaTest] >> 16) & 0xFF);
  out.depthTest = s.enabled(cmd::kDepthTestEnable) && !out.clearMode;
  out.depthFunc = static_cast<int>(r[cmd::kDepthFunction] & 7);
  // Without the depth test nothing is written either: 2D drawn with the test
  // off must not hide the 3D drawn after it.
  out.depthWrite = out.depthTest && !(r[cmd::kDepthMask] & 1);
  out.depthMin = static_cast<int>(r[cmd::kDepthRangeMin] & 0xFFFF);
  out.depthMax = static_cast<int>(r[cmd::kDepthRangeMax] & 0xFFFF);
  out.blend = s.enabled(cmd::kBlendEnable) && !out.clearMode;
  out.blendSrc = static_cast<int>(r[cmd::kBlendMode] & 0xF);
  out.blendDst = static_cast<int>((r[cmd::kBlendMode] >> 4) & 0xF);
  out.blendOp = static_cast<int>((r[cmd::kBlendMode] >> 8) & 0xF);
  // Operation codes past the last known one are drawn as a plain add.
  if (out.blendOp > blend::kAbs) out.blendOp = blend::kAdd;
  out.fixA = r[cmd::kBlendFixedA] & 0xFFFFFF;
  out.fixB = r[cmd::kBlendFixedB] & 0xFFFFFF;
  // 32-bit frames keep all eight bits of a channel, so there is no rounding for dithering to hide.
  out.dither = s.enabled(cmd::kDitherEnable) && !out.clearMode && out.frameFormat != psm::k8888;
  for (int row = 0; row < 4; ++row) {
    uint32_t v = r[cmd::kDitherRow0 + row];
    for (int col = 0; col < 4; ++col) {
      int n = static_cast<int>((v >> (4 * col)) & 0xF);
      // Each nibble is a signed 4-bit number: 0xD is 13, stored as -3, and the range is -8 to 7.
      out.ditherMatrix[row * 4 + col] = static_cast<int8_t>(n >= 8 ? n - 16 : n);
    }
  }

  bool over = out.blend && out.blendOp == blend::kAdd && out.blendSrc == blend::kSrcAlpha &&
              out.blendDst == blend::kOneMinusSrcAlpha;
  // A test the fast path can do as one comparison: alpha greater than a reference, with no mask
  // bits removed.
  bool simpleTest = !out.alphaTest || (out.alphaFunc == test::kGreater && out.alphaMask == 0xFF);
  // The fast path is chosen only for 5650 frames with no dither, depth or clear work, and with
  // blending either off or plain source-alpha over. A new feature that changes pixels has to be
  // excluded here as well.
  if (out.frameFormat == psm::k5650 && !out.dither && !out.depthTest && !out.clearMode && simpleTest &&
      (!out.blend || over)) {
    out.fast = over ? RenderState::kFastOver : RenderState::kFastReplace;
    out.fastTested = out.alphaTest || over;
    // Blending without an alpha test uses threshold 0: under source-alpha over, a pixel with alpha
    // 0 leaves the destination as it was, so skipping it changes nothing.
    out.fastThreshold = out.alphaTest ? static_cast<uint32_t>(out.alphaRef) : 0;
  }

  // Set before the empty-clip return, which leaves frame and depth unresolved; a valid snapshot
  // therefore still needs its clip checked before the pointers are used.
  out.valid = true;
  if (out.clipX0 >= out.clipX1 || out.clipY0 >= out.clipY1) return;  // nothing to draw, nothing to check

  int bpp = out.frameFormat == psm::k8888 ? 4 : 2;
  uint64_t frameOffset = r[cmd::kFrameBuffer] & 0xFFFFFF;
  // Bytes from the buffer's start to the last pixel that can be touched, not to the end of its
  // row. For stride 512, clip 480 by 272 and 2 bytes a pixel: (271 * 512 + 480) * 2 = 278464.
  uint64_t frameBytes = (static_cast<uint64_t>(out.clipY1 - 1) * out.frameStride + out.clipX1) * bpp;
  if (out.frameStride == 0 || frameOffset % bpp != 0 || frameOffset + frameBytes > mem::kVramSize) {
    out.valid = false;
    out.problem = Problem::kFrameBuffer;
    return;
  }
  // Narrowing to 32 bits loses nothing, because offset plus size was just held to the video memory
  // size.
  out.frame = static_cast<uint8_t*>(
      mem::ptr(mem::kVramBase + static_cast<uint32_t>(frameOffset), static_cast<uint32_t>(frameBytes)));
  if (!out.frame) {
    out.valid = false;
    out.problem = Problem::kFrameBuffer;
    return;
  }

  // Depth writes imply the depth test, so these two cases cover every use of the buffer. Otherwise
  // a zero or bad depth register is no error.
  if (out.depthTest || out.clearDepth) {
    out.depthStride = static_cast<int>(r[cmd::kDepthBufferWidth] & 0xFFFF);
    if (out.depthStride == 0) {
      out.valid = false;
      out.problem = Problem::kNoDepthBuffer;
      return;
    }
    // Narrowed before the size is computed, so depthBytes matches the final clip. With clipX0 at
    // 300 and a depth stride of 256 the clip ends up empty while valid stays true.
    out.clipX1 = std::min(out.clipX1, out.depthStride);
    uint64_t depthOffset = r[cmd::kDepthBuffer] & 0xFFFFFF;
    uint64_t depthBytes = (static_cast<uint64_t>(out.clipY1 - 1) * out.depthStride + out.clipX1) * 2;
    void* p = nullptr;
    if (depthOffset + depthBytes <= mem::kVramSize && (depthOffset & 1) == 0)
      p = mem::ptr(mem::kVramBase + static_cast<uint32_t>(depthOffset), static_cast<uint32_t>(depthBytes));
    // Catches both an offset that failed the range or alignment check and a lookup that returned
    // null.
    if (!p) {
      out.valid = false;
      out.problem = Problem::kDepthBuffer;
      return;
    }
    out.depth = static_cast<uint16_t*>(p);
  }
}

namespace {

// The format and the levels; false, with the problem, when they cannot be
// drawn.
bool buildLevels(const mem::View& arena, const GeState& s, TextureState& out) {
  const uint32_t* r = s.reg;
  out.format = static_cast<int>(r[cmd::kTextureFormat] & 0xF);
  // Above kIndex32 only kDxt3 is accepted; the other codes are refused here, before any size is
  // worked out from them.
  if (out.format > psm::kIndex32 && out.format != psm::kDxt3) {
    out.problem = Problem::kTextureFormat;
    return false;
  }
  // Set ahead of time so the bare returns in the loop report it. It stays set on success too, so
  // problem means something only while valid is false.
  out.problem = Problem::kTexture;
  // The field holds the count less one, giving 1 to 8 levels.
  out.levels = static_cast<int>((r[cmd::kTextureMode] >> 16) & 7) + 1;
  // The system never swizzles its textures; such a texture is not drawn
  // rather than read with a layout nobody checks.
  if (r[cmd::kTextureMode] & 1) {
    out.problem = Problem::kTextureFormat;
    return false;
  }
  for (int i = 0; i < out.levels; ++i) {
    TexLevel& l = out.level[i];
    uint32_t address = arenaAddress(r[cmd::kTextureAddress0 + i], r[cmd::kTextureBufferWidth0 + i]);
    l.bufferWidth = static_cast<int>(r[cmd::kTextureBufferWidth0 + i] & 0xFFFF);
    l.log2w = static_cast<int>(r[cmd::kTextureSize0 + i] & 0xF);
    l.log2h = static_cast<int>((r[cmd::kTextureSize0 + i] >> 8) & 0xF);
    // Sizes are powers of two up to 1024, checked before the shifts below.
    if (l.log2w > 10 || l.log2h > 10 || l.bufferWidth == 0) return false;
    l.width = 1 << l.log2w;
    l.height = 1 << l.log2h;
    uint64_t bytes = textureLevelBytes(out.format, l.width, l.height, l.bufferWidth);
    // Compared while still 64 bits wide, before the size is used for the lookup.
    if (bytes > arena.size) return false;
    l.data = static_cast<const uint8_t*>(arena.ptr(address, bytes));
    // The range is recorded before the null check, so a failed lookup is recorded too.
    record::read(address, bytes);
    if (!l.data) return false;
  }
  return true;
}

// The palette's tables for indexed formats.
void buildClut(const GeState& s, TextureState& out, bool lean) {
  if (out.format >= psm::kIndex4 && out.format <= psm::kIndex32) {
    uint32_t pf = s.reg[cmd::kPaletteFormat];
    int clutFormat = static_cast<int>(pf & 3);
    out.clutShift = static_cast<int>((pf >> 2) & 0x1F);
    out.clutMask = static_cast<int>((pf >> 8) & 0xFF);
    out.clutStart = static_cast<int>((pf >> 16) & 0x1F);
    bool identity = out.clutShift == 0 && out.clutMask == 0xFF && out.clutStart == 0;
    // 4- and 8-bit indices read lut alone: lean, it comes straight from the palette.
    bool direct = lean && out.format <= psm::kIndex8;
    if (direct) {
      // no clutColor
    } else if (clutFormat == psm::k8888) {
      // The table has 512 entries but a 32-bit palette has 256, so it is stored twice; index 256
      // and up then repeats the first half, as in paletteEntry.
      std::memcpy(out.clutColor, s.clut, 1024);
      std::memcpy(out.clutColor + 256, s.clut, 1024);
    } else {
      for (int i = 0; i < 512; ++i) out.clutColor[i] = paletteEntry(s, clutFormat, i);
    }
    // An identity mapping lets 8-bit lut be copied whole, from clutColor if it was just built or
    // straight from a 32-bit palette. Other cases go entry by entry.
    if (out.format == psm::kIndex8 && identity && !direct) {
      std::memcpy(out.lut, out.clutColor, sizeof out.lut);
    } else if (out.format == psm::kIndex8 && identity && clutFormat == psm::k8888) {
      std::memcpy(out.lut, s.clut, sizeof out.lut);
    } else if (out.format <= psm::kIndex8) {
      int n = out.format == psm::kIndex4 ? 16 : 256;
      for (int v = 0; v < n; ++v) {
        // With shift 4, mask 0x0F and start 1, value 0xA7 becomes 0x0A | 0x10 = 26. The start
        // counts in sixteens and is ORed in, not added.
        int i = (((v >> out.clutShift) & out.clutMask) | out.clutStart << 4) & 511;
        out.lut[v] = direct ? paletteEntry(s, clutFormat, i) : out.clutColor[i];
      }
    }
  }

  // Packs lut with red in the low five bits and drops alpha: red 0x40, green 0xFF, blue 0x80 gives
  // 0x87E8. Lean builds skip this and leave lut5650 as it was.
  if (!lean && (out.format == psm::kIndex4 || out.format == psm::kIndex8)) {
    for (int v = 0; v < 256; ++v) {
      uint32_t c = out.lut[v];
      out.lut5650[v] =
          static_cast<uint16_t>((c & 0xFF) >> 3 | ((c >> 8) & 0xFF) >> 2 << 5 | ((c >> 16) & 0xFF) >> 3 << 11);
    }
  }
}

// Reads registers only, neither the format nor the levels, so it can be redone by itself when just
// the sampler changed.
void buildSampler(const GeState& s, TextureState& out) {
  const uint32_t* r = s.reg;
  out.minFilter = static_cast<int>(r[cmd::kTextureFilter] & 7);
  out.magFilter = static_cast<int>((r[cmd::kTextureFilter] >> 8) & 1);
  out.clampU = (r[cmd::kTextureWrap] & 1) != 0;
  out.clampV = (r[cmd::kTextureWrap] & 0x100) != 0;
  out.levelMode = static_cast<int>(r[cmd::kTextureLevelMode] & 3);
  // The bias is a signed byte in sixteenths of a level: 0xF8 is -8, giving -0.5.
  out.levelBias = static_cast<float>(static_cast<int8_t>((r[cmd::kTextureLevelMode] >> 16) & 0xFF)) / 16.0f;
  out.function = static_cast<int>(r[cmd::kTextureFunction] & 7);
  if (out.function > tfx::kAdd) out.function = tfx::kModulate;
  out.rgba = (r[cmd::kTextureFunction] & 0x100) != 0;
  out.doubling = (r[cmd::kTextureFunction] & 0x10000) != 0;
  out.envColor = r[cmd::kTextureEnvColor] & 0xFFFFFF;
}

}  // namespace

// Rebuilds the parts named by the dirty bits and keeps the rest of out. A caller going from lean
// to full has to include kDirtyClut, or the tables lean left out stay unfilled.
void buildTextureState(const mem::View& arena, const GeState& s, TextureState& out, bool lean, uint32_t parts) {
  // The palette's tables follow the format, which the levels' part decodes.
  if (!out.valid) parts = kDirtyTexture;
  // Cleared first so that a failure in the levels leaves it false, which makes the next call
  // rebuild every part whatever bits it is given.
  out.valid = false;
  if ((parts & kDirtyLevels) && !buildLevels(arena, s, out)) return;
  if (parts & kDirtyClut) buildClut(s, out, lean);
  if (parts & kDirtySampler) buildSampler(s, out);
  out.valid = true;
}

// Returns false only when the source address cannot be resolved, leaving the old palette in place.
// A count of zero succeeds and changes nothing.
bool loadPalette(const mem::View& arena, GeState& s, uint32_t blocks) {
  // A block is 32 bytes, so the cap of 32 blocks is the full 1024 bytes; a count of 40 loads 32.
  blocks = std::min<uint32_t>(blocks & 0x3F, 32);
  if (blocks == 0) return true;
  uint32_t address = paletteAddress(s);
  uint32_t bytes = blocks * 32;
  const void* src = arena.ptr(address, bytes);
  record::read(address, bytes);
  if (!src) return false;
  // The same palette bound again (the next sprite's, most often) keeps the
  // tables made from it; another one differs mostly in its first entries.
  if (std::memcmp(s.clut, src, 32) == 0 && std::memcmp(s.clut, src, bytes) == 0) return true;
  if (blocks == 32) {
    std::memcpy(s.clut, src, sizeof s.clut);
  } else {
    // Block by block: one copy of a length known only at run time was an
    // inline string move, slow on some processors.
    auto from = static_cast<const uint8_t*>(src);
    // A short load replaces only the front of the palette; the entries behind it stay from earlier
    // loads.
    for (uint32_t b = 0; b < blocks; ++b) std::memcpy(s.clut + 32 * b, from + 32 * b, 32);
  }
  // Reached only when bytes differed, so a repeated load does not force the tables to be rebuilt.
  s.dirty |= kDirtyClut;
  return true;
}

}  // namespace hh::ge
