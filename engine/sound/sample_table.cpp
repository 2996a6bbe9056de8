// Reading the sample lists into the sorted sample table and its limiter section.
#include "engine/sound/sample_table.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/base/core/random.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/scan.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sound.h"

namespace {

// Turns text sample lists into an array of packed rows sorted by case-folded name, and answers
// look-ups by name, index or wildcard. A load reads its list twice through readPass: the first
// pass counts new names and their bytes so that grow can size the row array and name pool, and the
// second fills them through insertRow. CSampleInfo is the wide form used while reading and handed
// to callers, and fromSampleInfo and toSampleInfo convert between it and the row. Row names point
// into the shared pool, so whatever reallocates the pool must move them too. The wildcard look-ups
// rely on the same sort order as the bisection.
constexpr const char* kSite = "engine/sound/sample_table";
constexpr const char* kMainList = "sampleList.txt";

// Case-folded order of the rows.
int compareNames(const char* a, const char* b) {
  // Both strings end the walk at the terminator: if ca is 0 and cb is not, the difference is
  // negative, so "gun" sorts before "gun2". The unsigned char casts keep bytes above 127 in the
  // range tolower accepts.
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Compares at most n characters, so 0 means equal prefixes and not equal names: "gun_a" and
// "gun_b" tie for n = 4. It must fold case just as compareNames does, or the prefix bisection
// would disagree with the order of the rows.
int compareNamesN(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

// The result is an index into kRates of toSampleInfo, so the two lists must change together. An
// unlisted rate is reported and comes back out as 11025.
uint16_t rateBits(const CSampleInfo& info) {
  switch (info.rate) {
    case 11025: return 0;
    case 22050: return 1;
    case 44100: return 2;
    case 48000: return 3;
    default:
      debugPrintf("CSampleTableEntry::fromSampleInfo - invalid hz value: %d, sample: '%s'\n", info.rate, info.name);
      return 0;
  }
}

uint16_t typeBits(const CSampleInfo& info) {
  // Indexed by SampleType, the values already shifted into kRowTypeMask. kTypes in toSampleInfo is
  // the inverse: MP3 is type 2, stored as 0x10, and 0x10 >> 2 = 4 selects kSampleTypeMp3 there.
  static const uint16_t kBits[] = {0, 0x0, 0x10, 0x4, 0x14, 0x8, 0xC, 0x1C};
  if (info.type >= 1 && info.type <= 7) return kBits[info.type];
  debugPrintf("CSampleTableEntry::fromSampleInfo - unknown sample type: %d, sample: '%s'\n", info.type, info.name);
  return 0;
}

// Only 16, 8 and 4 bits have a code. Any other width is reported and stored as 8 bits, so the row
// does not return the number it was given.
uint16_t bitsBits(const CSampleInfo& info) {
  switch (info.bits) {
    case 16: return 0;
    case 8: return 0x20;
    case 4: return 0x40;
    default:
      debugPrintf("CSampleTableEntry::fromSampleInfo - bad number of bits: %d, sample: '%s'\n", info.bits, info.name);
      return 0x20;
  }
}

uint16_t channelBits(const CSampleInfo& info) {
  if (info.channels == 2) return kRowStereo;
  if (info.channels != 1)
    debugPrintf("CSampleTableEntry::fromSampleInfo - invalid number of channels: %d, sample: '%s'\n", info.channels,
                info.name);
  return 0;
}

uint16_t cacheBits(const CSampleInfo& info) {
  // The range check keeps the method within its two bits, 8 and 9; a 4 shifted by 8 would set bit
  // 10, the lowest priority bit.
  if (info.cacheMethod >= 0 && info.cacheMethod <= 3) return static_cast<uint16_t>(info.cacheMethod << kRowCacheShift);
  debugPrintf("CSampleTableEntry::fromSampleInfo - invalid cache control method: %d, sample: '%s'\n", info.cacheMethod,
              info.name);
  return 0;
}

// The distance fields keep the integer part in 16 bits; larger distances stay
// at the largest rather than wrapping to a small one.
uint16_t distanceField(float d) {
  // Written as a negated comparison so that NaN, which fails every ordering test, ends here as 0
  // and never reaches the integer cast.
  if (!(d > 0.0f)) return 0;
  if (d >= 65535.0f) return 65535;
  // The cast drops the fraction: 12.9 is kept as 12.
  return static_cast<uint16_t>(d);
}

// A null text becomes an empty string, and snprintf cuts long text so that the result is always
// terminated for a size above 0.
void copyText(char* out, const char* text, size_t size) { std::snprintf(out, size, "%s", text ? text : ""); }

}  // namespace

// ---- rows ----

void CSampleTableEntry::fromSampleInfo(const CSampleInfo& info) {
  length = info.length;
  loopStart = info.loopStart;
  volume = info.volume;
  limiter = info.limiter;
  weight = static_cast<uint16_t>(info.weight);
  if (info.nextSample[0]) nextSample = info.nextSample;
  // The cast turns -1 into 65535, which is kRowNoDataOffset, so "not yet read" needs no branch
  // here; toSampleInfo maps it back to -1.
  dataOffset = static_cast<uint16_t>(info.dataOffset);
  volMinDist = distanceField(info.volMinDist);
  volMaxDist = distanceField(info.volMaxDist);
  // Five bits of priority: a larger value would spill into the extra flag.
  int priority = info.streamPriority < 0 ? 0 : (info.streamPriority > 31 ? 31 : info.streamPriority);
  // The flag word is built in a local from disjoint fields: rate in bits 0-1, type 2-4, sample
  // width 5-6, stereo 7, cache method 8-9, priority 10-14 and the extra flag in 15. Priority 31
  // gives 0x7C00, just below the extra flag.
  uint16_t f = static_cast<uint16_t>(priority << kRowPriorityShift);
  f |= rateBits(info);
  f |= typeBits(info);
  f |= bitsBits(info);
  f |= channelBits(info);
  f |= cacheBits(info);
  if (info.extraFlag) f |= kRowExtraFlag;
  flags = f;
}

// Unpacks a row into the wide form. Values come back as the row could hold them: distances as
// whole numbers, the extra flag as 0 or 1.
void CSampleTableEntry::toSampleInfo(CSampleInfo& out) const {
  static const int kRates[] = {11025, 22050, 44100, 48000};
  static const int kTypes[] = {kSampleTypePcm, kSampleTypeYamahaAdpcm, kSampleTypeXboxAdpcm, kSampleTypeGamecubeAdpcm,
                               kSampleTypeMp3, kSampleTypeVag,         kSampleTypeNone,      kSampleTypeOggVorbis};
  copyText(out.name, name, sizeof out.name);
  out.length = length;
  out.dataOffset = dataOffset == kRowNoDataOffset ? -1 : dataOffset;
  out.volume = volume;
  copyText(out.nextSample, nextSample.c_str(), sizeof out.nextSample);
  out.volMinDist = static_cast<float>(volMinDist);
  out.volMaxDist = static_cast<float>(volMaxDist);
  out.limiter = limiter;
  out.streamPriority = (flags >> kRowPriorityShift) & 0x1F;
  out.weight = weight;
  out.rate = kRates[flags & kRowRateMask];
  // Shifting by 2 gives an index from 0 to 7, so the table needs all eight entries; index 6 is a
  // code typeBits does not produce.
  out.type = kTypes[(flags & kRowTypeMask) >> 2];
  switch (flags & kRowBitsMask) {
    case 0x20: out.bits = 8; break;
    case 0x40: out.bits = 4; break;
    default: out.bits = 16; break;
  }
  out.channels = (flags & kRowStereo) ? 2 : 1;
  out.cacheMethod = (flags >> kRowCacheShift) & 0x3;
  out.extraFlag = (flags & kRowExtraFlag) ? 1 : 0;
  // The row stores no loop points, so one is made up at the end of the sample.
  out.loopPointCount = 1;
  out.loopPoints[0] = length;
  out.loopStart = loopStart;
}

// ---- the table ----

CSampleTable::CSampleTable()
    : count(0), rows(nullptr), capacity(0), namePool(nullptr), poolSize(0), used(0), limiterCount(0) {
  for (SfxLimiter& l : limiters) l.reset();
}

CSampleTable::~CSampleTable() { releaseRows(); }

void CSampleTable::releaseRows() {
  // Runs over capacity, not count, because grow constructs every slot, including those no sample
  // has filled yet. The destructors are called by hand since the block is raw heap memory and each
  // row owns a String.
  for (int i = 0; i < capacity; ++i) rows[i].~CSampleTableEntry();
  heapFree(rows);
  heapFree(namePool);
  rows = nullptr;
  namePool = nullptr;
  capacity = poolSize = 0;
}

// Empties the table for a fresh set of lists. Pointers got from getName, findAll or row are dead
// afterwards, as the rows and the pool are freed.
void CSampleTable::clear() {
  gSound->getSampleCache().reset();
  releaseRows();
  count = 0;
  used = 0;
  limiterCount = 0;
  std::memset(limiters, 0, sizeof limiters);
}

// Needs the rows strictly ordered by compareNames. When the name is absent, low ends on the first
// row that sorts after it, which is where insertRow must put it; in an empty table that is 0.
int CSampleTable::search(const char* name, bool& found) const {
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = compareNames(name, rows[mid].name);
    if (c == 0) {
      found = true;
      return mid;
    }
    if (c < 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  found = false;
  return low;
}

// An index holds only until the next load, since inserting a row shifts those after it. A dot in
// the name is only reported; the search still runs with the name as given.
int CSampleTable::getSampleIndex(const char* name) const {
  if (!name) return -1;
  if (std::strchr(name, '.'))
    debugPrintf("CSampleTable::getSampleIndex - samples should not have extensions in their name: '%s'\n", name);
  bool found;
  int i = search(name, found);
  return found ? i : -1;
}

bool CSampleTable::getSampleInfo(const char* name, CSampleInfo& out) const {
  // A missing or null name gives index -1, which getSampleInfoAt refuses, leaving out untouched.
  return getSampleInfoAt(getSampleIndex(name), out);
}

bool CSampleTable::getSampleInfoAt(int index, CSampleInfo& out) const {
  if (index < 0 || index >= count) return false;
  rows[index].toSampleInfo(out);
  return true;
}

const char* CSampleTable::getName(int index) const { return index >= 0 && index < count ? rows[index].name : ""; }

void CSampleTable::reportNotFound(const char* name) { debugPrintf("'%s' not found in the sample table\n", name); }

// Reallocates both arrays with room for exactly the measured rows and name bytes. The new blocks
// are filled before the old ones are released, since rows and names are copied from them.
void CSampleTable::grow(int newRows, int poolBytes, const char* file) {
  int newCapacity = count + newRows;
  auto* newRowsBlock = static_cast<CSampleTableEntry*>(heapAlloc(sizeof(CSampleTableEntry) * newCapacity));
  char* newPool = static_cast<char*>(heapAlloc(static_cast<size_t>(used) + poolBytes));
  if (!newRowsBlock || !newPool) FATAL_ERROR(kSite, "CSampleTable::load - out of memory, file: '%s'", file);
  // The heap block is raw memory; each row must be constructed before the assignments below,
  // because assigning to a String that was never constructed is undefined.
  for (int i = 0; i < newCapacity; ++i) new (&newRowsBlock[i]) CSampleTableEntry{};
  if (used) std::memcpy(newPool, namePool, static_cast<size_t>(used));
  for (int i = 0; i < count; ++i) {
    newRowsBlock[i] = rows[i];
    // The assignment above copied a pointer into the old pool. Its offset there stays valid in the
    // new pool, as the used bytes were copied unchanged: a name at offset 40 is again at offset
    // 40.
    newRowsBlock[i].name = newPool + (rows[i].name - namePool);
  }
  int keptUsed = used;
  // This clears capacity and poolSize and both pointers, so the new values can be set only after
  // it.
  releaseRows();
  rows = newRowsBlock;
  capacity = newCapacity;
  namePool = newPool;
  poolSize = keptUsed + poolBytes;
  used = keptUsed;
}

// Puts a new name at the index search returned, which keeps the order. Names are appended to the
// pool in reading order; only the rows are sorted.
void CSampleTable::insertRow(int at, const CSampleInfo& info, const char* file) {
  int nameBytes = static_cast<int>(std::strlen(info.name)) + 1;
  // The first pass sized both arrays for this list; a list that changed
  // between the passes is no longer the one that was measured.
  if (count >= capacity || used + nameBytes > poolSize)
    FATAL_ERROR(kSite, "CSampleTable::load - file '%s' is corrupt", file);
  // Moves from the top down so that no row is overwritten before it has been copied. With count 5
  // and at 2, rows 4, 3 and 2 move to 5, 4 and 3.
  for (int i = count; i > at; --i) rows[i] = rows[i - 1];
  // The slot still holds the row that moved up. fromSampleInfo leaves nextSample alone when the
  // new one is empty, so without this reset the neighbour's next sample would stay here.
  rows[at] = CSampleTableEntry{};
  rows[at].fromSampleInfo(info);
  std::memcpy(namePool + used, info.name, static_cast<size_t>(nameBytes));
  rows[at].name = namePool + used;
  used += nameBytes;
  ++count;
}

// Both passes run the same parsing and checks, so that they accept the same records and the
// measured sizes fit. A false result covers a refused list as well as a completed second pass.
bool CSampleTable::readPass(int pass, const char* name, CInStream& s, int& newCount, int& poolBytes) {
  int version = 0;
  if (streamScanf(s, "%d\n", &version) != 1) FATAL_ERROR(kSite, "CSampleTable::load - file '%s' is corrupt", name);
  if (version != kSampleTableVersion) {
    debugPrintf("CSampleTable::load - file '%s' has bad version: %d, current version: %d\n", name, version,
                kSampleTableVersion);
    return false;
  }
  int records = 0;
  if (streamScanf(s, "%d\n", &records) != 1) FATAL_ERROR(kSite, "CSampleTable::load - file '%s' is corrupt", name);
  newCount = 0;
  if (records < 1) {
    debugPrintf("Loaded sample table '%s': %d samples\n", name, 0);
    return false;
  }
  if (pass == 0) poolBytes = 0;

  for (int r = 0; r < records; ++r) {
    CSampleInfo info;
    // Each record starts from reset values, so nothing carries over from the one before.
    info.reset();
    int ignored = 0;
    char word[kSampleNameSize] = "";
    // A record is a quoted name, twelve integers, three floats, a next sample word and a limiter.
    // The width 63 leaves one byte of the 64 for the terminator. The tenth integer is read only to
    // keep the columns aligned and is then dropped.
    if (streamScanf(s, "\"%63[^\"]\"\n", info.name) != 1 ||
        streamScanf(s, "%d , %d , %d , %d , %d , %d , %d , %d, %d, %d, %d, %d\n", &info.type, &info.bits,
                    &info.channels, &info.rate, &info.length, &info.loopStart, &info.cacheMethod, &info.dataOffset,
                    &info.streamPriority, &ignored, &info.extraFlag, &info.weight) != 12 ||
        streamScanf(s, "%f, %f, %f\n", &info.volMinDist, &info.volMaxDist, &info.volume) != 3 ||
        streamScanf(s, "%63s\n", word) != 1 || streamScanf(s, "%hu\n", &info.limiter) != 1)
      FATAL_ERROR(kSite, "CSampleTable::load - file '%s' is corrupt", name);
    // The word None in any case means no next sample, so the field stays as reset left it.
    if (strcasecmp(word, "None") != 0) copyText(info.nextSample, word, sizeof info.nextSample);
    // Streamed samples from a list enter the table as kCacheHuge, so no row loaded here carries
    // kCacheStream.
    if (info.cacheMethod == kCacheStream) info.cacheMethod = kCacheHuge;

    // The negated comparisons also refuse NaN. A refused record is only skipped; the rest of the
    // list is still read.
    if (!(info.volMinDist > 0.0f) || !(info.volMaxDist > info.volMinDist)) {
      debugPrintf("CSampleTable::load - sample '%s' has invalid min/max distances %g/%g\n", info.name,
                  static_cast<double>(info.volMinDist), static_cast<double>(info.volMaxDist));
      continue;
    }
    // The row keeps one stereo bit; a frame size computed from a wild count
    // would overflow before any other check could refuse the row.
    if (info.channels < 1 || info.channels > 2 || info.bits < 1 || info.bits > 32) {
      debugPrintf("CSampleTable::load - sample '%s' has %d channels of %d bits, which the table cannot hold\n",
                  info.name, info.channels, info.bits);
      continue;
    }
    int32_t spp, bpp;
    info.getPacketSize(spp, bpp);
    // A length must fill whole packets: with packets of 28 samples, 100 leaves a remainder of 16
    // and is refused, while 112 is exactly four.
    if (info.length % spp != 0) {
      debugPrintf("CSampleTable::load - sample '%s' has length %d, which is not a multiple of packet size %d\n",
                  info.name, info.length, spp);
      continue;
    }
    // The row keeps 16 bits of offset, and 65535 stands for "not yet read".
    if (info.dataOffset < -1 || info.dataOffset >= kRowNoDataOffset) {
      debugPrintf("CSampleTable::load - sample '%s' has data offset %d, which does not fit the table\n", info.name,
                  info.dataOffset);
      continue;
    }

    bool found;
    int at = search(info.name, found);
    if (found) {
      // An override rewrites the fields in place; name, position and pool are unchanged, so it
      // needs no space. In the second pass this also handles a name repeated within one list,
      // where the last record wins.
      if (pass == 1) rows[at].fromSampleInfo(info);
      continue;
    }
    // The first pass inserts nothing, so a new name listed twice is counted twice. The measure is
    // therefore an upper bound, and a spare row and some pool bytes may remain.
    ++newCount;
    if (pass == 0) {
      poolBytes += static_cast<int>(std::strlen(info.name)) + 1;
    } else {
      insertRow(at, info, name);
    }
  }

  if (pass == 0) {
    if (newCount == 0) {
      debugPrintf("Loaded sample table '%s': %d samples\n", name, 0);
      return false;
    }
    grow(newCount, poolBytes, name);
    return true;
  }
  // The limiter section follows the last record, so it can be read only now that the records have
  // been consumed.
  if (strcasecmp(name, kMainList) == 0) readLimiters(name, s);
  debugPrintf("Loaded sample table '%s': %d samples\n", name, newCount);
  return false;
}

void CSampleTable::readLimiters(const char* name, CInStream& s) {
  int n = 0;
  streamSkipLines(s, 1);
  // More limiters than the table holds, or a negative count, is no limiter
  // section this table can take.
  if (streamScanf(s, "%d\n", &n) != 1 || n < 0 || n > kSampleTableLimiters)
    FATAL_ERROR(kSite, "CSampleTable::load - could not load sfx limiters, file: '%s'", name);
  streamSkipLines(s, 1);
  for (int k = 0; k < n; ++k) {
    int type = 0;
    int limit = 0;
    if (streamScanf(s, "%d, %d\n", &type, &limit) != 2)
      FATAL_ERROR(kSite, "CSampleTable::load - could not load sfx limiters, file: '%s'", name);
    limiters[k].setType(type);
    limiters[k].setCount(limit);
  }
  // Set after the loop, once every pair has been read.
  limiterCount = n;
}

// Opens the file anew for each pass, which brings the second pass back to the start. If the first
// open fails, the table is left as it was.
void CSampleTable::load(const char* name) {
  int newCount = 0;
  int poolBytes = 0;
  for (int pass = 0; pass < 2; ++pass) {
    CInStreamRawFile stream;
    if (!stream.open("sound", name, 0)) {
      debugPrintf("CSampleTable::load - can't open sample table file '%s'\n", name);
      return;
    }
    bool more = readPass(pass, name, stream, newCount, poolBytes);
    stream.close();
    if (!more) return;
  }
}

void CSampleTable::loadFromStream(const char* name, CInStream& stream) {
  int newCount = 0;
  int poolBytes = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // Does the work of the reopening in load: each pass must start at the version line.
    if (stream.seek(0, 0) != 1) {
      debugPrintf("CSampleTable::load - can't open sample table file '%s'\n", name);
      return;
    }
    if (!readPass(pass, name, stream, newCount, poolBytes)) return;
  }
}

// ---- look-ups by pattern ----

int CSampleTable::findStart(const char* namePart, int prefixLength) const {
  int low = 0;
  int high = count - 1;
  while (low < high) {
    int mid = (low + high) / 2;
    if (compareNamesN(namePart, rows[mid].name, prefixLength) <= 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return low < count ? (low < 0 ? 0 : low) : -1;
}

namespace {

// The name part of a pattern and the length before its first wildcard; false
// (with the leading-wildcard line where it applies) when nothing can match.
bool splitPattern(const char* pattern, char (&namePart)[kPathPart], int& prefixLength, const char* caller) {
  namePart[0] = '\0';
  if (!pattern) return false;
  splitPath(pattern, nullptr, nullptr, namePart, nullptr);
  if (!namePart[0]) return false;
  // Counts the characters before the first wildcard, or the whole name if there is none:
  // "step_?a*" gives 5. A prefix of 0 would give the bisection nothing to compare.
  prefixLength = static_cast<int>(std::strcspn(namePart, "?*"));
  if (prefixLength == 0) {
    debugPrintf("%s - a sample name wildcard can't begin with a wildcard: '%s'\n", caller, pattern);
    return false;
  }
  return true;
}

}  // namespace

// Chooses in one walk without collecting the matches: each match replaces the earlier choice with
// probability weight / sum so far. With weights 1 and 3 and even draws from 0 to 1, the second
// replaces the first 3 times in 4, leaving the first its 1/4. A null out still gets the answer
// whether there is a choice.
bool CSampleTable::find(const char* pattern, char* out, int outSize) const {
  if (out && outSize > 0) out[0] = '\0';
  char namePart[kPathPart];
  int prefixLength = 0;
  if (!splitPattern(pattern, namePart, prefixLength, "CSampleTable::find")) return false;
  int start = findStart(namePart, prefixLength);
  if (start < 0) return false;
  int sum = 0;
  for (int i = start; i < count; ++i) {
    // Rows sharing a prefix are adjacent, so the first one past it ends the walk. Lower rows are
    // not a reason to stop, as findStart may begin one row early.
    if (compareNamesN(rows[i].name, namePart, prefixLength) > 0) break;
    if (!matchWildcard(namePart, rows[i].name, false)) continue;
    sum += rows[i].weight;
    float draw = randomUnit();
    // Testing sum first avoids 0 / 0 while only rows of weight 0 have matched. Such rows are never
    // chosen, and if all matches have weight 0 the result is false.
    if (sum > 0 && draw < static_cast<float>(rows[i].weight) / static_cast<float>(sum) && out && outSize > 0)
      copyText(out, rows[i].name, static_cast<size_t>(outSize));
  }
  return sum > 0;
}

// Lists matches in table order whatever their weight, so it can return rows that find would not
// choose. The pointers lead into the name pool and last only until a load grows the table or clear
// frees it.
int CSampleTable::findAll(const char* pattern, const char** out, int maximum) const {
  if (maximum <= 0 || !out) return 0;
  char namePart[kPathPart];
  int prefixLength = 0;
  if (!splitPattern(pattern, namePart, prefixLength, "CSampleTable::find")) return 0;
  int start = findStart(namePart, prefixLength);
  if (start < 0) return 0;
  int found = 0;
  for (int i = start; i < count && found < maximum; ++i) {
    if (compareNamesN(rows[i].name, namePart, prefixLength) > 0) break;
    if (matchWildcard(namePart, rows[i].name, false)) out[found++] = rows[i].name;
  }
  return found;
}
