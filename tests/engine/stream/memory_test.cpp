// Tests of the memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/core/crc32.h"
#include "engine/base/stream/crc32stream.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/memreport.h"
#include "engine/base/stream/outstream.h"
#include "engine/platform/debug.h"

namespace {

// Complete lines passed to the debug tap. SetUp empties the list, so the counts in a test refer to
// its own output.
std::vector<std::string> gLines;
void tap(const char* line) { gLines.emplace_back(line); }

class MemoryStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    gLines.clear();
    setDebugTap(tap);
    // The log holds a line back until its line feed arrives; the reset keeps such a remainder from
    // one test out of the next.
    resetDebugOutput();
  }
  void TearDown() override { setDebugTap(nullptr); }
  // Builds the string from the stream's length, so the buffer needs no terminator.
  static std::string text(const COutStreamMemory& out) {
    return std::string(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
  }
};

TEST_F(MemoryStreams, InputOverABlock) {
  const char block[] = "0123456789";
  // The length of 10 leaves out the terminator of the literal.
  CInStreamMemory in(block, 10);
  char buffer[20];
  EXPECT_EQ(in.peek(), '0');
  // A request larger than the rest delivers what there is; the next one, with nothing left,
  // returns -1.
  EXPECT_EQ(in.read(buffer, 20), 10);
  EXPECT_EQ(in.read(buffer, 20), -1);
  EXPECT_EQ(in.getc(), -1);
  EXPECT_EQ(in.eof(), 1);
  // The end marker -1 is not a character and is refused, so a loop cannot push it back by mistake.
  EXPECT_EQ(in.ungetc(-1), 0);
  EXPECT_EQ(in.ungetc('9'), 1);
  EXPECT_EQ(in.getc(), '9');
  EXPECT_EQ(in.seek(0, 2), 1);
  EXPECT_EQ(in.tell(), 10);
  EXPECT_EQ(in.seek(1, 2), 0);
  // Three back from the end at 10 is position 7.
  EXPECT_EQ(in.seek(-3, 1), 1);
  EXPECT_EQ(in.getc(), '7');
  EXPECT_EQ(in.seek(0, 7), 0);
  in.close();
  EXPECT_EQ(in.getc(), -2);
  EXPECT_EQ(in.read(buffer, 1), -2);
  EXPECT_EQ(in.eof(), -1);
  EXPECT_EQ(in.tell(), -1);
  EXPECT_FALSE(in.isOpen());
}

TEST_F(MemoryStreams, GrowableOutputGrowsByTheStatedSteps) {
  COutStreamMemory out;
  EXPECT_EQ(out.putc('a'), 0);
  EXPECT_EQ(out.capacity(), 16384);
  std::vector<char> fill(16383, 'b');
  // Together with the first character this fills the 16,384 bytes exactly, so the buffer must not
  // grow yet. One more character takes it to 40,960.
  EXPECT_EQ(out.write(fill.data(), 16383), 16383);
  EXPECT_EQ(out.capacity(), 16384);
  EXPECT_EQ(out.putc('c'), 0);
  EXPECT_EQ(out.capacity(), 40960);

  COutStreamMemory block;
  std::vector<char> big(20000, 'd');
  EXPECT_EQ(block.write(big.data(), 20000), 20000);
  // A single large write gets what it needs plus 16,384 bytes: 20,000 + 16,384 = 36,384.
  EXPECT_EQ(block.capacity(), 36384);
  EXPECT_EQ(block.seek(50000, 0), 1);  // a growable stream may seek past its end

  COutStreamMemory vers;
  EXPECT_EQ(streamPrintf(vers, "vers\n"), 5);
  int32_t length = 0;
  // The caller now owns the buffer, and the stream is left empty with a capacity of 0.
  void* buffer = vers.detach(length);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::memcmp(buffer, "vers\n", 5), 0);
  EXPECT_EQ(vers.length(), 0);
  EXPECT_EQ(vers.capacity(), 0);
  CInStreamMemory owner;
  owner.attachOwned(buffer, length);  // frees it on close
}

TEST_F(MemoryStreams, FixedOutputStopsAtItsEnd) {
  char block[100];
  // The stream is told of 10 of the 100 bytes, so 10 of 15 characters are accepted; further writes
  // return -1.
  COutStreamMemory out(block, 10);
  EXPECT_EQ(out.write("0123456789ABCDE", 15), 10);
  EXPECT_EQ(out.write("x", 1), -1);
  EXPECT_EQ(out.putc('x'), -1);
  COutStreamMemory wide(block, 100);
  wide.write("0123456789", 10);
  // For a fixed block the end is the size of the block, 100, and not the 10 bytes written so far.
  EXPECT_EQ(wide.seek(0, 2), 1);
  EXPECT_EQ(wide.tell(), 100);
  EXPECT_EQ(wide.seek(1, 2), 0);
  EXPECT_EQ(wide.seek(-1, 0), 0);

  // Handing a fixed block on does not give it away.
  CInStreamMemory in;
  COutStreamMemory fixed(block, 100);
  streamPrintf(fixed, "abc");
  moveToInStream(fixed, in);
  EXPECT_EQ(in.getc(), 'a');
  in.close();
  COutStreamMemory grown;
  streamPrintf(grown, "xyz");
  moveToInStream(grown, in);
  EXPECT_EQ(in.read(block, 10), 3);
  COutStreamMemory empty;
  // An empty source has no buffer to hand over, and the input stream ends up closed.
  moveToInStream(empty, in);
  EXPECT_FALSE(in.isOpen());
}

TEST_F(MemoryStreams, PrintfFormatsEachConversionWithItsType) {
  struct Case {
    std::string written;
    std::string expected;
  };
  // Formats into a fresh growable stream and checks for every case that the returned count equals
  // the number of characters written.
  auto run = [](auto&&... args) {
    COutStreamMemory out;
    int32_t n = streamPrintf(out, args...);
    std::string s(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
    EXPECT_EQ(n, static_cast<int32_t>(s.size()));
    return s;
  };
  EXPECT_EQ(run("%d\n", 5), "5\n");
  EXPECT_EQ(run("%-20s %6d files %7.1fK\n", "art", 42, 1234.56), "art                      42 files  1234.6K\n");
  // The values need 64 bits or, for the short, a negative sign. An argument fetched with the wrong
  // width would spoil its own text or that of the ones after it.
  EXPECT_EQ(run("%ld|%lld|%zu|%hd", 1L << 40, -(1LL << 50), size_t{7}, static_cast<short>(-2)),
            "1099511627776|-1125899906842624|7|-2");
  EXPECT_EQ(run("%x %X %o %u %c %%", 255, 255, 8, 3000000000u, 'z'), "ff FF 10 3000000000 z %");
  // Each star takes an int from the arguments: width 4 for the 7, then width 8 and precision 2 for
  // 3.14, padded on the right because of the minus.
  EXPECT_EQ(run("%*d|%-*.*f", 4, 7, 8, 2, 3.14159), "   7|3.14    ");
  EXPECT_EQ(run("%e %g", 12345.0, 0.5), "1.234500e+04 0.5");
  int count = 0;
  // %n prints nothing and stores the characters written so far, 3 for "abc".
  EXPECT_EQ(run("abc%n def", &count), "abc def");
  EXPECT_EQ(count, 3);
  // Far longer than a usual line, so text that passes through %s must not be cut.
  std::string longText(5000, 'L');
  EXPECT_EQ(run("<%s>", longText.c_str()), "<" + longText + ">");
  // A failing stream stops the formatting with its code.
  char tiny[3];
  COutStreamMemory full(tiny, 3);
  // "ab" and the first letter of the string fill the 3 bytes, and the count covers what was
  // written. The next call cannot write anything and returns -1.
  EXPECT_EQ(streamPrintf(full, "ab%s", "cdef"), 3);
  EXPECT_EQ(streamPrintf(full, "x"), -1);
}

TEST_F(MemoryStreams, DebugStreamPassesLinesOfAtMost256) {
  COutStreamDebug& debug = debugOutStream();
  std::string line(300, 'q');
  // 256 characters go on at once, and the log completes the line later.
  EXPECT_EQ(debug.write(line.data(), 300), 300);
  EXPECT_TRUE(gLines.empty());
  streamPrintf(debug, "\n");
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0], line + "\n");
  streamPrintf(debug, "a\nb\n");
  ASSERT_EQ(gLines.size(), 3u);
  EXPECT_EQ(gLines[2], "b\n");
  // Output that has gone to the log cannot be revisited, so seek fails and tell has no position.
  EXPECT_EQ(debug.seek(0, 0), 0);
  EXPECT_EQ(debug.tell(), -1);
}

TEST_F(MemoryStreams, CountStreamTracksPositionAndLength) {
  COutStreamCount count;
  EXPECT_EQ(count.write("0123456789", 10), 10);
  EXPECT_EQ(count.write("01234", 5), 5);
  EXPECT_EQ(count.write("x", 0), 0);
  EXPECT_EQ(count.seek(3, 0), 1);
  EXPECT_EQ(count.tell(), 3);
  // The end is the greatest length reached, 15, and not the position 3 set just before.
  EXPECT_EQ(count.seek(0, 2), 1);
  EXPECT_EQ(count.tell(), 15);
  // 15 - 16 would be -1, so the seek is refused and the next character goes to position 15.
  EXPECT_EQ(count.seek(-16, 1), 0);
  EXPECT_EQ(count.putc('x'), 0);
  EXPECT_EQ(count.length(), 16);
}

TEST_F(MemoryStreams, ChecksumsOverStreams) {
  const char digits[] = "123456789";
  uint32_t crc = 0xFFFFFFFFu;
  CInStreamMemory in(digits, 9);
  // A length of -1 means up to the end of the stream.
  EXPECT_EQ(crc32Stream(crc, in, -1), 1);
  EXPECT_EQ(crc, 0x0376E6E7u);  // CRC-32/MPEG-2 check value
  uint32_t part = 0xFFFFFFFFu;
  CInStreamMemory again(digits, 9);
  EXPECT_EQ(crc32Stream(part, again, 4), 1);
  uint32_t bytes = 0xFFFFFFFFu;
  crc32Bytes(bytes, digits, 4);
  EXPECT_EQ(part, bytes);
  EXPECT_EQ(crc32Stream(part, again, 0), 1);
  // Five digits are left after the first four, so asking for 10 fails rather than giving the
  // checksum of a shorter text.
  EXPECT_EQ(crc32Stream(part, again, 10), 0);
  CInStreamMemory closed;
  EXPECT_EQ(crc32Stream(part, closed, -1), 0);
  uint32_t untouched = 5;
  // A file that cannot be opened leaves the caller's value as it was.
  EXPECT_EQ(crc32File(untouched, "nowhere", "missing.bin"), 0);
  EXPECT_EQ(untouched, 5u);
}

TEST_F(MemoryStreams, MemoryReportListsLargestBlocks) {
  int32_t sizes[4] = {};
  int32_t n = listLargestBlocks(sizes, 4, 1 << 20);
  ASSERT_GE(n, 1);
  for (int32_t i = 1; i < n; ++i) EXPECT_LE(sizes[i], sizes[i - 1]);
  EXPECT_EQ(getLargestAvailableMemoryBlock(1 << 20), sizes[0]);  // everything was given back
  static char block[4096];                                       // not from the heap being measured
  COutStreamMemory out(block, sizeof block);
  writeMemoryReport(out, 1 << 20);
  std::string report = text(out);
  EXPECT_EQ(report.rfind("Largest available memory blocks:\n\n-- Size --   Address\n", 0), 0u);
  char first[32];
  // Builds the start of the first row from the size measured above, in KiB and padded to nine
  // places.
  std::snprintf(first, sizeof first, "%9dK   ", sizes[0] / 1024);
  EXPECT_NE(report.find(first), std::string::npos);
  // The closing rule is 22 characters long: 10 dashes, 3 spaces, 8 dashes and the line feed.
  EXPECT_EQ(report.substr(report.size() - 22), "----------   --------\n");
  // With room for no entries the result is 0 and the array stays untouched.
  EXPECT_EQ(listLargestBlocks(sizes, 0, 16), 0);
}

}  // namespace
