// "Sprite storm": one frame of the GE as the game loads it at its busiest.
//
// The scene, in one call list built once:
//  - the 480x272 screen (5650, stride 512) is cleared (colour, stencil and
//    depth, 64-pixel strips) by the frame's direct list, dithering off;
//  - a full-screen background: one sprite, 1:1, from a 512x512 5650 texture,
//    blending and alpha test off;
//  - 400 sprites of 32x32 at fixed pseudo-random places on the screen, 1:1,
//    each from one of eight 8-bit indexed textures with its own 256-entry
//    32-bit palette, rebound (palette load included) for every sprite,
//    blended source alpha over destination, alpha test "greater than 0";
//    linear filtering, modulate by opaque white, as the engine binds them.
// A frame is the direct list (buffers, clear, call, end) run by the GE and
// the presentation of the screen as a 480x272 0x00BBGGRR picture.
//
// bench_ge runs the Google Benchmark; bench_ge --frames N runs N frames and
// prints a checksum (for callgrind: instructions per frame are the
// difference between two counts of frames, divided).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "handheld/display/display.h"
#include "handheld/ge/commands.h"
#include "handheld/ge/ge.h"
#include "handheld/ge/gu.h"
#include "handheld/memory/memory.h"

namespace {

using namespace hh::ge;

constexpr int kSprites = 400;
constexpr int kTextures = 8;

class Writer {
 public:
  explicit Writer(uint32_t* words) : words_(words) {}
  void add(uint8_t c, uint32_t a = 0) { words_[n_++] = word(c, a); }
  void address(uint8_t c, uint32_t a) {
    add(cmd::kBase, (a >> 24) << 16);
    add(c, a & 0xFFFFFF);
  }
  uint32_t here() const { return hh::mem::addr(words_ + n_); }
  // Two sprite vertices (u, v, x, y, z as 16-bit) after a jump.
  uint32_t spriteVertices(int u0, int v0, int u1, int v1, int x0, int y0, int x1, int y1) {
    uint32_t data = here() + 8;
    address(cmd::kJump, data + 20);
    int16_t v[10] = {
        static_cast<int16_t>(u0), static_cast<int16_t>(v0), static_cast<int16_t>(x0), static_cast<int16_t>(y0), 0,
        static_cast<int16_t>(u1), static_cast<int16_t>(v1), static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0};
    std::memcpy(words_ + n_, v, 20);
    n_ += 5;
    return data;
  }
  void sprite(int u0, int v0, int u1, int v1, int x0, int y0, int x1, int y1) {
    uint32_t at = spriteVertices(u0, v0, u1, v1, x0, y0, x1, y1);
    add(cmd::kVertexType, vtype::kThrough | vtype::kTexture16 | vtype::kPosition16);
    address(cmd::kVertexAddress, at);
    add(cmd::kPrimitive, prim::kSprites << 16 | 2);
  }
  void texture(int format, uint32_t a, int log2, int width) {
    add(cmd::kTextureFlush);
    add(cmd::kTextureMode, 0);
    add(cmd::kTextureFormat, static_cast<uint32_t>(format));
    add(cmd::kTextureFlush);
    add(cmd::kTextureAddress0, a & 0xFFFFFF);
    add(cmd::kTextureBufferWidth0, (a >> 24) << 16 | static_cast<uint32_t>(width));
    add(cmd::kTextureSize0, static_cast<uint32_t>(log2 | log2 << 8));
    add(cmd::kTextureFlush);
    add(cmd::kTextureFilter, tfx::kLinearMipLinear | tfx::kLinear << 8);
    add(cmd::kTextureLevelMode, tfx::kLevelAuto);
    add(cmd::kTextureFunction, tfx::kModulate | 1 << 8);
    add(cmd::kTextureEnvColor, 0xFFFFFF);
  }
  size_t bytes() const { return 4 * n_; }

 private:
  uint32_t* words_;
  size_t n_ = 0;
};

struct Scene {
  void* direct = nullptr;
  void* scene = nullptr;
  std::vector<uint32_t> picture = std::vector<uint32_t>(480 * 272);
};

void* arena(size_t bytes) {
  void* p = hh::mem::heapAllocAligned(64, bytes);
  if (!p) {
    std::fprintf(stderr, "bench_ge: out of handheld memory\n");
    std::exit(1);
  }
  return p;
}

Scene build() {
  hh::mem::init(32u << 20);
  guInitialize();
  Scene s;

  // Background: gradients and a checker in 5650.
  auto* bg = static_cast<uint16_t*>(arena(512 * 512 * 2));
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      uint32_t r = static_cast<uint32_t>(x * 31 / 511), g = static_cast<uint32_t>(y * 63 / 511);
      uint32_t b = ((x / 16 + y / 16) & 1) ? 20u : 8u;
      bg[y * 512 + x] = static_cast<uint16_t>(r | g << 5 | b << 11);
    }
  // Sprites: soft discs, indices by distance from the centre; palettes that
  // differ per texture and fade to alpha 0 towards the outside.
  uint32_t tex[kTextures], pal[kTextures];
  for (int t = 0; t < kTextures; ++t) {
    auto* texels = static_cast<uint8_t*>(arena(32 * 32));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        int dx = 2 * x - 31, dy = 2 * y - 31;
        int d = (dx * dx + dy * dy) / 4;  // 0 .. 480
        texels[y * 32 + x] = static_cast<uint8_t>(std::min(255, d * 255 / 256));
      }
    auto* entries = static_cast<uint32_t*>(arena(1024));
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t a = i < 160 ? 255 : i < 255 ? (255 - i) * 255 / 95 : 0;
      uint32_t r = (40 * static_cast<uint32_t>(t) + i) & 255, g = (255 - i / 2),
               b = (i * 3 + 50 * static_cast<uint32_t>(t)) & 255;
      entries[i] = r | g << 8 | b << 16 | a << 24;
    }
    tex[t] = hh::mem::addr(texels);
    pal[t] = hh::mem::addr(entries);
  }

  s.scene = arena(256 * 1024);
  Writer w(static_cast<uint32_t*>(s.scene));
  w.add(cmd::kMaterialAmbient, 0xFFFFFF);
  w.add(cmd::kMaterialAlpha, 0xFF);
  w.add(cmd::kTextureEnable, 1);
  w.add(cmd::kTextureWrap, 0);
  w.add(cmd::kBlendEnable, 0);
  w.add(cmd::kAlphaTestEnable, 0);
  w.add(cmd::kDepthTestEnable, 0);
  w.texture(psm::k5650, hh::mem::addr(bg), 9, 512);
  w.sprite(0, 0, 480, 272, 0, 0, 480, 272);
  w.add(cmd::kBlendMode, blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4);
  w.add(cmd::kBlendFixedA, 0);
  w.add(cmd::kBlendFixedB, 0);
  w.add(cmd::kBlendEnable, 1);
  w.add(cmd::kAlphaTest, test::kGreater | 0 << 8 | 0xFF << 16);
  w.add(cmd::kAlphaTestEnable, 1);
  uint32_t seed = 12345;
  auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int i = 0; i < kSprites; ++i) {
    int t = i % kTextures;
    w.add(cmd::kTextureFlush);
    w.add(cmd::kPaletteFormat, psm::k8888 | 0xFF << 8);
    w.add(cmd::kPaletteAddress, pal[t] & 0xFFFFFF);
    w.add(cmd::kPaletteAddressHigh, (pal[t] >> 24) << 16);
    w.add(cmd::kPaletteLoad, 32);
    w.texture(psm::kIndex8, tex[t], 5, 32);
    int x = static_cast<int>(next(480 - 32)), y = static_cast<int>(next(272 - 32));
    w.sprite(0, 0, 32, 32, x, y, x + 32, y + 32);
  }
  w.add(cmd::kReturn);
  s.direct = arena(4096);
  return s;
}

void frame(Scene& s) {
  guBeginList(gu::kDirect, s.direct, 4096);
  guSetDrawBuffer(psm::k5650, 0, 512);
  guSetDepthBuffer(0x88000, 512);
  guSetScreenOffset(1808, 1912);
  guSetViewport(2048, 2048, 480, 272);
  guSetDepthRange(65535, 0);
  guEnableState(gu::kScissorTest);
  guSetScissor(0, 0, 480, 272);
  guSetClearColor(0);
  guSetClearDepth(0);
  guSetClearStencil(0);
  guClearBuffers(gu::kClearColor | gu::kClearStencil | gu::kClearDepth | gu::kClearFast);
  guDisableState(gu::kDither);
  guCallList(s.scene);
  guEndList();
  guWaitList();
  hh::display::FrameBuf fb{hh::mem::kVramBase, 512, PSP_DISPLAY_PIXEL_FORMAT_565};
  hh::display::convertTo0BGR(fb, s.picture.data());
}

void BM_SpriteStorm(benchmark::State& state) {
  Scene s = build();
  frame(s);
  uint64_t before = hh::ge::stats().fragments;
  for (auto _ : state) {
    frame(s);
    benchmark::DoNotOptimize(s.picture.data());
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(hh::ge::stats().fragments - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteStorm)->Unit(benchmark::kMillisecond);

int runFrames(int n) {
  Scene s = build();
  for (int i = 0; i < n; ++i) frame(s);
  uint32_t sum = 0;
  for (uint32_t p : s.picture) sum = sum * 31 + p;
  std::printf("frames %d fragments %llu picture %08x\n", n, static_cast<unsigned long long>(hh::ge::stats().fragments),
              sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--frames") return runFrames(std::atoi(argv[i + 1]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
