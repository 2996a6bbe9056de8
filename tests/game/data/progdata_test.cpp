// Tests of loading "progdata.bin" and refusing bad files.
#include "game/data/progdata.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/data/demo_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

// Turns a text description into the bytes of a program-data file. Lines starting with "@" override
// what the writer would have worked out, such as the CRC or a table's size, so that damaged files
// can be made without editing bytes by hand.
std::vector<uint8_t> build(const std::string& text) {
  return mkdisc::writeProgData(mkdisc::parseProgData(text, "fixture.txt"));
}

// Two demo streams: the first counts up from 1, the second is all 7s.
const std::string kDemos =
    "[Demo_Data_Table]\n"
    "{01 02 03 00*1533}\n"
    "{07*1536}\n";

// The file mechanics on the demo table alone.
const TableDef* const kDemoOnly[] = {&kDemoDataTable};

// Loads into an object of its own, so the refused files do not touch the global Prog_data(). An
// empty string means that the load succeeded; on failure it also checks that nothing stays loaded.
std::string loadError(const std::vector<uint8_t>& bytes) {
  ProgData data;
  std::string error;
  if (data.load(bytes, error, kDemoOnly)) return "";
  EXPECT_FALSE(data.loaded());
  return error;
}

TEST(ProgData, GoodFileGivesEachDemoItsStream) {
  std::string error;
  // The global object has to be used here, since Demo_Data_Table() takes no data object and reads
  // from that one.
  ASSERT_TRUE(Prog_data().load(build(kDemos), error, kDemoOnly)) << error;
  const uint8_t* first = Demo_Data_Table(0);
  const uint8_t* second = Demo_Data_Table(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first[2], 3);
  // The first stream is 3 bytes and 1533 zeros, 1536 together, so index 1535 is its last byte. The
  // second stream's 7s start right behind it in the blob, and a 0 here shows that the two do not
  // overlap.
  EXPECT_EQ(first[1535], 0);
  EXPECT_EQ(second[0], 7);
  EXPECT_EQ(second[1535], 7);
  EXPECT_EQ(Demo_Data_Table(2), nullptr);
  Prog_data().clear();
  EXPECT_EQ(Demo_Data_Table(0), nullptr);
}

// The position of an "@" line decides what it changes: before the tables it sets the file header,
// after them the last table. Two demo rows of 8 bytes make 16, so a size of 12 is no whole number
// of rows and a row count of 1 does not match. The blob holds 2 x 1536 = 3072 bytes, and 3073 is
// one too many.
TEST(ProgData, BadFilesAreRefusedNamingWhatIsWrong) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"wrong CRC", "@crc 0x12345678\n" + kDemos, "progdata.bin: CRC-32 0x12345678, the contents give"},
      {"rows past the file", kDemos + "@offset 100000\n",
       "progdata.bin: table Demo_Data_Table: rows at 100000, 16 bytes, lie past the end of the file"},
      {"blob past the file", kDemos + "@blob_size 3073\n", "progdata.bin: table Demo_Data_Table: blob at"},
      {"size not rows x row size", kDemos + "@size 12\n",
       "progdata.bin: table Demo_Data_Table: 12 bytes are not 2 rows of 8 bytes"},
      {"row count not the size", kDemos + "@rows 1\n",
       "progdata.bin: table Demo_Data_Table: 16 bytes are not 1 rows of 8 bytes"},
      {"unknown table", kDemos + "[0x63]\n@raw {00 00 00 00}\n",
       "progdata.bin: table 0x63: not a table of this program"},
      {"1,535-byte demo stream", "[Demo_Data_Table]\n{00*1536}\n{00*1535}\n",
       "progdata.bin: table Demo_Data_Table, row 1: a stream of 1535 bytes, a demo stream holds 1536"},
      {"stream past its blob", "[Demo_Data_Table]\n{00*1536}\n@raw {01 00 00 00 00 06 00 00}\n",
       "progdata.bin: table Demo_Data_Table, row 1: stream at 1 runs past the table's 1536 bytes"},
      {"a third demo", kDemos + "{00*1536}\n", "progdata.bin: table Demo_Data_Table: 3 streams, the demos need 2"},
      {"missing table", "", "progdata.bin: table Demo_Data_Table: missing"},
      {"table given twice", kDemos + kDemos, "progdata.bin: table Demo_Data_Table: given twice"},
      {"bad magic", "@magic {4B 5A 50 45}\n" + kDemos, "progdata.bin: not a program-data file"},
      {"other version", "@version 2\n" + kDemos, "progdata.bin: version 2, this program reads version 1"},
      {"directory past the file", "@count 400\n" + kDemos,
       "progdata.bin: the directory of 400 tables runs past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = loadError(build(c.text));
    // rfind() with position 0 can only match at the very start, so the error must begin with the
    // message; what follows, such as the computed CRC, is left open.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  // A file cut short inside its header.
  const std::vector<uint8_t> good = build(kDemos);
  // The cut is made on the finished bytes, because the writer always puts out a complete header.
  EXPECT_EQ(loadError(std::vector<uint8_t>(good.begin(), good.begin() + 11)),
            "progdata.bin: 11 bytes, too short for the header");
}

TEST(ProgData, EveryFlippedBitIsCaught) {
  const std::vector<uint8_t> good = build(kDemos);
  // The positions are spread from the first byte to the last. Each pass starts from a fresh copy,
  // so a single bit differs. The wording of the error is not compared, since different checks may
  // notice the damage depending on where it lies.
  for (size_t at : {size_t{0}, size_t{5}, size_t{9}, size_t{13}, size_t{40}, good.size() - 1}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x10;
    EXPECT_NE(loadError(bad), "");
  }
}

TEST(ProgData, RegistryIdsNamesAndWritersAgree) {
  std::set<uint32_t> ids;
  std::set<std::string> names;
  for (const TableDef* def : Prog_tables()) {
    // insert() reports false in second when the value is already there, so a repeated id or name
    // fails at the table that repeats it. Ids must be unique because Prog_table_def() finds a
    // table by id alone.
    EXPECT_TRUE(ids.insert(def->id).second) << def->name;
    EXPECT_TRUE(names.insert(def->name).second) << def->name;
    EXPECT_GT(def->rowSize, 0u) << def->name;
    EXPECT_NE(def->validate, nullptr) << def->name;
    EXPECT_EQ(Prog_table_def(def->id), def);
  }
  // mkdisc writes exactly the tables the program reads.
  std::set<uint32_t> written;
  for (const mkdisc::ProgTableWriter* w : mkdisc::progTableWriters()) written.insert(w->def->id);
  // Comparing the whole sets catches both directions: a table that the program reads but mkdisc
  // does not write, and one that it writes for nobody.
  EXPECT_EQ(written, ids);
}

TEST(ProgData, CrcMatchesTheKnownCheckValue) {
  const std::string check = "123456789";
  // 0xCBF43926 is the published check value of the common CRC-32 for these nine digits. A wrong
  // polynomial, bit order, start value or final inversion would give a different number, which the
  // other tests could miss if reader and writer shared the mistake.
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}

}  // namespace
