// The mission's drawn player, soldier and prisoner banks: their scripts keep
// the events of the banks the player and soldier tests are written against
// (the routine calls, variables and damage-box sets at the same units, the
// same lengths), and a sheet of their frames to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "game/data/anim_calls.h"
#include "tests/game/player/strike_scripts.h"
#include "tests/game/player/upper_scripts.h"
#include "tests/game/soldier/soldier_banks.h"
#include "tests/support/golden.h"
#include "tests/tools/demodisc/bank_sheet.h"
#include "tools/demodisc/bank_art.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/foot_art.h"
#include "tools/demodisc/player_art.h"
#include "tools/demodisc/prop_art.h"
#include "tools/demodisc/soldier_art.h"

namespace {

using demodisc::DrawnBank;

using demodisc_test::timeline;

std::vector<std::string> fromFixture(const std::string& script) { return timeline(script); }

// Drawing a disc's content is for the mission edition.
class FigureBanks : public ::testing::Test {
 protected:
  void SetUp() override { demodisc::edition() = demodisc::Edition::kMission; }
};

TEST_F(FigureBanks, FramesAreDrawnWithoutMovingAnyEvent) {
  // Each case: a script, the frames, the step; what it must become.
  const struct {
    std::string script;
    std::vector<int> cells;
    int step;
    std::string want;
  } cases[] = {
      {"hitbox 1 cell 4 0 0 0 call 60 wait 20 call 69 wait 5 end",
       {7, 8, 9},
       8,
       "hitbox 1 cell 4 7 0 0 call 60 wait 8 cell 4 8 0 0 wait 8 cell 4 9 0 0 wait 4 call 69 wait 5 end"},
      // The second cell of a script starts from its own frame.
      {"cell 4 0 0 0 wait 4 loop 0 cell 4 1 0 0 wait 16 next",
       {3, 4},
       8,
       "cell 4 3 0 0 wait 4 loop 0 cell 4 4 0 0 wait 8 cell 4 3 0 0 wait 8 next"},
      // A pick's rows take the frames in order and its wait is not cut.
      {"pick 6 3 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 wait 24 end",
       {5, 6, 7, 8},
       8,
       "pick 6 3 cell 4 5 0 0 cell 4 6 0 0 cell 4 7 0 0 wait 24 end"},
      // No cell: nothing drawn, nothing cut; one frame: nothing cut.
      {"call 69 wait 24 end", {1, 2}, 8, "call 69 wait 24 end"},
      {"cell 4 0 0 0 wait 30 end", {2}, 8, "cell 4 2 0 0 wait 30 end"},
  };
  for (const auto& c : cases) EXPECT_EQ(demodisc::withFrames(c.script, c.cells, c.step), c.want) << c.script;
}

TEST_F(FigureBanks, SoldierPrisonerAndLaterSoldierScriptsKeepTheirEvents) {
  const std::map<int, DrawnBank> banks = demodisc::makeSoldierBanks();
  const DrawnBank& soldier = banks.at(demodisc::kSoldierBank);
  const DrawnBank& prisoner = banks.at(demodisc::kPrisonerBank);
  for (const auto& [n, script] : tk01_test::soldierBank25()) {
    ASSERT_LT(static_cast<size_t>(n), soldier.animations.size());
    EXPECT_EQ(timeline(soldier.animations[static_cast<size_t>(n)]), fromFixture(script)) << "bank 25 animation " << n;
  }
  for (const auto& [n, script] : tk01_test::prisonerBank69()) {
    ASSERT_LT(static_cast<size_t>(n), prisoner.animations.size());
    EXPECT_EQ(timeline(prisoner.animations[static_cast<size_t>(n)]), fromFixture(script)) << "bank 69 animation " << n;
  }
  // The later soldiers' banks, every animation of them; the cart's driver.
  const std::map<int, DrawnBank> props = demodisc::makePropBanks();
  const struct {
    int bank;
    const DrawnBank& drawn;
    std::vector<std::string> fixture;
  } later[] = {
      {demodisc::kRifleBank, banks.at(demodisc::kRifleBank), tk01_test::rifleBank91()},
      {demodisc::kCartBank, props.at(demodisc::kCartBank), tk01_test::cartBank82()},
      {demodisc::kBatBank, props.at(demodisc::kBatBank), tk01_test::batBank97()},
      {demodisc::kShieldBank, banks.at(demodisc::kShieldBank), tk01_test::shieldBank77()},
  };
  // Past a fixture's animations its bank holds the support soldiers'.
  for (const auto& l : later) {
    ASSERT_GE(l.drawn.animations.size(), l.fixture.size()) << "bank " << l.bank;
    for (size_t n = 0; n < l.fixture.size(); ++n)
      EXPECT_EQ(timeline(l.drawn.animations[n]), fromFixture(l.fixture[n])) << "bank " << l.bank << " animation " << n;
  }
  EXPECT_EQ(props.at(demodisc::kCartBank).hitDefs, std::vector<std::string>{tk01_test::cartHitRow()});
  const auto driver = tk01_test::cartDriverScripts();
  for (const auto& [n, script] : driver.at(25)) {
    if (n == 92) continue;  // the common soldiers' collapse: it holds, as theirs does
    EXPECT_EQ(timeline(soldier.animations.at(static_cast<size_t>(n))), fromFixture(script))
        << "bank 25 animation " << n;
  }
  // The damage-box sets the scripts name are the ones the tests use.
  ASSERT_GE(soldier.hitDefs.size(), tk01_test::soldierHitRows().size());
  for (size_t k = 0; k < tk01_test::soldierHitRows().size(); ++k)
    EXPECT_EQ(soldier.hitDefs[k], tk01_test::soldierHitRows()[k]);
  EXPECT_EQ(prisoner.hitDefs, tk01_test::prisonerHitRows());
}

// The player's rows: row r's animation through the mission's motion tables.
struct Motions {
  std::vector<std::vector<int>> rows;  // 111 x 10
  std::vector<int> map;                // motion -> animation, -1 none
};
Motions motions() {
  Motions m;
  std::istringstream rows(demodisc::playerMotionRows());
  for (std::string line; std::getline(rows, line);) {
    std::istringstream in(line);
    std::vector<int> r;
    for (int v; in >> v;) r.push_back(v);
    m.rows.push_back(r);
  }
  std::istringstream maps(demodisc::playerMotionMaps());
  std::string first;
  std::getline(maps, first);
  std::istringstream in(first);
  std::string w;
  in >> w;  // the character
  while (in >> w) m.map.push_back(w == "-" ? -1 : std::stoi(w));
  return m;
}

// Row r's script in the condition through the tables; "" when it has none.
std::string scriptOf(const Motions& m, const DrawnBank& bank, int row, int condition) {
  const int motion = m.rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(condition));
  if (!motion) return "";
  const int a = m.map.at(static_cast<size_t>(motion));
  return a < 0 ? "" : bank.animations.at(static_cast<size_t>(a));
}

TEST_F(FigureBanks, PlayerRowsCallTheirRoutinesWhereTheTestsExpect) {
  const Motions m = motions();
  ASSERT_EQ(m.rows.size(), 111u);
  const DrawnBank bank = demodisc::makePlayerBank(0);
  auto scriptOf = [&](int row, int condition) { return ::scriptOf(m, bank, row, condition); };
  // The fire, knife and throw rows: the fixture's events at the fixture's
  // units (the shot's and the throw's muzzle are the art's own).
  auto callsOnly = [](std::vector<std::string> t) {
    for (std::string& e : t)
      if (e.find(" call 3 ") != std::string::npos || e.find(" call 5 ") != std::string::npos)
        e = e.substr(0, e.find(" call ") + 7);
    return t;
  };
  for (int row = 50; row <= 82; ++row) {
    const int fixture = player_test::animOfRow(row);
    if (fixture != player_test::kFire && fixture != player_test::kKnife && fixture != player_test::kThrow) continue;
    EXPECT_EQ(callsOnly(timeline(scriptOf(row, 0))),
              callsOnly(timeline(player_test::kUpperScripts[static_cast<size_t>(fixture)])))
        << "row " << row;
  }
  // The rows the states need exist in conditions 0-4, with a script; the
  // rows that exist for no condition have no motion.
  for (int row : {1, 2, 5, 6, 9, 12, 21, 39, 40, 41, 43, 44, 47, 49, 52, 53, 60, 65, 71, 77, 91, 93, 96, 98})
    for (int c = 0; c <= 4; ++c) EXPECT_NE(scriptOf(row, c), "") << "row " << row << " condition " << c;
  for (int row : {11, 42, 45})
    for (int c = 0; c < 10; ++c) EXPECT_EQ(m.rows[static_cast<size_t>(row)][static_cast<size_t>(c)], 0) << row;
  // Crouching fire of weapon 18 is conditions 2 and 4's; the rest of the
  // crouching fire rows theirs.
  EXPECT_EQ(scriptOf(20, 0), "");
  EXPECT_NE(scriptOf(20, 2), "");
  EXPECT_EQ(scriptOf(15, 2), "");
}

// The strike, grab and special rows: the strike tests' timing, the blow on
// the strikes' second frame, the special's hit before its cut point; only in
// conditions 0-2, so a player in any other neither strikes nor grabs.
TEST_F(FigureBanks, StrikeGrabAndSpecialRowsKeepTheStrikeTestsTiming) {
  const Motions m = motions();
  const DrawnBank bank = demodisc::makePlayerBank(5);
  auto unitOf = [](const std::vector<std::string>& t, const std::string& what) {
    for (const std::string& e : t)
      if (e.size() > e.find(':') + 1 && e.substr(e.find(':') + 2) == what) return std::stoi(e);
    return -1;
  };
  auto without = [](std::vector<std::string> t, const std::string& what) {
    t.erase(std::remove_if(t.begin(), t.end(), [&](const std::string& e) { return e.find(": " + what) != e.npos; }),
            t.end());
    return t;
  };
  for (int row = 31; row <= 36; ++row) {
    SCOPED_TRACE(row);
    const std::string script = scriptOf(m, bank, row, 0);
    ASSERT_NE(script, "");
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(scriptOf(m, bank, row, c), script) << "condition " << c;
    for (int c = 3; c < 10; ++c) EXPECT_EQ(m.rows[static_cast<size_t>(row)][static_cast<size_t>(c)], 0) << c;
    const std::vector<std::string> t = timeline(script);
    const int length = std::stoi(t.back());
    if (row == 36) {
      // The special: the hit, then the cut point, then more of the row.
      const int hit = unitOf(t, "call 7"), cut = unitOf(t, "set8 0 1");
      EXPECT_GT(hit, 0);
      EXPECT_GT(cut, hit);
      EXPECT_GT(length, cut);
      EXPECT_EQ(without(without(t, "call 7"), "set8 0 1").size(), 2u) << script;  // the end and the length
      continue;
    }
    // The strikes land on their second frame (one frame is 2 units).
    const int blow = unitOf(t, "call 6");
    EXPECT_EQ(blow, row <= 32 ? 2 : -1);
    EXPECT_EQ(without(t, "call 6"), fromFixture(player_test::strikeRowScript(row)));
  }
}

// A sheet of frames to look at, 64 x 64 each, in their palettes, on grey:
// the first and the fourth player, the soldiers, the prisoners and the
// carrier, the crates, weapons, explosions and signs, the parachute, the
// grenade and the blood, the rifle soldier, the bats and the missile cart;
// the markers, the shield soldier and the players' strikes.
TEST_F(FigureBanks, SheetOfFrames) {
  demodisc_test::FrameSheet sheet(16, 16);
  using demodisc_test::palette;
  using demodisc_test::shown;
  auto draw = [&](const DrawnBank& bank, const std::vector<uint32_t>& colours, const std::vector<int>& cells) {
    sheet.draw(bank, colours, cells);
  };
  auto row = [&](int from) { sheet.row(from); };
  int& slot = sheet.slot;
  int& lift = sheet.lift;
  // The player: legs, upper body, whole-body poses, deaths.
  const DrawnBank player = demodisc::makePlayerBank(0);
  const std::vector<uint32_t> blue = palette(demodisc::playerPaletteRow(886));
  row(0);
  draw(player, blue, shown(player, {0, 1, 2, 3, 4, 6, 10, 11, 12}, 16));
  row(1);
  draw(player, blue, shown(player, {13, 14, 19, 20, 22, 25, 26, 28, 29, 30, 31, 32}, 16));
  const DrawnBank fourth = demodisc::makePlayerBank(3);
  row(2);
  draw(fourth, palette(demodisc::playerPaletteRow(887)), shown(fourth, {1, 10, 11, 13, 14, 21, 22, 29}, 16));
  const std::map<int, DrawnBank> banks = demodisc::makeSoldierBanks();
  const DrawnBank& soldier = banks.at(demodisc::kSoldierBank);
  row(3);
  draw(soldier, palette(soldier.palettes.at(0)), shown(soldier, {0, 9, 10, 13, 17, 26, 42, 44, 70}, 16));
  row(4);
  draw(soldier, palette(soldier.palettes.at(0)), shown(soldier, {11, 36, 91, 93, 112, 143}, 16));
  const DrawnBank& prisoner = banks.at(demodisc::kPrisonerBank);
  row(5);
  draw(prisoner, palette(prisoner.palettes.at(0)), shown(prisoner, {2, 5, 6, 15, 21, 24, 37, 39, 68}, 16));
  row(6);
  draw(prisoner, palette(prisoner.palettes.at(7)), shown(prisoner, {43, 44, 60, 62, 63}, 16));
  const std::map<int, DrawnBank> props = demodisc::makePropBanks();
  row(7);
  draw(props.at(6), palette(props.at(6).palettes.at(0)), shown(props.at(6), {2, 4}, 4));
  draw(props.at(22), palette(props.at(22).palettes.at(4)), shown(props.at(22), {76, 78, 82, 69}, 12));
  row(8);
  draw(props.at(23), palette(props.at(22).palettes.at(5)), shown(props.at(23), {20}, 8));
  draw(props.at(128), palette(props.at(128).palettes.at(1)), shown(props.at(128), {0, 12, 13, 14, 16, 2}, 6));
  draw(props.at(70), palette(prisoner.palettes.at(0)), shown(props.at(70), {50}, 2));
  // The parachute, the thrown gun, the grenade, the blood and the fire.
  row(9);
  draw(props.at(1), palette(props.at(1).palettes.at(0)), shown(props.at(1), {19, 22}, 6));
  lift = 24;
  draw(props.at(1), palette(demodisc::playerPaletteRow(886)), shown(props.at(1), {6}, 4));
  lift = 24;
  draw(props.at(18), palette(props.at(18).palettes.at(0)), shown(props.at(18), {2}, 2));
  draw(props.at(24), palette(props.at(22).palettes.at(9)), shown(props.at(24), {4}, 4));
  // The rifle soldier.
  const DrawnBank& rifle = banks.at(demodisc::kRifleBank);
  row(10);
  lift = 4;
  draw(rifle, palette(rifle.palettes.at(0)), shown(rifle, {6, 25, 10, 31, 34, 44}, 16));
  // The bats, and the missile cart (two slots wide, every other slot).
  const DrawnBank& bats = props.at(demodisc::kBatBank);
  row(11);
  lift = 16;
  draw(bats, palette(bats.palettes.at(0)), shown(bats, {2, 5, 11, 16, 21}, 16));
  const DrawnBank& cart = props.at(demodisc::kCartBank);
  lift = 4;
  const std::vector<int> carts = shown(cart, {2, 44, 60}, 5);
  for (size_t k = 0; k < carts.size(); ++k) {
    row(12);
    slot += 1 + 3 * static_cast<int>(k);
    draw(cart, palette(cart.palettes.at(0)), {carts[k]});
  }
  // Bank 21's markers (drawn at double size): the players', the flying
  // prisoner, the small vehicles (two slots wide).
  const DrawnBank signs = demodisc::makeSignBank();
  row(13);
  draw(signs, palette(signs.palettes.at(1)), shown(signs, {21}, 2));
  draw(signs, palette(signs.palettes.at(2)), shown(signs, {22}, 1));
  lift = 24;
  draw(signs, palette(prisoner.palettes.at(0)), shown(signs, {37}, 2));
  lift = 4;
  for (int k = 0; k < 4; ++k) {
    row(13);
    slot += 6 + 2 * k;
    draw(signs, palette(signs.palettes.at(3)), shown(signs, {31 + k}, 1));
  }
  // The shield soldier with his shield before him, then the shield's poses,
  // the hand and the flashes alone.
  const DrawnBank& shield = banks.at(demodisc::kShieldBank);
  const std::vector<uint32_t> shieldColours = palette(shield.palettes.at(0));
  row(14);
  for (const auto& [body, plate] : std::vector<std::pair<int, int>>{{1, 47}, {2, 48}, {8, 47}, {14, 15}, {35, 36}}) {
    const int at = slot;
    draw(shield, shieldColours, shown(shield, {body}, 1));
    slot = at;
    draw(shield, shieldColours, shown(shield, {plate}, 1));
  }
  draw(shield, shieldColours, shown(shield, {31, 39}, 2));
  draw(shield, shieldColours, shown(shield, {47, 48, 15, 36, 19}, 5));
  draw(shield, shieldColours, shown(shield, {55}, 3));
  // The first player's strikes, grab, release, follow-through and special.
  row(15);
  lift = 4;
  draw(player, blue, shown(player, {36, 37, 38, 39, 40, 41}, 16));
  kz6test::expectGoldenPicture("tests/tools/demodisc", "figure_sheet", sheet.pixels(), sheet.width(), sheet.height());
}

// The foot soldiers' sheet: the bazooka soldier standing, running, walking,
// kneeling, lying, jumping, turning; his barrel by elevation and his shots
// along each aim; the paratrooper hanging and firing down, the thrown
// bazooka; the arm gunner and his arm; the grenadier and the shield soldier
// with the shield by pose; their shell, bullet, grenade, smoke and flash.
TEST_F(FigureBanks, FootSoldiersSheet) {
  demodisc_test::FrameSheet f(16, 7);
  using demodisc_test::palette;
  using demodisc_test::shown;
  const std::map<int, DrawnBank> props = demodisc::makePropBanks();
  const std::map<int, DrawnBank> banks = demodisc::makeSoldierBanks();
  const DrawnBank& bazooka = props.at(demodisc::kBazookaBank);
  const DrawnBank& soldier = banks.at(demodisc::kSoldierBank);
  const std::vector<uint32_t> dressed = palette(soldier.palettes.at(0));
  f.draw(bazooka, dressed, shown(bazooka, {2, 3, 5, 12, 18, 24, 30}, 16));
  f.row(1);
  f.draw(bazooka, dressed, shown(bazooka, {41}, 16));
  f.row(2);
  f.draw(bazooka, dressed, shown(bazooka, {48, 50, 52, 54, 56, 58, 60, 62, 64, 15, 19}, 16));
  f.row(3);
  f.draw(bazooka, dressed, shown(bazooka, {68, 73, 75, 77, 79, 81, 105}, 16));
  f.row(4);
  const DrawnBank& arm = props.at(demodisc::kArmGunBank);
  const std::vector<uint32_t> armColours = palette(arm.palettes.at(0));
  f.draw(arm, armColours, shown(arm, {3, 2, 5}, 6));
  for (int pose : {0, 16, 18}) {
    const int at = f.slot;
    f.draw(arm, armColours, shown(arm, {3}, 1));
    f.slot = at;
    f.draw(arm, armColours, {shown(arm, {7}, 20).at(static_cast<size_t>(pose))});
  }
  f.row(5);
  f.draw(soldier, dressed, shown(soldier, {179, 180, 182, 183, 184}, 8));
  const DrawnBank& shield = banks.at(demodisc::kShieldBank);
  const std::vector<uint32_t> shieldColours = palette(shield.palettes.at(0));
  for (const auto& [body, plate] : std::vector<std::pair<int, int>>{{65, 82}, {70, 75}, {73, 79}, {78, 81}}) {
    const int at = f.slot;
    f.draw(shield, shieldColours, shown(shield, {body}, 1));
    f.slot = at;
    f.draw(shield, shieldColours, shown(shield, {plate}, 1));
  }
  f.draw(shield, shieldColours, shown(shield, {84}, 2));
  f.row(6);
  f.lift = 32;
  const std::vector<uint32_t> glow = palette(bazooka.palettes.at(0));
  f.draw(props.at(22), glow, shown(props.at(22), {57, 63, 66}, 6));
  f.draw(props.at(23), glow, shown(props.at(23), {5}, 4));
  f.draw(props.at(24), glow, shown(props.at(24), {83, 85}, 3));
  kz6test::expectGoldenPicture("tests/tools/demodisc", "foot_sheet", f.pixels(), f.width(), f.height());
}

}  // namespace
