// Host threads that rasterize bands of rows side by side. They are not
// handheld threads: the list that hands them work waits for all of them, so
// nothing they do is seen by the kernel's clock or scheduling.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hh::ge {

class BandPool {
 public:
  // bands - 1 threads; the caller draws band 0 itself.
  explicit BandPool(int bands);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int bands() const { return bands_; }
  // work(band) for every band at once; returns when all are done.
  void run(const std::function<void(int)>& work);

 private:
  void loop(int band);

  int bands_;
  std::mutex lock_;
  std::condition_variable start_, done_;
  const std::function<void(int)>* work_ = nullptr;
  unsigned generation_ = 0;
  int running_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace hh::ge
