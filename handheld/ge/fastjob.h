// Inside the fast rasterizer: a primitive as set up once (a job), and how a
// band draws its rows of it.
#pragma once
#include <cstdint>

#include "handheld/ge/fragment.h"
#include "handheld/ge/rastermath.h"
#include "handheld/ge/spans.h"
#include "handheld/ge/state.h"
#include "handheld/ge/triangle.h"

namespace hh::ge::fast {

// A band owns the rows y with (y / rows) % count == index: stripes of rows
// dealt out in turn, short enough to even out where the work lies.
struct Band {
  int index = 0, count = 1, rows = 1;
};
Band bandOf(int index, int count);

constexpr int kRowFraction = 20;

// A triangle as both rasterizers set it up, with its span on every row, and
// what its rows share, found once (prepareTriangle).
struct TriangleJob {
  TriangleSetup setup;
  const int32_t* x;  // per row from setup.py0: first pixel
  const int32_t* n;  // per row: pixels, 0 for none
  uint64_t id = 0;   // names the job to the texel rows a band keeps
  int widest = 0;    // pixels of its longest row
  // Depths are read: tested, cleared or held to a range that is not all of
  // them. zConst: every pixel's is zValue.
  bool depths = false, checkRange = false, zConst = false;
  uint16_t zValue = 0;
  // Textured, of one level and filter for every pixel (level, linear):
  // affine: q does not vary along a row (RowCoords); rowV: neither does v;
  // uniform: every pixel samples the same texture coordinates.
  bool single = false, linear = false, affine = false, rowV = false, uniform = false;
  int level = 0;
  float scaleU = 1, scaleV = 1;  // the level's texels per level-0 texel
  // Every row samples as RowSample::tame says (a clamped texture, one q, no
  // coordinate near where it would clamp, pixels less than 5.9/7 of a
  // column apart), descending or not.
  bool tame = false, descending = false;
  // A 4- or 8-bit texture's level decoded ahead through its palette, width a
  // row (null if not).
  const uint32_t* texels = nullptr;
};
// Fills in what follows from the set-up (textured: with ts).
void prepareTriangle(const RenderState& rs, const TextureState* ts, TriangleJob& t);

enum class Kind : uint8_t {
  kClear,     // clear mode sprite
  kFlat,      // one colour
  kCopy5650,  // an opaque 5650 picture copied 1:1 into a 5650 screen
  kNearest,   // texels at u0 + i * ustep (16.16) of row floor(vc + row * dv)
  kLinear,    // bilinear from one level: columns found once, rows once each
  kGeneral,   // texels as the reference's sampler finds them, span by span
  kTriangle,
  kRows,  // rows of the screen handed to a host function (a picture made)
};

// What a kLinear or kGeneral job reads besides, kept out of the job (in the
// set-up's arena): most jobs are nearest sprites and need none of it.
struct Sampled {
  uint64_t id = 0;  // names the job to the filtered rows a band keeps
  // u and v as the reference finds them from the first vertex.
  float as = 0, ax = 0, at = 0, ay = 0;
  double dudx = 0, dvdy = 0;
  float lod = 0;
  const int32_t* xa = nullptr;  // kLinear: wrapped columns and weights
  const int32_t* xb = nullptr;
  const uint8_t* fx = nullptr;
  int xMin = 0, xMax = 0;  // of the columns
};

// kRows: called for each of the band's rows.
struct RowsCall {
  void (*rows)(void* context, int y0, int y1) = nullptr;
  void* context = nullptr;
};

// Two cache lines of their own: the bands read a job while the list's
// thread writes the next, and every line written is taken from the bands'
// caches, where the jobs of the round before were read.
struct alignas(64) Job {
  Kind kind = Kind::kFlat;
  bool needZ = false, checkRange = false;
  // The texture is read from memory this primitive also draws into: no
  // cached rows, no reading in place.
  bool selfRead = false;
  // vc and dv in units of 2^-kRowFraction, when they are whole numbers of
  // them: every row's vc + row * dv is then exact, and its floor an integer's.
  bool rowsFixed = false;
  uint16_t z = 0;
  uint32_t color = 0;
  int level = 0;
  int px0 = 0, px1 = 0, py0 = 0, py1 = 0;  // sprites; ends exclusive
  const RenderState* rs = nullptr;
  const TextureState* ts = nullptr;
  int64_t u0 = 0, ustep = 0;  // kNearest, kCopy5650
  int64_t vcFixed = 0, dvFixed = 0;
  double vc = 0, dv = 0;
  // The game's sprite (indexedSprite): its level's texels through the
  // palette as planes5650 reads them, four planes of the level's width a
  // texel row, when they were decoded ahead; null if not.
  const uint16_t* planes = nullptr;
  const Sampled* sampled = nullptr;
  TriangleJob* tri = nullptr;
  const RowsCall* call = nullptr;
};
static_assert(sizeof(Job) == 128);

// A kNearest job of 8-bit texels shown as they are through their palette
// into 5650 by the one-pass store, one texel a pixel from inside the level.
bool indexedSprite(const Job& j);
// Its store: source alpha over the destination (or else replacing it), and
// the alpha at or below which pixels are left alone (-1: none are).
bool indexedOver(const Job& j);
int indexedSkip(const Job& j);

// A band's buffers: spans, texel rows and the two filtered rows it keeps.
// Spans have room for kRowPad more pixels, which kernels that only write
// into these buffers may fill as they like.
struct Scratch {
  static constexpr int kSpan = kMaxSpan + kRowPad;
  uint32_t texel[kSpan];
  uint32_t color[kSpan];
  uint32_t ca[kMaxSpan], cb[kMaxSpan];
  uint32_t decoded[kMaxSpan];
  uint16_t raw[kMaxSpan];
  uint16_t* dstRows[kMaxSpan];  // a band's rows of a sprite
  const uint8_t* srcRows[kMaxSpan];
  const uint16_t* planeRows[kMaxSpan];
  uint16_t z[kSpan];
  uint8_t pass[kSpan];
  float u[kSpan], v[kSpan], lod[kSpan];
  uint32_t filtered[2][2][kMaxSpan];  // even and odd channels (spans.h)
  int filteredRow[2] = {-1, -1};
  uint64_t filteredJob = ~0ull;
  // Texel rows of a triangle's texture decoded, by column: texel[x] for
  // lo <= x <= hi of row y of job's level.
  static constexpr int kMaxWidth = 1024;
  struct TexelRow {
    uint64_t job = ~0ull;
    int y = -1, lo = 0, hi = -1;
    uint32_t texel[kMaxWidth + kRowPad];
  } texelRows[3];
  int nextTexelRow = 0;
  // A triangle's rows for shadeRows5650.
  static constexpr int kSpans = 32;
  ShadedSpan spans[kSpans];
};

void draw(const Job& job, const Band& band, Scratch& s);

}  // namespace hh::ge::fast
