// Tests of the program data writer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/data/demo_data.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

using mkdisc::parseProgData;
using mkdisc::ProgDataError;
using mkdisc::writeProgData;

// Checks the program data text from parsing to the written file, and its error messages along the
// way. Most tests parse short texts of the demo table, whose rows are 1536-byte streams, then look
// at the image, the final bytes or the error. This helper turns a parse into its message, with an
// empty string when the text is accepted, so tables of good and bad cases can share one check. The
// last test goes through a disc description, and through the built tool where its path is defined.
std::string errorOf(const std::string& text) {
  try {
    parseProgData(text, "tables.txt");
  } catch (const ProgDataError& e) {
    return e.what();
  }
  return "";
}

TEST(ProgDataWriter, LayoutIsHeaderDirectoryThenRowsAndBlob) {
  const std::vector<uint8_t> bytes =
      writeProgData(parseProgData("[Demo_Data_Table]\n"
                                  "{AA*1536}\n"
                                  "{BB 00*1535}  # the second demo\n",
                                  "tables.txt"));
  using L = ProgDataLayout;
  // The header and one directory entry come to 36 bytes; two rows of 8 bytes follow, and then two
  // streams of 1536.
  ASSERT_EQ(bytes.size(), L::kHeaderSize + L::kEntrySize + 16 + 3072);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KZPD");
  EXPECT_EQ(Le_u16(&bytes[L::kVersionAt]), 1);
  EXPECT_EQ(Le_u16(&bytes[L::kCountAt]), 1);
  // The checksum runs from byte 12 to the end, so a writer must fill in the rows and blob before
  // computing it.
  EXPECT_EQ(Le_u32(&bytes[L::kCrcAt]), Crc32(bytes.data() + 12, bytes.size() - 12));
  const uint8_t* entry = &bytes[L::kHeaderSize];
  EXPECT_EQ(Le_u32(entry + L::kIdAt), kDemoDataTable.id);
  EXPECT_EQ(Le_u32(entry + L::kOffsetAt), 36u);
  EXPECT_EQ(Le_u32(entry + L::kSizeAt), 16u);
  EXPECT_EQ(Le_u32(entry + L::kRowsAt), 2u);
  EXPECT_EQ(Le_u32(entry + L::kBlobOffsetAt), 52u);
  EXPECT_EQ(Le_u32(entry + L::kBlobSizeAt), 3072u);
  // Row 1: the second stream at blob offset 1536.
  EXPECT_EQ(Le_u32(&bytes[36 + 8]), 1536u);
  EXPECT_EQ(Le_u32(&bytes[36 + 12]), 1536u);
  EXPECT_EQ(bytes[52], 0xAA);
  EXPECT_EQ(bytes[52 + 1536], 0xBB);
}

TEST(ProgDataWriter, ValuesFollowTheirWidths) {
  // Integers, strings and byte runs as a row reads them.
  using Token = mkdisc::RowReader::Token;
  // Each read takes the next token, so the calls below must follow this order, and end() passes
  // only once all six are used. The numbers sit at the edges of their widths: 255 for a byte,
  // -32768 for a signed 16-bit value.
  mkdisc::RowReader in(
      {Token{Token::kWord, "255", {}}, Token{Token::kWord, "0x8000", {}}, Token{Token::kWord, "-32768", {}},
       Token{Token::kWord, "-1", {}}, Token{Token::kString, "QRB", {}}, Token{Token::kBytes, "", {1, 2}}},
      "t:1: ");
  EXPECT_EQ(in.u8(), 255);
  EXPECT_EQ(in.u16(), 0x8000);
  EXPECT_EQ(in.s16(), -32768);
  EXPECT_EQ(in.s32(), -1);
  EXPECT_EQ(in.text(), "QRB");
  EXPECT_EQ(in.bytes(), (std::vector<uint8_t>{1, 2}));
  EXPECT_NO_THROW(in.end());

  mkdisc::RowReader over({Token{Token::kWord, "256", {}}}, "t:7: ");
  try {
    over.u8();
    FAIL() << "256 fits no byte";
  } catch (const ProgDataError& e) {
    // Finding the text at position 0 means the message starts with it, so the prefix given to the
    // reader must come first.
    EXPECT_EQ(std::string(e.what()).rfind("t:7: 256 does not fit an 8-bit value", 0), 0u) << e.what();
  }
}

// The demo input reads one byte past a full wait to learn whether it goes
// on: a stream may not end in one.
TEST(ProgDataWriter, DemoStreamsEndingInAFullWaitAreRefused) {
  // The streams are all 1536 bytes, so the last byte is number 1535. In 00*1533 07 FF FF the mark
  // sits at 1533 and both FF bytes carry its wait on to the end, which is refused; in 00*1534 07
  // 00 the final 00 closes the wait, so the stream passes.
  struct Case {
    const char* stream;
    bool refused;
  } cases[] = {
      {"{00*1535 07}", true},                                    // a mark's full wait
      {"{00*1534 07 FF}", true},                                 // a wait going on
      {"{00*1533 07 FF FF}", true}, {"{00*1534 07 00}", false},  // closed by the byte after it
      {"{00*1534 07 05}", false},                                // the last byte a wait of its own
      {"{00*1534 FF 00}", false},   {"{00*1535 9E}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    const std::string error = errorOf(std::string("[Demo_Data_Table]\n") + c.stream + "\n");
    if (c.refused)
      EXPECT_NE(error.find("tables.txt:2: the stream ends in a full wait at byte 1535"), std::string::npos) << error;
    else
      EXPECT_EQ(error, "");
  }
}

TEST(ProgDataWriter, BadLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[Demo_Data_Table]\n{00*1536}\n12\n", "tables.txt:3: expected a byte run {...}"},
      {"\n[No_Such_Table]\n", "tables.txt:2: no table is named 'No_Such_Table'"},
      {"{00}\n", "tables.txt:1: a row before any [TABLE]"},
      {"[Demo_Data_Table]\n{0G}\n", "tables.txt:2: bad hex digits '0G'"},
      {"[Demo_Data_Table]\n{00 \n", "tables.txt:2: byte run without its closing '}'"},
      {"[Demo_Data_Table]\n{00} {01}\n", "tables.txt:2: more values than the row takes"},
      {"[Demo_Data_Table]\n@rows\n", "tables.txt:2: the row ends where a 32-bit value should follow"},
      {"[Demo_Data_Table]\n@colour 3\n", "tables.txt:2: unknown table option '@colour'"},
      {"@rows 3\n", "tables.txt:1: unknown file option '@rows'"},
      {"[0x63]\n{00}\n", "tables.txt:2: a table given by number takes only @ lines"},
      {"@crc 0x1FFFFFFFF\n", "tables.txt:1: 0x1FFFFFFFF does not fit a 32-bit value"},
      {"[Demo_Data_Table]\n{00*3 \\\n", "tables.txt:2: the last line ends in '\\'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = errorOf(c.text);
    // The message must open with the file and line, though more text may follow.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

TEST(ProgDataWriter, ContinuedLinesAndCommentsMakeOneRow) {
  const mkdisc::ProgImage image = parseProgData(
      "# demos\n"
      "[Demo_Data_Table]\n"
      "{01 02 \\\n"
      "  03 00*1533}   # one row over two lines\n"
      "{00*1536}\n",
      "tables.txt");
  ASSERT_EQ(image.tables.size(), 1u);
  // The backslash joins two lines into one row: 3 bytes and 1533 zeros make 1536, and the next
  // line is the second row.
  EXPECT_EQ(image.tables[0].rowCount, 2u);
  ASSERT_EQ(image.tables[0].blob.size(), 3072u);
  // The third byte comes from the continued line, so it shows that the join lost nothing.
  EXPECT_EQ(image.tables[0].blob[2], 3);
}

TEST(ProgDataWriter, DiscDescriptionPutsTheFileInAVolume) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kz6-progdata-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tables.txt") << "[Demo_Data_Table]\n{00*1536}\n{00*1536}\n";
  std::ofstream(dir / "bad.txt") << "[Demo_Data_Table]\n\n{00*1536} 7\n";
  mkdisc::Disc disc;
  mkdisc::readDiscSpec("pod KZ6DATA.POD v4\n  progdata progdata.bin < tables.txt\nend\n", "disc.txt", dir.string(),
                       disc);
  EXPECT_EQ(disc.files().count("KZ6DATA.POD"), 1u);

  mkdisc::Disc other;
  try {
    // The row's fault surfaces as a disc description error, but the message still holds the text
    // file's own name and line.
    mkdisc::readDiscSpec("progdata progdata.bin < bad.txt\n", "disc.txt", dir.string(), other);
    FAIL() << "the bad line passed";
  } catch (const mkdisc::DiscSpecError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.txt:3: more values than the row takes"), std::string::npos) << e.what();
  }
#ifdef MKDISC_BINARY
  // Built only when the tool's path is defined; it checks that the same fault reaches the shell as
  // exit status 2.
  std::ofstream(dir / "disc.txt") << "progdata progdata.bin < bad.txt\n";
  const std::string command =
      std::string(MKDISC_BINARY) + " " + (dir / "disc.txt").string() + " " + (dir / "out").string() + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // The exit status means something only if the process ended by itself, so this must be checked
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
#endif
  std::filesystem::remove_all(dir);
}

}  // namespace
