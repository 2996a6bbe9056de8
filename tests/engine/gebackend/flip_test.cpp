// The flip: closing and handing over the scene list, the shown buffer, the
// vertical-blank pacing and the statistics every 101 flips.
#include <cstdio>

#include "handheld/display/capture.h"
#include "handheld/kernel/kernel.h"
#include "tests/engine/gebackend/backend_fixture.h"

namespace {

using namespace getest;

class Flip : public Backend {};

// Offsets from the start of video memory. One frame is 512 x 272 pixels of 2 bytes, 0x44000 bytes,
// so the second buffer begins right behind the first.
constexpr uint32_t kFb0 = 0x0, kFb1 = 0x44000;

TEST_F(Flip, FirstFlipShowsFrameBufferZeroAndFramesAppearOneFlipLater) {
  ASSERT_EQ(inSession([] {
              gFront.color = 0xFFFF0000;  // red: 0x001F in 5650 with red low
              fillRect(10, 10, 20, 20);
              EXPECT_EQ(pixel(kFb0, 12, 12), 0) << "nothing is drawn before the flip";
              std::vector<uint32_t> shown;
              // Flip 2 shows frame 1 from buffer 0, flip 3 shows frame 2 from buffer 1 and flip 4
              // shows frame 3 from buffer 0 again. The first flip has no earlier frame to show and
              // already points at buffer 0.
              for (int i = 0; i < 4; ++i) {
                APIDLLtoggle("", 1);
                shown.push_back(hh::display::shown().address - hh::mem::kVramBase);
                if (i == 0) {
                  EXPECT_EQ(pixel(kFb0, 12, 12), 0x001F) << "frame 1 was drawn into frame buffer 0";
                  EXPECT_EQ(pixel(kFb0, 30, 30), 0);
                }
              }
              EXPECT_EQ(shown, (std::vector<uint32_t>{kFb0, kFb0, kFb1, kFb0}));
              EXPECT_EQ(geFrameCounter(), 4u);
              // Frame 2 drew nothing: its buffer was cleared to black.
              EXPECT_EQ(pixel(kFb1, 12, 12), 0);
            }),
            0);
}

TEST_F(Flip, TheSceneListEndsWithAReturnAndTheListsAlternate) {
  ASSERT_EQ(inSession([] {
              // The pointer is kept because geSceneList() names the other list after the flip,
              // while the closed one must still be read.
              const uint32_t* first = geSceneList();
              EXPECT_EQ(geSceneListBytes(), 0u);
              APIDLLtoggle("", 1);
              EXPECT_EQ(first[0], word(cmd::kReturn, 0));
              const uint32_t* second = geSceneList();
              // The pointers count 32-bit words, so 0xa0000 bytes become 0x28000 words. The two
              // lists lie next to each other, each with the full capacity.
              EXPECT_EQ(second - first, 0xa0000 / 4);
              APIDLLtoggle("", 1);
              EXPECT_EQ(geSceneList(), first);
              EXPECT_EQ(geSceneListCapacity(), 0xa0000u);
            }),
            0);
}

TEST_F(Flip, PacingWaitsForAtMostTwoVerticalBlanks) {
  ASSERT_EQ(inSession([] {
              // This first flip gives the pacing a starting point; the rows below are each
              // measured from the flip before them.
              APIDLLtoggle("", 1);
              // The wait is two blanks less those already passed, and never below zero: one idle
              // blank leaves 1, five leave 0. The rows run in one session, so the last one also
              // shows that time lost in the late flips before it is not made up by a shorter wait.
              const struct {
                int idleBlanks;
                uint64_t waited;
              } kCases[] = {{0, 2}, {0, 2}, {1, 1}, {5, 0}, {2, 0}, {0, 2}};
              for (const auto& c : kCases) {
                for (int i = 0; i < c.idleBlanks; ++i) sceDisplayWaitVblankStart();
                // Read after the idle blanks, so that the difference counts only what the flip
                // itself waits for.
                uint64_t before = hh::kernel::vblankCount();
                APIDLLtoggle("", 1);
                EXPECT_EQ(hh::kernel::vblankCount() - before, c.waited) << "after " << c.idleBlanks << " idle blanks";
              }
            }),
            0);
}

TEST_F(Flip, StatisticsEvery101Flips) {
  ASSERT_EQ(inSession([] {
              // Lines logged while the session started would upset the size and index checks
              // below.
              gLog.clear();
              gFront.stats = {10, 20, 3, 0, 0};
              // The report counts 65536 ticks to the second, so 1092 ticks are about 16.7 ms, or
              // 60.015 frames per second in the text.
              gFrameTimeTicks = 1092;
              for (int i = 0; i < 100; ++i) APIDLLtoggle("", 1);
              EXPECT_EQ(count("CPU usage"), 0);
              APIDLLtoggle("", 1);
              ASSERT_EQ(gLog.size(), 2u);
              EXPECT_EQ(gLog[0].rfind("CPU usage ", 0), 0u);
              EXPECT_NE(gLog[0].find("ms.  Largest free block : "), std::string::npos);
              char expected[128];
              // The first three front end statistics appear as PC, VC and MC. Both list sizes read
              // 1KB although these frames draw nothing, so even a nearly empty list is reported as
              // 1KB.
              std::snprintf(expected, sizeof expected, "FPS = %.3f,PC = 10,VC = 20,MC = 3,curDMA = 1KB,maxDMA = 1KB\n",
                            101 * 65536.0 / (101 * 1092));
              EXPECT_EQ(gLog[1], expected);

              // Without a measured frame time only the first line comes, 101 flips later.
              gFrameTimeTicks = 0;
              // The count starts again after a report: another 100 flips stay silent and the next
              // one logs. A frame time of 0 would be the divisor of the rate, so the FPS line is
              // left out.
              for (int i = 0; i < 100; ++i) APIDLLtoggle("", 1);
              EXPECT_EQ(gLog.size(), 2u);
              APIDLLtoggle("", 1);
              ASSERT_EQ(gLog.size(), 3u);
              EXPECT_EQ(gLog[2].rfind("CPU usage ", 0), 0u);
            }),
            0);
}

TEST_F(Flip, ListSizesInTheReport) {
  ASSERT_EQ(inSession([] {
              // The frame time must not be zero, or the line with the list sizes would not be
              // logged.
              gFrameTimeTicks = 1000;
              for (int i = 0; i < 101; ++i) {
                // The large frame falls in the middle of the interval. By the report at flip 101
                // the current list is small again, so the two sizes must differ.
                if (i == 50)
                  for (int k = 0; k < 40; ++k) fillRect(0, 0, 1, 1);  // a frame of some 5 KB
                APIDLLtoggle("", 1);
              }
              ASSERT_EQ(count("FPS = "), 1);
              const std::string& line = gLog.back();
              EXPECT_NE(line.find("curDMA = 1KB,"), std::string::npos) << line;
              EXPECT_EQ(line.find("maxDMA = 1KB"), std::string::npos) << "the largest list stays: " << line;
            }),
            0);
}

TEST_F(Flip, FrameRateTextWithDebugSwitchBitSix) {
  ASSERT_EQ(inSession(
                [] {
                  gFrameTimeTicks = 1092;
                  // A frame is shown one flip after it is handed over, so a single flip would not
                  // yet bring a drawn text to the screen.
                  for (int i = 0; i < 3; ++i) APIDLLtoggle("", 1);
                  hh::display::FrameBuf fb = hh::display::shown();
                  auto* p = static_cast<uint16_t*>(hh::mem::ptr(fb.address, 512 * 272 * 2));
                  int lit = 0;
                  // Rows are 512 pixels apart though 480 are visible. The test counts pixels that
                  // are not black in an area of 80 x 8 and asks only for more than 20, so it does
                  // not depend on the exact digits.
                  for (int y = 0; y < 8; ++y)
                    for (int x = 400; x < 480; ++x) lit += p[y * 512 + x] != 0;
                  EXPECT_GT(lit, 20) << "\"fr: ...\" at (400, 0)";
                },
                0x42),
            0);
}

TEST_F(Flip, FinishDmaAndKill) {
  ASSERT_EQ(inSession([] {
              EXPECT_EQ(APIDLLfinishDMA(1), 1);
              EXPECT_EQ(count("APIDLLfinishDMA - writeMe\n"), 1);
              EXPECT_EQ(fatalOf([] { APIDLLkill(); }), "APIDLLkill - Shouldn't get here");
            }),
            0);
}

TEST_F(Flip, FreezeDisplayShowsRenderTargetZero) {
  ASSERT_EQ(inSession([] {
              auto* target = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase + kRenderTargetBase, 512 * 272 * 4));
              // The target has 4 bytes per pixel with red first. The three channels get different
              // values, so that an exchange of red and blue would show in the result.
              for (int i = 0; i < 512 * 272; ++i) {
                target[4 * i] = 0xF8;      // red
                target[4 * i + 1] = 0x80;  // green
                target[4 * i + 2] = 0x08;  // blue
              }
              freezeDisplay();
              EXPECT_TRUE(hh::display::holdMode());
              EXPECT_EQ(hh::display::shown().address, hh::mem::kVramBase);
              // The copy reduces each channel to 5, 6 and 5 bits: 0xF8 >> 3 is 0x1F, 0x80 >> 2 is
              // 0x20 and 0x08 >> 3 is 1. With red in the low bits this gives 0x0C1F.
              EXPECT_EQ(pixel(kFb0, 100, 100), 0x1F | 0x20 << 5 | 0x01 << 11);
            }),
            0);
}

}  // namespace
