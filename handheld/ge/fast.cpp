// The fast rasterizer's set-up and spans, byte for byte as the reference.
#include "handheld/ge/fast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "handheld/ge/bands.h"
#include "handheld/ge/fastjob.h"
#include "handheld/ge/texture.h"
#include "handheld/memory/memory.h"

namespace hh::ge {

using namespace fast;
using namespace rastermath;

namespace {

// What jobs point at (columns, spans), given back once they are drawn.
class Arena {
 public:
  template <class T>
  T* make(size_t n) {
    size_t bytes = (n * sizeof(T) + 15) & ~size_t{15};
    if (blocks_.empty() || used_ + bytes > size_) {
      size_ = std::max<size_t>(bytes, kBlock);
      blocks_.push_back(std::make_unique<uint8_t[]>(size_));
      used_ = 0;
    }
    T* p = reinterpret_cast<T*>(blocks_.back().get() + used_);
    used_ += bytes;
    return p;
  }
  void clear() {
    if (blocks_.size() > 1) blocks_.erase(blocks_.begin(), blocks_.end() - 1);
    used_ = 0;
  }

 private:
  static constexpr size_t kBlock = 256 * 1024;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t used_ = 0, size_ = 0;
};

struct Range {
  uintptr_t lo = 0, hi = 0;
};
bool overlaps(Range a, Range b) { return a.lo < b.hi && b.lo < a.hi; }
// The least range holding both (an empty one holds nothing).
Range hull(Range a, Range b) {
  if (a.lo == a.hi) return b;
  return Range{std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}
Range rangeOf(const void* p, uint64_t bytes) {
  auto lo = reinterpret_cast<uintptr_t>(p);
  return Range{lo, lo + bytes};
}

// Memory a primitive draws into, and how its rows lie there: two bands never
// share a row of one target, but may of two targets that overlap otherwise.
struct Target {
  Range range;
  const void* base = nullptr;
  int stride = 0, bpp = 0;
  bool sameRows(const Target& o) const { return base == o.base && stride == o.stride && bpp == o.bpp; }
};

int targets(const RenderState& rs, Target out[2]) {
  int bpp = rs.frameFormat == psm::k8888 ? 4 : 2;
  uint64_t frameBytes = (static_cast<uint64_t>(rs.clipY1 - 1) * rs.frameStride + rs.clipX1) * bpp;
  out[0] = Target{rangeOf(rs.frame, frameBytes), rs.frame, rs.frameStride, bpp};
  if (!rs.depth) return 1;
  uint64_t depthBytes = (static_cast<uint64_t>(rs.clipY1 - 1) * rs.depthStride + rs.clipX1) * 2;
  out[1] = Target{rangeOf(rs.depth, depthBytes), rs.depth, rs.depthStride, 2};
  return 2;
}

bool readsTexture(const Job& j) {
  return j.kind != Kind::kClear && j.kind != Kind::kFlat && !(j.kind == Kind::kTriangle && !j.rs->textured);
}

// Copies of states, kept while the primitives handed over with them wait;
// one object each, reused, so that none moves or is made anew per primitive.
// A copy is never changed once made: its serial (never 0) names its content.
// Beside it, what the list's thread finds from it once (D), on lines the
// bands do not read.
template <class T, class D>
class Snapshots {
 public:
  struct Copy {
    T state;
    uint64_t serial = 0;
    alignas(64) D derived;
  };
  Copy* add(uint64_t serial) {
    if (used_ == all_.size()) all_.push_back(std::make_unique<Copy>());
    Copy* c = all_[used_++].get();
    c->serial = serial;
    return c;
  }
  // Forgets all but `current` (which may be null).
  void keep(const T* current) {
    size_t i = 0;
    while (i < used_ && &all_[i]->state != current) ++i;
    if (i == used_) {
      used_ = 0;
      return;
    }
    std::swap(all_[0], all_[i]);
    used_ = 1;
  }
  void clear() { used_ = 0; }
  bool empty() const { return used_ == 0; }
  // One of the last `back` added for which same(its state) holds, or null.
  template <class F>
  Copy* find(size_t back, F same) const {
    for (size_t i = used_; i > 0 && used_ - i < back; --i)
      if (same(all_[i - 1]->state)) return all_[i - 1].get();
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<Copy>> all_;
  size_t used_ = 0;
};

// What the fast rasterizer reads of a texture state: the tables its format
// does not use (the reference's packed table never) are left out.
static_assert(std::is_trivially_copyable_v<TextureState>);
struct Table {
  const uint8_t* at = nullptr;
  size_t bytes = 0;
};
Table tableOf(const TextureState& t) {
  if (t.format == psm::kIndex4 || t.format == psm::kIndex8)
    return {reinterpret_cast<const uint8_t*>(t.lut), sizeof t.lut};
  if (t.format == psm::kIndex16 || t.format == psm::kIndex32)
    return {reinterpret_cast<const uint8_t*>(t.clutColor), sizeof t.clutColor};
  return {};
}

void copyForDrawing(const TextureState& from, TextureState& to) {
  std::memcpy(static_cast<void*>(&to), &from, offsetof(TextureState, clutColor));
  Table t = tableOf(from);
  if (t.bytes) {
    auto offset = static_cast<size_t>(t.at - reinterpret_cast<const uint8_t*>(&from));
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + offset, t.at, t.bytes);
  }
}

bool sameForDrawing(const TextureState& a, const TextureState& b) {
  // Textures bound in turn mostly differ in where their texels lie: that
  // first, before the whole. Levels past the last are never read.
  if (a.level[0].data != b.level[0].data || a.format != b.format || a.levels != b.levels) return false;
  size_t levels = offsetof(TextureState, level) + sizeof(TexLevel) * static_cast<size_t>(std::clamp(a.levels, 1, 8));
  constexpr size_t kRest = offsetof(TextureState, clutShift);
  auto* pa = reinterpret_cast<const uint8_t*>(&a);
  auto* pb = reinterpret_cast<const uint8_t*>(&b);
  if (std::memcmp(pa, pb, levels) != 0 ||
      std::memcmp(pa + kRest, pb + kRest, offsetof(TextureState, clutColor) - kRest) != 0)
    return false;
  Table ta = tableOf(a), tb = tableOf(b);
  return ta.bytes == 0 || std::memcmp(ta.at, tb.at, ta.bytes) == 0;
}

// 2^e for the difference of two levels' sizes (|e| <= 10), exactly as
// ldexp(1.0, e), without its call for every sprite.
double powerOfTwo(int e) { return e >= 0 ? static_cast<double>(1u << e) : 1.0 / static_cast<double>(1u << -e); }

// floor(x), and whether x is a whole number, for |x| < 2^62: as std::floor
// gives them, without its call.
int64_t floorOf(double x) {
  auto i = static_cast<int64_t>(x);
  return static_cast<double>(i) > x ? i - 1 : i;
}
bool whole(double x) { return static_cast<double>(static_cast<int64_t>(x)) == x; }

// The memory of a texture's levels.
struct Levels {
  Range range[8];
  int count = 0;
  Levels() = default;
  explicit Levels(const TextureState& t) {
    for (; count < t.levels && count < 8; ++count) {
      const TexLevel& l = t.level[count];
      range[count] = rangeOf(l.data, textureLevelBytes(t.format, l.width, l.height, l.bufferWidth));
    }
  }
  template <class F>
  void each(F f) const {
    for (int i = 0; i < count; ++i) f(range[i]);
  }
};

// Texels of a texture level decoded ahead through its palette, kept while
// the level's bytes and palette are still those they were made from
// (DecodedTexels): what names them, and the bytes they were made from.
struct DecodedEntry {
  const uint8_t* data = nullptr;
  int format = 0, width = 0, height = 0, bufferWidth = 0;
  uint32_t lut[256];
  uint64_t lutSerial = 0;      // of a texture state whose palette is lut
  std::vector<uint8_t> bytes;  // the level's, from its first texel to its last
  uint64_t round = ~0ull, used = 0;
  uint64_t checked = 0;  // the span of time (Compared) its bytes were last found the same in
};

// The game's sprite (indexedSprite) as planes5650 reads it.
struct SpriteEntry : DecodedEntry {
  bool over = false;
  int skip = -1;
  std::vector<uint16_t> planes;  // four planes a row
  bool sameUse(const Job& j) const { return over == indexedOver(j) && skip == indexedSkip(j); }
  // The one-pass store's arithmetic, per palette entry: pixels left alone
  // keep the destination whole (ia 255, products 0).
  void decode(const Job& j, const TextureState& t, const TexLevel& l) {
    over = indexedOver(j);
    skip = indexedSkip(j);
    uint16_t entry[256][4];
    for (int v = 0; v < 256; ++v) {
      uint32_t c = t.lut[v], a = c >> 24, k = over ? a : 255;
      bool left = static_cast<int>(a) <= skip;
      for (int ch = 0; ch < 3; ++ch) entry[v][ch] = left ? 0 : static_cast<uint16_t>(((c >> (8 * ch)) & 0xFF) * k);
      entry[v][3] = static_cast<uint16_t>(left ? 255 : 255 - k);
    }
    auto w = static_cast<size_t>(l.width);
    planes.resize(4 * w * static_cast<size_t>(l.height));
    for (int y = 0; y < l.height; ++y) {
      const uint8_t* src = l.data + static_cast<size_t>(y) * l.bufferWidth;
      uint16_t* p = planes.data() + 4 * w * static_cast<size_t>(y);
      for (size_t x = 0; x < w; ++x)
        for (int ch = 0; ch < 4; ++ch) p[ch * w + x] = entry[src[x]][ch];
    }
  }
};

// A triangle's texture of 4- or 8-bit texels as colours, width a row, with
// room for kRowPad more at the end (RowSample).
struct PaletteEntry : DecodedEntry {
  std::vector<uint32_t> texels;
  bool sameUse(const Job&) const { return true; }
  void decode(const Job&, const TextureState& t, const TexLevel& l) {
    auto w = static_cast<size_t>(l.width);
    texels.resize(w * static_cast<size_t>(l.height) + kRowPad);
    for (int y = 0; y < l.height; ++y) {
      uint32_t* out = texels.data() + w * static_cast<size_t>(y);
      size_t at = static_cast<size_t>(y) * l.bufferWidth;
      if (t.format == psm::kIndex8) {
        spanKernels().lookup8(l.data + at, t.lut, l.width, out);
        continue;
      }
      for (size_t x = 0; x < w; ++x) {
        uint8_t b = l.data[(at + x) / 2];
        out[x] = t.lut[(x & 1) ? b >> 4 : b & 0xF];
      }
    }
  }
};

// What a render state's primitives draw into, found once for it.
struct RenderDerived {
  uint64_t serial = 0;  // names the state's content
  Target target[2];
  int count = 0;
  bool overlapping = false;  // the two targets share memory
  void find(const RenderState& rs, uint64_t serialOf) {
    serial = serialOf;
    count = targets(rs, target);
    overlapping = count == 2 && overlaps(target[0].range, target[1].range);
  }
};

// What a texture state's primitives read, and how its sprites sample,
// found once for it.
struct TextureDerived {
  uint64_t serial = 0;  // names the state's content
  Levels levels;
  uint64_t readRound = ~0ull;  // the round its levels were last put in Impl::read
  uint64_t apartFrom = 0;      // the Impl::written its levels were last found apart from
  // Whether its levels share memory with the targets of the render state
  // named selfReadWith (0: none yet).
  uint64_t selfReadWith = 0;
  bool selfRead = false;
  SpriteEntry* sprite = nullptr;    // the entry its sprites last drew from
  PaletteEntry* palette = nullptr;  // the entry its triangles last drew from
  // A level of detail that does not depend on the primitive: the level and
  // filter it samples with, and that level's scale against level 0.
  bool lodFixed = false, single = false, linear = false;
  float lod = 0;
  int level = 0;
  double su = 1, sv = 1;
  void find(const TextureState& t, uint64_t serialOf) {
    serial = serialOf;
    levels = Levels(t);
    selfReadWith = 0;
    readRound = ~0ull;
    apartFrom = 0;
    sprite = nullptr;
    palette = nullptr;
    lod = t.levelMode == tfx::kLevelConst ? t.levelBias : 0.0f;
    lodFixed = t.levelMode == tfx::kLevelConst || !needsLod(t);
    if (lodFixed) {
      single = singleLevel(t, lod, level, linear);
      const TexLevel& tl = t.level[level];
      su = powerOfTwo(tl.log2w - t.level[0].log2w);
      sv = powerOfTwo(tl.log2h - t.level[0].log2h);
    }
  }
};

// The bytes texels were decoded from are compared with those there once in
// a span of time in which memory changes only by what primitives draw
// (between two finish() calls: a list runs to its end, and nothing else
// writes while it does), and again only after a primitive draws into bytes
// compared in it (wrote()).
class Compared {
 public:
  // A primitive draws into its targets from now on.
  void wrote(const RenderDerived& r) {
    if (r.serial == apart_ && version_ == apartVersion_) return;
    for (int k = 0; k < r.count; ++k)
      if (overlaps(r.target[k].range, compared_)) {
        forget();
        return;
      }
    apart_ = r.serial;
    apartVersion_ = version_;
  }
  // Memory may have changed anywhere.
  void forget() {
    ++span_;
    compared_ = Range{};
    ++version_;
  }
  uint64_t span() const { return span_; }
  void add(Range bytes) {
    compared_ = hull(compared_, bytes);
    ++version_;
  }

 private:
  uint64_t span_ = 1;
  Range compared_;        // the bytes compared in this span, and between them
  uint64_t version_ = 1;  // moved on by every change of compared_
  // The render state whose targets were last found apart from compared_, and when.
  uint64_t apart_ = 0, apartVersion_ = 0;
};

// Textures decoded once for the many primitives and frames that draw the
// same texels through the same palette (E: SpriteEntry, PaletteEntry); an
// entry is used only while its level's bytes and palette are still those it
// was made from.
template <class E>
class DecodedTexels {
 public:
  explicit DecodedTexels(Compared& compared) : compared_(compared) {}

  // The entry for j's level. serial: names the palette of the texture state
  // j reads (0: none). last: the entry that state's primitives last drew
  // from. round: the rasterizer's round of queued jobs, which may read the
  // entries used in it; release() waits for them to be drawn.
  template <class Release>
  const E& find(const Job& j, uint64_t serial, E*& last, const uint64_t& round, bool queued, Release release) {
    const TextureState& t = *j.ts;
    const TexLevel& l = t.level[j.level];
    auto same = [&](const E& c) {
      return c.data == l.data && c.format == t.format && c.width == l.width && c.height == l.height &&
             c.bufferWidth == l.bufferWidth && c.sameUse(j) &&
             ((serial != 0 && c.lutSerial == serial) || std::memcmp(c.lut, t.lut, sizeof c.lut) == 0);
    };
    Range bytes = rangeOf(l.data, textureLevelBytes(t.format, l.width, l.height, l.bufferWidth));
    // The game loads several textures in turn at one address: an entry is
    // kept for each content, and the one whose bytes are there now is found
    // (one compared in this span first, as its bytes cannot have changed).
    auto checked = [&](const E& c) { return c.checked == compared_.span() && same(c); };
    auto equal = [&](const E& c) { return same(c) && std::memcmp(c.bytes.data(), l.data, c.bytes.size()) == 0; };
    E* e = last && checked(*last) ? last : nullptr;
    for (size_t i = 0; !e && i < entries_.size(); ++i)
      if (checked(*entries_[i])) e = entries_[i].get();
    bool compared = e != nullptr;
    if (!e && last && equal(*last)) e = last;
    for (size_t i = 0; !e && i < entries_.size(); ++i)
      if (entries_[i].get() != last && equal(*entries_[i])) e = entries_[i].get();
    if (!e) {
      if (entries_.size() < kEntries) {
        entries_.push_back(std::make_unique<E>());
        e = entries_.back().get();
      } else {
        e = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
              return a->used < b->used;
            })->get();
      }
      // Queued jobs may still draw from what is about to be decoded anew.
      if (queued && e->round == round) release();
      e->data = l.data;
      e->format = t.format;
      e->width = l.width;
      e->height = l.height;
      e->bufferWidth = l.bufferWidth;
      std::memcpy(e->lut, t.lut, sizeof e->lut);
      e->bytes.assign(l.data, l.data + (bytes.hi - bytes.lo));
      e->decode(j, t, l);
    }
    if (!compared) {
      e->checked = compared_.span();
      compared_.add(bytes);
    }
    e->lutSerial = serial;
    e->round = round;
    e->used = ++uses_;
    last = e;
    return *e;
  }

 private:
  // A stage cycles through some 40-60 textures a frame, most of them loaded
  // in turn at a few addresses: fewer entries decode them all every frame.
  static constexpr size_t kEntries = 64;
  Compared& compared_;
  std::vector<std::unique_ptr<E>> entries_;
  uint64_t uses_ = 0;
};

// triangleRow's spans row after row from the first: each edge's bound is a
// quotient whose numerator moves by the same amount every row, kept with its
// remainder instead of divided anew. Edges bound the left end, the right
// end, or (level ones) the rows; those of no slope bound every row alike.
class TriangleRows {
 public:
  explicit TriangleRows(const TriangleSetup& t) : lo_(t.px0), hi_(t.px1) {
    int64_t py = 16 * static_cast<int64_t>(t.py0) + 8;
    for (const TriangleSetup::Edge& e : t.edge) {
      int64_t c = e.dx * (py - e.ya) - e.dy * (8 - e.xa), k = -16 * e.dy;
      int64_t num = c - e.threshold, step = 16 * e.dx;
      if (k == 0) {
        level_[levels_++] = Level{num, step};  // the row is empty while num is below 0
        continue;
      }
      // ceilDiv(threshold - c, k) is -floorDiv(c - threshold, k).
      Bound b;
      b.d = k > 0 ? k : -k;
      b.q = floorDiv(num, b.d);
      b.r = num - b.q * b.d;
      b.dq = floorDiv(step, b.d);
      b.dr = step - b.dq * b.d;
      if (b.dq == 0 && b.dr == 0) {
        if (k > 0) {
          lo_ = std::max(lo_, -b.q);
        } else {
          hi_ = std::min(hi_, b.q);
        }
      } else if (k > 0) {
        left_[lefts_++] = b;
      } else {
        right_[rights_++] = b;
      }
    }
  }

  // Each row's first pixel and pixels (0 for none), rows of them from the
  // first; covered: the pixels of all, widest: of the longest.
  void all(int32_t* xs, int32_t* ns, int rows, uint64_t& covered, int& widest) {
    // The rows the level edges leave, first .. last - 1.
    int64_t first = 0, last = rows;
    for (int i = 0; i < levels_; ++i) {
      const Level& l = level_[i];
      if (l.step > 0) {
        if (l.num < 0) first = std::max(first, ceilDiv(-l.num, l.step));
      } else if (l.step < 0) {
        last = std::min(last, l.num < 0 ? 0 : floorDiv(l.num, -l.step) + 1);
      } else if (l.num < 0) {
        last = 0;
      }
    }
    Rows r{xs, ns, rows, first, last};
    switch (lefts_ * 4 + rights_) {
      case 1 * 4 + 1: fill<1, 1>(r); break;
      case 2 * 4 + 1: fill<2, 1>(r); break;
      case 1 * 4 + 2: fill<1, 2>(r); break;
      case 0 * 4 + 1: fill<0, 1>(r); break;
      case 1 * 4 + 0: fill<1, 0>(r); break;
      case 0 * 4 + 0: fill<0, 0>(r); break;
      default: fill<-1, -1>(r); break;
    }
    covered = r.covered;
    widest = r.widest;
  }

 private:
  struct Bound {
    int64_t q = 0, r = 0, d = 1, dq = 0, dr = 0;
    // This row's quotient, then on to the next row's.
    int64_t step() {
      int64_t now = q;
      q += dq;
      r += dr;
      if (r >= d) {
        r -= d;
        ++q;
      }
      return now;
    }
  };
  struct Level {
    int64_t num, step;
  };
  struct Rows {
    int32_t* xs;
    int32_t* ns;
    int rows;
    int64_t first, last;
    uint64_t covered = 0;
    int widest = 0;
  };

  // L and R: the bounds that move on each side (-1: as many as there are).
  template <int L, int R>
  void fill(Rows& out) {
    constexpr int kMost = 3;
    int nl = L >= 0 ? L : lefts_, nr = R >= 0 ? R : rights_;
    Bound left[kMost], right[kMost];
    for (int i = 0; i < nl; ++i) left[i] = left_[i];
    for (int i = 0; i < nr; ++i) right[i] = right_[i];
    for (int row = 0; row < out.rows; ++row) {
      int64_t lo = lo_, hi = hi_;
      for (int i = 0; i < nl; ++i) lo = std::max(lo, -left[i].step());
      for (int i = 0; i < nr; ++i) hi = std::min(hi, right[i].step());
      int n = row < out.first || row >= out.last || lo > hi ? 0 : static_cast<int>(hi - lo + 1);
      out.xs[row] = static_cast<int32_t>(lo);
      out.ns[row] = n;
      out.covered += static_cast<uint64_t>(n);
      out.widest = std::max(out.widest, n);
    }
  }

  Bound left_[3], right_[3];
  Level level_[3];
  int lefts_ = 0, rights_ = 0, levels_ = 0;
  int64_t lo_, hi_;
};

// Textures of at most `most` texels, drawn mostly whole (share: the least
// part of a level's texels the primitive draws pixels for, 0 for any):
// checking and decoding one costs little against drawing it.
bool worthDecoding(const Job& j, uint64_t pixels, int64_t most, int64_t share) {
  const TexLevel& l = j.ts->level[j.level];
  int64_t area = static_cast<int64_t>(l.width) * l.height;
  return area <= most && (share == 0 || area <= share * static_cast<int64_t>(pixels));
}

}  // namespace

struct FastRasterizer::Impl {
  explicit Impl(uint64_t& fragmentCount) : fragments(fragmentCount) { setThreads(1); }

  void setThreads(int n) {
    finish();
    threads = std::max(1, n);
    workers.reset();
    bands.clear();
    // Twice as many bands as threads: a thread done with its own takes over
    // one that waits, and the list's thread helps at a round's end.
    int count = threads == 1 ? 1 : 2 * threads;
    for (int b = 0; b < count; ++b) bands.push_back(bandOf(b, count));
    // A scratch for each drawer: the threads, then the list's own.
    while (static_cast<int>(scratch.size()) < threads + 1) scratch.push_back(std::make_unique<Scratch>());
    if (threads > 1)
      workers = std::make_unique<BandWorkers>(threads, count, [this](int drawer, int b, size_t i) {
        draw(jobAt(i), bands[static_cast<size_t>(b)], *scratch[static_cast<size_t>(drawer)]);
      });
    renders.clear();
    textures.clear();
    std::fill(std::begin(copyHints), std::end(copyHints), nullptr);
    rd = nullptr;
    td = nullptr;
  }

  void setState(const RenderState* render, const TextureState* texture, bool renderChanged, bool textureChanged) {
    if (threads == 1) {
      // The states themselves, unchanged until the flags say otherwise.
      rs = render;
      ts = texture;
      if (renderChanged || !rd) {
        ownRender.find(*render, ++serials);
        rd = &ownRender;
      }
      if (render->textured && (textureChanged || !td)) {
        ownTexture.find(*texture, ++serials);
        td = &ownTexture;
      }
      return;
    }
    // Queued primitives keep the states they were handed with.
    if (renderChanged || renders.empty()) {
      auto* c = renders.add(++serials);
      c->state = *render;
      c->derived.find(c->state, c->serial);
      rs = &c->state;
      rd = &c->derived;
    }
    if (render->textured && (textureChanged || textures.empty())) {
      // Bands read every copy from the thread that made it; the same texture
      // bound again (a palette reloaded per sprite) shares one.
      // The copy last found for the same place of texels is tried first.
      auto*& hint = copyHints[hintOf(*texture)];
      auto* t = hint && sameForDrawing(hint->state, *texture)
                    ? hint
                    : textures.find(16, [&](const TextureState& o) { return sameForDrawing(o, *texture); });
      if (!t) {
        t = textures.add(++serials);
        copyForDrawing(*texture, t->state);
        t->derived.find(t->state, t->serial);
      }
      hint = t;
      ts = &t->state;
      td = &t->derived;
    }
  }

  // pixels: about how many the job draws.
  void submit(Job& j, uint64_t pixels) {
    const RenderDerived& r = *rd;
    compared.wrote(r);
    bool reads = readsTexture(j);
    if (reads) {
      if (td->selfReadWith != r.serial) {
        bool self = false;
        td->levels.each([&](Range l) {
          for (int k = 0; k < r.count; ++k) self = self || overlaps(l, r.target[k].range);
        });
        td->selfRead = self;
        td->selfReadWith = r.serial;
      }
      j.selfRead = td->selfRead;
    }
    if (threads == 1) {
      if (!j.selfRead) decodeAhead(j, pixels);
      draw(j, Band{}, *scratch[0]);
      arena.clear();
      return;
    }
    // Rows of one primitive that share memory with other rows of it: drawn
    // alone, in row order.
    bool alone = j.selfRead || r.overlapping;
    if (queued > 0) {
      // A band may run ahead of the others: nothing it writes may be read
      // by another band's part of a primitive before, nor the other way.
      // The targets of the last primitive queued were found apart from what
      // was written before it, and written since only into the same rows.
      bool wait = alone;
      bool sameTargets = r.serial == checkedRender || sameAs(r, checked, checkedTargets);
      bool levelsApart = !reads || td->apartFrom == writtenVersion;
      if (!sameTargets || !levelsApart) {
        for (const Target& w : written) {
          if (!sameTargets)
            for (int k = 0; k < r.count; ++k)
              wait = wait || (overlaps(w.range, r.target[k].range) && !w.sameRows(r.target[k]));
          if (!levelsApart) td->levels.each([&](Range l) { wait = wait || overlaps(l, w.range); });
        }
        if (reads && !wait) td->apartFrom = writtenVersion;
      }
      // The textures read before the last primitive's targets were checked
      // are not checked again for the same targets.
      for (size_t i = sameTargets ? readChecked : 0; i < read.size(); ++i)
        for (int k = 0; k < r.count; ++k) wait = wait || overlaps(read[i], r.target[k].range);
      if (!sameTargets) {
        std::copy(r.target, r.target + r.count, checked);
        checkedTargets = r.count;
      }
      checkedRender = r.serial;
      readChecked = read.size();
      if (wait || queued == kChunk * kChunks) flush();
    }
    if (alone) {
      draw(j, Band{}, *scratch[static_cast<size_t>(threads)]);
      return;
    }
    decodeAhead(j, pixels);
    if (r.serial != writtenRender) {
      for (int k = 0; k < r.count; ++k) {
        const Target& t = r.target[k];
        auto same = std::find_if(written.begin(), written.end(), [&](const Target& w) { return w.sameRows(t); });
        if (same == written.end()) {
          written.push_back(t);
          ++writtenVersion;
        } else if (t.range.lo < same->range.lo || t.range.hi > same->range.hi) {
          same->range.lo = std::min(same->range.lo, t.range.lo);
          same->range.hi = std::max(same->range.hi, t.range.hi);
          ++writtenVersion;
        }
        writtenHull = hull(writtenHull, t.range);
      }
      writtenRender = r.serial;
    }
    if (reads && td->readRound != rounds) {
      td->levels.each([&](Range l) {
        if (std::none_of(read.begin(), read.end(), [&](const Range& o) { return o.lo == l.lo && o.hi == l.hi; }))
          read.push_back(l);
      });
      td->readRound = rounds;
    }
    queue(j, pixels);
  }

  static bool sameAs(const RenderDerived& r, const Target* t, int count) {
    if (r.count != count) return false;
    for (int k = 0; k < count; ++k)
      if (!r.target[k].sameRows(t[k]) || r.target[k].range.lo != t[k].range.lo || r.target[k].range.hi != t[k].range.hi)
        return false;
    return true;
  }

  void queue(const Job& j, uint64_t pixels) {
    size_t chunk = queued / kChunk;
    if (!chunks[chunk]) chunks[chunk] = std::make_unique<Job[]>(kChunk);
    jobAt(queued) = j;
    workers->publish(++queued, pixels);
  }

  void splitRows(void (*rows)(void*, int, int), void* context, int screenRows) {
    finish();
    if (threads == 1) {
      rows(context, 0, screenRows);
      return;
    }
    auto* call = arena.make<RowsCall>(1);
    *call = RowsCall{rows, context};
    Job j;
    j.kind = Kind::kRows;
    j.py1 = screenRows;
    j.call = call;
    queue(j, static_cast<uint64_t>(screenRows) * kMaxSpan);
    finish();
  }

  Job& jobAt(size_t i) { return chunks[i / kChunk][i % kChunk]; }

  // The game's sprite, and triangles that sample rows of an indexed texture,
  // from texels decoded ahead, when that pays; after the waits for earlier
  // primitives, so the texels are those the job would read.
  void decodeAhead(Job& j, uint64_t pixels) {
    auto release = [&] { flush(); };
    if (j.kind == Kind::kTriangle) {
      TriangleJob& tj = *j.tri;
      if (j.rs->textured && tj.rowV && tj.single && (j.ts->format == psm::kIndex8 || j.ts->format == psm::kIndex4)) {
        j.level = tj.level;
        // A triangle's texture is mostly a page or a font drawn by many
        // triangles: one decoding serves them all, frame after frame.
        if (worthDecoding(j, pixels, 256 * 256, 0))
          tj.texels = palettes.find(j, td->serial, td->palette, rounds, queued > 0, release).texels.data();
      }
      return;
    }
    if (!indexedSprite(j) || !worthDecoding(j, pixels, 128 * 128, 4)) return;
    j.planes = sprites.find(j, td->serial, td->sprite, rounds, queued > 0, release).planes.data();
  }

  void flush() {
    if (queued == 0) return;
    ++rounds;
    workers->finish(queued);
    queued = 0;
    written.clear();
    ++writtenVersion;
    writtenHull = Range{};
    read.clear();
    readChecked = 0;
    checkedRender = 0;
    checkedTargets = 0;
    writtenRender = 0;
    // The arena stays: the primitive being handed over may point into it.
    // The states in force stay; older ones are no longer pointed at.
    renders.keep(rs);
    textures.keep(ts);
    std::fill(std::begin(copyHints), std::end(copyHints), nullptr);
  }

  void finish() {
    flush();
    arena.clear();
    compared.forget();
  }

  void aboutToRead(uint32_t address, uint64_t bytes) {
    if (queued == 0) return;
    Range r = rangeOf(mem::base() + address, bytes);
    if (!overlaps(r, writtenHull)) return;
    for (const Target& w : written)
      if (overlaps(r, w.range)) {
        flush();
        return;
      }
  }

  // packColor of a vertex's colour; sprites mostly share one.
  uint32_t colorOf(const ScreenVertex& v) {
    float rgba[4] = {v.r, v.g, v.b, v.a};
    if (std::memcmp(rgba, lastRgba, sizeof rgba) != 0) {
      std::memcpy(lastRgba, rgba, sizeof rgba);
      lastColor = packColor(v.r, v.g, v.b, v.a);
    }
    return lastColor;
  }

  void sprite(const ScreenVertex& a, const ScreenVertex& b, bool through);
  void spriteTextured(Job& j, const ScreenVertex& a, const ScreenVertex& b, bool through);
  void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through);

  uint64_t& fragments;
  int threads = 1;
  std::unique_ptr<BandWorkers> workers;
  std::vector<Band> bands;
  std::vector<std::unique_ptr<Scratch>> scratch;
  // What the list's thread writes for every primitive, on lines apart from
  // what the bands read for every job (the above, and the chunks).
  alignas(64) const RenderState* rs = nullptr;
  const TextureState* ts = nullptr;
  // What was found of rs and ts (null: nothing yet).
  RenderDerived* rd = nullptr;
  TextureDerived* td = nullptr;
  uint64_t serials = 0;              // of states' contents
  float lastRgba[4] = {0, 0, 0, 0};  // the colour last packed (colorOf)
  uint32_t lastColor = packColor(0, 0, 0, 0);
  Snapshots<RenderState, RenderDerived> renders;
  Snapshots<TextureState, TextureDerived> textures;
  // Copies of textures by where their texels lie (a few bits of it), all
  // among those kept.
  static constexpr int kHintBits = 4;
  Snapshots<TextureState, TextureDerived>::Copy* copyHints[1 << kHintBits] = {};
  static size_t hintOf(const TextureState& t) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(t.level[0].data) * 0x9E3779B97F4A7C15ull) >>
                               (64 - kHintBits));
  }
  // One band: what is found of the states themselves.
  RenderDerived ownRender;
  TextureDerived ownTexture;
  // Jobs handed to the bands since they last finished, at fixed places the
  // bands read while more are added.
  static constexpr size_t kChunk = 1024, kChunks = 256;
  alignas(64) std::unique_ptr<Job[]> chunks[kChunks];
  alignas(64) size_t queued = 0;
  std::vector<Target> written;  // by the queued primitives
  uint64_t writtenVersion = 1;  // moved on by every change of written
  Range writtenHull;            // of written
  std::vector<Range> read;      // textures of the queued primitives
  // The targets of the last primitive queued after others (and its render
  // state's), and how many of read they were found apart from.
  Target checked[2];
  int checkedTargets = 0;
  uint64_t checkedRender = 0;  // serials of render states, 0 for none
  size_t readChecked = 0;
  // The render state whose targets were last put in written.
  uint64_t writtenRender = 0;
  Arena arena;
  uint64_t nextId = 0;
  Compared compared;
  DecodedTexels<SpriteEntry> sprites{compared};
  DecodedTexels<PaletteEntry> palettes{compared};
  uint64_t rounds = 0;  // flushes of queued jobs
};

// The reference's sprite() and spriteTextured(): the same choices from the
// same arithmetic, made once.
void FastRasterizer::Impl::sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) {
  const RenderState& r = *rs;
  if (!finite2(a) || !finite2(b)) return;
  float xa = clampCoord(std::min(a.x, b.x)), xb = clampCoord(std::max(a.x, b.x));
  float ya = clampCoord(std::min(a.y, b.y)), yb = clampCoord(std::max(a.y, b.y));
  Job j;
  j.rs = rs;
  j.ts = ts;
  j.px0 = std::max(r.clipX0, ceilToInt(xa - 0.5f));
  j.px1 = std::min(r.clipX1, ceilToInt(xb - 0.5f));
  j.py0 = std::max(r.clipY0, ceilToInt(ya - 0.5f));
  j.py1 = std::min(r.clipY1, ceilToInt(yb - 0.5f));
  if (j.px0 >= j.px1 || j.py0 >= j.py1) return;
  fragments += static_cast<uint64_t>(j.px1 - j.px0) * static_cast<uint64_t>(j.py1 - j.py0);
  j.color = colorOf(b);
  j.z = toDepth(b.z);
  if (r.clearMode) {
    j.kind = Kind::kClear;
  } else {
    j.needZ = r.depthTest || !through;
    j.checkRange = !through;
    if (r.textured) {
      spriteTextured(j, a, b, through);
    } else {
      j.kind = Kind::kFlat;
    }
  }
  submit(j, static_cast<uint64_t>(j.px1 - j.px0) * static_cast<uint64_t>(j.py1 - j.py0));
}

void FastRasterizer::Impl::spriteTextured(Job& j, const ScreenVertex& a, const ScreenVertex& b, bool through) {
  const RenderState& r = *rs;
  const TextureState& t = *ts;
  const TextureDerived& d = *td;
  int n = j.px1 - j.px0;
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double dudx = dx != 0 ? (static_cast<double>(b.s) - a.s) / dx : 0.0;
  double dvdy = dy != 0 ? (static_cast<double>(b.t) - a.t) / dy : 0.0;
  float lod = d.lod;
  bool single = d.single, linear = d.linear;
  double su = d.su, sv = d.sv;
  if (d.lodFixed) {
    j.level = d.level;
  } else {
    lod = lodFromRho2(static_cast<float>(std::max(dudx * dudx, dvdy * dvdy))) + t.levelBias;
    single = singleLevel(t, lod, j.level, linear);
    if (single) {
      su = powerOfTwo(t.level[j.level].log2w - t.level[0].log2w);
      sv = powerOfTwo(t.level[j.level].log2h - t.level[0].log2h);
    }
  }
  auto sampled = [&] {
    auto* m = arena.make<Sampled>(1);
    *m = Sampled{};
    m->id = nextId++;
    m->as = a.s, m->ax = a.x, m->at = a.t, m->ay = a.y;
    m->dudx = dudx;
    m->dvdy = dvdy;
    m->lod = lod;
    j.sampled = m;
    return m;
  };
  j.kind = Kind::kGeneral;
  if (!single) {
    sampled();
    return;
  }

  const TexLevel& tl = t.level[j.level];
  double uc = (a.s + ((j.px0 + 0.5) - a.x) * dudx) * su, du = dudx * su;
  j.vc = (a.t + ((j.py0 + 0.5) - a.y) * dvdy) * sv;
  j.dv = dvdy * sv;
  // inRange bounds uc, du and vc, dv (in units of 2^-20 too) far below 2^62.
  bool inRange = std::fabs(uc) < 1e9 && std::fabs(uc + du * n) < 1e9 && std::fabs(j.vc) < 1e9 &&
                 std::fabs(j.vc + j.dv * (j.py1 - j.py0)) < 1e9;
  bool centred = inRange && std::fabs(du) == 1.0 && std::fabs(j.dv) == 1.0 && whole(uc - 0.5) && whole(j.vc - 0.5);
  if ((!linear || centred) && inRange) {
    j.u0 = floorOf(uc * 65536.0);
    j.ustep = floorOf(du * 65536.0 + 0.5);
    bool copy = t.format == psm::k5650 && r.frameFormat == psm::k5650 && !r.blend && !r.alphaTest && !r.dither &&
                !r.depthTest && through && t.function == tfx::kModulate && j.color == 0xFFFFFFFFu && !t.doubling &&
                j.ustep == 65536 && (j.u0 >> 16) >= 0 && (j.u0 >> 16) + n <= tl.width;
    j.kind = copy ? Kind::kCopy5650 : Kind::kNearest;
    // inRange bounds vc + row * dv far below 2^52 units of 2^-20.
    constexpr double kRowUnit = static_cast<double>(1 << kRowFraction);
    double vcUnits = j.vc * kRowUnit, dvUnits = j.dv * kRowUnit;  // exact, as ldexp
    j.rowsFixed = whole(vcUnits) && whole(dvUnits);
    j.vcFixed = static_cast<int64_t>(vcUnits);
    j.dvFixed = static_cast<int64_t>(dvUnits);
    return;
  }
  Sampled* m = sampled();
  if (!linear) return;
  // The columns of a row are the same on every row: found once.
  j.kind = Kind::kLinear;
  int dw = tl.log2w - t.level[0].log2w;
  float mu = dw > 0 ? static_cast<float>(1 << dw) : 1.0f / static_cast<float>(1 << -dw);
  auto* xa = arena.make<int32_t>(static_cast<size_t>(n));
  auto* xb = arena.make<int32_t>(static_cast<size_t>(n));
  auto* fx = arena.make<uint8_t>(static_cast<size_t>(n));
  int lo = tl.width, hi = -1;
  for (int i = 0; i < n; ++i) {
    float u = static_cast<float>(a.s + ((j.px0 + i + 0.5) - a.x) * dudx);
    float uu = (dw ? u * mu : u) - 0.5f;
    int x0 = floorToInt(uu);
    fx[i] = static_cast<uint8_t>(fraction256(uu, x0));
    int ca = wrap(x0, tl.width, t.clampU), cb = wrap(x0 + 1, tl.width, t.clampU);
    xa[i] = ca;
    xb[i] = cb;
    lo = std::min(lo, std::min(ca, cb));
    hi = std::max(hi, std::max(ca, cb));
  }
  m->xa = xa;
  m->xb = xb;
  m->fx = fx;
  m->xMin = lo;
  m->xMax = hi;
}

// Every row's span of a triangle found here once, for all bands.
void FastRasterizer::Impl::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) {
  auto* tr = new (arena.make<TriangleJob>(1)) TriangleJob{};
  if (!setUpTriangle(*rs, rs->textured ? ts : nullptr, a, b, c, through, tr->setup)) return;
  const TriangleSetup& t = tr->setup;
  auto rows = static_cast<size_t>(t.py1 - t.py0 + 1);
  auto* xs = arena.make<int32_t>(rows);
  auto* ns = arena.make<int32_t>(rows);
  uint64_t covered = 0;
  int widest = 0;
  TriangleRows(t).all(xs, ns, static_cast<int>(rows), covered, widest);
  if (covered == 0) return;
  fragments += covered;
  tr->x = xs;
  tr->n = ns;
  tr->id = nextId++;
  tr->widest = widest;
  prepareTriangle(*rs, rs->textured ? ts : nullptr, *tr);
  Job j;
  j.kind = Kind::kTriangle;
  j.rs = rs;
  j.ts = ts;
  j.tri = tr;
  submit(j, covered);
}

FastRasterizer::FastRasterizer() : impl_(std::make_unique<Impl>(fragments_)) {}
FastRasterizer::~FastRasterizer() = default;

void FastRasterizer::setThreads(int threads) { impl_->setThreads(threads); }
void FastRasterizer::setState(const RenderState* render, const TextureState* texture, bool renderChanged,
                              bool textureChanged) {
  impl_->setState(render, texture, renderChanged, textureChanged);
}
void FastRasterizer::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) {
  impl_->triangle(a, b, c, through);
}
void FastRasterizer::sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) {
  impl_->sprite(a, b, through);
}
void FastRasterizer::readingVideoMemory(uint32_t address, uint64_t bytes) { impl_->aboutToRead(address, bytes); }
void FastRasterizer::finish() { impl_->finish(); }
void FastRasterizer::splitRows(void (*rows)(void*, int, int), void* context, int screenRows) {
  impl_->splitRows(rows, context, screenRows);
}

}  // namespace hh::ge
