// Host threads that rasterize bands of rows side by side while the list is
// still being read: one thread a band, each drawing, in order, every job
// published so far. They are not handheld threads: the list that hands them
// work waits for all of them before it ends, so nothing they do is seen by
// the kernel's clock or scheduling.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace hh::ge {

class BandWorkers {
 public:
  // draw(band, job) draws a band's part of a job.
  BandWorkers(int bands, std::function<void(int, size_t)> draw);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int bands() const { return static_cast<int>(threads_.size()); }
  // Jobs 0 .. count - 1 of this round may be drawn; the last one covers
  // about `pixels`. Bands asleep are woken once enough work waits for them.
  void publish(size_t count, uint64_t pixels);
  // Returns once every band has drawn jobs 0 .. count - 1; the next round
  // starts again from job 0.
  void finish(size_t count);

 private:
  void loop(int band);
  // Wakes the bands asleep, if any.
  void wakeBands();

  // Round, closed bit and count in one word, so that a band never mistakes
  // one round's word for another's.
  static constexpr uint64_t kClosed = 1ull << 39;
  static constexpr uint64_t kCount = kClosed - 1;
  static constexpr uint64_t kRound = 1ull << 40;
  static constexpr uint64_t kStop = ~0ull;

  // Read by the bands for every job: on a line the list's counters do not
  // write, or each publish would take it from the bands' caches.
  std::function<void(int, size_t)> draw_;
  std::vector<std::thread> threads_;
  // The list's thread alone.
  alignas(64) uint64_t unsignalled_ = 0;  // pixels published since bands were last woken
  uint64_t unstored_ = 0;                 // pixels of jobs not yet in word_
  size_t stored_ = 0;                     // jobs in word_
  // The bands read word_ all the time and write the others now and then:
  // each on a line of its own, so that neither makes the other's slow.
  alignas(64) std::atomic<uint64_t> word_{0};
  // Bands asleep sleep on bands_, rung (its count moved on) only when one
  // may be: a wake-up the list's thread pays for, so none goes to no one.
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<uint32_t> bands_{0};
  alignas(64) std::atomic<int> done_{0};
  // The list's thread asleep in finish(), and what it sleeps on.
  alignas(64) std::atomic<int> listAsleep_{0};
  alignas(64) std::atomic<uint32_t> list_{0};
};

}  // namespace hh::ge
