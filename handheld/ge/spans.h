// The fast rasterizer's inner loops, several pixels at a time: the same
// integer arithmetic as the reference (texture.cpp, fragment.cpp), so the
// same bytes. One table per instruction set; spanKernels() picks the widest
// the processor has, once. Colours are 0xAABBGGRR; pass masks hold 0 or 1 per
// pixel, null meaning every pixel passes.
#pragma once
#include <cstdint>

namespace hh::ge {

// The texture function with one fragment colour for the whole span.
struct TextureFunction {
  int function = 0;  // tfx::k…
  bool rgba = false;
  bool doubling = false;
  uint32_t color = 0;  // the fragment's
  uint32_t env = 0;    // the environment colour (kBlend)
};

// One level of a texture as the span samplers read it: texel (x, y) at
// texel y * bufferWidth + x of data, x and y wrapped or clamped into
// width x height (powers of two).
struct SampleLevel {
  const uint8_t* data;
  const uint32_t* lut;  // index formats: texel value to colour
  int format;           // psm::k8888, k5650, k5551, k4444, kIndex8 or kIndex4
  int width, height, bufferWidth;
  bool clampU, clampV;
  float scaleU, scaleV;  // the level's texels per level-0 texel
};

struct SpanKernels {
  const char* name;
  // n texels of one level at level-0 texel coordinates (u, v), bilinear or
  // nearest, exactly as the sampler's per-pixel loop finds them. Null: the
  // table has none, and the sampler loops itself.
  void (*sampleLevel)(const SampleLevel& l, bool linear, const float* u, const float* v, int n, uint32_t* out);
  // out[i] = lut[index[i]]: 8-bit texels through their palette.
  void (*lookup8)(const uint8_t* index, const uint32_t* lut, int n, uint32_t* out);
  // n contiguous 5650, 5551 or 4444 texels decoded.
  void (*decode16)(int format, const uint8_t* texels, int n, uint32_t* out);
  // Linear filtering's first pass: per pixel and channel a * (256 - fx) +
  // b * fx, fx in 1/256; red and blue in the 16-bit halves of even[i], green
  // and alpha in those of odd[i].
  void (*filterRow)(const uint32_t* a, const uint32_t* b, const uint8_t* fx, int n, uint32_t* even, uint32_t* odd);
  // Its second pass: (top * (256 - fy) + bottom * fy) >> 16 per channel.
  void (*filterColumns)(const uint32_t* topEven, const uint32_t* topOdd, const uint32_t* bottomEven,
                        const uint32_t* bottomOdd, uint32_t fy, int n, uint32_t* out);
  // In place; f.color is the fragment colour of every pixel.
  void (*textureConst)(const TextureFunction& f, uint32_t* texel, int n);
  // Stores into 8888: replace, or source alpha over the destination; the
  // destination's alpha (stencil) stays.
  void (*replace8888)(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n);
  void (*over8888)(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n);
  // Stores into 5650. skipAtOrBelow: pixels whose alpha is at or below it
  // are left alone (-1: none are).
  void (*replace5650)(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n);
  void (*over5650)(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n);
  // Twice source alpha against twice its complement.
  void (*doubleOver5650)(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n);
  // The game's sprite: rows of 8-bit texels shown through their palette
  // into 5650 by the one-pass store (RenderState::fast): dst[r][i] from
  // lut[src[r][i]], i < n; over: source alpha over the destination, or else
  // replacing it.
  void (*indexedRows5650)(uint16_t* const* dst, const uint8_t* const* src, int rows, int n, const uint32_t* lut,
                          bool over, int skipAtOrBelow);
  // The game's sprite from its texels decoded ahead (SpriteTexels): row r's
  // pixels i < n are div255(src * [i] + widened dst * ia[i]) per channel,
  // red, green, blue and ia being planes of src[r], `plane` apart; ia 255
  // with products 0 leaves a pixel as it is.
  void (*planes5650)(uint16_t* const* dst, const uint16_t* const* src, int rows, int n, int plane);
  // Clears: p[i] = (p[i] & keep) | put.
  void (*fill32)(uint32_t* p, uint32_t keep, uint32_t put, int n);
  void (*fill16)(uint16_t* p, uint16_t keep, uint16_t put, int n);
};

const SpanKernels& spanKernels();
// Tests: draw with this table from now on (null: the chosen one again).
void selectSpanKernels(const SpanKernels* kernels);
// Every table this build and processor can run, the chosen one first (tests
// compare them all).
int spanKernelTables(const SpanKernels** out, int max);

}  // namespace hh::ge
