// The engine's text values. A String holds one text pointer; the text is either
// a block of the ordinary heap of its own (dynamic) or a reference-counted text
// in the 4,092-byte string heap (heap), told apart by its address. A FastString
// is a String made in the string heap; its copies share one text.
#pragma once
#include <cstdarg>
#include <cstdint>

class CInStream;
class COutStream;

class String {
 public:
  String();
  // Copies are heap strings that share a heap source's text.
  String(const String& other);
  ~String();
  String& operator=(const String& other) {
    assign(other);
    return *this;
  }
  String& operator=(const char* text) {
    assign(text);
    return *this;
  }

  const char* c_str() const { return mText; }
  int32_t length() const;
  bool empty() const { return mText[0] == '\0'; }
  bool isHeapText() const { return inStringHeap(mText); }

  void clear();
  void assign(const char* text);
  void assign(const String& other);
  void append(const char* text);
  // A binary field: the text, a NUL, then zero padding (fieldSize > 0: exactly
  // that many bytes; 0: none; < 0: up to a multiple of -fieldSize).
  int readBinary(CInStream& stream, int32_t fieldSize);
  void writeBinary(COutStream& stream, int32_t fieldSize) const;
  bool equals(const char* text) const;
  void sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void vsprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Dynamic storage.
  static char* allocDynamic(int32_t length);
  static void freeText(const char* text);
  void assignDynamic(const char* text);
  void appendDynamic(const char* text);

  static bool inStringHeap(const char* text);
  static char* dynamicEmpty();
  static char* heapEmpty();

 protected:
  struct HeapTag {};
  explicit String(HeapTag);
  // Heap-storage operations on a text slot, shared by String and FastString.
  static void heapAssignText(char*& slot, const char* text);
  static void heapAssignString(char*& slot, const char* otherText);
  static void heapAppendText(char*& slot, const char* text);
  static void clearSlot(char*& slot);
  static int heapReadBinary(char*& slot, CInStream& stream, int32_t fieldSize);
  char* mText;
};

class FastString : public String {
 public:
  struct FormatTag {};
  static constexpr FormatTag kFormat{};

  FastString();
  FastString(const char* text);  // NOLINT: implicit like a text value
  FastString(const String& other);
  FastString(const FastString& other);
  FastString(FormatTag, const char* format, ...) __attribute__((format(printf, 3, 4)));
  FastString& operator=(const FastString& other) {
    assign(other);
    return *this;
  }
  FastString& operator=(const char* text) {
    assign(text);
    return *this;
  }

  // Heap storage.
  static char* allocHeap(int32_t length);
  static void initHeap();
  static void addRef(const char* text);
  static void releaseRef(const char* text);
  // The reference count of a heap text (0 for either empty text and dynamic texts).
  static int32_t refCount(const char* text);
  // Bytes of the string heap in use (tests and reports).
  static int32_t heapBytesUsed();
  // Gives the string heap's records back to the engine heap, so that a test
  // can make the engine heap anew; the next heap text starts the string heap
  // again. No heap text may be alive.
  static void shutdownHeapForTests();

  void assignText(const char* text);
  void assignString(const String& other);
  void appendText(const char* text);
  static FastString concat(const String& string, const char* text);
  static FastString concat(const char* text, const String& string);
  static FastString substring(const String& string, int32_t start, int32_t count);
  // Reads a binary field; a stream that ends before the NUL leaves what was
  // read and gives 0.
  int readBinary(CInStream& stream, int32_t fieldSize);
};
