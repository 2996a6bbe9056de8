// The mission's drawn alien banks: every animation keeps the events of the
// scripts the alien tests play (calls, variables, sounds and damage-box sets
// at the same units, the same lengths), bank 70 keeps the stage result's
// prisoner, banks 26 and 70 carry the described damage-box sets, and a sheet
// of their frames to look at.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/golden.h"
#include "tests/tools/demodisc/bank_sheet.h"
#include "tools/demodisc/alien_art.h"
#include "tools/demodisc/alien_scripts.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/prop_art.h"

namespace {

using demodisc::DrawnBank;
using demodisc_test::FrameSheet;
using demodisc_test::palette;
using demodisc_test::shown;
using demodisc_test::timeline;

class AlienBanks : public ::testing::Test {
 protected:
  void SetUp() override {
    demodisc::edition() = demodisc::Edition::kMission;
    props = demodisc::makePropBanks();
    result70 = props.at(demodisc::kMarsBank);
    banks[demodisc::kOgroBank] = demodisc::ogroBank();
    banks[demodisc::kOgroaBank] = demodisc::ogroaBank();
    banks[demodisc::kOgrobBank] = demodisc::ogrobBank();
    banks[demodisc::kEscortBank] = demodisc::escortBank();
    banks[demodisc::kMarsBank] = props.at(demodisc::kMarsBank);
    demodisc::addCaptiveAlien(banks[demodisc::kMarsBank]);
    banks[22] = props.at(22);
    banks[24] = props.at(24);
    demodisc::addEscortShots(banks[22], banks[24]);
  }
  std::map<int, DrawnBank> props, banks;
  DrawnBank result70;
};

TEST_F(AlienBanks, DrawnScriptsKeepTheirEventsAndShowDrawnCells) {
  auto check = [&](int b, size_t n, const std::string& want) {
    const DrawnBank& bank = banks.at(b);
    ASSERT_LT(n, bank.animations.size()) << "bank " << b;
    const std::string& got = bank.animations[n];
    EXPECT_EQ(timeline(got), timeline(want)) << "bank " << b << " animation " << n;
    for (int c : demodisc_test::cellsOf(got))
      EXPECT_LT(static_cast<size_t>(c), bank.cells.size()) << "bank " << b << " animation " << n;
  };
  for (const auto& [b, scripts] : demodisc::alien_scripts::alienBanks()) {
    EXPECT_EQ(banks.at(b).animations.size(), scripts.size()) << "bank " << b;
    for (size_t n = 0; n < scripts.size(); ++n)
      if (b != demodisc::kMarsBank || n != 50) check(b, n, scripts[n]);
  }
  for (const auto& [b, scripts] : demodisc::alien_scripts::alienEffectScripts())
    for (const auto& [n, script] : scripts) check(b, static_cast<size_t>(n), script);
  // The stage result's waving prisoner stays, with its cells.
  EXPECT_EQ(banks.at(demodisc::kMarsBank).animations[50], result70.animations[50]);
  // The banks the escort's shots join keep their other animations.
  for (int b : {22, 24})
    for (size_t n = 0; n < props.at(b).animations.size(); ++n) {
      if (demodisc::alien_scripts::alienEffectScripts().at(b).count(static_cast<int>(n))) continue;
      EXPECT_EQ(banks.at(b).animations[n], props.at(b).animations[n]) << "bank " << b << " animation " << n;
    }
}

// The damage-box sets of banks 26 and 70 as the objects' description gives
// them (class key, then the box), side flags 2, no factors, no fixed
// damage: the Ogro's body and curled ball, the capsules by kind.
TEST_F(AlienBanks, TheOgrosAndTheCapsulesDamageBoxSetsAreTheDescriptions) {
  struct Set {
    int key, x, y, w, h;
  };
  const std::map<int, std::vector<Set>> sets = {
      {demodisc::kOgroBank,
       {{6, -22, 0, 40, 40},
        {6, -18, 0, 36, 40},
        {6, -22, 4, 40, 52},
        {6, -22, 11, 40, 57},
        {6, -6, -1, 16, 16},
        {6, -6, 0, 36, 40},
        {6, -49, 0, 36, 40},
        {6, -65, 0, 36, 40},
        {6, -97, 5, 36, 40},
        {6, -31, 9, 40, 40},
        {1, -20, -18, 40, 40},
        {1, -22, 0, 40, 40},
        {6, -8, -8, 16, 16},
        {6, -8, 0, 16, 8}}},
      {demodisc::kMarsBank,
       {{7, -16, -1, 32, 45},
        {7, -16, -45, 32, 45},
        {7, -13, -1, 32, 45},
        {7, -14, -51, 32, 51},
        {7, -15, -1, 32, 45},
        {7, -15, -52, 32, 52},
        {7, -15, -65, 32, 49}}},
  };
  for (const auto& [b, want] : sets) {
    const std::vector<std::string>& got = banks.at(b).hitDefs;
    ASSERT_EQ(got.size(), want.size()) << "bank " << b;
    for (size_t k = 0; k < want.size(); ++k) {
      const Set& d = want[k];
      EXPECT_EQ(got[k], std::to_string(d.key) + " 2 0 0 " + std::to_string(d.x) + " " + std::to_string(d.y) + " " +
                            std::to_string(d.w) + " " + std::to_string(d.h))
          << "bank " << b << " set " << k;
    }
  }
}

// The aliens' run-time palette by number.
std::vector<uint32_t> runtime(int number) {
  for (const auto& p : demodisc::alienRuntimePalettes())
    if (p.number == number) return palette(p.colours);
  ADD_FAILURE() << "no palette " << number;
  return std::vector<uint32_t>(16, 0xFF00FF);
}

// The Ogro in its moves, ball, deaths, parts and larvae, in two looks; the
// Ogroa on the floor and the ceiling, the gold one, its bubble and eye; the
// Ogrob, its gun, drops, shells and parts; the captive alien's capsules,
// remains, rope, the alien, the saucer and beams; the escort and its shots.
TEST_F(AlienBanks, SheetOfFrames) {
  FrameSheet s(16, 11);
  const DrawnBank& ogro = banks.at(demodisc::kOgroBank);
  const std::vector<uint32_t> green = runtime(4224);
  s.draw(ogro, green, shown(ogro, {1, 52, 53, 3, 6, 7, 58, 8, 9, 30, 44}, 16));
  s.row(1);
  s.draw(ogro, green, shown(ogro, {46, 49, 11, 12, 13, 14}, 16));
  s.lift = 32;
  s.draw(ogro, runtime(4229), shown(ogro, {47, 48}, 8));
  s.row(2);
  s.lift = 4;
  s.draw(ogro, runtime(4225), shown(ogro, {27, 28}, 8));
  s.lift = 16;
  s.draw(ogro, green, shown(ogro, {15, 16, 17, 18, 21, 24, 26}, 8));
  s.row(3);
  s.lift = 4;
  s.draw(ogro, runtime(4226), shown(ogro, {31, 32, 33, 34, 35, 36, 37}, 10));
  s.draw(ogro, runtime(4234), shown(ogro, {72}, 3));
  s.lift = 32;
  s.draw(ogro, runtime(4227), shown(ogro, {63}, 3));
  s.row(4);
  s.lift = 16;
  const DrawnBank& ogroa = banks.at(demodisc::kOgroaBank);
  s.draw(ogroa, runtime(4201), shown(ogroa, {1, 2, 3, 4, 5, 8, 28}, 16));
  s.draw(ogroa, runtime(4204), shown(ogroa, {1}, 2));
  s.row(5);
  s.lift = 48;
  s.draw(ogroa, runtime(4201), shown(ogroa, {11, 12, 13, 14, 16, 30}, 14));
  s.lift = 32;
  s.draw(ogroa, runtime(4202), shown(ogroa, {25, 26, 17}, 8));
  s.row(6);
  s.lift = 4;
  const DrawnBank& ogrob = banks.at(demodisc::kOgrobBank);
  const std::vector<uint32_t> purple = runtime(4215);
  s.draw(ogrob, purple, shown(ogrob, {1, 2, 4, 35, 16, 17, 8, 11}, 12));
  s.lift = 24;
  s.draw(ogrob, runtime(4216), shown(ogrob, {13, 14}, 4));
  s.row(7);
  s.draw(ogrob, runtime(4217), shown(ogrob, {18, 20, 22, 24, 25, 26, 27, 28}, 10));
  s.lift = 32;
  s.draw(ogrob, runtime(4221), shown(ogrob, {30, 31}, 4));
  s.draw(ogrob, purple, shown(ogrob, {38, 41}, 4));
  s.row(8);
  s.lift = 4;
  const DrawnBank& mars = banks.at(demodisc::kMarsBank);
  const std::vector<uint32_t> capsule = runtime(4313), alien = runtime(4311);
  s.draw(mars, capsule, shown(mars, {1, 3, 5, 10, 9, 26}, 10));
  s.lift = 56;
  s.draw(mars, capsule, shown(mars, {2, 4, 11}, 4));
  s.lift = 4;
  s.draw(mars, alien, shown(mars, {29, 30, 32, 33, 34, 38}, 10));
  s.row(9);
  s.lift = 40;
  s.draw(mars, capsule, shown(mars, {23, 24}, 2));
  s.lift = 32;
  s.draw(mars, runtime(4314), shown(mars, {42, 43}, 4));
  s.lift = 60;
  s.draw(mars, runtime(4314), shown(mars, {46, 47}, 6));
  s.row(10);
  s.lift = 32;
  const DrawnBank& escort = banks.at(demodisc::kEscortBank);
  s.draw(escort, palette(escort.palettes.at(0)), shown(escort, {5}, 2));
  s.draw(banks.at(22), palette(banks.at(22).palettes.back()), shown(banks.at(22), {47}, 2));
  s.draw(banks.at(24), palette(banks.at(22).palettes.back()), shown(banks.at(24), {60}, 3));
  s.draw(banks.at(24), palette(banks.at(24).palettes.back()), shown(banks.at(24), {59}, 3));
  kz6test::expectGoldenPicture("tests/tools/demodisc", "alien_sheet", s.pixels(), s.width(), s.height());
}

}  // namespace
