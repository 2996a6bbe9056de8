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

// A row of a textured triangle whose q does not vary (an affine one, or one
// drawn in perspective at one depth): u[i] = (s0 + i * ds) * invQ and v the
// same of t, as triangleTexCoords finds them; without the product unless
// perspective.
struct RowCoords {
  float s0, ds, t0, dt, invQ;
  bool perspective;
};

// Texels of one level sampled along a row of one v: top and bottom are the
// two texel rows the filter reads (the same row for nearest, or for a weight
// fy of 0) decoded as colours, indexed by column 0 .. width - 1; only the
// columns the row reads need be there, but both have room for kRowPad more.
constexpr int kRowPad = 16;
struct RowSample {
  const uint32_t* top;
  const uint32_t* bottom;
  int width;
  bool clampU, linear;
  float scaleU;  // the level's texels per level-0 texel
  uint32_t fy;   // linear: the weight of the bottom row, in 1/256
  // The row's coordinates are far below 2^22, eight pixels read eight
  // columns or fewer, and unless clampU every column lies inside the level
  // unwrapped: kernels may leave out what guards against the rest.
  bool tame = false;
  bool descending = false;  // u falls along the row
};

// The fragment tests a store into 5650 makes in the same pass: the alpha
// test of (alpha & alphaMask) against alphaRef (already masked), then for
// the fragments that pass it the depth test of z against zrow, writing z
// there where it passes if depthWrite.
struct FragmentTests {
  bool alpha = false, depth = false, depthWrite = false;
  int alphaFunc = 0, depthFunc = 0;
  uint32_t alphaRef = 0, alphaMask = 0xFF;
  const uint16_t* z = nullptr;
  uint16_t* zrow = nullptr;
};

// Rows of a triangle drawn in one pass into 5650, as sampleRow, the texture
// function, tested5650 draw them: texels along a row of one v, then
// (modulate) modulated by one fragment colour, never doubled, then tested
// against one depth z for every fragment and stored.
struct ShadedRow {
  RowSample sample;  // top, bottom, fy: each span's
  bool modulate = false, rgba = true, over = false;
  uint32_t color = 0;
  FragmentTests tests;  // z, zrow: unused
  uint16_t z = 0;
};

// One of those rows: its coordinates, the texel rows it samples (as
// RowSample's top, bottom and fy; bottom too when fy is 0), and its n
// pixels from row, their depths from zrow (when tests.depth).
struct ShadedSpan {
  RowCoords c;
  const uint32_t* top;
  const uint32_t* bottom;
  uint32_t fy;
  int n;
  uint16_t* row;
  uint16_t* zrow;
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
  // u (and v unless null) of n pixels of a row from its first.
  void (*texCoords)(const RowCoords& c, int n, float* u, float* v);
  // n texels at level-0 texel columns u[i], as the sampler's per-pixel loop
  // finds them for a row of one v.
  void (*sampleRow)(const RowSample& r, const float* u, int n, uint32_t* out);
  // Linear filtering's first pass: per pixel and channel a * (256 - fx) +
  // b * fx, fx in 1/256; red and blue in the 16-bit halves of even[i], green
  // and alpha in those of odd[i].
  void (*filterRow)(const uint32_t* a, const uint32_t* b, const uint8_t* fx, int n, uint32_t* even, uint32_t* odd);
  // Its second pass: (top * (256 - fy) + bottom * fy) >> 16 per channel.
  void (*filterColumns)(const uint32_t* topEven, const uint32_t* topOdd, const uint32_t* bottomEven,
                        const uint32_t* bottomOdd, uint32_t fy, int n, uint32_t* out);
  // In place; f.color is the fragment colour of every pixel.
  void (*textureConst)(const TextureFunction& f, uint32_t* texel, int n);
  // The alpha test of n fragments: pass[i] = ((color[i] >> 24) & mask)
  // func ref (test::k...). Returns how many pass.
  int (*alphaTest)(int func, uint32_t ref, uint32_t mask, const uint32_t* color, int n, uint8_t* pass);
  // The depth test of the fragments that still pass: a fragment passes on
  // when z[i] func zrow[i], and then writes z[i] there if write. Returns how
  // many pass.
  int (*depthTest)(int func, bool write, const uint16_t* z, uint16_t* zrow, int n, uint8_t* pass);
  // Stores into 8888: replace, or source alpha over the destination; the
  // destination's alpha (stencil) stays.
  void (*replace8888)(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n);
  void (*over8888)(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n);
  // Stores into 5650. skipAtOrBelow: pixels whose alpha is at or below it
  // are left alone (-1: none are).
  void (*replace5650)(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n);
  void (*over5650)(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n);
  // replace5650 or over5650 (over) of the fragments that pass the tests.
  void (*tested5650)(uint16_t* row, const uint32_t* color, const FragmentTests& t, bool over, int n);
  // The spans of rows, one after another. Null: the table has none (the
  // parts above then draw them).
  void (*shadeRows5650)(const ShadedRow& r, const ShadedSpan* spans, int count);
  // Twice source alpha against twice its complement.
  void (*doubleOver5650)(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n);
  // The game's sprite: rows of 8-bit texels shown through their palette
  // into 5650 by the one-pass store (RenderState::fast): dst[r][i] from
  // lut[src[r][i]], i < n; over: source alpha over the destination, or else
  // replacing it.
  void (*indexedRows5650)(uint16_t* const* dst, const uint8_t* const* src, int rows, int n, const uint32_t* lut,
                          bool over, int skipAtOrBelow);
  // The game's sprite from its texels decoded ahead (SpriteEntry): row r's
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
