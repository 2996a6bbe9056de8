// The mission's drawn bikes, fan units, gunship and birds: their scripts hand
// the craft the events they act on (the gunner's throw and volleys, the
// crash's parts and the wreck's damage, the squad's bullet, the frames
// picked by attitude, aim, tilt and heading), and a sheet of their frames to
// look at.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/golden.h"
#include "tests/tools/demodisc/bank_sheet.h"
#include "tools/demodisc/craft_art.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/prop_art.h"
#include "tools/demodisc/vehicle_art.h"

namespace {

using demodisc::DrawnBank;
using demodisc_test::events;
using demodisc_test::timeline;

class CraftBanks : public ::testing::Test {
 protected:
  void SetUp() override { demodisc::edition() = demodisc::Edition::kMission; }

  // The craft's banks with the shared ones they add to, as the disc makes
  // them.
  static std::map<int, DrawnBank> all() {
    std::map<int, DrawnBank> banks = demodisc::makePropBanks();
    for (auto& [b, bank] : demodisc::makeVehicleBanks()) banks[b] = std::move(bank);
    demodisc::addVehicleAnimations(banks);
    for (auto& [b, bank] : demodisc::makeCraftBanks()) banks[b] = std::move(bank);
    demodisc::addCraftAnimations(banks);
    return banks;
  }
};

int length(const std::string& script) { return std::stoi(timeline(script).back()); }

TEST_F(CraftBanks, ScriptsCallTheCraftsRowsAndPickTheirFrames) {
  const std::map<int, DrawnBank> banks = all();
  auto script = [&](int bank, int a) { return banks.at(bank).animations.at(static_cast<size_t>(a)); };
  // Each case: bank, animation, the events it must have (in time).
  const struct {
    int bank, anim;
    std::string what;
    std::vector<std::string> expected;
  } cases[] = {
      // The gunner's grenade leaves during the throw, each volley by aim
      // during its shot; the crash throws the tub's part and the rider and
      // ends the wreck's damage (variable 2).
      {98, 86, "call", {"2: call 143"}},
      {98, 89, "call", {"2: call 147"}},
      {98, 92, "call", {"2: call 150"}},
      {98, 57, "call", {"2: call 145", "2: call 146"}},
      {98, 57, "set8 2", {"2: set8 2 9"}},
      // The squad's muzzle makes its bullet; the wreck's blast ends its
      // damage half way.
      {22, 72, "call", {"4: call 127"}},
      {23, 50, "set8 2", {"6: set8 2 0"}},
      // Frames by variable 0: the gunner's aim, the member's and the
      // carrier's attitude, the gunship's tilt, the sidecar missile's
      // heading.
      {98, 88, "pick", {"0: pick 0 8"}},
      {86, 18, "pick", {"0: pick 0 32"}},
      {86, 19, "pick", {"0: pick 0 32"}},
      {86, 2, "pick", {"0: pick 0 32"}},
      {86, 3, "pick", {"0: pick 0 32"}},
      {85, 3, "pick", {"0: pick 0 7"}},
      {22, 96, "pick", {"0: pick 0 32"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bank) + "/" + std::to_string(c.anim));
    EXPECT_EQ(events(script(c.bank, c.anim), c.what), c.expected);
  }
  // What the states wait out plays on; what they wait for ends, and as
  // soon as the states expect (the tyre's bounce within 4 frames, the
  // brakes within 6, the gunner's rise within 6).
  const std::pair<int, int> loops[] = {{98, 2},  {98, 47}, {98, 51}, {98, 53}, {98, 64}, {98, 73},
                                       {98, 75}, {98, 88}, {86, 4},  {86, 20}, {85, 11}, {127, 5},
                                       {127, 6}, {22, 28}, {22, 30}, {22, 73}, {23, 51}, {24, 116}};
  for (const auto& [bank, a] : loops) {
    EXPECT_EQ(events(script(bank, a), "loop").size(), 1u) << bank << "/" << a << " plays on";
    EXPECT_TRUE(events(script(bank, a), "end").empty()) << bank << "/" << a << " plays on";
  }
  const struct {
    int bank, anim, most;
  } ends[] = {{98, 48, 4}, {98, 60, 6}, {98, 68, 6}, {98, 87, 6}, {22, 27, 6}, {23, 52, 6}, {127, 2, 10}};
  for (const auto& e : ends) {
    SCOPED_TRACE(std::to_string(e.bank) + "/" + std::to_string(e.anim));
    EXPECT_EQ(events(script(e.bank, e.anim), "end").size(), 1u);
    EXPECT_LE(length(script(e.bank, e.anim)), e.most);
  }
  // Every picture the craft play shows something.
  for (int bank : {98, 86, 85, 127})
    for (const std::string& a : banks.at(bank).animations)
      for (int c : demodisc_test::cellsOf(a))
        EXPECT_FALSE(banks.at(bank).cells.at(static_cast<size_t>(c)).parts.empty());
}

// The motorcycles bare, ridden, with the tub, armoured and wrecked; the
// gunner by aim and throwing; the jumper; the tyres; the squad's member and
// the carrier by attitude; the gunship by tilt, its rotor and pod; the
// birds; the missiles by heading, the bomb, the blasts and flames.
TEST_F(CraftBanks, SheetOfFrames) {
  using demodisc_test::palette;
  using demodisc_test::shown;
  const std::map<int, DrawnBank> banks = all();
  const DrawnBank &b98 = banks.at(demodisc::kBikeBank), &b86 = banks.at(demodisc::kFanBank),
                  &b85 = banks.at(demodisc::kGunshipBank), &b127 = banks.at(demodisc::kBirdBank);
  demodisc_test::FrameSheet sheet(10, 8, 96);
  const std::vector<uint32_t> red = palette(b98.palettes.at(0)), olive = palette(b98.palettes.at(1));
  sheet.row(0);
  sheet.draw(b98, red, shown(b98, {36, 2, 51}, 6));
  sheet.draw(b98, olive, shown(b98, {64, 58}, 4));
  sheet.row(1);
  sheet.draw(b98, red, shown(b98, {88, 86}, 9));
  sheet.draw(b98, red, shown(b98, {11, 13}, 1));
  sheet.row(2);
  sheet.draw(b98, red, shown(b98, {13}, 1));
  sheet.draw(b98, palette(b98.palettes.at(4)), shown(b98, {47, 48}, 5));
  sheet.draw(b127, palette(b127.palettes.at(0)), shown(b127, {3, 5, 6}, 4));
  const std::vector<uint32_t> blue = palette(b86.palettes.at(0)), green = palette(b86.palettes.at(1));
  sheet.row(3);
  std::vector<int> members = shown(b86, {18}, 32), carriers = shown(b86, {2}, 32);
  for (size_t k = 0; k < 32; k += 4) sheet.draw(b86, blue, {members[k]});
  sheet.draw(b86, green, shown(b86, {19}, 1));
  sheet.draw(b86, green, shown(b86, {20}, 1));
  sheet.row(4);
  for (size_t k = 0; k < 32; k += 4) sheet.draw(b86, green, {carriers[k]});
  sheet.draw(b86, green, shown(b86, {3}, 1));
  sheet.draw(b86, green, shown(b86, {4}, 1));
  sheet.row(5);
  const std::vector<uint32_t> body = palette(b85.palettes.at(0));
  sheet.draw(b85, body, shown(b85, {3}, 7));
  sheet.draw(b85, body, shown(b85, {11, 15}, 3));
  sheet.row(6);
  sheet.draw(b85, body, shown(b85, {5, 6}, 4));
  const DrawnBank &weapons = banks.at(22), &blasts = banks.at(23), &fx = banks.at(24);
  const std::vector<uint32_t> glow = palette(fx.palettes.back());
  sheet.lift = 40;
  sheet.draw(weapons, glow, shown(weapons, {27, 28, 41, 72, 73, 98}, 6));
  sheet.row(7);
  std::vector<int> headings = shown(weapons, {96}, 32);
  for (size_t k = 0; k < 32; k += 8) sheet.draw(weapons, glow, {headings[k]});
  sheet.draw(blasts, glow, shown(blasts, {50, 51}, 4));
  sheet.draw(fx, glow, shown(fx, {116, 205}, 2));
  kz6test::expectGoldenPicture("tests/tools/demodisc", "craft_sheet", sheet.pixels(), sheet.width(), sheet.height());
}

}  // namespace
