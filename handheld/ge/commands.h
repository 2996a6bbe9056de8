// The GE's command words, shared by the interpreter (handheld/ge) and the
// engine's GE back end, which writes scene lists word by word.
//
// A command word is the command number in bits 24-31 and a 24-bit argument in
// bits 0-23. A float argument is the float's bit pattern shifted right by 8
// (its top 24 bits); floatArg() makes one.
//
// Interfaces fixed here:
//
// Addresses. Every address the GE reads is an offset into the handheld's
// memory arena (hh::mem). The address commands (vertex, index, jump, call)
// carry bits 0-23; bits 24-31 come from the last kBase word (its bits 16-23).
// Texture levels take bits 24-31 from bits 16-23 of their buffer-width word,
// the palette from bits 16-23 of kPaletteAddressHigh. Texture and palette
// addresses are arena addresses: a texture in video memory is
// hh::mem::kVramBase + offset. Frame and depth buffer pointers (kFrameBuffer,
// kDepthBuffer) are instead offsets into video memory. sceGeEdramGetAddr()
// gives video memory's pointer; sceGeEdramGetSize() 2 MiB. Address bit 30 (the
// uncached view of memory) is ignored wherever it appears.
//
// Matrices. A 12-word matrix (world, view, bone, texture generation) is four
// 3-vectors c0, c1, c2, c3, word 3k+i being element i of ck, and maps a point
// p to p.x*c0 + p.y*c1 + p.z*c2 + c3. Taken from a 4x4 row-vector matrix
// (translation in the fourth row, as the engine keeps them) these are its
// elements 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14; taken from a column-vector
// 3x4 matrix, its columns 0-3. The projection is sixteen words, column by
// column: clip = p.x*c0 + p.y*c1 + p.z*c2 + c3 with 4-vectors c0..c3. A vertex
// goes model -> (bones) -> world -> view -> projection, that is
// clip = P * V * W * p with column vectors (p * W * V * P with row vectors).
// After the divide by w, screen x = ndc.x * scaleX + centreX - offsetX, the
// same for y; depth = ndc.z * scaleZ + centreZ, clamped to 0..65535, and a
// fragment outside [kDepthRangeMin, kDepthRangeMax] is dropped. Primitives are
// clipped against the near (z >= -w) and far (z <= w) planes.
//
// Lighting works in world space (after the world matrix, before the view);
// light vectors of directional lights point towards the light. Light type
// 0 (directional, diffuse) is applied; kinds 1 and 2 light from the position
// in their vector with its attenuation (spot cones are not applied); specular
// words are stored, not applied. A vertex without a normal gets only the
// ambient terms.
//
// Vertices. Fields in memory order: weights, texture coordinates, colour,
// normal, position, each aligned to its own size, the vertex to its largest.
// Through mode (bit 23) takes x, y as pixels and z as depth (16-bit positions:
// x, y signed, z unsigned) and texture coordinates as texels. Transformed
// 8- and 16-bit fields are scaled by 1/128 and 1/32768. A vertex without
// colour takes the material colour (kMaterialAmbient) and alpha
// (kMaterialAlpha); the sprite type 0x800102 relies on it.
//
// Pixels. A pixel's sample point is its centre; triangles follow the top-left
// rule; a sprite from (x0, y0) to (x1, y1) covers x0 <= x < x1, y0 <= y < y1
// and takes colour and depth from its second vertex. Texel centres are at
// +0.5, so a sprite drawn one texel per pixel is exact with linear filtering.
// Screen offsets (kScreenOffsetX/Y) are whole pixels.
//
// Triangle winding: with kCullDirection 1 (0) triangles that run
// counter-clockwise (clockwise) on screen, y pointing down, are culled;
// kFrontFace 1 exchanges the two. Strips reverse the winding of every second
// triangle. Through-mode triangles are never culled. Flat shading takes the
// last vertex's colour.
//
// Frame buffers: 5650, 5551, 4444 and 8888 (kFrameBufferFormat 0..3, red in
// the low bits). The stencil of a target is its alpha bits; outside clear mode
// drawing leaves them as they are. In clear mode a primitive writes colour
// (bit 8), stencil (bit 9: the vertex colour's alpha, so the top byte on an
// 8888 target) and depth (bit 10: the vertex z) without tests or blending.
// Dithering applies to 16-bit targets only. Depth buffers are 16-bit; depth
// is written only while the depth test is on and kDepthMask is 0. Points and
// lines are not drawn.
//
// Textures. Texels are linear rows of the level's buffer width; swizzled
// textures (kTextureMode bit 0) are not drawn. 4-bit indices: the low nibble
// is the left texel. A palette load (kPaletteLoad, blocks of 32 bytes, at most 32)
// copies its entries at the load; later changes to the memory do not show.
// The palette index is ((texel >> shift) & mask) | (start << 4).
// DXT3 block (16 bytes, 4x4 texels, blocks row by row, buffer width / 4 per
// row): bytes 0-7 alpha, 4 bits per texel, texel (x, y) in bits 4(4y+x) of
// the little-endian 64-bit word; bytes 8-9 and 10-11 colours c0 and c1 as
// 5650 (red in the low bits); bytes 12-15 a little-endian word with a 2-bit
// code per texel in bits 2(4y+x): 0 c0, 1 c1, 2 (2c0+c1)/3, 3 (c0+2c1)/3.
#pragma once
#include <cstdint>
#include <cstring>

namespace hh::ge {

namespace cmd {
constexpr uint8_t kVertexAddress = 0x01;
constexpr uint8_t kIndexAddress = 0x02;
constexpr uint8_t kPrimitive = 0x04;  // type << 16 | vertex count
constexpr uint8_t kJump = 0x08;
constexpr uint8_t kCall = 0x0A;
constexpr uint8_t kReturn = 0x0B;
constexpr uint8_t kEnd = 0x0C;
constexpr uint8_t kBase = 0x10;  // address bits 24-31 in bits 16-23
constexpr uint8_t kVertexType = 0x12;
constexpr uint8_t kRegionStart = 0x15;  // x | y << 10, the drawing area
constexpr uint8_t kRegionEnd = 0x16;    // inclusive

// Enables: argument bit 0.
constexpr uint8_t kLightingEnable = 0x17;
constexpr uint8_t kLightEnable0 = 0x18;  // 0x18..0x1B lights 0-3
constexpr uint8_t kClipEnable = 0x1C;
constexpr uint8_t kCullEnable = 0x1D;
constexpr uint8_t kTextureEnable = 0x1E;
constexpr uint8_t kFogEnable = 0x1F;
constexpr uint8_t kDitherEnable = 0x20;
constexpr uint8_t kBlendEnable = 0x21;
constexpr uint8_t kAlphaTestEnable = 0x22;
constexpr uint8_t kDepthTestEnable = 0x23;
constexpr uint8_t kStencilTestEnable = 0x24;
constexpr uint8_t kLineSmoothEnable = 0x25;
constexpr uint8_t kPatchCullEnable = 0x26;
constexpr uint8_t kColorTestEnable = 0x27;
constexpr uint8_t kLogicOpEnable = 0x28;
constexpr uint8_t kPatchFacing = 0x38;
constexpr uint8_t kReverseNormals = 0x51;

// Matrices: the number word sets the element index, each data word stores a
// float there and moves on.
constexpr uint8_t kBoneMatrixNumber = 0x2A;  // matrix * 12 + element, 8 matrices
constexpr uint8_t kBoneMatrixData = 0x2B;
constexpr uint8_t kWorldMatrixNumber = 0x3A;
constexpr uint8_t kWorldMatrixData = 0x3B;
constexpr uint8_t kViewMatrixNumber = 0x3C;
constexpr uint8_t kViewMatrixData = 0x3D;
constexpr uint8_t kProjectionMatrixNumber = 0x3E;
constexpr uint8_t kProjectionMatrixData = 0x3F;
constexpr uint8_t kTexGenMatrixNumber = 0x40;
constexpr uint8_t kTexGenMatrixData = 0x41;

// Viewport (floats) and screen offset (whole pixels).
constexpr uint8_t kViewportScaleX = 0x42;
constexpr uint8_t kViewportScaleY = 0x43;
constexpr uint8_t kViewportScaleZ = 0x44;
constexpr uint8_t kViewportCenterX = 0x45;
constexpr uint8_t kViewportCenterY = 0x46;
constexpr uint8_t kViewportCenterZ = 0x47;
constexpr uint8_t kScreenOffsetX = 0x4C;
constexpr uint8_t kScreenOffsetY = 0x4D;
constexpr uint8_t kFrontFace = 0x4E;   // 0 or 1, see the winding above
constexpr uint8_t kShadeModel = 0x50;  // 0 flat (last vertex), 1 smooth

// Material and lights. Colours are 0xBBGGRR; alphas 0..255 in bits 0-7.
constexpr uint8_t kMaterialSources = 0x53;  // bit 0 ambient, 1 diffuse, 2 specular from the vertex colour
constexpr uint8_t kMaterialAmbient = 0x55;  // also the colour of uncoloured vertices
constexpr uint8_t kMaterialDiffuse = 0x56;
constexpr uint8_t kMaterialSpecular = 0x57;
constexpr uint8_t kMaterialAlpha = 0x58;
constexpr uint8_t kSpecularPower = 0x5B;  // float
constexpr uint8_t kAmbientColor = 0x5C;
constexpr uint8_t kAmbientAlpha = 0x5D;
constexpr uint8_t kLightMode = 0x5E;     // 1: separate specular colour
constexpr uint8_t kLightType0 = 0x5F;    // 0x5F..0x62: components | kind << 8 (kind 0 directional, 1 point, 2 spot)
constexpr uint8_t kLightVector0 = 0x63;  // 0x63 + 3i + axis, floats
constexpr uint8_t kLightAttenuation0 = 0x7B;  // 0x7B + 3i: constant, linear, quadratic
constexpr uint8_t kLightAmbient0 = 0x8F;      // 0x8F + 3i
constexpr uint8_t kLightDiffuse0 = 0x90;      // 0x90 + 3i
constexpr uint8_t kLightSpecular0 = 0x91;     // 0x91 + 3i
constexpr uint8_t kCullDirection = 0x9B;

// Buffers.
constexpr uint8_t kFrameBuffer = 0x9C;       // video-memory offset
constexpr uint8_t kFrameBufferWidth = 0x9D;  // stride in pixels
constexpr uint8_t kDepthBuffer = 0x9E;       // video-memory offset
constexpr uint8_t kDepthBufferWidth = 0x9F;

// Textures: levels 0-7 at kTextureAddress0 + i, kTextureBufferWidth0 + i,
// kTextureSize0 + i.
constexpr uint8_t kTextureAddress0 = 0xA0;      // address bits 0-23
constexpr uint8_t kTextureBufferWidth0 = 0xA8;  // width | address bits 24-31 << 16
constexpr uint8_t kPaletteAddress = 0xB0;
constexpr uint8_t kPaletteAddressHigh = 0xB1;   // address bits 24-31 << 16
constexpr uint8_t kTextureSize0 = 0xB8;         // log2 width | log2 height << 8
constexpr uint8_t kTextureMapMode = 0xC0;       // mode | projection source << 8
constexpr uint8_t kTextureShadeSources = 0xC1;  // light for s | light for t << 8 (mode 2)
constexpr uint8_t kTextureMode = 0xC2;          // swizzled bit 0 | last level << 16
constexpr uint8_t kTextureFormat = 0xC3;
constexpr uint8_t kPaletteLoad = 0xC4;       // blocks of 32 bytes
constexpr uint8_t kPaletteFormat = 0xC5;     // format | shift << 2 | mask << 8 | start << 16
constexpr uint8_t kTextureFilter = 0xC6;     // minifying | magnifying << 8
constexpr uint8_t kTextureWrap = 0xC7;       // u | v << 8, 0 repeat 1 clamp
constexpr uint8_t kTextureLevelMode = 0xC8;  // mode | bias (signed, 1/16) << 16
constexpr uint8_t kTextureFunction = 0xC9;   // function | rgba << 8 | doubling << 16
constexpr uint8_t kTextureEnvColor = 0xCA;
constexpr uint8_t kTextureFlush = 0xCB;
constexpr uint8_t kTextureSync = 0xCC;

constexpr uint8_t kFrameBufferFormat = 0xD2;
constexpr uint8_t kClearMode = 0xD3;     // bit 0 on | colour << 8 | stencil << 9 | depth << 10
constexpr uint8_t kScissorStart = 0xD4;  // x | y << 10
constexpr uint8_t kScissorEnd = 0xD5;    // inclusive
constexpr uint8_t kDepthRangeMin = 0xD6;
constexpr uint8_t kDepthRangeMax = 0xD7;
constexpr uint8_t kAlphaTest = 0xDB;  // function | reference << 8 | mask << 16
constexpr uint8_t kDepthFunction = 0xDE;
constexpr uint8_t kBlendMode = 0xDF;  // source | destination << 4 | equation << 8
constexpr uint8_t kBlendFixedA = 0xE0;
constexpr uint8_t kBlendFixedB = 0xE1;
constexpr uint8_t kDitherRow0 = 0xE2;  // 0xE2..0xE5: four signed nibbles, column 0 lowest
constexpr uint8_t kDepthMask = 0xE7;   // 1: depth writes off
// Skipped without a word: the back end writes it as a spacer.
constexpr uint8_t kSkip = 0xFF;
}  // namespace cmd

// Primitive types (kPrimitive bits 16-18).
namespace prim {
constexpr int kPoints = 0;
constexpr int kLines = 1;
constexpr int kLineStrip = 2;
constexpr int kTriangles = 3;
constexpr int kTriangleStrip = 4;
constexpr int kTriangleFan = 5;
constexpr int kSprites = 6;
}  // namespace prim

// Vertex-type word fields.
namespace vtype {
constexpr uint32_t kTexture8 = 1, kTexture16 = 2, kTextureFloat = 3;  // bits 0-1
constexpr uint32_t kColor5650 = 4 << 2, kColor5551 = 5 << 2, kColor4444 = 6 << 2, kColor8888 = 7 << 2;
constexpr uint32_t kNormal8 = 1 << 5, kNormal16 = 2 << 5, kNormalFloat = 3 << 5;
constexpr uint32_t kPosition8 = 1 << 7, kPosition16 = 2 << 7, kPositionFloat = 3 << 7;
constexpr uint32_t kWeight8 = 1 << 9, kWeight16 = 2 << 9, kWeightFloat = 3 << 9;
constexpr uint32_t kIndex8 = 1 << 11, kIndex16 = 2 << 11;
constexpr uint32_t weights(int n) { return static_cast<uint32_t>(n - 1) << 14; }  // 1..8
constexpr uint32_t kThrough = 1u << 23;
}  // namespace vtype

// Pixel formats of frame buffers and textures (kTextureFormat; palettes use
// 0..3 too).
namespace psm {
constexpr int k5650 = 0;
constexpr int k5551 = 1;
constexpr int k4444 = 2;
constexpr int k8888 = 3;
constexpr int kIndex4 = 4;
constexpr int kIndex8 = 5;
constexpr int kIndex16 = 6;
constexpr int kIndex32 = 7;
constexpr int kDxt3 = 9;
}  // namespace psm

// Test functions (alpha test, depth test).
namespace test {
constexpr int kNever = 0, kAlways = 1, kEqual = 2, kNotEqual = 3, kLess = 4, kLessEqual = 5, kGreater = 6,
              kGreaterEqual = 7;
}

// Blend factors: 0 and 1 are the other fragment's colour (the destination's
// for the source factor, the source's for the destination factor) and one
// minus it; 6-9 are doubled; 10 is the fixed colour of that side.
namespace blend {
constexpr int kOtherColor = 0, kOneMinusOtherColor = 1, kSrcAlpha = 2, kOneMinusSrcAlpha = 3, kDstAlpha = 4,
              kOneMinusDstAlpha = 5, kDoubleSrcAlpha = 6, kDoubleOneMinusSrcAlpha = 7, kDoubleDstAlpha = 8,
              kDoubleOneMinusDstAlpha = 9, kFixed = 10;
constexpr int kAdd = 0, kSubtract = 1, kReverseSubtract = 2, kMin = 3, kMax = 4, kAbs = 5;
}  // namespace blend

// Texture functions (kTextureFunction bits 0-2), filters and level modes.
namespace tfx {
constexpr int kModulate = 0, kDecal = 1, kBlend = 2, kReplace = 3, kAdd = 4;
constexpr int kNearest = 0, kLinear = 1, kNearestMipNearest = 4, kLinearMipNearest = 5, kNearestMipLinear = 6,
              kLinearMipLinear = 7;
constexpr int kLevelAuto = 0, kLevelConst = 1, kLevelSlope = 2;
}  // namespace tfx

constexpr uint32_t word(uint8_t command, uint32_t argument) {
  return static_cast<uint32_t>(command) << 24 | (argument & 0xFFFFFF);
}

inline uint32_t floatArg(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits >> 8;
}

inline uint32_t floatWord(uint8_t command, float f) { return word(command, floatArg(f)); }

inline float argFloat(uint32_t argument) {
  uint32_t bits = argument << 8;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace hh::ge
