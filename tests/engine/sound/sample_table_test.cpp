// Tests of the sample table and its lists.
#include "engine/sound/sample_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/base/core/random.h"
#include "engine/base/stream/instream.h"
#include "engine/platform/filelookup.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/helpers.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/samplelist.h"

namespace {

using mkdisc::SampleList;
using mkdisc::SampleListRecord;

// A record that passes the table's checks, 441 samples with data at 44, so each test sets only the
// fields it is about. The weight is a parameter because the override and find tests tell rows
// apart by it.
SampleListRecord record(const std::string& name, int weight = 100) {
  SampleListRecord r;
  r.name = name;
  r.length = 441;
  r.dataOffset = 44;
  r.weight = weight;
  return r;
}

void ignoreConsole(const char*) {}

// Makes fatal errors throw and captures the log. The helpers feed lists to a table from memory, so
// only the last test needs a disc.
struct SampleTableTest : testing::Test {
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
  }
  void TearDown() override { hh::console::setSink(nullptr); }

  // The name is more than a label for messages: "samplelist.txt" makes the table read the limiter
  // section as well.
  static void loadText(CSampleTable& table, const char* name, const std::string& text) {
    CInStreamMemory stream(text.data(), static_cast<int32_t>(text.size()));
    table.loadFromStream(name, stream);
  }
  // Lists go through the disc tool's own writer, so these tests also hold the writer and the
  // table's reader to one format.
  static void load(CSampleTable& table, const char* name, const SampleList& list) {
    loadText(table, name, mkdisc::writeSampleList(list));
  }
  // Returns a copy of the row with its fields unpacked. A missing name is reported, but the test
  // goes on with whatever the reset left.
  static CSampleInfo info(const CSampleTable& table, const char* name) {
    CSampleInfo out;
    out.reset();
    EXPECT_TRUE(table.getSampleInfo(name, out)) << name;
    return out;
  }
};

TEST_F(SampleTableTest, RecordsReadBackThroughTheRows) {
  SampleList list;
  SampleListRecord a = record("Zap");
  // Values unlike the defaults, so a field lost or swapped between the list and the row shows up
  // below.
  a.type = 1, a.bits = 8, a.channels = 2, a.rate = 22050, a.length = 1000, a.loopStart = 100;
  a.cacheMethod = 2, a.dataOffset = -1, a.streamPriority = 12, a.extraFlag = 1, a.weight = 7;
  a.volMinDist = 20.7f, a.volMaxDist = 1280.2f, a.volume = 0.3f, a.nextSample = "nOnE", a.limiter = 3;
  SampleListRecord b = record("alpha");
  b.type = 4, b.bits = 4, b.length = 280, b.rate = 48000, b.cacheMethod = 1, b.nextSample = "zap_tail";
  SampleListRecord c = record("Middle");
  // A rate that a row can't hold, unlike 22050 and 48000 in the other two records.
  c.rate = 32000;
  list.records = {a, b, c};
  CSampleTable table;
  load(table, "sfx.txt", list);
  EXPECT_TRUE(soundtest::logHas("Loaded sample table 'sfx.txt': 3 samples"));
  ASSERT_EQ(table.getCount(), 3);
  // The list had Zap, alpha, Middle; rows are sorted by name without regard to case, where a plain
  // byte order would put "alpha" last.
  EXPECT_STREQ(table.getName(0), "alpha");
  EXPECT_STREQ(table.getName(1), "Middle");
  EXPECT_STREQ(table.getName(2), "Zap");

  CSampleInfo z = info(table, "zAP");
  // The lookup ignores case, and the name comes back as the list spells it.
  EXPECT_STREQ(z.name, "Zap");
  EXPECT_EQ(z.type, kSampleTypePcm);
  EXPECT_EQ(z.bits, 8);
  EXPECT_EQ(z.channels, 2);
  EXPECT_EQ(z.rate, 22050);
  EXPECT_EQ(z.length, 1000);
  EXPECT_EQ(z.loopStart, 100);
  EXPECT_EQ(z.loopPointCount, 1);
  // The list gives no loop points, so the single one is filled with the length.
  EXPECT_EQ(z.loopPoints[0], 1000);
  EXPECT_EQ(z.cacheMethod, kCacheHuge);  // a stream in the list is taken as huge
  EXPECT_EQ(z.dataOffset, -1);           // "not yet read" survives the 16-bit field
  EXPECT_EQ(z.streamPriority, 12);
  EXPECT_EQ(z.extraFlag, 1);
  EXPECT_EQ(z.weight, 7);
  // Distances lose their fraction in the row, 20.7 becoming 20 and 1280.2 becoming 1280, while the
  // volume of 0.3 comes back unchanged.
  EXPECT_EQ(z.volMinDist, 20.0f);
  EXPECT_EQ(z.volMaxDist, 1280.0f);
  EXPECT_EQ(z.volume, 0.3f);
  // The word "none", in whatever case, stands for no next sample and reads back as an empty name.
  EXPECT_STREQ(z.nextSample, "");
  EXPECT_EQ(z.limiter, 3);

  CSampleInfo al = info(table, "ALPHA");
  EXPECT_EQ(al.type, kSampleTypeVag);
  EXPECT_EQ(al.bits, 4);
  EXPECT_EQ(al.rate, 48000);
  EXPECT_EQ(al.dataOffset, 44);
  EXPECT_EQ(al.cacheMethod, kCacheStatic);
  EXPECT_STREQ(al.nextSample, "zap_tail");

  CSampleInfo m = info(table, "middle");
  // The unsupported 32000 falls back to 11025 with a log line; the record is kept, not skipped.
  EXPECT_EQ(m.rate, 11025);
  EXPECT_TRUE(soundtest::logHas("CSampleTableEntry::fromSampleInfo - invalid hz value: 32000, sample: 'Middle'"));

  CSampleInfo out;
  // With three rows, 3 is the first index past the end. Both bad indexes are refused with false.
  EXPECT_FALSE(table.getSampleInfoAt(3, out));
  EXPECT_FALSE(table.getSampleInfoAt(-1, out));
  EXPECT_EQ(table.getSampleIndex("nothing"), -1);
  // The extension is not stripped to find "Zap"; the lookup fails and says why in the log.
  EXPECT_EQ(table.getSampleIndex("zap.wav"), -1);
  EXPECT_TRUE(
      soundtest::logHas("CSampleTable::getSampleIndex - samples should not have extensions in their name: 'zap.wav'"));
}

TEST_F(SampleTableTest, InvalidRecordsAreSkipped) {
  struct Case {
    SampleListRecord r;
    const char* line;
  };
  SampleListRecord noMin = record("noMin");
  noMin.volMinDist = 0;
  SampleListRecord flat = record("flat");
  // The minimum must be below the maximum, so equal distances are refused as well.
  flat.volMinDist = flat.volMaxDist = 50;
  SampleListRecord vag = record("vag");
  // Length 30 is one packet of 28 samples plus 2, and a partial packet can't be stored.
  vag.type = 4, vag.bits = 4, vag.length = 30;
  SampleListRecord far = record("far");
  // In a 16-bit field 65535 has the same bits as -1, so it would read back as "not yet read".
  far.dataOffset = 65535;
  // Counts whose frame size overflowed the packet computation.
  SampleListRecord wide = record("wide");
  // 6 x 844444444 is about 5.07 billion, more than 32 bits can hold.
  wide.bits = 6, wide.channels = 844444444;
  SampleListRecord adpcm = record("adpcm");
  // 4 x 100000000 bits still fit in 32 bits, so a check of that product alone would let this
  // record through.
  adpcm.type = 5, adpcm.bits = 4, adpcm.channels = 100000000;
  SampleListRecord deep = record("deep");
  // Here the bits are the huge factor: 2 x 2000000000 is above the signed 32-bit limit of
  // 2147483647.
  deep.bits = 2000000000, deep.channels = 2;
  const Case cases[] = {
      {noMin, "CSampleTable::load - sample 'noMin' has invalid min/max distances 0/1280"},
      {flat, "CSampleTable::load - sample 'flat' has invalid min/max distances 50/50"},
      {vag, "CSampleTable::load - sample 'vag' has length 30, which is not a multiple of packet size 28"},
      {far, "CSampleTable::load - sample 'far' has data offset 65535, which does not fit the table"},
      {wide, "CSampleTable::load - sample 'wide' has 844444444 channels of 6 bits, which the table cannot hold"},
      {adpcm, "CSampleTable::load - sample 'adpcm' has 100000000 channels of 4 bits, which the table cannot hold"},
      {deep, "CSampleTable::load - sample 'deep' has 2 channels of 2000000000 bits, which the table cannot hold"},
  };
  SampleList list;
  for (const Case& c : cases) list.records.push_back(c.r);
  // The valid record comes last, so it is reached only if each bad one is skipped and reading goes
  // on behind it.
  list.records.push_back(record("good"));
  CSampleTable table;
  load(table, "sfx.txt", list);
  for (const Case& c : cases) EXPECT_TRUE(soundtest::logHas(c.line)) << c.line;
  ASSERT_EQ(table.getCount(), 1);
  EXPECT_STREQ(table.getName(0), "good");
}

TEST_F(SampleTableTest, LaterListsAddAndOverride) {
  CSampleTable table;
  SampleList first;
  first.records = {record("b"), record("d")};
  load(table, "sfx.txt", first);

  // The same list again adds nothing.
  soundtest::logLines().clear();
  load(table, "sfx.txt", first);
  // The count in the message is of names new to the table, not of records read.
  EXPECT_TRUE(soundtest::logHas("Loaded sample table 'sfx.txt': 0 samples"));
  EXPECT_EQ(table.getCount(), 2);

  // Only repeated names: nothing is overridden.
  SampleList repeat;
  repeat.records = {record("b", 5)};
  load(table, "again.txt", repeat);
  // The record's weight of 5 is ignored, since a list without a single new name changes no row.
  EXPECT_EQ(info(table, "b").weight, 100);

  // A repeated name and a new one: the repeated row takes the new values.
  SampleList more;
  // "B" repeats "b" despite the case, while "c" and "a" are new. That makes 2 samples in the log
  // and 2 + 2 = 4 rows.
  more.records = {record("B", 9), record("c", 3), record("a", 4)};
  load(table, "more.txt", more);
  EXPECT_TRUE(soundtest::logHas("Loaded sample table 'more.txt': 2 samples"));
  ASSERT_EQ(table.getCount(), 4);
  const char* order[] = {"a", "b", "c", "d"};
  // New rows are merged into the sorted order, not appended, and the overridden row keeps its
  // first spelling, "b".
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(table.getName(i), order[i]);
  EXPECT_EQ(info(table, "b").weight, 9);
  EXPECT_EQ(info(table, "c").weight, 3);
  // 'd' is not in the new list, so its weight stays.
  EXPECT_EQ(info(table, "d").weight, 100);

  // Bad versions and empty lists leave the table as it was.
  SampleList old = more;
  old.version = 9;
  // A wrong version is logged and the list ignored; it is not treated as corrupt, which would
  // throw.
  load(table, "old.txt", old);
  EXPECT_TRUE(soundtest::logHas("CSampleTable::load - file 'old.txt' has bad version: 9, current version: 10"));
  SampleList empty;
  load(table, "empty.txt", empty);
  EXPECT_TRUE(soundtest::logHas("Loaded sample table 'empty.txt': 0 samples"));
  EXPECT_EQ(table.getCount(), 4);
}

TEST_F(SampleTableTest, TheMainListCarriesTheLimiters) {
  SampleList list;
  list.records = {record("a")};
  list.hasLimiters = true;
  // Two counts lie outside the range on purpose: 20 is cut to 16 and -4 raised to 0, as checked
  // below.
  list.limiters = {{0, 3}, {2, 20}, {1, -4}};
  CSampleTable table;
  load(table, "samplelist.txt", list);
  ASSERT_EQ(table.getLimiterCount(), 3);
  EXPECT_EQ(table.getLimiter(0).priorityType, 0);
  EXPECT_EQ(table.getLimiter(0).count, 3);
  EXPECT_EQ(table.getLimiter(1).priorityType, 2);
  EXPECT_EQ(table.getLimiter(1).count, 16);
  EXPECT_EQ(table.getLimiter(2).count, 0);
  EXPECT_STREQ(table.getLimiter(1).describe().c_str(), "refuse (16)");
  EXPECT_EQ(table.getLimiter(3).count, 1);  // untouched: as constructed

  // Another list's limiter section is not read.
  CSampleTable other;
  load(other, "music_samplelist.txt", list);
  // The same text under another name loads its record but no limiters.
  EXPECT_EQ(other.getLimiterCount(), 0);
}

TEST_F(SampleTableTest, CorruptListsAreFatal) {
  SampleList list;
  list.records = {record("a"), record("b")};
  const std::string good = mkdisc::writeSampleList(list);
  // Damages one spot of the valid text. It replaces the first match, so each pattern includes
  // enough of its surroundings to hit the intended field, and it reports a pattern that isn't
  // there.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
  };
  // Each case breaks one part of the format: the head, a name, the row of twelve integers, the row
  // of three floats, the limiter, or the end of the file.
  const Case cases[] = {
      {"version not a number", replace("10\n", "ten\n")},
      {"count not a number", replace("\n2\n", "\ntwo\n")},
      {"name without quotes", replace("\"b\"", "b")},
      {"eleven integers", replace("0, 0, 100\n20", "0, 100\n20")},
      {"two floats", replace("1280, 1\nNone", "1280\nNone")},
      {"limiter not a number", replace("None\n255\n\"b\"", "None\nmany\n\"b\"")},
      {"cut short", good.substr(0, good.size() - 10)},
  };
  for (const Case& c : cases) {
    CSampleTable table;
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: whatever the
    // damage, it names only the file. The failure above the catch reports a list that loads.
    try {
      loadText(table, "bad.txt", c.text);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "CSampleTable::load - file 'bad.txt' is corrupt") << c.what;
    }
  }

  SampleList limited = list;
  limited.hasLimiters = true;
  // 256 limiters are one way to fail; the next two texts start from a valid pair and are damaged
  // afterwards.
  limited.limiters.assign(256, {0, 1});
  std::string tooMany = mkdisc::writeSampleList(limited);
  limited.limiters.assign(2, {0, 1});
  std::string negative = mkdisc::writeSampleList(limited);
  // The 11 characters replaced are the heading, the count and their line ends, so only the count
  // changes, to -1.
  negative.replace(negative.find("Limiters\n2\n"), 11, "Limiters\n-1\n");
  std::string badLine = mkdisc::writeSampleList(limited);
  // Searching from the end finds the last limiter line and not a similar run of numbers in a
  // record; dropping the comma breaks it.
  badLine.replace(badLine.rfind("0, 1\n"), 5, "0 1\n");
  for (const std::string& text : {tooMany, negative, badLine}) {
    CSampleTable table;
    EXPECT_THROW(
        {
          try {
            // The name has to be the main list's, or the limiter section would not be read and
            // nothing would fail.
            loadText(table, "samplelist.txt", text);
          } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "CSampleTable::load - could not load sfx limiters, file: 'samplelist.txt'");
            // Thrown again so that EXPECT_THROW sees it; the inner catch is only there to check
            // the message.
            throw;
          }
        },
        FatalError);
  }
}

TEST_F(SampleTableTest, FindChoosesByWeightAmongMatches) {
  SampleList list;
  // Among the "gun" names the weights are 100, 300 and 0, so the expected shares are 100 / 400,
  // 300 / 400 and none. "grenade" and "gz" share only the first letter and must stay out.
  list.records = {record("grenade"), record("gunA", 100), record("GUNB", 300), record("gunC", 0), record("gz")};
  CSampleTable table;
  load(table, "sfx.txt", list);

  // A fixed seed makes the 4000 picks the same on each run, so the shares can't fail by chance.
  gRandomState = 201527;
  std::map<std::string, int> picks;
  char name[kSampleNameSize];
  for (int i = 0; i < 4000; ++i) {
    ASSERT_TRUE(table.find("gun*", name));
    ++picks[name];
  }
  // Checked before the shares because operator[] on the map adds a name it doesn't find, which
  // would change the size.
  EXPECT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks.count("gunC"), 0u);
  // The pattern is in lower case, so this also shows that matching ignores case. The spread
  // expected over 4000 picks is about 0.007, well inside 0.03.
  EXPECT_NEAR(picks["GUNB"] / 4000.0, 0.75, 0.03);
  EXPECT_NEAR(picks["gunA"] / 4000.0, 0.25, 0.03);

  // Directory and extension are not part of the name; '?' matches one letter.
  ASSERT_TRUE(table.find("sound\\gu?a.wav", name));
  EXPECT_STREQ(name, "gunA");
  // Matches whose weights are all 0, no match, a leading wildcard: nothing.
  EXPECT_FALSE(table.find("gunC", name));
  // A failed find empties the name, so the "gunA" of the call before is gone.
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(table.find("zzz*", name));
  EXPECT_FALSE(table.find("*gun", name));
  EXPECT_TRUE(soundtest::logHas("CSampleTable::find - a sample name wildcard can't begin with a wildcard: '*gun'"));

  const char* all[8];
  // Unlike find, this lists matches in table order and ignores weights, so "gunC" with weight 0 is
  // included.
  ASSERT_EQ(table.findAll("gun*", all, 8), 3);
  EXPECT_STREQ(all[0], "gunA");
  EXPECT_STREQ(all[1], "GUNB");
  EXPECT_STREQ(all[2], "gunC");
  // Five names match, but the result stops at the room given, 2 here and 0 below.
  EXPECT_EQ(table.findAll("g*", all, 2), 2);
  EXPECT_EQ(table.findAll("g*", all, 0), 0);

  // The same seed makes the same choices.
  gRandomState = 7;
  std::string first;
  // The comma makes both expressions the loop body: find writes the name, then it is appended.
  for (int i = 0; i < 20; ++i) table.find("gun*", name), first += name;
  gRandomState = 7;
  std::string second;
  for (int i = 0; i < 20; ++i) table.find("gun*", name), second += name;
  EXPECT_EQ(first, second);
}

// The lists are read from "sound" on the disc, as CSound::init does.
TEST_F(SampleTableTest, LoadsListsFromTheDisc) {
  // The process number in the path keeps test processes that run at the same time out of each
  // other's disc.
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("kz6-sound-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  mkdisc::Disc disc;
  SampleList main;
  main.records = {record("boom"), record("bang")};
  main.hasLimiters = true;
  main.limiters = {{1, 2}};
  disc.addText("sound/samplelist.txt", mkdisc::writeSampleList(main));
  disc.write(root.string());
  // The root is set before the session starts, so the lookups inside it find the files just
  // written.
  hh::io::setDiscRoot(root.string());

  CSampleTable table;
  int status = soundtest::runSession([&] {
    initStreams();
    resetFileLookup();
    addGetFileInfoHook(getDiscFileInfo);
    table.load("samplelist.txt");
    // This list is not on the disc. That is logged and not fatal, and the rows already loaded
    // stay, as the count of 2 shows.
    table.load("localized_samplelist.txt");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(table.getCount(), 2);
  // The limiters arrive through the file as well, since it has the main list's name.
  EXPECT_EQ(table.getLimiterCount(), 1);
  EXPECT_EQ(table.getLimiter(0).priorityType, 1);
  EXPECT_TRUE(soundtest::logHas("Loaded sample table 'samplelist.txt': 2 samples"));
  EXPECT_TRUE(soundtest::logHas("CSampleTable::load - can't open sample table file 'localized_samplelist.txt'"));
  // The checks above are EXPECTs, which don't leave the test, so a failed one still lets the
  // directory be removed.
  std::filesystem::remove_all(root);
}

}  // namespace
