// The band threads hand bands over between them: whoever draws, each band
// must see every job of a round once and in order, and finish must not
// return before the last one is drawn.
#include "handheld/ge/bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace hh::ge {
namespace {

struct Record {
  // Touched only by the drawer holding the band, one after another.
  std::vector<size_t> jobs;
  std::set<int> drawers;
};

TEST(BandWorkersTest, EveryBandDrawsEveryJobOnceInOrderWhoeverDrawsIt) {
  for (int threads : {2, 3, 4}) {
    SCOPED_TRACE(threads);
    int bands = 2 * threads;
    std::vector<Record> records(static_cast<size_t>(bands));
    std::vector<std::unique_ptr<std::atomic<int>>> busy;
    for (int d = 0; d <= threads; ++d) busy.push_back(std::make_unique<std::atomic<int>>(0));
    std::atomic<bool> overlapped{false}, listOutsideFinish{false}, inFinish{false};
    BandWorkers workers(threads, bands, [&](int drawer, int band, size_t job) {
      if (busy[static_cast<size_t>(drawer)]->fetch_add(1) != 0) overlapped = true;
      if (drawer == threads && !inFinish) listOutsideFinish = true;
      Record& r = records[static_cast<size_t>(band)];
      r.jobs.push_back(job);
      r.drawers.insert(drawer);
      // Drawer 0 is slow now and then, as a thread the host holds back.
      if (drawer == 0 && job % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(300));
      busy[static_cast<size_t>(drawer)]->fetch_sub(1);
    });
    ASSERT_EQ(workers.threads(), threads);
    ASSERT_EQ(workers.bands(), bands);
    std::mt19937 random(static_cast<unsigned>(threads));
    for (int round = 0; round < 60; ++round) {
      size_t count = round % 10 == 9 ? 0 : random() % 80;
      for (size_t i = 1; i <= count; ++i) {
        workers.publish(i, random() % 3 == 0 ? 40000 : 500);
        if (random() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 100));
      }
      inFinish = true;
      workers.finish(count);
      inFinish = false;
      for (int b = 0; b < bands; ++b) {
        Record& r = records[static_cast<size_t>(b)];
        ASSERT_EQ(r.jobs.size(), count) << "band " << b << " round " << round;
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(r.jobs[i], i) << "band " << b << " round " << round;
        r.jobs.clear();
      }
    }
    EXPECT_FALSE(overlapped) << "a drawer drew two jobs at once";
    EXPECT_FALSE(listOutsideFinish) << "the list's thread drew outside finish";
    // The slow drawer's bands went on without it.
    bool handedOver = false;
    for (const Record& r : records) handedOver = handedOver || r.drawers.size() > 1;
    EXPECT_TRUE(handedOver);
  }
}

}  // namespace
}  // namespace hh::ge
