// The virtual clock: reads, delays, timers, the vertical blank, the RTC.
#include "handheld/kernel/rtc.h"
#include "tests/handheld/kernel/kernel_fixture.h"

using kt::log;
using kt::note;
using Lines = std::vector<std::string>;
namespace err = hh::err;

namespace {

class Time : public kt::KernelTest {};

TEST_F(Time, BlankTimesHaveNoDrift) {
  struct Case {
    uint64_t k, at;
  } cases[] = {{1, 16683}, {2, 33366}, {3, 50050}, {5994, 100'000'000}, {5994 * 3600, 360'000'000'000}};
  for (const auto& c : cases) EXPECT_EQ(hh::kernel::vblankTime(c.k), c.at) << c.k;
}

TEST_F(Time, ClockReadsCostOneMicrosecondAndDelaysAreExact) {
  int status = hh::kernel::run(kt::bounded(), [] {
    SceInt64 t0 = sceKernelGetSystemTimeWide();
    SceInt64 t1 = sceKernelGetSystemTimeWide();
    SceUInt32 low = sceKernelGetSystemTimeLow();
    EXPECT_EQ(t0, 0);
    EXPECT_EQ(t1, 1);
    EXPECT_EQ(low, 2u);
    EXPECT_EQ(hh::kernel::now(), 3u);  // now() itself costs nothing
    EXPECT_EQ(hh::kernel::now(), 3u);
    sceKernelDelayThread(100'000);
    EXPECT_EQ(hh::kernel::now(), 100'003u);
    sceKernelDelayThreadCB(1);
    EXPECT_EQ(hh::kernel::now(), 100'004u);
    hh::kernel::consume(996);
    EXPECT_EQ(hh::kernel::now(), 101'000u);
    hh::kernel::sleepUntil(200'000);
    EXPECT_EQ(hh::kernel::now(), 200'000u);
    hh::kernel::sleepUntil(100);  // in the past: returns at once
    EXPECT_EQ(hh::kernel::now(), 200'000u);
    SceUInt32 seconds = 0, micros = 0;
    EXPECT_EQ(sceKernelSysClock2USecWide(31'000'123, &seconds, &micros), 0);
    EXPECT_EQ(seconds, 31u);
    EXPECT_EQ(micros, 123u);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(Time, WaitVblankStartPacesToTheBlanks) {
  int status = hh::kernel::run(kt::bounded(), [] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(hh::kernel::waitVblankStart(false), 0);
      note("blank " + std::to_string(hh::kernel::vblankCount()));
    }
    // Already at a blank's time: wait for the next one.
    EXPECT_EQ(hh::kernel::waitVblankStart(true), 0);
    note("blank " + std::to_string(hh::kernel::vblankCount()));
    hh::kernel::consume(40'000);  // a slow frame: two blanks pass meanwhile
    note("blank " + std::to_string(hh::kernel::vblankCount()));
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"16683 blank 1", "33366 blank 2", "50050 blank 3", "66733 blank 4", "106733 blank 6"}));
}

void blankHandler(int sub, void* arg) {
  EXPECT_EQ(sub, *static_cast<int*>(arg));
  note("handler " + std::to_string(sub));
  // Interrupt context: no blocking, no thread of its own.
  EXPECT_EQ(sceKernelDelayThread(1), err::kIllegalContext);
  EXPECT_EQ(sceKernelGetThreadId(), err::kIllegalContext);
}

TEST_F(Time, SubInterruptHandlersRunAtEachBlankInSlotOrder) {
  int status = hh::kernel::run(kt::bounded(), [] {
    static int slot0 = 0, slot3 = 3, slot5 = 5;
    EXPECT_EQ(sceKernelRegisterSubIntrHandler(PSP_VBLANK_INT, 3, blankHandler, &slot3), 0);
    EXPECT_EQ(sceKernelRegisterSubIntrHandler(PSP_VBLANK_INT, 0, blankHandler, &slot0), 0);
    EXPECT_EQ(sceKernelRegisterSubIntrHandler(PSP_VBLANK_INT, 5, blankHandler, &slot5), 0);
    EXPECT_EQ(sceKernelRegisterSubIntrHandler(PSP_VBLANK_INT, 5, blankHandler, &slot5), err::kHandlerExists);
    EXPECT_EQ(sceKernelRegisterSubIntrHandler(29, 1, blankHandler, nullptr), err::kIllegalInterrupt);
    EXPECT_EQ(sceKernelEnableSubIntr(PSP_VBLANK_INT, 1), err::kHandlerNotFound);
    sceKernelEnableSubIntr(PSP_VBLANK_INT, 3);
    sceKernelEnableSubIntr(PSP_VBLANK_INT, 0);  // 5 stays disabled
    hh::kernel::waitVblankStart(false);
    hh::kernel::waitVblankStart(false);
    sceKernelDisableSubIntr(PSP_VBLANK_INT, 0);
    sceKernelReleaseSubIntrHandler(PSP_VBLANK_INT, 3);
    hh::kernel::waitVblankStart(false);
    note("done");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"16683 handler 0", "16683 handler 3", "33366 handler 0", "33366 handler 3", "50050 done"}));
}

TEST_F(Time, SuspendedInterruptsAreDeliveredOnResume) {
  int status = hh::kernel::run(kt::bounded(), [] {
    static int arg = 0;
    sceKernelRegisterSubIntrHandler(PSP_VBLANK_INT, 0, blankHandler, &arg);
    sceKernelEnableSubIntr(PSP_VBLANK_INT, 0);
    unsigned int outer = sceKernelCpuSuspendIntr();
    unsigned int inner = sceKernelCpuSuspendIntr();
    hh::kernel::consume(20'000);  // past the first blank
    sceKernelCpuResumeIntr(inner);
    note("inner resumed");
    sceKernelCpuResumeIntr(outer);
    note("outer resumed");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"20000 inner resumed", "20000 handler 0", "20000 outer resumed"}));
}

hh::kernel::WaitQueue* gQueue;

TEST_F(Time, TimersFireAtTheirTimesAndCanBeCancelled) {
  int status = hh::kernel::run(kt::bounded(), [] {
    hh::kernel::WaitQueue queue;
    gQueue = &queue;
    hh::kernel::addTimer(5000, [] {
      note("timer wakes the queue");
      gQueue->wakeOne(9);
    });
    hh::kernel::TimerId cancelled = hh::kernel::addTimer(4000, [] { note("cancelled timer"); });
    hh::kernel::addTimer(3000, [] { note("timer during work"); });
    EXPECT_TRUE(hh::kernel::cancelTimer(cancelled));
    EXPECT_FALSE(hh::kernel::cancelTimer(cancelled));
    hh::kernel::consume(3500);
    note("work done");
    EXPECT_EQ(queue.wait(), 9);
    note("woken");
    hh::kernel::addTimer(10, [] { note("late timer"); });  // already past
    sceKernelGetSystemTimeWide();
    note("read");
  });
  EXPECT_EQ(status, 0);
  // A timer set in the past fires at the start of the next kernel call.
  EXPECT_EQ(log(), (Lines{"3000 timer during work", "3500 work done", "5000 timer wakes the queue", "5000 woken",
                          "5000 late timer", "5001 read"}));
}

TEST_F(Time, RtcStartsAtTheFixedDateAndFollowsVirtualTime) {
  int status = hh::kernel::run(kt::bounded(90ull * 86'400'000'000ull), [] {
    EXPECT_EQ(sceRtcGetTickResolution(), 1'000'000);
    uint64_t tick0 = 0, tick1 = 0;
    EXPECT_EQ(sceRtcGetCurrentTick(&tick0), 0);
    EXPECT_EQ(sceRtcGetCurrentTick(&tick1), 0);
    EXPECT_EQ(tick1 - tick0, 1u);
    EXPECT_EQ(tick0, 739'616ull * 86'400'000'000ull);  // days from 0001-01-01 to 2026-01-01
    struct Case {
      uint64_t at;
      uint16_t year, month, day, hour, minute, second;
      uint32_t micro;
    } cases[] = {
        {2, 2026, 1, 1, 0, 0, 0, 2},
        {3'723'000'005, 2026, 1, 1, 1, 2, 3, 5},
        {59ull * 86'400'000'000ull + 7, 2026, 3, 1, 0, 0, 0, 7},  // 2026 is no leap year
    };
    for (const auto& c : cases) {
      hh::kernel::consume(c.at - hh::kernel::now());
      ScePspDateTime t{};
      ASSERT_EQ(sceRtcGetCurrentClockLocalTime(&t), 0);
      EXPECT_EQ(t.year, c.year);
      EXPECT_EQ(t.month, c.month);
      EXPECT_EQ(t.day, c.day);
      EXPECT_EQ(t.hour, c.hour);
      EXPECT_EQ(t.minute, c.minute);
      EXPECT_EQ(t.second, c.second);
      EXPECT_EQ(t.microsecond, c.micro);
    }
    EXPECT_NE(sceRtcGetCurrentClockLocalTime(nullptr), 0);
  });
  EXPECT_EQ(status, 0);
}

TEST(TimeOutsideASession, ReadsAndDelaysStillAdvanceTheClock) {
  uint64_t start = hh::kernel::now();
  EXPECT_EQ(sceKernelGetSystemTimeWide(), static_cast<SceInt64>(start));
  EXPECT_EQ(sceKernelDelayThread(1000), 0);
  EXPECT_EQ(hh::kernel::now(), start + 1001);
  EXPECT_EQ(hh::kernel::addTimer(5, [] {}), 0u);  // no timers without a session
  EXPECT_EQ(sceKernelWaitSema(1, 1, nullptr), err::kIllegalContext);
}

}  // namespace
