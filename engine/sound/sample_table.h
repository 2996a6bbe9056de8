// The sample table: every sample the program can play, read from the sample
// lists in "sound", sorted by name without regard to case, with the limiter
// section of the main list. Later lists add rows and override rows of the
// same name.
#pragma once
#include <cstdint>

#include "engine/base/text/trstring.h"
#include "engine/sound/sample_info.h"
#include "engine/sound/sfx.h"

constexpr int kSampleTableVersion = 10;
constexpr int kSampleTableLimiters = 255;

// Row flags.
constexpr uint16_t kRowRateMask = 0x3;
constexpr uint16_t kRowTypeMask = 0x1C;
constexpr uint16_t kRowBitsMask = 0x60;
constexpr uint16_t kRowStereo = 0x80;
constexpr uint16_t kRowCacheShift = 8;
constexpr uint16_t kRowPriorityShift = 10;
constexpr uint16_t kRowExtraFlag = 0x8000;

// The data offset field keeps 16 bits; this value stands for "not yet read".
constexpr uint16_t kRowNoDataOffset = 0xFFFF;

struct CSampleTableEntry {
  const char* name;  // into the table's name pool
  int32_t length;
  int32_t loopStart;
  uint16_t dataOffset;
  uint16_t volMinDist;
  uint16_t volMaxDist;
  uint16_t flags;
  uint16_t weight;
  float volume;
  String nextSample;
  uint16_t limiter;

  void fromSampleInfo(const CSampleInfo& info);
  void toSampleInfo(CSampleInfo& out) const;
};

class CSampleTable {
 public:
  CSampleTable();
  ~CSampleTable();
  CSampleTable(const CSampleTable&) = delete;
  CSampleTable& operator=(const CSampleTable&) = delete;

  void load(const char* name);
  void clear();
  int getSampleIndex(const char* name) const;
  bool getSampleInfo(const char* name, CSampleInfo& out) const;
  bool getSampleInfoAt(int index, CSampleInfo& out) const;
  const char* getName(int index) const;
  // Weighted random choice among the rows matching the pattern; out receives
  // the name (empty when none), outSize bytes at most.
  bool find(const char* pattern, char* out, int outSize = kSampleNameSize) const;
  int findAll(const char* pattern, const char** out, int maximum) const;
  static void reportNotFound(const char* name);

  int getCount() const { return count; }
  int getLimiterCount() const { return limiterCount; }
  SfxLimiter& getLimiter(int index) { return limiters[index]; }
  const SfxLimiter& getLimiter(int index) const { return limiters[index]; }
  const CSampleTableEntry& row(int index) const { return rows[index]; }

  // The same as load, over an open stream that can seek back to its start;
  // name decides whether the limiter section is read.
  void loadFromStream(const char* name, CInStream& stream);

 private:
  // One pass over the list; false when the load ends with it.
  bool readPass(int pass, const char* name, CInStream& stream, int& newCount, int& poolBytes);
  void readLimiters(const char* name, CInStream& stream);
  // Bisection over the rows; found tells whether the name is there, the
  // result is its index or where it would be inserted.
  int search(const char* name, bool& found) const;
  void grow(int newRows, int poolBytes, const char* file);
  void insertRow(int at, const CSampleInfo& info, const char* file);
  void releaseRows();
  // Where the walk of find and findAll starts, or -1.
  int findStart(const char* namePart, int prefixLength) const;

  int count;
  CSampleTableEntry* rows;
  int capacity;
  char* namePool;
  int poolSize;
  int used;
  int limiterCount;
  SfxLimiter limiters[kSampleTableLimiters];
};
