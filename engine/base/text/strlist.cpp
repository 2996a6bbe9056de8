// CStrList: the growable list of owned texts, its sorted insertion, searches and fields.
#include "engine/base/text/strlist.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace {
// Stores private heap copies of texts in an array of pointers that grows on demand. Every new
// entry goes through insert, whether it comes from add, insertSorted, insertList or an assignment,
// so copying and growth live in one place. Comparisons ignore case, and the binary searches work
// only while the entries are in the order that sort and insertSorted produce. Bad indices in the
// modifying methods and failed allocations go to FATAL_ERROR, and the code after those checks
// relies on it not returning.
constexpr const char* kSite = "engine/base/strlist";
constexpr size_t kFieldLimit = 207;

// A null text becomes an empty one, so no entry is ever null and the comparisons can skip that
// test.
char* copyText(const char* text, const char* failure) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(heapAlloc(n + 1));
  if (!copy) FATAL_ERROR(kSite, "%s", failure);
  std::memcpy(copy, text, n + 1);
  return copy;
}

// qsort passes pointers to the array slots, hence the extra dereference. The order must stay the
// same as in binarySearch and insertSorted.
int compareEntries(const void* a, const void* b) {
  return strcasecmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// Field 0 of a text, cut at 207 characters.
void firstField(const char* text, char* out) {
  // out needs room for kFieldLimit + 1 characters.
  size_t n = 0;
  while (text[n] && text[n] != '\t' && n < kFieldLimit) {
    out[n] = text[n];
    ++n;
  }
  out[n] = '\0';
}
}  // namespace

CStrList::CStrList() : mCount(0), mCapacity(0), mArray(nullptr) {}

// The members must be set first, because the assignment calls clear, which frees whatever they
// hold.
CStrList::CStrList(const CStrList& other) : mCount(0), mCapacity(0), mArray(nullptr) { *this = other; }

CStrList& CStrList::operator=(const CStrList& other) {
  // Without this test, clear would free the very entries about to be copied.
  if (&other == this) return *this;
  clear();
  if (other.mCount > 0) {
    allocate(other.mCount);
    for (int32_t i = 0; i < other.mCount; ++i) add(other.mArray[i]);
  }
  return *this;
}

CStrList::~CStrList() {
  for (int32_t i = 0; i < mCount; ++i) heapFree(mArray[i]);
  heapFree(mArray);
}

// Also gives up the array, so the capacity drops to 0 and pointers obtained from get become
// invalid.
void CStrList::clear() {
  for (int32_t i = 0; i < mCount; ++i) heapFree(mArray[i]);
  heapFree(mArray);
  mArray = nullptr;
  mCount = 0;
  mCapacity = 0;
}

int32_t CStrList::add(const char* text) {
  int32_t index = mCount;
  insert(index, text);
  return index;
}

// The formatted text may have at most 1023 characters; a longer one is fatal, not cut. A
// formatting error adds an empty entry.
int32_t CStrList::addf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n >= static_cast<int>(sizeof buffer)) FATAL_ERROR(kSite, "CStrList::addf - too long!");
  if (n < 0) buffer[0] = '\0';
  return add(buffer);
}

// An index equal to the count appends.
void CStrList::insert(int32_t index, const char* text) {
  if (index < 0 || index > mCount) FATAL_ERROR(kSite, "CStrList::insert - invalid index");
  int32_t newCount = mCount + 1;
  // The 20 spare slots save a reallocation on each insertion: an empty list grows to 21 slots, and
  // the 22nd entry takes it to 42.
  if (mCapacity < newCount) allocate(newCount + 20);
  char* copy = copyText(text, "CStrList::insert - out of memory");
  std::memmove(mArray + index + 1, mArray + index, sizeof(char*) * (mCount - index));
  mArray[index] = copy;
  mCount = newCount;
}

// Makes room for at least n entries and never reduces the capacity. n must be positive, even for
// an empty list.
void CStrList::allocate(int32_t n) {
  if (n < mCount) FATAL_ERROR(kSite, "CStrList::allocate - Can't shrink list!");
  if (n <= 0) FATAL_ERROR(kSite, "CStrList::allocate - invalid count: %d", n);
  if (n <= mCapacity) return;
  auto** grown = static_cast<char**>(heapAlloc(sizeof(char*) * static_cast<size_t>(n)));
  if (!grown) FATAL_ERROR(kSite, "CStrList::insert - out of memory");
  // Only the pointers move, so texts obtained from get, or passed to insert from this same list,
  // stay valid while the array grows.
  if (mCount) std::memcpy(grown, mArray, sizeof(char*) * mCount);
  heapFree(mArray);
  mArray = grown;
  mCapacity = n;
}

void CStrList::addList(const CStrList& other) { insertList(mCount, other); }

void CStrList::insertList(int32_t index, const CStrList& other) {
  // Leaving early also keeps allocate from being called with 0 when both lists are empty.
  if (other.mCount == 0) return;
  // Inserting a list into itself would shift and lengthen the source during the loop, so a copy is
  // read instead.
  if (&other == this) {
    CStrList copy(other);
    insertList(index, copy);
    return;
  }
  allocate(mCount + other.mCount);
  for (int32_t i = 0; i < other.mCount; ++i) insert(index + i, other.mArray[i]);
}

void CStrList::remove(int32_t index) { remove(index, index); }

// Both ends are included. With 5 entries, remove(1, 2) frees two, moves the last 2 pointers down
// and leaves 3. The capacity stays.
void CStrList::remove(int32_t first, int32_t last) {
  if (first < 0 || first > last || last >= mCount) FATAL_ERROR(kSite, "CStrList::remove - invalid range");
  for (int32_t i = first; i <= last; ++i) heapFree(mArray[i]);
  std::memmove(mArray + first, mArray + last + 1, sizeof(char*) * (mCount - last - 1));
  mCount -= last - first + 1;
}

void CStrList::sortAll() { sort(0, mCount - 1); }

void CStrList::sort(int32_t first, int32_t last) {
  // Comes before the range check so that sortAll on an empty list, which passes 0 and -1, is a
  // no-op.
  if (first >= last) return;
  if (first < 0 || last >= mCount) FATAL_ERROR(kSite, "CStrList::sort - invalid range!");
  std::qsort(mArray + first, static_cast<size_t>(last - first + 1), sizeof(char*), compareEntries);
}

void CStrList::set(int32_t index, const char* text) {
  if (index < 0 || index >= mCount) FATAL_ERROR(kSite, "CStrList::set - invalid index");
  // The new copy is made before the old entry goes: the text may lie inside it.
  char* copy = copyText(text, "CStrList::set - out of memory!");
  heapFree(mArray[index]);
  mArray[index] = copy;
}

void CStrList::swap(int32_t i, int32_t j) {
  if (i < 0 || j < 0 || i >= mCount || j >= mCount) FATAL_ERROR(kSite, "CStrList::swap - invalid indices");
  if (i == j) return;
  char* t = mArray[i];
  mArray[i] = mArray[j];
  mArray[j] = t;
}

int32_t CStrList::indexOf(const char* text) const {
  if (!text) return -1;
  for (int32_t i = 0; i < mCount; ++i)
    if (strcasecmp(text, mArray[i]) == 0) return i;
  return -1;
}

int32_t CStrList::findSorted(const char* text) const { return binarySearch(text, 0, mCount - 1); }

// Both bounds are included and clamped to the list. That range must already be sorted without
// regard to case. Among equal entries any one may be returned, not necessarily the first.
int32_t CStrList::binarySearch(const char* text, int32_t low, int32_t high) const {
  if (mCount == 0 || !text) return -1;
  if (low < 0) low = 0;
  if (high >= mCount) high = mCount - 1;
  while (high >= low) {
    int32_t mid = low + (high - low) / 2;
    int c = strcasecmp(text, mArray[mid]);
    if (c == 0) return mid;
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

// Returns the index of the new entry or, with unique, of the equal one already there. In a, c, e
// the text "d" stops at index 2 and goes before e.
int32_t CStrList::insertSorted(const char* text, bool unique) {
  if (!text) text = "";
  int32_t low = 0, high = mCount - 1;
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    int c = strcasecmp(text, mArray[mid]);
    if (c == 0) {
      if (unique) return mid;
      low = mid;
      break;
    }
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  // The loop can stop with the entry at low not yet compared, so this last comparison decides
  // between before, after and already present. An empty list skips it and inserts at 0.
  if (low < mCount) {
    int c = strcasecmp(text, mArray[low]);
    if (c == 0 && unique) return low;
    if (c > 0) ++low;
  }
  insert(low, text);
  return low;
}

void CStrList::removeDuplicates(bool sorted) {
  // Running from the end means a removal shifts only entries already visited. The earliest copy
  // survives when unsorted: a, B, A becomes a, B.
  for (int32_t c = mCount - 1; c >= 1; --c) {
    int32_t d = sorted ? binarySearch(mArray[c], 0, c - 1) : indexOf(mArray[c]);
    if (d >= 0 && d < c) remove(c);
  }
}

void CStrList::getField(char* out, size_t outSize, int32_t index, int32_t field) const {
  if (!out || outSize == 0) return;
  if (index < 0 || index >= mCount) {
    out[0] = '\0';
    return;
  }
  const char* p = mArray[index];
  // Steps over one tab per field and stops at the end of the text, where a missing field is copied
  // as empty.
  for (int32_t f = 0; f < field && *p; ++f) {
    while (*p && *p != '\t') ++p;
    if (*p == '\t') ++p;
  }
  copyTabField(p, out, outSize);
}

// Only the part of text before its first tab is compared, so "Key\t1" finds an entry "key\t2".
int32_t CStrList::indexOfField(const char* text) const {
  if (!text) return -1;
  char wanted[kFieldLimit + 1];
  char entry[kFieldLimit + 1];
  firstField(text, wanted);
  for (int32_t i = 0; i < mCount; ++i) {
    firstField(mArray[i], entry);
    if (strcasecmp(wanted, entry) == 0) return i;
  }
  return -1;
}
