// Tests of the asynchronous reads' queue.
#include "engine/platform/asyncio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/filelookup.h"
#include "handheld/io/faults.h"
#include "handheld/kernel/session.h"
#include "tests/engine/platform/discfixture.h"

namespace {

using AsyncIO = DiscFixture;

// Drives the asynchronous read queue inside a kernel session. A test puts files on the disc, gets
// a record from infoFor(), queues reads into its own buffers and lets the reader thread run while
// completionOrder() sleeps. A handle is a slot number that stays taken, even after a failure,
// until releaseAsync(); its status is 1 while queued, 3 when done and -1 when failed.
SFileInfo infoFor(const char* name) {
  SFileInfo info{};
  std::strcpy(info.name, name);
  EXPECT_EQ(getFileInfo(info), 1) << name;
  return info;
}

// Polls the handles until none is pending, noting the order in which they end.
std::vector<int> completionOrder(const std::vector<int>& handles) {
  std::vector<int> order;
  // At 50 microseconds a turn this gives up after about 5 s of virtual time. The list is then too
  // short and the caller's comparison fails.
  for (int turn = 0; turn < 100000 && order.size() < handles.size(); ++turn) {
    // Handles that end within the same 50 microseconds are noted in the order given, not in the
    // order they ended.
    for (int h : handles) {
      int s = asyncStatus(h);
      // An ended request keeps its status until it is released, so without the search it would be
      // listed again on each turn.
      if ((s == 3 || s == -1) && std::find(order.begin(), order.end(), h) == order.end()) order.push_back(h);
    }
    sceKernelDelayThread(50);
  }
  return order;
}

// Priority alone does not jump the queue: slot 3 is oldest and goes first, then slot 1 with
// priority 0, and slot 2 goes last despite its priority 2 because it was queued last.
TEST_F(AsyncIO, TheOldestRequestAtLeastAsUrgentIsServed) {
  put(usrdir / "A.BIN", pattern(8192));
  session([] {
    initAsyncIO();
    EXPECT_EQ(asyncThreadState(), 2);
    SFileInfo info = infoFor("a.bin");
    std::vector<char> b1(100), b2(100), b3(100);
    // Slot 3 gets the oldest sequence: slots 1 and 2 are queued, released and queued again.
    int s1 = queueAsyncRead(info, 0, 100, b1.data(), 0);
    int s2 = queueAsyncRead(info, 100, 100, b2.data(), 0);
    int s3 = queueAsyncRead(info, 200, 100, b3.data(), 1);
    EXPECT_EQ((std::vector<int>{s1, s2, s3}), (std::vector<int>{1, 2, 3}));
    // The freed slots are handed out again from the lowest, so 1 and 2 come back with newer places
    // in the queue than 3.
    releaseAsync(s1);
    releaseAsync(s2);
    EXPECT_EQ(queueAsyncRead(info, 0, 100, b1.data(), 0), 1);
    EXPECT_EQ(queueAsyncRead(info, 100, 100, b2.data(), 2), 2);
    EXPECT_EQ(completionOrder({1, 2, 3}), (std::vector<int>{3, 1, 2}));
    std::string bytes = pattern(8192);
    EXPECT_EQ(std::string(b1.data(), 100), bytes.substr(0, 100));
    EXPECT_EQ(std::string(b2.data(), 100), bytes.substr(100, 100));
    EXPECT_EQ(std::string(b3.data(), 100), bytes.substr(200, 100));
    for (int h : {1, 2, 3}) releaseAsync(h);

    // Equal priorities go in queue order; an urgent one in a later slot waits.
    std::vector<int> handles;
    std::vector<std::vector<char>> buffers(4, std::vector<char>(64));
    int priorities[] = {0, 0, 2, 0};
    for (int i = 0; i < 4; ++i)
      handles.push_back(queueAsyncRead(info, static_cast<uint32_t>(i * 64), 64, buffers[i].data(), priorities[i]));
    EXPECT_EQ(completionOrder(handles), handles);
    for (int h : handles) releaseAsync(h);
    shutdownAsyncIO();
    EXPECT_EQ(asyncThreadState(), 0);
  });
}

// The reader thread is not started here, so queued requests stay at status 1 and the slot table
// can be filled.
TEST_F(AsyncIO, RequestsAreCheckedAgainstTheRecordAndTheSlotTable) {
  put(usrdir / "A.BIN", pattern(1000));
  session([this] {
    SFileInfo info = infoFor("a.bin");
    char buffer[1000];
    // 900 + 100 ends exactly at the record's 1000 bytes and is accepted; one byte more is refused
    // with handle 0.
    int h = queueAsyncRead(info, 900, 100, buffer, 0);
    EXPECT_EQ(h, 1);
    releaseAsync(h);
    EXPECT_EQ(queueAsyncRead(info, 900, 101, buffer, 0), 0);
    EXPECT_TRUE(logged("Handle failed 1\n"));
    // In 32 bits this offset plus 2 wraps round to 1, so a plain comparison of the sum with the
    // size would let it through.
    EXPECT_EQ(queueAsyncRead(info, 0xFFFFFFFFu, 2, buffer, 0), 0);
    // Handles run from 1 to 127, since 0 reports failure. With all 127 taken the next request is
    // refused.
    for (int i = 1; i < 128; ++i) EXPECT_EQ(queueAsyncReadDefault(info, 0, 1, buffer), i);
    EXPECT_EQ(queueAsyncRead(info, 0, 1, buffer, 0), 0);
    EXPECT_TRUE(logged("Handle failed 2\n"));
    EXPECT_EQ(asyncStatus(0), -1);
    EXPECT_EQ(asyncStatus(128), -1);
    EXPECT_EQ(asyncStatus(5), 1);
    releaseAsync(5);  // a queued request released before it is taken is cancelled
    EXPECT_EQ(asyncStatus(5), 0);
    for (int i = 1; i < 128; ++i) releaseAsync(i);
    releaseAsync(0);
    releaseAsync(128);
  });
}

TEST_F(AsyncIO, ShortReadsFinishInPlaceAndReadsPastTheEndFail) {
  std::string bytes = pattern(10000);
  put(usrdir / "A.BIN", bytes);
  put(usrdir / "B.BIN", pattern(50, 3));
  session([&] {
    initAsyncIO();
    SFileInfo a = infoFor("a.bin");
    // Offsets count from the record's data offset.
    a.dataOffset = 1000;
    a.storedSize = 9000;
    // Two reads are cut to 700 bytes each, which leaves 1600 of the 3000 for later reads; the
    // request must still end as one.
    hh::io::injectFault({hh::io::FaultOp::Read, 0, 700, 0, 2, ""});
    std::vector<char> buffer(3000, 0);
    int h = queueAsyncRead(a, 500, 3000, buffer.data(), 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(completionOrder({h}), (std::vector<int>{h}));
    EXPECT_EQ(asyncStatus(h), 3);
    // The record starts at 1000 and the request at 500 within it, hence byte 1500 of the file.
    EXPECT_EQ(std::string(buffer.data(), 3000), bytes.substr(1500, 3000));
    EXPECT_EQ(hh::io::faultsApplied(), 2);
    releaseAsync(h);

    // The record promises more than the file holds: -1, and the thread goes on.
    SFileInfo b = infoFor("b.bin");
    // 80 bytes pass the check against the record, but the file holds 50, so the failure only shows
    // when the thread reads.
    b.storedSize = 80;
    int past = queueAsyncRead(b, 0, 80, buffer.data(), 0);
    int next = queueAsyncRead(a, 0, 10, buffer.data() + 100, 0);
    EXPECT_EQ(completionOrder({past, next}), (std::vector<int>{past, next}));
    EXPECT_EQ(asyncStatus(past), -1);
    EXPECT_EQ(asyncStatus(next), 3);
    EXPECT_EQ(std::string(buffer.data() + 100, 10), bytes.substr(1000, 10));

    // Errors that persist on a present disc fail the request after 8 tries.
    hh::io::injectFault({hh::io::FaultOp::Read, static_cast<int>(0x80010005u), -1, 0, -1, ""});
    int broken = queueAsyncRead(a, 0, 10, buffer.data(), 0);
    EXPECT_EQ(completionOrder({broken}), (std::vector<int>{broken}));
    EXPECT_EQ(asyncStatus(broken), -1);
    hh::io::clearFaults();
    int again = queueAsyncRead(a, 0, 10, buffer.data(), 0);
    EXPECT_EQ(completionOrder({again}), (std::vector<int>{again}));
    EXPECT_EQ(asyncStatus(again), 3);

    // Only the path is changed, so the range check passes as before and the missing file is what
    // fails the request.
    SFileInfo missing = a;
    std::strcpy(missing.path, "disc0:/PSP_GAME/USRDIR/NONE.BIN");
    int none = queueAsyncRead(missing, 0, 10, buffer.data(), 0);
    EXPECT_EQ(completionOrder({none}), (std::vector<int>{none}));
    EXPECT_EQ(asyncStatus(none), -1);
    for (int x : {past, next, broken, again, none}) releaseAsync(x);
    shutdownAsyncIO();
  });
}

TEST_F(AsyncIO, AnEjectedDiscMakesReadsWaitUntilItIsBack) {
  std::string bytes = pattern(4000);
  put(usrdir / "A.BIN", bytes);
  session([&] {
    initAsyncIO();
    SFileInfo a = infoFor("a.bin");
    std::vector<char> buffer(4000);
    hh::io::ejectDisc();
    int h = queueAsyncRead(a, 0, 4000, buffer.data(), 1);
    sceKernelDelayThread(200000);
    EXPECT_EQ(asyncStatus(h), 1);  // the thread waits for the disc before choosing

    // Out in the middle of a transfer: the read is retried once the disc is back.
    hh::io::insertDisc();
    // A transfer now lasts long enough for the timer at 50 ms to take the disc out before it ends.
    hh::io::setAsyncTiming(100000, 0);
    hh::kernel::addTimer(hh::kernel::now() + 50000, [] { hh::io::ejectDisc(); });
    hh::kernel::addTimer(hh::kernel::now() + 400000, [] { hh::io::insertDisc(); });
    uint64_t t0 = hh::kernel::now();
    EXPECT_EQ(completionOrder({h}), (std::vector<int>{h}));
    EXPECT_EQ(asyncStatus(h), 3);
    // The data cannot be complete before the disc returns at 400 ms.
    EXPECT_GE(hh::kernel::now() - t0, 400000u);
    EXPECT_EQ(std::string(buffer.data(), 4000), bytes);
    releaseAsync(h);
    shutdownAsyncIO();
  });
}

}  // namespace
