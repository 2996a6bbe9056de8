// The band workers: host threads that rasterize bands of rows side by side.
#include "handheld/ge/bands.h"

#include <chrono>
#include <climits>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace hh::ge {

namespace {

// A band out of work watches for this long before it sleeps: the list hands
// over the next jobs within microseconds while it runs, and a wake-up costs
// the list's thread a call into the system and the band its latency.
constexpr auto kWatch = std::chrono::microseconds(60);
constexpr auto kWatchBusy = std::chrono::microseconds(4);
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

// Watches until changed() or kWatch has gone by; whether it changed. After
// the first microseconds it gives its core away between looks: on a busy
// machine a band watching must not hold the core the list's thread waits for.
template <class F>
bool watch(F changed) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (changed()) return true;
      pause();
    }
    auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= kWatch) return changed();
    if (waited >= kWatchBusy) std::this_thread::yield();
  }
}

// Sleeps while bell still counts `seen` (or not at all, if it has moved on).
// The futex itself, not the library's wait, which first spins and yields
// on its own and wakes through a table shared by every atomic.
void sleepOn(std::atomic<uint32_t>& bell, uint32_t seen) {
#if defined(__linux__)
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&bell), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
  bell.wait(seen, std::memory_order_seq_cst);
#endif
}

void ring(std::atomic<uint32_t>& bell, int sleepers) {
  bell.fetch_add(1, std::memory_order_seq_cst);
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&bell), FUTEX_WAKE_PRIVATE, sleepers, nullptr, nullptr, 0);
#else
  (void)sleepers;
  bell.notify_all();
#endif
}

}  // namespace

BandWorkers::BandWorkers(int threads, int bands, std::function<void(int, int, size_t)> draw)
    : threadCount_(threads), bandCount_(bands), draw_(std::move(draw)) {
  for (int b = 0; b < bands; ++b) bands_.push_back(std::make_unique<Band>());
  for (int t = 0; t < threads; ++t) threads_.emplace_back([this, t] { loop(t); });
}

BandWorkers::~BandWorkers() {
  word_.store(kStop, std::memory_order_seq_cst);
  ring(bell_, INT_MAX);
  for (auto& t : threads_) t.join();
}

// A thread about to sleep counts itself in sleepers_ and then looks at word_
// once more; the list stores word_ and then, after a full fence, looks at
// sleepers_: either the thread sees the new word or the list sees it asleep.
// The list takes the count to 0 as it rings, so that threads rung but not yet
// running are not rung again; one that wakes on its own stays counted, which
// costs at most one call that wakes no one.
void BandWorkers::wakeThreads() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
  int n = sleepers_.exchange(0, std::memory_order_seq_cst);
  if (n > 0) ring(bell_, INT_MAX);
}

void BandWorkers::publish(size_t count, uint64_t pixels) {
  unstored_ += pixels;
  if (count - stored_ < kBatchJobs && unstored_ < kBatchPixels) return;
  pixels = unstored_;
  unstored_ = 0;
  stored_ = count;
  // Released, not fenced: the list's thread does not wait for the threads'
  // caches to give the line up. Sleeping threads are looked for only now and
  // then, and always at the round's end.
  uint64_t round = word_.load(std::memory_order_relaxed) & ~(kClosed | kCount);
  word_.store(round | count, std::memory_order_release);
  unsignalled_ += pixels;
  if (unsignalled_ >= kWakePixels) {
    unsignalled_ = 0;
    wakeThreads();
  }
}

void BandWorkers::finish(size_t count) {
  unsignalled_ = 0;
  unstored_ = 0;
  stored_ = 0;
  uint64_t round = word_.load(std::memory_order_relaxed) & ~(kClosed | kCount);
  word_.store(round | kClosed | count, std::memory_order_seq_cst);
  wakeThreads();
  // The list's thread draws what no thread holds, then waits for the rest.
  while (drawWaiting(threads(), 0)) {
  }
  auto drawn = [&] { return done_.load(std::memory_order_acquire) == bands(); };
  if (!watch(drawn)) {
    for (;;) {
      uint32_t seen = list_.load(std::memory_order_seq_cst);
      listAsleep_.store(1, std::memory_order_seq_cst);
      if (drawn()) break;
      sleepOn(list_, seen);
      if (drawn()) break;
    }
    listAsleep_.store(0, std::memory_order_relaxed);
  }
  done_.store(0, std::memory_order_relaxed);
  // Threads that are asleep stay so until the next round has work enough for
  // them (publish) or is closed: no wake-up for an empty round.
  word_.store(round + kRound, std::memory_order_seq_cst);
}

// A band's state is one word laid out as word_ (its round, its closed bit
// saying it is reported, its count of jobs drawn), so that a look at it from
// another thread, however late, never finds less work than there is.
bool BandWorkers::waits(const Band& b, uint64_t w) const {
  uint64_t state = b.state.load(std::memory_order_relaxed);
  if ((state & ~(kClosed | kCount)) != (w & ~(kClosed | kCount))) return (w & kCount) != 0 || (w & kClosed);
  return (state & kCount) < (w & kCount) || ((w & kClosed) && !(state & kClosed));
}

bool BandWorkers::drawWaiting(int drawer, int first) {
  bool drew = false;
  int n = bands();
  for (int k = 0; k < n; ++k) {
    int index = (first + k) % n;
    Band& b = *bands_[static_cast<size_t>(index)];
    uint64_t w = word_.load(std::memory_order_acquire);
    if (w == kStop) return drew;
    if (!waits(b, w) || b.taken.exchange(1, std::memory_order_acquire) != 0) continue;
    // Held: drawn up to the latest count, reported if the round is closed.
    for (;;) {
      w = word_.load(std::memory_order_acquire);
      if (w == kStop) break;
      uint64_t round = w & ~(kClosed | kCount);
      uint64_t state = b.state.load(std::memory_order_relaxed);
      if ((state & ~(kClosed | kCount)) != round) state = round;
      size_t drawn = state & kCount;
      if (drawn < (w & kCount)) {
        draw_(drawer, index, drawn);
        b.state.store(state + 1, std::memory_order_relaxed);
        continue;
      }
      if ((w & kClosed) && !(state & kClosed)) {
        b.state.store(state | kClosed, std::memory_order_relaxed);
        // The last band to say so wakes the list if it sleeps (its flag and
        // done_ in one order, as the list's own).
        if (done_.fetch_add(1, std::memory_order_seq_cst) + 1 == bands() &&
            listAsleep_.exchange(0, std::memory_order_seq_cst) != 0)
          ring(list_, 1);
      } else {
        b.state.store(state, std::memory_order_relaxed);
      }
      break;
    }
    b.taken.store(0, std::memory_order_release);
    drew = true;
  }
  return drew;
}

void BandWorkers::loop(int drawer) {
  int first = drawer * bands() / threads();
  for (;;) {
    uint64_t w = word_.load(std::memory_order_acquire);
    if (w == kStop) return;
    // Having drawn, look again: work published while a band was held may
    // be waiting in it, and the thread that let it go is the one to see it.
    if (drawWaiting(drawer, first)) continue;
    if (watch([&] { return word_.load(std::memory_order_acquire) != w; })) continue;
    uint32_t seen = bell_.load(std::memory_order_seq_cst);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (word_.load(std::memory_order_seq_cst) == w) sleepOn(bell_, seen);
  }
}

}  // namespace hh::ge
