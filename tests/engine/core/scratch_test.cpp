// Tests of the scratchpad's stack and its guards.
#include "engine/base/core/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "handheld/memory/memory.h"

namespace {

// Exercises the scratchpad stack through its push, pop and mode calls, and compares returned
// addresses, the stack's top and the guard words in memory with exact numbers. The fixture
// rebuilds memory, stack and hooks before each test, so a test may end with blocks still pushed or
// a guard broken. Fatal errors arrive as exceptions whose text is compared, and debug lines land
// in gLines. Both hooks are global and are taken out again after each test.
std::vector<std::string> gLines;
void tapLine(const char* line) { gLines.emplace_back(line); }

// Copies the bytes out instead of casting the pointer, so alignment and aliasing rules do not
// matter.
uint32_t wordAt(uint32_t address) {
  uint32_t w;
  std::memcpy(&w, hh::mem::ptr(address, 4), 4);
  return w;
}

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hh::mem::init(1 << 20);
    // Guard words left by an earlier test must not pass for ones that this test's pushes wrote.
    std::memset(hh::mem::ptr(hh::mem::kScratchpadBase, hh::mem::kScratchpadSize), 0, hh::mem::kScratchpadSize);
    setFatalHandler(throwingFatalHandler);
    setDebugTap(tapLine);
    gLines.clear();
    gScratchRendererAddress = 0;
    initScratchMemory();
    // Pushes are fatal in scratchpad mode, so a mode left on would break the next test's first
    // push.
    if (inScratchpadMode()) leaveScratchpadModeQuietly();
  }
  void TearDown() override {
    setFatalHandler(nullptr);
    setDebugTap(nullptr);
    resetDebugOutput();
  }
  static void leaveScratchpadModeQuietly() {
    // Leaving the mode checks the guard and a broken one is fatal, so it is written anew first.
    armScratchGuard();
    leaveScratchpadMode();
  }
  // Takes a plain function pointer, so lambdas passed here cannot capture. A call that raises
  // nothing gives "", which no expected message equals.
  static std::string fatalOf(void (*fn)()) {
    try {
      fn();
    } catch (const FatalError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(ScratchTest, PushReservesBlockAndGuardAndPopGivesItBack) {
  void* a = pushScratchMemory(1, __FILE__, __LINE__);
  EXPECT_EQ(hh::mem::addr(a), kScratchStackBase);
  EXPECT_EQ(scratchTop(), 0x10820u);
  // One byte is rounded up to 16: the block is 0x10800 to 0x1080F, the guard the four words from
  // 0x10810, and the new top 0x10820.
  for (uint32_t w = 0x10810; w < 0x10820; w += 4) EXPECT_EQ(wordAt(w), kScratchGuardWord) << std::hex << w;

  void* b = pushScratchMemory(40, __FILE__, __LINE__);
  EXPECT_EQ(hh::mem::addr(b), 0x10820u);
  EXPECT_EQ(scratchTop(), 0x10820u + 48 + 16);
  std::memset(b, 0x55, 48);  // the whole rounded block is the caller's
  // Pop is told the size and rounds it as push did, so blocks must go back in reverse order with
  // their own sizes.
  popScratchMemory(40);
  EXPECT_EQ(scratchTop(), 0x10820u);
  popScratchMemory(1);
  EXPECT_EQ(scratchTop(), kScratchStackBase);
  EXPECT_EQ(wordAt(kScratchStackBase - 4), kScratchGuardWord);
}

TEST_F(ScratchTest, StackEndsAtTheScratchpadsEnd) {
  // The largest block leaves exactly the 16 bytes its guard needs.
  constexpr uint32_t kFits = kScratchStackEnd - kScratchStackBase - 16;
  EXPECT_NE(pushScratchMemory(kFits, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(scratchTop(), kScratchStackEnd);
  popScratchMemory(kFits);

  // One byte more rounds up to another 16. The two huge sizes would wrap to 0 if rounded in 32
  // bits: 0xFFFFFFF8 + 15 is 7 after the wrap, and 0 once rounded down.
  for (uint32_t size : {kFits + 1, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    try {
      pushScratchMemory(size, __FILE__, __LINE__);
      ADD_FAILURE() << "no overflow";
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "pushScratchMemory - stack overflow");
    }
    EXPECT_EQ(scratchTop(), kScratchStackBase);
  }
}

TEST_F(ScratchTest, WritingPastTheBlockIsCaughtAtPop) {
  struct Case {
    uint32_t offset;
    bool overrun;
  };
  // Twenty bytes round up to 32, so offset 31 is the block's last byte, 32 the guard's first and
  // 47 its last.
  for (Case c : {Case{31, false}, Case{32, true}, Case{47, true}}) {
    SCOPED_TRACE(c.offset);
    initScratchMemory();
    auto* block = static_cast<uint8_t*>(pushScratchMemory(20, __FILE__, __LINE__));
    // Flipping the bits changes the byte whatever it held; storing a fixed value might match the
    // guard.
    block[c.offset] ^= 0xFF;
    std::string message;
    try {
      popScratchMemory(20);
    } catch (const FatalError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.overrun ? "popScratchMemory - Overrun detected" : "");
  }
}

TEST_F(ScratchTest, PopBelowTheBaseIsAnImbalance) {
  pushScratchMemory(16, __FILE__, __LINE__);
  // The push moved the top up by 32. Popping 32 would take 48 with its guard and end 16 below the
  // base.
  EXPECT_EQ(fatalOf([] { popScratchMemory(32); }), "popScratchMemory - stack imbalance");
  EXPECT_EQ(scratchTop(), kScratchStackBase + 32);
  EXPECT_EQ(fatalOf([] { popScratchMemory(0xFFFFFFFFu); }), "popScratchMemory - stack imbalance");
}

TEST_F(ScratchTest, ScratchpadModeRefusesPushesAndChecksTheGuard) {
  enterScratchpadMode();
  EXPECT_TRUE(inScratchpadMode());
  EXPECT_EQ(wordAt(kScratchStackBase - 4), kScratchGuardWord);
  try {
    pushScratchMemory(24, "game/x.cpp", 42);
    ADD_FAILURE() << "push allowed";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Tried to pushScratchMemory(24) when stack on scratchpad! (game/x.cpp line: 42)");
  }
  // Drops what the refused push may have logged, so that the check below concerns leaving alone.
  gLines.clear();
  leaveScratchpadMode();
  EXPECT_FALSE(inScratchpadMode());
  EXPECT_TRUE(gLines.empty()) << "an intact guard passes silently";

  gScratchRendererAddress = 0x8812340;
  enterScratchpadMode();
  std::memset(hh::mem::ptr(kScratchStackBase - 4, 4), 0, 4);
  EXPECT_EQ(fatalOf(leaveScratchpadMode), "scratchOverrunCheck2 - Scratchpad is overrun, vptr = 8812340, size is 100");
  ASSERT_FALSE(gLines.empty());
  // 107fc is the word just under the stack's base, 0x10800 - 4.
  EXPECT_EQ(gLines[0], "Dead beef pointer is : 107fc\n");
}

TEST_F(ScratchTest, AStackThatIsNotSetUpIsNeverWritten) {
  shutdownScratchMemory();
  EXPECT_EQ(scratchTop(), 0u);
  EXPECT_EQ(fatalOf([] { pushScratchMemory(16, __FILE__, __LINE__); }), "pushScratchMemory - stack not initialised");
  EXPECT_EQ(fatalOf([] { popScratchMemory(16); }), "popScratchMemory - stack not initialised");
  // None of these three may raise a fatal error without a stack; an exception here would fail the
  // test.
  armScratchGuard();
  scratchOverrunCheck2();
  scratchNoOp();
  EXPECT_EQ(scratchTop(), 0u);
}

}  // namespace
