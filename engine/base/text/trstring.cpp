// String: the engine's text values over their own heap blocks or shared reference-counted texts.
#include "engine/base/text/trstring.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/base/core/remheap.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace {
// Keeps a string as one pointer and reads its storage kind from the address: inside gRegion it is
// a counted text that several strings may share, elsewhere a block with one owner. Assign and
// append branch on the receiver's present kind and then go to the dynamic or the heap slot
// functions. Texts are replaced rather than edited, apart from one same-length case, so holders of
// a shared text don't see each other's changes. The string heap starts itself on the first
// allocation, and running out of it is a fatal error.
constexpr const char* kSite = "engine/base/trstring";
constexpr int32_t kRegionSize = 4096;
constexpr int32_t kFormatBuffer = 4096;

// The first 4 bytes hold the heap storage's empty text; the rest is managed.
alignas(16) char gRegion[kRegionSize];
// Separate from the heap's empty text so that an emptied dynamic string still shows, by its
// address, that its next text belongs in the ordinary heap.
char gDynamicEmpty[1] = {0};
bool gHeapReady = false;

// Built on the first call, so strings constructed during static initialisation can already use it.
CRemoteHeap& heap() {
  static CRemoteHeap instance;
  return instance;
}

// The count lies in the 4 bytes before the characters. Only valid for the start of a non-empty
// text in gRegion: the empty text there has no count.
int32_t* countOf(const char* text) { return reinterpret_cast<int32_t*>(const_cast<char*>(text) - 4); }

bool isEmptyText(const char* text) { return text == gDynamicEmpty || text == gRegion; }

// Joins two pieces into a new text with count 1. Lengths are passed in, so a piece may be a slice
// with no NUL at its end, and a piece of length 0 may be null.
char* newHeapCopy(const char* a, size_t na, const char* b, size_t nb) {
  char* text = FastString::allocHeap(static_cast<int32_t>(na + nb));
  if (na) std::memcpy(text, a, na);
  if (nb) std::memcpy(text + na, b, nb);
  text[na + nb] = '\0';
  return text;
}
}  // namespace

// ---- String ----

String::String() : mText(gDynamicEmpty) {}
String::String(HeapTag) : mText(gRegion) {}

// The slot must hold a valid text before the call, because the assignment releases what it finds
// there.
String::String(const String& other) : mText(gRegion) { heapAssignString(mText, other.mText); }

String::~String() { clear(); }

bool String::inStringHeap(const char* text) { return text >= gRegion && text < gRegion + kRegionSize; }
char* String::dynamicEmpty() { return gDynamicEmpty; }
char* String::heapEmpty() { return gRegion; }

int32_t String::length() const { return static_cast<int32_t>(std::strlen(mText)); }

// The length excludes the NUL, so 5 asks for 6 bytes. A negative length takes the same fatal path
// as a failed allocation.
char* String::allocDynamic(int32_t length) {
  void* block = length >= 0 ? heapAlloc(static_cast<size_t>(length) + 1) : nullptr;
  if (!block) FATAL_ERROR(kSite, "String::allocDynamic - out of memory for %d bytes", length + 1);
  return static_cast<char*>(block);
}

void String::freeText(const char* text) {
  if (!text || isEmptyText(text)) return;
  if (inStringHeap(text))
    FastString::releaseRef(text);
  else
    heapFree(const_cast<char*>(text));
}

// Emptying keeps the storage kind: a heap slot goes back to gRegion, a dynamic one to
// gDynamicEmpty.
void String::clearSlot(char*& slot) {
  if (isEmptyText(slot)) return;
  bool heapText = inStringHeap(slot);
  freeText(slot);
  slot = heapText ? gRegion : gDynamicEmpty;
}

void String::clear() { clearSlot(mText); }

void String::assign(const char* text) {
  if (isHeapText())
    heapAssignText(mText, text);
  else
    assignDynamic(text);
}

// The receiver's kind decides, not the source's: a dynamic string copies even a heap text, while a
// heap string shares it.
void String::assign(const String& other) {
  if (isHeapText())
    heapAssignString(mText, other.mText);
  else
    assignDynamic(other.mText);
}

void String::append(const char* text) {
  if (isHeapText())
    heapAppendText(mText, text);
  else
    appendDynamic(text);
}

// Leaves a dynamic block even in a string that held a heap text; only empty or null input keeps
// the old kind, through clear().
void String::assignDynamic(const char* text) {
  if (!text || !*text) {
    clear();
    return;
  }
  if (text == mText) return;
  size_t n = std::strlen(text);
  // A private block of the same length is overwritten in place: "abc" over "xyz" moves 4 bytes and
  // allocates nothing. Shared heap texts are excluded, as other strings may be reading them.
  if (!isEmptyText(mText) && !isHeapText() && std::strlen(mText) == n) {
    std::memmove(mText, text, n + 1);
    return;
  }
  char* block = allocDynamic(static_cast<int32_t>(n));
  std::memcpy(block, text, n + 1);
  freeText(mText);
  mText = block;
}

void String::appendDynamic(const char* text) {
  if (!text || !*text) return;
  if (empty()) {
    assignDynamic(text);
    return;
  }
  size_t a = std::strlen(mText), b = std::strlen(text);
  // Both parts are copied before the old block is freed, so a string may be appended to itself.
  char* block = allocDynamic(static_cast<int32_t>(a + b));
  std::memcpy(block, mText, a);
  std::memcpy(block + a, text, b + 1);
  freeText(mText);
  mText = block;
}

bool String::equals(const char* text) const { return mText == text || (text && strcasecmp(mText, text) == 0); }

void String::sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsprintf(format, args);
  va_end(args);
}

void String::vsprintf(const char* format, va_list args) {
  char buffer[kFormatBuffer];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  // The result is the length wanted, without the NUL: 4095 just fits, 4096 is fatal. A negative
  // result, a formatting error, gives an empty string.
  if (n >= kFormatBuffer) FATAL_ERROR(kSite, "FastString::vsprintf - string buffer overrun");
  if (n < 0) buffer[0] = '\0';
  assign(buffer);
}

// ---- FastString ----

FastString::FastString() : String(HeapTag{}) {}
FastString::FastString(const char* text) : String(HeapTag{}) { assignText(text); }
FastString::FastString(const String& other) : String(HeapTag{}) { assignString(other); }
FastString::FastString(const FastString& other) : String(HeapTag{}) { assignString(other); }
FastString::FastString(FormatTag, const char* format, ...) : String(HeapTag{}) {
  va_list args;
  va_start(args, format);
  vsprintf(format, args);
  va_end(args);
}

void FastString::initHeap() {
  if (gHeapReady) return;
  heap().init(reinterpret_cast<uintptr_t>(gRegion + 4), kRegionSize - 4, 4, 2048);
  gHeapReady = true;
}

char* FastString::allocHeap(int32_t length) {
  initHeap();
  // The 5 extra bytes are the 4-byte count and the NUL, so "abc" takes 8. Checking the length
  // first also keeps the addition from overflowing.
  uintptr_t block = length >= 0 && length < kRegionSize ? heap().alloc(length + 5) : 0;
  if (!block) FATAL_ERROR(kSite, "String heap full");
  *reinterpret_cast<int32_t*>(block) = 1;
  return reinterpret_cast<char*>(block + 4);
}

void FastString::addRef(const char* text) {
  if (text == gRegion || !inStringHeap(text)) return;
  ++*countOf(text);
}

void FastString::releaseRef(const char* text) {
  if (text == gRegion || !inStringHeap(text)) return;
  int32_t* count = countOf(text);
  if (*count > 1) {
    --*count;
    return;
  }
  // The last holder frees from the count's address, which is where the allocation began, not from
  // the characters.
  heap().free(reinterpret_cast<uintptr_t>(count));
}

int32_t FastString::refCount(const char* text) {
  if (!text || text == gRegion || !inStringHeap(text)) return 0;
  return *countOf(text);
}

int32_t FastString::heapBytesUsed() { return gHeapReady ? heap().usedBytes() : 0; }

void FastString::shutdownHeapForTests() {
  heap().shutdown();
  gHeapReady = false;
}

void String::heapAssignText(char*& slot, const char* text) {
  if (!text || !*text) {
    clearSlot(slot);
    return;
  }
  if (text == slot) return;
  // Copied before the old text goes: the text may lie inside it.
  char* copy = newHeapCopy(text, std::strlen(text), nullptr, 0);
  freeText(slot);
  slot = copy;
}

// A text in the string heap must be passed by its start, since addRef changes the 4 bytes before
// it. Null and dynamic texts go to heapAssignText, which clears or copies.
void String::heapAssignString(char*& slot, const char* text) {
  if (!inStringHeap(text)) {
    heapAssignText(slot, text);
    return;
  }
  if (text == slot) return;
  FastString::addRef(text);
  freeText(slot);
  slot = const_cast<char*>(text);
}

void String::heapAppendText(char*& slot, const char* text) {
  if (!text || !*text) return;
  if (slot[0] == '\0') {
    heapAssignText(slot, text);
    return;
  }
  // Always builds a new text, so other strings that share the old one keep their contents.
  char* joined = newHeapCopy(slot, std::strlen(slot), text, std::strlen(text));
  freeText(slot);
  slot = joined;
}

void FastString::assignText(const char* text) { heapAssignText(mText, text); }
void FastString::assignString(const String& other) { heapAssignString(mText, other.c_str()); }
void FastString::appendText(const char* text) { heapAppendText(mText, text); }

FastString FastString::concat(const String& string, const char* text) {
  if (!text || !*text) return FastString(string);
  FastString result;
  if (string.empty()) {
    result.assignText(text);
    return result;
  }
  // A fresh result holds the uncounted empty text, so its pointer can be overwritten without a
  // release.
  result.mText = newHeapCopy(string.c_str(), std::strlen(string.c_str()), text, std::strlen(text));
  return result;
}

FastString FastString::concat(const char* text, const String& string) {
  if (!text || !*text) return FastString(string);
  FastString result;
  if (string.empty()) {
    result.assignText(text);
    return result;
  }
  result.mText = newHeapCopy(text, std::strlen(text), string.c_str(), std::strlen(string.c_str()));
  return result;
}

FastString FastString::substring(const String& string, int32_t start, int32_t count) {
  FastString result;
  int64_t length = string.length();
  // Worked in 64 bits so that start + count can't overflow. On "hello", start 3 and count 10 are
  // cut to 2, giving "lo"; a start past the end makes n negative and gives an empty string. A
  // negative start becomes 0 without shortening the count.
  int64_t from = start < 0 ? 0 : start;
  int64_t n = count;
  if (from + n > length) n = length - from;
  if (n <= 0) return result;
  result.mText = newHeapCopy(string.c_str() + from, static_cast<size_t>(n), nullptr, 0);
  return result;
}
