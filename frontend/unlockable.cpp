// Reading "unlockable.tbl" and carrying each extra's unlocked flag in the profile.
#include "frontend/unlockable.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/archive/newmsg.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/scan.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"

namespace {

// Loading makes two passes over the stream: the parser first counts the rows, so that the entries
// fit one heap array, then rewinds and hands out one row at a time. Each row is cut into columns
// in place inside the parser's single buffer, and parseRow copies every field out before the next
// row overwrites it. Lookups afterwards scan the array, either by plain index or by position among
// the entries of one type.
constexpr const char* kSite = "unlockable";
constexpr const char* kTableName = "unlockable.tbl";
// The column order here is the order in which parseRow asks for columns; change both together.
constexpr const char* kHeader = "Type\tName\tUnlock Cost\tFilename\tPreview Texture\tTexture Coords";
// One less than the 64-byte fields, leaving room for the terminating zero.
constexpr int32_t kMaxText = 63;

// One signed decimal as "%d" reads it (leading blanks, sign, digits); false
// without a digit or for a value outside 32 bits, which the table never holds.
bool readDecimal(const char*& text, int32_t& out) {
  // Works on a copy, so the caller's position moves only on success.
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  // Refuses text such as "abc" early. A lone "-" passes here and is caught below, where strtoll
  // reports no digits.
  if (*p != '+' && *p != '-' && (*p < '0' || *p > '9')) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise look like a failure.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(p, &end, 10);
  // ERANGE covers values too big for long long; the two comparisons catch those that fit it but
  // not 32 bits, such as 3000000000.
  if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  // Left just past the last digit, which lets parseRow check for the comma between coordinates.
  text = end;
  return true;
}

// Copies a column of at most 63 characters; longer is fatal with the column's
// own message.
void copyColumn(char (&out)[64], const char* text, const char* tooLong) {
  if (std::strlen(text) > static_cast<size_t>(kMaxText)) FATAL_ERROR(kSite, tooLong, text, kMaxText);
  std::strcpy(out, text);
}

// The file name with each "%s" turned into the language code. The column is
// never handed to printf as a format: any other '%' is kept as written.
void expandFileName(char (&out)[64], const char* text) {
  // Built in a growing string so that the limit is tested on the expanded name. With the code
  // "en", "a%s_%d" becomes "aen_%d".
  std::string expanded;
  const char* code = getLanguageCode(systemLanguage());
  for (const char* p = text; *p;) {
    if (p[0] == '%' && p[1] == 's') {
      expanded += code;
      p += 2;
    } else {
      expanded += *p++;
    }
  }
  if (expanded.size() > static_cast<size_t>(kMaxText))
    FATAL_ERROR(kSite, "Unlockable filename \"%s\" too long (max is %d)\n", expanded.c_str(), kMaxText);
  std::strcpy(out, expanded.c_str());
}

void parseRow(CTDTableParser& parser, SUnlockable& entry) {
  const char* column = parser.nextColumn();
  entry.type = unlockableTypeFromName(column);
  // A missing column lands here too, because a null name also gives type -1.
  if (entry.type == -1) FATAL_ERROR(kSite, "Invalid unlockable type %s\n", column ? column : "");

  column = parser.nextColumn();
  if (!column) FATAL_ERROR(kSite, "Couldn't get unlockable name.\n");
  copyColumn(entry.name, column, "Unlockable name \"%s\" too long (max is %d)\n");
  entry.unlocked = false;

  column = parser.nextColumn();
  int32_t cost = 0;
  if (!column || !readDecimal(column, cost)) FATAL_ERROR(kSite, "Unlockable %s had invalid unlock cost", entry.name);
  entry.unlockCost = cost;
  if (cost < 0) entry.unlocked = true;
  // Cost 3299 gives bit 3299 / 100 - 1 = 31, the last one in the word; 3300 gives 32. This is only
  // logged, and the entry is kept.
  if (cost >= kUnreachableUnlockCost)
    debugPrintf("Unlockable %s has unlock cost %d, which no achievement can reach\n", entry.name, cost);

  column = parser.nextColumn();
  if (!column) FATAL_ERROR(kSite, "Couldn't get filename for unlockable %s\n", entry.name);
  if (std::strlen(column) > static_cast<size_t>(kMaxText))
    FATAL_ERROR(kSite, "Unlockable filename \"%s\" too long (max is %d)\n", column, kMaxText);
  expandFileName(entry.filename, column);

  column = parser.nextColumn();
  if (!column) FATAL_ERROR(kSite, "Couldn't get unlockable preview texture for %s\n", entry.name);
  copyColumn(entry.previewTexture, column, "Unlockable preview texture \"%s\" too long (max is %d)\n");

  column = parser.nextColumn();
  bool coords = column != nullptr;
  // Expects four numbers with commas between them. For "0,0,128,64" each read stops at a comma
  // that the next round steps over; "0,0,128" meets the terminator in the fourth round and is
  // fatal.
  for (int i = 0; coords && i < 4; ++i) {
    if (i > 0) {
      if (*column != ',') {
        coords = false;
        break;
      }
      ++column;
    }
    coords = readDecimal(column, entry.texCoords[i]);
  }
  if (!coords) FATAL_ERROR(kSite, "Coords read incorrectly for unlockable %s\n", entry.name);
}

}  // namespace

CUnlockableTable gUnlockableTable;

SUnlockable::SUnlockable()
    : name{}, unlocked(false), unlockCost(-1), type(-1), filename{}, previewTexture{}, texCoords{} {}

// ---- CTDTableParser ----

CTDTableParser::CTDTableParser() { reset(); }

// Also turns quote stripping back on. Since begin calls this, setStripQuotes(false) has to come
// after begin.
void CTDTableParser::reset() {
  mHeader[0] = '\0';
  mRowCount = 0;
  mRow[0] = '\0';
  mRowLength = 0;
  mCursor = 0;
  mRowsReturned = 0;
  mStripQuotes = true;
}

const char* CTDTableParser::begin(CInStream& in) {
  reset();
  streamReadLine(in, mHeader, sizeof mHeader);
  // Count by characters so that a last line without a line feed counts too.
  for (;;) {
    int c = in.getc();
    // No character after a line feed means no further row, so "H\na\nb" and "H\na\nb\n" both count
    // 2.
    if (c < 0) break;
    while (c >= 0 && c != '\n') c = in.getc();
    ++mRowCount;
    if (c < 0) break;
  }
  // Counting has used up the stream, so it must be one that can seek back.
  in.seek(0, 0);
  streamSkipLines(in, 1);
  return mHeader;
}

// Every row shares one buffer: pointers from earlier rows and columns show other text after the
// next call.
char* CTDTableParser::parseNextRow(CInStream& in) {
  if (mRowsReturned >= mRowCount) return nullptr;
  int32_t length = streamReadLine(in, mRow, sizeof mRow);
  if (length < 0) {
    mRow[0] = '\0';
    mRowLength = 0;
    return nullptr;
  }
  // Measured before any column is cut, because the zeros written by nextColumn would make a later
  // strlen stop short.
  mRowLength = static_cast<int32_t>(std::strlen(mRow));
  mCursor = 0;
  ++mRowsReturned;
  return mRow;
}

// An empty column between two tabs comes back as "", not null. For "a\tb" the cursor goes 0, 2, 3
// and the third call returns null. A tab at the very end adds no extra empty column.
char* CTDTableParser::nextColumn() {
  const int32_t length = mRowLength;
  if (mCursor >= length) return nullptr;
  char* start = mRow + mCursor;
  char* end = start;
  while (*end && *end != '\t') ++end;
  if (*end == '\t') {
    *end = '\0';
    mCursor = static_cast<int32_t>(end - mRow) + 1;
  } else {
    mCursor = length;
  }
  if (mStripQuotes) {
    if (*start == '"') ++start;
    // The end > start test protects a column that is a lone quote: start has already moved up to
    // end, and end[-1] would lie before it.
    if (end > start && end[-1] == '"') end[-1] = '\0';
  }
  return start;
}

// An item too long for the output is cut but still skipped whole, so the returned position is
// right. "a, b)" gives "a" and then " b)"; the second call gives "b" and null.
const char* splitListItem(const char* text, char* output, int32_t outputSize) {
  if (outputSize > 0) output[0] = '\0';
  if (!text) return nullptr;
  const char* p = text;
  int32_t kept = 0;
  while (*p && *p != ',' && *p != ')') {
    if (kept < outputSize - 1) output[kept++] = *p;
    ++p;
  }
  if (outputSize > 0) {
    output[kept] = '\0';
    trimString(output);
  }
  return *p == ',' ? p + 1 : nullptr;
}

int32_t unlockableTypeFromName(const char* text) {
  if (!text) return -1;
  // The position in this list is the type number stored in entries, so the order must not change.
  static const char* const kNames[] = {"conceptart", "wallpaper", "music", "text"};
  for (int32_t i = 0; i < 4; ++i)
    if (strcasecmp(text, kNames[i]) == 0) return i;
  return -1;
}

// ---- CUnlockableTable ----

CUnlockableTable::CUnlockableTable() : mEntries(nullptr), mCount(0) {}

CUnlockableTable::~CUnlockableTable() { clear(); }

void CUnlockableTable::load() {
  CInStreamRawFile in;
  if (!in.open(kTableName, 1)) {
    debugPrintf("Unable to open unlockable table %s.\n", kTableName);
    // The stream overload clears for itself; this path does not reach it, so old entries are
    // dropped here.
    clear();
    return;
  }
  load(in);
  in.close();
}

void CUnlockableTable::load(CInStream& in) {
  clear();
  CTDTableParser parser;
  const char* header = parser.begin(in);
  if (strcasecmp(header, kHeader) != 0) {
    debugPrintf("Invalid unlockable table.  Header out of sync.\n");
    return;
  }
  int32_t count = parser.rowCount();
  if (count <= 0) return;
  void* block = heapAlloc(sizeof(SUnlockable) * static_cast<size_t>(count));
  if (!block) FATAL_ERROR(kSite, "Out of memory.");
  mEntries = static_cast<SUnlockable*>(block);
  // The block is raw memory, so each entry is constructed in place. Entries own nothing, which is
  // why clear can free the block without running destructors.
  for (int32_t i = 0; i < count; ++i) new (&mEntries[i]) SUnlockable();
  mCount = count;
  int32_t done = 0;
  while (done < count && parser.parseNextRow(in)) parseRow(parser, mEntries[done++]);
  // Only rows that were read are entries; the count was taken from the same
  // stream, so this only matters for a stream that failed part-way.
  mCount = done;
}

// Pointers handed out by getEntry point into this array and are dead after a clear or a new load.
void CUnlockableTable::clear() {
  heapFree(mEntries);
  mEntries = nullptr;
  mCount = 0;
}

void CUnlockableTable::resetUnlocks() {
  for (int32_t i = 0; i < mCount; ++i) mEntries[i].unlocked = mEntries[i].unlockCost < 0;
}

int32_t CUnlockableTable::countEntries(int32_t type) const {
  if (type == -1) return mCount;
  int32_t n = 0;
  for (int32_t i = 0; i < mCount; ++i)
    if (mEntries[i].type == type) ++n;
  return n;
}

SUnlockable* CUnlockableTable::getEntry(int32_t index, int32_t type) {
  // This bound also suits a typed lookup, as no type can have more entries than the table.
  if (index < 0 || index >= mCount) return nullptr;
  if (type == -1) return &mEntries[index];
  int32_t seen = 0;
  for (int32_t i = 0; i < mCount; ++i) {
    if (mEntries[i].type != type) continue;
    // With types 0, 2, 0, 2, asking for index 1 of type 2 skips entry 1 (seen 0) and returns entry
    // 3 (seen 1).
    if (seen++ == index) return &mEntries[i];
  }
  return nullptr;
}
