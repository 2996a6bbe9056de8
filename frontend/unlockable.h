// The compilation's extras and their unlock costs, read from the tab-separated
// table "unlockable.tbl". The program never shows them: it carries each
// extra's unlocked flag in the profile text and unlocks the achievement-bound
// ones when an achievement word changes.
#pragma once
#include <cstdint>

class CInStream;

// An unlock cost from which on the achievement bit (cost / 100 - 1) lies past
// the 32 bits of an achievement word: such an extra never unlocks by
// achievement.
constexpr int32_t kUnreachableUnlockCost = 3300;

struct SUnlockable {
  char name[64];
  bool unlocked;
  // Below 0: unlocked from the start; 0 to 99: only a saved flag unlocks it;
  // 100 and above: achievement bit (cost / 100 - 1) in all seven title words.
  int32_t unlockCost;
  int32_t type;  // 0 conceptart, 1 wallpaper, 2 music, 3 text; -1 unparsed
  char filename[64];
  char previewTexture[64];
  int32_t texCoords[4];

  SUnlockable();
};

// Reader of tab-delimited tables: a header line, then one row per line.
class CTDTableParser {
 public:
  CTDTableParser();
  void reset();
  // Reads the header, counts the rows that follow (an empty line and a last
  // line without a line feed count) and stands at the first row.
  const char* begin(CInStream& in);
  // The next row, or null once the counted rows are done or the stream ends.
  char* parseNextRow(CInStream& in);
  // The next column of the current row (the tab becomes its terminator), or
  // null at the row's end.
  char* nextColumn();

  int32_t rowCount() const { return mRowCount; }
  const char* header() const { return mHeader; }
  void setStripQuotes(bool on) { mStripQuotes = on; }

 private:
  char mHeader[1024];
  int32_t mRowCount;
  char mRow[1024];
  // Columns already returned end in a zero, so the row's length is kept.
  int32_t mRowLength;
  int32_t mCursor;
  int32_t mRowsReturned;
  bool mStripQuotes;
};

// One item of a comma list ending at ")" into output (at most outputSize - 1
// characters, trimmed); the position after the comma, or null when the item
// ended the list.
const char* splitListItem(const char* text, char* output, int32_t outputSize);

// "conceptart", "wallpaper", "music", "text" in any letter case: 0 to 3; else -1.
int32_t unlockableTypeFromName(const char* text);

class CUnlockableTable {
 public:
  CUnlockableTable();
  ~CUnlockableTable();
  CUnlockableTable(const CUnlockableTable&) = delete;
  CUnlockableTable& operator=(const CUnlockableTable&) = delete;

  // Reads "unlockable.tbl" through the file lookup. A missing file or a wrong
  // header logs and leaves the table empty; a malformed row is fatal.
  void load();
  // The same from an open stream (the table is cleared first).
  void load(CInStream& in);
  void clear();
  // Every entry back to its initial state: unlocked exactly when its cost is
  // negative.
  void resetUnlocks();
  // type -1: all entries.
  int32_t countEntries(int32_t type) const;
  // type -1: entry index; otherwise the index-th entry of that type; null
  // when there is none.
  SUnlockable* getEntry(int32_t index, int32_t type);

 private:
  SUnlockable* mEntries;
  int32_t mCount;
};

extern CUnlockableTable gUnlockableTable;
