// Tests of the debug output.
#include "engine/platform/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handheld/kernel/console/console.h"
#include "handheld/memory/memory.h"

namespace {

// Catches debug output at its exits and compares it with what was written. tapLine() collects
// gathered lines in gLines and consoleSink() collects console text in gConsole; both are globals
// because the hooks are plain functions. The fixture installs the hooks and empties the globals
// before each test, and its throwing fatal handler lets a test carry on after an error that would
// otherwise halt.
std::vector<std::string> gLines;
std::string gConsole;

void tapLine(const char* line) { gLines.emplace_back(line); }
void consoleSink(const char* text) { gConsole += text; }

class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDebugOutput();
    gLines.clear();
    gConsole.clear();
    setDebugTap(tapLine);
    hh::console::setGpi(0);
    hh::console::setSink(consoleSink);
    setFatalHandler(throwingFatalHandler);
  }
  void TearDown() override {
    resetDebugOutput();
    setDebugTap(nullptr);
    hh::console::setGpi(0);
    hh::console::setSink(nullptr);
    setFatalHandler(nullptr);
  }
};

// Letters that differ from their neighbours, so a lost or repeated one shows.
std::string pattern(int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST_F(DebugOutputTest, GathersWholeLinesAndSkipsCarriageReturns) {
  // The carriage return is dropped, while the line feed ends a line and is kept in it.
  debugOutput("a\r\nb\n");
  EXPECT_EQ(gLines, (std::vector<std::string>{"a\n", "b\n"}));

  gLines.clear();
  debugOutput("abc");
  // Null and empty text must leave the gathered "abc" alone, so that "def" still joins it.
  debugOutput(nullptr);
  debugOutput("");
  EXPECT_TRUE(gLines.empty()) << "a line without a line feed stays gathered";
  debugOutput("def\n");
  EXPECT_EQ(gLines, (std::vector<std::string>{"abcdef\n"}));

  gLines.clear();
  debugPrintf("%d-%s\n", 5, "x");
  EXPECT_EQ(gLines, (std::vector<std::string>{"5-x\n"}));
}

TEST_F(DebugOutputTest, LongLineIsCutAndOneCharacterLost) {
  struct Case {
    int level;
    int letters;  // letters that fit on the first line beside the indentation
  };
  // Indentation counts towards the limit: at level 2, 10 spaces and 1009 letters make the same
  // 1019 characters as level 0, plus a line feed.
  for (Case c : {Case{0, 1019}, Case{2, 1009}}) {
    SCOPED_TRACE(c.level);
    // Each case needs a fresh start, as the indentation and lines of the one before would carry
    // over.
    SetUp();
    adjustDebugIndent(c.level);
    std::string indent(c.level * 5, ' ');
    // Of the 11 letters too many, the first is lost at the cut and the other 10 stay gathered for
    // the next line.
    std::string text = pattern(c.letters + 11);
    debugOutput(text.c_str());
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], indent + text.substr(0, c.letters) + "\n");
    EXPECT_EQ(gLines[0].size(), 1020u);
    debugOutput("\n");
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[1], indent + text.substr(c.letters + 1) + "\n");
  }
}

TEST_F(DebugOutputTest, NestingIndentsFiveSpacesPerLevelAndStopsAtZero) {
  adjustDebugIndent(1);
  adjustDebugIndent(1);
  debugOutput("one\ntwo\n");
  EXPECT_EQ(gLines, (std::vector<std::string>{"          one\n", "          two\n"}));
  // 2 - 5 would give -3; the level stops at 0 instead.
  adjustDebugIndent(-5);
  EXPECT_EQ(debugIndentLevel(), 0);
  gLines.clear();
  debugOutput("three\n");
  EXPECT_EQ(gLines, (std::vector<std::string>{"three\n"}));
}

TEST_F(DebugOutputTest, DebugSwitchChoosesWhereLinesGo) {
  struct Case {
    uint32_t gpi;
    const char* stdoutText;
    const char* consoleText;
  };
  // Bit 0x01 turns printing on and 0x10 moves it from standard output to the console, so 0x10
  // alone prints nothing.
  for (Case c : {Case{0x00, "", ""}, Case{0x10, "", ""}, Case{0x01, "hello\n", ""}, Case{0x11, "", "hello\n"}}) {
    SCOPED_TRACE(c.gpi);
    gConsole.clear();
    hh::console::setGpi(c.gpi);
    testing::internal::CaptureStdout();
    debugOutput("hel");
    debugOutput("lo\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.stdoutText);
    EXPECT_EQ(gConsole, c.consoleText);
  }
}

TEST_F(DebugOutputTest, FatalErrorLogsPrintsOnConsoleAndHalts) {
  hh::mem::init(1 << 20);
  hh::console::setGpi(0);
  // Measured before the error, because the console message must report the same number.
  int32_t expectedFree = getLargestAvailableMemoryBlock(16);
  try {
    FATAL_ERROR("engine/base/test", "boom %d", 7);
    FAIL() << "raiseFatalError returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "boom 7");
  }
  EXPECT_STREQ(gFatalSourceFile, "engine/base/test");
  EXPECT_EQ(gLines, (std::vector<std::string>{"GTFO : boom 7\n"}));
  EXPECT_EQ(gConsole, "GTFO: boom 7 (" + std::to_string(expectedFree) + " bytes free)\n")
      << "the console line is printed whatever the debug switch says";
  EXPECT_GT(expectedFree, 0);

  // A message's own line feeds make no second line.
  gConsole.clear();
  try {
    // The inner line feed becomes a space and the last one is dropped, which keeps the console
    // message on one line.
    FATAL_ERROR("engine/base/test", "tried to select '%s'\nbut no\n", "x");
  } catch (const FatalError&) {
  }
  EXPECT_EQ(gConsole, "GTFO: tried to select 'x' but no (" + std::to_string(expectedFree) + " bytes free)\n");
}

TEST_F(DebugOutputTest, LargestAvailableBlock) {
  // The result comes in whole multiples of 1024, so a heap of 1000 bytes gives 0.
  hh::mem::init(1000);
  EXPECT_EQ(getLargestAvailableMemoryBlock(16), 0);

  hh::mem::init(4 << 20);
  void* a = hh::mem::heapAlloc(1 << 20);
  void* b = hh::mem::heapAlloc(100 << 10);
  void* c = hh::mem::heapAlloc((3 << 19) + 300);
  ASSERT_TRUE(a && b && c);
  hh::mem::heapFree(a);
  auto largest = static_cast<int64_t>(hh::mem::heapLargestFree());
  int32_t found = getLargestAvailableMemoryBlock(16);
  EXPECT_EQ(found % 1024, 0);
  EXPECT_LE(found, largest);
  // Together with the checks above this leaves one possible answer, the largest block rounded down
  // to 1024: 5000 would give 4096.
  EXPECT_GT(found, largest - 1024);
  EXPECT_EQ(static_cast<int64_t>(hh::mem::heapLargestFree()), largest) << "the probe frees what it tries";
}

}  // namespace
