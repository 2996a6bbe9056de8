// The fast rasterizer against the reference: seeded streams of random
// primitives and states drawn by both, on one band and on several, with
// every span kernel table the processor runs, must leave the same bytes in
// the whole of video memory (colour, depth, every target).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "ge_fixture.h"
#include "handheld/display/display.h"
#include "handheld/ge/geometry.h"
#include "handheld/ge/spans.h"

namespace getest {
namespace {

// Targets the streams draw into: formats, places and strides, two of them
// sharing memory with other rows.
struct TargetPreset {
  int format;
  uint32_t offset;
  int stride;
};
constexpr TargetPreset kTargets[] = {
    {psm::k5650, kFrame0, 512}, {psm::k8888, kTarget0, 512}, {psm::k5551, kFrame1, 512},
    {psm::k4444, kFrame1, 496}, {psm::k8888, 0x300000, 256}, {psm::k5650, kFrame0 + 2 * 512 * 40 + 64, 512},
};
constexpr uint32_t kDepthOffsets[] = {kDepth, kDepth + 2 * 512 * 8, kFrame1};

struct StreamVertex {  // float texture, 8888 colour, float position
  float u, v;
  uint32_t color;
  float x, y, z;
};
constexpr uint32_t kStreamType = vtype::kTextureFloat | vtype::kColor8888 | vtype::kPositionFloat;
static_assert(sizeof(StreamVertex) == 24);

// Two triangles of screen vertices (pixels, texels, depths) drawn in through
// mode (w 0) or transformed at that w: view x and y that the viewport puts at
// those pixels, texture coordinates in units of the texture's size.
void drawRectangle(List& l, std::vector<StreamVertex> v, float w, int log2w, int log2h) {
  if (w == 0) {
    l.draw(prim::kTriangles, vtype::kThrough | kStreamType, v);
    return;
  }
  float p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, w};
  l.projection(p);
  static const float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  l.matrix12(cmd::kWorldMatrixNumber, kIdentity);
  l.matrix12(cmd::kViewMatrixNumber, kIdentity);
  l.addFloat(cmd::kViewportScaleX, 256.0f);
  l.addFloat(cmd::kViewportScaleY, -128.0f);
  l.addFloat(cmd::kViewportScaleZ, -32768.0f);
  l.addFloat(cmd::kViewportCenterZ, 32767.0f);
  l.add(cmd::kTextureSize0, static_cast<uint32_t>(log2w | log2h << 8));
  for (StreamVertex& e : v) {
    e.x = w * (e.x - 240.0f) / 256.0f;
    e.y = -w * (e.y - 136.0f) / 128.0f;
    e.z = w * (32767.0f - e.z) / 32768.0f;
    e.u /= static_cast<float>(1 << log2w);
    e.v /= static_cast<float>(1 << log2h);
  }
  l.draw(prim::kTriangles, kStreamType, v);
}

class Stream {
 public:
  explicit Stream(uint32_t seed) : rng_(seed) {}

  // A list of `count` primitives, each after some state changes.
  uint32_t build(List& l, int count) {
    l.add(cmd::kFrameBufferWidth, 512);
    target(l);
    for (int i = 0; i < count; ++i) {
      if (chance(0.15)) target(l);
      if (chance(0.5)) texture(l);
      if (chance(0.5)) fragment(l);
      if (chance(0.2)) scissor(l);
      primitive(l);
    }
    l.end();
    return l.address();
  }

 private:
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  uint32_t bits() { return static_cast<uint32_t>(rng_()); }
  template <typename T, size_t N>
  const T& pick(const T (&a)[N]) {
    return a[static_cast<size_t>(range(0, static_cast<int>(N) - 1))];
  }

  void target(List& l) {
    const TargetPreset& t = pick(kTargets);
    l.add(cmd::kFrameBufferFormat, static_cast<uint32_t>(t.format));
    l.add(cmd::kFrameBuffer, t.offset);
    l.add(cmd::kFrameBufferWidth, static_cast<uint32_t>(t.stride));
    l.add(cmd::kDepthBuffer, pick(kDepthOffsets));
    l.add(cmd::kDepthBufferWidth, 512);
  }

  void scissor(List& l) {
    int x0 = range(0, 200), y0 = range(0, 120);
    int x1 = chance(0.3) ? 479 : range(x0, 511), y1 = chance(0.3) ? 271 : range(y0, 300);
    l.add(cmd::kScissorStart, static_cast<uint32_t>(x0 | y0 << 10));
    l.add(cmd::kScissorEnd, static_cast<uint32_t>(x1 | y1 << 10));
  }

  // Texel bytes of a level: random, or (for textures drawn before) a target.
  uint32_t levelData(int format, int w, int h, int bufferWidth) {
    if (chance(0.08)) return hh::mem::kVramBase + pick(kTargets).offset;
    uint64_t bytes = hh::ge::textureLevelBytes(format, w, h, bufferWidth) + 16;
    std::vector<uint8_t> data(bytes);
    for (auto& b : data) b = static_cast<uint8_t>(bits());
    // Opaque, clear and half-clear texels all show up.
    static constexpr uint8_t kAlphas[] = {0, 0xFF, 0x80, 0x7F, 0x01};
    if (chance(0.5))
      for (size_t i = 3; i < data.size(); i += 4) data[i] = pick(kAlphas);
    // Runs of one texel, as drawn art has them: the kernels' shortcuts for
    // runs of clear or opaque pixels are taken too.
    if (chance(0.4)) {
      size_t texel = format == psm::k8888 || format == psm::kIndex32 ? 4 : format == psm::kIndex8 ? 1 : 2;
      for (size_t at = 0; at < data.size();) {
        size_t end = std::min(data.size(), at + texel * static_cast<size_t>(range(1, 40)));
        for (size_t i = at + texel; i + texel <= end; i += texel) std::copy_n(&data[at], texel, &data[i]);
        at = end;
      }
    }
    return arenaCopy(data.data(), data.size());
  }

  void texture(List& l) {
    static constexpr int kFormats[] = {psm::k5650,   psm::k5551,    psm::k4444,    psm::k8888, psm::kIndex4,
                                       psm::kIndex8, psm::kIndex16, psm::kIndex32, psm::kDxt3};
    int format = pick(kFormats);
    int levels = chance(0.6) ? 1 : range(2, 4);
    int log2w = range(0, 8), log2h = range(0, 8);
    l.add(cmd::kTextureMode, static_cast<uint32_t>(levels - 1) << 16);
    l.add(cmd::kTextureFormat, static_cast<uint32_t>(format));
    for (int i = 0; i < levels; ++i) {
      // Levels usually halve, but need not.
      int w = std::max(0, log2w - (chance(0.8) ? i : 0)), h = std::max(0, log2h - (chance(0.8) ? i : 0));
      int bufferWidth = (1 << w) + (chance(0.3) ? range(0, 9) : 0);
      if (format == psm::kDxt3) bufferWidth = std::max(4, bufferWidth);
      l.level(i, levelData(format, 1 << w, 1 << h, bufferWidth), w, h, bufferWidth);
    }
    if (format >= psm::kIndex4 && format <= psm::kIndex32) {
      std::vector<uint8_t> entries(1024);
      for (auto& b : entries) b = static_cast<uint8_t>(bits());
      static constexpr uint8_t kEntryAlphas[] = {0, 0xFF, 0xFF, 0x80};
      if (chance(0.5))
        for (size_t i = 3; i < entries.size(); i += 4) entries[i] = pick(kEntryAlphas);
      uint32_t at = arenaCopy(entries.data(), entries.size());
      l.add(cmd::kPaletteAddress, at & 0xFFFFFF);
      l.add(cmd::kPaletteAddressHigh, (at >> 24) << 16);
      bool plain = chance(0.5);
      uint32_t shift = plain ? 0 : static_cast<uint32_t>(range(0, 8)), mask = plain ? 0xFF : bits() & 0xFF,
               start = plain ? 0 : static_cast<uint32_t>(range(0, 31));
      l.add(cmd::kPaletteFormat, static_cast<uint32_t>(range(0, 3)) | shift << 2 | mask << 8 | start << 16);
      l.add(cmd::kPaletteLoad, static_cast<uint32_t>(range(1, 32)));
    }
    static constexpr int kMin[] = {tfx::kNearest,          tfx::kLinear,           tfx::kNearestMipNearest,
                                   tfx::kLinearMipNearest, tfx::kNearestMipLinear, tfx::kLinearMipLinear};
    l.add(cmd::kTextureFilter, static_cast<uint32_t>(pick(kMin) | range(0, 1) << 8));
    l.add(cmd::kTextureWrap, static_cast<uint32_t>(range(0, 1) | range(0, 1) << 8));
    l.add(cmd::kTextureLevelMode, static_cast<uint32_t>(range(0, 2)) | (bits() & 0xFF) << 16);
    l.add(cmd::kTextureFunction,
          static_cast<uint32_t>(range(0, 4)) | (chance(0.7) ? 1u << 8 : 0) | (chance(0.2) ? 1u << 16 : 0));
    l.add(cmd::kTextureEnvColor, bits() & 0xFFFFFF);
  }

  void fragment(List& l) {
    l.add(cmd::kBlendEnable, chance(0.6) ? 1 : 0);
    if (chance(0.5)) {
      l.add(cmd::kBlendMode, blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4);
    } else {
      l.add(cmd::kBlendMode, static_cast<uint32_t>(range(0, 10) | range(0, 10) << 4 | range(0, 5) << 8));
    }
    l.add(cmd::kBlendFixedA, bits() & 0xFFFFFF);
    l.add(cmd::kBlendFixedB, bits() & 0xFFFFFF);
    l.add(cmd::kAlphaTestEnable, chance(0.4) ? 1 : 0);
    l.add(cmd::kAlphaTest,
          static_cast<uint32_t>(range(0, 7)) | (bits() & 0xFF) << 8 | (chance(0.7) ? 0xFFu : bits() & 0xFF) << 16);
    l.add(cmd::kDepthTestEnable, chance(0.4) ? 1 : 0);
    l.add(cmd::kDepthFunction, static_cast<uint32_t>(range(0, 7)));
    l.add(cmd::kDepthMask, chance(0.3) ? 1 : 0);
    bool fullRange = chance(0.7);
    l.add(cmd::kDepthRangeMin, fullRange ? 0 : bits() & 0x7FFF);
    l.add(cmd::kDepthRangeMax, fullRange ? 65535 : 0x8000 | (bits() & 0x7FFF));
    l.add(cmd::kDitherEnable, chance(0.25) ? 1 : 0);
    for (int r = 0; r < 4; ++r) l.add(static_cast<uint8_t>(cmd::kDitherRow0 + r), bits() & 0xFFFF);
    l.add(cmd::kShadeModel, chance(0.8) ? 1 : 0);
    l.add(cmd::kTextureEnable, chance(0.7) ? 1 : 0);
  }

  uint32_t color() {
    uint32_t c = bits();
    if (chance(0.3)) c |= 0xFF000000u;
    if (chance(0.3)) c = 0xFFFFFFFFu;
    return c;
  }

  StreamVertex vertex(float x, float y, float z, float u, float v) { return StreamVertex{u, v, color(), x, y, z}; }

  void primitive(List& l) {
    bool clear = chance(0.08);
    if (clear) l.add(cmd::kClearMode, 1 | static_cast<uint32_t>(range(0, 7)) << 8);
    int kind = range(0, 12);
    if (kind < 6) {
      sprite(l);
    } else if (kind < 9) {
      throughTriangles(l);
    } else if (kind < 10) {
      transformedTriangles(l);
    } else {
      page(l);
    }
    if (clear) l.add(cmd::kClearMode, 0);
  }

  // The texture of the pages: a 4- or 8-bit one of up to 128x128 texels
  // mostly (in memory, or in video memory that targets draw into), through
  // a palette that may be loaded anew between two pages.
  void pageTexture(List& l) {
    if (!page_.log2w || chance(0.3)) {
      static constexpr int kFormats[] = {psm::kIndex8, psm::kIndex8, psm::kIndex4, psm::k5650, psm::k8888};
      page_.format = pick(kFormats);
      page_.log2w = range(3, 7);
      page_.log2h = range(3, 7);
      page_.bufferWidth = (1 << page_.log2w) + (chance(0.2) ? range(1, 5) : 0);
      page_.address = chance(0.15) ? hh::mem::kVramBase + kFrame1
                                   : levelData(page_.format, 1 << page_.log2w, 1 << page_.log2h, page_.bufferWidth);
    }
    l.texture(page_.format, page_.address, page_.log2w, page_.log2h, page_.bufferWidth);
    if (!page_.palette || chance(0.4)) {
      std::vector<uint32_t> entries(256);
      for (auto& e : entries) e = bits() & 0xFFFFFF;
      for (size_t i = 0; i < entries.size(); ++i)
        entries[i] |= (i % 3 == 0 ? 0u : i % 3 == 1 ? 0xFFu : bits() & 0xFF) << 24;
      page_.palette = arenaCopy(entries.data(), 1024);
    }
    l.palette(page_.palette, psm::k8888, 32);
    l.add(cmd::kTextureFilter, chance(0.8) ? tfx::kLinear | tfx::kLinear << 8 : tfx::kNearest);
    l.add(cmd::kTextureWrap, chance(0.7) ? 1 | 1 << 8 : static_cast<uint32_t>(range(0, 1) | range(0, 1) << 8));
    l.add(cmd::kTextureLevelMode, tfx::kLevelAuto);
    l.add(cmd::kTextureFunction, static_cast<uint32_t>(chance(0.7) ? tfx::kModulate : range(0, 4)) | 1u << 8);
    l.add(cmd::kTextureEnable, 1);
  }

  // The game's pages: a rectangle of two triangles, of one colour and one
  // depth mostly, its texels 1:1 at whole or half texels and pixels,
  // magnified, minified, mirrored or turned a quarter; drawn in through mode
  // or transformed at one w; now and then every vertex at one texel.
  void page(List& l) {
    pageTexture(l);
    if (chance(0.5)) {
      // The game's state for them: blended over, alpha "greater than 60",
      // depth "greater or equal" and written.
      l.add(cmd::kBlendEnable, 1);
      l.add(cmd::kBlendMode, blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4);
      l.add(cmd::kAlphaTestEnable, 1);
      l.add(cmd::kAlphaTest, test::kGreater | 60 << 8 | 0xFF << 16);
      l.add(cmd::kDepthTestEnable, chance(0.8) ? 1 : 0);
      l.add(cmd::kDepthFunction, test::kGreaterEqual);
      l.add(cmd::kDepthMask, 0);
      l.add(cmd::kDepthRangeMin, 0);
      l.add(cmd::kDepthRangeMax, 65535);
      l.add(cmd::kDitherEnable, 0);
    }
    static constexpr float kScales[] = {1.0f, 1.0f, 1.20625f, 1.5f, 0.75f, 0.5f, 2.0f};
    static constexpr float kOffsets[] = {0.0f, 0.0f, 0.5f, 0.25f};
    int w = 1 << page_.log2w, h = 1 << page_.log2h;
    float scale = pick(kScales);
    float tu = static_cast<float>(range(1, w)), tv = static_cast<float>(range(1, h));  // texels across
    float u0 = static_cast<float>(range(-8, w)) + pick(kOffsets),
          v0 = static_cast<float>(range(-8, h)) + pick(kOffsets);
    float x0 = static_cast<float>(range(-40, 460)) + pick(kOffsets),
          y0 = static_cast<float>(range(-40, 250)) + pick(kOffsets);
    if (chance(0.2)) x0 += real(0, 1), u0 += real(0, 1);
    bool turned = chance(0.15);
    float wx = (turned ? tv : tu) * scale, wy = (turned ? tu : tv) * scale;
    float u1 = u0 + tu, v1 = v0 + tv;
    if (chance(0.2)) std::swap(u0, u1);  // mirrored
    if (chance(0.1)) u1 = u0, v1 = v0;   // one texel for every pixel
    uint32_t c = chance(0.5) ? 0xFFFFFFFFu : chance(0.5) ? 0xFFC0C0C0u : color();
    float z = static_cast<float>(range(0, 65535));
    auto corner = [&](bool right, bool down) {
      bool alongU = turned ? down : right, alongV = turned ? right : down;
      StreamVertex v = {alongU ? u1 : u0,      alongV ? v1 : v0,     chance(0.9) ? c : color(),
                        x0 + (right ? wx : 0), y0 + (down ? wy : 0), chance(0.9) ? z : real(0, 65535)};
      return v;
    };
    StreamVertex tl = corner(false, false), tr = corner(true, false), bl = corner(false, true), br = corner(true, true);
    drawRectangle(l, {tl, bl, tr, tr, bl, br},
                  chance(0.5)   ? 0.0f
                  : chance(0.5) ? 2816.0f
                                : 1.0f,
                  page_.log2w, page_.log2h);
  }

  struct PageTexture {
    int format = 0, log2w = 0, log2h = 0, bufferWidth = 0;
    uint32_t address = 0, palette = 0;
  } page_;

  void sprite(List& l) {
    float x0 = static_cast<float>(range(-40, 500)), y0 = static_cast<float>(range(-40, 290));
    float w = static_cast<float>(range(1, chance(0.2) ? 480 : 96)), h = static_cast<float>(range(1, 80));
    if (chance(0.4)) x0 += real(0, 1), y0 += real(0, 1), w += real(-0.5f, 0.5f), h += real(-0.5f, 0.5f);
    float u0 = static_cast<float>(range(-64, 256)), v0 = static_cast<float>(range(-64, 256));
    float du = w, dv = h;  // 1:1
    if (chance(0.5)) du = real(-300, 300), dv = real(-300, 300);
    if (chance(0.2)) du = -w, dv = h;
    if (chance(0.2)) u0 += 0.5f, v0 += real(0, 1);
    float z = static_cast<float>(range(0, 65535));
    std::vector<StreamVertex> v = {vertex(x0, y0, z, u0, v0), vertex(x0 + w, y0 + h, z, u0 + du, v0 + dv)};
    if (chance(0.2)) std::swap(v[0], v[1]);
    l.draw(prim::kSprites, vtype::kThrough | kStreamType, v);
  }

  void throughTriangles(List& l) {
    std::vector<StreamVertex> v;
    int n = range(3, 7);
    float cx = real(-50, 530), cy = real(-50, 320), s = real(2, 200);
    for (int i = 0; i < n; ++i)
      v.push_back(vertex(cx + real(-s, s), cy + real(-s, s), real(0, 65535), real(-100, 300), real(-100, 300)));
    l.draw(range(prim::kTriangles, prim::kTriangleFan), vtype::kThrough | kStreamType, v);
  }

  void transformedTriangles(List& l) {
    // A perspective looking down +z, as the engine sets it up.
    float ys = 1.0f / std::tan(0.5f), n = 1.0f, f = 100.0f;
    float p[16] = {ys / 1.76f, 0, 0, 0, 0, ys, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0, -2 * f * n / (f - n), 0};
    l.projection(p);
    static const float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    l.matrix12(cmd::kWorldMatrixNumber, kIdentity);
    l.matrix12(cmd::kViewMatrixNumber, kIdentity);
    l.addFloat(cmd::kViewportScaleZ, -32768.0f);
    l.addFloat(cmd::kViewportCenterZ, 32767.0f);
    l.add(cmd::kTextureSize0, static_cast<uint32_t>(range(0, 8) | range(0, 8) << 8));
    std::vector<StreamVertex> v;
    int count = range(3, 6);
    float cz = real(0.5f, 30.0f);
    for (int i = 0; i < count; ++i)
      v.push_back(vertex(real(-8, 8), real(-6, 6), cz + real(-3, 3), real(-1, 2), real(-1, 2)));
    l.draw(range(prim::kTriangles, prim::kTriangleFan), kStreamType, v);
  }

  std::mt19937 rng_;
};

struct Config {
  const char* name;
  RasterConfig raster;
};

// Video memory after running the list from the same start.
std::vector<uint8_t> drawWith(const RasterConfig& c, uint32_t list, const std::vector<uint8_t>& before,
                              uint64_t& fragments) {
  auto* vram = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize));
  std::copy(before.begin(), before.end(), vram);
  hh::ge::reset();
  hh::ge::configureRaster(c);
  hh::ge::run(list);
  fragments = hh::ge::stats().fragments;
  return std::vector<uint8_t>(vram, vram + hh::mem::kVramSize);
}

std::string firstDifference(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
  auto at = std::mismatch(want.begin(), want.end(), got.begin());
  if (at.first == want.end()) return "";
  size_t offset = static_cast<size_t>(at.first - want.begin());
  char text[96];
  std::snprintf(text, sizeof text, "first at video memory offset 0x%zx: 0x%02x, not 0x%02x", offset, *at.second,
                *at.first);
  return text;
}

// Seeds first .. first + count - 1, one test each group so that each runs
// apart (and in parallel).
struct Seeds {
  uint32_t first, count;
};
void PrintTo(const Seeds& s, std::ostream* os) { *os << s.first << ".." << s.first + s.count - 1; }

class Differential : public GeTest, public ::testing::WithParamInterface<Seeds> {};

TEST_P(Differential, RandomStreamsDrawTheReferenceBytesOnAnyBandsAndKernels) {
  const SpanKernels* tables[4];
  int tableCount = hh::ge::spanKernelTables(tables, 4);
  ASSERT_GE(tableCount, 1);
  const Config configs[] = {
      {"1 band", {false, 1}}, {"2 bands", {false, 2}}, {"3 bands", {false, 3}}, {"4 bands", {false, 4}}};
  for (uint32_t seed = GetParam().first; seed < GetParam().first + GetParam().count; ++seed) {
    hh::mem::init(64u << 20);
    Stream stream(seed);
    List l(1 << 20);
    uint32_t list = stream.build(l, 60);
    std::vector<uint8_t> before(hh::mem::kVramSize);
    std::mt19937 fill(seed * 7919u);
    for (auto& b : before) b = static_cast<uint8_t>(fill());
    uint64_t wantFragments = 0;
    std::vector<uint8_t> want = drawWith({true, 1}, list, before, wantFragments);
    ASSERT_NE(want, before) << "seed " << seed << " drew nothing";
    for (int k = 0; k < tableCount; ++k) {
      hh::ge::selectSpanKernels(tables[k]);
      for (const Config& c : configs) {
        if (k > 0 && c.raster.threads > 1) continue;  // the bands are the same for every table
        uint64_t fragments = 0;
        std::vector<uint8_t> got = drawWith(c.raster, list, before, fragments);
        EXPECT_EQ(firstDifference(want, got), "") << "seed " << seed << ", " << c.name << ", " << tables[k]->name;
        EXPECT_EQ(fragments, wantFragments) << "seed " << seed << ", " << c.name;
      }
    }
    hh::ge::selectSpanKernels(nullptr);
    if (HasFailure()) return;
  }
}

// A 32x32 sprite of the bound texture, 1:1 at (x, y).
void sprite32(List& l, int16_t x, int16_t y) {
  std::vector<SpriteVertex> v = {{0, 0, x, y, 0},
                                 {32, 32, static_cast<int16_t>(x + 32), static_cast<int16_t>(y + 32), 0}};
  l.draw(prim::kSprites, kSpriteType, v);
}

// The game's sprite state: textures shown as they are, nearest, drawn over
// the destination by their alpha once blending is on.
void spriteState(List& l) {
  l.add(cmd::kMaterialAmbient, 0xFFFFFF);
  l.add(cmd::kMaterialAlpha, 0xFF);
  l.add(cmd::kTextureFunction, tfx::kModulate | 1 << 8);
  l.add(cmd::kTextureFilter, tfx::kNearest);
  l.add(cmd::kTextureEnable, 1);
  l.add(cmd::kBlendMode, blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4);
}

// The game's sprites, drawn again and again from a few textures and palettes,
// after the texels change under them: by drawing into them within the list,
// and by the processor between lists; and through palettes new in each list.
TEST_F(GeTest, SpritesDrawnAgainFollowTheirTexelsAndPalettes) {
  constexpr uint32_t kTexels = 0x200000;  // video memory: drawn into below
  hh::mem::init(64u << 20);
  std::mt19937 rng(5);
  auto* texels = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase + kTexels, 32 * 32));
  std::vector<uint8_t> art(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      art[y * 32 + x] = static_cast<uint8_t>(((x - 16) * (x - 16) + (y - 16) * (y - 16)) / 2);
  uint32_t palettes[4];
  for (uint32_t& at : palettes) {
    std::vector<uint32_t> entries(256);
    for (uint32_t i = 0; i < 256; ++i)
      entries[i] = (static_cast<uint32_t>(rng()) & 0xFFFFFF) | (i < 100 ? 0xFFu : i < 200 ? i : 0u) << 24;
    at = arenaCopy(entries.data(), 1024);
  }
  auto sprites = [&](List& l, int palette, int count) {
    l.palette(palettes[palette], psm::k8888, 32);
    l.texture(psm::kIndex8, hh::mem::kVramBase + kTexels, 5, 5, 32);
    for (int i = 0; i < count; ++i) {
      auto x = static_cast<int16_t>(rng() % 440), y = static_cast<int16_t>(rng() % 232);
      sprite32(l, x, y);
    }
  };
  List l;
  screen(l);
  spriteState(l);
  l.add(cmd::kAlphaTest, test::kGreater | 0xFF << 16);
  for (int pass = 0; pass < 2; ++pass) {
    l.add(cmd::kBlendEnable, static_cast<uint32_t>(1 - pass));
    l.add(cmd::kAlphaTestEnable, 1);
    sprites(l, 0, 12);
    sprites(l, 1, 12);
  }
  // A 5650 target over the texels: rows 0-7 of them drawn anew.
  l.add(cmd::kTextureEnable, 0);
  l.add(cmd::kFrameBuffer, kTexels);
  l.add(cmd::kFrameBufferWidth, 16);
  l.draw(prim::kSprites, kClearType, std::vector<ClearVertex>{{0xFF3070A0, 0, 0, 0, 0}, {0xFF3070A0, 16, 8, 0, 0}});
  screen(l);
  l.add(cmd::kTextureEnable, 1);
  l.add(cmd::kBlendEnable, 1);
  sprites(l, 0, 12);
  l.end();
  // Lists of their own: the second's new palette is copied where the
  // first's first one was, whose sprites are decoded from today's texels.
  List next, last;
  sprites(next, 2, 6);
  sprites(next, 1, 6);
  next.end();
  sprites(last, 3, 6);
  last.end();

  auto drawTwice = [&](const RasterConfig& c) {
    std::memset(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize), 0, hh::mem::kVramSize);
    std::copy(art.begin(), art.end(), texels);
    hh::ge::reset();
    hh::ge::configureRaster(c);
    hh::ge::run(l.address());
    for (int i = 0; i < 32 * 32; i += 3) texels[i] = static_cast<uint8_t>(texels[i] + 40);
    hh::ge::run(l.address());
    hh::ge::run(next.address());
    hh::ge::run(last.address());
    auto* vram = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize));
    return std::vector<uint8_t>(vram, vram + hh::mem::kVramSize);
  };
  std::vector<uint8_t> want = drawTwice({true, 1});
  for (int threads : {1, 4}) {
    // Twice: the second time finds the first one's decoded texels.
    for (int round = 0; round < 2; ++round)
      EXPECT_EQ(firstDifference(want, drawTwice({false, threads})), "") << threads << " bands, round " << round;
  }
}

// The game loads its textures in turn at one address, between lists: each
// list draws what is there now (pages and sprites, through one palette),
// never the decoded texels of an earlier content, nor of one that differs
// from it in the last texel only.
TEST_F(GeTest, TexturesLoadedInTurnAtOneAddressDrawWhatIsThereNow) {
  constexpr int kLog2 = 5, kSize = 1 << kLog2;
  std::mt19937 rng(11);
  auto contents = [&] {
    std::vector<uint8_t> t(kSize * kSize);
    for (uint8_t& b : t) b = static_cast<uint8_t>(rng());
    return t;
  };
  std::vector<std::vector<uint8_t>> art = {contents(), contents()};
  art.push_back(art[0]);
  art[2].back() ^= 0x55;
  std::vector<uint32_t> entries(256);
  for (uint32_t i = 0; i < 256; ++i)
    entries[i] = (static_cast<uint32_t>(rng()) & 0xFFFFFF) | (i % 5 ? 0xFFu : 0u) << 24;
  uint32_t palette = arenaCopy(entries.data(), 1024);
  uint32_t texture = arenaCopy(art[0].data(), art[0].size());
  auto* texels = static_cast<uint8_t*>(hh::mem::ptr(texture, art[0].size()));

  List l;
  screen(l);
  spriteState(l);
  l.add(cmd::kAlphaTestEnable, 1);
  l.add(cmd::kAlphaTest, test::kGreater | 0xFF << 16);
  l.palette(palette, psm::k8888, 32);
  l.texture(psm::kIndex8, texture, kLog2, kLog2, kSize);
  sprite32(l, 300, 200);
  l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
  l.add(cmd::kTextureWrap, 1 | 1 << 8);
  auto corner = [](float u, float v, float x, float y) { return StreamVertex{u, v, 0xFFFFFFFFu, x, y, 0}; };
  const float s = kSize, x0 = 41.8734f, y0 = 20.25f, w = kSize * 1.20625f;
  drawRectangle(l,
                {corner(0, 0, x0, y0), corner(0, s, x0, y0 + w), corner(s, 0, x0 + w, y0), corner(s, 0, x0 + w, y0),
                 corner(0, s, x0, y0 + w), corner(s, s, x0 + w, y0 + w)},
                0, kLog2, kLog2);
  l.end();

  // Content by content, the screen after each list.
  const int kOrder[] = {0, 1, 0, 2, 1, 2, 0};
  auto drawInTurn = [&](const RasterConfig& c) {
    std::memset(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize), 0, hh::mem::kVramSize);
    hh::ge::reset();
    hh::ge::configureRaster(c);
    std::vector<uint8_t> screens;
    for (int k : kOrder) {
      std::copy(art[k].begin(), art[k].end(), texels);
      hh::ge::run(l.address());
      auto* frame = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase + kFrame0, 512 * 272 * 2));
      screens.insert(screens.end(), frame, frame + 512 * 272 * 2);
    }
    return screens;
  };
  std::vector<uint8_t> want = drawInTurn({true, 1});
  for (int threads : {1, 4}) EXPECT_EQ(firstDifference(want, drawInTurn({false, threads})), "") << threads << " bands";
  hh::ge::configureRaster({false, 1});
}

// Through-mode sprites, the 2D drawing's vertex types and others, read
// straight from their vertices: the same bytes as when the general decoder
// reads them through an index.
TEST_F(GeTest, ThroughSpritesReadStraightDrawWhatIndexedOnesDraw) {
  using namespace vtype;
  constexpr uint32_t kTypes[] = {
      kThrough | kTexture16 | kPosition16,
      kThrough | kColor4444 | kPosition16,
      kThrough | kColor8888 | kPosition16,
      kThrough | kTexture16 | kColor8888 | kPosition16,
      kThrough | kTexture16 | kColor5650 | kPosition16,
      kThrough | kColor5551 | kPosition16,
      kThrough | kPosition16,
      kThrough | kTexture8 | kPosition8,
      kThrough | kTextureFloat | kColor8888 | kPositionFloat,
      kThrough | kWeight16 | weights(2) | kTexture16 | kNormal8 | kPosition16,
  };
  constexpr int kVertices = 13;  // the last one is not drawn
  std::mt19937 rng(29);
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<uint32_t> art(64 * 64);
  for (auto& t : art) t = static_cast<uint32_t>(rng());
  uint32_t texture = arenaCopy(art.data(), art.size() * 4);
  uint8_t indices[kVertices];
  for (int i = 0; i < kVertices; ++i) indices[i] = static_cast<uint8_t>(i);

  for (uint32_t type : kTypes) {
    VertexLayout layout;
    ASSERT_TRUE(parseVertexType(type, layout)) << std::hex << type;
    std::vector<uint8_t> vertices(static_cast<size_t>(layout.size) * kVertices);
    for (auto& b : vertices) b = static_cast<uint8_t>(rng());  // weights, normals, padding
    auto put = [](uint8_t* at, int format, int i, float value) {
      if (format == 1) {
        at[i] = static_cast<uint8_t>(static_cast<int>(value));
      } else if (format == 2) {
        auto v = static_cast<uint16_t>(static_cast<int>(value));
        std::memcpy(at + 2 * i, &v, 2);
      } else {
        std::memcpy(at + 4 * i, &value, 4);
      }
    };
    for (int i = 0; i < kVertices; ++i) {
      uint8_t* v = vertices.data() + static_cast<size_t>(i) * layout.size;
      int p = layout.positionFormat;
      float reach = p == 1 ? 120.0f : 500.0f, depth = p == 1 ? 255.0f : 65535.0f;
      bool fractions = p == 3;
      auto coordinate = [&](float lo, float hi) {
        return fractions ? real(lo, hi) : static_cast<float>(whole(static_cast<int>(lo), static_cast<int>(hi)));
      };
      put(v + layout.positionOffset, p, 0, coordinate(-20.0f, reach));
      put(v + layout.positionOffset, p, 1, coordinate(p == 1 ? -20.0f : -20.0f, p == 1 ? 120.0f : 290.0f));
      put(v + layout.positionOffset, p, 2, coordinate(0.0f, depth));
      if (layout.textureFormat) {
        float most = layout.textureFormat == 1 ? 255.0f : 300.0f;
        for (int k = 0; k < 2; ++k)
          put(v + layout.textureOffset, layout.textureFormat, k,
              layout.textureFormat == 3 ? real(-20.0f, most) : static_cast<float>(whole(0, static_cast<int>(most))));
      }
    }
    auto build = [&](List& l, bool indexed) {
      blendedTextureTarget(l, 0x90C0F0, 0xB0);
      l.add(cmd::kDepthBuffer, kDepth);
      l.add(cmd::kDepthBufferWidth, kStride);
      l.add(cmd::kDepthTestEnable, 1);
      l.add(cmd::kDepthFunction, test::kGreaterEqual);
      l.texture(psm::k8888, texture, 6, 6, 64);
      l.add(cmd::kVertexType, type | (indexed ? vtype::kIndex8 : 0));
      l.addAddress(cmd::kVertexAddress, l.data(vertices.data(), vertices.size()));
      if (indexed) l.addAddress(cmd::kIndexAddress, l.data(indices, sizeof indices));
      l.add(cmd::kPrimitive, prim::kSprites << 16 | kVertices);
      l.end();
    };
    List straight, indexed;
    build(straight, false);
    build(indexed, true);
    for (RasterConfig c : {RasterConfig{true, 1}, RasterConfig{false, 1}}) {
      std::vector<uint8_t> before(hh::mem::kVramSize, 0);
      uint64_t straightFragments = 0, indexedFragments = 0;
      std::vector<uint8_t> want = drawWith(c, indexed.address(), before, indexedFragments);
      ASSERT_GT(indexedFragments, 0u) << std::hex << type;
      EXPECT_EQ(firstDifference(want, drawWith(c, straight.address(), before, straightFragments)), "")
          << "vertex type 0x" << std::hex << type << (c.reference ? ", reference" : ", fast");
      EXPECT_EQ(straightFragments, indexedFragments) << std::hex << type;
    }
  }
  hh::ge::configureRaster({false, 1});
}

// A palette and vertices in video memory that the primitives just before
// draw: on the bands, read only once those are drawn.
TEST_F(GeTest, ReadsOfVideoMemoryWaitForThePrimitivesDrawingThere) {
  constexpr uint32_t kRegion = 0x380000;  // an 8888 target, 256 wide
  std::vector<uint8_t> texels(32 * 32);
  std::mt19937 rng(41);
  for (auto& t : texels) t = static_cast<uint8_t>(rng());
  uint32_t texture = arenaCopy(texels.data(), texels.size());
  auto rect = [](List& l, uint32_t color, int x0, int y0, int x1, int y1) {
    std::vector<ClearVertex> v = {{color, static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), 0, 0},
                                  {color, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), 0, 0}};
    l.draw(prim::kSprites, kClearType, v);
  };
  List l;
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kRegion);
  l.add(cmd::kFrameBufferWidth, 256);
  // Enough blended drawing that the bands are still at it when the list
  // reads what it leaves.
  l.add(cmd::kBlendEnable, 1);
  l.add(cmd::kBlendMode, blend::kFixed | blend::kFixed << 4);
  l.add(cmd::kBlendFixedB, 0x808080);
  for (int i = 0; i < 40; ++i) {
    l.add(cmd::kBlendFixedA, static_cast<uint32_t>(rng()) & 0x7F7F7F);
    rect(l, 0xFFFFFFFF, 0, 0, 256, 200);
  }
  l.add(cmd::kBlendEnable, 0);
  // Row 2: two sprite vertices, (32, 16) and (96, 64) with their colours.
  rect(l, 0x00100020, 0, 2, 3, 3);
  rect(l, 0x00400060, 3, 2, 6, 3);
  screen(l);
  l.palette(hh::mem::kVramBase + kRegion, psm::k8888, 32);
  l.add(cmd::kTextureEnable, 1);
  l.texture(psm::kIndex8, texture, 5, 5, 32);
  std::vector<SpriteVertex> v = {{0, 0, 200, 100, 0}, {32, 32, 264, 164, 0}};
  l.draw(prim::kSprites, kSpriteType, v);
  l.add(cmd::kTextureEnable, 0);
  l.add(cmd::kVertexType, kClearType);
  l.addAddress(cmd::kVertexAddress, hh::mem::kVramBase + kRegion + 2 * 256 * 4);
  l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
  l.end();

  std::vector<uint8_t> before(hh::mem::kVramSize, 0);
  uint64_t fragments = 0;
  std::vector<uint8_t> want = drawWith({true, 1}, l.address(), before, fragments);
  ASSERT_EQ(pixel(40, 20), 0x400C);  // the second vertex colour
  ASSERT_NE(pixel(220, 120), 0);
  for (int threads : {2, 4})
    EXPECT_EQ(firstDifference(want, drawWith({false, threads}, l.address(), before, fragments)), "")
        << threads << " bands";
  hh::ge::configureRaster({false, 1});
}

// More sprite textures in one list than are kept decoded, the last of them
// then drawn into and drawn from again: a texture decoded in place of
// another within the list is still seen to change.
TEST_F(GeTest, SpritesOfManyTexturesSeeTheLastDrawnInto) {
  constexpr uint32_t kTexels = 0x200000;  // video memory, 1 KB a texture
  constexpr int kTextures = 40;
  hh::mem::init(64u << 20);
  std::vector<uint32_t> entries(256);
  for (uint32_t i = 0; i < 256; ++i) entries[i] = (i * 0x010307u & 0xFFFFFF) | (i < 200 ? 0xFF000000u : 0);
  uint32_t palette = arenaCopy(entries.data(), 1024);
  auto sprite = [](List& l, int texture, int16_t x, int16_t y) {
    l.texture(psm::kIndex8, hh::mem::kVramBase + kTexels + 1024 * static_cast<uint32_t>(texture), 5, 5, 32);
    sprite32(l, x, y);
  };
  List l;
  screen(l);
  spriteState(l);
  l.add(cmd::kBlendEnable, 1);
  l.palette(palette, psm::k8888, 32);
  for (int t = 0; t < kTextures; ++t)
    sprite(l, t, static_cast<int16_t>(t % 14 * 32), static_cast<int16_t>(t / 14 * 40));
  // A 5650 target over the last texture's rows 0-7.
  l.add(cmd::kTextureEnable, 0);
  l.add(cmd::kFrameBuffer, kTexels + 1024 * (kTextures - 1));
  l.add(cmd::kFrameBufferWidth, 16);
  l.draw(prim::kSprites, kClearType, std::vector<ClearVertex>{{0xFF3070A0, 0, 0, 0, 0}, {0xFF3070A0, 16, 8, 0, 0}});
  screen(l);
  l.add(cmd::kTextureEnable, 1);
  sprite(l, kTextures - 1, 200, 200);
  l.end();

  auto draw = [&](const RasterConfig& c) {
    std::memset(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize), 0, hh::mem::kVramSize);
    auto* texels = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase + kTexels, 1024 * kTextures));
    for (int i = 0; i < 1024 * kTextures; ++i) texels[i] = static_cast<uint8_t>(i * 7 + i / 1024);
    hh::ge::reset();
    hh::ge::configureRaster(c);
    hh::ge::run(l.address());
    auto* vram = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize));
    return std::vector<uint8_t>(vram, vram + hh::mem::kVramSize);
  };
  std::vector<uint8_t> want = draw({true, 1});
  for (int threads : {1, 4}) EXPECT_EQ(firstDifference(want, draw({false, threads})), "") << threads << " bands";
}

// A picture drawn from the screen it is drawn into, one row down, so that
// each row reads the one drawn just before it; first, with the same texture,
// into another screen. On any bands, the rows are drawn in their order.
TEST_F(GeTest, SpritesReadingTheirOwnScreenDrawItInRowOrder) {
  std::vector<uint8_t> before(hh::mem::kVramSize);
  std::mt19937 fill(17);
  for (auto& b : before) b = static_cast<uint8_t>(fill());
  List l;
  screen(l, kFrame0);
  spriteState(l);
  l.texture(psm::k5650, hh::mem::kVramBase + kFrame1, 9, 9, kStride);
  std::vector<SpriteVertex> apart = {{0, 0, 0, 0, 0}, {200, 120, 200, 120, 0}};
  l.draw(prim::kSprites, kSpriteType, apart);
  screen(l, kFrame1);
  std::vector<SpriteVertex> down = {{0, 0, 0, 1, 0}, {200, 120, 200, 121, 0}};
  l.draw(prim::kSprites, kSpriteType, down);
  l.end();
  uint64_t fragments = 0;
  std::vector<uint8_t> want = drawWith({true, 1}, l.address(), before, fragments);
  for (int threads = 1; threads <= 4; ++threads)
    EXPECT_EQ(firstDifference(want, drawWith({false, threads}, l.address(), before, fragments)), "")
        << threads << " bands";
}

// The game's pages where the fast path's shortcuts would break, each case
// drawn by both rasterizers on one and four bands with every kernel table:
// rows at whole and half pixels and texels, magnified as the game draws
// them, mirrored, turned a quarter, of one texel; then a palette loaded anew
// between two draws of one texture, an alpha test that changes from
// primitive to primitive, the depth test on for one primitive of a list;
// shown as they are, modulated in alpha or in one channel only, with the
// fragment's alpha.
TEST_F(GeTest, PagesDrawTheReferenceBytesWhereShortcutsWouldBreak) {
  enum Then { kNothing, kPaletteAgain, kAlphaTests, kDepthOnce };
  struct Case {
    const char* name;
    float x0, u0, scale;  // the first pixel's left edge, the first texel, pixels a texel
    bool mirrored, turned, oneTexel;
    float w;  // 0: through mode
    Then then;
    uint32_t color = 0xFFC0C0C0u;  // the vertices'
    bool rgba = true;              // the texture function's
    bool repeatV = false;          // else clamped, as u always is
  };
  const Case kCases[] = {
      {"1:1 at whole pixels", 40.0f, 0.0f, 1.0f, false, false, false, 0, kNothing},
      {"1:1 at a half pixel", 40.5f, 0.0f, 1.0f, false, false, false, 0, kNothing},
      {"texels from exactly 0.5", 40.0f, 0.5f, 1.0f, false, false, false, 0, kNothing},
      {"half a pixel and half a texel", 40.5f, 0.5f, 1.0f, false, false, false, 0, kNothing},
      {"magnified as the game's", 41.8734f, 0.0f, 1.20625f, false, false, false, 2816.0f, kNothing},
      {"minified", 10.25f, 3.0f, 0.5f, false, false, false, 0, kNothing},
      {"mirrored", 40.0f, 0.0f, 1.20625f, true, false, false, 1.0f, kNothing},
      {"turned a quarter", 40.0f, 0.0f, 1.5f, false, true, false, 0, kNothing},
      {"one texel", 0.0f, 16.0f, 1.0f, false, false, true, 0, kNothing},
      {"steps just inside eight columns", 40.25f, 0.0f, 7.0f / 5.9f, false, false, false, 0, kNothing},
      {"steps just outside", 40.25f, 0.0f, 7.0f / 6.0f, true, false, false, 2816.0f, kNothing},
      {"texels far beyond the edge", 40.0f, 99990.0f, 1.20625f, false, false, false, 0, kNothing},
      // Rows above the first texel row floor below 0 and take the last ones.
      {"texel rows repeated from above the first", 40.25f, -3.7f, 1.20625f, false, false, false, 2816.0f, kNothing,
       0xFFC0C0C0u, true, true},
      {"a palette loaded anew", 41.8734f, 0.0f, 1.20625f, false, false, false, 2816.0f, kPaletteAgain},
      {"alpha tests that change", 40.5f, 0.5f, 1.20625f, false, false, false, 0, kAlphaTests},
      {"depth tested once", 41.8734f, 0.0f, 1.20625f, false, false, false, 2816.0f, kDepthOnce},
      {"shown as they are", 41.8734f, 0.0f, 1.20625f, false, false, false, 2816.0f, kNothing, 0xFFFFFFFFu},
      {"modulated in alpha", 41.8734f, 0.0f, 1.20625f, false, false, false, 2816.0f, kNothing, 0x80FFFFFFu},
      {"modulated in blue", 40.5f, 0.5f, 1.20625f, false, false, false, 0, kDepthOnce, 0xFF40FFFFu},
      {"the fragment's alpha", 41.8734f, 0.0f, 1.20625f, false, false, false, 2816.0f, kAlphaTests, 0x90FFFFFFu, false},
  };
  constexpr int kLog2 = 6, kSize = 1 << kLog2;
  std::mt19937 rng(73);
  std::vector<uint8_t> texels(kSize * kSize);
  for (size_t i = 0; i < texels.size(); i += 1 + rng() % 9)
    std::fill_n(&texels[i], std::min<size_t>(9, texels.size() - i), static_cast<uint8_t>(rng()));
  uint32_t texture = arenaCopy(texels.data(), texels.size());
  uint32_t palettes[2];
  for (uint32_t& at : palettes) {
    std::vector<uint32_t> entries(256);
    for (uint32_t i = 0; i < 256; ++i)
      entries[i] = (static_cast<uint32_t>(rng()) & 0xFFFFFF) | (i % 4 == 0   ? 0u
                                                                : i % 4 == 1 ? 0xFFu
                                                                             : rng() & 0xFF)
                                                                   << 24;
    at = arenaCopy(entries.data(), 1024);
  }
  const SpanKernels* tables[4];
  int tableCount = hh::ge::spanKernelTables(tables, 4);

  for (const Case& c : kCases) {
    auto page = [&](List& l, float dx, float dy, float z) {
      float tx = c.oneTexel ? 0 : kSize, x0 = c.x0 + dx, y0 = c.x0 * 0.5f + dy;
      float wx = c.oneTexel ? 480 : tx * c.scale, wy = c.oneTexel ? 272 : tx * c.scale;
      float u0 = c.u0, u1 = c.u0 + tx;
      if (c.mirrored) std::swap(u0, u1);
      auto corner = [&](bool right, bool down) {
        bool alongU = c.turned ? down : right, alongV = c.turned ? right : down;
        return StreamVertex{alongU ? u1 : u0,      alongV ? c.u0 + tx : c.u0, c.color,
                            x0 + (right ? wx : 0), y0 + (down ? wy : 0),      z};
      };
      drawRectangle(l,
                    {corner(false, false), corner(false, true), corner(true, false), corner(true, false),
                     corner(false, true), corner(true, true)},
                    c.w, kLog2, kLog2);
    };
    List l;
    screen(l);
    clear(l, 0xFF405060, 0x500, 0);
    l.add(cmd::kTextureEnable, 1);
    l.texture(psm::kIndex8, texture, kLog2, kLog2, kSize);
    l.palette(palettes[0], psm::k8888, 32);
    l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
    l.add(cmd::kTextureWrap, c.repeatV ? 1 : 1 | 1 << 8);
    l.add(cmd::kTextureFunction, tfx::kModulate | (c.rgba ? 1 << 8 : 0));
    l.add(cmd::kBlendEnable, 1);
    l.add(cmd::kAlphaTestEnable, 1);
    l.add(cmd::kAlphaTest, test::kGreater | 60 << 8 | 0xFF << 16);
    l.add(cmd::kDepthTestEnable, c.then == kDepthOnce ? 0 : 1);
    l.add(cmd::kDepthFunction, test::kGreaterEqual);
    page(l, 0, 0, 30000);
    switch (c.then) {
      case kNothing: break;
      case kPaletteAgain:
        l.palette(palettes[1], psm::k8888, 32);
        page(l, 30, 10, 30000);
        l.palette(palettes[0], psm::k8888, 32);
        page(l, 60, 20, 30000);
        break;
      case kAlphaTests:
        l.add(cmd::kAlphaTest, test::kLess | 128 << 8 | 0xFF << 16);
        page(l, 30, 10, 30000);
        l.add(cmd::kAlphaTestEnable, 0);
        page(l, 60, 20, 30000);
        l.add(cmd::kAlphaTestEnable, 1);
        l.add(cmd::kAlphaTest, test::kEqual | 0xFF << 8 | 0xF0 << 16);
        page(l, 90, 30, 30000);
        break;
      case kDepthOnce:
        l.add(cmd::kDepthTestEnable, 1);
        page(l, 30, 10, 20000);
        l.add(cmd::kDepthTestEnable, 0);
        page(l, 60, 20, 40000);
        l.add(cmd::kDepthTestEnable, 1);
        page(l, 45, 15, 25000);
        break;
    }
    l.end();
    std::vector<uint8_t> before(hh::mem::kVramSize, 0);
    uint64_t wantFragments = 0, fragments = 0;
    std::vector<uint8_t> want = drawWith({true, 1}, l.address(), before, wantFragments);
    ASSERT_GT(wantFragments, 0u) << c.name;
    for (int k = 0; k < tableCount; ++k) {
      hh::ge::selectSpanKernels(tables[k]);
      for (int threads : {1, 4})
        EXPECT_EQ(firstDifference(want, drawWith({false, threads}, l.address(), before, fragments)), "")
            << c.name << ", " << threads << " bands, " << tables[k]->name;
    }
    hh::ge::selectSpanKernels(nullptr);
  }
  hh::ge::configureRaster({false, 1});
}

// Triangles whose spans the fast path finds in its own way, each drawn by
// both rasterizers on one and four bands: level and upright edges through
// pixel centres and between them (the top-left rule), either winding,
// slivers with rows of no pixel, one between centres, others reaching past
// the scissor.
TEST_F(GeTest, TriangleSpansAreTheReferenceSpans) {
  struct Case {
    const char* name;
    float x[3], y[3];
  };
  const Case kCases[] = {
      {"level top, upright left, at centres", {10.5f, 10.5f, 80.5f}, {10.5f, 60.5f, 10.5f}},
      {"the other half of that rectangle", {80.5f, 10.5f, 80.5f}, {10.5f, 60.5f, 60.5f}},
      {"level bottom at whole pixels", {40, 5, 90}, {65, 110, 110}},
      {"upright right between centres", {150, 150, 110.3f}, {20.25f, 70.75f, 45}},
      {"level top wound the other way", {120.5f, 150.5f, 180.5f}, {100.5f, 140.5f, 100.5f}},
      {"a sliver", {200.5f, 200.6f, 200.4f}, {10, 100, 150}},
      {"between pixel centres", {300.6f, 300.9f, 300.6f}, {10.6f, 10.6f, 10.9f}},
      {"tall and thin", {400, 401, 399.5f}, {0, 271, 271}},
      {"past the scissor", {-50, 530, 100}, {-30, 100, 310}},
      {"upright at a centre on the right", {250.5f, 250.5f, 220}, {150, 200.5f, 175}},
  };
  List l;
  screen(l);
  clear(l, 0xFF000000, 0x500, 0);
  l.add(cmd::kScissorStart, 2 | 3 << 10);
  l.add(cmd::kScissorEnd, 470u | 265u << 10);
  uint32_t color = 0xFF102030u;
  for (const Case& c : kCases) {
    color = color * 1664525u + 1013904223u;
    std::vector<ThroughColorVertex> v;
    for (int i = 0; i < 3; ++i) v.push_back({color | 0xFF000000u, c.x[i], c.y[i], 0});
    l.draw(prim::kTriangles, kThroughColorType, v);
  }
  l.end();
  std::vector<uint8_t> before(hh::mem::kVramSize, 0);
  uint64_t wantFragments = 0, fragments = 0;
  std::vector<uint8_t> want = drawWith({true, 1}, l.address(), before, wantFragments);
  ASSERT_GT(wantFragments, 0u);
  for (int threads : {1, 4}) {
    EXPECT_EQ(firstDifference(want, drawWith({false, threads}, l.address(), before, fragments)), "")
        << threads << " bands";
    EXPECT_EQ(fragments, wantFragments) << threads << " bands";
  }
  hh::ge::configureRaster({false, 1});
}

// The display's picture of a screen the bands drew, made on the bands (each
// its own stripes of rows) or on one thread: the same in every format and
// stride, right after a list and with the bands idle.
TEST_F(GeTest, PicturesMadeOnTheBandsAreThoseMadeAlone) {
  hh::mem::init(64u << 20);
  Stream stream(3);
  List l(1 << 20);
  uint32_t list = stream.build(l, 40);
  std::vector<uint8_t> before(hh::mem::kVramSize);
  std::mt19937 fill(11);
  for (auto& b : before) b = static_cast<uint8_t>(fill());
  struct Shown {
    int format;
    uint32_t offset;
    int stride;
  };
  constexpr Shown kShown[] = {{PSP_DISPLAY_PIXEL_FORMAT_565, kFrame0, 512},
                              {PSP_DISPLAY_PIXEL_FORMAT_8888, kTarget0, 512},
                              {PSP_DISPLAY_PIXEL_FORMAT_5551, kFrame1, 512},
                              {PSP_DISPLAY_PIXEL_FORMAT_4444, kFrame1, 496}};
  auto pictures = [&](const RasterConfig& c, bool drawFirst) {
    uint64_t fragments = 0;
    if (drawFirst) {
      drawWith(c, list, before, fragments);
    } else {
      hh::ge::configureRaster(c);
    }
    std::vector<uint32_t> all;
    for (const Shown& s : kShown) {
      std::vector<uint32_t> picture(480 * 272);
      hh::display::convertTo0BGR({hh::mem::kVramBase + s.offset, s.stride, s.format}, picture.data());
      all.insert(all.end(), picture.begin(), picture.end());
    }
    return all;
  };
  hh::display::useReferenceConversion(true);
  std::vector<uint32_t> want = pictures({true, 1}, true);
  hh::display::useReferenceConversion(false);
  for (int threads = 1; threads <= 4; ++threads) {
    EXPECT_EQ(pictures({false, threads}, true), want) << threads << " bands, after a list";
    EXPECT_EQ(pictures({false, threads}, false), want) << threads << " bands, idle";
  }
  hh::ge::configureRaster({false, 1});
}

INSTANTIATE_TEST_SUITE_P(Streams, Differential,
                         ::testing::Values(Seeds{1, 4}, Seeds{5, 4}, Seeds{9, 4}, Seeds{13, 4}, Seeds{17, 4},
                                           Seeds{21, 4}),
                         [](const ::testing::TestParamInfo<Seeds>& i) {
                           return "Seeds" + std::to_string(i.param.first) + "To" +
                                  std::to_string(i.param.first + i.param.count - 1);
                         });

}  // namespace
}  // namespace getest
