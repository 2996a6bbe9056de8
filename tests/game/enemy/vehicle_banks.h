// The banks of the bikes, fan units, gunship and birds as the enemy tests
// hold them, in mkdisc's assembler text: banks 98 (the motorcycles, the
// sidecar machine and its gunner, the tyres, the riders and the jumping
// soldier), 86 (the fan-driven squad and the missile carrier), 85 (the
// propeller gunship, its rotor and pod) and 127 (the birds), and the
// animations these families play in banks 22-24. A loop plays for good, an
// end after a few frames; the scripts that call the families' rows or set
// their variables are the ones their tests rely on.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/game/enemy/enemy_banks.h"

namespace enemy_test {

inline std::string looping(int frames = 2) { return "loop 0 cell 4 0 0 0 wait " + std::to_string(frames) + " next"; }
inline std::string ending(int frames) { return "cell 4 0 0 0 wait " + std::to_string(frames) + " end"; }
// A frame by variable 0, of `frames`.
inline std::string picking(int frames) {
  std::string s = "loop 0 pick 0 " + std::to_string(frames);
  for (int f = 0; f < frames; ++f) s.append(" cell 4 ").append(std::to_string(f & 3)).append(" 0 0");
  return s + " wait 2 next";
}

// The families' own banks, whole.
inline std::map<int, std::vector<std::string>> vehicleOwnBanks() {
  std::map<int, std::vector<std::string>> banks;
  std::vector<std::string>& b98 = banks[98] = std::vector<std::string>(100, ending(8));
  // The motorcycles: drive, ride, the riders, stand, leap, the jumper.
  for (int a : {2, 8, 9, 11, 13}) b98[a] = looping();
  b98[10] = ending(12);
  b98[46] = ending(16);
  // The tyres: rolling and flying, the bounce.
  b98[47] = looping();
  b98[48] = ending(4);
  // The sidecar machine: driving and crossing, the stop, the run and the
  // flight; the brakes end, the crash throws its tyres and soldier and tells
  // the sidecar to throw its part off.
  for (int a : {51, 53, 61, 64, 73, 75}) b98[a] = looping();
  for (int a : {60, 68}) b98[a] = ending(6);
  b98[57] = "cell 4 0 0 0 wait 2 call 145 call 146 set8 2 9 cell 4 1 0 0 wait 8 end";
  // The gunner: commands, the throw (a grenade), rising, aiming by variable
  // 0 (0-7), the fire by aim (the missiles).
  for (int a = 78; a <= 85; ++a) b98[a] = looping();
  b98[86] = "cell 4 0 0 0 wait 2 call 143 cell 4 1 0 0 wait 4 end";
  b98[87] = ending(6);
  b98[88] = picking(8);
  for (int a = 89; a <= 92; ++a)
    b98[a] = "cell 4 0 0 0 wait 2 call " + std::to_string(147 + a - 89) + " cell 4 1 0 0 wait 4 end";
  b98[93] = looping();

  std::vector<std::string>& b86 = banks[86] = std::vector<std::string>(32, ending(8));
  // The squad's member by attitude (0-31), armed and stowed; the fan; the
  // deploy.
  b86[18] = b86[19] = picking(32);
  b86[20] = looping();
  b86[30] = ending(8);
  // The carrier by attitude, with and without its missile; its fan.
  b86[2] = b86[3] = picking(32);
  b86[4] = looping();

  std::vector<std::string>& b85 = banks[85] = std::vector<std::string>(16, ending(8));
  // The gunship by tilt (0-6), its turn (flip toggled), the pod lowered,
  // firing, raised; the rotor; the climb of its death.
  b85[3] = picking(7);
  b85[4] = "cell 4 0 0 0 wait 4 call 0 cell 4 0 0 0 wait 4 end";
  b85[5] = ending(8);
  b85[6] = looping();
  b85[7] = ending(8);
  b85[11] = looping();
  b85[15] = looping();

  std::vector<std::string>& b127 = banks[127] = std::vector<std::string>(8, ending(10));
  // The birds: hop, perched, the other perch end; flapping and gliding.
  b127[5] = b127[6] = looping();
  return banks;
}

// Their animations of banks 22-24, by bank and number.
inline std::map<int, std::map<int, std::string>> vehicleEffectScripts() {
  std::map<int, std::map<int, std::string>> s;
  // Bank 22: the carrier's missile (drop, cruise start, landing, cruise and
  // run), the gunship's missiles by tilt and cruise, its bomb, the squad's
  // muzzle (its bullet by row 127) and bullet, the sidecar's missile and
  // grenade.
  s[22][27] = ending(6);
  for (int a : {28, 29, 30, 33, 34, 35, 36, 37, 38, 39, 40, 41, 73, 98}) s[22][a] = looping();
  s[22][72] = "cell 4 0 0 0 wait 4 call 127 cell 4 1 0 0 wait 4 end";
  s[22][96] = picking(32);
  // Bank 23: the wreck's explosion (its damage ends half way), the fireball
  // and its flames.
  s[23][50] = "cell 4 0 0 0 wait 6 set8 2 0 cell 4 1 0 0 wait 6 end";
  s[23][51] = looping();
  s[23][52] = ending(6);
  // Bank 24: the sparks of the squad's crash, the dust and the driver, the
  // launch smokes, the missiles' smokes, sand, the gunship's flashes.
  for (int a = 116; a <= 121; ++a) s[24][a] = looping();
  s[24][205] = looping();
  for (int a : {206, 209, 210, 211, 212, 215, 92, 171, 40, 41, 42, 43}) s[24][a] = ending(8);
  return s;
}

// The helicopters' banks with these families' banks and animations: what the
// enemy tests install.
inline std::map<int, std::vector<std::string>> allEnemyBanks() {
  std::map<int, std::vector<std::string>> banks = enemyBanks();
  if (banks[24].size() < 220) banks[24].resize(220, ending(8));
  for (const auto& [bank, scripts] : vehicleEffectScripts())
    for (const auto& [n, text] : scripts) banks[bank][n] = text;
  for (auto& [bank, scripts] : vehicleOwnBanks()) banks[bank] = scripts;
  return banks;
}

}  // namespace enemy_test
