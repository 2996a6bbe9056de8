// The mission's drawn vehicles: their scripts hand the vehicles the events
// they act on (the mounts, the take-off, the recoil and crouch levels, the
// hatch counting down, the missile arming, the flash placed along the
// muzzle), and a sheet of their frames to look at.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/golden.h"
#include "tests/tools/demodisc/bank_sheet.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/player_art.h"
#include "tools/demodisc/prop_art.h"
#include "tools/demodisc/vehicle_art.h"

namespace {

using demodisc::DrawnBank;
using demodisc_test::timeline;

class VehicleBanks : public ::testing::Test {
 protected:
  void SetUp() override { demodisc::edition() = demodisc::Edition::kMission; }

  // The vehicles' banks with the shared ones they add to.
  static std::map<int, DrawnBank> all() {
    std::map<int, DrawnBank> banks = demodisc::makePropBanks();
    for (auto& [b, bank] : demodisc::makeVehicleBanks()) banks[b] = std::move(bank);
    demodisc::addVehicleAnimations(banks);
    return banks;
  }
};

// The events of a script (see timeline) that start with `what`.
std::vector<std::string> events(const std::string& script, const std::string& what) {
  std::vector<std::string> out;
  for (const std::string& e : timeline(script))
    if (e.substr(e.find(':') + 2).rfind(what, 0) == 0) out.push_back(e);
  return out;
}

TEST_F(VehicleBanks, TankScriptsSetTheMountAndTheLevelsTheStatesRead) {
  const std::map<int, DrawnBank> banks = all();
  const DrawnBank& tank = banks.at(demodisc::kTankBank);
  auto script = [&](int a) { return tank.animations.at(static_cast<size_t>(a)); };
  // Each case: an animation, the mount record it starts with, the events
  // on the recoil and crouch levels it must have (variables 0 and 1).
  const struct {
    int anim;
    std::string mount;
    std::vector<std::string> levels;
  } cases[] = {
      {75, "0: call 19 0 0", {"0: set8 1 0"}},                                // idle: standing
      {80, "0: call 19 0 1", {"0: set8 1 7"}},                                // crouched: fully down
      {42, "0: call 19 0 1", {"0: set8 1 5", "3: set8 1 7"}},                 // crouching: past 4 at once
      {10, "0: call 19 0 0", {"0: set8 1 0", "0: set8 1 3", "3: set8 1 0"}},  // standing up
      {118, "0: call 19 0 2", {"0: set8 0 255", "6: set8 0 0"}},              // the recoil, then over
      {110, "0: call 19 0 3", {}},                                            // the jump
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anim);
    const std::vector<std::string> mounts = events(script(c.anim), "call 19");
    ASSERT_FALSE(mounts.empty());
    EXPECT_EQ(mounts.front(), c.mount);
    std::vector<std::string> levels = events(script(c.anim), "set8 0"), crouch = events(script(c.anim), "set8 1");
    levels.insert(levels.end(), crouch.begin(), crouch.end());
    EXPECT_EQ(levels, c.levels);
  }
  // The driving animations store only filled mounts, standing or crouched,
  // and play on until the state changes them.
  for (int a : {86, 87, 88, 89}) EXPECT_EQ(events(script(a), "call 2").front(), "0: call 20 0 0") << a;
  for (int a : {94, 95, 96, 97}) EXPECT_EQ(events(script(a), "call 2").front(), "0: call 21 0 1") << a;
  for (int a : {75, 80, 86, 90, 94, 133}) {
    EXPECT_EQ(events(script(a), "loop").size(), 1u) << a << " loops";
    EXPECT_EQ(events(script(a), "end"), std::vector<std::string>{}) << a << " loops";
  }
  // The jump takes off (the jump speed, then off the ground) after its
  // crouch, and its take-off frame outlasts any rise.
  EXPECT_EQ(events(script(110), "call 17"), std::vector<std::string>{"4: call 17"});
  EXPECT_EQ(events(script(110), "call 18"), std::vector<std::string>{"4: call 18"});
  EXPECT_GE(std::stoi(timeline(script(110)).back()), 60);
}

TEST_F(VehicleBanks, JetScriptsSetTheAnchorTheHatchAndTheMissileArm) {
  const std::map<int, DrawnBank> banks = all();
  const DrawnBank& jet = banks.at(demodisc::kJetBank);
  auto script = [&](int a) { return jet.animations.at(static_cast<size_t>(a)); };
  // Flight takes the anchor by the tilt sprite (variable 0) every frame;
  // parked and boarding stand at the level sprite's anchor.
  for (int a : {10, 17, 18, 19, 20}) {
    EXPECT_EQ(events(script(a), "call 31"), std::vector<std::string>{"0: call 31 0 0"}) << a;
    EXPECT_EQ(events(script(a), "pick"), std::vector<std::string>{"0: pick 0 25"}) << a;
  }
  EXPECT_EQ(events(script(9), "call 30"), std::vector<std::string>{"0: call 30 0 12"});
  // Boarding: the hatch effect at once, the hatch variable counting down to
  // 0, which lets the jet take off.
  EXPECT_EQ(events(script(2), "call 32"), std::vector<std::string>{"0: call 32"});
  EXPECT_EQ(events(script(2), "set8 1"), (std::vector<std::string>{"0: set8 1 4", "2: set8 1 2", "4: set8 1 0"}));
  // The missile: armed (variable 5) only after it has left the jet, faster
  // by then (variable 3), its smoke at a height (variable 2).
  const DrawnBank& weapons = banks.at(22);
  const std::string missile = weapons.animations.at(88);
  EXPECT_EQ(events(missile, "set8 5"), std::vector<std::string>{"12: set8 5 1"});
  EXPECT_EQ(events(missile, "set32 3"),
            (std::vector<std::string>{"0: set32 3 0x20000", "6: set32 3 0x60000", "12: set32 3 0xA0000"}));
  EXPECT_EQ(events(missile, "set32 2").size(), 1u);
  // The cannon's flash on the ground: its offset along the muzzle
  // (variable 0), shrunk by pose (routine 22).
  const std::string flash = banks.at(24).animations.at(22);
  EXPECT_EQ(events(flash, "set16 0").size(), 1u);
  EXPECT_EQ(events(flash, "call 22"), std::vector<std::string>{"0: call 22"});
}

// The tank standing, crouched, driving, recoiling, jumping and open; the
// heavy look; the jet's tilt sprites, open and its thrown cover; the gun by
// direction, its pieces and sparks; the pilot in each state over the jet,
// the rider climbing in; the shells, the missile, the flashes, smokes,
// dust and flames; the wrecks' fireball.
TEST_F(VehicleBanks, SheetOfFrames) {
  using demodisc_test::palette;
  using demodisc_test::shown;
  const std::map<int, DrawnBank> banks = all();
  const DrawnBank &tank = banks.at(demodisc::kTankBank), &jet = banks.at(demodisc::kJetBank),
                  &gun = banks.at(demodisc::kGunBank);
  demodisc_test::FrameSheet sheet(10, 9);
  sheet.row(0);
  const std::vector<uint32_t> olive = palette(tank.palettes.at(0)), steel = palette(tank.palettes.at(1));
  sheet.draw(tank, olive, shown(tank, {75, 86, 80, 118, 110, 3, 4}, 9));
  sheet.draw(tank, steel, shown(tank, {75}, 1));
  sheet.draw(tank, palette(tank.palettes.at(4)), shown(tank, {75}, 1));
  sheet.row(1);
  const std::vector<uint32_t> jetColours = palette(jet.palettes.at(0));
  sheet.draw(jet, jetColours, shown(jet, {10}, 25));
  sheet.row(4);
  sheet.draw(jet, jetColours, shown(jet, {9, 2, 24}, 10));
  const DrawnBank &weapons = banks.at(22), &fx = banks.at(24), &blasts = banks.at(23);
  const std::vector<uint32_t> glow = palette(fx.palettes.back()),
                              grey = palette(fx.palettes.at(fx.palettes.size() - 2));
  sheet.row(5);
  sheet.lift = 32;
  sheet.draw(gun, palette(tank.palettes.at(1)), shown(gun, {2}, 32));
  sheet.row(6);
  sheet.draw(gun, palette(tank.palettes.at(1)), shown(gun, {6, 8}, 7));
  sheet.lift = 4;
  sheet.draw(blasts, glow, shown(blasts, {22}, 3));
  // The pilots over the level jet, then the first rider climbing in.
  sheet.row(7);
  sheet.lift = 8;
  const std::vector<uint32_t> blue = palette(demodisc::playerPaletteRow(886));
  for (int c = 0; c < 6; ++c) {
    const DrawnBank pilot = demodisc::makePilotBank(c);
    const int at = sheet.slot;
    sheet.draw(jet, jetColours, {shown(jet, {10}, 13).back()});
    sheet.slot = at;
    sheet.lift = 8 + 26;
    sheet.shift = 6;  // the level sprite's anchor
    sheet.draw(pilot, blue, {demodisc_test::cellsOf(pilot.animations.at(static_cast<size_t>(2 + c % 5))).front()});
    sheet.lift = 8;
    sheet.shift = 0;
  }
  const DrawnBank rider = demodisc::makePlayerBank(0);
  sheet.draw(rider, blue, shown(rider, {173}, 6));
  sheet.row(8);
  sheet.lift = 32;
  sheet.draw(weapons, glow, shown(weapons, {23}, 2));
  sheet.draw(weapons, glow, shown(weapons, {88}, 1));
  sheet.draw(fx, glow, shown(fx, {22}, 1));
  sheet.draw(fx, grey, shown(fx, {33, 34}, 2));
  sheet.draw(fx, glow, shown(fx, {197}, 1));
  sheet.draw(banks.at(1), blue, shown(banks.at(1), {13}, 1));
  kz6test::expectGoldenPicture("tests/tools/demodisc", "vehicle_sheet", sheet.pixels(), sheet.width(), sheet.height());
}

}  // namespace
