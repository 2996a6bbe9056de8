// The remote heap's best-fit search, splitting and merging of address ranges.
#include "engine/base/core/remheap.h"

#include <cstddef>

#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace {
// Hands out address ranges from a region that it never reads or writes; the bookkeeping lives in a
// separate array of records that refer to each other by index. A block's record sits on an
// address-ordered list and in one of two red-black trees: free blocks keyed by size, used ones by
// address. Allocating takes the best fit from the free tree and gives back the surplus; freeing
// merges the block with its free neighbours. Records without a block wait on a spare list. A block
// leaves its tree before its key changes and goes back in afterwards.
constexpr uintptr_t kNoAddress = ~uintptr_t{0};
constexpr uint8_t kRed = 1;
constexpr uint8_t kBlack = 0;
}  // namespace

// Two markers for "none" are in use: 0 for tree links and roots, where record 0 is the sentinel,
// and -1 for the ends of the linked lists.
CRemoteHeap::CRemoteHeap()
    : mGranularity(1),
      mRecordCount(0),
      mBase(0),
      mSize(0),
      mRecords(nullptr),
      mFirstBlock(-1),
      mSpareList(-1),
      mUsedBytes(0),
      mUsedBlocks(0),
      mFreeBytes(0),
      mFreeBlocks(0),
      mSpareRecords(0),
      mUsedRoot(0),
      mFreeRoot(0) {}

CRemoteHeap::~CRemoteHeap() { shutdown(); }

// mostBlocks limits used and free blocks together, since each needs a record. An earlier range is
// dropped first, along with everything handed out from it.
void CRemoteHeap::init(uintptr_t base, int32_t size, int32_t granularity, int32_t mostBlocks) {
  shutdown();
  // Guards against a zero divisor and a record array too small to hold the
  // sentinel and the first block.
  if (granularity < 1) granularity = 1;
  if (mostBlocks < 1) mostBlocks = 1;
  if (size < 0) size = 0;
  // One record more for the sentinel. In 64 bits the largest mostBlocks does not overflow; it
  // fails the range test and ends in the fatal error.
  int64_t count = int64_t{mostBlocks} + 1;
  void* records = count <= INT32_MAX ? heapAlloc(static_cast<size_t>(count) * sizeof(RemoteHeapBlock)) : nullptr;
  if (!records) FATAL_ERROR("engine/base/remheap", "out of memory");
  mRecords = static_cast<RemoteHeapBlock*>(records);
  mRecordCount = static_cast<int32_t>(count);
  mBase = base;
  mSize = size;
  mGranularity = granularity;
  reset();
}

void CRemoteHeap::shutdown() {
  if (mRecords) heapFree(mRecords);
  mRecords = nullptr;
  mGranularity = 1;
  mRecordCount = 0;
  mBase = 0;
  mSize = 0;
  mFirstBlock = -1;
  mSpareList = -1;
  mUsedBytes = mUsedBlocks = mFreeBytes = mFreeBlocks = mSpareRecords = 0;
  mUsedRoot = mFreeRoot = 0;
}

// Forgets all blocks at once and makes the range a single free block, so addresses handed out
// before must no longer be used.
void CRemoteHeap::reset() {
  if (!mRecords) return;
  // The sentinel stands for each missing child and for the root's parent. Being black and a real
  // record, it lets the tree code read colours and write parents without testing for 0.
  mRecords[0] = {kNoAddress, 0, -1, -1, 0, 0, 0, kBlack};
  mRecords[1] = {mBase, mSize | kFreeBit, -1, -1, 0, 0, 0, kBlack};
  mFirstBlock = 1;
  mFreeRoot = 1;
  mUsedRoot = 0;
  mSpareList = -1;
  // Pushing in rising order leaves the highest index on top: with 5 records the spare list runs 4,
  // 3, 2.
  for (int32_t i = 2; i < mRecordCount; ++i) {
    mRecords[i] = {kNoAddress, 0, mSpareList, -1, -1, -1, -1, kBlack};
    mSpareList = i;
  }
  mUsedBytes = 0;
  mUsedBlocks = 0;
  mFreeBytes = mSize;
  mFreeBlocks = 1;
  mSpareRecords = mRecordCount - 2;
}

int64_t CRemoteHeap::roundToGranularity(int32_t size) const {
  int64_t g = mGranularity;
  // Rounds up to whole granules: 10 with granularity 16 gives 25 / 16 * 16 = 16. The 64-bit sum
  // cannot overflow near the largest size.
  return (int64_t{size} + g - 1) / g * g;
}

// ---- searches ----

void CRemoteHeap::bestFitWalk(int32_t node, int64_t n, int32_t& best, int32_t& choice) const {
  // Finds the smallest block of at least n bytes. With free sizes 32, 64 (the root) and 128 and n
  // = 40, 64 is chosen, the left side offers only 32, and the walk stops without looking at 128.
  while (node != 0) {
    int32_t s = blockSize(node);
    if (s >= n && (choice == 0 || s < best)) {
      choice = node;
      best = s;
    }
    // Smaller blocks lie to the left and are worth a look only when this one is larger than
    // needed; an exact fit cannot be improved on.
    if (n < s && mRecords[node].left != 0) bestFitWalk(mRecords[node].left, n, best, choice);
    // Sizes to the right are at least s, so they cannot beat a choice that is no larger than s.
    if (choice != 0 && s >= best) return;
    node = mRecords[node].right;
  }
}

int32_t CRemoteHeap::findBestFit(int64_t n) const {
  int32_t best = INT32_MAX;
  int32_t choice = 0;
  bestFitWalk(mFreeRoot, n, best, choice);
  return choice;
}

// The bytes before an aligned address need an owner: either a free block in front that can grow,
// or a spare record for a new one.
bool CRemoteHeap::leadCanBePlaced(int32_t i) const { return mSpareRecords > 0 || isFree(mRecords[i].previous); }

void CRemoteHeap::alignedWalk(int32_t node, int64_t n, uintptr_t mask, int32_t& best, int32_t& choice) const {
  while (node != 0) {
    int32_t s = blockSize(node);
    // mask is the alignment minus 1 and so the longest possible lead. An unaligned block must hold
    // n + mask bytes, 95 for n = 32 and alignment 64, even where its real lead is shorter.
    bool aligned = (mRecords[node].address & mask) == 0;
    // An unaligned block qualifies only when its lead can be given back as a
    // free block; otherwise the record would claim bytes past its own end.
    bool fits = aligned ? s >= n : (s >= n + static_cast<int64_t>(mask) && leadCanBePlaced(node));
    if (fits && (choice == 0 || s < best)) {
      choice = node;
      best = s;
    }
    // Equal sizes may lie on the left too, and one of them may be aligned.
    if (n <= s && mRecords[node].left != 0) alignedWalk(mRecords[node].left, n, mask, best, choice);
    if (choice != 0 && s >= best) return;
    node = mRecords[node].right;
  }
}

// ---- allocation ----

void CRemoteHeap::takeFromFreeTree(int32_t i) {
  // Counts the whole block as used for now; splitTail and the lead handling in allocAligned move
  // the surplus back to the free side.
  treeRemove(mFreeRoot, i);
  mRecords[i].size &= kSizeMask;
  int32_t s = mRecords[i].size;
  mUsedBytes += s;
  mFreeBytes -= s;
  mUsedBlocks += 1;
  mFreeBlocks -= 1;
}

// Call only while mSpareRecords is above 0, as an empty list would index with -1. The caller must
// set the address, size and both list links.
int32_t CRemoteHeap::popSpare() {
  int32_t i = mSpareList;
  mSpareList = mRecords[i].next;
  mSpareRecords -= 1;
  return i;
}

void CRemoteHeap::releaseRecord(int32_t i) {
  // For a record whose bytes a neighbour has taken over; it must already be out of its tree. The
  // bytes stay free, so only the number of free blocks drops.
  RemoteHeapBlock& r = mRecords[i];
  if (r.previous >= 0) {
    mRecords[r.previous].next = r.next;
  } else {
    mFirstBlock = r.next;
  }
  if (r.next >= 0) mRecords[r.next].previous = r.previous;
  r.address = kNoAddress;
  r.size = 0;
  r.previous = -1;
  r.next = mSpareList;
  mSpareList = i;
  mFreeBlocks -= 1;
  mSpareRecords += 1;
}

// Gives back what block i holds beyond n bytes. The block must be in neither tree and already
// counted as used.
void CRemoteHeap::splitTail(int32_t i, int64_t n) {
  RemoteHeapBlock& b = mRecords[i];
  int32_t s = b.size & kSizeMask;
  if (s <= n) return;
  int32_t r = static_cast<int32_t>(s - n);
  int32_t next = b.next;
  // A free neighbour grows downwards and needs no record: cutting a 48-byte block at 1000 to 32
  // moves a free 16-byte neighbour from 1048 to 1032 and makes it 32 bytes. It is reinserted
  // because its size is its key.
  if (isFree(next)) {
    treeRemove(mFreeRoot, next);
    mRecords[next].address -= static_cast<uintptr_t>(r);
    mRecords[next].size += r;
    treeInsert(mFreeRoot, true, next);
  } else if (mSpareRecords > 0) {
    int32_t t = popSpare();
    RemoteHeapBlock& tail = mRecords[t];
    tail.address = b.address + static_cast<uintptr_t>(n);
    tail.size = r | kFreeBit;
    tail.next = next;
    tail.previous = i;
    if (next >= 0) mRecords[next].previous = t;
    b.next = t;
    treeInsert(mFreeRoot, true, t);
    mFreeBlocks += 1;
  } else {
    // No record to describe the remainder: the caller gets the whole block.
    return;
  }
  // Reached only when the remainder has found an owner. Otherwise the block keeps its full size,
  // and free later returns all of it.
  b.size = static_cast<int32_t>(n);
  mUsedBytes -= r;
  mFreeBytes += r;
}

// Returns 0 when the request cannot be met. That can happen with enough bytes free in total,
// because one block has to hold the whole rounded size.
uintptr_t CRemoteHeap::alloc(int32_t size) {
  if (!mRecords || size <= 0 || size > mSize || size > mFreeBytes || mFreeRoot == 0) return 0;
  int64_t n = roundToGranularity(size);
  int32_t i = findBestFit(n);
  if (i == 0) return 0;
  takeFromFreeTree(i);
  splitTail(i, n);
  treeInsert(mUsedRoot, false, i);
  return mRecords[i].address;
}

uintptr_t CRemoteHeap::allocAligned(int32_t size, int32_t alignment) {
  // A power of two is needed for the mask to work. It must also be a multiple of the granularity,
  // so alignment 8 is refused when the granularity is 16.
  if (!mRecords || alignment <= 0 || (alignment & (alignment - 1)) != 0 || alignment % mGranularity != 0) return 0;
  if (size <= 0 || size > mSize || size > mFreeBytes || mFreeRoot == 0) return 0;
  int64_t n = roundToGranularity(size);
  uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
  int32_t best = INT32_MAX;
  int32_t i = 0;
  alignedWalk(mFreeRoot, n, mask, best, i);
  if (i == 0) return 0;
  takeFromFreeTree(i);
  RemoteHeapBlock& b = mRecords[i];
  uintptr_t oldAddress = b.address;
  // Rounds up to the next aligned address: 0x1010 with alignment 0x40 gives 0x1040 and a lead of
  // 0x30 bytes.
  uintptr_t aligned = (oldAddress + mask) & ~mask;
  int32_t lead = static_cast<int32_t>(aligned - oldAddress);
  if (lead != 0) {
    int32_t prev = b.previous;
    if (isFree(prev)) {
      treeRemove(mFreeRoot, prev);
      mRecords[prev].size += lead;
      treeInsert(mFreeRoot, true, prev);
    } else {
      // The search made sure a spare record is left.
      int32_t l = popSpare();
      RemoteHeapBlock& gap = mRecords[l];
      gap.address = oldAddress;
      gap.size = lead | kFreeBit;
      gap.previous = prev;
      gap.next = i;
      if (prev >= 0) {
        mRecords[prev].next = l;
      } else {
        mFirstBlock = l;
      }
      b.previous = l;
      treeInsert(mFreeRoot, true, l);
      mFreeBlocks += 1;
    }
    b.address = aligned;
    b.size -= lead;
    mUsedBytes -= lead;
    mFreeBytes += lead;
  }
  // Must follow the removal of the lead, as it measures the surplus from the new start. If the
  // lead took the last spare record, the surplus may stay with the caller.
  splitTail(i, n);
  // Inserted only now because the used tree is keyed by address, which the lead may have changed.
  treeInsert(mUsedRoot, false, i);
  return aligned;
}

// Takes the exact address that was handed out. One that starts no used block, for instance a place
// inside a block, is ignored.
void CRemoteHeap::free(uintptr_t address) {
  if (!mRecords || address == 0) return;
  int32_t x = mUsedRoot;
  while (x != 0 && mRecords[x].address != address)
    x = address < mRecords[x].address ? mRecords[x].left : mRecords[x].right;
  if (x == 0) return;
  treeRemove(mUsedRoot, x);
  int32_t s = blockSize(x);
  mUsedBytes -= s;
  mUsedBlocks -= 1;
  mFreeBytes += s;
  mFreeBlocks += 1;
  int32_t next = mRecords[x].next;
  // Block x keeps its record and absorbs the next block, then the previous one, whose address it
  // takes over. Free neighbours of 50 and 30 bytes around a block of 100 leave one of 180.
  if (isFree(next)) {
    treeRemove(mFreeRoot, next);
    mRecords[x].size += blockSize(next);
    // Only after the size has been added, since releasing the record clears it.
    releaseRecord(next);
  }
  int32_t prev = mRecords[x].previous;
  if (isFree(prev)) {
    treeRemove(mFreeRoot, prev);
    mRecords[x].address = mRecords[prev].address;
    mRecords[x].size += blockSize(prev);
    releaseRecord(prev);
  }
  mRecords[x].size |= kFreeBit;
  treeInsert(mFreeRoot, true, x);
}

// ---- red-black trees ----

uintptr_t CRemoteHeap::keyOf(bool freeTree, int32_t i) const {
  // Free sizes are compared with their free flag included. Every block in that tree carries the
  // flag, so the order is still that of the sizes.
  return freeTree ? static_cast<uint32_t>(mRecords[i].size) : mRecords[i].address;
}

// x must have a right child y, which takes its place with x as left child. The subtree between
// them changes sides, so the in-order sequence stays the same.
void CRemoteHeap::rotateLeft(int32_t& root, int32_t x) {
  RemoteHeapBlock* r = mRecords;
  int32_t y = r[x].right;
  r[x].right = r[y].left;
  // The sentinel's parent is left alone here because the fix-up in treeRemove may still be relying
  // on it.
  if (r[y].left != 0) r[r[y].left].parent = x;
  r[y].parent = r[x].parent;
  if (r[x].parent == 0) {
    root = y;
  } else if (x == r[r[x].parent].left) {
    r[r[x].parent].left = y;
  } else {
    r[r[x].parent].right = y;
  }
  r[y].left = x;
  r[x].parent = y;
}

// The mirror of rotateLeft; x must have a left child.
void CRemoteHeap::rotateRight(int32_t& root, int32_t x) {
  RemoteHeapBlock* r = mRecords;
  int32_t y = r[x].left;
  r[x].left = r[y].right;
  if (r[y].right != 0) r[r[y].right].parent = x;
  r[y].parent = r[x].parent;
  if (r[x].parent == 0) {
    root = y;
  } else if (x == r[r[x].parent].right) {
    r[r[x].parent].right = y;
  } else {
    r[r[x].parent].left = y;
  }
  r[y].right = x;
  r[x].parent = y;
}

// Adds z as a red leaf and then repairs upwards. Equal keys go right, so free blocks of one size
// stay in order of insertion.
void CRemoteHeap::treeInsert(int32_t& root, bool freeTree, int32_t z) {
  RemoteHeapBlock* r = mRecords;
  uintptr_t key = keyOf(freeTree, z);
  int32_t y = 0;
  int32_t x = root;
  while (x != 0) {
    y = x;
    x = key < keyOf(freeTree, x) ? r[x].left : r[x].right;
  }
  r[z].parent = y;
  if (y == 0) {
    root = z;
  } else if (key < keyOf(freeTree, y)) {
    r[y].left = z;
  } else {
    r[y].right = z;
  }
  r[z].left = 0;
  r[z].right = 0;
  r[z].colour = kRed;
  // Two reds in a row are not allowed. The loop also ends at the root, whose parent is the black
  // sentinel.
  while (r[r[z].parent].colour == kRed) {
    int32_t p = r[z].parent;
    int32_t g = r[p].parent;
    if (p == r[g].left) {
      int32_t u = r[g].right;
      // With a red uncle, recolouring is enough here, but the grandparent turns red and may clash
      // further up, so the repair goes on from there.
      if (r[u].colour == kRed) {
        r[p].colour = kBlack;
        r[u].colour = kBlack;
        r[g].colour = kRed;
        z = g;
      } else {
        // An inner grandchild is first turned to the outside, because the single rotation at g
        // only mends a straight line.
        if (z == r[p].right) {
          z = p;
          rotateLeft(root, z);
          p = r[z].parent;
          g = r[p].parent;
        }
        r[p].colour = kBlack;
        r[g].colour = kRed;
        rotateRight(root, g);
      }
    } else {
      int32_t u = r[g].left;
      if (r[u].colour == kRed) {
        r[p].colour = kBlack;
        r[u].colour = kBlack;
        r[g].colour = kRed;
        z = g;
      } else {
        if (z == r[p].left) {
          z = p;
          rotateRight(root, z);
          p = r[z].parent;
          g = r[p].parent;
        }
        r[p].colour = kBlack;
        r[g].colour = kRed;
        rotateLeft(root, g);
      }
    }
  }
  // Recolouring may have left the root red.
  r[root].colour = kBlack;
}

void CRemoteHeap::transplant(int32_t& root, int32_t u, int32_t v) {
  RemoteHeapBlock* r = mRecords;
  int32_t p = r[u].parent;
  if (p == 0) {
    root = v;
  } else if (u == r[p].left) {
    r[p].left = v;
  } else {
    r[p].right = v;
  }
  r[v].parent = p;  // also on the sentinel, for the fix-up
}

// Removes by index, without searching for a key. Blocks are known by their record numbers, so
// nodes are relinked and their contents are never swapped.
void CRemoteHeap::treeRemove(int32_t& root, int32_t z) {
  RemoteHeapBlock* r = mRecords;
  int32_t y = z;
  uint8_t removedColour = r[y].colour;
  int32_t x;
  if (r[z].left == 0) {
    x = r[z].right;
    transplant(root, z, x);
  } else if (r[z].right == 0) {
    x = r[z].left;
    transplant(root, z, x);
  } else {
    // With two children, the smallest node on the right takes z's place and colour, so the tree
    // can only lack a black where that node came from.
    y = r[z].right;
    while (r[y].left != 0) y = r[y].left;
    removedColour = r[y].colour;
    x = r[y].right;
    if (r[y].parent == z) {
      // x may be the sentinel, whose parent is then not set; the fix-up reads it to find the way
      // up.
      r[x].parent = y;
    } else {
      transplant(root, y, x);
      r[y].right = r[z].right;
      r[r[y].right].parent = y;
    }
    transplant(root, z, y);
    r[y].left = r[z].left;
    r[r[y].left].parent = y;
    r[y].colour = r[z].colour;
  }
  if (removedColour == kBlack) {
    // Paths through x are one black short. Each round either mends this with rotations or moves
    // the shortage up to the parent.
    while (x != root && r[x].colour == kBlack) {
      int32_t p = r[x].parent;
      if (x == r[p].left) {
        int32_t w = r[p].right;
        // A red sibling is rotated up first, so that the cases below deal with a black one.
        if (r[w].colour == kRed) {
          r[w].colour = kBlack;
          r[p].colour = kRed;
          rotateLeft(root, p);
          w = r[p].right;
        }
        // Making the sibling red shortens its side by one as well, so the shortage now belongs to
        // the parent.
        if (r[r[w].left].colour == kBlack && r[r[w].right].colour == kBlack) {
          r[w].colour = kRed;
          x = p;
        } else {
          if (r[r[w].right].colour == kBlack) {
            r[r[w].left].colour = kBlack;
            r[w].colour = kRed;
            rotateRight(root, w);
            w = r[p].right;
          }
          r[w].colour = r[p].colour;
          r[p].colour = kBlack;
          r[r[w].right].colour = kBlack;
          rotateLeft(root, p);
          // The last rotation restored the balance; this ends the loop.
          x = root;
        }
      } else {
        int32_t w = r[p].left;
        if (r[w].colour == kRed) {
          r[w].colour = kBlack;
          r[p].colour = kRed;
          rotateRight(root, p);
          w = r[p].left;
        }
        if (r[r[w].right].colour == kBlack && r[r[w].left].colour == kBlack) {
          r[w].colour = kRed;
          x = p;
        } else {
          if (r[r[w].left].colour == kBlack) {
            r[r[w].right].colour = kBlack;
            r[w].colour = kRed;
            rotateLeft(root, w);
            w = r[p].left;
          }
          r[w].colour = r[p].colour;
          r[p].colour = kBlack;
          r[r[w].left].colour = kBlack;
          rotateRight(root, p);
          x = root;
        }
      }
    }
    r[x].colour = kBlack;
  }
  r[z].parent = r[z].left = r[z].right = 0;
}

// ---- checks ----

// Returns the subtree's black height, or -1 when a rule is broken. In order,
// sizes may repeat; addresses may not.
int32_t CRemoteHeap::checkSubtree(bool freeTree, int32_t node, int32_t parent, InOrderCheck& walk) const {
  if (node == 0) return 1;
  // Counting the visited nodes stops the recursion when damaged links form a loop.
  if (node < 0 || node >= mRecordCount || ++walk.count > mRecordCount) return -1;
  const RemoteHeapBlock& b = mRecords[node];
  if (b.parent != parent || b.address == kNoAddress) return -1;
  if (b.left < 0 || b.left >= mRecordCount || b.right < 0 || b.right >= mRecordCount) return -1;
  if (b.colour != kRed && b.colour != kBlack) return -1;
  if (b.colour == kRed && (mRecords[b.left].colour == kRed || mRecords[b.right].colour == kRed)) return -1;
  if (freeTree != ((b.size & kFreeBit) != 0)) return -1;
  int32_t lh = checkSubtree(freeTree, b.left, node, walk);
  if (lh < 0) return -1;
  uintptr_t key = keyOf(freeTree, node);
  if (walk.haveKey && (freeTree ? key < walk.lastKey : key <= walk.lastKey)) return -1;
  walk.haveKey = true;
  walk.lastKey = key;
  int32_t rh = checkSubtree(freeTree, b.right, node, walk);
  if (rh < 0 || lh != rh) return -1;
  // The sentinel counts as 1, so a black node with two red leaves has height 2.
  return lh + (b.colour == kBlack ? 1 : 0);
}

// Changes nothing; it walks the block list, the spare list and both trees and compares them with
// the counters.
bool CRemoteHeap::checkInvariants() const {
  if (!mRecords) {
    return mFirstBlock == -1 && mSpareList == -1 && mUsedRoot == 0 && mFreeRoot == 0 && mUsedBytes == 0 &&
           mFreeBytes == 0 && mUsedBlocks == 0 && mFreeBlocks == 0 && mSpareRecords == 0;
  }
  if (mRecords[0].colour != kBlack) return false;

  // The blocks tile the range.
  int64_t used = 0, freeBytes = 0;
  int32_t usedBlocks = 0, freeBlocks = 0, steps = 0;
  uintptr_t expected = mBase;
  int32_t prev = -1;
  for (int32_t i = mFirstBlock; i >= 0; i = mRecords[i].next) {
    // The step count ends the walk if the links run in a circle.
    if (i == 0 || i >= mRecordCount || ++steps > mRecordCount) return false;
    const RemoteHeapBlock& b = mRecords[i];
    if (b.previous != prev || b.address != expected) return false;
    int32_t s = b.size & kSizeMask;
    bool isFreeBlock = (b.size & kFreeBit) != 0;
    if (isFreeBlock) {
      // Two free blocks side by side would mean that a merge was missed.
      if (prev >= 0 && isFree(prev)) return false;
      freeBytes += s;
      ++freeBlocks;
    } else {
      // Only a free block may be empty, as when the range itself has size 0.
      if (s <= 0) return false;
      used += s;
      ++usedBlocks;
    }
    expected += static_cast<uintptr_t>(s);
    prev = i;
  }
  if (expected != mBase + static_cast<uintptr_t>(mSize)) return false;
  if (used != mUsedBytes || freeBytes != mFreeBytes || usedBlocks != mUsedBlocks || freeBlocks != mFreeBlocks)
    return false;

  int32_t spare = 0;
  for (int32_t i = mSpareList; i >= 0; i = mRecords[i].next) {
    if (i == 0 || i >= mRecordCount || ++spare > mRecordCount) return false;
    if (mRecords[i].address != kNoAddress || mRecords[i].size != 0) return false;
  }
  // Each record except the sentinel is used, free or spare.
  if (spare != mSpareRecords || mUsedBlocks + mFreeBlocks + mSpareRecords != mRecordCount - 1) return false;
  if (static_cast<int64_t>(mUsedBytes) + mFreeBytes != mSize) return false;

  for (bool freeTree : {false, true}) {
    int32_t root = freeTree ? mFreeRoot : mUsedRoot;
    if (root != 0 && mRecords[root].colour != kBlack) return false;
    InOrderCheck walk;
    if (checkSubtree(freeTree, root, 0, walk) < 0) return false;
    // Compares the tree with the counters that the list walk has confirmed, so a block missing
    // from its tree shows up here.
    if (walk.count != (freeTree ? mFreeBlocks : mUsedBlocks)) return false;
  }
  return true;
}
