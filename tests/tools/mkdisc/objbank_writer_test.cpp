// Tests of the object bank writers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/common/le.h"
#include "game/data/demo_data.h"
#include "game/data/objdata.h"
#include "game/data/progdata.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/objbank.h"
#include "tools/mkdisc/lib/pvr.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the bank writers on small inputs and checks the bytes they lay out, first by direct calls
// and then through a disc description. Tests that need files take a fresh directory from tempDir,
// fill it with palette PNGs and text, and remove it at the end. The striped picture gives known
// indices, so a texel read back can be traced to its place in the PNG. The description test joins
// the pieces: readDiscSpec reads the sources from that directory and leaves finished files in the
// disc, where the offsets are followed by hand.
fs::path tempDir() {
  const fs::path dir = fs::temp_directory_path() / ("kz6-mkdisc-banks-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The name repeats if a process id comes round again, so files left by such a run must go first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A palette PNG of width x height whose index at (x, y) is index(x, y).
void writePalettePng(const fs::path& path, int width, int height, int colors, int (*index)(int, int)) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  // A fatal assertion returns from this helper only, which is why it returns void; the calling
  // test carries on.
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // At 8 bits a pixel, a row is one byte per index, even for a 16-colour palette.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(static_cast<size_t>(colors));
  // Red wraps from entry 29 on (29 x 9 = 261, stored as 5), but green is the entry number itself,
  // so no two entries are alike.
  for (int i = 0; i < colors; ++i)
    palette[static_cast<size_t>(i)] = png_color{static_cast<png_byte>(i * 9), static_cast<png_byte>(i), 0};
  png_set_PLTE(png, info, palette.data(), colors);
  // Writes out the chunks set so far, so the header and palette must be set before it and the rows
  // must come after it.
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = static_cast<png_byte>(index(x, y));
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Four texels across share an index, and it rises by one per row; the mask keeps it within 16
// colours. At (21, 3) it is 5 + 3 = 8.
int stripes(int x, int y) { return (x / 4 + y) & 15; }

TEST(ObjBankWriters, CompositionsAndPacksLayTheirTablesOut) {
  std::vector<mkdisc::CompositionCell> cells(2);
  cells[0].textureFlags = 2;
  cells[0].parts = {{-16, 32, 2, 1, {5, 6}}};
  // The second part here is 0 by 0 and lists no tiles, which the writer accepts.
  cells[1].parts = {{1, 2, 1, 1, {7}}, {3, 4, 0, 0, {}}};
  const Bytes c = mkdisc::writeComposition(cells);
  EXPECT_EQ(Le_u32(c.data()), 2u) << "word 0: the cell count";
  const uint32_t first = Le_u32(c.data() + 16), second = Le_u32(c.data() + 20);
  // Sixteen bytes of header and two 4-byte cell offsets put the first cell at 24.
  EXPECT_EQ(first, 24u);
  // Cell 0 takes 2 bytes for its part count and texture flags, 6 for the part's two 16-bit
  // positions and two byte sizes, and 4 for two 16-bit tile numbers, so cell 1 starts at 36.
  EXPECT_EQ(second, 24u + 2 + 6 + 4);
  EXPECT_EQ(Bytes(c.begin() + first, c.begin() + second), (Bytes{1, 2, 0xF0, 0xFF, 32, 0, 2, 1, 5, 0, 6, 0}));
  EXPECT_EQ(c[second], 2) << "two parts";
  // A 2 x 1 part needs two tile numbers and now has one.
  cells[0].parts[0].tiles.pop_back();
  EXPECT_THROW(mkdisc::writeComposition(cells), std::invalid_argument);

  const Bytes pack = mkdisc::writeOffsetPack({Bytes{9, 9}, std::nullopt, Bytes{8}});
  EXPECT_EQ(Le_u32(pack.data() + 12), 3u);
  const uint32_t table = 16;
  // Three entries and the end mark make four offsets, so data starts at 32. The absent entry has
  // offset 0 and takes no room: the third starts at 34, after two bytes, and the end is 35.
  EXPECT_EQ(Le_u32(pack.data() + table), table + 16);
  EXPECT_EQ(Le_u32(pack.data() + table + 4), 0u);
  EXPECT_EQ(Le_u32(pack.data() + table + 8), table + 18);
  EXPECT_EQ(Le_u32(pack.data() + table + 12), pack.size()) << "the last offset marks the end";
}

TEST(ObjBankWriters, TexturesComeFromPalettePngsTileByTile) {
  const fs::path dir = tempDir();
  writePalettePng(dir / "tiles.png", 32, 16, 16, stripes);
  const std::vector<mkdisc::Tile4> tiles = mkdisc::tilesFromPng((dir / "tiles.png").string());
  ASSERT_EQ(tiles.size(), 2u);
  // Tile 1 begins at x = 16, so its texel (5, 3) is the picture's (21, 3).
  EXPECT_EQ(tiles[1][3 * 16 + 5], stripes(16 + 5, 3));
  // Two tiles make one 64 x 64 texture; each tile twiddled by itself.
  const Bytes bank = mkdisc::writeBankTexture4(tiles);
  // 64 x 64 texels at 4 bits are 2048 bytes. A 16 x 16 tile is 128 bytes, so the second one fills
  // bytes 128 to 255.
  ASSERT_EQ(bank.size(), 2048u);
  EXPECT_EQ(Bytes(bank.begin() + 128, bank.begin() + 256), mkdisc::twiddle4Bit(tiles[1], 16, 16));
  EXPECT_EQ(mkdisc::writeGroupTexture4(tiles).size(), 32768u);

  struct Bad {
    const char* what;
    int width, height, colors;  // indices x & 31
    const char* message;
  } bad[] = {
      {"a side not of whole tiles", 20, 16, 32, "sides of whole 16-texel tiles"},
      {"more than 16 colours", 32, 16, 32, "palette index 16"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    // The index first leaves the 16 colours at x = 16, as the second message says. The 20-texel
    // picture reaches index 19 as well, so its message shows that the sides are judged before the
    // indices.
    writePalettePng(dir / "bad.png", b.width, b.height, b.colors, [](int x, int) { return x & 31; });
    try {
      mkdisc::tilesFromPng((dir / "bad.png").string());
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(b.message));
    }
  }
  EXPECT_THROW(mkdisc::tilesFromPng((dir / "missing.png").string()), std::runtime_error);
  fs::remove_all(dir);
}

TEST(ObjBankWriters, DescriptionsBuildBankFilesPacksAndPartitions) {
  const fs::path dir = tempDir();
  writePalettePng(dir / "bank.png", 16, 32, 16, stripes);
  // Three plain bytes, not a real composition: a source named with '<' and no kind goes into a
  // pack as it is.
  std::ofstream(dir / "one.cmp", std::ios::binary) << "ONE";
  std::ofstream(dir / "a.txt") << "[Demo_Data_Table]\n{00*1536}\n{00*1536}\n";
  // The hit box table has a heading and no rows, yet the load below still accepts it.
  std::ofstream(dir / "b.txt") << "[Anime_Script_Table]\ncell 4 0 0 0 hold\n[Hit_Box_List]\n";
  const std::string description =
      "tex4 pvr_ETC.bin < bank.png\n"
      "composition cmp_ETC.bin\n"
      "  cell 1\n"
      "  part -8 -16 1 2 3 4\n"
      "  cell\n"
      "end\n"
      "cmppak cmp_all.pak\n"
      "  entry 2 < one.cmp\n"
      "  entry 0\n"
      "    cell\n"
      "    part 0 0 1 1 9\n"
      "end\n"
      "afs KZ6_PVRALL.afs\n"
      "  entry 1 tex4 < bank.png\n"
      "  entry 3 < one.cmp\n"
      "end\n"
      "progdata progdata.bin < a.txt b.txt\n";
  mkdisc::Disc disc;
  mkdisc::readDiscSpec(description, "d.txt", dir.string(), disc);
  const auto& files = disc.files();
  // The disc keeps names in upper case, so lookups must use that form. The 16 x 32 picture gives
  // two tiles, which still fill a whole 2048-byte texture.
  EXPECT_EQ(files.at("PVR_ETC.BIN").size(), 2048u);
  const Bytes& comp = files.at("CMP_ETC.BIN");
  EXPECT_EQ(Le_u32(comp.data()), 2u);
  EXPECT_EQ(comp[Le_u32(comp.data() + 16) + 1], 1) << "cell 0's texture flags";
  const Bytes& pack = files.at("CMP_ALL.PAK");
  // The entries come as 2, then 0; the highest number sets the count, and the gap at 1 becomes a
  // zero offset.
  EXPECT_EQ(Le_u32(pack.data() + 12), 3u);
  EXPECT_EQ(Le_u32(pack.data() + 20), 0u) << "entry 1 absent";
  const uint32_t two = Le_u32(pack.data() + 24);
  EXPECT_EQ(std::string(pack.begin() + two, pack.begin() + two + 3), "ONE");
  const Bytes& afs = files.at("KZ6_PVRALL.AFS");
  EXPECT_EQ(Le_u32(afs.data() + 4), 4u) << "files 0 to 3";
  // The directory holds offset and size pairs of 8 bytes from byte 8, so file 0's size is at 12
  // and file 1's at 20.
  EXPECT_EQ(Le_u32(afs.data() + 8 + 4), 0u) << "file 0 not given: empty";
  EXPECT_EQ(Le_u32(afs.data() + 16 + 4), 2048u);
  // The two text files make one program-data file.
  ProgData data;
  std::string error;
  const Bytes& progdata = files.at("PROGDATA.BIN");
  const TableDef* const defs[] = {&kDemoDataTable, &kAnimeScriptTable, &kHitBoxListTable};
  EXPECT_TRUE(data.load(progdata, error, defs)) << error;

  // A fault inside a block is reported at its own line, but a missing 'end' at the line that
  // opened the block.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"composition X\n  part 0 0 1 1 3\nend\n", "d.txt:2: a part before any cell"},
      {"composition X\n  cell\n  part 0 0 2 1 3\nend\n", "lists 1"},
      {"cmppak X\n  entry 1 < one.cmp\n  entry 1 < one.cmp\nend\n", "d.txt:3: entry 1 given twice"},
      {"afs X\n  entry 0 tex4 < one.cmp\nend\n", "one.cmp: not a PNG"},
      {"composition X\n  cell\n", "d.txt:1: composition without its 'end'"},
  };
  for (const Bad& b : bad) {
    // A new disc for each case, so nothing added before a failure can reach the next description.
    mkdisc::Disc d;
    try {
      mkdisc::readDiscSpec(b.text, "d.txt", dir.string(), d);
      ADD_FAILURE() << b.text;
    } catch (const mkdisc::DiscSpecError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(b.message)) << b.text;
    }
  }
  fs::remove_all(dir);
}

TEST(ObjBankWriters, TheBankListingNamesEveryBanksFiles) {
  const std::string listing = mkdisc::bankListing();
  // The first line is compared whole; the searches below start with a newline so that, say, 27
  // cannot match inside 127.
  EXPECT_EQ(listing.substr(0, listing.find('\n')), "0 ETC pvr_ETC.bin cmp_ETC.bin");
  EXPECT_NE(listing.find("\n27 PL001_RAV pvr_PL001_RAV.bin cmp_PL001_RAV.bin\n"), std::string::npos);
  EXPECT_NE(listing.find("\n39 PL101_RAV_FLY "), std::string::npos);
  EXPECT_NE(listing.find("\n72 VH003_FLY "), std::string::npos);
  EXPECT_NE(listing.find("\n132 DEMO_BLP pvr_DEMO_BLP.bin cmp_DEMO_BLP.bin\n"), std::string::npos);
  // Banks 0 to 132 make 133 lines, the last one ended by a newline too.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 133);
}

}  // namespace
