// The span samplers of every kernel table against the sampler's own
// per-pixel loop (the table without one): spans of every short length across
// the wrap and clamp edges, coordinates off the level and not numbers, every
// format the kernels read, levels ending at the last byte before an
// unreadable page.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "handheld/ge/commands.h"
#include "handheld/ge/spans.h"
#include "handheld/ge/state.h"
#include "handheld/ge/texture.h"

namespace {

using namespace hh::ge;

// Two pages, the second unreadable: a level put at the end of the first
// faults on any read past its last byte.
class GuardedPage {
 public:
  GuardedPage() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
    if (base_) mprotect(base_ + page_, page_, PROT_NONE);
  }
  ~GuardedPage() {
    if (base_) munmap(base_, 2 * page_);
  }
  uint8_t* base() const { return base_; }
  size_t size() const { return page_; }

 private:
  uint8_t* base_ = nullptr;
  size_t page_ = 0;
};

struct Case {
  int format;
  int log2w, log2h;
  int extraWidth;  // bufferWidth - width
  bool atPageEnd;  // else 1-3 bytes past the page's start
};

constexpr Case kCases[] = {
    {psm::k8888, 3, 2, 0, true},   {psm::k8888, 0, 0, 0, true},   {psm::k8888, 4, 3, 3, false},
    {psm::k5650, 3, 3, 1, true},   {psm::k5650, 2, 4, 0, false},  {psm::k5551, 3, 2, 0, true},
    {psm::k5551, 1, 3, 5, false},  {psm::k4444, 4, 1, 0, true},   {psm::k4444, 2, 2, 2, false},
    {psm::kIndex8, 3, 3, 0, true}, {psm::kIndex8, 4, 2, 1, true}, {psm::kIndex8, 0, 3, 3, false},
    {psm::kIndex4, 3, 2, 0, true}, {psm::kIndex4, 2, 3, 1, true}, {psm::kIndex4, 4, 2, 3, false},
};

// Coordinates of a span: a start near an edge of the level (or far off it)
// and a step, with now and then a coordinate that is no number or huge.
void spanCoords(std::mt19937& rng, float size, int n, std::vector<float>& out) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  static constexpr float kOdd[] = {std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   1e30f,
                                   -1e30f,
                                   -0.0f,
                                   0.5f,
                                   -0.5f};
  float edges[] = {0.0f, size, -size, 3 * size};
  float start = edges[rng() % 4] + (unit(rng) - 0.5f) * 4.0f;
  float step = (unit(rng) - 0.5f) * (rng() % 3 == 0 ? 4.0f : 0.6f);
  if (rng() % 4 == 0) start = std::floor(start) + 0.5f, step = std::round(step * 2);  // on texel centres
  if (rng() % 5 == 0) step = 0;
  out.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    out[static_cast<size_t>(i)] = start + step * static_cast<float>(i);
    if (rng() % 23 == 0) out[static_cast<size_t>(i)] = kOdd[rng() % 8];
  }
}

TEST(SpanSampler, EveryKernelSamplesAsThePerPixelLoop) {
  const SpanKernels* tables[4];
  int count = spanKernelTables(tables, 4);
  if (count < 2 || !tables[0]->sampleLevel) GTEST_SKIP() << "no sampling kernel on this processor";
  const SpanKernels* plain = tables[count - 1];
  ASSERT_EQ(plain->sampleLevel, nullptr);
  GuardedPage page;
  ASSERT_NE(page.base(), nullptr);
  std::mt19937 rng(27);
  std::vector<float> u, v;
  for (const Case& c : kCases) {
    auto t = std::make_unique<TextureState>();
    t->format = c.format;
    t->levels = 2;
    for (uint32_t& e : t->lut) e = static_cast<uint32_t>(rng());
    // Level 1 is half as wide as level 0 (unless it is one texel wide) and
    // as high, on the same texels: its coordinates are scaled in one
    // direction only.
    TexLevel& l = t->level[0];
    l.log2w = c.log2w, l.log2h = c.log2h, l.width = 1 << c.log2w, l.height = 1 << c.log2h;
    l.bufferWidth = l.width + c.extraWidth;
    TexLevel& half = t->level[1];
    half = l;
    half.log2w = c.log2w > 0 ? c.log2w - 1 : 0;
    half.width = 1 << half.log2w;
    size_t bytes = textureLevelBytes(c.format, l.width, l.height, l.bufferWidth);
    ASSERT_LE(bytes + 3, page.size());
    size_t at = c.atPageEnd ? page.size() - bytes : 1 + rng() % 3;
    for (size_t i = 0; i < page.size(); ++i) page.base()[i] = static_cast<uint8_t>(rng());
    l.data = half.data = page.base() + at;
    for (int wrapMode = 0; wrapMode < 4; ++wrapMode) {
      t->clampU = wrapMode & 1, t->clampV = wrapMode & 2;
      for (int filter = 0; filter < 2; ++filter) {
        t->magFilter = filter;
        t->minFilter = filter ? tfx::kLinearMipNearest : tfx::kNearestMipNearest;
        for (int n = 1; n <= 17; ++n) {
          for (int level = 0; level < 2; ++level) {
            spanCoords(rng, static_cast<float>(l.width), n, u);
            spanCoords(rng, static_cast<float>(l.height), n, v);
            if (rng() % 3 == 0) std::fill(v.begin(), v.end(), v[0]);  // a row of one v
            std::vector<uint32_t> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
            float lod = level ? 1.0f : 0.0f;
            selectSpanKernels(plain);
            sampleSpan(*t, u.data(), v.data(), nullptr, lod, n, want.data(), true);
            for (int k = 0; k + 1 < count; ++k) {
              selectSpanKernels(tables[k]);
              sampleSpan(*t, u.data(), v.data(), nullptr, lod, n, got.data(), true);
              EXPECT_EQ(got, want) << tables[k]->name << ": format " << c.format << ", "
                                   << (filter ? "linear" : "nearest") << ", wrap " << wrapMode << ", level " << level
                                   << ", " << n << " pixels from (" << u[0] << ", " << v[0] << ")";
            }
            selectSpanKernels(nullptr);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

}  // namespace
