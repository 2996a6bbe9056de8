// The unit tests' soldier, prisoner and stage object banks for the end-to-end discs.
#include "fixture_banks.h"

#include "tests/game/boss/boss_banks.h"
#include "tests/game/enemy/enemy_banks.h"
#include "tests/game/enemy/later_banks.h"
#include "tests/game/soldier/soldier_banks.h"

namespace fixture_banks {

std::vector<std::string> soldierBank(int bank) {
  std::vector<std::string> s(bank == 25 ? 217 : 200, "hold");
  for (const auto& [n, text] : bank == 25 ? tk01_test::soldierBank25() : tk01_test::soldierBank(bank)) s[n] = text;
  return s;
}

std::map<int, std::vector<int>> soldierHitSets() {
  std::vector<int> rows(tk01_test::soldierHitRows().size());
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<int>(k);
  return {{25, rows}};
}

std::string soldierHitRows() {
  std::string rows;
  for (const std::string& row : tk01_test::soldierHitRows()) rows += row + "\n";
  return rows;
}

std::map<int, std::vector<std::string>> machineBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  banks[69] = prisonerBank();
  banks[114] = boss_test::bank114();
  return banks;
}

std::map<int, std::vector<int>> machineHitSets() {
  std::map<int, std::vector<int>> sets = soldierHitSets();
  const int first = static_cast<int>(tk01_test::soldierHitRows().size());
  const int machine = static_cast<int>(boss_test::bank114HitRows().size());
  for (int k = 0; k < machine; ++k) sets[114].push_back(first + k);
  sets[69] = prisonerHitSets(first + machine)[69];
  return sets;
}

std::string machineHitRows() {
  std::string rows = soldierHitRows();
  for (const std::string& row : boss_test::bank114HitRows()) rows += row + "\n";
  return rows + prisonerHitRows();
}

std::map<int, std::vector<std::string>> laterSoldierBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  for (const auto& scripts : {tk01_test::cartDriverScripts(), tk01_test::shieldScripts()})
    for (const auto& [bank, rows] : scripts)
      for (const auto& [n, text] : rows) banks[bank][n] = text;
  banks[77] = tk01_test::shieldBank77();
  banks[82] = tk01_test::cartBank82();
  banks[91] = tk01_test::rifleBank91();
  banks[97] = tk01_test::batBank97();
  return banks;
}

std::map<int, std::vector<int>> laterSoldierHitSets() {
  std::map<int, std::vector<int>> sets = soldierHitSets();
  sets[82] = {static_cast<int>(tk01_test::soldierHitRows().size())};
  return sets;
}

std::string laterSoldierHitRows() { return soldierHitRows() + tk01_test::cartHitRow() + "\n"; }

std::map<int, std::vector<std::string>> helicopterBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24}) banks[bank] = soldierBank(bank);
  // The explosions, sparks and debris the helicopters make end as the enemy
  // tests' do.
  for (int bank : {23, 24})
    for (size_t n = 0; n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = enemy_test::enemyBanks()[bank][n];
  banks[84] = enemy_test::enemyBanks()[84];
  for (const auto& [bank, rows] : enemy_test::heliScripts())
    for (const auto& [n, text] : rows) banks[bank][n] = text;
  return banks;
}

std::map<int, std::vector<std::string>> laterEnemyBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  // The explosions, sparks and debris end as the enemy tests' do.
  for (int bank : {22, 23, 24})
    for (size_t n = 0; n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = enemy_test::enemyBanks()[bank][n];
  for (int bank : {79, 81, 105}) banks[bank] = std::vector<std::string>(72, "cell 4 0 0 0 wait 8 end");
  for (const auto& [bank, rows] : enemy_test::laterScripts())
    for (const auto& [n, text] : rows) banks[bank][n] = text;
  // A gunner's collapse and burst shed its feelers too.
  for (int n : {18, 19}) banks[79][n] = "cell 4 3 0 0 call 173 wait 40 end";
  return banks;
}

std::map<int, std::vector<int>> laterEnemyHitSets() {
  std::map<int, std::vector<int>> sets = soldierHitSets();
  sets[105] = {static_cast<int>(tk01_test::soldierHitRows().size())};
  return sets;
}

std::string laterEnemyHitRows() { return soldierHitRows() + enemy_test::laterHitRows()[0] + "\n"; }

std::vector<std::string> prisonerBank() {
  std::vector<std::string> s(69, "hold");
  for (const auto& [n, text] : tk01_test::prisonerBank69()) s[n] = text;
  // The stage result's picture of a rescued prisoner.
  s[68] = "loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  return s;
}

std::map<int, std::vector<int>> prisonerHitSets(int firstRow) { return {{69, {firstRow, firstRow + 1}}}; }

std::string prisonerHitRows() {
  std::string rows;
  for (const std::string& row : tk01_test::prisonerHitRows()) rows += row + "\n";
  return rows;
}

std::vector<std::string> prisonerAndCarrierBank() {
  std::vector<std::string> s = prisonerBank();
  for (const auto& [n, text] : tk01_test::carrierScripts()) s[n] = text;
  return s;
}

std::vector<std::string> stageObjectBank(int bank) { return tk01_test::stageObjectBank(bank); }

}  // namespace fixture_banks
