// The mission's drawn later-enemy banks: every animation the enemy tests
// play keeps the events the enemies wait on (calls, variables and jumps at
// the same units, the same length where it ends; a loop stays a loop with
// its calls), shows cells its bank draws, and bank 88 keeps the escort's.
#include "tests/game/enemy/later_banks.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/tools/demodisc/bank_sheet.h"
#include "tools/demodisc/alien_art.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/later_art.h"
#include "tools/demodisc/prop_art.h"

namespace {

using demodisc::DrawnBank;
using demodisc_test::cellsOf;
using demodisc_test::timeline;

// The events that are routine calls or variables, with their units.
std::vector<std::string> callsAndSets(const std::string& script) {
  std::vector<std::string> kept;
  for (const std::string& e : timeline(script))
    if (e.find(": call ") != std::string::npos || e.find(": set") != std::string::npos) kept.push_back(e);
  return kept;
}

bool loops(const std::string& script) {
  return script.rfind("loop 0 ", 0) == 0 && script.size() >= 4 && script.compare(script.size() - 4, 4, "next") == 0;
}

TEST(LaterBanks, DrawnScriptsKeepTheEventsTheEnemiesWaitOn) {
  demodisc::edition() = demodisc::Edition::kMission;
  std::map<int, DrawnBank> banks = demodisc::laterEnemyBanks();
  std::map<int, DrawnBank> props = demodisc::makePropBanks();
  banks[22] = props.at(22);
  banks[24] = props.at(24);
  banks[demodisc::kDroneArtBank] = demodisc::escortBank();
  const std::string escort = banks[demodisc::kDroneArtBank].animations.at(5);
  demodisc::addDrones(banks[demodisc::kDroneArtBank]);
  demodisc::addLaterEffects(banks[22], banks[24]);
  // The sparks and the escort's impact are the shared bank's own.
  const std::map<int, std::vector<int>> notOurs = {{24, {59, 79, 142}}};
  for (const auto& [b, scripts] : enemy_test::laterScripts())
    for (const auto& [n, want] : scripts) {
      SCOPED_TRACE("bank " + std::to_string(b) + " animation " + std::to_string(n));
      if (notOurs.count(b) && std::count(notOurs.at(b).begin(), notOurs.at(b).end(), n)) continue;
      const DrawnBank& bank = banks.at(b);
      ASSERT_LT(static_cast<size_t>(n), bank.animations.size());
      const std::string& got = bank.animations[static_cast<size_t>(n)];
      if (loops(want)) {
        EXPECT_TRUE(loops(got)) << got;
        EXPECT_EQ(callsAndSets(got), callsAndSets(want));
      } else {
        EXPECT_EQ(timeline(got), timeline(want));
      }
      const std::vector<int> cells = cellsOf(got);
      EXPECT_FALSE(cells.empty());
      for (int c : cells) {
        ASSERT_LT(static_cast<size_t>(c), bank.cells.size());
        EXPECT_FALSE(bank.cells[static_cast<size_t>(c)].parts.empty()) << "cell " << c;
      }
    }
  EXPECT_EQ(banks[demodisc::kDroneArtBank].animations.at(5), escort);
}

}  // namespace
