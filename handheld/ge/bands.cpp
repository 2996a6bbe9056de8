#include "handheld/ge/bands.h"

namespace hh::ge {

BandWorkers::BandWorkers(int bands, std::function<void(int, size_t)> draw) : draw_(std::move(draw)) {
  for (int b = 0; b < bands; ++b) threads_.emplace_back([this, b] { loop(b); });
}

BandWorkers::~BandWorkers() {
  word_.store(kStop, std::memory_order_release);
  word_.notify_all();
  for (auto& t : threads_) t.join();
}

namespace {

// A band out of work looks again this many times before it sleeps: waking
// it costs more than drawing a small sprite.
constexpr int kSpins = 256;
// Sleeping bands are woken for this many pixels, not for every sprite.
constexpr uint64_t kWakePixels = 32 * 1024;
// Jobs are handed over a few at a time: every store to the word the bands
// watch costs the list's thread a trip to their caches.
constexpr size_t kBatchJobs = 8;
constexpr uint64_t kBatchPixels = 4 * 1024;

void pause() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void BandWorkers::publish(size_t count, uint64_t pixels) {
  unstored_ += pixels;
  if (count - stored_ < kBatchJobs && unstored_ < kBatchPixels) return;
  pixels = unstored_;
  unstored_ = 0;
  stored_ = count;
  uint64_t round = word_.load(std::memory_order_relaxed) & ~(kClosed | kCount);
  // Both orders full: a band about to wait either sees the new word or is
  // seen waiting.
  word_.store(round | count, std::memory_order_seq_cst);
  unsignalled_ += pixels;
  if (unsignalled_ >= kWakePixels && waiting_.load(std::memory_order_seq_cst) > 0) {
    unsignalled_ = 0;
    word_.notify_all();
  }
}

void BandWorkers::finish(size_t count) {
  unsignalled_ = 0;
  unstored_ = 0;
  stored_ = 0;
  uint64_t round = word_.load(std::memory_order_relaxed) & ~(kClosed | kCount);
  word_.store(round | kClosed | count, std::memory_order_release);
  word_.notify_all();
  for (int d = done_.load(std::memory_order_acquire); d < bands(); d = done_.load(std::memory_order_acquire))
    done_.wait(d, std::memory_order_acquire);
  done_.store(0, std::memory_order_relaxed);
  // Bands that are asleep stay so until the next round has work enough for
  // them (publish) or is closed: no wake-up for an empty round.
  word_.store(round + kRound, std::memory_order_seq_cst);
}

void BandWorkers::loop(int band) {
  size_t cursor = 0;
  uint64_t round = 0;
  bool reported = false;
  for (;;) {
    uint64_t w = word_.load(std::memory_order_acquire);
    if (w == kStop) return;
    if ((w & ~(kClosed | kCount)) != round) {  // a new round
      round = w & ~(kClosed | kCount);
      cursor = 0;
      reported = false;
    }
    if (cursor < (w & kCount)) {
      draw_(band, cursor++);
      continue;
    }
    if ((w & kClosed) && !reported) {
      // This round is drawn; the last band to say so wakes the list.
      reported = true;
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands()) done_.notify_one();
      continue;
    }
    bool changed = false;
    for (int i = 0; i < kSpins && !changed; ++i) {
      pause();
      changed = word_.load(std::memory_order_acquire) != w;
    }
    if (changed) continue;
    waiting_.fetch_add(1, std::memory_order_seq_cst);
    word_.wait(w, std::memory_order_acquire);
    waiting_.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace hh::ge
