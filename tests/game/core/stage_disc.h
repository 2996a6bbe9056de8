// A stage disc for the in-process runs of the game main: one area whose near
// layer is 8 x 2 numbered pages of 256 pixels over a collision map the test
// draws, with the program data, palettes and textures the boot and a stage's
// objects read. Written with mkdisc's writers, as the tools write real discs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/asyncio.h"
#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/scroll.h"
#include "game/core/scroll_script.h"
#include "game/core/shared.h"
#include "game/data/progdata.h"
#include "glue/kit_files.h"
#include "handheld/display/png.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/game/core/world_fixture.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/discspec.h"

namespace stage_disc {

inline std::string repeated(const std::string& row, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += row + "\n";
  return text;
}

// Page n: a colour of its own, a dark frame, and its number in large digits
// (0x00BBGGRR, as PNG files are written).
inline std::vector<uint32_t> numberedPage(int n) {
  // 3 x 5 digits, one row per entry, bit 2 the leftmost column.
  static constexpr uint8_t kDigits[10][5] = {
      {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
      {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
  };
  constexpr int kSide = 256, kScale = 24;
  const uint32_t hue = 0x303030u + static_cast<uint32_t>((n * 53) % 160) +
                       (static_cast<uint32_t>((n * 97) % 160) << 8) + (static_cast<uint32_t>((n * 31) % 160) << 16);
  std::vector<uint32_t> pixels(kSide * kSide, hue);
  for (int i = 0; i < kSide; ++i)
    for (int t = 0; t < 4; ++t) {
      pixels[t * kSide + i] = pixels[(kSide - 1 - t) * kSide + i] = 0x202020;
      pixels[i * kSide + t] = pixels[i * kSide + kSide - 1 - t] = 0x202020;
    }
  const int digits[2] = {n / 10, n % 10};
  for (int d = 0; d < 2; ++d)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col) {
        if (!(kDigits[digits[d]][row] & (4 >> col))) continue;
        for (int y = 0; y < kScale; ++y)
          for (int x = 0; x < kScale; ++x)
            pixels[(68 + row * kScale + y) * kSide + 32 + d * 104 + col * kScale + x] = 0xFFFFFF;
      }
  return pixels;
}

// A collision map of 64 x 20 blocks: the art's 40 rows of 8-pixel cells top
// first, 128 characters each ('#' solid, '.' air); 1,024 by 320 pixels.
inline std::string collisionMap(const std::vector<std::string>& rows) {
  std::string art = "64 20";
  for (const std::string& r : rows) art += " \"" + r + "\"";
  return art;
}

// Flat ground: the bottom 8 of the 40 rows solid.
inline std::vector<std::string> flatGround() {
  std::vector<std::string> rows;
  for (int r = 0; r < 40; ++r) rows.push_back(std::string(128, r < 32 ? '.' : '#'));
  return rows;
}

struct StageTables {
  std::string collision = collisionMap(flatGround());
  std::string routes;
  std::string layerScripts;
  std::string scrollScript;
  // More tables' rows (names of the program-data text), after the stage's.
  std::map<std::string, std::string> more;
  // Bank -> its animations, as the program-data fixture takes them, and its
  // hit-box sets with the rows of Hit_Def_Table they name.
  std::map<int, std::vector<std::string>> scripts;
  std::map<int, std::vector<int>> hitSets;
  std::string hitDefs;
  // The players' motion rows and maps, as the program-data fixture takes
  // them (none by default).
  std::string motionRows = kz6test::ProgDataFixture::noMotionRows();
  std::string motionMaps;
  // Rows of Level_Table and Motion_Script_Table, as the fixture takes them.
  std::string levels, motionScripts;
};

// The program data: the collision map as map 1, area 0's near layer 8 x 2
// numbered pages, the stage record 0 on it and its scroll script 0.
inline std::string tables(const StageTables& s) {
  std::string nearMap = "8 2";
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) nearMap += " " + std::to_string(2 * c + r);
  const std::string stage = "0 3 3 0 0 0 0 0 \"1-01:NUMBERS\" 0";
  kz6test::ProgDataFixture f;
  f.scripts = s.scripts;
  f.hitSets = s.hitSets;
  f.hitDefs = s.hitDefs;
  f.motionRows = s.motionRows;
  f.motionMaps = s.motionMaps;
  f.levels = s.levels;
  f.motionScripts = s.motionScripts;
  f.stages = {
      {"Collision_Map_Table", s.collision},
      {"Layer_Script_Table", s.layerScripts},
      {"Route_Table", s.routes},
      {"Bg_Area_Table", "0xFFFF 1 1 -2  1 1 -2  " + nearMap + "\n" + repeated("0xFFFF 1 1 -2 1 1 -2 1 1 -2", 23)},
      {"Bg_Write_Table", repeated("0", 24)},
      {"Item_Kind_List", "1"},
      {"Route_Point_Table", "72 256 3 16 0 1"},
      {"Scroll_Script_Table", s.scrollScript},
      {"Stage_Table", repeated(stage, 14)},
  };
  for (const auto& [name, rows] : s.more) f.stages[name] = rows;
  return f.text();
}

// The disc, made from a description in `dir`: the pages from pictures, the
// empty overwrite file, the palettes, the program data from its text and the
// fixture's textures; the program data is loaded as the boot would.
inline void writeDisc(const std::filesystem::path& dir, const std::string& tablesText, mkdisc::Disc& disc) {
  std::string description = "vqafs KZ6_0101.afs\n";
  for (int n = 0; n < 16; ++n) {
    const std::string png = "page" + std::to_string(n) + ".png";
    ASSERT_TRUE(hh::display::writePng((dir / png).string(), numberedPage(n).data(), 256, 256));
    description += "  entry\n  image 2 < " + png + "\n";
  }
  description += "end\nvqafs KZ6_MAPWRI.afs\n" + repeated("  entry", 24) + "end\n";
  for (const char* file : {"obj_pal01.dat", "obj_pal02.dat", "obj_pal03.dat"})
    description += std::string("palette ") + file + "\n  0x0000 0x7FFF\nend\n";
  description += "progdata progdata.bin < tables.txt\n";
  std::ofstream(dir / "tables.txt") << tablesText;
  mkdisc::readDiscSpec(description, "stage.txt", dir.string(), disc);
  for (const char* name : {"KZ6_MAPANM.afs", "KZ6_ADXALL.afs"}) disc.addFile(name, mkdisc::writeAfs({{1, 2, 3}}));
  disc.addFile("fix.pvm", world_test::fixPvm());
  disc.addFile("KZ6_PVRALL.afs", bank_test::texturePartition());
  disc.addFile("cmp_all.pak", bank_test::compositionPack());
  disc.addFile("kz6_fix_256x256.pvr", bank_test::panelTexture());
  const std::vector<uint8_t>& bytes = disc.files().at("PROGDATA.BIN");
  std::string error;
  ASSERT_TRUE(Prog_data().load(bytes, error)) << error;
}

// What the stage flow does first: area 0 set up under scroll script 0, its
// layers placed and loaded.
inline void areaSetUp() {
  Scene_kind = 99;
  Game_Work.area = 0;
  Bg_area_set(0);
  Scroll_init(0, 0, Scroll_script(0).bytes);
  Bg_scroll_update();
  Bg_prepare();
  Bg_stage_load();
}

// Thrown by a driver to end the game main's run.
struct DriverDone {};

// The game main with the driver in the system task's place, until the driver
// throws DriverDone; for the body of a world test's session.
inline void playGameMain(TaskFn driver) {
  initAsyncIO();
  gCoreHooks.System_task = driver;
  try {
    Game_main();
  } catch (const DriverDone&) {
  }
  Loader_reset();
  resetKitFiles();
  shutdownAsyncIO();
}

}  // namespace stage_disc
