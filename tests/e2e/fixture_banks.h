// The soldiers', prisoners' and stage objects' banks as their tests hold them (tests/game/soldier's
// bank data), for the discs of the end-to-end runs.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace fixture_banks {

// Bank 22, 23, 24 or 25's animations in order: every one the soldiers' data
// gives, the others holding.
std::vector<std::string> soldierBank(int bank);
// Bank 25's damage-box variants: rows 0-8 of Hit_Def_Table...
std::map<int, std::vector<int>> soldierHitSets();
// ... and those rows, to go first in the table.
std::string soldierHitRows();
// The later soldiers' banks: 77 (the shield soldier), 82 (the missile cart),
// 91 (the rifle soldier) and 97 (the bats), with banks 22-25 as soldierBank
// gives them plus the cart driver's and its smoke's animations and those the
// shield soldier's tasks start...
std::map<int, std::vector<std::string>> laterSoldierBanks();
// ... bank 25's damage-box variants and the cart's, rows 0-9 of
// Hit_Def_Table...
std::map<int, std::vector<int>> laterSoldierHitSets();
// ... and those rows.
std::string laterSoldierHitRows();
// The helicopters' banks: 84 as the enemy tests hold it, with banks 22-24 as
// soldierBank gives them (the effects' animations ending) plus the gun
// flash's, spark's, shell's and bullet's.
std::map<int, std::vector<std::string>> helicopterBanks();
// The later enemies' banks: 87, 88, 92 and 100 as the enemy tests hold them,
// with banks 22-25 as soldierBank gives them (the effects' animations ending
// as the enemy tests' do) plus the bullets', beams', sparks', glitters' and
// guns' animations.
std::map<int, std::vector<std::string>> laterEnemyBanks();
// The aliens' banks as their tests hold them (26, 70, 88, 108, 111), with
// banks 22-24 as soldierBank gives them plus the effects' endings and the
// escort's shots...
std::map<int, std::vector<std::string>> alienBanks();
// ... their damage-box sets, rows `firstRow` and after of Hit_Def_Table...
std::map<int, std::vector<int>> alienHitSets(int firstRow);
// ... and those rows.
std::string alienHitRows();
// The foot soldiers' banks: 1 (the parachute), 77, 80, 90-92 as the enemy
// tests hold them, with banks 22-25 as soldierBank gives them (the effects
// ending) plus the foot soldiers' animations there, the support soldiers'
// binding their damage boxes...
std::map<int, std::vector<std::string>> footSoldierBanks();
// ... bank 25's damage-box variants and the support soldiers' (body, shield),
// rows 0-10 of Hit_Def_Table...
std::map<int, std::vector<int>> footSoldierHitSets();
// ... and those rows.
std::string footSoldierHitRows();
// The miners', armed vehicle's and gunner's banks: 79, 81 and 105 as the
// enemy tests hold them (the gunner's collapse and burst shedding feelers),
// bank 25 with the vehicle's soldier, banks 22-24 as soldierBank gives them
// with these families' animations and the explosions' ending...
std::map<int, std::vector<std::string>> minerBanks();
// ... bank 25's damage-box variants and the miner's, rows 0-9 of
// Hit_Def_Table...
std::map<int, std::vector<int>> minerHitSets();
// ... and those rows.
std::string minerHitRows();
// The turret tank's (78) and the small cannon's (83) as the enemy tests
// hold them, with banks 22-24's shells, balls and smokes.
std::map<int, std::vector<std::string>> tankBanks();
// The same with the launchers' and jeeps' banks 104 and 103 and their
// effects in banks 22 and 24, as the enemy tests hold them.
std::map<int, std::vector<std::string>> launcherBanks();
// The bikes', fan units', gunships' and birds' banks: 98, 86, 85 and 127 as
// the enemy tests hold them, with banks 22-25 as soldierBank gives them (the
// effects' animations ending, bank 24 long enough for theirs) plus these
// families' animations there.
std::map<int, std::vector<std::string>> enemyCraftBanks();
// Bank 69, the prisoners': its 69 animations (68 the stage result's picture) and its two damage-box
// variants, rows `firstRow` and after of Hit_Def_Table...
std::vector<std::string> prisonerBank();
std::map<int, std::vector<int>> prisonerHitSets(int firstRow);
// ... and those rows.
std::string prisonerHitRows();
// Bank 69 with the carrier's animations as well.
std::vector<std::string> prisonerAndCarrierBank();
// The drilling machine's bank 114 as its tests hold it, with banks 22-25 as
// soldierBank gives them (the blade's thrown soldier) and bank 69 (the
// stage result's picture)...
std::map<int, std::vector<std::string>> machineBanks();
// ... bank 25's damage-box variants, the machine's three and bank 69's two,
// rows 0-13 of Hit_Def_Table...
std::map<int, std::vector<int>> machineHitSets();
// ... and those rows.
std::string machineHitRows();
// The stage objects' banks 6, 21 and 128 as their tests hold them.
std::vector<std::string> stageObjectBank(int bank);

}  // namespace fixture_banks
