// Writing the deaths' stage disc.
#include "deaths_disc.h"

#include <stdexcept>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "tests/game/player/upper_scripts.h"

namespace deaths_disc {

namespace {

// The collision art: ground 96 px high, the wall 80 pixels above it and 16
// wide, the pits through the whole map, the pool at the second pit's foot.
char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col;
  for (int pit : kPits)
    if (x >= pit && x < pit + kPitWidth) return pit == kPool && row >= rows - kPoolDepth / 8 ? '~' : '.';
  if (row >= rows - 12) return '#';
  if (row >= rows - 22 && x >= kWall && x < kWall + 16) return '#';
  return '.';
}

std::vector<std::string> seen(std::vector<std::string> scripts) {
  for (std::string& s : scripts) s = "cell 4 0 0 0 " + s;
  return scripts;
}

}  // namespace

std::string stageText() {
  return demo_variant::withWaterPalettes(
      demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), cellArt));
}

std::map<int, std::vector<std::string>> fixtureBanks() {
  std::map<int, std::vector<std::string>> banks;
  // The shots' banks: every animation holds.
  for (int bank : {1, 7, 8, 9, 11, 14}) banks[bank] = seen(std::vector<std::string>(200, "hold"));
  banks[21] = std::vector<std::string>(320, "hold");
  // The effect banks play 4 frames; the water's rings and splashes among them.
  for (int bank : {23, 24}) {
    std::vector<std::string> s = player_test::upperEffectScripts();
    if (bank == 24) {
      s.resize(320, "wait 8 end");
      s[246] = s[249] = "loop 0 wait 2 next";
    }
    banks[bank] = seen(s);
  }
  banks[25] = fixture_banks::soldierBank(25);
  banks[27] = seen(player_test::kUpperScripts);
  return banks;
}

std::string tablesText(const std::string& hitRows) {
  std::string tables = demo_variant::withRowsFirst(demo_variant::sourceText("progdata.txt"), "Hit_Def_Table", hitRows);
  tables = demo_variant::withTableBody(tables, "Motion_Row_Table", player_test::upperMotionRows());
  return demo_variant::withTableBody(tables, "Player_Motion_Map", player_test::upperMotionMaps());
}

std::string banksText(const std::map<int, std::vector<std::string>>& banks, std::map<int, std::vector<int>> hitSets) {
  hitSets.merge(fixture_banks::soldierHitSets());
  return demo_variant::withBanks(demo_variant::sourceText("content/banks.txt"), banks, hitSets);
}

const std::string& disc() {
  static const std::string path = demo_variant::writeStageDisc(
      "deaths", {stageText(), banksText(fixtureBanks()), tablesText(fixture_banks::soldierHitRows()), {}});
  return path;
}

}  // namespace deaths_disc
