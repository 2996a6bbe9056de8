// The background's disc files from a description: image partitions from
// pictures and colours, palette files; and the stage tables' writers.
#include "tools/mkdisc/lib/bgfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "game/common/le.h"
#include "handheld/display/png.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/progdata.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

namespace fs = std::filesystem;

// Returns the message of a refused description, or an empty string for one that is accepted.
// Exceptions other than DiscSpecError pass through to the test.
std::string errorOf(const std::string& description, const std::string& dir = ".") {
  mkdisc::Disc disc;
  try {
    mkdisc::readDiscSpec(description, "bg.txt", dir, disc);
  } catch (const mkdisc::DiscSpecError& e) {
    return e.what();
  }
  return "";
}

TEST(BgFiles, ImagePartitionsHoldTheirImagesFileByFile) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kz6-bgfiles-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A picture whose left half is magenta: transparent once written.
  std::vector<uint32_t> pixels(256 * 256);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 256 < 128 ? 0xFF00FF : 0x00FF00;
  // The description below reads this picture, so the test cannot go on without it.
  ASSERT_TRUE(hh::display::writePng((dir / "half.png").string(), pixels.data(), 256, 256));
  mkdisc::Disc disc;
  mkdisc::readDiscSpec(
      "vqafs KZ6_0101.afs\n  entry\n  image 2 < half.png\n  entry\n  entry\n  image 1 fill 0xFFFF0000\n"
      "  image 0 fill 0x00000000\nend\npalette obj_pal01.dat\n  0x8000 0x7FFF\n  0x001F\nend\n",
      "bg.txt", dir.string(), disc);
  // The picture is read while the description is parsed; the disc holds the finished bytes, so the
  // folder can go now.
  fs::remove_all(dir);
  const std::vector<uint8_t>& afs = disc.files().at("KZ6_0101.AFS");
  ASSERT_EQ(Le_u32(afs.data() + 4), 3u);
  // An entry without images still takes a place in the directory, with size 0, and the two images
  // of the last entry add up in one file.
  const uint32_t sizes[3] = {0x4800, 0, 2 * 0x4800};
  for (uint32_t f = 0; f < 3; ++f) {
    // Directory entries are 8 bytes from offset 8 on, a file offset and then a size; each file
    // starts on a 2048-byte boundary.
    EXPECT_EQ(Le_u32(afs.data() + 8 + 8 * f) % 2048, 0u);
    EXPECT_EQ(Le_u32(afs.data() + 12 + 8 * f), sizes[f]);
  }
  // The first file's codebook: a transparent block and a green one.
  const uint8_t* first = afs.data() + Le_u32(afs.data() + 8);
  std::set<uint32_t> colors;
  // Codebook entries are 8 bytes, four 16-bit texels. Each half of the picture is one flat colour,
  // so the first texel speaks for its block, and the set leaves the order of the two blocks open.
  for (int e = 0; e < 2; ++e) colors.insert(mkdisc::expandPvrTexel(Le_u16(first + 8 * e), 2));
  EXPECT_EQ(colors, (std::set<uint32_t>{0x00F000F0u, 0xF000F000u}));
  const uint8_t* third = afs.data() + Le_u32(afs.data() + 24);
  // The third directory entry is at 8 + 2 * 8 = 24. Its first image has format 1, where full red
  // keeps five bits and expands to F8.
  EXPECT_EQ(mkdisc::expandPvrTexel(Le_u16(third), 1), 0xFFF80000u);
  EXPECT_EQ(disc.files().at("OBJ_PAL01.DAT"), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F, 0x1F, 0x00}));
}

// A mistake inside a block is reported on its own line, while a missing 'end' and a surplus of
// colours are reported on the line that opens the block.
TEST(BgFiles, BadDescriptionsSayWhatIsWrong) {
  std::string colors = "palette p.dat\n";
  // One colour more than a palette file holds.
  for (int i = 0; i < 5121; ++i) colors += " 1";
  colors += "\nend\n";
  struct Case {
    std::string description;
    const char* message;
  } cases[] = {
      {"vqafs a.afs\n  image 1 fill 0\nend\n", "bg.txt:2: an image before any entry"},
      {"vqafs a.afs\n  entry\n  image 3 fill 0\nend\n", "bg.txt:3: pixel formats are 0-2"},
      {"vqafs a.afs\n  entry\n  image 1 < none.png\nend\n", "bg.txt:3: cannot read the picture"},
      {"vqafs a.afs\n  entry\n", "bg.txt:1: vqafs without its 'end'"},
      {"palette p.dat\n  0x10000\nend\n", "bg.txt:2: a colour is 16 bits"},
      {colors, "bg.txt:1: 5121 colours, a palette file holds at most 5120"},
  };
  for (const Case& c : cases) {
    const std::string error = errorOf(c.description);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(BgFiles, StageWritersLayOutWhatTheirRowsSay) {
  const mkdisc::ProgImage image = mkdisc::parseProgData(
      "[Collision_Map_Table]\n1 1 \"#/\" \"_~\"\n"
      "[Scroll_Script_Table]\n23 3 1 -16 40 0x55 2 7 -1  0xFFFF\n"
      "[Bg_Area_Table]\n0xFFFF 1 1 -2 1 1 -2 3 2 0 1 2 \\\n  3 4 5\n",
      "tables.txt");
  ASSERT_EQ(image.tables.size(), 3u);
  // Column-major cells after the two column offsets, shapes less 88; water
  // is the empty shape of class 4.
  const std::vector<uint8_t>& cells = image.tables[0].blob;
  // A column offset counts from its own word: 0 + 2 is where the first column starts, 1 + 3 = 4
  // the second. The columns read down the two strings, '#' and '_', then '/' and '~'. A shape
  // below 88 wraps within its byte, so 60 - 88 is stored as 0xE4.
  const uint16_t expected[] = {2, 3, 93 - 88, 89 - 88, (60 - 88) & 0xFF, 0x0400};
  ASSERT_EQ(cells.size(), sizeof expected);
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Le_u16(cells.data() + 2 * i), expected[i]) << i;
  // The spawn record gets its opcode byte 8 and its length 10 + 2k.
  const std::vector<uint8_t>& script = image.tables[1].blob;
  // The length 14 for k = 2 runs from the opcode byte to the last parameter; the leading position
  // word 23 and the closing 0xFFFF are outside it. The count k itself is not stored.
  const std::vector<uint8_t> record = {23, 0, 8, 14, 3, 1, 0xF0, 0xFF, 40, 0, 0x55, 0, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(script, record);
  // A grid row by row becomes a map column by column.
  const std::vector<uint8_t>& maps = image.tables[2].blob;
  // The two 1 by 1 maps give one -2 each. The 3 by 2 grid 0 1 2 / 3 4 5 is then read downwards: 0
  // 3, 1 4, 2 5.
  const int32_t pages[] = {-2, -2, 0, 3, 1, 4, 2, 5};
  ASSERT_EQ(maps.size(), sizeof pages);
  for (size_t i = 0; i < std::size(pages); ++i) EXPECT_EQ(Le_s32(maps.data() + 4 * i), pages[i]) << i;
}

}  // namespace
