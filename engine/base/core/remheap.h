// A best-fit allocator of a range of addresses that it never reads or writes:
// all its bookkeeping lives in a separate array of block records, so it can
// carve up memory the processor does not own (sound memory) as well as pools.
//
// Addresses are plain numbers (uintptr_t): a host pointer cast to it, or an
// arena address. 0 is the failed result.
#pragma once
#include <cstdint>

struct RemoteHeapBlock {
  uintptr_t address;            // all ones in a spare record and in the sentinel
  int32_t size;                 // bytes in bits 0-30; bit 31 set while free
  int32_t next;                 // address order, -1 for none; in a spare record, the next spare
  int32_t previous;             // address order, -1 for none
  int32_t parent, left, right;  // tree links; 0 (the sentinel) for none
  uint8_t colour;               // 1 red, 0 black
};

class CRemoteHeap {
 public:
  CRemoteHeap();
  virtual ~CRemoteHeap();
  CRemoteHeap(const CRemoteHeap&) = delete;
  CRemoteHeap& operator=(const CRemoteHeap&) = delete;

  // Takes most blocks + 1 records from the engine heap (fatal "out of memory"
  // when it cannot), then reset.
  void init(uintptr_t base, int32_t size, int32_t granularity, int32_t mostBlocks);
  void shutdown();
  // Forgets every allocation: one free block spans the range.
  void reset();
  // A block of at least size bytes, or 0.
  uintptr_t alloc(int32_t size);
  // As alloc, at a multiple of alignment (a power of two and a multiple of the
  // granularity).
  uintptr_t allocAligned(int32_t size, int32_t alignment);
  // Gives back the block that starts at address; anything else is ignored.
  void free(uintptr_t address);

  int32_t granularity() const { return mGranularity; }
  int32_t recordCount() const { return mRecordCount; }
  uintptr_t base() const { return mBase; }
  int32_t size() const { return mSize; }
  int32_t usedBytes() const { return mUsedBytes; }
  int32_t usedBlocks() const { return mUsedBlocks; }
  int32_t freeBytes() const { return mFreeBytes; }
  int32_t freeBlocks() const { return mFreeBlocks; }
  int32_t spareRecords() const { return mSpareRecords; }

  // Calls fn(address, size, isFree) for every block in address order.
  template <typename Fn>
  void forEachBlock(Fn&& fn) const {
    for (int32_t i = mFirstBlock; i >= 0; i = mRecords[i].next)
      fn(mRecords[i].address, mRecords[i].size & kSizeMask, (mRecords[i].size & kFreeBit) != 0);
  }

  // Every structural rule: tiling, no neighbouring free blocks, counts, both
  // trees' order and red-black shape, the spare list. For tests and debugging.
  bool checkInvariants() const;

 private:
  static constexpr int32_t kFreeBit = INT32_MIN;
  static constexpr int32_t kSizeMask = INT32_MAX;

  int32_t blockSize(int32_t i) const { return mRecords[i].size & kSizeMask; }
  bool isFree(int32_t i) const { return i >= 0 && (mRecords[i].size & kFreeBit) != 0; }
  int64_t roundToGranularity(int32_t size) const;

  int32_t findBestFit(int64_t n) const;
  void bestFitWalk(int32_t node, int64_t n, int32_t& best, int32_t& choice) const;
  void alignedWalk(int32_t node, int64_t n, uintptr_t mask, int32_t& best, int32_t& choice) const;
  bool leadCanBePlaced(int32_t i) const;

  void takeFromFreeTree(int32_t i);
  void splitTail(int32_t i, int64_t n);
  int32_t popSpare();
  void releaseRecord(int32_t i);

  // Red-black trees over record indices; the free tree is keyed by the size
  // word, the used tree by address.
  uintptr_t keyOf(bool freeTree, int32_t i) const;
  void treeInsert(int32_t& root, bool freeTree, int32_t z);
  void treeRemove(int32_t& root, int32_t z);
  void rotateLeft(int32_t& root, int32_t x);
  void rotateRight(int32_t& root, int32_t x);
  void transplant(int32_t& root, int32_t u, int32_t v);
  struct InOrderCheck {
    int32_t count = 0;
    bool haveKey = false;
    uintptr_t lastKey = 0;
  };
  int32_t checkSubtree(bool freeTree, int32_t node, int32_t parent, InOrderCheck& walk) const;

  int32_t mGranularity;
  int32_t mRecordCount;
  uintptr_t mBase;
  int32_t mSize;
  RemoteHeapBlock* mRecords;
  int32_t mFirstBlock;
  int32_t mSpareList;
  int32_t mUsedBytes, mUsedBlocks, mFreeBytes, mFreeBlocks, mSpareRecords;
  int32_t mUsedRoot;
  int32_t mFreeRoot;
};
