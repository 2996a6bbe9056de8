// A growable list of owned texts, with sorted insertion, searches and
// tab-separated fields.
#pragma once
#include <cstddef>
#include <cstdint>

class CInStream;

class CStrList {
 public:
  CStrList();
  CStrList(const CStrList& other);
  CStrList& operator=(const CStrList& other);
  virtual ~CStrList();
  virtual void clear();
  virtual void sort(int32_t first, int32_t last);
  virtual void swap(int32_t i, int32_t j);

  int32_t count() const { return mCount; }
  int32_t capacity() const { return mCapacity; }

  int32_t add(const char* text);
  int32_t addf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void insert(int32_t index, const char* text);
  void allocate(int32_t n);
  void addList(const CStrList& other);
  void insertList(int32_t index, const CStrList& other);
  void remove(int32_t index);
  void remove(int32_t first, int32_t last);
  void sortAll();
  const char* get(int32_t index) const { return mArray[index]; }
  void set(int32_t index, const char* text);
  int32_t indexOf(const char* text) const;
  int32_t findSorted(const char* text) const;
  int32_t binarySearch(const char* text, int32_t low, int32_t high) const;
  int32_t insertSorted(const char* text, bool unique);
  void removeDuplicates(bool sorted);
  // Field `field` of entry `index` (TAB separated), at most outSize - 1
  // characters; the empty text when the entry has fewer fields.
  void getField(char* out, size_t outSize, int32_t index, int32_t field) const;
  // Field 0 is compared on at most its first 207 characters.
  int32_t indexOfField(const char* text) const;
  // Lines of at most 254 characters (the rest of a line is dropped); the count
  // added, or -1 on a read error (lines added before it stay).
  int32_t readLines(CInStream& stream);

 private:
  int32_t mCount;
  int32_t mCapacity;
  char** mArray;
};
