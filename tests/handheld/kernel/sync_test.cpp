// Semaphores, event flags, the mutex and the wait queue.
#include <memory>

#include "tests/handheld/kernel/kernel_fixture.h"

using kt::log;
using kt::note;
using Lines = std::vector<std::string>;
namespace err = hh::err;

namespace {

class Sync : public kt::KernelTest {};

SceUID gObject;

// Starts a thread with a host body taking a small argument.
SceUID spawn(const char* name, int priority, SceKernelThreadEntry entry, int arg = 0) {
  SceUID id = sceKernelCreateThread(name, entry, priority, 0x1000, 0, nullptr);
  sceKernelStartThread(id, sizeof arg, &arg);
  return id;
}

int argOf(void* data) { return *static_cast<int*>(data); }

TEST_F(Sync, SemaphoreTimesOutAndReportsTheRemainingTime) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gObject = sceKernelCreateSema("s", 0, 0, 2, nullptr);
    SceUInt timeout = 1000;
    EXPECT_EQ(sceKernelWaitSema(gObject, 1, &timeout), err::kWaitTimeout);
    EXPECT_EQ(timeout, 0u);
    EXPECT_EQ(hh::kernel::now(), 1000u);
    spawn("signaller", 0x40, [](SceSize, void*) {
      sceKernelDelayThread(400);
      sceKernelSignalSema(gObject, 1);
      return 0;
    });
    timeout = 1000;
    EXPECT_EQ(sceKernelWaitSemaCB(gObject, 1, &timeout), 0);
    EXPECT_EQ(timeout, 600u);
    EXPECT_EQ(hh::kernel::now(), 1400u);
    timeout = 0;
    EXPECT_EQ(sceKernelWaitSema(gObject, 1, &timeout), err::kWaitTimeout);  // no wait at all
    EXPECT_EQ(hh::kernel::now(), 1400u);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(Sync, SemaphoreCountsAndLimits) {
  int status = hh::kernel::run(kt::bounded(), [] {
    EXPECT_EQ(sceKernelCreateSema("bad", 0, 3, 2, nullptr), err::kIllegalCount);
    SceUID s = sceKernelCreateSema("s", 0, 1, 2, nullptr);
    EXPECT_EQ(sceKernelSignalSema(s, 2), err::kSemaOverflow);
    EXPECT_EQ(sceKernelSignalSema(s, 1), 0);
    EXPECT_EQ(sceKernelPollSema(s, 3), err::kSemaZero);
    EXPECT_EQ(sceKernelPollSema(s, 2), 0);
    EXPECT_EQ(sceKernelPollSema(s, 1), err::kSemaZero);
    EXPECT_EQ(sceKernelWaitSema(s, 3, nullptr), err::kIllegalCount);
    EXPECT_EQ(sceKernelSignalSema(s + 1000, 1), err::kUnknownSema);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(Sync, SemaphoreServesInOrderAndATimedOutHeadLetsOthersThrough) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gObject = sceKernelCreateSema("s", 0, 0, 5, nullptr);
    spawn("needs2", 0x20, [](SceSize, void*) {
      SceUInt timeout = 500;
      note("needs2 " + std::to_string(sceKernelWaitSema(gObject, 2, &timeout)));
      return 0;
    });
    spawn("needs1", 0x20, [](SceSize, void*) {
      note("needs1 " + std::to_string(sceKernelWaitSema(gObject, 1, nullptr)));
      return 0;
    });
    sceKernelSignalSema(gObject, 1);  // the head needs 2: nobody is served yet
    note("signalled");
    sceKernelDelayThread(1000);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 signalled", "500 needs2 " + std::to_string(err::kWaitTimeout), "500 needs1 0"}));
}

TEST_F(Sync, DeletingAnObjectWakesItsWaiters) {
  struct Case {
    const char* what;
    SceUID (*make)();
    int (*wait)(SceUID);
    int (*remove)(SceUID);
  };
  static const Case cases[] = {
      {"sema", [] { return sceKernelCreateSema("s", 0, 0, 1, nullptr); },
       [](SceUID id) { return sceKernelWaitSema(id, 1, nullptr); }, sceKernelDeleteSema},
      {"flag", [] { return sceKernelCreateEventFlag("f", PSP_EVENT_WAITMULTIPLE, 0, nullptr); },
       [](SceUID id) {
         uint32_t out;
         return sceKernelWaitEventFlag(id, 1, PSP_EVENT_WAITAND, &out, nullptr);
       },
       sceKernelDeleteEventFlag},
      {"mutex", [] { return sceKernelCreateMutex("m", 0, 1, nullptr); },
       [](SceUID id) { return sceKernelLockMutex(id, 1, nullptr); }, sceKernelDeleteMutex},
  };
  static const Case* current;
  for (const Case& c : cases) {
    current = &c;
    log().clear();
    int status = hh::kernel::run(kt::bounded(), [] {
      gObject = current->make();  // main holds the mutex
      for (int i = 0; i < 2; ++i) {
        spawn("waiter", 0x20, [](SceSize, void*) {
          note(std::to_string(current->wait(gObject)));
          return 0;
        });
      }
      sceKernelDelayThread(100);
      EXPECT_EQ(current->remove(gObject), 0);
      EXPECT_EQ(current->remove(gObject), current->wait(gObject));  // unknown id, both ways
      sceKernelDelayThread(100);
    });
    EXPECT_EQ(status, 0) << c.what;
    std::string woken = "100 " + std::to_string(err::kWaitDeleted);
    EXPECT_EQ(log(), (Lines{woken, woken})) << c.what;
  }
}

TEST_F(Sync, EventFlagWaitsAndPolls) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gObject = sceKernelCreateEventFlag("f", PSP_EVENT_WAITMULTIPLE, 0x1, nullptr);
    uint32_t out = 0;
    struct Poll {
      uint32_t bits, mode;
      int result;
      uint32_t after;
    };
    // Pattern 0x1 before each poll unless the previous one cleared it.
    for (const Poll& p : std::initializer_list<Poll>{
             {0x3, PSP_EVENT_WAITAND, err::kEventFlagPollFailed, 0x1},
             {0x3, PSP_EVENT_WAITOR, 0, 0x1},
             {0x1, PSP_EVENT_WAITAND | PSP_EVENT_WAITCLEAR, 0, 0x0},
             {0x1, PSP_EVENT_WAITOR, err::kEventFlagPollFailed, 0x0},
         }) {
      EXPECT_EQ(sceKernelPollEventFlag(gObject, p.bits, p.mode, &out), p.result);
      SceKernelEventFlagInfo info{};
      sceKernelReferEventFlagStatus(gObject, &info);
      EXPECT_EQ(info.currentPattern, p.after);
    }
    EXPECT_EQ(sceKernelPollEventFlag(gObject, 0, PSP_EVENT_WAITOR, &out), err::kIllegalWaitPattern);
    EXPECT_EQ(sceKernelPollEventFlag(gObject, 1, 0x4, &out), err::kIllegalWaitMode);

    spawn("and", 0x20, [](SceSize, void*) {
      uint32_t got = 0;
      int r = sceKernelWaitEventFlag(gObject, 0x6, PSP_EVENT_WAITAND | PSP_EVENT_WAITCLEAR, &got, nullptr);
      note("and " + std::to_string(r) + " bits " + std::to_string(got));
      return 0;
    });
    spawn("or", 0x20, [](SceSize, void*) {
      uint32_t got = 0;
      int r = sceKernelWaitEventFlagCB(gObject, 0x8, PSP_EVENT_WAITOR, &got, nullptr);
      note("or " + std::to_string(r) + " bits " + std::to_string(got));
      return 0;
    });
    sceKernelSetEventFlag(gObject, 0x2);  // half of "and": nobody wakes
    note("set 2");
    sceKernelDelayThread(10);
    sceKernelSetEventFlag(gObject, 0xc);  // "and" takes 0x6 and clears it, "or" sees 0x8
    note("set c");
    SceKernelEventFlagInfo info{};
    EXPECT_EQ(sceKernelReferEventFlagStatus(gObject, &info), 0);
    EXPECT_STREQ(info.name, "f");
    EXPECT_EQ(info.currentPattern, 0x8u);
    EXPECT_EQ(info.initialPattern, 0x1u);
    EXPECT_EQ(info.waitingThreads, 0);
    sceKernelClearEventFlag(gObject, ~0x8u);  // clear keeps the bits given
    sceKernelReferEventFlagStatus(gObject, &info);
    EXPECT_EQ(info.currentPattern, 0x0u);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 set 2", "10 and 0 bits 14", "10 or 0 bits 8", "10 set c"}));
}

TEST_F(Sync, EventFlagTimeoutAndSingleWaiter) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gObject = sceKernelCreateEventFlag("single", 0, 0x10, nullptr);
    spawn("first", 0x20, [](SceSize, void*) {
      uint32_t got = 0;
      SceUInt timeout = 300;
      int r = sceKernelWaitEventFlag(gObject, 0x1, PSP_EVENT_WAITAND, &got, &timeout);
      note("first " + std::to_string(r == err::kWaitTimeout) + " bits " + std::to_string(got));
      return 0;
    });
    uint32_t got;
    // Without the multiple-waiters attribute a second waiter is refused.
    EXPECT_EQ(sceKernelWaitEventFlag(gObject, 0x1, PSP_EVENT_WAITAND, &got, nullptr), err::kEventFlagNoMultiWait);
    sceKernelDelayThread(1000);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"300 first 1 bits 16"}));
}

TEST_F(Sync, RecursiveMutexCountsAndOwnershipIsChecked) {
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID plain = sceKernelCreateMutex("plain", 0x100, 0, nullptr);
    EXPECT_EQ(sceKernelLockMutex(plain, 1, nullptr), 0);
    EXPECT_EQ(sceKernelLockMutex(plain, 1, nullptr), err::kMutexRecursive);
    EXPECT_EQ(sceKernelUnlockMutex(plain, 2), err::kMutexUnlockUnderflow);
    EXPECT_EQ(sceKernelUnlockMutex(plain, 1), 0);
    EXPECT_EQ(sceKernelUnlockMutex(plain, 1), err::kMutexNotOwner);

    gObject = sceKernelCreateMutex("recursive", 0x200, 0, nullptr);
    EXPECT_EQ(sceKernelLockMutex(gObject, 2, nullptr), 0);
    EXPECT_EQ(sceKernelTryLockMutex(gObject, 1), 0);
    spawn("other", 0x20, [](SceSize, void*) {
      EXPECT_EQ(sceKernelTryLockMutex(gObject, 1), err::kMutexLocked);
      EXPECT_EQ(sceKernelUnlockMutex(gObject, 1), err::kMutexNotOwner);
      int r = sceKernelLockMutex(gObject, 1, nullptr);
      note("other locked " + std::to_string(r));
      sceKernelUnlockMutex(gObject, 1);
      return 0;
    });
    sceKernelDelayThread(10);
    EXPECT_EQ(sceKernelUnlockMutex(gObject, 2), 0);  // still held once
    note("main unlocked twice");
    EXPECT_EQ(sceKernelUnlockMutex(gObject, 1), 0);  // now the waiter has it
    note("main unlocked");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"10 main unlocked twice", "10 other locked 0", "10 main unlocked"}));
}

TEST_F(Sync, MutexGoesToTheHighestPriorityWaiterFirst) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gObject = sceKernelCreateMutex("m", 0, 1, nullptr);
    auto waiter = [](SceSize, void* arg) {
      sceKernelLockMutex(gObject, 1, nullptr);
      note("got " + std::to_string(argOf(arg)));
      sceKernelUnlockMutex(gObject, 1);
      return 0;
    };
    spawn("low", 0x28, waiter, 0x28);  // arrives first
    spawn("high", 0x20, waiter, 0x20);
    spawn("mid", 0x24, waiter, 0x24);
    sceKernelUnlockMutex(gObject, 1);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 got 32", "0 got 36", "0 got 40"}));
}

hh::kernel::WaitQueue* gQueue;

TEST_F(Sync, WaitQueueWakesInOrderTimesOutAndReportsDestruction) {
  int status = hh::kernel::run(kt::bounded(), [] {
    auto queue = std::make_unique<hh::kernel::WaitQueue>();
    gQueue = queue.get();
    EXPECT_FALSE(gQueue->wakeOne());
    EXPECT_EQ(gQueue->wait(250), err::kWaitTimeout);
    EXPECT_EQ(hh::kernel::now(), 250u);
    for (int i = 1; i <= 3; ++i) {
      spawn(
          "w", 0x20,
          [](SceSize, void* arg) {
            int r = gQueue->wait();
            note(std::to_string(argOf(arg)) + ": " + std::to_string(r));
            return 0;
          },
          i);
    }
    EXPECT_FALSE(gQueue->empty());
    EXPECT_TRUE(gQueue->wakeOne(5));
    EXPECT_EQ(gQueue->wakeAll(6), 2);
    EXPECT_TRUE(gQueue->empty());
    spawn("late", 0x20, [](SceSize, void*) {
      note("late: " + std::to_string(gQueue->wait()));
      return 0;
    });
    queue.reset();
    sceKernelDelayThread(1);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"250 1: 5", "250 2: 6", "250 3: 6", "250 late: " + std::to_string(err::kWaitDeleted)}));
}

}  // namespace
