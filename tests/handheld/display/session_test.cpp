// The display inside a kernel session: vertical blank waits and the flip limit.
#include "handheld/kernel/session.h"

#include <gtest/gtest.h>

#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "tests/handheld/display/helpers.h"

using namespace displaytest;

namespace {

// Caps a run at 60 seconds of virtual time and a million switches, so a wait that never ends
// cannot hang the test.
hh::kernel::Config boundedConfig() {
  hh::kernel::Config config;
  config.maxVirtualMicros = 60'000'000;
  config.maxSwitches = 1'000'000;
  config.heapSize = 1 << 20;
  return config;
}

// The four waits have the same signature and must meet the same expectations, so they run through
// one loop as function pointers.
TEST(DisplaySession, EveryWaitEndsAtTheNextBlankStart) {
  struct Case {
    const char* name;
    int (*wait)();
  };
  const Case cases[] = {{"WaitVblank", sceDisplayWaitVblank},
                        {"WaitVblankCB", sceDisplayWaitVblankCB},
                        {"WaitVblankStart", sceDisplayWaitVblankStart},
                        {"WaitVblankStartCB", sceDisplayWaitVblankStartCB}};
  int status = hh::kernel::run(boundedConfig(), [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Right after a blank start, and in the middle of a frame.
      for (uint64_t delay : {uint64_t{0}, uint64_t{9000}}) {
        // A delay of 0 starts just after the blank that ended the previous wait; 9000 microseconds
        // lie about half way through a frame of roughly 16.7 milliseconds.
        hh::kernel::sleepUntil(hh::kernel::now() + delay);
        int before = sceDisplayGetVcount();
        EXPECT_EQ(c.wait(), 0);
        int after = sceDisplayGetVcount();
        // Exactly one more: the wait may neither return within the current blank nor sleep through
        // the next one.
        EXPECT_EQ(after, before + 1);
        EXPECT_GE(hh::kernel::now(), hh::kernel::vblankTime(after));
        // With the check above, this puts the return between the start of the blank and 1000
        // microseconds after it.
        EXPECT_LT(hh::kernel::now(), hh::kernel::vblankTime(after) + 1000);
      }
    }
  });
  EXPECT_EQ(status, 0);
}

TEST(DisplaySession, TheFrameLimitEndsTheProgramWithStatusZeroAfterLoggingThatFlip) {
  // Sets the flip count back, so that the limit of 5 and the numbers in the log count from this
  // test's first flip.
  hh::display::reset();
  std::string logPath = tempPath("limit.log");
  hh::display::CaptureConfig config;
  config.frameLogPath = logPath;
  config.frameLimit = 5;
  ASSERT_TRUE(hh::display::configureCapture(config));
  // Stays false when the limit stops the program at the fifth of its 100 rounds.
  bool ranOut = false;
  int status = hh::kernel::run(boundedConfig(), [&] {
    fill(kBufA, 2, patternA);
    for (int i = 0; i < 100; ++i) {
      sceDisplayWaitVblankStartCB();
      sceDisplaySetFrameBuf(at(kBufA), kStride, PSP_DISPLAY_PIXEL_FORMAT_565, PSP_DISPLAY_SETBUF_NEXTFRAME);
    }
    ranOut = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(ranOut);
  EXPECT_EQ(hh::display::flipCount(), 5u);
  hh::display::finishCapture();
  // Each flip shows the same picture, so the five expected lines share one checksum and differ in
  // the flip number.
  uint32_t crc = referenceCrc(picture5650(patternA));
  EXPECT_EQ(readFile(logPath), line(1, crc) + line(2, crc) + line(3, crc) + line(4, crc) + line(5, crc));
  std::remove(logPath.c_str());
}

}  // namespace
