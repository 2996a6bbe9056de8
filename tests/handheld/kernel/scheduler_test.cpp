// One CPU: who runs when, in virtual time.
#include <cstring>

#include "tests/handheld/kernel/kernel_fixture.h"

using kt::log;
using kt::note;
using Lines = std::vector<std::string>;
namespace err = hh::err;

namespace {

class Scheduler : public kt::KernelTest {};

// Thread entries and callbacks are passed as lambdas without captures or as plain functions, so
// they share ids through these globals. A test must set an id before the thread that uses it gets
// to run.
SceUID gSema;
SceUID gCallbackThread;
SceUID gCallback;

// Stays blocked for 100,000 us, then signals B. B has the same priority, so A is not preempted and
// still writes its second line. The value returned is the exit status that main reads.
int threadA(SceSize, void*) {
  note("A start");
  sceKernelDelayThread(100'000);
  sceKernelSignalSema(gSema, 1);
  note("A signalled");
  return 1;
}

int threadB(SceSize, void*) {
  note("B waits");
  int r = sceKernelWaitSema(gSema, 1, nullptr);
  note("B got sema " + std::to_string(r));
  return 2;
}

// Compares the running thread with the callback's owner, so a callback that ran on the notifying
// thread would show in the log. Returning 0 keeps the callback registered.
int onCallback(int count, int arg, void*) {
  note("callback count=" + std::to_string(count) + " arg=" + std::to_string(arg) +
       (sceKernelGetThreadId() == gCallbackThread ? " on C" : " elsewhere"));
  return 0;
}

int threadC(SceSize, void*) {
  // The callback belongs to the thread that creates it, so C must make it itself. C outranks main
  // and gets here during its own start, long before main uses the id at 50,000.
  gCallback = sceKernelCreateCallback("cb", onCallback, nullptr);
  // Running the callback at 50,000 does not shorten this delay, which still ends at 250,000.
  sceKernelDelayThreadCB(250'000);
  note("C done");
  return 3;
}

// Runs the whole scene in a session of its own and returns a copy of the log. Clearing the log
// first lets the caller run it twice and compare both results with the same list.
Lines threeThreads() {
  log().clear();
  int status = hh::kernel::run(kt::bounded(), [] {
    note("main start");
    gSema = sceKernelCreateSema("s", 0, 0, 1, nullptr);
    SceUID a = sceKernelCreateThread("A", threadA, 0x20, 0x1000, 0, nullptr);
    SceUID b = sceKernelCreateThread("B", threadB, 0x20, 0x1000, 0, nullptr);
    gCallbackThread = sceKernelCreateThread("C", threadC, 0x10, 0x1000, 0, nullptr);
    sceKernelStartThread(a, 0, nullptr);
    sceKernelStartThread(b, 0, nullptr);
    sceKernelStartThread(gCallbackThread, 0, nullptr);
    // During this delay A, B and C are all blocked, so the clock can jump to 50,000 with only the
    // notification left to happen.
    sceKernelDelayThread(50'000);
    sceKernelNotifyCallback(gCallback, 7);
    note("main notified");
    // A ends at 100,000, and B, which outranks main, runs before main gets the status. That is why
    // B's line stands before "A ended 1".
    int ra = sceKernelWaitThreadEnd(a, nullptr);
    note("A ended " + std::to_string(ra));
    int rc = sceKernelWaitThreadEnd(gCallbackThread, nullptr);
    note("C ended " + std::to_string(rc));
  });
  EXPECT_EQ(status, 0);
  return log();
}

TEST_F(Scheduler, ThreeThreadsRunAtExactVirtualTimesAndRepeat) {
  Lines expected = {
      "0 main start",
      "0 A start",  // a higher-priority thread runs as soon as it starts
      "0 B waits",
      "50000 callback count=1 arg=7 on C",  // C outranks main: runs inside its CB delay at once
      "50000 main notified",
      "100000 A signalled",  // B has A's priority: A goes on until it ends
      "100000 B got sema 0",
      "100000 A ended 1",
      "250000 C done",
      "250000 C ended 3",
  };
  EXPECT_EQ(threeThreads(), expected);
  // The second run must match line for line, which also shows that ids and the clock carry nothing
  // over from the first.
  EXPECT_EQ(threeThreads(), expected);
}

// Signalling hands the CPU to the woken thread inside the call. Main then goes on before its peer,
// because a preempted thread keeps its place, while a yield sends it behind threads of equal
// priority.
TEST_F(Scheduler, WokenHigherPriorityThreadRunsBeforeTheSignallerGoesOn) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gSema = sceKernelCreateSema("s", 0, 0, 1, nullptr);
    SceUID high = sceKernelCreateThread(
        "high",
        [](SceSize, void*) {
          sceKernelWaitSema(gSema, 1, nullptr);
          note("high woke");
          return 0;
        },
        0x10, 0x1000, 0, nullptr);
    // Same priority as main: ready, but behind main.
    SceUID peer = sceKernelCreateThread(
        "peer",
        [](SceSize, void*) {
          note("peer runs");
          return 0;
        },
        0x30, 0x1000, 0, nullptr);
    // Outranks main, so it runs now and is already waiting for the semaphore when main signals it.
    sceKernelStartThread(high, 0, nullptr);
    sceKernelStartThread(peer, 0, nullptr);
    note("main signals");
    sceKernelSignalSema(gSema, 1);
    note("main after signal");  // preempted main keeps its place before peer
    sceKernelDelayThread(0);
    note("main after yield");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(),
            (Lines{"0 main signals", "0 high woke", "0 main after signal", "0 peer runs", "0 main after yield"}));
}

// Hand-overs one after another, the CPU often handed back before the host
// thread that gave it has gone to sleep, among threads that end as soon as
// they run: no switch is lost and each lands in its order.
constexpr int kRounds = 2000;
// Main writes 2i in round i, the other thread writes 2i + 1, and a brief thread writes -1. A lost
// or misplaced switch therefore shows as a wrong number at a known position.
std::vector<int> gOrder;
SceUID gPing, gPong;

// Round 0 must give 0, 1, -1 and round 1 must give 2, 3. With a brief thread in one round of every
// hundred, 2000 rounds make 4020 entries.
TEST_F(Scheduler, QuickHandOversLoseNoSwitchAndKeepTheirOrder) {
  gOrder.clear();
  int status = hh::kernel::run(kt::bounded(), [] {
    gPing = sceKernelCreateSema("ping", 0, 0, 1, nullptr);
    gPong = sceKernelCreateSema("pong", 0, 0, 1, nullptr);
    SceUID other = sceKernelCreateThread(
        "other",
        [](SceSize, void*) {
          // This thread outranks main, so main's signal hands over the CPU at once. It then
          // signals back and blocks on the next ping before main returns from its own signal, and
          // main finds the pong already counted. Neither count goes above the maximum of 1.
          for (int i = 0; i < kRounds; ++i) {
            sceKernelWaitSema(gPing, 1, nullptr);
            gOrder.push_back(2 * i + 1);
            sceKernelSignalSema(gPong, 1);
          }
          return 0;
        },
        0x20, 0x1000, 0, nullptr);
    sceKernelStartThread(other, 0, nullptr);
    for (int i = 0; i < kRounds; ++i) {
      gOrder.push_back(2 * i);
      sceKernelSignalSema(gPing, 1);
      sceKernelWaitSema(gPong, 1, nullptr);
      if (i % 100 == 0) {
        // Of a higher priority: runs at its start and ends at once.
        SceUID brief = sceKernelCreateThread(
            "brief",
            [](SceSize, void*) {
              gOrder.push_back(-1);
              return 0;
            },
            0x10, 0x1000, 0, nullptr);
        sceKernelStartThread(brief, 0, nullptr);
        // Can be deleted without waiting, since the thread has already ended when the start call
        // returns.
        sceKernelDeleteThread(brief);
      }
    }
    sceKernelWaitThreadEnd(other, nullptr);
  });
  EXPECT_EQ(status, 0);
  std::vector<int> expected;
  for (int i = 0; i < kRounds; ++i) {
    expected.push_back(2 * i);
    expected.push_back(2 * i + 1);
    if (i % 100 == 0) expected.push_back(-1);
  }
  EXPECT_EQ(gOrder, expected);
}

TEST_F(Scheduler, EqualPrioritiesKeepTheirOrder) {
  int status = hh::kernel::run(kt::bounded(), [] {
    static const char* names[] = {"X", "Y", "Z"};
    // An id of 0 means the calling thread. Main moves from 0x30 to 0x20 to be equal to the three
    // threads; otherwise each would run during its own start.
    sceKernelChangeThreadPriority(0, 0x20);
    for (const char* name : names) {
      SceUID id = sceKernelCreateThread(
          name,
          [](SceSize, void* arg) {
            // The argument is the kernel's copy of the loop's pointer variable, so each thread
            // finds its own name although the loop has moved on.
            const char* own = *static_cast<const char**>(arg);
            for (int turn = 0; turn < 2; ++turn) {
              note(own);
              sceKernelDelayThread(0);
            }
            return 0;
          },
          0x20, 0x1000, 0, nullptr);
      sceKernelStartThread(id, sizeof name, &name);
    }
    note("main");
    // Main goes behind X, Y and Z, which have each had one turn when it comes back. After main
    // ends, they take their second turns in the same order.
    sceKernelDelayThread(0);
    note("main again");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 main", "0 X", "0 Y", "0 Z", "0 main again", "0 X", "0 Y", "0 Z"}));
}

// An expired delay does not cut into host code; the running thread gives way when it next enters
// the kernel. With polls of 1 us the clock reaches exactly 100, so a wake that was noticed late
// would record a larger number.
TEST_F(Scheduler, InterruptWakeRunsAtTheNextKernelCallOfTheRunningThread) {
  static uint64_t woke;
  static bool done;
  woke = 0;
  done = false;
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID high = sceKernelCreateThread(
        "high",
        [](SceSize, void*) {
          sceKernelDelayThread(100);
          woke = hh::kernel::now();
          done = true;
          return 0;
        },
        0x10, 0x1000, 0, nullptr);
    sceKernelStartThread(high, 0, nullptr);
    // A polling loop: each read is a kernel call and costs 1 us.
    while (!done) sceKernelGetSystemTimeWide();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(woke, 100u);
}

int recordCallbackThread(int, int, void*) {
  note(std::string("callback on ") + (sceKernelGetThreadId() == gCallbackThread ? "owner" : "another thread"));
  return 0;
}

// The owner gets a notification at 500 during a plain delay, and it stays pending until the CB
// delay starts at 1000. That delay still lasts its full 1000 us and ends at 2000. Main starts its
// own CB delay at 500 and ends at 5500.
TEST_F(Scheduler, CallbacksRunOnlyInCallbackWaitsOfTheirOwnThread) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gCallbackThread = sceKernelCreateThread(
        "owner",
        [](SceSize, void*) {
          gCallback = sceKernelCreateCallback("cb", recordCallbackThread, nullptr);
          sceKernelDelayThread(1000);  // notified meanwhile: a plain wait runs nothing
          note("owner plain delay over");
          sceKernelDelayThreadCB(1000);  // the pending notification runs here
          note("owner CB delay over");
          return 0;
        },
        0x20, 0x1000, 0, nullptr);
    sceKernelStartThread(gCallbackThread, 0, nullptr);
    sceKernelDelayThread(500);
    sceKernelNotifyCallback(gCallback, 0);
    note("main notified");
    EXPECT_EQ(sceKernelCheckCallback(), 0);  // not main's callback
    // A callback wait on main must not run the owner's callback either, although it is pending
    // until 1000.
    sceKernelDelayThreadCB(5000);
    note("main done");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"500 main notified", "1000 owner plain delay over", "1000 callback on owner",
                          "2000 owner CB delay over", "5500 main done"}));
}

TEST_F(Scheduler, CheckCallbackRunsPendingCallbacksOnce) {
  int status = hh::kernel::run(kt::bounded(), [] {
    // Main owns the callback in this test, so it can run it by checking, without any wait.
    gCallbackThread = sceKernelGetThreadId();
    SceUID cb = sceKernelCreateCallback("cb", recordCallbackThread, nullptr);
    EXPECT_EQ(sceKernelCheckCallback(), 0);
    sceKernelNotifyCallback(cb, 1);
    sceKernelNotifyCallback(cb, 2);
    EXPECT_EQ(sceKernelCheckCallback(), 1);  // two notifications, one run
    EXPECT_EQ(sceKernelCheckCallback(), 0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 callback on owner"}));
}

// The return value decides whether a callback stays. After this one returns 1, its id is unknown
// to a later notification.
TEST_F(Scheduler, CallbackReturningNonZeroIsDeleted) {
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID cb = sceKernelCreateCallback(
        "once", [](int, int, void*) { return 1; }, nullptr);
    sceKernelNotifyCallback(cb, 0);
    EXPECT_EQ(sceKernelCheckCallback(), 1);
    EXPECT_EQ(sceKernelNotifyCallback(cb, 0), err::kUnknownCallback);
  });
  EXPECT_EQ(status, 0);
}

// Lives on the victim's stack, so its destructor runs when termination unwinds that thread. The
// semaphore must exist before the victim starts.
struct Guard {
  ~Guard() {
    note("guard released");
    // The unwinding thread may still signal, but not block.
    EXPECT_EQ(sceKernelSignalSema(gSema, 1), 0);
    // A call that would block comes back with an error while the thread is being unwound, since
    // there is nothing for it to be resumed into.
    EXPECT_EQ(sceKernelDelayThread(10), err::kIllegalContext);
  }
};

// The terminate call returns only after the victim's destructors have run, so the guard's line
// stands before "terminated". The thread then stays as a dormant object whose end can still be
// read, until it is deleted and its id becomes unknown.
TEST_F(Scheduler, TerminateUnwindsABlockedThreadAtOnce) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gSema = sceKernelCreateSema("s", 0, 0, 1, nullptr);
    SceUID victim = sceKernelCreateThread(
        "victim",
        [](SceSize, void*) {
          Guard g;
          SceUID never = sceKernelCreateSema("never", 0, 0, 1, nullptr);
          sceKernelWaitSema(never, 1, nullptr);
          note("victim went on");
          return 0;
        },
        0x20, 0x1000, 0, nullptr);
    // The victim outranks main, so it is already blocked on its semaphore when this returns.
    sceKernelStartThread(victim, 0, nullptr);
    note("terminating");
    EXPECT_EQ(sceKernelTerminateThread(victim), 0);
    note("terminated");
    EXPECT_EQ(sceKernelPollSema(gSema, 1), 0);  // the guard's signal arrived
    EXPECT_EQ(sceKernelWaitThreadEnd(victim, nullptr), err::kThreadTerminated);
    EXPECT_EQ(sceKernelTerminateThread(victim), err::kDormant);
    EXPECT_EQ(sceKernelDeleteThread(victim), 0);
    EXPECT_EQ(sceKernelWaitThreadEnd(victim, nullptr), err::kUnknownThread);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 terminating", "0 guard released", "0 terminated"}));
}

TEST_F(Scheduler, TerminateDeleteOfAThreadThatNeverRanSkipsItsBody) {
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID idle = sceKernelCreateThread(
        "low",
        [](SceSize, void*) {
          note("low ran");
          return 0;
        },
        0x40, 0x1000, 0, nullptr);
    // Main outranks this thread and does not block before terminating it, so the thread is ready
    // but has not run.
    sceKernelStartThread(idle, 0, nullptr);
    EXPECT_EQ(sceKernelTerminateDeleteThread(idle), 0);
    EXPECT_EQ(sceKernelStartThread(idle, 0, nullptr), err::kUnknownThread);
    EXPECT_EQ(sceKernelTerminateThread(sceKernelGetThreadId()), err::kIllegalThread);
    // Gives the CPU away, so the thread would write its line here if it were still queued.
    sceKernelDelayThread(1000);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(log().empty());
}

// The worker has main's priority and begins when main first waits, at 0. That wait gives up at
// 1000 with nothing left of its timeout. The second wait begins at 1000 and ends at 3000, so 2000
// of its 5000 us are used and 3000 are handed back.
TEST_F(Scheduler, WaitThreadEndReturnsTheExitStatusOrTimesOut) {
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID worker = sceKernelCreateThread(
        "worker",
        [](SceSize, void*) {
          sceKernelDelayThread(3000);
          // Does not return, so the next line must not reach the log. The status 77 still reaches
          // the waiter although the thread is deleted with its exit.
          sceKernelExitDeleteThread(77);
          note("after exit");
          return 0;
        },
        0x30, 0x1000, 0, nullptr);
    sceKernelStartThread(worker, 0, nullptr);
    SceUInt timeout = 1000;
    EXPECT_EQ(sceKernelWaitThreadEnd(worker, &timeout), err::kWaitTimeout);
    EXPECT_EQ(timeout, 0u);
    note("timed out");
    timeout = 5000;
    EXPECT_EQ(sceKernelWaitThreadEndCB(worker, &timeout), 77);
    EXPECT_EQ(timeout, 3000u);  // the remaining time comes back
    note("ended");
    EXPECT_EQ(sceKernelDeleteThread(worker), err::kUnknownThread);  // it deleted itself
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"1000 timed out", "3000 ended"}));
}

// The reader ranks below main and first runs during the delay at the end, when main's block
// already holds other text. A thread that is started but has not run is no longer dormant, so the
// second start is refused and does not replace the first argument.
TEST_F(Scheduler, StartCopiesTheArgumentBlock) {
  static std::string seen;
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID reader = sceKernelCreateThread(
        "reader",
        [](SceSize length, void* data) {
          seen.assign(static_cast<const char*>(data), length);
          return 0;
        },
        0x40, 0x1000, 0, nullptr);
    char block[] = "abc";
    EXPECT_EQ(sceKernelStartThread(reader, 3, block), 0);
    std::strcpy(block, "xyz");  // the reader has not run yet
    EXPECT_EQ(sceKernelStartThread(reader, 3, block), err::kNotDormant);
    sceKernelDelayThread(10);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen, "abc");
}

// The first wakeup comes before the sleeper has run and is counted, so its first sleep returns at
// time 0. The second arrives at 100 while it really sleeps, and main writes its line first because
// it outranks the sleeper.
TEST_F(Scheduler, SleepAndWakeupCountEarlyWakeups) {
  int status = hh::kernel::run(kt::bounded(), [] {
    SceUID sleeper = sceKernelCreateThread(
        "sleeper",
        [](SceSize, void*) {
          sceKernelSleepThread();  // woken before it slept: returns at once
          note("woke 1");
          sceKernelSleepThreadCB();
          note("woke 2");
          return 0;
        },
        0x40, 0x1000, 0, nullptr);
    sceKernelStartThread(sleeper, 0, nullptr);
    sceKernelWakeupThread(sleeper);
    sceKernelDelayThread(100);
    sceKernelWakeupThread(sleeper);
    note("main woke it");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 woke 1", "100 main woke it", "100 woke 2"}));
}

// P and Q rank below main and queue up in start order. The rotation moves P from the head to the
// tail, so Q runs first. Lowering main to 0x50 lets both run inside that call, before main writes
// its line.
TEST_F(Scheduler, PriorityChangesAndRotationReorderTheReadyQueue) {
  int status = hh::kernel::run(kt::bounded(), [] {
    auto body = [](SceSize, void* arg) {
      note(*static_cast<const char**>(arg));
      return 0;
    };
    const char* p = "P";
    const char* q = "Q";
    SceUID tp = sceKernelCreateThread("P", body, 0x40, 0x1000, 0, nullptr);
    SceUID tq = sceKernelCreateThread("Q", body, 0x40, 0x1000, 0, nullptr);
    sceKernelStartThread(tp, sizeof p, &p);
    sceKernelStartThread(tq, sizeof q, &q);
    EXPECT_EQ(sceKernelRotateThreadReadyQueue(0x40), 0);  // Q now before P
    EXPECT_EQ(sceKernelGetThreadCurrentPriority(), 0x30);
    EXPECT_EQ(sceKernelChangeThreadPriority(0, 0x50), 0);  // main now lowest: both run
    note("main");
    EXPECT_EQ(sceKernelChangeThreadPriority(0, 0x200), err::kIllegalPriority);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"0 Q", "0 P", "0 main"}));
}

}  // namespace
