// Tests of the loader, the partitions and the text layer's font.
#include "game/core/loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handheld/io/faults.h"
#include "tests/game/core/world_fixture.h"

namespace {

using kz6test::fatalOf;
using world_test::DiscWorldTest;

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

int logCount(const std::string& text) { return shell_test::countLogged(text); }

TEST_F(DiscWorldTest, WholeFileLoadsRoundToSectorsWithSlackAndZeros) {
  disc.addFile("ONE.BIN", {0x5A});
  disc.addFile("DATA.BIN", pattern(5000));
  world([] {
    EXPECT_EQ(GdLoad("ONE.BIN"), 2048u);
    EXPECT_EQ(logCount("GdLoad - Requesting 20480 bytes"), 1);
    EXPECT_EQ(Load_size, 1u);
    EXPECT_EQ(Load_buffer[0], 0x5A);
    for (uint32_t i = 1; i < 20480; ++i) ASSERT_EQ(Load_buffer[i], 0) << i;
    EXPECT_EQ(fatalOf([] { GdLoad("DATA.BIN"); }), "GdLoad - Not released!");
    EXPECT_EQ(GdFree(), 255);
    EXPECT_EQ(GdFree(), 0);

    // Sectors 1 and 2 of 5,000 bytes: 4,096 asked, 2,952 in the file.
    EXPECT_EQ(GdSeekLoad("DATA.BIN", 1, 2), 4096u);
    EXPECT_EQ(Load_size, 2952u);
    EXPECT_EQ(std::memcmp(Load_buffer, pattern(5000).data() + 2048, 2952), 0);
    EXPECT_EQ(Load_buffer[2952], 0);
    EXPECT_EQ(GdFree(), 255);

    // Past the end: nothing allocated.
    EXPECT_EQ(GdSeekLoad("DATA.BIN", 2, 2), kLoadFailed);
    EXPECT_EQ(Load_buffer, nullptr);
    EXPECT_EQ(logCount("GdSeekLoad - Requesting"), 1);
    EXPECT_EQ(GdFree(), 0);
  });
}

TEST_F(DiscWorldTest, FailedReadsAreRetriedFromTheSamePlaceThenFatal) {
  disc.addFile("DATA.BIN", pattern(5000));
  world([] {
    // One read's worth of failures (the stream itself tries eight times).
    hh::io::Fault fault;
    fault.error = -1;
    fault.times = 8;
    fault.pathContains = "DATA.BIN";
    hh::io::injectFault(fault);
    EXPECT_EQ(GdLoad("DATA.BIN"), 6144u);
    EXPECT_EQ(logCount("gdFsRead failed"), 1);
    EXPECT_EQ(std::memcmp(Load_buffer, pattern(5000).data(), 5000), 0);
    GdFree();

    // A read whose bytes end before the file does is a failure too.
    hh::io::clearFaults();
    hh::io::Fault shortRead = fault;
    shortRead.error = 0;
    shortRead.shortCount = 0;
    shortRead.times = -1;
    hh::io::injectFault(shortRead);
    EXPECT_EQ(fatalOf([] { GdLoad("DATA.BIN"); }), "GdLoad - cannot read DATA.BIN");
    EXPECT_EQ(logCount("gdFsRead failed"), 4);
    Loader_reset();
    EXPECT_EQ(fatalOf([] { GdSeekLoad("DATA.BIN", 0, 1); }), "GdSeekLoad - cannot read DATA.BIN");
    hh::io::clearFaults();
  });
}

TEST_F(DiscWorldTest, PartitionsLoadIntoTheirSlotsAndTheFontBecomesEightPages) {
  addBootFiles();
  world([] {
    EXPECT_EQ(Afs_partition_load(4, 0), 255);
    EXPECT_EQ(logCount("ADXF_LoadPartitionNw : KZ6_0101.afs as id 0"), 1);
    EXPECT_EQ(afsPartition(0)->fileCount, 1u);
    EXPECT_EQ(Afs_partition_load(3, 3), 255);
    EXPECT_EQ(logCount("ADXF_LoadPartitionNw : KZ6_ADXALL.afs as id 3"), 1);
    EXPECT_EQ(Fix_tex_load(), 255);
    EXPECT_EQ(logCount("gsFsOpen : fix.pvm"), 1);
    EXPECT_EQ(Load_buffer, nullptr);  // freed once the pages are in
  });
}

TEST_F(DiscWorldTest, TextLayerDrawsTheCellsThatHaveATileFromTheirBanksPage) {
  addBootFiles();
  world([] {
    ASSERT_EQ(Fix_tex_load(), 255);
    for (uint16_t& cell : Fix_cells) cell = 0xFF;
    struct Cell {
      int column, row;
      uint16_t value;
      int page;  // -1: not drawn
    } cells[] = {
        {0, 1, 0x0341, 0},    // a character of bank 3
        {1, 1, 0x1441, 1},    // bank 4, colour 1
        {2, 1, 0x0000, 1},    // tile 0: a black cell
        {3, 1, 0x7123, 1},    // colour 7: a black cell
        {4, 1, 0x0320, -1},   // blank
        {5, 1, 0x0541, -1},   // no page for tiles 0x5xx
        {6, 0, 0x0341, -1},   // row 0 is not drawn
        {7, 31, 0x0341, -1},  // nor row 31
        {8, 1, 0x2341, 7},    // bank 3 in colours 1-3 from page 7
        {9, 1, 0x3341, 7},    // colour 3 too
        {10, 1, 0x6341, 0},   // other colours keep page 0
        {11, 1, 0x302D, 2},   // bank 0: the plain characters
        {12, 1, 0x5841, 3},   // bank 8: large characters, left half
        {13, 1, 0x5943, 4},   // bank 9: their right half
        {14, 1, 0x4A41, 5},   // bank 10: tall characters
        {15, 1, 0xACCC, 6},   // bank 12: two-byte characters
        {16, 1, 0x3B5A, -1},  // bank 11: none
        {17, 1, 0x0D00, -1},  // bank 13: none
        {18, 1, 0x0FFF, -1},  // bank 15: none
        {39, 30, 0xC341, 0},
    };
    for (const Cell& c : cells) Fix_cells[c.column * kFixRows + c.row] = c.value;
    Fix_dirty = 1;
    Fix_draw();
    std::vector<int> expected, drawn;
    for (const Cell& c : cells)
      if (c.page >= 0) expected.push_back(c.page);
    for (int i = 0; i < Fix_quads(); ++i) drawn.push_back(Fix_quad_page(i));
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(Fix_quad_page(Fix_quads()), -1);
    EXPECT_EQ(Fix_dirty, 0);
  });
}

TEST_F(DiscWorldTest, DrawResetSetsTheStreamsIdleAndTheBaseColour) {
  world([] {
    Bg_stream_state = 3;
    Obj_stream_state = 1;
    Stage_partition = 7;
    Debug_flags = 1u << 28;
    Draw_reset();
    EXPECT_EQ(Bg_stream_state, kStreamIdle);
    EXPECT_EQ(Obj_stream_state, kStreamIdle);
    EXPECT_EQ(Stage_partition, 0);
    EXPECT_EQ(Base_draw_color, 0xFFFFFFFFu);
    Debug_flags = 0;
    Draw_reset();
    EXPECT_EQ(Base_draw_color, 0xFFC0C0C0u);
  });
}

}  // namespace
