// Recording a frame's lists and the memory they read into a capture file.
#include "handheld/ge/capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "handheld/display/capture.h"
#include "handheld/ge/ge.h"
#include "handheld/ge/record.h"
#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

// Captures one display flip's worth of GE lists into a file and plays such a file back. A request
// waits in one shared recorder. The first list of the wanted flip snapshots registers and video
// memory, the addresses each list reads are gathered while it runs, and the bytes behind them are
// copied when it ends. The file is written once a later flip's list starts or the capture is
// finished. Playback goes in a fixed order: load, install into a fresh arena, then replay.
constexpr char kMagic[8] = {'K', 'Z', '6', 'G', 'E', 'F', 'R', 'M'};
// 2: the GE state lost its base field and keeps one dirty mask.
constexpr uint32_t kVersion = 2;
constexpr uint32_t kPage = 4096;

struct Recorder {
  uint64_t flip = 0;  // 0: nothing asked for
  std::string path;
  bool started = false;
  RecordedFrame frame;
  std::vector<std::pair<uint32_t, uint64_t>> ranges;  // of the list running now
};

// Guards gRecorder. The mutex is not recursive, so beginRun, which already holds it, calls
// flushLocked rather than finishCapture.
std::mutex gLock;
Recorder gRecorder;

bool inVram(uint32_t address) { return address >= mem::kVramBase && address - mem::kVramBase < mem::kVramSize; }

// Ranges outside video memory, joined where they touch or overlap.
std::vector<std::pair<uint32_t, uint64_t>> merged(std::vector<std::pair<uint32_t, uint64_t>> r) {
  // Sorting by start address lets one pass compare each range with the last one kept. The sums are
  // 64-bit, so a range reaching the top of the 32-bit address space does not wrap.
  std::sort(r.begin(), r.end());
  std::vector<std::pair<uint32_t, uint64_t>> out;
  for (auto [a, n] : r) {
    if (inVram(a) || n == 0) continue;
    if (!out.empty() && a <= out.back().first + out.back().second) {
      // The maximum matters when a range lies inside the one before: 0x1000 + 0x100 followed by
      // 0x1010 + 0x10 must still end at 0x1100. Partial overlap extends it: 0x1000 + 0x20 and
      // 0x1010 + 0x30 become 0x1000 + 0x40.
      uint64_t end = std::max<uint64_t>(out.back().first + out.back().second, a + n);
      out.back().second = end - out.back().first;
    } else {
      out.emplace_back(a, n);
    }
  }
  return out;
}

// Writes the value's raw bytes, so T must be trivially copyable and its width is part of the file
// format. Reader::get must read the same types in the same order.
template <typename T>
void put(std::FILE* f, const T& v) {
  std::fwrite(&v, sizeof v, 1, f);
}

bool writeFrame(const RecordedFrame& fr, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(kMagic, 1, sizeof kMagic, f);
  put(f, kVersion);
  put(f, fr.heapSize);
  put(f, static_cast<uint32_t>(sizeof fr.state));
  std::fwrite(&fr.state, sizeof fr.state, 1, f);
  // Video memory is mostly empty: only pages holding something are kept.
  std::vector<uint32_t> pages;
  for (uint32_t p = 0; p < mem::kVramSize / kPage; ++p) {
    const uint8_t* b = fr.vram.data() + static_cast<size_t>(p) * kPage;
    if (std::any_of(b, b + kPage, [](uint8_t v) { return v != 0; })) pages.push_back(p);
  }
  put(f, static_cast<uint32_t>(pages.size()));
  for (uint32_t p : pages) {
    // The page number goes before its bytes because skipped pages leave gaps; the loader starts
    // from zeroed video memory, which restores them.
    put(f, p);
    std::fwrite(fr.vram.data() + static_cast<size_t>(p) * kPage, 1, kPage, f);
  }
  put(f, static_cast<uint32_t>(fr.runs.size()));
  for (const auto& run : fr.runs) {
    put(f, run.address);
    put(f, static_cast<uint32_t>(run.chunks.size()));
    for (const auto& c : run.chunks) {
      put(f, c.address);
      put(f, static_cast<uint32_t>(c.bytes.size()));
      std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    }
  }
  put(f, fr.vramHash);
  // The stream's error flag is sticky, so one test covers every write above. fclose comes first in
  // the return so that the file is closed even after an error, and its own failure counts because
  // it flushes the last buffered bytes.
  bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// Caller holds gLock.
bool flushLocked() {
  Recorder& r = gRecorder;
  if (r.flip == 0) return true;
  bool ok = true;
  if (r.started) {
    ok = writeFrame(r.frame, r.path);
    if (!ok) std::fprintf(stderr, "ge: cannot write the recorded frame '%s'\n", r.path.c_str());
  } else {
    std::fprintf(stderr, "ge: no list ran for flip %llu, nothing recorded\n", static_cast<unsigned long long>(r.flip));
    ok = false;
  }
  // The request is dropped even when writing failed: there is no second attempt, and another call
  // finds flip 0 and returns true.
  r = Recorder{};
  return ok;
}

class Reader {
 public:
  explicit Reader(std::FILE* f) : f_(f) {}
  template <typename T>
  bool get(T& v) {
    return std::fread(&v, sizeof v, 1, f_) == 1;
  }
  bool bytes(void* p, size_t n) { return n == 0 || std::fread(p, 1, n, f_) == n; }

 private:
  std::FILE* f_;
};

}  // namespace

namespace record {

bool gActive = false;

// Joins a read only to the one just before it, which keeps sequential reads to one entry: 4 bytes
// at 0x1000, then 4 at 0x1004, become 8 at 0x1000. Other overlaps are left to merged().
void noteRange(uint32_t address, uint64_t bytes) {
  auto& r = gRecorder.ranges;
  if (!r.empty() && r.back().first + r.back().second == address) {
    r.back().second += bytes;
    return;
  }
  r.emplace_back(address, bytes);
}

void beginRun(uint32_t address, const GeState& state) {
  std::lock_guard lock(gLock);
  Recorder& r = gRecorder;
  if (r.flip == 0) return;
  // For flip 10, lists are recorded while the display's count is 9. At 8 or less the request keeps
  // waiting; at 10 or more the frame is over and gets written.
  uint64_t shown = display::flipCount();
  if (shown + 1 < r.flip) return;
  if (shown + 1 > r.flip) {
    flushLocked();
    return;
  }
  // Registers and video memory are taken before the first list only; replay reproduces later
  // changes by running the lists in order.
  if (!r.started) {
    r.started = true;
    r.frame.heapSize = mem::heapSize();
    r.frame.state = state;
    const auto* vram = static_cast<const uint8_t*>(mem::ptr(mem::kVramBase, mem::kVramSize));
    r.frame.vram.assign(vram, vram + mem::kVramSize);
  }
  // Clears bit 30, which selects the uncached view of the same memory.
  r.frame.runs.push_back(RecordedFrame::Run{address & ~0x40000000u, {}});
  r.ranges.clear();
  gActive = true;
}

void endRun() {
  if (!gActive) return;
  std::lock_guard lock(gLock);
  gActive = false;
  Recorder& r = gRecorder;
  for (auto [a, n] : merged(std::move(r.ranges))) {
    const auto* p = static_cast<const uint8_t*>(mem::ptr(a, static_cast<uint32_t>(std::min<uint64_t>(n, 1u << 30))));
    if (!p) continue;  // the list itself found it outside memory
    r.frame.runs.back().chunks.push_back(RecordedFrame::Chunk{a, std::vector<uint8_t>(p, p + n)});
  }
  r.ranges.clear();
  // Computed after every list, each result replacing the last, so the value left is that of the
  // finished frame.
  r.frame.vramHash = vramHash();
}

}  // namespace record

void captureFlip(uint64_t flip, const std::string& path) {
  std::lock_guard lock(gLock);
  // Discards any earlier request together with what it had recorded, unwritten.
  gRecorder = Recorder{};
  gRecorder.flip = flip;
  gRecorder.path = path;
}

bool finishCapture() {
  std::lock_guard lock(gLock);
  return flushLocked();
}

uint64_t vramHash() {
  const auto* p = static_cast<const uint8_t*>(mem::ptr(mem::kVramBase, mem::kVramSize));
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t i = 0; i < mem::kVramSize; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

bool loadRecordedFrame(const std::string& path, RecordedFrame& out, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = "cannot read the recorded frame '" + path + "'";
    return false;
  }
  Reader in(file.get());
  auto bad = [&]() {
    error = "'" + path + "' is not a recorded frame of this build";
    return false;
  };
  char magic[8];
  uint32_t version = 0, stateSize = 0, pages = 0, runs = 0;
  // Cleared first so nothing of an earlier frame survives. After a failure it may hold a partly
  // read frame, so callers must go by the return value.
  out = RecordedFrame{};
  if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return bad();
  if (!in.get(version) || version != kVersion || !in.get(out.heapSize) || out.heapSize > mem::kMaxHeapSize)
    return bad();
  // The state is stored as raw bytes; a size that differs from this build's GeState is rejected
  // before anything is read into it.
  if (!in.get(stateSize) || stateSize != sizeof out.state || !in.bytes(&out.state, sizeof out.state)) return bad();
  out.vram.assign(mem::kVramSize, 0);
  if (!in.get(pages) || pages > mem::kVramSize / kPage) return bad();
  for (uint32_t i = 0; i < pages; ++i) {
    uint32_t page = 0;
    if (!in.get(page) || page >= mem::kVramSize / kPage) return bad();
    if (!in.bytes(out.vram.data() + static_cast<size_t>(page) * kPage, kPage)) return bad();
  }
  // Counts and sizes are checked before each resize, so a damaged file cannot ask for an
  // arbitrarily large allocation.
  if (!in.get(runs) || runs > 4096) return bad();
  out.runs.resize(runs);
  for (auto& run : out.runs) {
    uint32_t chunks = 0;
    if (!in.get(run.address) || !in.get(chunks) || chunks > (1u << 20)) return bad();
    run.chunks.resize(chunks);
    for (auto& c : run.chunks) {
      uint32_t size = 0;
      if (!in.get(c.address) || !in.get(size) || size > mem::kHeapBase + mem::kMaxHeapSize) return bad();
      c.bytes.resize(size);
      if (!in.bytes(c.bytes.data(), size)) return bad();
    }
  }
  if (!in.get(out.vramHash)) return bad();
  return true;
}

namespace {
void installChunks(const RecordedFrame::Run& run) {
  for (const auto& c : run.chunks)
    std::memcpy(mem::ptr(c.address, static_cast<uint32_t>(c.bytes.size())), c.bytes.data(), c.bytes.size());
}
}  // namespace

bool installRecordedFrame(const RecordedFrame& frame) {
  // Must come before the copies, which write into the new arena. Every chunk of every run is then
  // checked to fit, because installChunks copies without testing the pointer; replay relies on
  // this having returned true.
  mem::init(frame.heapSize);
  std::memcpy(mem::ptr(mem::kVramBase, mem::kVramSize), frame.vram.data(), mem::kVramSize);
  for (const auto& run : frame.runs)
    for (const auto& c : run.chunks)
      if (!mem::ptr(c.address, static_cast<uint32_t>(c.bytes.size()))) return false;
  if (!frame.runs.empty()) installChunks(frame.runs.front());
  return true;
}

void replayRecordedFrame(const RecordedFrame& frame) {
  setState(frame.state);
  // One list's memory stays in place from installRecordedFrame on; several
  // lists may have read one address with different contents.
  bool several = frame.runs.size() > 1;
  // The loop variable is not called run, as elsewhere, because that would hide the function run()
  // called in the body.
  for (const auto& r : frame.runs) {
    if (several) installChunks(r);
    run(r.address);
  }
}

}  // namespace hh::ge
