// The unit tests' soldier, prisoner and stage object banks for the end-to-end discs.
#include "fixture_banks.h"

#include "tests/game/alien/alien_banks.h"
#include "tests/game/boss/boss_banks.h"
#include "tests/game/enemy/enemy_banks.h"
#include "tests/game/enemy/foot_banks.h"
#include "tests/game/enemy/later_banks.h"
#include "tests/game/enemy/vehicle_banks.h"
#include "tests/game/soldier/soldier_banks.h"

namespace fixture_banks {

std::vector<std::string> soldierBank(int bank) {
  // Scripts are placed by number, so the list is filled to full length first and the numbers must
  // stay below it: 217 for bank 25, 200 for the others. The "hold" filler also marks free slots
  // that other builders here replace.
  std::vector<std::string> s(bank == 25 ? 217 : 200, "hold");
  for (const auto& [n, text] : bank == 25 ? tk01_test::soldierBank25() : tk01_test::soldierBank(bank)) s[n] = text;
  return s;
}

std::map<int, std::vector<int>> soldierHitSets() {
  std::vector<int> rows(tk01_test::soldierHitRows().size());
  // Set k is simply row k, so these numbers hold only while the soldiers' rows come first in the
  // hit table. Builders that add rows put them after.
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<int>(k);
  return {{25, rows}};
}

std::string soldierHitRows() {
  std::string rows;
  // Each row ends with a newline, so other rows can be appended directly and the first of them
  // gets the soldiers' row count as its number.
  for (const std::string& row : tk01_test::soldierHitRows()) rows += row + "\n";
  return rows;
}

std::map<int, std::vector<std::string>> machineBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  banks[69] = prisonerBank();
  // The hit sets for this bank and for bank 69 come from machineHitSets, whose row numbers depend
  // on the order in machineHitRows.
  banks[114] = boss_test::bank114();
  return banks;
}

std::map<int, std::vector<int>> machineHitSets() {
  std::map<int, std::vector<int>> sets = soldierHitSets();
  const int first = static_cast<int>(tk01_test::soldierHitRows().size());
  const int machine = static_cast<int>(boss_test::bank114HitRows().size());
  // The machine's rows follow the soldiers' and the prisoner's follow the machine's. With 9
  // soldier rows and 4 machine rows, bank 114 gets 9 to 12 and the prisoner starts at 13.
  for (int k = 0; k < machine; ++k) sets[114].push_back(first + k);
  sets[69] = prisonerHitSets(first + machine)[69];
  return sets;
}

std::string machineHitRows() {
  // The order soldiers, machine, prisoner must match the offsets in machineHitSets; swapping two
  // parts would give banks each other's boxes.
  std::string rows = soldierHitRows();
  for (const std::string& row : boss_test::bank114HitRows()) rows += row + "\n";
  return rows + prisonerHitRows();
}

std::map<int, std::vector<std::string>> laterSoldierBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  // These scripts overwrite single slots, so they must name banks filled above and numbers within
  // their length. Indexing does not check, and an absent bank would start as an empty list.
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
  // One row is added after the soldiers', so its number equals their row count.
  // laterSoldierHitRows appends the cart's row in that place.
  sets[82] = {static_cast<int>(tk01_test::soldierHitRows().size())};
  return sets;
}

std::string laterSoldierHitRows() { return soldierHitRows() + tk01_test::cartHitRow() + "\n"; }

namespace {

// The soldiers' banks among 22-25, the explosions, sparks and debris the
// enemy families make ending as the enemy tests' do.
std::map<int, std::vector<std::string>> effectBanks(std::initializer_list<int> which) {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : which) banks[bank] = soldierBank(bank);
  // Slots still on "hold" take the enemy tests' script of the same number, while the soldiers' own
  // scripts stay. The count test comes first because indexing a bank that was not asked for would
  // create it empty.
  for (int bank : {23, 24})
    for (size_t n = 0; banks.count(bank) && n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = enemy_test::enemyBanks()[bank][n];
  return banks;
}

}  // namespace

std::map<int, std::vector<std::string>> helicopterBanks() {
  std::map<int, std::vector<std::string>> banks = effectBanks({22, 23, 24});
  // Bank 84 is set whole before the helicopter scripts are laid over, so those overwrite single
  // slots and win over what is there.
  banks[84] = enemy_test::enemyBanks()[84];
  for (const auto& [bank, rows] : enemy_test::heliScripts())
    for (const auto& [n, text] : rows) banks[bank][n] = text;
  return banks;
}

std::map<int, std::vector<std::string>> laterEnemyBanks() {
  std::map<int, std::vector<std::string>> banks = effectBanks({22, 23, 24, 25});
  const std::map<int, std::vector<std::string>> all = enemy_test::enemyAndLaterBanks();
  for (const auto& [bank, rows] : enemy_test::laterScripts()) {
    // Banks above 25 are not among the soldiers' and are taken whole first, which gives the
    // scripts below slots to land in. Banks 22 to 25 keep the soldiers' scripts except where a
    // later enemy has its own.
    if (bank > 25) banks[bank] = all.at(bank);
    for (const auto& [n, text] : rows) banks[bank][static_cast<size_t>(n)] = text;
  }
  return banks;
}

std::map<int, std::vector<std::string>> minerBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  // The explosions, sparks and debris end as the enemy tests' do.
  for (int bank : {22, 23, 24})
    for (size_t n = 0; n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = enemy_test::enemyBanks()[bank][n];
  // The filler here ends after one cell instead of holding, so an animation without a script of
  // its own still finishes.
  for (int bank : {79, 81, 105}) banks[bank] = std::vector<std::string>(72, "cell 4 0 0 0 wait 8 end");
  // These go over the filler, and the two bank 79 scripts below are set afterwards so that they
  // replace whatever is laid here.
  for (const auto& [bank, rows] : enemy_test::minerScripts())
    for (const auto& [n, text] : rows) banks[bank][n] = text;
  // A gunner's collapse and burst shed its feelers too.
  for (int n : {18, 19}) banks[79][n] = "cell 4 3 0 0 call 173 wait 40 end";
  return banks;
}

std::map<int, std::vector<int>> minerHitSets() {
  std::map<int, std::vector<int>> sets = soldierHitSets();
  // Bank 105 has a single box, numbered right after the soldiers' rows; minerHitRows appends just
  // the first of the miners' rows to match.
  sets[105] = {static_cast<int>(tk01_test::soldierHitRows().size())};
  return sets;
}

std::string minerHitRows() { return soldierHitRows() + enemy_test::minerHitRows()[0] + "\n"; }

std::map<int, std::vector<std::string>> alienBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24}) banks[bank] = soldierBank(bank);
  for (int bank : {22, 23, 24})
    for (size_t n = 0; n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = enemy_test::enemyBanks()[bank][n];
  // The effect scripts go in after the "hold" slots are filled, so they replace soldier and enemy
  // scripts alike. The alien banks that follow replace a bank as a whole, including anything laid
  // into it here.
  for (const auto& [bank, rows] : alien_test::alienEffectScripts())
    for (const auto& [n, text] : rows) banks[bank][n] = text;
  for (const auto& [bank, scripts] : alien_test::alienBanks()) banks[bank] = scripts;
  return banks;
}

// The caller passes the number of hit rows standing before the aliens' own, which alienHitRows
// returns without any soldier rows in front.
std::map<int, std::vector<int>> alienHitSets(int firstRow) { return alien_test::alienHitSets(firstRow); }

std::string alienHitRows() { return alien_test::alienHitRows(); }
namespace {

// The support soldiers' body and shield sets follow bank 25's nine.
int bodySet() { return static_cast<int>(tk01_test::soldierHitRows().size()); }

}  // namespace

std::map<int, std::vector<std::string>> footSoldierBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  for (int bank : {23, 24})
    for (size_t n = 0; n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = enemy_test::enemyBanks()[bank][n];
  for (const auto& [bank, scripts] : enemy_test::footBanks()) banks[bank] = scripts;
  // Bank 1 is brought to 200 slots so the part scripts can be placed by number; slots added here
  // hold.
  banks[1].resize(200, "hold");
  // Bank 25 is left out, so its soldier scripts are not overwritten by the parts.
  for (const auto& [bank, rows] : enemy_test::footPartScripts())
    for (const auto& [n, text] : rows)
      if (bank != 25) banks[bank][n] = text;
  // The support soldiers' own, on the sets after bank 25's.
  for (const auto& [bank, rows] : enemy_test::supportScripts(bodySet(), bodySet() + 1))
    for (const auto& [n, text] : rows) banks[bank][n] = text;
  return banks;
}

std::map<int, std::vector<int>> footSoldierHitSets() {
  std::map<int, std::vector<int>> sets = soldierHitSets();
  const int body = bodySet(), shield = body + 1;
  // The tenth entry of bank 25's list, so set 9 there is the support soldiers' body.
  sets[25].push_back(body);
  // The scripts use one set number for all these banks, so nine zeros pad the list to put the body
  // at 9 and the shield at 10. The padding is fixed: if the soldiers' row count changes, it must
  // change too.
  sets[77] = {0, 0, 0, 0, 0, 0, 0, 0, 0, body, shield};
  for (int bank : {90, 91, 92}) sets[bank] = {0, 0, 0, 0, 0, 0, 0, 0, 0, body};
  return sets;
}

std::string footSoldierHitRows() {
  // Body before shield, directly after the soldiers' rows, as the numbers in footSoldierHitSets
  // expect.
  return soldierHitRows() + enemy_test::kSupportBodyRow + "\n" + enemy_test::kSupportShieldRow + "\n";
}

std::map<int, std::vector<std::string>> tankBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24}) {
    banks[bank] = soldierBank(bank);
    const std::vector<std::string> ending = enemy_test::enemyBanks()[bank];
    // Replaces just the "hold" slots, so a soldier script with the same number as an enemy effect
    // is kept.
    for (size_t n = 0; n < banks[bank].size(); ++n)
      if (banks[bank][n] == "hold") banks[bank][n] = ending[n];
    for (size_t n = banks[bank].size(); n < 60; ++n) banks[bank].push_back(ending[n]);
  }
  // The cannon ball's roll.
  banks[22][20] = enemy_test::enemyBanks()[22][20];
  banks[78] = enemy_test::enemyBanks()[78];
  banks[83] = enemy_test::enemyBanks()[83];
  return banks;
}

std::map<int, std::vector<std::string>> launcherBanks() {
  std::map<int, std::vector<std::string>> banks = tankBanks();
  const auto test = enemy_test::enemyBanks();
  // Bank 24 as far as the tube flashes' and the missiles' animations.
  for (size_t n = banks[24].size(); n < test.at(24).size(); ++n) banks[24].push_back(test.at(24)[n]);
  // Set outright, unlike the "hold" filling in tankBanks, so it replaces a soldier script in that
  // slot as well.
  banks[22][108] = test.at(22)[108];
  banks[103] = test.at(103);
  banks[104] = test.at(104);
  return banks;
}

std::map<int, std::vector<std::string>> enemyCraftBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = soldierBank(bank);
  // The growth has to come before the loop below, which turns the new "hold" slots into ending
  // scripts along with the old ones. Banks 22 and 25 keep theirs.
  banks[24].resize(220, "hold");
  for (int bank : {23, 24})
    for (std::string& script : banks[bank])
      if (script == "hold") script = enemy_test::ending(8);
  for (const auto& [bank, scripts] : enemy_test::vehicleEffectScripts())
    for (const auto& [n, text] : scripts) banks[bank][n] = text;
  // Whole banks replace what is there, so they go in after the single effect scripts.
  for (const auto& [bank, scripts] : enemy_test::vehicleOwnBanks()) banks[bank] = scripts;
  return banks;
}

std::vector<std::string> prisonerBank() {
  // 69 slots make 68 the last valid number, the one set separately below.
  std::vector<std::string> s(69, "hold");
  for (const auto& [n, text] : tk01_test::prisonerBank69()) s[n] = text;
  // The stage result's picture of a rescued prisoner.
  s[68] = "loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  return s;
}

// Two boxes in consecutive rows: a first row of 13 gives 13 and 14. prisonerHitRows must be
// appended at exactly that row.
std::map<int, std::vector<int>> prisonerHitSets(int firstRow) { return {{69, {firstRow, firstRow + 1}}}; }

std::string prisonerHitRows() {
  std::string rows;
  for (const std::string& row : tk01_test::prisonerHitRows()) rows += row + "\n";
  return rows;
}

std::vector<std::string> prisonerAndCarrierBank() {
  std::vector<std::string> s = prisonerBank();
  // Carrier scripts replace prisoner scripts of the same number and must stay below the bank's 69
  // slots.
  for (const auto& [n, text] : tk01_test::carrierScripts()) s[n] = text;
  return s;
}

// Passed on as it is, without the "hold" padding that soldierBank adds.
std::vector<std::string> stageObjectBank(int bank) { return tk01_test::stageObjectBank(bank); }

}  // namespace fixture_banks
