// How sessions end: exit status, exceptions, deadlocks, limits, the hand-back
// and the exit request.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "handheld/host/host.h"
#include "handheld/kernel/modules.h"
#include "handheld/memory/memory.h"
#include "tests/handheld/kernel/kernel_fixture.h"

using kt::log;
using kt::note;
using Lines = std::vector<std::string>;
namespace err = hh::err;

namespace {

class Session : public kt::KernelTest {};

SceUID gObject;
bool gUnwound;

// Sits on a thread's stack to show that its destructors ran when the session ended, and that the
// thread was not simply abandoned while blocked.
struct MarkUnwound {
  ~MarkUnwound() { gUnwound = true; }
};

// Creates and starts a thread in one step. If it outranks the caller, it has already run up to its
// first wait, or to its end, when the id is returned.
SceUID spawn(const char* name, int priority, SceKernelThreadEntry entry) {
  SceUID id = sceKernelCreateThread(name, entry, priority, 0x1000, 0, nullptr);
  sceKernelStartThread(id, 0, nullptr);
  return id;
}

// Three threads are alive at the end: one blocked for good, one looping and one calling
// exitProcess. The call ends them all, unwinds main's stack and makes run return 42. The clock can
// still be read after the session and stays at 500.
TEST_F(Session, ExitProcessFromANestedThreadEndsRunWithItsStatus) {
  gUnwound = false;
  int status = hh::kernel::run(kt::bounded(), [] {
    MarkUnwound mark;  // main is blocked when the end comes
    spawn("outer", 0x40, [](SceSize, void*) -> int {
      spawn("inner", 0x40, [](SceSize, void*) -> int {
        sceKernelDelayThread(500);
        hh::kernel::exitProcess(42);
      });
      for (;;) sceKernelDelayThread(100);
    });
    SceUID never = sceKernelCreateSema("never", 0, 0, 1, nullptr);
    sceKernelWaitSema(never, 1, nullptr);
    ADD_FAILURE() << "main went on";
  });
  EXPECT_EQ(status, 42);
  EXPECT_TRUE(gUnwound);
  EXPECT_FALSE(hh::kernel::inSession());
  EXPECT_EQ(hh::kernel::now(), 500u);
}

// Main's body returns at once, but the session goes on until the last thread ends at 1000. That
// thread's exit value of 5 does not become the status of the session.
TEST_F(Session, EveryThreadEndedEndsTheSessionWithStatus0) {
  int status = hh::kernel::run(kt::bounded(), [] {
    EXPECT_TRUE(hh::kernel::inSession());
    EXPECT_TRUE(hh::kernel::onHandheldThread());
    spawn("later", 0x40, [](SceSize, void*) {
      sceKernelDelayThread(1000);
      note("later ends");
      return 5;
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"1000 later ends"}));
  EXPECT_FALSE(hh::kernel::onHandheldThread());
}

// The exception leaves a handheld thread, ends the session and comes out of run on the host side
// with its type kept. Main, blocked in its loop, is unwound on the way.
TEST_F(Session, ExceptionInAThreadIsRethrownByRun) {
  gUnwound = false;
  EXPECT_THROW(hh::kernel::run(kt::bounded(),
                               [] {
                                 MarkUnwound mark;
                                 spawn("thrower", 0x40, [](SceSize, void*) -> int {
                                   sceKernelDelayThread(10);
                                   throw std::runtime_error("fatal: boom");
                                 });
                                 for (;;) sceKernelDelayThread(1000);
                               }),
               std::runtime_error);
  EXPECT_TRUE(gUnwound);
  // The next session starts fresh.
  int status = hh::kernel::run(kt::bounded(), [] { EXPECT_EQ(hh::kernel::now(), 0u); });
  EXPECT_EQ(status, 0);
}

// A timer's function is not a thread body, yet its exception takes the same way out. Main has to
// keep waiting so that virtual time reaches 100.
TEST_F(Session, ExceptionInATimerIsRethrownByRun) {
  EXPECT_THROW(hh::kernel::run(kt::bounded(),
                               [] {
                                 hh::kernel::addTimer(100, [] { throw std::logic_error("timer"); });
                                 for (;;) sceKernelDelayThread(1000);
                               }),
               std::logic_error);
}

int noop(int, int, void*) { return 0; }

// Main waits for a semaphore that nobody signals, and the callback thread sleeps with nobody to
// wake it. The report names both with their priorities in decimal, 0x30 as 48 and 0x10 as 16, and
// says what each waits for.
TEST_F(Session, DeadlockIsReportedAndEndsTheSession) {
  testing::internal::CaptureStderr();
  int status = hh::kernel::run(kt::bounded(), [] {
    static int arg;
    // An enabled blank handler alone keeps nothing alive.
    sceKernelRegisterSubIntrHandler(
        PSP_VBLANK_INT, 0, [](int, void*) {}, &arg);
    sceKernelEnableSubIntr(PSP_VBLANK_INT, 0);
    spawn("Callback Thread", 0x10, [](SceSize, void*) {
      sceKernelRegisterExitCallback(sceKernelCreateCallback("exit", noop, nullptr));
      return sceKernelSleepThreadCB();
    });
    gObject = sceKernelCreateSema("Async IO Semaphore", 0, 0, 1, nullptr);
    // Long enough for one blank to pass, since the first comes at 16,683, so the handler has been
    // due before the threads get stuck.
    sceKernelDelayThread(20'000);
    sceKernelWaitSema(gObject, 1, nullptr);
  });
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, hh::kernel::kDeadlockStatus);
  EXPECT_EQ(text,
            "kernel: deadlock: no thread can run\n"
            "kernel:   thread \"user_main\" (priority 48) waits for semaphore \"Async IO Semaphore\"\n"
            "kernel:   thread \"Callback Thread\" (priority 16) waits for a wakeup (accepting callbacks)\n");
}

// At times no thread here can run, but a blank or a timeout is still due, so the kernel must move
// the clock forward and not report a deadlock. The three blanks are over by 50,050 and the
// semaphore wait ends at 100,000.
TEST_F(Session, BlankWaitersAndTimeoutsAreNoDeadlock) {
  testing::internal::CaptureStderr();
  int status = hh::kernel::run(kt::bounded(), [] {
    spawn("pacer", 0x20, [](SceSize, void*) {
      for (int i = 0; i < 3; ++i) hh::kernel::waitVblankStart(false);
      return 0;
    });
    gObject = sceKernelCreateSema("s", 0, 0, 1, nullptr);
    SceUInt timeout = 100'000;
    EXPECT_EQ(sceKernelWaitSemaCB(gObject, 1, &timeout), err::kWaitTimeout);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The time limit must stop both a loop that spends 1 us per call and a single delay that would
// jump past it. The switch limit stops two threads that yield to each other at time 0, where the
// clock alone would not end them.
TEST_F(Session, LimitsEndRunawaySessions) {
  struct Case {
    hh::kernel::Config config;
    void (*body)();
    const char* line;
  };
  hh::kernel::Config timeLimit;
  timeLimit.maxVirtualMicros = 1000;
  hh::kernel::Config switchLimit;
  switchLimit.maxSwitches = 50;
  Case cases[] = {
      {timeLimit,
       [] {
         for (;;) sceKernelGetSystemTimeWide();
       },
       "kernel: limit reached: 1000 virtual microseconds\n"},
      {timeLimit, [] { sceKernelDelayThread(5000); }, "kernel: limit reached: 1000 virtual microseconds\n"},
      {switchLimit,
       [] {
         spawn("peer", 0x30, [](SceSize, void*) -> int {
           for (;;) sceKernelDelayThread(0);
         });
         for (;;) sceKernelDelayThread(0);
       },
       "kernel: limit reached: 50 thread switches\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int status = hh::kernel::run(c.config, c.body);
    EXPECT_EQ(status, hh::kernel::kLimitStatus) << c.line;
    // Compared whole, so a deadlock report or a second line would fail as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text ends at the first zero byte or at the given length, whichever comes first. In the first
// case 24 bytes are passed, but the zero after "mode=1" ends the text at 15. In the last case the
// length of 2 cuts "xyz" down to "xy".
TEST_F(Session, LoadExecWritesTheHandbackTextWithoutItsTerminator) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  auto dir = std::filesystem::temp_directory_path() / ("kz6-kernel-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::string block;  // what the argument block holds
    SceSize args;
    std::string file;
  } cases[] = {
      {std::string("tokens=7\nmode=1\0garbage", 24), 24, "tokens=7\nmode=1"},
      {std::string("abc\0", 4), 4, "abc"},
      {"", 0, ""},       // a failed profile save: an empty argument
      {"xyz", 2, "xy"},  // no terminator inside the length
  };
  static const Case* current;
  for (const Case& c : cases) {
    current = &c;
    hh::kernel::Config config = kt::bounded();
    config.handbackPath = (dir / "handback.txt").string();
    std::filesystem::remove(config.handbackPath);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = hh::kernel::run(config, [] {
      std::string text = current->block;
      SceKernelLoadExecParam param{16, current->args, text.data(), nullptr};
      // A load that fails returns its error and the session goes on. The next one succeeds and
      // does not come back, which is why the line after it reports a failure.
      EXPECT_EQ(sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/EBOOT.BIN", &param), err::kFileNotFound);
      sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/BOOT.BIN", &param);
      ADD_FAILURE() << "load-exec came back";
    });
    EXPECT_EQ(status, 0);
    // The text goes to the file alone, and a successful hand-back prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(config.handbackPath), c.file);
  }

  // Over an older, longer file: replaced whole, nothing left beside it.
  hh::kernel::Config config = kt::bounded();
  config.handbackPath = (dir / "handback.txt").string();
  std::ofstream(config.handbackPath) << "an older profile, longer than the new one\n";
  namespace fs = std::filesystem;
  fs::permissions(config.handbackPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  int status = hh::kernel::run(config, [] {
    SceKernelLoadExecParam param{16, 4, const_cast<char*>("abc"), nullptr};
    sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/BOOT.BIN", &param);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(config.handbackPath), "abc");
  EXPECT_EQ(fs::status(config.handbackPath).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the new file keeps the old one's permissions";
  // One entry means that only the hand-back file is left, with no temporary file next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

// A hand-back that cannot be written is a failed run (status 3) with one line
// naming the file and the reason, and the old file stays as it was.
TEST_F(Session, HandbackThatCannotBeWrittenKeepsTheOldFileAndEndsWithStatus3) {
  auto dir = std::filesystem::temp_directory_path() / ("kz6-kernel-full-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string old = "the launcher's old profile\n";
  // The failures come at different points: the path cannot be opened, or a write stops at a size
  // limit, or the device takes no bytes. The reason is the system's own error text, so each case
  // expects a different one.
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
    bool fileSizeLimit;  // the process may write only so much: a full disk
  } cases[] = {
      {"no folder", (dir / "missing" / "handback.txt").string(), "No such file or directory", false},
      {"full disk", (dir / "handback.txt").string(), "File too large", true},
      {"full device", "/dev/full", "No space left on device", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat before {};
    // Skips the device case on hosts that have no such character device.
    if (c.path == "/dev/full" && (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))) continue;
    if (c.fileSizeLimit) std::ofstream(c.path) << old;
    hh::kernel::Config config = kt::bounded();
    config.handbackPath = c.path;
    rlimit saved{};
    // The size limit and the signal's handling belong to the whole process, so both are saved here
    // and put back after the run.
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the kernel can report.
    auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStderr();
    int status = hh::kernel::run(config, [&c, &saved] {
      // Room for the line on stderr, not for the profile.
      if (c.fileSizeLimit) {
        // Only the soft limit is lowered. The hard one stays as it was, because a process without
        // privileges could not raise it again. The profile of 600 bytes does not fit into 200.
        rlimit small{200, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
      }
      std::string text(600, 'p');
      SceKernelLoadExecParam param{16, static_cast<SceSize>(text.size()), text.data(), nullptr};
      sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/BOOT.BIN", &param);
    });
    // Put back before the captured text is read and before the next case writes its files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("hand-back file '" + c.path + "'"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    if (c.fileSizeLimit) {
      EXPECT_EQ(readFile(c.path), old);
      // The old file is the only entry, so no partly written file remains and the first case did
      // not create its missing folder.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
          << "the new text was left beside the old";
    }
    struct stat after {};
    if (c.path == "/dev/full") {
      // Replacing the target by renaming a new file over it would turn the device into a plain
      // file, so the path must still be a character device.
      EXPECT_TRUE(stat("/dev/full", &after) == 0 && S_ISCHR(after.st_mode)) << "the device was replaced";
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(Session, ExitGameEndsWithStatus0) {
  int status = hh::kernel::run(kt::bounded(), [] {
    spawn("quitter", 0x40, [](SceSize, void*) -> int { sceKernelExitGame(); });
    sceKernelSleepThread();
  });
  EXPECT_EQ(status, 0);
}

SceUID gCallbackThread;

// Has no return statement because sceKernelExitGame does not come back; the session ends while the
// callback is running.
int exitCallback(int count, int arg, void*) {
  note("exit callback count=" + std::to_string(count) + " arg=" + std::to_string(arg) +
       (sceKernelGetThreadId() == gCallbackThread ? " on callback thread" : " elsewhere"));
  sceKernelExitGame();
}

// Registers the exit callback from the thread that will run it, then waits in CB delays so that a
// request can be taken up at any time.
int callbackThread(SceSize, void*) {
  sceKernelRegisterExitCallback(sceKernelCreateCallback("exit", exitCallback, nullptr));
  for (;;) sceKernelDelayThreadCB(100'000);
}

// A direct request and the two signals must lead to the same log. The signals are raised on the
// thread that is running, and the callback still has to run on its own thread, at the same virtual
// time of 5000.
TEST_F(Session, ExitRequestRunsTheExitCallbackOnItsThreadInItsCallbackDelay) {
  struct Case {
    const char* what;
    void (*raise)();
  } cases[] = {
      {"request", [] { hh::kernel::raiseExitRequest(); }},
      {"SIGINT", [] { std::raise(SIGINT); }},
      {"SIGTERM", [] { std::raise(SIGTERM); }},
  };
  static const Case* current;
  for (const Case& c : cases) {
    current = &c;
    log().clear();
    struct sigaction before {};
    // Only reads the handler in place before the session; the same query after it must find the
    // same one.
    sigaction(SIGINT, nullptr, &before);
    int status = hh::kernel::run(kt::bounded(), [] {
      gCallbackThread = spawn("Callback Thread", 0x10, callbackThread);
      sceKernelDelayThread(5000);
      note("raising");
      current->raise();  // handled at once, or at main's next kernel call
      for (;;) sceKernelDelayThread(1000);
    });
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(log(), (Lines{"5000 raising", "5000 exit callback count=1 arg=0 on callback thread"})) << c.what;
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << c.what;  // the handlers are put back
  }
}

// With no callback to decide, the request itself ends the session and does not return to its
// caller.
TEST_F(Session, ExitRequestWithoutAnExitCallbackEndsTheSession) {
  int status = hh::kernel::run(kt::bounded(), [] {
    hh::kernel::raiseExitRequest();
    ADD_FAILURE() << "went on after the exit request";
  });
  EXPECT_EQ(status, 0);
}

// Both threads sleep without a timeout, but the pending timer keeps this from being a deadlock. At
// 7000 it raises the request, and the callback runs inside the sleep, which accepts callbacks.
TEST_F(Session, ExitRequestReachesADeadlockedCallbackThread) {
  // The request comes from an interrupt while every thread waits without end.
  int status = hh::kernel::run(kt::bounded(), [] {
    gCallbackThread = spawn("Callback Thread", 0x10, [](SceSize, void*) {
      sceKernelRegisterExitCallback(sceKernelCreateCallback("exit", exitCallback, nullptr));
      return sceKernelSleepThreadCB();
    });
    hh::kernel::addTimer(7000, [] { hh::kernel::raiseExitRequest(); });
    sceKernelSleepThread();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"7000 exit callback count=1 arg=0 on callback thread"}));
}

// A window that the user closes at its third event poll.
class ClosingWindow final : public hh::host::Backend {
 public:
  // Static because the kernel's host layer owns the window; the count can still be read after the
  // window is gone.
  static inline int pumps = 0;
  void present(const uint32_t*, int, int) override {}
  void queueAudio(const int16_t*, size_t) override {}
  hh::host::PadState readPad() override { return {}; }
  // Returns true for the first two polls and false from the third on, which stands for a closed
  // window.
  bool pumpEvents() override { return ++pumps < 3; }
  bool realtime() const override { return true; }
};

// A blank comes every 1001/60 ms, about 16,683.33 us, and the times are cut to whole microseconds.
// So three blanks fall at 16,683, 33,366 and 50,050. The real time is only checked from below,
// since a busy host may be slower.
TEST_F(Session, RealtimeSessionsFollowTheRealClockAndPollTheWindowAtEachBlank) {
  hh::host::setBackend(std::make_unique<ClosingWindow>());
  ClosingWindow::pumps = 0;
  hh::kernel::Config config = kt::bounded();
  config.realtime = true;
  uint64_t realStart = hh::host::realMicroseconds();
  int status = hh::kernel::run(config, [] {
    for (;;) {
      hh::kernel::waitVblankStart(false);
      note("blank " + std::to_string(hh::kernel::vblankCount()));
    }
  });
  uint64_t realElapsed = hh::host::realMicroseconds() - realStart;
  // Takes the window away again so that later tests do not run with it.
  hh::host::setBackend(nullptr);
  EXPECT_EQ(status, 0);  // no exit callback: the closed window ends the program
  EXPECT_EQ(ClosingWindow::pumps, 3);
  // The third poll asks to quit; main sees it at its next kernel call.
  EXPECT_EQ(log(), (Lines{"16683 blank 1", "33366 blank 2", "50050 blank 3"}));
  EXPECT_GE(realElapsed, hh::kernel::vblankTime(3));  // never ahead of the real clock
}

// Both rounds must see the clock and the blank count at 0 and the settings from their own config.
// Equal ids in both show that numbering starts over with each session.
TEST_F(Session, EachSessionStartsFresh) {
  static std::vector<SceUID> ids;
  ids.clear();
  for (int i = 0; i < 2; ++i) {
    hh::kernel::Config config = kt::bounded();
    config.gpi = 0x11;
    config.heapSize = 4u << 20;
    int status = hh::kernel::run(
        config,
        [] {
          EXPECT_EQ(hh::kernel::now(), 0u);
          EXPECT_EQ(hh::kernel::vblankCount(), 0u);
          EXPECT_EQ(sceKernelGetGPI(), 0x11u);
          EXPECT_EQ(hh::mem::heapSize(), 4u << 20);
          ids.push_back(sceKernelGetThreadId());
          ids.push_back(sceKernelCreateSema("s", 0, 0, 1, nullptr));
          sceKernelDelayThread(50'000);
        },
        "first", 0x20);
    EXPECT_EQ(status, 0);
  }
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], ids[2]);
  EXPECT_EQ(ids[1], ids[3]);
}

// The block is 8 bytes long: two words of three letters, each with its zero. Both zeros must
// arrive, so the length counts and not the first terminator. No name or priority is given, and the
// thread then runs at 0x30.
TEST_F(Session, EntryThreadGetsItsArgumentBlockAndPriority) {
  static std::string seen;
  static int priority;
  char block[] = "one\0two";
  int status = hh::kernel::run(
      kt::bounded(),
      [](SceSize length, void* data) {
        seen.assign(static_cast<const char*>(data), length);
        priority = sceKernelGetThreadCurrentPriority();
        return 0;
      },
      sizeof block, block);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen, std::string("one\0two\0", 8));
  EXPECT_EQ(priority, 0x30);
}

// While the 4 MiB area is lent, both lock calls return an error at once and do not wait. Unlocking
// works once; a second unlock fails, and the area can then be lent again.
TEST_F(Session, VolatileMemoryIsLentOnceUntilUnlocked) {
  int status = hh::kernel::run(kt::bounded(), [] {
    void* address = nullptr;
    SceSize size = 0;
    EXPECT_EQ(sceKernelVolatileMemLock(0, &address, &size), 0);
    EXPECT_EQ(address, hh::mem::ptr(hh::mem::kVolatileBase, hh::mem::kVolatileSize));
    EXPECT_EQ(size, 4u << 20);
    EXPECT_EQ(sceKernelVolatileMemLock(0, &address, &size), err::kVolatileMemLocked);
    EXPECT_EQ(sceKernelVolatileMemTryLock(0, &address, &size), err::kVolatileMemLocked);
    EXPECT_EQ(sceKernelVolatileMemUnlock(0), 0);
    EXPECT_NE(sceKernelVolatileMemUnlock(0), 0);
    EXPECT_EQ(sceKernelVolatileMemTryLock(0, &address, &size), 0);
    EXPECT_EQ(sceKernelMaxFreeMemSize(), hh::mem::heapLargestFree());
    EXPECT_EQ(sceKernelTotalFreeMemSize(), hh::mem::heapBytesFree());
  });
  EXPECT_EQ(status, 0);
}

// Follows one module through its states. Loaded but not started, it cannot be stopped; started, it
// cannot be unloaded; once unloaded, its id is unknown. The injected failure depends on the path,
// is set before the session and still holds inside it, and injecting 0 removes it.
TEST_F(Session, ModulesLoadStartStopAndUnloadUnlessAFailureIsInjected) {
  hh::kernel::injectModuleFailure("flash0:/kd/broken.prx", static_cast<int>(0x80020130u));
  int status = hh::kernel::run(kt::bounded(), [] {
    EXPECT_EQ(sceKernelLoadModule("flash0:/kd/broken.prx", 0, nullptr), static_cast<int>(0x80020130u));
    SceUID id = sceKernelLoadModule("disc0:/PSP_GAME/USRDIR/libfont.prx", 0, nullptr);
    ASSERT_GT(id, 0);
    int moduleStatus = -1;
    EXPECT_EQ(sceKernelStopModule(id, 0, nullptr, &moduleStatus, nullptr), err::kModuleNotStarted);
    EXPECT_EQ(sceKernelStartModule(id, 0, nullptr, &moduleStatus, nullptr), 0);
    EXPECT_EQ(moduleStatus, 0);
    EXPECT_EQ(sceKernelUnloadModule(id), err::kModuleAlreadyStarted);
    EXPECT_EQ(sceKernelStopModule(id, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sceKernelUnloadModule(id), 0);
    EXPECT_EQ(sceKernelStartModule(id, 0, nullptr, nullptr, nullptr), err::kUnknownModule);
    hh::kernel::injectModuleFailure("flash0:/kd/broken.prx", 0);
    EXPECT_GT(sceKernelLoadModule("flash0:/kd/broken.prx", 0, nullptr), 0);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
