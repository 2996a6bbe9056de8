// Tests of the engine's strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/debug.h"
#include "handheld/memory/memory.h"

namespace {

// Checks the two string classes: which kind of storage a text lives in, how heap texts are shared
// by a count, and how texts are cut, joined, formatted and moved through binary streams. Tests
// follow a text through its life by comparing c_str() addresses, reference counts and heap use, so
// an equal address means shared storage. The fixture installs a handler that turns a fatal error
// into a FatalError exception, which EXPECT_THROW needs. The string heap is common to the whole
// program, so a test either measures against a starting value or shuts the heap down itself.
class Strings : public ::testing::Test {
 protected:
  void SetUp() override { setFatalHandler(throwingFatalHandler); }
};

TEST_F(Strings, EmptyTextsAreDistinctAndStorageIsSticky) {
  String dynamic;
  FastString heap;
  EXPECT_TRUE(dynamic.empty());
  EXPECT_TRUE(heap.empty());
  EXPECT_NE(dynamic.c_str(), heap.c_str());
  EXPECT_FALSE(dynamic.isHeapText());
  EXPECT_TRUE(heap.isHeapText());
  const char* before = dynamic.c_str();
  dynamic.clear();
  EXPECT_EQ(dynamic.c_str(), before);

  // Assigning keeps the kind of storage a string already has, so this one stays dynamic and
  // clear() goes back to the dynamic empty text, not the heap one.
  dynamic.assign("abc");
  EXPECT_FALSE(dynamic.isHeapText());
  dynamic.clear();
  EXPECT_EQ(dynamic.c_str(), String::dynamicEmpty());
  heap.assign("abc");
  EXPECT_TRUE(heap.isHeapText());
  heap.assign("");
  EXPECT_EQ(heap.c_str(), String::heapEmpty());
}

TEST_F(Strings, HeapCopiesShareOneCountedText) {
  int32_t used = FastString::heapBytesUsed();
  {
    FastString a("abc");
    EXPECT_EQ(FastString::refCount(a.c_str()), 1);
    {
      FastString b(a);
      EXPECT_EQ(b.c_str(), a.c_str());
      EXPECT_EQ(FastString::refCount(a.c_str()), 2);
      String c = b;  // copy construction gives a heap string too
      EXPECT_EQ(c.c_str(), a.c_str());
      EXPECT_EQ(FastString::refCount(a.c_str()), 3);
      // Clearing gives up only this string's reference: the count goes from 3 to 2 and the others
      // keep the text.
      c.clear();
      EXPECT_EQ(FastString::refCount(a.c_str()), 2);
      b.assign("xyz");  // a heap text is never changed in place
      EXPECT_STREQ(a.c_str(), "abc");
      EXPECT_EQ(FastString::refCount(a.c_str()), 1);
    }
    // 3 characters: 3 + 5 bytes, a multiple of 4.
    EXPECT_EQ(FastString::heapBytesUsed() - used, 8);
  }
  // The last owner is gone, so the 8 bytes must have been given back.
  EXPECT_EQ(FastString::heapBytesUsed(), used);
}

// The engine heap can be made anew under the string heap: its records go
// back, and the next heap text takes new ones from the new engine heap.
TEST_F(Strings, TheStringHeapStartsAgainOverANewEngineHeap) {
  { FastString before("abc"); }
  // Measured once the text is dead but while the string heap still holds its records, so the rise
  // after the shutdown is those records going back.
  const size_t engineFree = hh::mem::heapBytesFree();
  FastString::shutdownHeapForTests();
  EXPECT_GT(hh::mem::heapBytesFree(), engineFree);
  EXPECT_EQ(FastString::heapBytesUsed(), 0);
  hh::mem::init(1 << 20);
  {
    FastString after("xyz");
    EXPECT_STREQ(after.c_str(), "xyz");
    EXPECT_EQ(FastString::heapBytesUsed(), 8);
  }
  // The text above has ended with its block, so nothing points into the string heap when it is
  // shut down again.
  FastString::shutdownHeapForTests();
}

TEST_F(Strings, CopiesFromDynamicTextAreIndependentHeapTexts) {
  String source;
  source.assign("abc");
  FastString copy(source);
  EXPECT_TRUE(copy.isHeapText());
  EXPECT_NE(copy.c_str(), source.c_str());
  // Same length as before, so the dynamic block is overwritten in place; a copy that merely
  // pointed at it would now read "xyz".
  source.assign("xyz");
  EXPECT_STREQ(copy.c_str(), "abc");
}

TEST_F(Strings, DynamicAssignmentReusesItsBlockOnlyForTheSameLength) {
  String s;
  s.assign("abc");
  const char* block = s.c_str();
  s.assign("xyz");
  EXPECT_EQ(s.c_str(), block);
  EXPECT_STREQ(s.c_str(), "xyz");
  s.assign("longer");
  EXPECT_STREQ(s.c_str(), "longer");
  s.append("!");
  EXPECT_STREQ(s.c_str(), "longer!");
  EXPECT_TRUE(s.equals("LONGER!"));
  EXPECT_FALSE(s.equals(nullptr));
}

TEST_F(Strings, AssigningATextFromInsideItself) {
  FastString heap("abcdef");
  // The source lies inside the text being replaced, so it has to be read before the old text is
  // released or overwritten.
  heap.assign(heap.c_str() + 3);
  EXPECT_STREQ(heap.c_str(), "def");
  String dynamic;
  dynamic.assign("abcdef");
  dynamic.assign(dynamic.c_str() + 3);
  EXPECT_STREQ(dynamic.c_str(), "def");
  heap.append(heap.c_str());
  EXPECT_STREQ(heap.c_str(), "defdef");
}

TEST_F(Strings, SubstringAndConcatenation) {
  FastString s("abcdef");
  struct Case {
    int32_t start, count;
    const char* expected;
  } cases[] = {{4, 10, "ef"}, {7, 1, ""}, {-2, 2, "ab"}, {1, 0, ""}, {0, 6, "abcdef"}, {2, 2, "cd"}};
  for (const Case& c : cases) {
    // The range is clamped to the text: start 4 with count 10 leaves "ef", start 7 is past the end
    // and gives "", and start -2 is taken as 0 with the count still 2, giving "ab".
    FastString sub = FastString::substring(s, c.start, c.count);
    EXPECT_STREQ(sub.c_str(), c.expected) << c.start << "," << c.count;
    EXPECT_TRUE(sub.isHeapText());
  }
  FastString empty;
  FastString x = FastString::concat(empty, "x");
  EXPECT_STREQ(x.c_str(), "x");
  FastString ab("ab");
  FastString same = FastString::concat(ab, "");
  // Joining with an empty text returns the other operand's shared text, with no new allocation.
  EXPECT_EQ(same.c_str(), ab.c_str());
  EXPECT_STREQ(FastString::concat(ab, "cd").c_str(), "abcd");
  EXPECT_STREQ(FastString::concat("cd", ab).c_str(), "cdab");
}

TEST_F(Strings, FormattingHasA4096ByteLimit) {
  FastString f(FastString::kFormat, "%d-%s", 7, "x");
  EXPECT_STREQ(f.c_str(), "7-x");
  String d;
  // 4095 characters and the NUL fill the 4096 bytes exactly; one character more is fatal, not cut.
  std::string big(4095, 'q');
  d.sprintf("%s", big.c_str());
  EXPECT_EQ(d.length(), 4095);
  EXPECT_FALSE(d.isHeapText());
  std::string tooBig(4096, 'q');
  EXPECT_THROW(d.sprintf("%s", tooBig.c_str()), FatalError);
}

TEST_F(Strings, TheStringHeapRunsOutFatally) {
  EXPECT_THROW(
      {
        FastString keep[600];
        for (auto& s : keep) s.assign("0123456789");
      },
      FatalError);
}

// Binary fields: text, NUL, then zero padding.
TEST_F(Strings, BinaryFieldsArePaddedToTheirSize) {
  // A positive size is the exact field size, and 0 writes just the text and its NUL. A negative
  // size rounds up to a multiple: "abc" needs 4 bytes, so -3 gives 6 and -8 gives 8.
  struct Case {
    int32_t size;
    int32_t bytes;
  } cases[] = {{8, 8}, {4, 4}, {0, 4}, {-4, 4}, {-8, 8}, {-3, 6}, {-1, 4}};
  for (const Case& c : cases) {
    COutStreamMemory out;
    FastString s("abc");
    s.writeBinary(out, c.size);
    ASSERT_EQ(out.length(), c.bytes) << c.size;
    EXPECT_EQ(std::memcmp(out.buffer(), "abc", 4), 0);
    for (int32_t i = 4; i < c.bytes; ++i) EXPECT_EQ(out.buffer()[i], 0);
    // Reading it back consumes the whole field.
    CInStreamMemory in(out.buffer(), out.length());
    String back;
    EXPECT_EQ(back.readBinary(in, c.size), 1);
    EXPECT_STREQ(back.c_str(), "abc");
    EXPECT_FALSE(back.isHeapText());
    EXPECT_EQ(in.tell(), c.bytes);
  }
  COutStreamMemory out;
  // Three letters and the NUL need 4 bytes, so a field of 3 is fatal.
  EXPECT_THROW(FastString("abc").writeBinary(out, 3), FatalError);
  uint8_t field[] = {'a', 'b', 'c', 'd', 0, 0, 0, 0, 'z'};
  CInStreamMemory in(field, sizeof field);
  FastString s;
  // "abcd" and its NUL take 5 bytes, rounded up to 8, so reading stops just before the 'z'.
  EXPECT_EQ(s.readBinary(in, -4), 1);
  EXPECT_STREQ(s.c_str(), "abcd");
  EXPECT_EQ(in.tell(), 8);
  CInStreamMemory again(field, sizeof field);
  // A fixed field of 4 holds the four letters and no NUL, which is fatal.
  EXPECT_THROW(s.readBinary(again, 4), FatalError);
}

TEST_F(Strings, ReadingLongAndUnterminatedFields) {
  std::string text(600, 'k');
  CInStreamMemory in(text.c_str(), 601);
  String s;
  EXPECT_EQ(s.readBinary(in, 0), 1);
  EXPECT_EQ(s.length(), 600);
  // A field cut short keeps what arrived.
  CInStreamMemory cut("abc", 3);
  FastString f("old");
  EXPECT_EQ(f.readBinary(cut, 0), 0);
  EXPECT_STREQ(f.c_str(), "abc");
}

}  // namespace
