#include "handheld/ge/bands.h"

namespace hh::ge {

BandPool::BandPool(int bands) : bands_(bands < 1 ? 1 : bands) {
  for (int b = 1; b < bands_; ++b) threads_.emplace_back([this, b] { loop(b); });
}

BandPool::~BandPool() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void BandPool::run(const std::function<void(int)>& work) {
  if (bands_ > 1) {
    std::lock_guard lock(lock_);
    work_ = &work;
    running_ = bands_ - 1;
    ++generation_;
  }
  start_.notify_all();
  work(0);
  if (bands_ == 1) return;
  std::unique_lock lock(lock_);
  done_.wait(lock, [this] { return running_ == 0; });
  work_ = nullptr;
}

void BandPool::loop(int band) {
  unsigned seen = 0;
  for (;;) {
    const std::function<void(int)>* work;
    {
      std::unique_lock lock(lock_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      work = work_;
    }
    (*work)(band);
    bool last;
    {
      std::lock_guard lock(lock_);
      last = --running_ == 0;
    }
    if (last) done_.notify_one();
  }
}

}  // namespace hh::ge
