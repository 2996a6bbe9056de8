#include "handheld/ge/fast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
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
template <class T>
class Snapshots {
 public:
  struct Copy {
    T state;
    uint64_t serial = 0;
  };
  Copy* add() {
    if (used_ == all_.size()) all_.push_back(std::make_unique<Copy>());
    Copy* c = all_[used_++].get();
    c->serial = ++serials_;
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
  uint64_t serials_ = 0;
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
  if (std::memcmp(&a, &b, offsetof(TextureState, clutColor)) != 0) return false;
  Table ta = tableOf(a), tb = tableOf(b);
  return ta.bytes == 0 || std::memcmp(ta.at, tb.at, ta.bytes) == 0;
}

// 2^e for the difference of two levels' sizes (|e| <= 10), exactly as
// ldexp(1.0, e), without its call for every sprite.
double powerOfTwo(int e) { return e >= 0 ? static_cast<double>(1u << e) : 1.0 / static_cast<double>(1u << -e); }

// The memory of a texture's levels, found once a primitive.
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

// The game's sprites (indexedSprite) through their palettes, decoded once
// for the many sprites and frames that draw the same texels through the
// same palette: what planes5650 reads. An entry is used only while its
// texture's bytes and palette are still those it was made from.
class SpriteTexels {
 public:
  // Small textures only, drawn mostly whole: checking and decoding one
  // costs little against drawing it.
  static bool worth(const Job& j) {
    const TexLevel& l = j.ts->level[j.level];
    int64_t area = static_cast<int64_t>(l.width) * l.height;
    return area <= kMaxTexels && area <= 4 * static_cast<int64_t>(j.px1 - j.px0) * (j.py1 - j.py0);
  }

  // The planes for j. serial: of the copy of the texture state j reads (0:
  // none), whose palette need not be compared again with an entry's made
  // or checked from it. round: the rasterizer's round of queued jobs, which
  // may read the entries used in it; release() waits for them to be drawn.
  template <class Release>
  const uint16_t* find(const Job& j, uint64_t serial, const uint64_t& round, bool queued, Release release) {
    const TextureState& t = *j.ts;
    const TexLevel& l = t.level[j.level];
    bool over = indexedOver(j);
    int skip = indexedSkip(j);
    Entry* e = nullptr;
    for (auto& c : entries_)
      if (c->data == l.data && c->width == l.width && c->height == l.height && c->bufferWidth == l.bufferWidth &&
          c->over == over && c->skip == skip &&
          ((serial != 0 && c->lutSerial == serial) || std::memcmp(c->lut, t.lut, sizeof c->lut) == 0)) {
        e = c.get();
        break;
      }
    if (!e || !sameTexels(*e, l)) {
      if (!e && entries_.size() < kEntries) {
        entries_.push_back(std::make_unique<Entry>());
        e = entries_.back().get();
      } else if (!e) {
        e = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
              return a->used < b->used;
            })->get();
      }
      // Queued jobs may still draw from what is about to be decoded anew.
      if (queued && e->round == round) release();
      decode(*e, t, l, over, skip);
    }
    e->lutSerial = serial;
    e->round = round;
    e->used = ++uses_;
    return e->planes.data();
  }

 private:
  static constexpr int64_t kMaxTexels = 128 * 128;
  static constexpr size_t kEntries = 32;

  struct Entry {
    const uint8_t* data = nullptr;
    int width = 0, height = 0, bufferWidth = 0;
    bool over = false;
    int skip = -1;
    uint32_t lut[256];
    uint64_t lutSerial = 0;        // of a copy of a texture state whose palette is lut
    std::vector<uint8_t> texels;   // as decoded, width a row
    std::vector<uint16_t> planes;  // four planes a row
    uint64_t round = ~0ull, used = 0;
  };

  static bool sameTexels(const Entry& e, const TexLevel& l) {
    if (l.bufferWidth == l.width)
      return std::memcmp(e.texels.data(), l.data, static_cast<size_t>(l.width) * l.height) == 0;
    for (int y = 0; y < l.height; ++y)
      if (std::memcmp(e.texels.data() + static_cast<size_t>(y) * l.width,
                      l.data + static_cast<size_t>(y) * l.bufferWidth, static_cast<size_t>(l.width)) != 0)
        return false;
    return true;
  }

  // The one-pass store's arithmetic, per palette entry: pixels left alone
  // keep the destination whole (ia 255, products 0).
  static void decode(Entry& e, const TextureState& t, const TexLevel& l, bool over, int skip) {
    e.data = l.data;
    e.width = l.width;
    e.height = l.height;
    e.bufferWidth = l.bufferWidth;
    e.over = over;
    e.skip = skip;
    std::memcpy(e.lut, t.lut, sizeof e.lut);
    uint16_t entry[256][4];
    for (int v = 0; v < 256; ++v) {
      uint32_t c = t.lut[v], a = c >> 24, k = over ? a : 255;
      bool left = static_cast<int>(a) <= skip;
      for (int ch = 0; ch < 3; ++ch) entry[v][ch] = left ? 0 : static_cast<uint16_t>(((c >> (8 * ch)) & 0xFF) * k);
      entry[v][3] = static_cast<uint16_t>(left ? 255 : 255 - k);
    }
    auto w = static_cast<size_t>(l.width);
    e.texels.resize(w * static_cast<size_t>(l.height));
    e.planes.resize(4 * w * static_cast<size_t>(l.height));
    for (int y = 0; y < l.height; ++y) {
      const uint8_t* src = l.data + static_cast<size_t>(y) * l.bufferWidth;
      std::memcpy(e.texels.data() + y * w, src, w);
      uint16_t* p = e.planes.data() + 4 * w * static_cast<size_t>(y);
      for (size_t x = 0; x < w; ++x)
        for (int ch = 0; ch < 4; ++ch) p[ch * w + x] = entry[src[x]][ch];
    }
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  uint64_t uses_ = 0;
};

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
  }

  void setState(const RenderState* render, const TextureState* texture, bool renderChanged, bool textureChanged) {
    if (threads == 1) {
      rs = render;
      ts = texture;
      tsSerial = 0;
      return;
    }
    // Queued primitives keep the states they were handed with.
    if (renderChanged || renders.empty()) {
      RenderState* r = &renders.add()->state;
      *r = *render;
      rs = r;
    }
    if (render->textured && (textureChanged || textures.empty())) {
      // Bands read every copy from the thread that made it; the same texture
      // bound again (a palette reloaded per sprite) shares one.
      auto* t = textures.find(16, [&](const TextureState& o) { return sameForDrawing(o, *texture); });
      if (!t) {
        t = textures.add();
        copyForDrawing(*texture, t->state);
      }
      ts = &t->state;
      tsSerial = t->serial;
    }
  }

  // pixels: about how many the job draws.
  void submit(Job& j, uint64_t pixels) {
    j.id = nextId++;
    Target target[2];
    int nt = targets(*j.rs, target);
    bool reads = readsTexture(j);
    Levels levels;
    if (reads) levels = Levels(*j.ts);
    if (reads) {
      levels.each([&](Range r) {
        for (int k = 0; k < nt; ++k) j.selfRead = j.selfRead || overlaps(r, target[k].range);
      });
    }
    if (threads == 1) {
      if (!j.selfRead) decodeAhead(j);
      draw(j, Band{}, *scratch[0]);
      arena.clear();
      return;
    }
    // Rows of one primitive that share memory with other rows of it: drawn
    // alone, in row order.
    bool alone = j.selfRead || (nt == 2 && overlaps(target[0].range, target[1].range));
    if (queued > 0) {
      // A band may run ahead of the others: nothing it writes may be read
      // by another band's part of a primitive before, nor the other way.
      bool wait = alone;
      for (const Target& w : written) {
        for (int k = 0; k < nt; ++k) wait = wait || (overlaps(w.range, target[k].range) && !w.sameRows(target[k]));
        if (reads) levels.each([&](Range r) { wait = wait || overlaps(r, w.range); });
      }
      // The textures read before the last primitive's targets were checked
      // are not checked again for the same targets.
      bool sameTargets = nt == checkedTargets;
      for (int k = 0; k < nt && sameTargets; ++k)
        sameTargets = target[k].sameRows(checked[k]) && target[k].range.lo == checked[k].range.lo &&
                      target[k].range.hi == checked[k].range.hi;
      for (size_t i = sameTargets ? readChecked : 0; i < read.size(); ++i)
        for (int k = 0; k < nt; ++k) wait = wait || overlaps(read[i], target[k].range);
      std::copy(target, target + nt, checked);
      checkedTargets = nt;
      readChecked = read.size();
      if (wait || queued == kChunk * kChunks) flush();
    }
    if (alone) {
      draw(j, Band{}, *scratch[static_cast<size_t>(threads)]);
      return;
    }
    decodeAhead(j);
    for (int k = 0; k < nt; ++k) {
      auto same = std::find_if(written.begin(), written.end(), [&](const Target& w) { return w.sameRows(target[k]); });
      if (same == written.end()) {
        written.push_back(target[k]);
      } else {
        same->range.lo = std::min(same->range.lo, target[k].range.lo);
        same->range.hi = std::max(same->range.hi, target[k].range.hi);
      }
    }
    if (reads) {
      levels.each([&](Range r) {
        if (std::none_of(read.begin(), read.end(), [&](const Range& o) { return o.lo == r.lo && o.hi == r.hi; }))
          read.push_back(r);
      });
    }
    queue(j, pixels);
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
    Job j;
    j.kind = Kind::kRows;
    j.id = nextId++;
    j.py1 = screenRows;
    j.rows = rows;
    j.rowsContext = context;
    queue(j, static_cast<uint64_t>(screenRows) * kMaxSpan);
    finish();
  }

  Job& jobAt(size_t i) { return chunks[i / kChunk][i % kChunk]; }

  // The game's sprite from texels decoded ahead, when that pays; after the
  // waits for earlier primitives, so the texels are those the job would read.
  void decodeAhead(Job& j) {
    if (!indexedSprite(j) || !SpriteTexels::worth(j)) return;
    j.planes = spriteTexels.find(j, tsSerial, rounds, queued > 0, [&] { flush(); });
    j.planeWidth = j.ts->level[j.level].width;
  }

  void flush() {
    if (queued == 0) return;
    ++rounds;
    workers->finish(queued);
    queued = 0;
    written.clear();
    read.clear();
    readChecked = 0;
    // The arena stays: the primitive being handed over may point into it.
    // The states in force stay; older ones are no longer pointed at.
    renders.keep(rs);
    textures.keep(ts);
  }

  void finish() {
    flush();
    arena.clear();
  }

  void aboutToRead(uint32_t address, uint64_t bytes) {
    if (queued == 0) return;
    Range r = rangeOf(mem::base() + address, bytes);
    for (const Target& w : written)
      if (overlaps(r, w.range)) {
        flush();
        return;
      }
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
  uint64_t tsSerial = 0;  // of the copy ts is, 0 if it is the state itself
  Snapshots<RenderState> renders;
  Snapshots<TextureState> textures;
  // Jobs handed to the bands since they last finished, at fixed places the
  // bands read while more are added.
  static constexpr size_t kChunk = 1024, kChunks = 256;
  alignas(64) std::unique_ptr<Job[]> chunks[kChunks];
  alignas(64) size_t queued = 0;
  std::vector<Target> written;  // by the queued primitives
  std::vector<Range> read;      // textures of the queued primitives
  // The targets of the last primitive queued after others, and how many of
  // read they were found apart from.
  Target checked[2];
  int checkedTargets = 0;
  size_t readChecked = 0;
  Arena arena;
  uint64_t nextId = 0;
  SpriteTexels spriteTexels;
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
  j.color = packColor(b.r, b.g, b.b, b.a);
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
  int n = j.px1 - j.px0;
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  j.dudx = dx != 0 ? (static_cast<double>(b.s) - a.s) / dx : 0.0;
  j.dvdy = dy != 0 ? (static_cast<double>(b.t) - a.t) / dy : 0.0;
  j.as = a.s, j.ax = a.x, j.at = a.t, j.ay = a.y;
  if (t.levelMode == tfx::kLevelConst) {
    j.lod = t.levelBias;
  } else if (needsLod(t)) {
    j.lod = lodFromRho2(static_cast<float>(std::max(j.dudx * j.dudx, j.dvdy * j.dvdy))) + t.levelBias;
  }
  j.kind = Kind::kGeneral;
  bool linear;
  if (!singleLevel(t, j.lod, j.level, linear)) return;

  const TexLevel& tl = t.level[j.level];
  double su = powerOfTwo(tl.log2w - t.level[0].log2w);
  double sv = powerOfTwo(tl.log2h - t.level[0].log2h);
  double uc = (a.s + ((j.px0 + 0.5) - a.x) * j.dudx) * su, du = j.dudx * su;
  j.vc = (a.t + ((j.py0 + 0.5) - a.y) * j.dvdy) * sv;
  j.dv = j.dvdy * sv;
  bool centred = std::fabs(du) == 1.0 && std::fabs(j.dv) == 1.0 && uc - 0.5 == std::floor(uc - 0.5) &&
                 j.vc - 0.5 == std::floor(j.vc - 0.5);
  bool inRange = std::fabs(uc) < 1e9 && std::fabs(uc + du * n) < 1e9 && std::fabs(j.vc) < 1e9 &&
                 std::fabs(j.vc + j.dv * (j.py1 - j.py0)) < 1e9;
  if ((!linear || centred) && inRange) {
    j.u0 = static_cast<int64_t>(std::floor(uc * 65536.0));
    j.ustep = static_cast<int64_t>(std::floor(du * 65536.0 + 0.5));
    bool copy = t.format == psm::k5650 && r.frameFormat == psm::k5650 && !r.blend && !r.alphaTest && !r.dither &&
                !r.depthTest && through && t.function == tfx::kModulate && j.color == 0xFFFFFFFFu && !t.doubling &&
                j.ustep == 65536 && (j.u0 >> 16) >= 0 && (j.u0 >> 16) + n <= tl.width;
    j.kind = copy ? Kind::kCopy5650 : Kind::kNearest;
    // inRange bounds vc + row * dv far below 2^52 units of 2^-20.
    constexpr double kRowUnit = static_cast<double>(1 << kRowFraction);
    double vcUnits = j.vc * kRowUnit, dvUnits = j.dv * kRowUnit;  // exact, as ldexp
    j.rowsFixed = vcUnits == std::floor(vcUnits) && dvUnits == std::floor(dvUnits);
    j.vcFixed = static_cast<int64_t>(vcUnits);
    j.dvFixed = static_cast<int64_t>(dvUnits);
    return;
  }
  if (!linear) return;
  // The columns of a row are the same on every row: found once.
  j.kind = Kind::kLinear;
  int dw = tl.log2w - t.level[0].log2w;
  float mu = dw > 0 ? static_cast<float>(1 << dw) : 1.0f / static_cast<float>(1 << -dw);
  auto* xa = arena.make<int32_t>(static_cast<size_t>(n));
  auto* xb = arena.make<int32_t>(static_cast<size_t>(n));
  auto* fx = arena.make<uint8_t>(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float u = static_cast<float>(a.s + ((j.px0 + i + 0.5) - a.x) * j.dudx);
    float uu = (dw ? u * mu : u) - 0.5f;
    int x0 = floorToInt(uu);
    fx[i] = static_cast<uint8_t>(fraction256(uu, x0));
    xa[i] = wrap(x0, tl.width, t.clampU);
    xb[i] = wrap(x0 + 1, tl.width, t.clampU);
  }
  j.xa = xa;
  j.xb = xb;
  j.fx = fx;
  j.xMin = std::min(*std::min_element(xa, xa + n), *std::min_element(xb, xb + n));
  j.xMax = std::max(*std::max_element(xa, xa + n), *std::max_element(xb, xb + n));
}

// Every row's span of a triangle found here once, for all bands.
void FastRasterizer::Impl::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) {
  auto* tr = arena.make<TriangleJob>(1);
  if (!setUpTriangle(*rs, rs->textured ? ts : nullptr, a, b, c, through, tr->setup)) return;
  const TriangleSetup& t = tr->setup;
  auto rows = static_cast<size_t>(t.py1 - t.py0 + 1);
  auto* xs = arena.make<int32_t>(rows);
  auto* ns = arena.make<int32_t>(rows);
  uint64_t covered = 0;
  for (int py = t.py0; py <= t.py1; ++py) {
    int x, n;
    triangleRow(t, py, x, n);
    xs[py - t.py0] = x;
    ns[py - t.py0] = n;
    covered += static_cast<uint64_t>(n);
  }
  if (covered == 0) return;
  fragments += covered;
  tr->x = xs;
  tr->n = ns;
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
void FastRasterizer::aboutToRead(uint32_t address, uint64_t bytes) { impl_->aboutToRead(address, bytes); }
void FastRasterizer::finish() { impl_->finish(); }
void FastRasterizer::splitRows(void (*rows)(void*, int, int), void* context, int screenRows) {
  impl_->splitRows(rows, context, screenRows);
}

}  // namespace hh::ge
