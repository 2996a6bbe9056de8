// disccheck --mission: the named animations, palettes and routine calls.
#include "tools/disccheck/lib/named_art.h"

#include <set>

#include "game/alien/alien_hooks.h"
#include "game/boss/boss_hooks.h"
#include "game/core/anim_call.h"
#include "game/core/palette.h"
#include "game/data/anim_calls.h"
#include "game/data/anime_script.h"
#include "game/data/mount_data.h"
#include "game/data/objdata.h"
#include "game/data/objset.h"
#include "game/data/player_motion.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk254.h"
#include "game/later_enemy/later_enemy_hooks.h"
#include "game/player/player_hooks.h"
#include "game/soldier/soldier_hooks.h"
#include "game/vehicle/vehicle_hooks.h"
#include "game/world/world_hooks.h"

namespace disccheck {

namespace {

std::vector<int> span(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const std::vector<int>& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace

// Transcribed from the objects' own descriptions, not from the content's
// code, so that the two are checked against each other.
const std::vector<NamedAnimations>& namedAnimations() {
  static const std::vector<NamedAnimations> table = {
      // The prisoners, the ally and the carrier; the rescued prisoner's
      // pictures of the stage result.
      {69, join({{2},
                 span(4, 8),
                 span(10, 13),
                 span(15, 28),
                 {30, 32, 36, 37, 39, 43, 44},
                 span(60, 63),
                 span(68, 70),
                 {72}})},
      // The rescued prisoner's picture of the last stage's result; the
      // captive alien's capsules by kind, their opening and remains, the
      // rope, the alien's stand, walk, turn, jump, rescue and calls, its
      // saucer and beams.
      {70, join({span(1, 7), span(9, 24), {26}, span(29, 39), {42, 43, 46, 47, 50}})},
      // The GO sign's kinds, the captions and markers.
      {21, join({{0}, span(2, 8), span(10, 14), {17, 18, 21, 22}, span(31, 34), {37}})},
      // The common soldiers: moves, attacks, cover, ladder, flight, deaths;
      // the grenadier, the bazooka soldier, the walk-in soldier.
      {25, join({span(0, 3),
                 span(5, 15),
                 span(17, 20),
                 {23, 24, 26, 28},
                 span(30, 33),
                 {36, 40, 42},
                 span(44, 49),
                 {52, 64, 65, 67, 68, 70},
                 span(72, 76),
                 {91, 92, 93, 99, 112, 118, 123, 135, 136, 138, 139, 142, 143},
                 {146, 149, 151, 152, 154},
                 {190, 191, 192, 193, 196, 198, 200, 201, 206, 208, 209, 212},
                 span(213, 216)})},
      // Their weapons and the ally's wave, the explosions, the blood sprays
      // and the fires.
      {22, {60, 69, 76, 78, 79, 80, 81, 82, 85}},
      // The rifle soldier: walk, aims, stances, fire, duck, turn, climb,
      // strike, sink, pop-up, waits, and the rifle he drops.
      {91, join({{5, 6, 8, 10, 11, 12, 15, 17, 18, 20, 21, 23, 25, 27, 28, 31, 32, 34, 37, 39, 41, 42, 44}})},
      {23, {20, 29, 41}},
      {24, {2, 3, 4, 7, 71, 72, 142, 177, 178, 185, 261}},
      // The missile cart (its drive, stops, cannon and plate) and its
      // driver; the bats flapping, hit, roosting, carrying and the pot.
      {82, join({{4, 9, 14, 17, 18, 21, 25, 35}, span(41, 45), {51, 55, 59, 60, 63, 65}})},
      {25, {174, 175, 176}},
      {97, join({span(2, 13), {16, 17, 18, 19, 21}})},
      // The shield soldier: stand, walk, stop, back off, turn, fall, the
      // gun raised, fired and lowered, the cover, the ram, flinches, the
      // shield by pose, the hand, the flashes; his shots' sparks, his bomb's
      // blast, his gun piece.
      {77, join({span(1, 5), {7, 8, 10, 11, 14, 15, 16}, span(18, 31), span(33, 45), span(47, 51), span(55, 57)})},
      {22, {44}},
      {23, {14}},
      {24, {51, 52, 142}},
      // The helicopters' body by its frames and rotor; their guns' flash,
      // spark and spent shell.
      {84, {2, 4}},
      {24, {46, 47, 48}},
      // The miners: stand, walk, turn, air, land, swing, leap, throw, the
      // stick, the deaths, stop, advance, back off, flinch.
      {105, {0, 1, 2, 3, 5, 7, 8, 9, 12, 14, 35, 38, 40, 45, 57, 58, 59, 61, 68, 71}},
      // The armed vehicle: drive, rev, halt, brakes and starts, the volley,
      // the blast, its deaths and bursts; its soldier on the hatch.
      {81, {2, 3, 4, 5, 6, 7, 9, 14, 21, 22, 23, 29, 30, 31, 32}},
      {25, span(158, 163)},
      // The gunner: warp-in, stand, walks, turn, the burst's stances and
      // shots, crouch, air, its flash, landing, deaths, feelers.
      {79, join({span(2, 8), span(10, 14), span(18, 22), {26, 27}})},
      // Their effects: the shell, the missile's smoke, the launchers, the
      // missile, the homing shot and its fading; its burst; the blood, the
      // sparks, the muzzle smoke, the sand.
      {22, {2, 3, 4, 5, 6, 9, 11}},
      {23, {8}},
      {24, {2, 10, 11, 93}},
      // The bazooka soldiers and the paratroopers: stand, run, walk, kneel,
      // lie, jump, turn, the bazooka raised, fired along each aim and
      // lowered, the drop, the parachute's sway and fire, the bazooka thrown
      // down; their parachute; the shell and the back-blast.
      {80, join({span(2, 6),
                 {10},
                 span(12, 20),
                 {24, 25, 26, 30, 31, 35, 36, 38, 39, 41, 43},
                 span(48, 56),
                 span(58, 64),
                 {68},
                 span(73, 82),
                 {104, 105}})},
      {1, span(25, 36)},
      {22, {57}},
      {23, {5}},
      // The support soldiers: the grenadier's stand, hop, walk, throw; the
      // shield soldier's, his pistol and bash, his shield by pose; the arm
      // gunner and his arm; their grenade, bullet, flash and spent case.
      {25, {179, 180, 182, 183, 184, 187}},
      {77, {65, 67, 68, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84}},
      {90, {2, 3, 5, 7, 8}},
      {22, {63, 66}},
      {24, {83, 85}},
      // The turret tank: driving, standing, starting and braking with and
      // against its facing, the shot, the death; its turret by angle, hit
      // and lowered; its shell and muzzle smoke.
      {78, join({{3, 6, 9, 12, 15, 18, 21, 25, 37}, span(47, 62), {98, 102}})},
      {22, {53}},
      {23, {25}},
      // The small cannon: its drives, stops, idle, turn, flinch, wrecks,
      // pieces and shot; its ball falling, landing and rolling, the wreck's
      // blast, the cartridge, the muzzle smoke and the wheels' sand.
      {83, join({{3, 4, 5, 7, 8, 9, 11, 13, 17, 19, 20}, span(21, 30), {34}})},
      {22, {18, 19, 20}},
      {23, {36}},
      {24, {17, 18, 19}},
      // The parachute and the thrown guns; the player's grenade.
      {1, {6, 7, 10, 19, 21, 22}},
      {18, {2}},
      // The crates standing and breaking; the wooden signs idle and nodding.
      {6, span(2, 5)},
      {128, join({{0}, span(2, 10), span(12, 20)})},
      // The tank: parked, the hatch, standing up, crouching, idle, crouched,
      // driving, braking, the jump and the landing, the recoil, the charge,
      // the hits; its rider climbing in.
      {71, join({{3, 4, 5, 10, 42, 75, 80},
                 span(86, 90),
                 span(94, 97),
                 span(102, 105),
                 {110, 112, 118, 133, 134},
                 {136, 139, 142, 144, 146}})},
      {27, span(173, 175)},
      {28, span(173, 175)},
      {29, span(173, 175)},
      {30, span(173, 175)},
      {31, span(173, 175)},
      {32, span(173, 175)},
      // The vulcan gun by direction, its pieces thrown off, its muzzle sparks.
      {4, {2, 6, 7, 8}},
      // The cannon's shells and their bursts, smoke and flashes; the tracks'
      // dust; the tanks' and the jet's wrecks.
      {22, {23}},
      {23, {11, 22}},
      {24, {22, 28, 33, 34}},
      // The jet: parked, the hatch, flight by its tilt, the hatch effect and
      // the thrown cover; its missile, the missile's flash and smoke, its
      // take-off dust, downwash, exit puff and afterburner; the pilot in the
      // cockpit and the pilot's throwing hand.
      {72, join({{2, 9, 10}, span(17, 20), {23, 24}})},
      {22, {88}},
      {24, join({{93}, span(193, 197), {199}})},
      {39, span(2, 6)},
      {40, span(2, 6)},
      {41, span(2, 6)},
      {42, span(2, 6)},
      {43, span(2, 6)},
      {44, span(2, 6)},
      {1, {13, 14, 15, 16, 39, 40}},
      // The walker: idle, walking both ways, the turn, crouching, in the
      // air, the landings, crouched, the stand-ups, the cannon; its body's
      // turn; the riders in its cabin by pose.
      {73, join({span(1, 8), span(10, 14), {17, 18}})},
      {45, span(0, 14)},
      {46, span(0, 14)},
      {47, span(0, 14)},
      {48, span(0, 14)},
      {49, span(0, 14)},
      {50, span(0, 14)},
      // The donkey: idle, driving, turning, crouching and crouched, the
      // landing, parking, running off; the cart by pose, its cannon by pose
      // and firing, its pole, the joint's ring and the smoke; the riders
      // astride it by pose.
      {74, join({span(1, 5), span(8, 11), span(16, 20), span(22, 24), span(27, 29)})},
      {51, span(0, 5)},
      {52, span(0, 5)},
      {53, span(0, 5)},
      {54, span(0, 5)},
      {55, span(0, 5)},
      {56, span(0, 5)},
      // The drilling machine: the body's moves, rams and fall; the drill
      // by state and arm sequence; the arms by reach and their covers, the
      // sparks and the bit's impact; the blade, its launch and its wreck;
      // the car maker and the cars; the cannon, its shells and trail; the
      // catapult, its dust, the rocks and the stalactites; their rocks'
      // blasts, splashes and pieces.
      {114, join({span(1, 4),
                  span(6, 7),
                  span(9, 29),
                  span(31, 34),
                  span(36, 37),
                  span(39, 47),
                  span(49, 54),
                  span(57, 61),
                  span(63, 66),
                  span(68, 74),
                  span(77, 79),
                  span(81, 82),
                  span(84, 86),
                  span(88, 91),
                  span(93, 95),
                  span(97, 101),
                  {118, 120},
                  span(122, 125)})},
      {23, {20}},
      {24, {108, 109, 135}},
      // The Gatling soldier: run, crouch, the leap's flight, fall and
      // landing, halt, guard, the gun raised and lowered, steps, crouched,
      // the turns, aim, hold, fire, recovery; his bullet, its sparks and the
      // spent case.
      {92, span(2, 19)},
      {22, {44}},
      {24, {79, 80, 142}},
      // The drones' flight and death, their bullet, glitters and splash.
      {88, {2, 3, 4}},
      {22, {47}},
      {24, {56, 58, 59}},
      // The laser satellite and its beams.
      {100, {2}},
      {22, {92, 93}},
      // The flying gunners' flight and turns in both looks, their guns'
      // flash and bullet.
      {87, {3, 21, 22, 40, 58, 59}},
      {24, {62, 63}},
      {22, {50}},
      // The Ogro: idles, walk, turn, steps back and hops, leaps, vault,
      // fall and landing; its deaths, the burnt and the flung; its parts;
      // the spit and the claw; curled, pouncing, spinning and rolling; the
      // larvae; the thrown bodies; the bounces' flash and dust.
      {26, join({{1},
                 span(3, 9),
                 span(11, 28),
                 span(30, 38),
                 span(40, 42),
                 {44},
                 span(46, 50),
                 span(52, 53),
                 span(55, 60),
                 span(62, 65),
                 span(67, 70),
                 {72}})},
      // The Ogroa on the floor and the ceiling: stand, walk, turn, attack,
      // hops and leaps, the turn-over, the deaths and bursts; the bubble
      // and its pop, the eye and its splash; the thrown bodies.
      {108, join({span(1, 5),
                  span(7, 9),
                  span(11, 14),
                  span(16, 18),
                  span(20, 22),
                  {25, 26, 28, 30},
                  span(33, 35),
                  span(42, 45)})},
      // The Ogrob: stand, walk, hop, turn, its deaths and parts; its gun
      // and fire; the acid drops, large and small, their hops and bursts;
      // the shells and their trails; the foot parts.
      {111, join({span(1, 4),
                  {6},
                  span(8, 11),
                  span(13, 14),
                  span(16, 22),
                  span(24, 28),
                  span(30, 31),
                  {33, 35},
                  span(38, 43)})},
      // The escort, its bullet, muzzle flash and impact.
      {88, {5}},
      {22, {47}},
      {24, {59, 60}},
      // The motorcycles: charging, riding, the riders standing, leaping and
      // jumping; the tyres rolling and bouncing; the sidecar machine's two
      // models driving, stopping, braking, crossing, running, jumping,
      // crashing and wrecked; its gunner's commands, throw, rise, aim and
      // volleys.
      {98, join({{2, 8, 9, 10, 11, 13, 36, 46, 47, 48, 51, 53, 57, 58},
                 span(60, 62),
                 {64, 68, 69},
                 span(71, 75),
                 span(78, 93)})},
      // The fan-driven squad armed and stowed, its fan and deploy; the
      // carrier with and without its missile, its fans.
      {86, {2, 3, 4, 18, 19, 20, 30}},
      // The gunship by tilt, its turn, its pod lowered, firing and raised,
      // its rotor and its burning climb.
      {85, {3, 4, 5, 6, 7, 11, 15}},
      // The birds hopping, perched, flapping and gliding.
      {127, span(2, 6)},
      // The carrier's missile, the gunship's missiles and bomb, the squad's
      // muzzle and bullet, the sidecar's missile and grenade; the wrecks'
      // blast, the fireball and its flames; the sparks, smokes, dust, sand
      // and flashes.
      {22, join({span(27, 30), span(33, 41), {72, 73, 96, 98}})},
      {23, {50, 51, 52}},
      {24, join({span(40, 43), {92, 171}, span(116, 121), {205, 206}, span(209, 212), {215}})},
  };
  return table;
}

const std::vector<int>& namedPalettes() {
  static const std::vector<int> palettes = {
      // The players (characters 0-3 in their first colours).
      886, 887, 4, 5,
      // The walker and its turning look; the donkey's coats, the cart, the
      // joint and the dust.
      4270, 4271, 4317, 4318, 4319,
      // The soldiers, their blood and weapons, the bazooka soldier.
      526, 559, 890, 954, 861, 868, 869, 875, 530, 531, 164, 165, 892, 159, 34,
      // The missile cart, the bats and their pots.
      539, 540, 541, 520, 547, 183, 148, 322, 323, 2616, 2617, 2618, 2619,
      // The prisoners, the special ones, the ally's wave, the carrier.
      897, 898, 1018, 2753, 2754, 2755, 2756, 155, 2608,
      // The GO sign, the wooden signs and board, the crates, the banner.
      293, 285, 1219, 1463, 939, 207, 938, 958,
      // The parachute, the player's grenade and its burst, the strike's flash.
      909, 636, 888, 867,
      // The weapon boxes, the items, the shots, the counters and pop-ups.
      893, 894, 895, 896, 934, 935, 936, 937, 940, 208, 514, 982, 2180, 607, 941, 944, 952, 953, 973, 974,
      // The run-time ones: the flying player's fire, the thrown heavy
      // gun, the shot's burst; the rescued prisoner of the stage result.
      4131, 4138, 4140, 4312,
      // Characters 4 and 5: colours, gore, death, flash.
      4141, 4142, 4143, 4146, 4147, 4148, 4149, 4152,
      // The thrown soldiers of the other classes.
      4179, 4201, 4204, 4224, 4229, 4230, 4231, 4232, 4233, 4235,
      // Smoke and steam.
      4336, 4337, 4338, 4339, 4340,
      // The guard, the burnt soldier, the bats; bank 21's players'
      // markers, small vehicles, flying prisoners and captions.
      5276, 5284, 5343, 674, 675, 512, 5370, 5371, 5372, 5374, 5375,
      // The shield soldier, with an item, his flashes, bomb and fall.
      568, 967, 5274, 525, 927, 931,
      // The tanks' looks, flashes, burning and flames; the gun's; the
      // shells', the smokes' and the dust's.
      515, 2170, 979, 2173, 925, 924, 926, 918, 919, 920, 921, 922, 2194, 2171, 2174, 600, 516, 520,
      // The jet, its flash, its missile and their effects; the riders
      // climbing in and the pilots.
      13, 206, 205, 14, 15, 45, 4096, 4104, 4112, 4120,
      // The helicopters, the line leader, their flashes; the guns'
      // flash, shell, spark and bullet.
      5313, 5314, 346, 347, 348, 2734, 5173, 5174, 5167, 5208,
      // The turret tank's looks and flash, its smoke and shell; the small
      // cannon's, its flash, ball, smokes, cartridge and blast.
      555, 839, 774, 5153, 5211, 5312, 779, 5203, 5169, 5170, 5158,
      // The drilling machine's, its parts', shots' and effects', and its pebbles'.
      4608, 4609, 4610, 4611, 4612, 4613, 4614, 4615, 4616, 4617, 4618, 4619, 4620, 4621, 4622, 4623, 2610,
      // The miners burnt, fallen apart, flashing, plain; the dynamite.
      4180, 4181, 4182, 4183, 4184, 4185,
      // The armed vehicle's two looks and flash; its shell, sparks and
      // the missile's three, its smoke, the launchers.
      754, 972, 773, 975, 840, 534, 978, 871, 536, 538,
      // The gunner's rows (normal, warp, burst), flash and flung body;
      // the shots in flight and bursting.
      192, 392, 2143, 2152, 2155, 2154, 195, 395, 2144, 2178, 2130, 193, 393, 194, 394,
      // The Gatling soldier and his fire; the drones by variant, far off,
      // their shots, splash and glitter; the satellite, its flash and beam;
      // the gunners' looks, leaders and flashes.
      2202, 2203, 35, 210, 214, 212, 388, 389, 390, 2191, 254, 2329, 2331, 2330, 2377, 2336, 2335, 2655, 2588, 2657,
      2587, 2656,
      // The aliens: the Ogroas' bubbles and flash; the Ogrob's body, gun,
      // acid, flashes, bursts, shells and debris; the Ogro's burnt body,
      // larva, flashes and dust; the captive alien, its capsule and saucer;
      // the escort and its shots.
      4202, 4203, 4215, 4216, 4217, 4218, 4219, 4220, 4221, 4222, 4223, 4225, 4226, 4227, 4228, 4234, 4311, 4313, 4314,
      210, 213, 2190,
      // The bazooka soldiers, the paratroopers, the shell, the back-blast;
      // the arm gunner, his flash, the shield soldier's flash, the bullets
      // and cases.
      5308, 5309, 891, 5153, 479, 2739, 908, 35,
      // The motorcycles, the sidecar machine, its gunner, the tyres, the
      // riders and the wrecks; the fan units, their shots and sparks, the
      // carrier and its missile; the gunships, their pods, flashes, missiles
      // and bombs; the birds.
      580, 838, 582, 2128, 581, 189, 275, 375, 544, 571, 5194, 2730, 2735, 2731, 2736, 648, 2737, 2546, 780, 5205, 5317,
      5318, 903, 904, 2200, 2201, 906, 907, 5171, 5172, 5206, 5207, 5316, 760};
  return palettes;
}

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24) : 0;
}

// The cells of each bank in the composition pack, whether each shows a tile.
class Cells {
 public:
  explicit Cells(const std::vector<uint8_t>& pack) : pack_(pack) {}
  // Cell `cell` of the bank exists and has a part with a tile.
  bool drawn(int bank, uint32_t cell) const {
    const uint32_t count = le32(pack_, 12);
    if (static_cast<uint32_t>(bank) >= count) return false;
    const uint32_t entry = le32(pack_, 16 + 4 * static_cast<size_t>(bank));
    if (!entry || cell >= le32(pack_, entry)) return false;
    size_t at = entry + le32(pack_, entry + 16 + 4 * static_cast<size_t>(cell));
    if (at + 2 > pack_.size()) return false;
    const int parts = pack_[at];
    at += 2;
    for (int p = 0; p < parts && at + 6 <= pack_.size(); ++p) {
      const size_t tiles = static_cast<size_t>(pack_[at + 4]) * pack_[at + 5];
      at += 6;
      for (size_t t = 0; t < tiles && at + 2 <= pack_.size(); ++t, at += 2)
        if (pack_[at] | pack_[at + 1]) return true;
    }
    return false;
  }

 private:
  const std::vector<uint8_t>& pack_;
};

// What an animation does in a straight line from its start: the cells it
// draws and the routines it calls.
struct Walk {
  std::vector<uint32_t> cells;
  std::vector<uint32_t> calls;
  std::vector<uint16_t> operands;  // each call's first two operand bytes, big-endian (0 with fewer)
};

Walk walk(const uint8_t* blob, uint32_t size, uint32_t at) {
  Walk w;
  std::vector<bool> endless;  // the open loops, endless or not
  while (at < size) {
    const uint8_t op = blob[at];
    auto has = [&](uint32_t n) { return at + n <= size; };
    switch (op) {
      case kOpWait:
        if (!has(2) || blob[at + 1] == 0) return w;  // a hold
        at += 2;
        break;
      case kOpCell:
        if (!has(8)) return w;
        if (Be_u16(blob + at + 2) != kAnimeNoCell) w.cells.push_back(Be_u16(blob + at + 2));
        at += 8;
        break;
      case kOpLoop:
        if (!has(2)) return w;
        endless.push_back(blob[at + 1] == 0);
        at += 2;
        break;
      case kOpLoopEnd:
        if (!endless.empty() && endless.back()) return w;
        if (!endless.empty()) endless.pop_back();
        at += 1;
        break;
      case kOpEnd:
      case kOpGoto: return w;
      case kOpSound: at += 3; break;
      case kOpSoundRand: at += 6; break;
      case kOpBranch: at += 5; break;
      case kOpPick: {
        if (!has(3)) return w;
        const uint32_t rows = blob[at + 2];
        for (uint32_t r = 0; r < rows && has(3 + 8 * (r + 1)); ++r)
          if (Be_u16(blob + at + 3 + 8 * r + 2) != kAnimeNoCell) w.cells.push_back(Be_u16(blob + at + 3 + 8 * r + 2));
        at += 3 + 8 * rows;
        break;
      }
      case kOpCall: {
        if (!has(2)) return w;
        const uint32_t index = blob[at + 1];
        w.calls.push_back(index);
        AnimCallLayout layout;
        if (Anim_call_layout(index, blob + at + 2, size - at - 2, layout) != AnimCallFault::kNone) return w;
        w.operands.push_back(layout.operands >= 2 ? Be_u16(blob + at + 2) : 0);
        at += 2 + layout.span;
        break;
      }
      case kOpSet8: at += 3; break;
      case kOpSet16: at += 4; break;
      case kOpSet32: at += 6; break;
      case kOpDec:
      case kOpHitBox: at += 2; break;
      case kOpSwitch:
        if (!has(3)) return w;
        at += 5 + 4 * static_cast<uint32_t>(blob[at + 2]);
        break;
      default: at += 1;
    }
  }
  return w;
}

// The call table as the game fills it: the core's rows and the world's,
// players', vehicles' and soldiers' (the screens' rows stay out, above the
// checker's layer; no bank script calls them).
void registerCalls() {
  static const bool done = [] {
    World_hooks_install();
    player::Player_hooks_install();
    vehicle::Vehicle_hooks_install();
    soldier::Soldier_hooks_install();
    enemy::Enemy_hooks_install();
    enemy_vehicle::Enemy_vehicle_hooks_install();
    alien::Alien_hooks_install();
    later_enemy::Later_enemy_hooks_install();
    boss::Boss_hooks_install();
    Anim_call_table_init();
    return true;
  }();
  (void)done;
}

// The players' fixed motions besides those their rows give: the switch
// poses, the rests, the hits and recoveries, the morph, the gold death.
constexpr uint16_t kFixedMotions[] = {36, 37, 38, 95, 97, 111, 112, 134, 225, 230};
// The ejected pilot's motion, played in the pilot's bank (39 + character).
constexpr uint16_t kEjectMotion = 228;
constexpr int kFirstPilotBank = 39;

// The record a vehicle's call names must be a row of its table: the tank's
// mount calls (19-21) name a mount record, the jet's anchor calls an anchor
// record (30 the operand's, 31 the operand plus the tilt sprite, 0-24).
std::string recordFault(uint32_t call, uint16_t n) {
  MOUNT_RECORD m;
  ANCHOR_RECORD a;
  constexpr uint16_t kLastSprite = 24;
  if (call >= 19 && call <= 21 && !Mount_record_get(n, &m))
    return "names mount record " + std::to_string(n) + ", which Mount_Record_Table lacks";
  if (call == 30 && !Anchor_record_get(n, &a))
    return "names anchor record " + std::to_string(n) + ", which Anchor_Record_Table lacks";
  if (call == 31 && !Anchor_record_get(n + kLastSprite, &a))
    return "names anchor records " + std::to_string(n) + "-" + std::to_string(n + kLastSprite) +
           ", which Anchor_Record_Table lacks";
  return "";
}

}  // namespace

std::vector<std::string> checkNamedArt(const std::vector<uint8_t>& compositionPack,
                                       const std::vector<std::vector<uint8_t>>& runtimePalettes, int* checked) {
  registerCalls();
  std::vector<std::string> faults;
  const Cells cells(compositionPack);
  uint32_t size = 0;
  const uint8_t* blob = Anime_scripts(&size);
  auto where = [](int bank, uint32_t a) { return "bank " + std::to_string(bank) + " animation " + std::to_string(a); };
  // An animation that must show: it exists, draws, and every cell it draws
  // is one of its bank's with a tile.
  auto shows = [&](int bank, uint32_t a, const std::string& why) {
    ++*checked;
    const OBJ_ANIME_TABLE* table = Obj_anime_table(static_cast<uint32_t>(bank));
    const uint32_t start = table && a < table->count ? Obj_anime_script(table, a) : 0;
    if (!start) return faults.push_back(where(bank, a) + " (" + why + ") does not exist");
    const Walk w = walk(blob, size, start);
    if (w.cells.empty()) return faults.push_back(where(bank, a) + " (" + why + ") draws nothing");
    for (uint32_t c : w.cells)
      if (!cells.drawn(bank, c))
        return faults.push_back(where(bank, a) + " (" + why + ") draws cell " + std::to_string(c) +
                                ", which its bank leaves empty");
  };
  for (const NamedAnimations& n : namedAnimations())
    for (int a : n.animations) shows(n.bank, static_cast<uint32_t>(a), "an object plays it");
  // Every motion the players' rows reach, and their fixed motions.
  for (uint32_t c = 0; c < kPlayerCharacters; ++c) {
    std::set<uint32_t> motions(std::begin(kFixedMotions), std::end(kFixedMotions));
    for (uint32_t row = 0; row < kMotionRows; ++row)
      for (uint32_t condition = 0; condition < 5; ++condition)
        if (const uint16_t m = Motion_row_entry(row, condition)) motions.insert(m);
    for (uint32_t m : motions) {
      const uint16_t a = Player_motion_anim(c, m);
      const std::string why = "character " + std::to_string(c) + "'s motion " + std::to_string(m);
      if (a == kNoMotionAnim)
        faults.push_back("character " + std::to_string(c) + " has no animation for motion " + std::to_string(m));
      else
        shows(27 + static_cast<int>(c), a, why);
    }
    const uint16_t eject = Player_motion_anim(c, kEjectMotion);
    if (eject != kNoMotionAnim)
      shows(kFirstPilotBank + static_cast<int>(c), eject, "character " + std::to_string(c) + " ejected");
  }
  // Every call of every script names a registered routine, and the records
  // the vehicles' calls name exist.
  for (uint32_t bank = 0; bank < kObjBanks; ++bank) {
    const OBJ_ANIME_TABLE* table = Obj_anime_table(bank);
    for (uint32_t a = 0; table && a < table->count; ++a)
      if (const uint32_t start = Obj_anime_script(table, a)) {
        const Walk w = walk(blob, size, start);
        for (size_t k = 0; k < w.calls.size(); ++k) {
          if (!Anim_call_built(w.calls[k]))
            faults.push_back(where(static_cast<int>(bank), a) + " calls routine " + std::to_string(w.calls[k]) +
                             ", which no built part registers");
          if (const std::string f = recordFault(w.calls[k], w.operands[k]); !f.empty())
            faults.push_back(where(static_cast<int>(bank), a) + " " + f);
        }
      }
  }
  // Every palette set shows at least three colours that are neither clear
  // nor black.
  for (int p : namedPalettes()) {
    ++*checked;
    const uint32_t bank = static_cast<uint32_t>(p / kPalBankPalettes),
                   index = static_cast<uint32_t>(p % kPalBankPalettes);
    const uint8_t* colours = nullptr;
    if (bank < static_cast<uint32_t>(kPalRuntimeBankFirst)) {
      colours = Palette_bank_colors(bank, index);
    } else if (bank - static_cast<uint32_t>(kPalRuntimeBankFirst) < runtimePalettes.size()) {
      // The loader fills its bank from the file's start, 16 colours a palette.
      const std::vector<uint8_t>& file = runtimePalettes[bank - static_cast<uint32_t>(kPalRuntimeBankFirst)];
      const size_t at = static_cast<size_t>(index) * 2 * kPalColors;
      if (at + 2 * kPalColors <= file.size()) colours = file.data() + at;
    }
    int shown = 0;
    for (int k = 1; colours && k < kPalColors; ++k) {
      const int c = colours[2 * k] | colours[2 * k + 1] << 8;
      if ((c & 0x8000) && (c & 0x7FFF)) ++shown;
    }
    if (shown < 3) faults.push_back("palette " + std::to_string(p) + " shows " + std::to_string(shown) + " colours");
  }
  return faults;
}

}  // namespace disccheck
