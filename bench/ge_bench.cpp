// The GE's rasterizers side by side, in one run: the reference and the fast
// path on one, two and four bands, on four frames.
//
// "Sprite storm": one frame of the GE as the game loads it at its busiest.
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
// Frames kz6 drew, recorded by kz6 --ge-capture when the benchmark is built
// and replayed from those files (--menu-frame FILE, --ground-frame FILE,
// --arena-frame FILE for others), presented the same way:
//  - "Mode menu": one flip of the mode menu;
//  - "Ground": the demo mission's ground at its busiest, player 1 walking
//    right (soldiers, the HUD, the sky and the layered pages);
//  - "Arena": the mission's second area in play.
//
// After the table the benchmark prints each frame's frames a second, the fast
// path's ratio to the reference and the bands' ratio to one band, over all
// repetitions (six by default, in a shuffled order).
//
// bench_ge --frames N [--scene storm|menu|ground|arena] [--reference]
// [--bands B] runs N frames and prints a checksum (for callgrind:
// instructions per frame are the difference between two counts of frames,
// divided).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "handheld/display/display.h"
#include "handheld/ge/capture.h"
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

void present(std::vector<uint32_t>& picture, uint32_t frameOffset);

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
  present(s.picture, 0);
}

void present(std::vector<uint32_t>& picture, uint32_t frameOffset) {
  hh::display::FrameBuf fb{hh::mem::kVramBase + frameOffset, 512, PSP_DISPLAY_PIXEL_FORMAT_565};
  hh::display::convertTo0BGR(fb, picture.data());
}

// The frames kz6 recorded, by the name the benchmark gives them.
struct RecordedScene {
  const char* name;
  std::string file;
};
RecordedScene gRecorded[] = {{"menu", KZ6_MENU_FRAME}, {"ground", KZ6_GROUND_FRAME}, {"arena", KZ6_ARENA_FRAME}};

struct Recorded {
  hh::ge::RecordedFrame frame;
  std::vector<uint32_t> picture = std::vector<uint32_t>(480 * 272);
};

bool loadRecorded(const std::string& file, Recorded& m) {
  std::string error;
  if (!hh::ge::loadRecordedFrame(file, m.frame, error)) {
    std::fprintf(stderr, "bench_ge: %s\n", error.c_str());
    return false;
  }
  if (!hh::ge::installRecordedFrame(m.frame)) {
    std::fprintf(stderr, "bench_ge: '%s' does not fit the handheld's memory\n", file.c_str());
    return false;
  }
  hh::ge::reset();
  return true;
}

void recordedFrame(Recorded& m) {
  hh::ge::replayRecordedFrame(m.frame);
  present(m.picture, hh::ge::state().reg[cmd::kFrameBuffer] & 0xFFFFFF);
}

// Mode 0 is the reference, mode b the fast path on b bands.
hh::ge::RasterConfig configOf(int64_t mode) {
  hh::ge::RasterConfig c;
  c.reference = mode == 0;
  c.threads = mode == 0 ? 1 : static_cast<int>(mode);
  return c;
}

// The reference is today's whole road: its rasterizer and the display's
// pixel-by-pixel conversion.
void configure(const hh::ge::RasterConfig& c) {
  hh::ge::configureRaster(c);
  hh::display::useReferenceConversion(c.reference);
}

void count(benchmark::State& state, uint64_t fragmentsBefore) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(hh::ge::stats().fragments - fragmentsBefore), benchmark::Counter::kIsRate);
}

void BM_SpriteStorm(benchmark::State& state) {
  Scene s = build();
  configure(configOf(state.range(0)));
  frame(s);
  uint64_t before = hh::ge::stats().fragments;
  for (auto _ : state) {
    frame(s);
    benchmark::DoNotOptimize(s.picture.data());
  }
  count(state, before);
}

void BM_Recorded(benchmark::State& state, const RecordedScene* scene) {
  Recorded m;
  if (!loadRecorded(scene->file, m)) {
    state.SkipWithError("no recorded frame");
    return;
  }
  configure(configOf(state.range(0)));
  recordedFrame(m);
  uint64_t before = hh::ge::stats().fragments;
  for (auto _ : state) {
    recordedFrame(m);
    benchmark::DoNotOptimize(m.picture.data());
  }
  count(state, before);
  // The replay drew what kz6 drew, or its figures are about something else.
  if (hh::ge::vramHash() != m.frame.vramHash) state.SkipWithError("the replay drew another frame than kz6 did");
}

void modes(benchmark::internal::Benchmark* b) {
  b->ArgName("bands")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_SpriteStorm)->Apply(modes);
BENCHMARK_CAPTURE(BM_Recorded, ModeMenu, &gRecorded[0])->Apply(modes);
BENCHMARK_CAPTURE(BM_Recorded, Ground, &gRecorded[1])->Apply(modes);
BENCHMARK_CAPTURE(BM_Recorded, Arena, &gRecorded[2])->Apply(modes);

// The console table, then frames a second and the ratios per frame.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Repetitions add up; their means and deviations are not runs.
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.real_accumulated_time <= 0) continue;
      std::string name = r.run_name.function_name;
      Total& t = totals_[name][std::atoi(r.run_name.args.c_str() + r.run_name.args.find(':') + 1)];
      t.frames += static_cast<double>(r.iterations);
      t.seconds += r.real_accumulated_time;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n");
    for (const auto& [scene, byMode] : totals_) {
      auto at = [&](int mode) {
        auto it = byMode.find(mode);
        return it == byMode.end() ? 0.0 : it->second.frames / it->second.seconds;
      };
      double reference = at(0), one = at(1);
      std::printf("%s: reference %.1f frames/s\n", scene.c_str(), reference);
      for (int bands : {1, 2, 4}) {
        double fps = at(bands);
        if (fps <= 0) continue;
        std::printf("%s: fast, %d band%s %.1f frames/s, %.2fx the reference", scene.c_str(), bands,
                    bands == 1 ? "" : "s", fps, reference > 0 ? fps / reference : 0.0);
        if (bands > 1 && one > 0) std::printf(", %.2fx one band", fps / one);
        std::printf("\n");
      }
    }
  }

 private:
  struct Total {
    double frames = 0, seconds = 0;
  };
  std::map<std::string, std::map<int, Total>> totals_;
};

// scene: null for the storm, or a recorded frame.
int runFrames(int n, const RecordedScene* scene, const hh::ge::RasterConfig& config) {
  std::vector<uint32_t> picture;
  if (scene) {
    Recorded m;
    if (!loadRecorded(scene->file, m)) return 1;
    configure(config);
    for (int i = 0; i < n; ++i) recordedFrame(m);
    picture = m.picture;
  } else {
    Scene s = build();
    configure(config);
    for (int i = 0; i < n; ++i) frame(s);
    picture = s.picture;
  }
  uint32_t sum = 0;
  for (uint32_t p : picture) sum = sum * 31 + p;
  std::printf("frames %d fragments %llu picture %08x\n", n, static_cast<unsigned long long>(hh::ge::stats().fragments),
              sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 0;
  const RecordedScene* scene = nullptr;
  hh::ge::RasterConfig config;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (a == "--scene" && i + 1 < argc) {
      std::string name = argv[++i];
      scene = nullptr;
      for (const RecordedScene& r : gRecorded) scene = name == r.name ? &r : scene;
      if (!scene && name != "storm") {
        std::fprintf(stderr, "bench_ge: no scene '%s' (storm, menu, ground or arena)\n", name.c_str());
        return 2;
      }
    } else if (a == "--reference") {
      config.reference = true;
    } else if (a == "--bands" && i + 1 < argc) {
      config.threads = std::atoi(argv[++i]);
    } else if (a.size() > 8 && a.compare(a.size() - 6, 6, "-frame") == 0 && a.compare(0, 2, "--") == 0 &&
               i + 1 < argc) {
      // --menu-frame FILE, --ground-frame FILE, --arena-frame FILE.
      std::string name = a.substr(2, a.size() - 8);
      RecordedScene* r = std::find_if(std::begin(gRecorded), std::end(gRecorded),
                                      [&](const RecordedScene& x) { return name == x.name; });
      if (r == std::end(gRecorded)) {
        std::fprintf(stderr, "bench_ge: unknown option %s\n", a.c_str());
        return 2;
      }
      r->file = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (frames > 0) return runFrames(frames, scene, config);
  // Unless told otherwise, every mode runs several times in a shuffled
  // order: this machine's speed drifts from second to second, and modes
  // measured one after another would carry the drift into their ratios.
  bool repetitions = false;
  for (char* a : rest) repetitions = repetitions || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
  std::string interleave = "--benchmark_enable_random_interleaving=true", times = "--benchmark_repetitions=6",
              each = "--benchmark_min_time=0.25";
  if (!repetitions) rest.insert(rest.end(), {interleave.data(), times.data(), each.data()});
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  return 0;
}
