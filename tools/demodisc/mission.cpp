// The demo mission's event tables and attract demos.
#include "tools/demodisc/mission.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <stdexcept>

#include "tools/demodisc/glyphs.h"
#include "tools/mkdisc/lib/demo_pad.h"

namespace demodisc {

namespace {

// The ground's heights the objects stand on (the drawn ground of stage.cpp:
// level at 96, 352 past the terraces, the high ledge's floor at 416).
constexpr int kLow = 96, kHigh = 352, kLedgeTop = 416;

// A table's main events by the stage progress they wait for; each chunk
// follows its wait, in progress order.
class Events {
 public:
  // The chunk of `text` from progress p on.
  Events& at(int p, const std::string& text) {
    chunks_[p] += text;
    return *this;
  }
  std::string text(const std::string& opening) const {
    std::string t = "opening\n" + opening + "main\n";
    if (!chunks_.count(0)) t += "wait 0\n";
    for (const auto& [p, chunk] : chunks_) t += "wait " + std::to_string(p) + "\n" + chunk;
    // Past the last chunk the table waits for good: its end byte would send
    // it back to the opening, whose waits have all passed.
    return t + "frames 0\n";
  }

 private:
  std::map<int, std::string> chunks_;
};

std::string spawn(const char* id, const std::string& where, const std::string& params, int group = -1) {
  std::string line = std::string("  spawn id=") + id;
  if (group >= 0) line += " group=" + std::to_string(group);
  return line + " " + where + (params.empty() ? "" : " params=" + params) + "\n";
}
// A place by the view: x from its left, y from its foot (the objects drop
// onto the ground below).
std::string byView(int x, int y = 200) { return "flags=3 x=" + std::to_string(x) + " y=" + std::to_string(y); }
// A place on the map.
std::string onMap(int x, int y) { return "flags=0 x=" + std::to_string(x) + " y=" + std::to_string(y); }

// The soldiers' spawn words by kind: the walk-in soldier walks 60 pixels in
// and throws twice; the common soldiers may use ladders and act after 10
// frames; the grenadier throws every 40 frames and leaves after 300; the
// bazooka soldier fires every 30.
const char* walkIn() { return "60,20,40,2,0,0,0"; }
const char* common() { return "1,10,30,120,0,0,0"; }
const char* grenadier() { return "0,20,40,300"; }
const char* bazooka() { return "1,0,30,0"; }

// A wave's end: the scroll locks at `lock`, the table waits for group g to
// be gone (or at most two rounds of the spawn counter to 120, eight
// seconds, so that a soldier stuck out of reach holds nobody for good), the
// back stop stays at the lock and the GO sign shows.
std::string lockedUntilGone(int lock, int g) {
  const std::string gone = std::string("g").append(std::to_string(g)).append(" 0 ==");
  std::string t = "  lock " + std::to_string(lock) + " back=0\n";
  for (int round = 0; round < 2; ++round) {
    const std::string label = "held" + std::to_string(lock) + "g" + std::to_string(g) + "r" + std::to_string(round);
    t += (round ? "  count_clear\n" : "") + label + ":\n  count_up\n  until " + gone +
         " count 120 >= or jump=" + label + "\n";
  }
  return t + "  backstop " + std::to_string(lock) + "\n" + spawn("0xd1", "flags=0", "0,0,1");
}

// Mission m's boss (0xb3 ... 0xb7), where its table ends.
std::string boss(int m) {
  char text[32];
  std::snprintf(text, sizeof text, "  spawn id=0x%x\n", 0xb3 + m - 1);
  return text;
}
// Mission 4's way on from its ground to its third area, the miners' yard.
const char* kYardExit = "  spawn id=0xcd flags=0 x=5250 y=352 params=3,-24,-32,48,192\n";

// A first area's opening: the banner of mission m, the arrival point ((96,
// 256) by the camera, moved 8 right, entering standing), the camera at most
// 3 pixels a frame, following about (128, 120).
std::string firstAreaOpening(int m) {
  return spawn("0xd8", "flags=0", std::to_string(m)) + spawn("0xd2", "flags=0", "0,0,0,96,256,3,8,0,6") +
         spawn("0xd7", "flags=0", "768,768") + spawn("0xd4", "flags=0", "128,120,16,0");
}

// The exit zone by the route's end: touched, the area ends and the next
// area (1) follows.
const char* kExit = "  spawn id=0xcd flags=0 x=5250 y=352 params=2,-24,-32,48,192\n";

// A later area's opening: the arrival point as the first area's (kind 6,
// entering standing) and its camera, without the banner.
std::string laterAreaOpening() {
  return spawn("0xd2", "flags=0", "0,0,0,96,256,3,8,0,6") + spawn("0xd7", "flags=0", "768,768") +
         spawn("0xd4", "flags=0", "128,120,16,0");
}

// The ground's empty tanks (their spawn word: no flags) and where they
// stand.
const char* kEmptyTank = "0";
constexpr int kFirstTankX = 1000, kSecondTankX = 2200;
constexpr int kTerraceAtTank = 208;  // the terraces' seventh step
// Mission 4's yard: the parked jet by the arrival, the exit by the far end
// (mission 5's last yard, as long, has its exit there too).
constexpr int kYardJetX = 168, kYardExitX = 900;
// Mission 2's craft yard and mission 3's arena: their exit a short walk
// right of the view, its box reaching from the view's foot up.
constexpr int kStandInExitX = 400, kStandInExitY = 40;
// The craft yard's cart and donkey: the donkey a short walk from the
// arrival, the cart behind it.
constexpr int kYardCartX = 150, kYardDonkeyX = 230;
// The walker's yard: the walker a short walk from the arrival.
constexpr int kYardWalkerX = 180;

// On the ground's high stretch: a barricade that stands while group 7
// lives, and `defenders` (group 7) behind it. The barricade draws nothing:
// the ground's pages show it, and a reinforcement task waiting for the group
// to be gone (whatever the lock's wait did) starts the map effect that arms
// the overwrites 0-26 at once, the barricade's pages without it among them.
void barricade(Events& e, const std::string& defenders) {
  e.at(2700, spawn("0xd9", onMap(kGroundBarricadeX, kHigh), "2,0,0,0,0,0,0,0,0"));
  e.at(2750,
       defenders + "  hoju {\n  until g7 0 ==\n" + spawn("0xda", "flags=0", "7") + "  }\n" + lockedUntilGone(2750, 7));
}

// The steel wall (type 0) at the ledge's end, where the ground draws it.
std::string steelWall() { return spawn("0xd9", onMap(3612, kLedgeTop), "0,0,0,-16,0,32,128,0,0"); }

// The gunners' spawn words: the descent's layer option, home x and whether
// it is a world x, palette row, gun kind, warp-in. One descends over the
// view with wave g; one at its post on the high stretch, home at x.
std::string descendingGunner(int g) { return spawn("0x61", byView(220, 250), "0,160,0,0,0,0", g); }
std::string postGunner(int x) { return spawn("0x62", onMap(x + 40, kHigh + 8), "0," + std::to_string(x) + ",1,1,1,0"); }

// The bazooka soldiers' spawn words: chasing or not (or the walk-in's goal,
// a screen x), the engage box, the distance row.
const char* bazookaChasing() { return "1,1,1"; }
const char* bazookaWalkIn() { return "250,1,1"; }
const char* bazookaStill() { return "0,1,1"; }
const char* bazookaProne() { return "0,0,1"; }
// The support soldiers' words: the kind, the screen x they stop at, hit
// points, burst (0 the kind's), direction 2 (towards +x).
std::string ally(int kind, int stop) { return std::to_string(kind) + "," + std::to_string(stop) + ",5,0,2,0"; }

// On mission 1's level ground and terraces, between the locked waves and
// holding none of them (so the route's timing stands): bazooka soldiers
// standing, walking in, prone and hopping, a paratrooper, and two support
// soldiers hopping in behind the player, a grenadier and a shield soldier.
// All before the first attract demo's start (3,392).
void footSoldiers(Events& e) {
  e.at(1150, spawn("0x84", byView(0, 120), ally(0, 50)) + spawn("0x84", byView(10, 120), ally(1, 90)));
  e.at(1250, spawn("0x1a", byView(330), bazookaChasing()) + spawn("0x28", byView(240, 250), "0,1,1,0,0"));
  e.at(1900, spawn("0x20", byView(330), bazookaWalkIn()) + spawn("0x23", byView(340), bazookaProne()));
  e.at(2050, spawn("0x27", byView(330), bazookaStill()));
}

// Mission 1's ground by its first lock: a bird perched on the way that
// takes off as a player comes near, one further on that takes off when
// shot, one crossing the view, and a gunship coming in to bomb.
std::string firstLockCraft() {
  return spawn("0xb9", onMap(700, kLow), "0,0") + spawn("0xbb", onMap(760, kLow), "0") +
         spawn("0xb8", byView(330, 160), "0,300") + spawn("0x57", byView(330), "1,1,128,0,0,15,0,0,256,120");
}

// Mission 1's ground: its opening, then the waves, prisoners and objects
// along the route, and at its end `ending`, the exit zone to the arena.
std::string groundTable(int m, const char* ending) {
  const std::string opening = firstAreaOpening(m);
  Events e;
  // The first wave, and a kneeling prisoner with a weapon (kind 1).
  e.at(160, spawn("0x0b", byView(330), walkIn(), 1) + spawn("0x0c", byView(360), common(), 1));
  e.at(300, spawn("0xbc", onMap(600, kLow + 8), "0,0,1,1,0,0,1"));
  if (m == 1) e.at(340, firstLockCraft());
  e.at(420, lockedUntilGone(520, 1));
  // A crate with a weapon (kind 2) under the low ledge; the second wave; a
  // kneeling prisoner with bombs (kind 18); the carrier with four items.
  e.at(460, spawn("0xc9", onMap(760, kLow), "2,0,0,0,0,0"));
  // An empty tank past the second wave's lock, on the level ground, and a
  // left-facing one up the terraces; both before the first attract demo's
  // start (3,392), which meets neither.
  e.at(480, spawn("0x00", onMap(kFirstTankX, kLow), kEmptyTank));
  e.at(1700, spawn("0x03", onMap(kSecondTankX, kTerraceAtTank), kEmptyTank));
  e.at(700, spawn("0x0d", byView(330), common(), 2) + spawn("0x14", byView(300), grenadier(), 2) +
                spawn("0x0c", byView(360), common(), 2));
  e.at(760, descendingGunner(2));
  e.at(820, spawn("0xbc", onMap(1120, kLow + 8), "0,0,1,18,0,0,1"));
  e.at(900, spawn("0xc0", onMap(1220, kLow + 8), "0,0,4,160,0"));
  e.at(1000, lockedUntilGone(1100, 2));
  // A prisoner hanging from two ropes, who joins as an ally. (No arrow
  // signs: their bank, 128, is on no stage's bank list, so the game would
  // stop at the bank's error.)
  e.at(1100, spawn("0xbd", onMap(1400, kLow + 120), "0,1,1,-1,0,0,1"));
  // A small cannon that backs in from the left behind the players and
  // patrols the view's left side (screen x 40-120), firing after them; its
  // wreck blows up.
  e.at(1200, spawn("0x46", byView(-40), "0,0,40,120,0,0"));
  // Up the terraces: the third wave; a release object of coins (three,
  // flung upwards); the fourth wave with a bazooka.
  e.at(1500, spawn("0x10", byView(330), common(), 3) + spawn("0x0b", byView(360), walkIn(), 3));
  e.at(1700, lockedUntilGone(1800, 3));
  e.at(1850, spawn("0xc2", onMap(2150, 208), "3,3,10,27,0,0,512,64,24,0,0,0,-1"));
  e.at(2200, spawn("0x16", byView(320), bazooka(), 4) + spawn("0x0c", byView(350), common(), 4));
  e.at(2400, lockedUntilGone(2500, 4));
  // On the high ground: group 7's barricade and two soldiers behind it.
  barricade(e, spawn("0x0b", onMap(3040, kHigh + 8), walkIn(), 7) + spawn("0x0b", onMap(3070, kHigh + 8), walkIn(), 7));
  e.at(2620, postGunner(2900));
  // The ladder's ledge: a free prisoner with a weapon (kind 3) and, at the
  // ledge's end, a steel wall (type 0) whose fall clears its pages.
  e.at(2950, spawn("0xbf", onMap(3400, kLedgeTop + 8), "0,0,1,3,0,0,1"));
  e.at(3300, steelWall());
  // The fifth wave, before the pit.
  e.at(3500, spawn("0x0c", byView(330), common(), 5) + spawn("0x14", byView(300), grenadier(), 5));
  e.at(3650, lockedUntilGone(3700, 5));
  // Past the pit: the last wave, then the way out.
  e.at(4000, spawn("0x0b", byView(330), walkIn(), 6) + spawn("0x16", byView(360), bazooka(), 6));
  e.at(4500, lockedUntilGone(4700, 6));
  e.at(4900, ending);
  footSoldiers(e);
  return e.text(opening);
}

// The later soldiers' spawn words: the rifle soldier's watch range, fire
// stance and patrol distance; the shield soldier's approach, stance, item
// and wait; the bats' golden flag and count (the swarm's flight, the
// waypoint bat's offsets, the pot bat's kind); the cart's parked and palette
// flags, driver kind and item.
const char* rifle() { return "1,0,0"; }
const char* riflePatrol() { return "0,0,200"; }
const char* shieldWalk() { return "0,1,0,0"; }
const char* shieldPosted() { return "0,0,0,0"; }
const char* shieldLow() { return "1,0,0,0"; }
const char* cart() { return "0,0,0,0,0"; }
const char* cartFromBehind() { return "0,1,1,0,0"; }

// Mission 2 on the ground: rifle soldiers and missile carts, prisoners on
// the way, a rifle soldier behind the barricade, the steel wall, the
// mission's boss at the route's end.
std::string secondGroundTable() {
  Events e;
  e.at(160, spawn("0x17", byView(330), rifle(), 1) + spawn("0x0c", byView(360), common(), 1));
  e.at(300, spawn("0xbc", onMap(620, kLow + 8), "0,0,1,2,0,0,1"));
  e.at(420, lockedUntilGone(520, 1));
  e.at(700, spawn("0x4e", byView(330), cart(), 2) + spawn("0x18", byView(300), "2,1,0", 2));
  e.at(900, lockedUntilGone(1000, 2));
  e.at(1300, spawn("0x19", byView(330), riflePatrol(), 3) + spawn("0x0b", byView(360), walkIn(), 3));
  e.at(1500, spawn("0xbc", onMap(1800, 208), "0,0,1,18,0,0,1"));
  e.at(1700, lockedUntilGone(1800, 3));
  barricade(e, spawn("0x17", onMap(3050, kHigh + 8), rifle(), 7) + spawn("0x0c", onMap(3080, kHigh + 8), common(), 7));
  e.at(3300, steelWall());
  e.at(3500, spawn("0x4c", byView(-10), cartFromBehind(), 4) + spawn("0x17", byView(330), rifle(), 4));
  e.at(3650, lockedUntilGone(3700, 4));
  e.at(4000, spawn("0x4b", byView(330), cart(), 5) + spawn("0x16", byView(360), bazooka(), 5));
  e.at(4500, lockedUntilGone(4700, 5));
  e.at(4900, kExit);
  return e.text(firstAreaOpening(2));
}

// Mission 2's second area, the craft's yard (background area 5, whose lists
// stream the fan units, the donkey and its riders): the cart and the donkey
// by the arrival, the cart behind for the hitch, a squad of four and a
// missile carrier, then the exit into the third area, the later enemies'
// yard.
std::string craftYardTable() {
  Events e;
  e.at(0, spawn("0x08", onMap(kYardCartX, kLow), "0") + spawn("0x07", onMap(kYardDonkeyX, kLow), "0"));
  e.at(40, spawn("0x33", byView(330, 180), "30,0,1280,4,200,4,2,0,0,0,0", 1));
  e.at(160, spawn("0x34", byView(330, 150), "0,1,0,0,0", 2) + lockedUntilGone(200, 1) + lockedUntilGone(200, 2) +
                spawn("0xcd", byView(kStandInExitX, kStandInExitY), "3,-24,-32,48,192"));
  return e.text(laterAreaOpening());
}

// The armed vehicle's spawn words: stationary, raised shells, its soldier's
// behaviour (2: either), palette, item kind and parameter.
// It is no wave's: the lock waits for the soldiers alone (its wreck stays
// as ground).
std::string armedVehicle() { return spawn("0x58", byView(340), "0,0,2,0,0,0"); }

// Mission 3 in the arena (background area 1, whose list streams the bats
// and the armed vehicle): a flock, shield and rifle soldiers with an armed
// vehicle, the pot bats, then the exit past the
// second area (the second attract demo's table) into the walker's yard.
std::string thirdArenaTable() {
  Events e;
  e.at(40, spawn("0x2f", byView(200), "0,5,0", 1) + spawn("0xbc", onMap(300, kLow + 8), "0,0,1,1,0,0,1"));
  e.at(160, lockedUntilGone(200, 1) + spawn("0x2a", byView(330), shieldWalk(), 2) +
                spawn("0x17", byView(360), rifle(), 2) + armedVehicle() + lockedUntilGone(200, 2));
  e.at(300, spawn("0x32", byView(300, 190), "0,1", 3) + spawn("0x30", byView(250, 180), "0,3,1,0", 3) +
                lockedUntilGone(400, 3) + spawn("0xcd", byView(kStandInExitX, kStandInExitY), "3,-24,-32,48,192"));
  return e.text(firstAreaOpening(3));
}

// Mission 3's third area, the walker's yard (background area 9, whose lists
// stream the walker and its riders): the walker by the arrival, then the
// mission's boss.
std::string walkerYardTable() {
  Events e;
  e.at(0, spawn("0x06", onMap(kYardWalkerX, kLow), "0"));
  e.at(120, "  frames 60\n" + boss(3));
  return e.text(laterAreaOpening());
}

// Mission 4 opens in a short yard (background area 14, whose lists stream
// the jet and its pilots): a parked jet by the arrival, a wave, then the
// exit to the ground.
std::string fourthYardTable() {
  Events e;
  e.at(0, spawn("0x05", onMap(kYardJetX, kLow), "0"));
  e.at(60, spawn("0x0c", byView(330), common(), 1) + spawn("0x0b", byView(360), walkIn(), 1));
  e.at(100, lockedUntilGone(200, 1));
  e.at(300, spawn("0xcd", onMap(kYardExitX, kLow), "2,-24,-32,48,192"));
  return e.text(firstAreaOpening(4));
}

// Mission 4's ground, its second area: shield soldiers, posted and walking
// (one behind the barricade), beside the rifle soldiers and a cart, then
// its exit to the miners' yard.
std::string fourthGroundTable() {
  Events e;
  e.at(160, spawn("0x2a", byView(330), shieldWalk(), 1) + spawn("0x0c", byView(360), common(), 1));
  e.at(420, lockedUntilGone(520, 1));
  e.at(600, spawn("0xbf", onMap(900, kLow + 8), "0,0,1,3,0,0,1"));
  e.at(700, spawn("0x2d", byView(330), shieldPosted(), 2) + spawn("0x14", byView(300), grenadier(), 2));
  e.at(1000, lockedUntilGone(1100, 2));
  e.at(1500, spawn("0x2e", byView(330), shieldLow(), 3) + spawn("0x17", byView(360), rifle(), 3));
  e.at(1700, lockedUntilGone(1800, 3));
  barricade(
      e, spawn("0x2d", onMap(3050, kHigh + 8), shieldPosted(), 7) + spawn("0x17", onMap(3080, kHigh + 8), rifle(), 7));
  e.at(3300, steelWall());
  e.at(3500, spawn("0x2b", byView(300), shieldLow(), 4) + spawn("0x4e", byView(340), cart(), 4));
  e.at(3650, lockedUntilGone(3700, 4));
  e.at(4000, spawn("0x2a", byView(330), shieldWalk(), 5) + spawn("0x19", byView(360), riflePatrol(), 5));
  e.at(4500, lockedUntilGone(4700, 5));
  e.at(4900, kYardExit);
  return e.text(laterAreaOpening());
}

// The miners' spawn words: period factor, stay, entry (A: 1 drop, 2 drop
// and leap, 3 leap from behind the scenery; B: the throws), target or
// preferred distance, ... (miner B: sticks, short period, its entry, leap
// target and time).
const char* minerDropped() { return "0,-1,1,100,0,0,0"; }
const char* minerLeaping() { return "0,-1,2,180,100,30,0"; }
const char* minerBehind() { return "0,-1,3,200,100,40,0"; }
const char* minerPassive() { return "0,0,1,100,0,0,-1"; }
const char* minerKeeping() { return "40,-1,2,120,2,0,1,0,0,0"; }
const char* minerPosted() { return "40,400,0,60,0,0,2,0,0,0"; }

// Mission 4's third area, the miners' yard (background area 4, drawn as
// the ground; its list streams the miners): waves of miners, then the
// mission's boss.
std::string yardTable() {
  Events e;
  e.at(40, spawn("0x68", byView(300), minerDropped(), 1) + spawn("0x69", byView(20), minerKeeping(), 1));
  e.at(160, lockedUntilGone(200, 1) + spawn("0x68", byView(310), minerLeaping(), 2) +
                spawn("0x68", byView(330, 60), minerBehind(), 2) + lockedUntilGone(200, 2));
  e.at(300, spawn("0x69", byView(10), minerPosted(), 3) + spawn("0x68", byView(300), minerPassive(), 3) +
                lockedUntilGone(400, 3) + "  frames 60\n" + boss(4));
  return e.text(laterAreaOpening());
}

// The later enemies' spawn words: the Gatling soldier's (roaming: none;
// scripted: his drive of 64 px and a shot every 60 frames); the squadron's
// path 1, four drones and a group score; the hovering drone's item (kind
// 4); the passing drone's turn point and glitter; the satellites' variants
// (0x8a stopping beside); the lone gunner on course 12 firing one volley;
// the linked formation of five on course 18.
const char* gatlingScripted() { return "0,0,64,60"; }
const char* squadron() { return "0,1,4,3"; }
const char* hovering() { return "0,4,512,0,0"; }
const char* passing() { return "160,1,0"; }
const char* lone() { return "0,0,12,1,10,0"; }
const char* linkedFive() { return "0,0,18,1,4,0,10,4"; }

// Mission 2's third area, the later enemies' yard (background area 8):
// the Gatling soldiers, then the drones, the satellites and the flying
// gunners in turn, each wave held by the lock, and the mission's boss.
std::string secondYardTable() {
  Events e;
  e.at(40, spawn("0x6e", byView(330), "0,0", 1) + spawn("0x70", byView(300), gatlingScripted(), 1));
  e.at(100, lockedUntilGone(200, 1) + spawn("0x63", byView(330, 180), squadron(), 2) +
                spawn("0x64", byView(300, 150), hovering(), 2) + spawn("0x65", byView(-20, 180), passing(), 2) +
                lockedUntilGone(200, 2) + spawn("0x88", byView(-20), "0,0,0,0,128", 3) +
                spawn("0x8a", byView(330), "0,0,128,0,128", 3) + lockedUntilGone(200, 3) +
                spawn("0x66", byView(160, 230), lone(), 4) + spawn("0x67", byView(330, 150), linkedFive(), 4) +
                lockedUntilGone(200, 4) + "  frames 60\n" + boss(2));
  return e.text(laterAreaOpening());
}

// Mission 5 in the last yard (its list streams the last result window's
// prisoner): shield soldiers with the common ones, then the exit to its
// fifth area, the aliens'.
std::string lastYardTable() {
  Events e;
  e.at(40, spawn("0x2a", byView(330), shieldWalk(), 1) + spawn("0x0c", byView(360), common(), 1));
  // An arm gunner hops in behind the player (the yard's list streams bank 90).
  e.at(60, spawn("0x84", byView(0, 120), ally(5, 80)));
  e.at(160, lockedUntilGone(200, 1) + spawn("0x2e", byView(330), shieldLow(), 2) +
                spawn("0x14", byView(290), grenadier(), 2) + lockedUntilGone(200, 2));
  e.at(300, spawn("0x2d", byView(330), shieldPosted(), 3) + spawn("0x0b", byView(360), walkIn(), 3) +
                lockedUntilGone(400, 3) + spawn("0xcd", onMap(kYardExitX, kLow), "5,-24,-32,48,192"));
  return e.text(firstAreaOpening(5));
}

// The aliens' spawn words: the Ogro's facing (1 left), mode, entry kind
// (1 rolls in), wander, mode-1 variant, palette variant, mode 3's range
// (64 px) or the pounce's bounces, launch angle and speed, mode 4's range, mark, ballistic frames, larvae; the
// Ogroa's attack timers, surface (0 the floor) and movement; the Ogrob's
// walking direction and mark; the captive alien's capsule kind (0 on the
// floor), walk mode, patrol, turn, rope place and pieces, pick-up (2 a
// saucer with beams) and gift.
std::string ogro(int mode, int entry) {
  return "1," + std::to_string(mode) + "," + std::to_string(entry) + (mode == 3 ? ",1,0,2," : ",0,0,0,") +
         "2,4096,1792,64,100,32,0";
}
const char* kFloorCapsule = "0,0,40,0,0,0,0,2,4,0";

// Mission 5's fifth area (background area 22, drawn as the arena, whose
// list streams the aliens' banks): a captive alien in its floor capsule near
// the start, Ogros of modes 0, 1 (rolling in) and 3, two Ogroas and a gold
// one, an Ogrob walking in to its mark, then the mission's boss.
std::string alienAreaTable() {
  Events e;
  e.at(16, spawn("0x93", onMap(300, kLow + 8), kFloorCapsule) + spawn("0x79", byView(400), ogro(0, 0), 1) +
               spawn("0x7a", byView(440), "0,40,60,0,2", 1));
  e.at(120, lockedUntilGone(200, 1) + spawn("0x79", byView(420), ogro(1, 1), 2) +
                spawn("0x79", byView(380), ogro(3, 0), 2) + lockedUntilGone(200, 2) +
                spawn("0x7a", byView(400), "0,30,50,0,0", 3) + spawn("0x7b", byView(440), "0,0,0,0", 3) +
                lockedUntilGone(200, 3) + spawn("0x7c", byView(470), "1,230", 4) + lockedUntilGone(200, 4) +
                "  frames 60\n" + boss(5));
  return e.text(laterAreaOpening());
}

// The helicopters' spawn words: the gunship's hover height, gun step, stay
// (12 x 32 frames) and approach skew; the line's entry height, loop shape,
// count and spare word.
const char* gunship() { return "128,1,12,8,1,128"; }
const char* heliLine() { return "120,1,5,0"; }

// The drilling machine on its ground at 660, right of the view as it
// comes, then a lock that holds the view from 420 for the rest of the area:
// the machine stays in view right of its charge limits (490 and 442), out of
// reach of its close attack when a player comes into the lock.
std::string machineLock() { return spawn("0xb3", onMap(660, 200), "") + "  lock 420 back=0\n"; }

// The arena's tank, with the helicopters' wave but in no group, so that the
// wave's lock does not wait for it: a turret tank (pattern 1) driving in
// from the right.
std::string tank() { return spawn("0x3b", byView(340), "1,1,0"); }

// The arena's bikes, with the helicopters (group 3): a sidecar machine
// that drives in and parks while its gunner throws grenades and fires
// missiles, and a motorcycle whose rider jumps off at map x 420 and fights on
// as a common soldier.
std::string arenaBikes() {
  return spawn("0x35", byView(330, 120), "60,250,40,0", 3) +
         spawn("0x71", byView(340, 120), "420,0,0,0,1,10,30,120,0,0", 3);
}

// The arena: two waves, the bikes, a gunship and a line of five
// helicopters, a tank, then the drilling machine behind its lock.
std::string arenaTable() {
  Events e;
  e.at(0, spawn("0x0c", byView(320), common(), 1) + spawn("0x14", byView(290), grenadier(), 1));
  e.at(120, lockedUntilGone(200, 1) + spawn("0x0b", byView(330), walkIn(), 2) +
                spawn("0x16", byView(360), bazooka(), 2) + lockedUntilGone(200, 2) + arenaBikes() +
                spawn("0x51", byView(330), gunship(), 3) + spawn("0x53", byView(340, 128), heliLine(), 3) + tank() +
                lockedUntilGone(200, 3) + machineLock());
  return e.text("");
}

// The second demo's area, entered at 944: waves of its own and an exit
// that ends the demo.
std::string demoWavesTable() {
  Events e;
  e.at(944, spawn("0x0c", byView(320), common(), 1) + spawn("0x0d", byView(350), common(), 1));
  e.at(1100, spawn("0x14", byView(300), grenadier(), 2));
  e.at(1400, spawn("0x10", byView(330), common(), 3) + spawn("0x0b", byView(360), walkIn(), 3));
  e.at(1800, spawn("0x16", byView(330), bazooka(), 4));
  e.at(2000, "  spawn id=0xcd flags=0 x=2400 y=352 params=2,-24,-32,48,192\n");
  return e.text("");
}

// ---- the attract demos ----
// Demo 0 (stage 6, two players from 3392): both walk right firing, player
// 2 a beat behind, over the pit, hold their ground against the last wave
// and walk on, out through the way out just before their stream ends;
// demo 1 (stage 7, one player from 944): a crouch, then a walk right firing
// and jumping. Each lets go of everything at `last`, which ends its stream
// there (909 and 809 frames).
constexpr int kDemoLast[2] = {909, 809};

std::string demoPad(int demo, int last) {
  std::string pad;
  auto line = [&pad](int frame, const std::string& one, const std::string& two = "-") {
    pad += std::to_string(frame) + " " + one + " " + two + "\n";
  };
  if (demo == 0) {
    // The walk from the start brings player 1 a few steps short of the pit
    // (3,904-3,952) at 136 and player 2 at 142: each takes off there. Past
    // it both hold their ground against the last wave from 220 to 520,
    // player 2 crouching, and then walk on towards the way out.
    auto jumps = [](int f, std::initializer_list<int> early, int from, int every) {
      return std::find(early.begin(), early.end(), f) != early.end() || (f >= from && (f - from) % every == 0);
    };
    auto keys = [](std::initializer_list<std::pair<const char*, bool>> named) {
      std::string k;
      for (const auto& [name, on] : named)
        if (on) (k.empty() ? k : k.append("+")).append(name);
      return k.empty() ? std::string("-") : k;
    };
    for (int f = 10; f + 6 < last - 20; f += 12)
      for (int at : {f, f + 6}) {
        const bool walk = at < 220 || at >= 520, fire = at == f;
        const bool jump1 = jumps(at, {10}, 136, 96), jump2 = walk && jumps(at, {16, 64}, 142, 48);
        line(at, keys({{"right", walk}, {"a", fire}, {"b", jump1}}),
             keys({{"right", walk}, {"down", !walk}, {"a", fire}, {"b", jump2}}));
      }
  } else {
    line(4, "down");
    line(40, "-");
    for (int f = 60; f + 5 < last - 20; f += 10) {
      line(f, f % 120 == 60 ? "right+a+b" : "right+a");
      line(f + 5, "right");
    }
  }
  line(last, "-");
  return pad;
}

// Demo n's stream, its input ending at kDemoLast[n] exactly (an odd stream
// takes a blip of 7 frames at its end: the release comes 7 frames sooner).
mkdisc::DemoPad demoStream(int demo) {
  const std::string name = "demo " + std::to_string(demo);
  mkdisc::DemoPad pad = mkdisc::demoStreamFromPad(demoPad(demo, kDemoLast[demo]), name);
  if (pad.lastFrame != kDemoLast[demo])
    pad = mkdisc::demoStreamFromPad(demoPad(demo, kDemoLast[demo] - (pad.lastFrame - kDemoLast[demo])), name);
  if (pad.lastFrame != kDemoLast[demo]) throw std::runtime_error(name + " does not end at its frame");
  return pad;
}

// A run of the character table's row: `count` codes from `code`, the first
// drawn as `value`, each later one the next.
std::string run(int code, int count, int value) {
  char text[32];
  std::snprintf(text, sizeof text, " 0x%02X %d 0x%03X", code, count, value);
  return text;
}

}  // namespace

std::string missionEventTable(int mission, int area) {
  if (area == 1) {
    switch (mission) {
      case 1: return groundTable(1, kExit);
      case 2: return secondGroundTable();
      case 3: return thirdArenaTable();
      case 4: return fourthYardTable();
      default: return lastYardTable();
    }
  }
  if (mission == 1 && area == 2) return arenaTable();
  if (mission == 4 && area == 3) return yardTable();
  if (mission == 3 && area == 2) return demoWavesTable();
  if (mission == 3 && area == 3) return walkerYardTable();
  if (mission == 2 && area == 2) return craftYardTable();
  if (mission == 2 && area == 3) return secondYardTable();
  if (mission == 4 && area == 2) return fourthGroundTable();
  if (mission == 5 && area == 5) return alienAreaTable();
  return "";
}

std::string withOpaqueNameRows(const std::string& programData) {
  // Bank 0's characters stand on an opaque ground; tile 0 is the layer's
  // black, for the space and every code the font lacks.
  std::string runs;
  for (const Glyph& g : kGlyphs) runs += run(g.code, 1, g.code);
  runs += run('a', 26, 'A');
  // The accented vowels (entries 128-138) as plain capitals.
  for (const auto& [code, letter] : {std::pair{0x80, 'A'},
                                     {0x81, 'A'},
                                     {0x82, 'A'},
                                     {0x83, 'U'},
                                     {0x84, 'U'},
                                     {0x85, 'U'},
                                     {0x86, 'E'},
                                     {0x87, 'E'},
                                     {0x88, 'O'},
                                     {0x89, 'O'},
                                     {0x8A, 'O'}})
    runs += run(code, 1, letter);
  std::string text = programData;
  for (const char* mode : {"\"h\" ", "\"k\" "}) {
    const size_t at = text.find(std::string("\n") + mode);
    if (at == std::string::npos) throw std::runtime_error(std::string("the program data has no row ") + mode);
    size_t end = at + 1;
    while ((end = text.find('\n', end)) != std::string::npos && text[end - 1] == '\\') ++end;
    if (end == std::string::npos) throw std::runtime_error(std::string("the row ") + mode + "does not end");
    text.replace(at + 1, end - at - 1, mode + std::string("0x000") + runs);
  }
  return text;
}

std::string withMissionDemos(const std::string& programData) {
  const std::string heading = "[Demo_Data_Table]\n";
  const size_t at = programData.find(heading);
  if (at == std::string::npos) throw std::runtime_error("the program data has no demo streams");
  const size_t end = programData.find("\n\n", at);
  std::string rows = heading;
  for (int demo = 0; demo < 2; ++demo) {
    const mkdisc::DemoPad pad = demoStream(demo);
    rows += "# demo " + std::to_string(demo) + " (" + std::to_string(pad.lastFrame) +
            (demo == 0 ? " frames): both players walk right firing, over the pit and on to the way out\n"
                       : " frames): a crouch, then a walk right firing and jumping\n") +
            mkdisc::demoStreamText(pad.stream) + "\n";
  }
  return programData.substr(0, at) + rows + programData.substr(end + 1);
}

}  // namespace demodisc
