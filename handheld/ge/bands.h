// Host threads that rasterize bands of rows side by side while the list is
// still being read. The screen is cut into more bands than there are
// threads; a thread out of work takes any band with jobs waiting and draws
// them, in order, until it has caught up, so a thread the host holds back
// delays no band for long, and the list's own thread draws too while it
// waits at the end of a round. They are not handheld threads: the list that
// hands them work waits for all of them before it ends, so nothing they do is
// seen by the kernel's clock or scheduling.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace hh::ge {

class BandWorkers {
 public:
  // draw(drawer, band, job) draws a band's part of a job. Drawers 0 ..
  // threads - 1 are the threads made here, drawer `threads` the list's
  // thread (in finish); one drawer never draws two jobs at once.
  BandWorkers(int threads, int bands, std::function<void(int, int, size_t)> draw);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int threads() const { return threadCount_; }
  int bands() const { return bandCount_; }
  // Jobs 0 .. count - 1 of this round may be drawn; the last one covers
  // about `pixels`. Threads asleep are woken once enough work waits for them.
  void publish(size_t count, uint64_t pixels);
  // Returns once every band has drawn jobs 0 .. count - 1, having drawn
  // what it could itself; the next round starts again from job 0.
  void finish(size_t count);

 private:
  // A band's place in the round: its jobs drawn, and whether a thread has
  // said it is done with the closed round. Written only by the thread that
  // holds `taken`; read by any, to see whether work waits there.
  struct alignas(64) Band {
    std::atomic<uint32_t> taken{0};
    std::atomic<uint64_t> state{0};
  };

  void loop(int drawer);
  // Draws what waits in bands not held by another thread, starting at
  // `first`; whether it did anything.
  bool drawWaiting(int drawer, int first);
  bool waits(const Band& b, uint64_t w) const;
  // Wakes the threads asleep, if any.
  void wakeThreads();

  // Round, closed bit and count in one word, so that a thread never mistakes
  // one round's word for another's.
  static constexpr uint64_t kClosed = 1ull << 39;
  static constexpr uint64_t kCount = kClosed - 1;
  static constexpr uint64_t kRound = 1ull << 40;
  static constexpr uint64_t kStop = ~0ull;

  // Fixed before any thread starts: the threads read them.
  const int threadCount_, bandCount_;
  std::function<void(int, int, size_t)> draw_;
  std::vector<std::thread> threads_;
  std::vector<std::unique_ptr<Band>> bands_;
  // The list's thread alone.
  alignas(64) uint64_t unsignalled_ = 0;  // pixels published since threads were last woken
  uint64_t unstored_ = 0;                 // pixels of jobs not yet in word_
  size_t stored_ = 0;                     // jobs in word_
  // The threads read word_ all the time and write the others now and then:
  // each on a line of its own, so that neither makes the other's slow.
  alignas(64) std::atomic<uint64_t> word_{0};
  // Threads asleep sleep on bell_, rung (its count moved on) only when one
  // may be: a wake-up the list's thread pays for, so none goes to no one.
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<uint32_t> bell_{0};
  alignas(64) std::atomic<int> done_{0};  // bands done with the closed round
  // The list's thread asleep in finish(), and what it sleeps on.
  alignas(64) std::atomic<int> listAsleep_{0};
  alignas(64) std::atomic<uint32_t> list_{0};
};

}  // namespace hh::ge
