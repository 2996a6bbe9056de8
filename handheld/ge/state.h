// The GE's registers as the interpreter keeps them, and the decoded snapshot
// of them that the rasterizer draws a primitive with.
#pragma once
#include <cstdint>

#include "handheld/ge/commands.h"
#include "handheld/memory/memory.h"

namespace hh::ge {

// Things that make a primitive undrawable; each is reported once.
enum class Problem : int {
  kFrameBuffer,    // frame buffer outside video memory or of no width
  kDepthBuffer,    // depth buffer outside video memory
  kNoDepthBuffer,  // depth used with a buffer width of 0
  kTexture,        // a texture level outside memory, of no width or too large
  kTextureFormat,  // a texture format that is not drawn
  kPalette,        // palette load from outside memory
  kVertices,       // vertex or index data outside memory
  kVertexType,     // a vertex type that is not drawn
  kPrimitiveType,  // points and lines
  kCount,
};

// Parts of the snapshots that are decoded apart: the render state, and of
// the texture state its levels, its palette tables and its sampling.
constexpr uint32_t kDirtyRender = 1, kDirtyLevels = 2, kDirtyClut = 4, kDirtySampler = 8;
constexpr uint32_t kDirtyTexture = kDirtyLevels | kDirtyClut | kDirtySampler;
constexpr uint32_t kDirtyAll = kDirtyRender | kDirtyTexture;

struct GeState {
  uint32_t reg[256];  // last argument of every command
  uint32_t vertexAddress;
  uint32_t indexAddress;
  float bone[8][12];
  float world[12];
  float view[12];
  float texGen[12];
  float projection[16];
  uint32_t boneIndex, worldIndex, viewIndex, projectionIndex, texGenIndex;
  alignas(4) uint8_t clut[1024];  // the palette as last loaded
  // The parts of the snapshots (kDirty...) whose registers or palette have
  // changed since they were last decoded.
  uint32_t dirty;

  // The state after power-on: identity matrices, buffers as the system lays
  // them out, a 480x272 viewport and drawing area, white opaque material.
  void reset();
  float regFloat(uint8_t command) const { return argFloat(reg[command]); }
  bool enabled(uint8_t command) const { return (reg[command] & 1) != 0; }
};

struct TexLevel {
  const uint8_t* data = nullptr;
  int width = 0, height = 0;  // powers of two
  int log2w = 0, log2h = 0;
  int bufferWidth = 0;  // texels
};

struct TextureState {
  bool valid = false;
  Problem problem = Problem::kTexture;
  int format = 0;
  int levels = 1;  // 1..8
  TexLevel level[8];
  int clutShift = 0, clutMask = 0xFF, clutStart = 0;
  int minFilter = 0, magFilter = 0;
  bool clampU = false, clampV = false;
  int levelMode = 0;
  float levelBias = 0;
  int function = 0;
  bool rgba = false;
  bool doubling = false;
  uint32_t envColor = 0;
  // The tables last, so that a copy may leave out those its format does not
  // read: colours of the palette entries, and for 4- and 8-bit indices a
  // table from texel value straight to colour.
  uint32_t clutColor[512];
  uint32_t lut[256];
  uint16_t lut5650[256];  // lut packed for a 5650 target
};

struct RenderState {
  bool valid = false;
  Problem problem = Problem::kFrameBuffer;
  uint8_t* frame = nullptr;
  int frameStride = 0;
  int frameFormat = 0;
  uint16_t* depth = nullptr;  // null: no depth buffer
  int depthStride = 0;
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // end exclusive
  bool clearMode = false, clearColor = false, clearStencil = false, clearDepth = false;
  bool textured = false;
  bool smooth = true;
  bool alphaTest = false;
  int alphaFunc = 0, alphaRef = 0, alphaMask = 0xFF;
  bool depthTest = false;
  int depthFunc = 0;
  bool depthWrite = false;
  int depthMin = 0, depthMax = 65535;
  bool blend = false;
  int blendSrc = 0, blendDst = 0, blendOp = 0;
  uint32_t fixA = 0, fixB = 0;
  bool dither = false;
  int8_t ditherMatrix[16] = {};
  // The common 2D state on a 5650 target, drawn in one pass: no depth, no
  // dither, no or a "greater than" alpha test, no blending (kFastReplace) or
  // source alpha over the destination (kFastOver). Fragments whose alpha is
  // not above fastThreshold are dropped when fastTested.
  enum Fast { kFastNone, kFastReplace, kFastOver };
  Fast fast = kFastNone;
  bool fastTested = false;
  uint32_t fastThreshold = 0;
};

// Decode the registers; the results say whether they can be drawn with.
void buildRenderState(const GeState& s, RenderState& out);
// lean: only what the fast rasterizer reads (no lut5650, and no clutColor
// for 4- and 8-bit indices). parts (kDirty...): those decoded anew; the
// others are kept from the valid state `out` was last built to with the
// same lean, and an invalid one is decoded whole.
// arena: the handheld's memory as it is now.
void buildTextureState(const mem::View& arena, const GeState& s, TextureState& out, bool lean = false,
                       uint32_t parts = kDirtyTexture);

// Bytes a texture level occupies from its first texel to its last.
inline uint64_t textureLevelBytes(int format, int width, int height, int bufferWidth) {
  if (format == psm::kDxt3) {
    uint64_t blocksPerRow = (static_cast<uint64_t>(bufferWidth) + 3) / 4;
    uint64_t blockRows = (static_cast<uint64_t>(height) + 3) / 4;
    return ((blockRows - 1) * blocksPerRow + (width + 3) / 4) * 16;
  }
  int bits = format == psm::k8888 || format == psm::kIndex32 ? 32
             : format == psm::kIndex4                        ? 4
             : format == psm::kIndex8                        ? 8
                                                             : 16;
  uint64_t texels = static_cast<uint64_t>(height - 1) * bufferWidth + width;
  return (texels * bits + 7) / 8;
}

// An arena address from a register's 24 bits and bits 16-23 of another's.
inline uint32_t arenaAddress(uint32_t low24, uint32_t highWord) {
  uint32_t a = (low24 & 0xFFFFFF) | ((highWord >> 16) & 0xFF) << 24;
  return a & ~0x40000000u;
}

// A palette load: copies blocks of 32 bytes from the palette address (the
// palette part is dirty only when they differ from those there).
bool loadPalette(const mem::View& arena, GeState& s, uint32_t blocks);
// Primitives draw into video memory alone (frame and depth buffers are
// offsets into it): only reads from there may have to wait for them.
inline bool inVideoMemory(uint32_t address, uint64_t bytes) {
  return address < mem::kVramBase + mem::kVramSize && address + bytes > mem::kVramBase;
}
inline uint32_t paletteAddress(const GeState& s) {
  return arenaAddress(s.reg[cmd::kPaletteAddress], s.reg[cmd::kPaletteAddressHigh]);
}

// 5650/5551/4444/8888 -> 0xAABBGGRR, each channel widened by repeating its
// top bits.
inline uint32_t decodeColor(int format, uint32_t v) {
  auto w5 = [](uint32_t c) { return (c << 3) | (c >> 2); };
  switch (format) {
    case psm::k5650:
      return w5(v & 0x1F) | (((v >> 3) & 0xFC) | ((v >> 9) & 3)) << 8 | w5((v >> 11) & 0x1F) << 16 | 0xFF000000u;
    case psm::k5551:
      return w5(v & 0x1F) | w5((v >> 5) & 0x1F) << 8 | w5((v >> 10) & 0x1F) << 16 | ((v & 0x8000) ? 0xFF000000u : 0);
    case psm::k4444:
      return (v & 0xF) * 17 | ((v >> 4) & 0xF) * 17 << 8 | ((v >> 8) & 0xF) * 17 << 16 | ((v >> 12) & 0xF) * 17u << 24;
    default: return v;
  }
}

}  // namespace hh::ge
