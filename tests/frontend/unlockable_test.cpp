// Tests of the unlockables table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/filelookup.h"
#include "engine/platform/runtime.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "handheld/utility/sysparam.h"
#include "tests/frontend/fixture.h"

namespace fe {
namespace {

using Unlockables = FrontEndTest;
using mkdisc::UnlockableRow;

// Tables built as text start with this line, and the writer's expected output is compared against
// it too. The line feed ends the header, so a row can be appended directly.
const std::string kHeader = std::string(mkdisc::kUnlockableHeader) + "\n";

TEST_F(Unlockables, ParserCountsRowsAsLinesAfterTheHeader) {
  struct Case {
    const char* text;
    int rows;
  } cases[] = {
      {"", 0},
      {"head", 0},
      {"head\n", 0},
      {"head\na\n", 1},
      {"head\na\nb", 2},   // a last line without a line feed counts
      {"head\na\n\n", 2},  // so does an empty line
      {"head\r\na\r\nb\r\n", 2},
  };
  // Each text is checked twice: by the count begin() leaves in the parser, and by how many rows
  // parseNextRow() then hands out. The two must agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CInStreamMemory in(c.text, static_cast<int32_t>(std::strlen(c.text)));
    CTDTableParser parser;
    const char* header = parser.begin(in);
    EXPECT_EQ(parser.rowCount(), c.rows);
    // The empty text has no header to compare. The carriage return case also expects plain "head",
    // so the line ending must be fully removed.
    if (std::strncmp(c.text, "head", 4) == 0) {
      EXPECT_STREQ(header, "head");
    }
    int returned = 0;
    while (parser.parseNextRow(in)) ++returned;
    EXPECT_EQ(returned, c.rows);
  }
}

TEST_F(Unlockables, ColumnsSplitAtTabsAndLoseTheirQuotes) {
  // Quotes do not protect a tab: "open<tab>close" in quotes gives two columns, each losing the one
  // quote it holds. With the empty column and the lone quote at the end, the row has six columns.
  std::string text = "h\n\"word\"\tplain\t\"open\tclose\"\t\t\"\n";
  CInStreamMemory in(text.data(), static_cast<int32_t>(text.size()));
  CTDTableParser parser;
  parser.begin(in);
  ASSERT_NE(parser.parseNextRow(in), nullptr);
  const char* expected[] = {"word", "plain", "open", "close", "", ""};
  for (const char* want : expected) {
    const char* column = parser.nextColumn();
    ASSERT_NE(column, nullptr) << want;
    EXPECT_STREQ(column, want);
  }
  // Null marks the end of the row, which keeps it distinct from an empty column, returned as "".
  EXPECT_EQ(parser.nextColumn(), nullptr);

  // The first stream has been read, so the same parser begins again on a new stream over the same
  // bytes. Stripping is turned off before the row is parsed, and the first column then keeps its
  // quotes.
  CInStreamMemory again(text.data(), static_cast<int32_t>(text.size()));
  parser.begin(again);
  parser.setStripQuotes(false);
  parser.parseNextRow(again);
  EXPECT_STREQ(parser.nextColumn(), "\"word\"");
}

TEST_F(Unlockables, RowsBecomeEntries) {
  loadTable({
      {"Music", "Theme", 100, "theme_%s.at3", "prev_theme", {1, 2, 3, 4}},
      {"conceptart", "Sketch", -5, "sketch.tex", "prev_sketch", {0, 0, 64, 64}},
      {"WALLPAPER", "Desk", 0, "desk.tex", "prev_desk", {-1, -2, -3, -4}},
      {"text", "Credits", 250, "credits_%s.txt", "prev_text", {5, 6, 7, 8}},
      {"music", "Boss", 3200, "boss.at3", "prev_boss", {9, 9, 9, 9}},
  });
  // A type of -1 counts and indexes entries of every type, in table order.
  ASSERT_EQ(gUnlockableTable.countEntries(-1), 5);
  SUnlockable* theme = gUnlockableTable.getEntry(0, -1);
  EXPECT_STREQ(theme->name, "Theme");
  EXPECT_EQ(theme->type, 2);
  EXPECT_EQ(theme->unlockCost, 100);
  EXPECT_FALSE(theme->unlocked);
  EXPECT_STREQ(theme->filename, "theme_EN.at3");
  EXPECT_STREQ(theme->previewTexture, "prev_theme");
  EXPECT_EQ(theme->texCoords[0], 1);
  EXPECT_EQ(theme->texCoords[3], 4);
  EXPECT_STREQ(gUnlockableTable.getEntry(3, -1)->filename, "credits_EN.txt");
  EXPECT_EQ(gUnlockableTable.getEntry(2, -1)->texCoords[2], -3);

  // A negative cost is unlocked from the start and stays so across a reset;
  // a cost of 0 stays locked.
  EXPECT_TRUE(gUnlockableTable.getEntry(1, -1)->unlocked);
  EXPECT_FALSE(gUnlockableTable.getEntry(2, -1)->unlocked);
  // Unlocked by hand so that the reset has something to clear; without this the last check would
  // pass even if the reset did nothing.
  gUnlockableTable.getEntry(2, -1)->unlocked = true;
  gUnlockableTable.resetUnlocks();
  EXPECT_TRUE(gUnlockableTable.getEntry(1, -1)->unlocked);
  EXPECT_FALSE(gUnlockableTable.getEntry(2, -1)->unlocked);

  // "Music" and "music" are both type 2, so the letter case of the type column does not matter.
  EXPECT_EQ(gUnlockableTable.countEntries(2), 2);
  EXPECT_EQ(gUnlockableTable.countEntries(1), 1);
  // With a type given, the index runs over that type's entries alone: Boss is fifth in the table
  // but has index 1 among the music.
  EXPECT_STREQ(gUnlockableTable.getEntry(1, 2)->name, "Boss");
  // One past the last music entry, one past the whole table, and a negative index all give null.
  EXPECT_EQ(gUnlockableTable.getEntry(2, 2), nullptr);
  EXPECT_EQ(gUnlockableTable.getEntry(5, -1), nullptr);
  EXPECT_EQ(gUnlockableTable.getEntry(-1, -1), nullptr);
}

TEST_F(Unlockables, OnlyTheLiteralPercentSIsReplaced) {
  // The column is data, not a format: "%d", "%n" and a lone '%' stay as written.
  loadTable({{"text", "Odd", 0, "a%s_%d_%n_%%s_%", "p", {}}});
  // "%%s" is no escape: its first '%' stays and the "%s" after it becomes EN, giving "%EN". Both
  // places are replaced, not just the first.
  EXPECT_STREQ(gUnlockableTable.getEntry(0, -1)->filename, "aEN_%d_%n_%EN_%");

  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  resetPlatformRunState();
  loadTable({{"text", "Credits", 0, "credits_%s.txt", "p", {}}});
  EXPECT_STREQ(gUnlockableTable.getEntry(0, -1)->filename, "credits_JA.txt");
  // English is put back because other tests here expect EN in their file names.
  hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
  resetPlatformRunState();
}

TEST_F(Unlockables, HeaderIsComparedWithoutLetterCase) {
  std::string row = "music\tTheme\t100\tf\tp\t1,2,3,4\n";
  std::string lower = kHeader;
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  loadTable(lower + row);
  EXPECT_EQ(gUnlockableTable.countEntries(-1), 1);

  gLog.clear();
  // This header lacks the last column, while the row is the one accepted above, so the header
  // alone causes the refusal. The count falls from 1 to 0, so a refused table does not leave the
  // earlier entries in place, and the error is logged, not thrown.
  loadTable("Type\tName\tUnlock Cost\tFilename\tPreview Texture\n" + row);
  EXPECT_EQ(gUnlockableTable.countEntries(-1), 0);
  EXPECT_TRUE(logged("Invalid unlockable table.  Header out of sync."));
}

TEST_F(Unlockables, CostsPastTheAchievementBitsAreLogged) {
  // The two costs sit on either side of the limit: 3299 passes silently and 3300 is logged. Both
  // rows are still loaded.
  loadTable({{"music", "Far", 3300, "f", "p", {}}, {"music", "Near", 3299, "f", "p", {}}});
  EXPECT_EQ(gUnlockableTable.countEntries(-1), 2);
  EXPECT_TRUE(logged("Unlockable Far has unlock cost 3300, which no achievement can reach"));
  EXPECT_FALSE(logged("Unlockable Near"));
}

TEST_F(Unlockables, MalformedRowsAreFatal) {
  // One character more than the 63 that the messages give as the maximum.
  const std::string longText(64, 'x');
  struct Case {
    std::string row;
    std::string message;
  } cases[] = {
      {"", "Invalid unlockable type "},  // a blank line at the table's end
      {"poster\tA\t1\tf\tp\t1,2,3,4", "Invalid unlockable type poster"},
      {"music", "Couldn't get unlockable name."},
      {"music\t" + longText + "\t1\tf\tp\t1,2,3,4", "Unlockable name \"" + longText + "\" too long (max is 63)"},
      {"music\tA", "Unlockable A had invalid unlock cost"},
      {"music\tA\tcheap\tf\tp\t1,2,3,4", "Unlockable A had invalid unlock cost"},
      {"music\tA\t99999999999\tf\tp\t1,2,3,4", "Unlockable A had invalid unlock cost"},
      {"music\tA\t1", "Couldn't get filename for unlockable A"},
      {"music\tA\t1\t" + longText + "\tp\t1,2,3,4", "Unlockable filename \"" + longText + "\" too long (max is 63)"},
      {"music\tA\t1\tf", "Couldn't get unlockable preview texture for A"},
      {"music\tA\t1\tf\t" + longText + "\t1,2,3,4",
       "Unlockable preview texture \"" + longText + "\" too long (max is 63)"},
      {"music\tA\t1\tf\tp", "Coords read incorrectly for unlockable A"},
      {"music\tA\t1\tf\tp\t1,2,3", "Coords read incorrectly for unlockable A"},
      {"music\tA\t1\tf\tp\t1;2;3;4", "Coords read incorrectly for unlockable A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // A valid row comes first, so the fault is met partway through a table. With an empty row the
    // text ends in two line feeds, and the blank line is parsed as a row with an empty type.
    std::string text = kHeader + "music\tGood\t1\tf\tp\t1,2,3,4\n" + c.row + "\n";
    try {
      loadTable(text);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      // Searching backwards from position 0 can match only there, so this tests that the message
      // begins with the expected text; anything after it is ignored.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST_F(Unlockables, TypeNames) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"conceptart", 0}, {"WallPaper", 1}, {"Music", 2}, {"TEXT", 3}, {"texts", -1}, {"", -1}, {nullptr, -1}};
  // "texts" gives -1, so a name must match whole, not just begin with a known one. A null name is
  // printed as "null" because it cannot be streamed as a string.
  for (const Case& c : cases) EXPECT_EQ(unlockableTypeFromName(c.name), c.type) << (c.name ? c.name : "null");
}

TEST_F(Unlockables, SplitListItem) {
  char item[8];
  // Blanks around an item are dropped. A non-null result is where the next call continues; null
  // means this was the last item, which the closing bracket ends without becoming part of it.
  const char* next = splitListItem("  one , two)", item, sizeof item);
  EXPECT_STREQ(item, "one");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(splitListItem(next, item, sizeof item), nullptr);
  EXPECT_STREQ(item, "two");
  // An item longer than the output is cut, never written past it.
  EXPECT_EQ(splitListItem("abcdefghijkl", item, sizeof item), nullptr);
  EXPECT_STREQ(item, "abcdefg");
  // A null list still writes the output, so the caller finds an empty item and not the previous
  // one.
  EXPECT_EQ(splitListItem(nullptr, item, sizeof item), nullptr);
  EXPECT_STREQ(item, "");
}

TEST_F(Unlockables, WriterRefusesWhatTheReaderCannotReadBack) {
  UnlockableRow good{"music", "A", 1, "f", "p", {}};
  // The unchanged row must be accepted, or the refusals below would prove nothing about the one
  // field each of them changes.
  EXPECT_NO_THROW(mkdisc::writeUnlockableTable({good}));
  auto with = [&](auto change) {
    UnlockableRow row = good;
    change(row);
    return std::vector<UnlockableRow>{row};
  };
  EXPECT_THROW(mkdisc::writeUnlockableTable(with([](UnlockableRow& r) { r.type = "poster"; })), std::invalid_argument);
  EXPECT_THROW(mkdisc::writeUnlockableTable(with([](UnlockableRow& r) { r.name = ""; })), std::invalid_argument);
  EXPECT_THROW(mkdisc::writeUnlockableTable(with([](UnlockableRow& r) { r.name = std::string(64, 'n'); })),
               std::invalid_argument);
  // A tab inside a field would be read back as a column break and shift the columns after it.
  EXPECT_THROW(mkdisc::writeUnlockableTable(with([](UnlockableRow& r) { r.fileName = "a\tb"; })),
               std::invalid_argument);
  // The parser strips quotes, so this name would come back as "q".
  EXPECT_THROW(mkdisc::writeUnlockableTable(with([](UnlockableRow& r) { r.previewTexture = "\"q"; })),
               std::invalid_argument);
  // Unset coordinates are written as zeros. The text ends with a single line feed, since a further
  // empty line would count as a row and be fatal to the reader.
  EXPECT_EQ(mkdisc::writeUnlockableTable({good}), kHeader + "music\tA\t1\tf\tp\t0,0,0,0\n");
}

// The game main's load: through the file lookup, on a handheld thread.
TEST_F(Unlockables, LoadsTheDiscTable) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folders.
  fs::path base = fs::temp_directory_path() / ("kz6-frontend-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::path usrdir = base / "disc/PSP_GAME/USRDIR";
  fs::create_directories(usrdir);
  hh::io::setDiscRoot((base / "disc").string());
  hh::io::setMemoryStickRoot((base / "ms0").string());
  resetFileLookup();

  // Starts at a value no successful load gives, so a session that ends early fails the check on
  // the count.
  int entries = -1;
  bool missingLogged = false;
  hh::kernel::Config config;
  config.maxVirtualMicros = 20'000'000;
  config.maxSwitches = 100000;
  int status = hh::kernel::run(config, [&] {
    initStreams();
    // The table does not exist yet: this load must log the problem and return, so that the session
    // can go on to the second load.
    gUnlockableTable.load();
    missingLogged = logged("Unable to open unlockable table unlockable.tbl.");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next load opens it. Its name is in capitals while the loader asks for "unlockable.tbl".
    std::ofstream(usrdir / "UNLOCKABLE.TBL", std::ios::binary)
        << mkdisc::writeUnlockableTable({{"music", "A", 100, "a", "p", {}}, {"text", "B", -1, "b", "p", {}}});
    gUnlockableTable.load();
    entries = gUnlockableTable.countEntries(-1);
    shutdownStreams();
  });
  fs::remove_all(base);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(missingLogged);
  EXPECT_EQ(entries, 2);
}

}  // namespace
}  // namespace fe
