// Tests of the memory arena's heap.
#include "handheld/memory/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KZ6_TEST_POISON 1
#endif

namespace {

using namespace hh::mem;

// Exercises the arena's heap and its address translation through the public calls alone. The heap
// is state shared by all callers, so the fixture starts each test with a fresh 1 MiB heap, and
// tests that need another size call init again. Free-byte counts are the main evidence: an
// allocation lowers them by its rounded size and a free must bring them back exactly. The last
// test also asks AddressSanitizer which bytes may be touched.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { init(1 << 20); }
};

TEST_F(MemoryTest, HeapBlocksComeFromTheHeapRegion) {
  EXPECT_EQ(heapSize(), 1u << 20);
  EXPECT_EQ(heapBytesFree(), 1u << 20);
  void* a = heapAlloc(100);
  ASSERT_NE(a, nullptr);
  uint32_t address = addr(a);
  EXPECT_GE(address, kHeapBase);
  EXPECT_EQ(address % 16, 0u);
  // 100 bytes round up to 7 * 16 = 112, so the rounding counts as used.
  EXPECT_EQ(heapBytesFree(), (1u << 20) - 112) << "sizes are kept in 16-byte steps";
  std::memset(a, 0xAB, 100);
  heapFree(a);
  EXPECT_EQ(heapBytesFree(), 1u << 20);
}

TEST_F(MemoryTest, FreedNeighboursCoalesce) {
  // In {0, 2, 1} the block freed last joins free neighbours on both sides; in {1, 0, 2} the middle
  // one goes first and has none to join yet.
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::PrintToString(order));
    init(3 * 4096);
    void* blocks[3];
    for (void*& b : blocks) b = heapAlloc(4096);
    // The three blocks fill the heap exactly, so a free run of 3 * 4096 later can only come from
    // merging.
    ASSERT_EQ(heapAlloc(1), nullptr);
    for (int i : order) heapFree(blocks[i]);
    EXPECT_EQ(heapLargestFree(), 3u * 4096);
    EXPECT_NE(heapAlloc(3 * 4096), nullptr);
  }
}

TEST_F(MemoryTest, AlignedBlocks) {
  heapAlloc(16);  // the next free byte is no longer page-aligned
  for (size_t alignment : {size_t{1}, size_t{16}, size_t{64}, size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE(alignment);
    void* p = heapAllocAligned(alignment, 24);
    ASSERT_NE(p, nullptr);
    // An alignment below 16 still yields 16, the heap's own step.
    EXPECT_EQ(addr(p) % (alignment < 16 ? 16 : alignment), 0u);
  }
  EXPECT_EQ(heapAllocAligned(48, 16), nullptr) << "not a power of two";
  size_t before = heapBytesFree();
  void* p = heapAllocAligned(4096, 16);
  heapFree(p);
  EXPECT_EQ(heapBytesFree(), before) << "the gap before an aligned block stays free";
}

TEST_F(MemoryTest, ExhaustionGivesNull) {
  EXPECT_EQ(heapAlloc(0), nullptr);
  EXPECT_EQ(heapAlloc((1 << 20) + 1), nullptr);
  EXPECT_EQ(heapAlloc(size_t{1} << 40), nullptr);
  std::vector<void*> blocks;
  while (void* p = heapAlloc(1 << 16)) {
    blocks.push_back(p);
    // 16 blocks of 65536 bytes make up the whole 1 MiB; the bound also ends the loop if the heap
    // never ran out.
    ASSERT_LE(blocks.size(), 16u);
  }
  EXPECT_EQ(blocks.size(), 16u);
  EXPECT_EQ(heapAlloc(1), nullptr);
  EXPECT_EQ(heapBytesFree(), 0u);
  heapFree(blocks[3]);
  EXPECT_NE(heapAlloc(1 << 16), nullptr);
}

TEST_F(MemoryTest, FreeingForeignPointersChangesNothing) {
  void* a = heapAlloc(64);
  size_t before = heapBytesFree();
  int local = 0;
  heapFree(nullptr);
  heapFree(&local);
  // This pointer is 16-byte aligned and inside a live block, but it is not the block's start.
  heapFree(static_cast<uint8_t*>(a) + 16);
  EXPECT_EQ(heapBytesFree(), before);
  heapFree(a);
  // A second free must not count the 64 bytes twice, or the total would exceed the heap.
  heapFree(a);
  EXPECT_EQ(heapBytesFree(), 1u << 20);
}

TEST_F(MemoryTest, InitStartsOverAndRoundsTheHeap) {
  heapAlloc(1000);
  init(1000);
  // The size rounds down to the 16-byte step: 62 * 16 = 992.
  EXPECT_EQ(heapSize(), 992u);
  EXPECT_EQ(heapBytesFree(), 992u);
  EXPECT_EQ(arenaSize(), kHeapBase + 992u);
}

TEST_F(MemoryTest, AddressesAndPointers) {
  struct Case {
    uint32_t address;
    uint32_t bytes;
    bool inside;
  };
  const uint32_t end = arenaSize();
  // The last case wraps: 0xFFFFFFF0 + 32 is 0x10 in 32 bits, which a plain comparison of the sum
  // with the end would let through.
  for (Case c : {Case{kScratchpadBase, kScratchpadSize, true}, Case{kVramBase, kVramSize, true},
                 Case{kVolatileBase, kVolatileSize, true}, Case{kHeapBase, 1 << 20, true}, Case{end - 4, 4, true},
                 Case{end - 4, 5, false}, Case{end, 1, false}, Case{0, 1, false}, Case{0xFFFFFFF0u, 32, false}}) {
    SCOPED_TRACE(c.address);
    void* p = ptr(c.address, c.bytes);
    EXPECT_EQ(p != nullptr, c.inside);
    EXPECT_EQ(contains(c.address, c.bytes), c.inside);
    if (p) {
      EXPECT_EQ(addr(p), c.address);
      EXPECT_EQ(static_cast<uint8_t*>(p), base() + c.address);
    }
  }
  int local = 0;
  EXPECT_EQ(addr(&local), 0u);
  EXPECT_EQ(addr(base() + end), 0u);
  EXPECT_EQ(at<uint32_t>(kVramBase), reinterpret_cast<uint32_t*>(base() + kVramBase));
  // Only two bytes remain before the end, and a uint32_t needs four.
  EXPECT_EQ(at<uint32_t>(end - 2), nullptr);
}

TEST_F(MemoryTest, ScratchpadIsWritable) {
  auto* pad = static_cast<uint8_t*>(ptr(kScratchpadBase, kScratchpadSize));
  ASSERT_NE(pad, nullptr);
  std::memset(pad, 0x5A, kScratchpadSize);
  EXPECT_EQ(*static_cast<uint8_t*>(ptr(0x10800)), 0x5A);
  EXPECT_EQ(*static_cast<uint8_t*>(ptr(0x13FFF)), 0x5A);
}

// Poisoned, only the bytes handed out may be touched: not the rounding, not
// the zone behind a block, not a freed block; off, nothing is poisoned.
TEST_F(MemoryTest, APoisonedHeapLeavesOnlyTheBlocksHandedOut) {
#if KZ6_TEST_POISON
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "poisoning" : "no poisoning");
    // Set before init, so that the new heap is laid out under this setting.
    setHeapPoisoning(on);
    init(1 << 20);
    auto* a = static_cast<uint8_t*>(heapAlloc(20));
    auto* b = static_cast<uint8_t*>(heapAlloc(32));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(__asan_region_is_poisoned(a, 20));
    EXPECT_FALSE(__asan_region_is_poisoned(b, 32));
    EXPECT_EQ(__asan_address_is_poisoned(a + 20), on);
    EXPECT_EQ(__asan_address_is_poisoned(b + 32), on);
    EXPECT_GE(b - a, on ? 48 : 32) << "a zone between neighbours";
    heapFree(a);
    EXPECT_EQ(__asan_address_is_poisoned(a), on);
    // Only b is still held: 32 bytes, plus a 16-byte zone when poisoning is on.
    EXPECT_EQ(heapBytesFree(), (1u << 20) - (on ? 48u : 32u));
    heapFree(b);
  }
  // SetUp does not reset this switch, and zones would upset the exact byte counts of other tests.
  setHeapPoisoning(false);
  init(1 << 20);
#else
  GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

}  // namespace
