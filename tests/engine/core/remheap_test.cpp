// Tests of the remote heap.
#include "engine/base/core/remheap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "engine/platform/debug.h"
#include "handheld/memory/memory.h"

namespace {

// Checks CRemoteHeap, which hands out addresses from a range and keeps its records elsewhere, in
// hh::mem. The tests never read or write at those addresses, so the bases are made-up numbers. The
// early tests pin single rules by comparing the block list and counters with values worked out by
// hand. The last one plays random calls against both the heap and Model, a plain list with the
// same rules, and compares the two after every step. hh::mem has to be set up before a heap's
// init, which the fixture does.
struct Block {
  uintptr_t address;
  // Wider than the int32_t the heap reports, so the model can round and add sizes without
  // overflow.
  int64_t size;
  bool free;
  bool operator==(const Block&) const = default;
};

// Lists the blocks in the order the heap walks them. The tests compare this with lists in
// ascending address order, so the walk order is checked too.
std::vector<Block> blocksOf(const CRemoteHeap& heap) {
  std::vector<Block> out;
  heap.forEachBlock([&](uintptr_t a, int32_t s, bool f) { out.push_back({a, s, f}); });
  return out;
}

using Counts = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;
// Gathers the counters in one value, so a test can show that a refused call changed none of them.
// The order is used bytes, used blocks, free bytes, free blocks, spare records.
Counts countsOf(const CRemoteHeap& h) {
  return {h.usedBytes(), h.usedBlocks(), h.freeBytes(), h.freeBlocks(), h.spareRecords()};
}

class RemoteHeapTest : public ::testing::Test {
 protected:
  // Each test starts with a fresh 1 MiB for the heap's records. The throwing handler turns a fatal
  // error into a FatalError that a test can catch.
  void SetUp() override {
    hh::mem::init(1 << 20);
    setFatalHandler(throwingFatalHandler);
  }
  void TearDown() override { setFatalHandler(nullptr); }
};

TEST_F(RemoteHeapTest, StreamPoolExample) {
  constexpr uintptr_t base = 0x200000;
  CRemoteHeap heap;
  heap.init(base, 7216, 16, 6);
  // One record more than the most blocks asked for.
  EXPECT_EQ(heap.recordCount(), 7);
  EXPECT_EQ(heap.alloc(2048), base);
  EXPECT_EQ(heap.alloc(2048), base + 2048);
  EXPECT_EQ(heap.alloc(2048), base + 4096);
  EXPECT_EQ(heap.freeBytes(), 1072);
  // Three blocks take 6144 of the 7216 bytes; the 1072 left cannot hold a fourth.
  EXPECT_EQ(heap.alloc(2048), 0u);
  EXPECT_EQ(heap.usedBlocks(), 3);
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, SizesAreRoundedAndBadRequestsRefused) {
  CRemoteHeap heap;
  EXPECT_EQ(heap.alloc(16), 0u) << "a heap that was only constructed hands out nothing";
  EXPECT_EQ(heap.allocAligned(16, 16), 0u);
  EXPECT_TRUE(heap.checkInvariants());

  heap.init(0x1000, 4096, 16, 8);
  uintptr_t one = heap.alloc(1);
  EXPECT_EQ(one, 0x1000u);
  EXPECT_EQ(heap.usedBytes(), 16);
  EXPECT_EQ(heap.alloc(17), 0x1010u);
  // 17 is rounded up to 32, which joins the 16 of the first block.
  EXPECT_EQ(heap.usedBytes(), 48);

  Counts before = countsOf(heap);
  // 4097 is one more than the whole range, and INT32_MAX would overflow if it were rounded up to
  // 16 before being compared.
  for (int32_t size : {0, -1, INT32_MIN, 4097, INT32_MAX}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(heap.alloc(size), 0u);
    EXPECT_EQ(heap.allocAligned(size, 16), 0u);
  }
  // Smaller than the range but larger than what is free: refused before any search.
  EXPECT_EQ(heap.alloc(4096 - 40), 0u);
  // The last request, 4056 bytes, fits the range but not the 4048 still free.
  EXPECT_EQ(countsOf(heap), before);
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, BestFitPrefersTheSmallestFreeBlock) {
  CRemoteHeap heap;
  heap.init(0x4000, 10000, 16, 16);
  uintptr_t a = heap.alloc(1008);
  uintptr_t b = heap.alloc(496);
  uintptr_t c = heap.alloc(1008);
  ASSERT_TRUE(a && b && c);
  // Leaves a 496-byte hole between two used blocks, while the large free block stays at the end.
  heap.free(b);
  EXPECT_EQ(heap.alloc(496), b) << "the exact fit wins over the large block at the end";
  heap.free(b);
  EXPECT_EQ(heap.alloc(400), b) << "the smallest block that is large enough";
  // 400 taken from the hole of 496 leaves exactly 96, so this fills it and the next request must
  // come from behind c.
  EXPECT_EQ(heap.alloc(96), b + 400) << "the remainder of the split stays usable";
  EXPECT_EQ(heap.alloc(16), c + 1008) << "nothing left between a and c";
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, FreeIgnoresWhatItDidNotHandOut) {
  CRemoteHeap heap;
  heap.init(0x8000, 4096, 16, 8);
  uintptr_t a = heap.alloc(64);
  uintptr_t b = heap.alloc(64);
  heap.free(a);
  std::vector<Block> blocks = blocksOf(heap);
  Counts counts = countsOf(heap);
  // In turn: null, a block already free, an address inside a used block, the end of the range, one
  // below it, and the highest address there is.
  for (uintptr_t bogus : {uintptr_t{0}, a, b + 16, uintptr_t{0x8000 + 4096}, uintptr_t{0x100}, ~uintptr_t{0}}) {
    SCOPED_TRACE(bogus);
    heap.free(bogus);
    EXPECT_EQ(blocksOf(heap), blocks);
    EXPECT_EQ(countsOf(heap), counts);
  }
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, FreeingEverythingInAnyOrderLeavesOneBlock) {
  std::vector<int> order = {0, 1, 2, 3, 4};
  int permutations = 0;
  do {
    SCOPED_TRACE(testing::PrintToString(order));
    CRemoteHeap heap;
    // The sizes round to 104, 8, 304, 56 and 200. With the free tail of 328 bytes that makes six
    // blocks, so no spare record is left when the freeing starts.
    heap.init(0x10000, 1000, 8, 6);
    std::vector<uintptr_t> blocks;
    for (int32_t size : {100, 8, 300, 50, 200}) blocks.push_back(heap.alloc(size));
    for (int i : order) {
      heap.free(blocks[i]);
      ASSERT_TRUE(heap.checkInvariants());
    }
    EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{0x10000, 1000, true}}));
    EXPECT_EQ(heap.freeBlocks(), 1);
    // The single free block holds one record, and the extra one beyond the most blocks never
    // counts as spare.
    EXPECT_EQ(heap.spareRecords(), heap.recordCount() - 2);
    ++permutations;
  } while (std::next_permutation(order.begin(), order.end()));
  // All 5! orders ran, because the starting order is sorted. Between them they free blocks with a
  // free neighbour before, after, on both sides and on neither.
  EXPECT_EQ(permutations, 120);
}

TEST_F(RemoteHeapTest, UsedUpSpareRecordsHandOutWholeBlocks) {
  CRemoteHeap heap;
  heap.init(0x2000, 1000, 16, 3);
  uintptr_t a = heap.alloc(100);
  uintptr_t b = heap.alloc(100);
  // Two blocks of 112 bytes and the free tail use all three records.
  EXPECT_EQ(heap.spareRecords(), 0);
  uintptr_t c = heap.alloc(100);
  EXPECT_EQ(c, 0x2000u + 224);
  EXPECT_EQ(heap.usedBytes(), 1000) << "the last block is handed out whole";
  EXPECT_EQ(heap.freeBlocks(), 0);
  EXPECT_EQ(heap.alloc(16), 0u);
  EXPECT_TRUE(heap.checkInvariants());

  heap.free(b);
  // b has used neighbours, so freeing it gave no record back, and the 40-byte request gets all 112
  // bytes.
  EXPECT_EQ(heap.alloc(40), b);
  EXPECT_EQ(heap.usedBytes(), 1000) << "no record to split the freed block with";
  heap.free(b);
  heap.free(a);
  EXPECT_EQ(heap.spareRecords(), 1) << "merging gives a record back";
  EXPECT_EQ(heap.alloc(40), a);
  // a and b merged into 224 bytes. The record gained by that lets the block be split again into 48
  // used and 176 free.
  EXPECT_EQ(heap.usedBytes(), 1000 - 224 + 48);
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, MostBlocksOneHandsOutTheWholeRange) {
  CRemoteHeap heap;
  heap.init(0x3000, 512, 4, 1);
  EXPECT_EQ(heap.spareRecords(), 0);
  // The only record describes the whole range, so a request for 4 bytes cannot be split off.
  uintptr_t a = heap.alloc(4);
  EXPECT_EQ(a, 0x3000u);
  EXPECT_EQ(heap.usedBytes(), 512);
  EXPECT_EQ(heap.alloc(4), 0u);
  heap.free(a);
  EXPECT_EQ(heap.alloc(4), 0x3000u);
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, ResetForgetsEverything) {
  CRemoteHeap heap;
  heap.init(0x5000, 2048, 16, 10);
  for (int i = 0; i < 5; ++i) heap.alloc(100);
  heap.free(0x5000 + 112);
  heap.reset();
  EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{0x5000, 2048, true}}));
  // Nine of the ten allowed blocks are spare, since the one free block uses a record.
  EXPECT_EQ(countsOf(heap), (Counts{0, 0, 2048, 1, 9}));
  EXPECT_TRUE(heap.checkInvariants());
  EXPECT_EQ(heap.alloc(100), 0x5000u);

  heap.init(0x9000, 256, 16, 2);  // a second init starts over
  EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{0x9000, 256, true}}));
  heap.shutdown();
  EXPECT_EQ(heap.alloc(16), 0u);
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, AllocAlignedGivesTheLeadBack) {
  CRemoteHeap heap;
  heap.init(0x1010, 4096, 16, 8);
  EXPECT_EQ(heap.allocAligned(100, 64), 0x1040u);
  // The first multiple of 64 from 0x1010 is 0x1040, which leaves a lead of 0x30 bytes. The 100
  // bytes round to 112, or 0x70, so the tail starts at 0x10B0.
  EXPECT_EQ(blocksOf(heap),
            (std::vector<Block>{{0x1010, 0x30, true}, {0x1040, 112, false}, {0x10B0, 4096 - 0x30 - 112, true}}));
  EXPECT_TRUE(heap.checkInvariants());
  EXPECT_EQ(heap.alloc(48), 0x1010u) << "the lead is an ordinary free block";
  heap.free(0x1040);
  heap.free(0x1010);
  EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{0x1010, 4096, true}}));

  // 8 is a power of two but finer than the granularity of 16; 48 and 96 are multiples of 16 but
  // not powers of two.
  for (int32_t alignment : {0, -16, 8, 48, 96}) {
    SCOPED_TRACE(alignment);
    EXPECT_EQ(heap.allocAligned(16, alignment), 0u) << "not a power of two, or finer than the granularity";
  }
  EXPECT_EQ(heap.allocAligned(16, 16), 0x1010u) << "an aligned start needs no lead";
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, AllocAlignedWithoutSpareRecords) {
  // No record for the lead: an unaligned block is passed over.
  CRemoteHeap heap;
  heap.init(0x1010, 1000, 16, 1);
  EXPECT_EQ(heap.allocAligned(16, 64), 0u);
  EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{0x1010, 1000, true}}));
  // 0x1010 is already a multiple of 16, so no lead and no record are needed.
  EXPECT_EQ(heap.allocAligned(16, 16), 0x1010u);
  EXPECT_TRUE(heap.checkInvariants());

  // One record: it takes the lead, and the block keeps its tail.
  heap.init(0x1010, 1000, 16, 2);
  EXPECT_EQ(heap.allocAligned(16, 64), 0x1040u);
  // The lead is served first. With no record left for the tail, a request for 16 bytes holds the
  // remaining 952.
  EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{0x1010, 0x30, true}, {0x1040, 1000 - 0x30, false}}));
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, AllocAlignedFindsAnAlignedBlockAmongEqualSizes) {
  // Many free blocks of one size, most of them unaligned, with no spare
  // record left: only the aligned ones qualify, wherever the tree put them.
  CRemoteHeap heap;
  constexpr int kBlocks = 31;
  heap.init(0x10000, kBlocks * 2 * 48, 16, kBlocks * 2);
  std::vector<uintptr_t> blocks;
  for (int i = 0; i < kBlocks * 2; ++i) blocks.push_back(heap.alloc(48));
  ASSERT_EQ(heap.spareRecords(), 0);
  // Every second block stays used, so the freed ones cannot merge: they keep their equal size, and
  // no record comes back.
  for (int i = 0; i < kBlocks * 2; i += 2) heap.free(blocks[i]);
  int alignedCount = 0;
  // The freed blocks lie 96 bytes apart, so every eighth one is a multiple of 256: 4 of the 31.
  for (int i = 0; i < kBlocks * 2; i += 2) alignedCount += (blocks[i] & 255) == 0;
  ASSERT_GT(alignedCount, 1);
  for (int i = 0; i < alignedCount; ++i) {
    uintptr_t got = heap.allocAligned(48, 256);
    EXPECT_NE(got, 0u) << i;
    EXPECT_EQ(got & 255, 0u);
  }
  // 27 free blocks of the right size remain, but none is aligned, and there is no record to cut a
  // lead with.
  EXPECT_EQ(heap.allocAligned(48, 256), 0u);
  EXPECT_TRUE(heap.checkInvariants());
}

TEST_F(RemoteHeapTest, InitWithoutMemoryIsFatal) {
  // Replaces the fixture's megabyte with 1000 bytes, too few for the records of 1000 blocks.
  hh::mem::init(1000);
  CRemoteHeap heap;
  try {
    heap.init(0x1000, 4096, 4, 1000);
    FAIL() << "init returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "out of memory");
  }
  EXPECT_STREQ(gFatalSourceFile, "engine/base/remheap");
}

TEST_F(RemoteHeapTest, DestructionReturnsTheRecords) {
  // Taken before the heap exists; the inner scope runs its destructor before the second reading.
  size_t before = hh::mem::heapBytesFree();
  {
    CRemoteHeap heap;
    heap.init(0x1000, 4096, 4, 100);
    EXPECT_LT(hh::mem::heapBytesFree(), before);
  }
  EXPECT_EQ(hh::mem::heapBytesFree(), before);
}

// ---- against a simple model ----

// The heap's documented behaviour over a plain list of blocks.
class Model {
 public:
  // Starts with one free block over the whole range. From then on mBlocks stays in address order
  // without gaps, and no two free blocks are neighbours.
  Model(uintptr_t base, int32_t size, int32_t granularity, int32_t mostBlocks)
      : mSize(size), mGranularity(granularity), mMostBlocks(mostBlocks), mBlocks{{base, size, true}} {}

  const std::vector<Block>& blocks() const { return mBlocks; }
  int64_t freeBytes() const {
    int64_t n = 0;
    for (const Block& b : mBlocks) n += b.free ? b.size : 0;
    return n;
  }
  // Each block in the list uses one record, whether it is free or not.
  int spare() const { return mMostBlocks - static_cast<int>(mBlocks.size()); }

  // Checks the heap's answer to alloc/allocAligned and applies it.
  void allocated(int32_t size, int32_t alignment, uintptr_t result) {
    // Alignment 0 stands for a plain alloc, so an allocAligned call with 0 cannot be checked
    // through this method.
    bool aligned = alignment != 0;
    // The free total is compared with the size as asked, before rounding. A rounded size that fits
    // nowhere is caught by the search below.
    bool refused = size <= 0 || size > mSize || size > freeBytes() ||
                   (aligned && (alignment % mGranularity != 0 || (alignment & (alignment - 1)) != 0));
    int64_t n = (int64_t{size} + mGranularity - 1) / mGranularity * mGranularity;
    uintptr_t mask = aligned ? static_cast<uintptr_t>(alignment) - 1 : 0;
    // Finds the size of the smallest block that could serve the request; -1 means that there is
    // none.
    int64_t smallest = -1;
    for (size_t i = 0; !refused && i < mBlocks.size(); ++i) {
      if (qualifies(i, n, mask) && (smallest < 0 || mBlocks[i].size < smallest)) smallest = mBlocks[i].size;
    }
    if (refused || smallest < 0) {
      ASSERT_EQ(result, 0u) << "size " << size << " alignment " << alignment;
      return;
    }
    ASSERT_NE(result, 0u) << "size " << size << " alignment " << alignment;
    ASSERT_EQ(result & mask, 0u);
    // Several blocks may share the smallest size, and the heap may pick any of them. So the model
    // looks up the block that holds the result, then checks that it was a proper choice.
    size_t i = 0;
    while (i < mBlocks.size() &&
           !(mBlocks[i].address <= result && result - mBlocks[i].address < static_cast<uintptr_t>(mBlocks[i].size)))
      ++i;
    ASSERT_LT(i, mBlocks.size());
    ASSERT_TRUE(qualifies(i, n, mask));
    ASSERT_EQ(mBlocks[i].size, smallest) << "best fit";
    int64_t lead = static_cast<int64_t>(result - mBlocks[i].address);
    // The lead is split off before the tail, so it gets the last spare record when there is only
    // one. The index then moves on to the aligned part.
    if (lead) {
      mBlocks.insert(mBlocks.begin() + i, Block{mBlocks[i].address, lead, true});
      ++i;
      mBlocks[i].address = result;
      mBlocks[i].size -= lead;
    }
    mBlocks[i].free = false;
    if (mBlocks[i].size > n && spare() > 0) {
      // The tail is inserted while the block still has its old size, from which the tail's length
      // is worked out.
      mBlocks.insert(mBlocks.begin() + i + 1, Block{result + static_cast<uintptr_t>(n), mBlocks[i].size - n, true});
      mBlocks[i].size = n;
    }
  }

  void freed(uintptr_t address) {
    size_t i = 0;
    while (i < mBlocks.size() && !(mBlocks[i].address == address && !mBlocks[i].free)) ++i;
    // Only the exact start of a used block matches; any other address leaves the list as it is.
    if (i == mBlocks.size()) return;
    mBlocks[i].free = true;
    // The following block is merged first, so that index i still holds for the merge with the one
    // before. One merge on each side is enough, because free blocks are never neighbours.
    if (i + 1 < mBlocks.size() && mBlocks[i + 1].free) {
      mBlocks[i].size += mBlocks[i + 1].size;
      mBlocks.erase(mBlocks.begin() + i + 1);
    }
    if (i > 0 && mBlocks[i - 1].free) {
      mBlocks[i - 1].size += mBlocks[i].size;
      mBlocks.erase(mBlocks.begin() + i);
    }
  }

 private:
  bool qualifies(size_t i, int64_t n, uintptr_t mask) const {
    const Block& b = mBlocks[i];
    if (!b.free) return false;
    if ((b.address & mask) == 0) return b.size >= n;
    // An unaligned block must have room for the longest possible lead, not just the one it needs.
    // With 16 bytes at alignment 64, a block of 64 bytes at 0x1010 would fit behind its lead of
    // 48, yet it is passed over because 16 + 63 = 79 is required.
    return b.size >= n + static_cast<int64_t>(mask) && spare() > 0;
  }

  int32_t mSize;
  int32_t mGranularity;
  int32_t mMostBlocks;
  std::vector<Block> mBlocks;
};

struct Shape {
  uintptr_t base;
  int32_t size;
  int32_t granularity;
  int32_t mostBlocks;
  int32_t largest;  // largest request
};

TEST_F(RemoteHeapTest, RandomSequencesMatchTheModel) {
  // The shapes differ in how soon records run out. 4092 bytes in units of 4 can never need 2048
  // blocks, while the last shape allows only 4. Bases such as 0x20004 and 0x1010 make larger
  // alignments need a lead.
  for (Shape shape :
       {Shape{0x10000, 7216, 16, 6, 2500}, Shape{0x20004, 4092, 4, 2048, 120}, Shape{0x30000, 32768, 4, 1024, 600},
        Shape{0x8400000, 1 << 20, 128, 128, 40000}, Shape{0x1010, 5000, 16, 4, 1500}}) {
    SCOPED_TRACE(shape.size);
    CRemoteHeap heap;
    heap.init(shape.base, shape.size, shape.granularity, shape.mostBlocks);
    Model model(shape.base, shape.size, shape.granularity, shape.mostBlocks);
    // A fixed seed for each shape makes a failing step repeatable.
    std::mt19937 rng(shape.size);
    std::vector<uintptr_t> live;
    for (int step = 0; step < 4000; ++step) {
      // Of ten values, 0 to 3 allocate, 4 and 5 allocate aligned, and 6 to 9 free: 8 frees twice
      // and 9 uses a shifted address.
      int op = static_cast<int>(rng() % 10);
      if (op < 4) {
        // Runs from -2 to largest - 3, so zero and negative sizes turn up as well.
        int32_t size = static_cast<int32_t>(rng() % shape.largest) - 2;
        uintptr_t got = heap.alloc(size);
        // A failed ASSERT in the model only leaves the model's method; this wrapper ends the test
        // too.
        ASSERT_NO_FATAL_FAILURE(model.allocated(size, 0, got)) << "step " << step;
        if (got) live.push_back(got);
      } else if (op < 6) {
        int32_t size = static_cast<int32_t>(rng() % shape.largest) - 2;
        // Powers of two from 1 to 2048; those below the granularity must be refused.
        int32_t alignment = int32_t{1} << (rng() % 12);
        uintptr_t got = heap.allocAligned(size, alignment);
        ASSERT_NO_FATAL_FAILURE(model.allocated(size, alignment, got)) << "step " << step;
        if (got) live.push_back(got);
      } else if (!live.empty()) {
        size_t k = rng() % live.size();
        uintptr_t address = live[k];
        if (op == 9) address += shape.granularity;  // not a block start (usually)
        heap.free(address);
        model.freed(address);
        // After a shifted free the entry stays, as its own block is still in use. If the shifted
        // address was the start of another live block, that one is now free and its entry is
        // stale, and a later free of it is ignored by heap and model alike.
        if (op != 9) live.erase(live.begin() + static_cast<ptrdiff_t>(k));
        if (op == 8) {  // a second free of the same block
          heap.free(address);
          model.freed(address);
        }
      }
      ASSERT_TRUE(heap.checkInvariants()) << "step " << step;
      ASSERT_EQ(blocksOf(heap), model.blocks()) << "step " << step;
      ASSERT_EQ(heap.spareRecords(), model.spare()) << "step " << step;
    }
    // Every block still in use has an entry here, so the range must end up as one free block.
    for (uintptr_t a : live) heap.free(a);
    EXPECT_EQ(blocksOf(heap), (std::vector<Block>{{shape.base, shape.size, true}}));
  }
}

}  // namespace
