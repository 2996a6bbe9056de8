// The mission's soldier and prisoner banks (25 and 69).
#include "tools/demodisc/soldier_art.h"

#include <cmath>
#include <set>
#include <sstream>

#include "tools/demodisc/figure.h"
#include "tools/demodisc/foot_art.h"

namespace demodisc {

// Turns a script written in pose positions into one with real cell numbers. The number in a cell
// is a position in cells, taken modulo its length, and a long wait after it is cut into pieces of
// step units with the next pose between them. Words other than pick, cell and wait pass through
// unchanged and in order. cells must not be empty, because of the modulo, and step must be above
// zero, or the cutting loop would never end.
std::string withFrames(const std::string& script, const std::vector<int>& cells, int step) {
  std::istringstream in(script);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  const size_t n = cells.size();
  std::string out;
  auto put = [&](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
  // active says that a plain cell has been set; frame is its position and keeps counting over
  // later waits, so a call between two waits doesn't restart the poses. With step 8, "cell 4 0 0 0
  // wait 24 call 69 wait 16" shows positions 0, 1 and 2, makes the call, keeps 2 for 8 more units
  // and then shows 3.
  bool active = false;
  size_t frame = 0;
  int pickRows = 0, picked = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // The second argument is the number of cell rows that follow. Clearing active keeps the wait
    // after those rows whole, since a cell inserted there would replace whatever the pick had
    // shown.
    if (t[i] == "pick" && i + 2 < t.size()) {
      put(t[i]), put(t[i + 1]), put(t[i + 2]);
      pickRows = std::stoi(t[i + 2]);
      picked = 0;
      active = false;
      i += 2;
    } else if (t[i] == "cell" && i + 4 < t.size()) {
      const int given = std::stoi(t[i + 2]);
      // Rows under a pick are numbered by their order, not by the position written in them, and
      // leave active alone. After "pick 6 3" the next three cells take positions 0, 1 and 2, and a
      // fourth would count as a plain cell again.
      if (pickRows > 0) {
        --pickRows;
        frame = static_cast<size_t>(picked++);
      } else {
        frame = static_cast<size_t>(given);
        active = true;
      }
      put("cell"), put(t[i + 1]), put(std::to_string(cells[frame % n])), put(t[i + 3]), put(t[i + 4]);
      i += 4;
    } else if (t[i] == "wait" && i + 1 < t.size()) {
      int units = std::stoi(t[i + 1]);
      ++i;
      // A wait stays whole if no plain cell came before it, if there is just one pose to show, or
      // if it fits in one step. A wait of exactly step units is therefore not cut.
      if (!active || n < 2 || units <= step) {
        put("wait"), put(std::to_string(units));
        continue;
      }
      // The first piece belongs to the cell already showing, so the inserted cells start after it
      // and the pieces still add up to the original wait. With cells 40 and 41 and step 8, "cell 4
      // 0 0 0 wait 20" becomes cell 40 for 8 units, cell 41 for 8 and cell 40 for the last 4.
      put("wait"), put(std::to_string(step));
      for (units -= step; units > 0; units -= step) {
        // Inserted cells end in 0 0 whatever the script's own cell had there. The scripts below
        // all use 0 0; one with other values would lose them at the first cut.
        put("cell 4 " + std::to_string(cells[++frame % n]) + " 0 0");
        put("wait " + std::to_string(std::min(step, units)));
      }
    } else {
      put(t[i]);
    }
  }
  return out;
}

// ---- poses ----

namespace {
constexpr double kPosePi = 3.14159265358979;
}  // namespace

// The standing pose that the others are built from. hipY counts from the feet point with negative
// values upwards, so -17 puts the hips 17 above the ground. With a rifle both forearms are bent
// forward to hold it; without one the arms hang loosely.
Pose base(bool rifle) {
  Pose p;
  p.hipY = -17;
  p.thigh[0] = 6, p.thigh[1] = -6, p.shin[0] = 0, p.shin[1] = -4;
  if (rifle) {
    p.arm[0] = 25, p.forearm[0] = 80, p.arm[1] = 20, p.forearm[1] = 70, p.gunAngle = 100;
  } else {
    p.gun = false, p.arm[0] = 10, p.forearm[0] = 20, p.arm[1] = -10, p.forearm[1] = 0;
  }
  return p;
}
// Makes frame k of a stride of `of` frames. It replaces the legs, hip height and lean of the pose
// it is given, so a crouch passed in would be lost. The upper arms swing against the legs when the
// pose has no gun, while the forearms and a gun hold are kept as they were.
Pose walking(Pose p, int k, int of, double stride, double lean) {
  const double phase = 2 * kPosePi * k / of;
  for (int leg = 0; leg < 2; ++leg) {
    const double f = phase + leg * kPosePi;
    p.thigh[leg] = stride * std::sin(f);
    // The knee bend taken off the thigh's angle runs from 0 to 30 degrees, so the shin never
    // swings ahead of the thigh. For k 2 of 8 and stride 24, leg 0 gets thigh 24 and shin about
    // 0.5, and leg 1, half a turn away, gets thigh -24 and shin about -30.5.
    p.shin[leg] = p.thigh[leg] - 30 * (0.5 - 0.5 * std::cos(f + 0.6));
  }
  if (!p.gun) p.arm[0] = -stride * 0.8 * std::sin(phase), p.arm[1] = stride * 0.8 * std::sin(phase);
  p.hipY = -17 + 0.8 * std::abs(std::cos(phase));
  p.lean = lean;
  return p;
}
// Changes the hips, lean and legs but not the arms or gun, so a caller can set the arms afterwards
// or pass in a pose that has already lost its gun.
Pose crouched(Pose p) {
  p.hipY = -9, p.lean = 15;
  p.thigh[0] = 75, p.shin[0] = -10, p.thigh[1] = 40, p.shin[1] = -60;
  return p;
}
Pose kneeling(Pose p) {
  p.hipY = -10, p.lean = 0;
  p.thigh[0] = 80, p.shin[0] = 0, p.thigh[1] = 0, p.shin[1] = -90;
  return p;
}
// The two arms move in opposite directions as a grows, so two poses with different values
// alternate as a wave: 0 puts the upper arms at 150 and 140, 12 puts them at 162 and 128. The gun
// goes because the hands no longer hold it.
Pose armsUp(Pose p, double a) {
  p.gun = false;
  p.arm[0] = 150 + a, p.forearm[0] = 170 + a, p.arm[1] = 140 - a, p.forearm[1] = 165 - a;
  return p;
}
// The limbs keep their angles from the pose passed in. In poses() a positive roll is a fall on the
// back and a negative one a fall on the front.
Pose lying(Pose p, double roll, double crumple) {
  p.roll = roll, p.crumple = crumple, p.gun = false;
  return p;
}

namespace {

// The sheets of bodies, plate, hand and flashes are laid out around a feet point and pass its
// negative to part(). That common origin is what lines up the pieces of one soldier, so change
// these values for all of them together.
constexpr int kColumns = 4, kRows = 4, kFeetX = 28, kFeetY = 60;
constexpr double kPi = 3.14159265358979;

// "wait" runs of at most 100 units.
std::string units(int n) {
  // Each piece starts with a space so that it can follow a cell directly. 220 gives " wait 100
  // wait 100 wait 20", and zero or less gives an empty string.
  std::string s;
  for (; n > 0; n -= 100) s += " wait " + std::to_string(n > 100 ? 100 : n);
  return s;
}
// A negative box leaves the hitbox command out, as 0 is a number the scripts use. once(1, 34)
// gives "hitbox 1 cell 4 0 0 0 wait 34 end".
std::string once(int box, int n) {
  return (box >= 0 ? "hitbox " + std::to_string(box) + " " : std::string()) + "cell 4 0 0 0" + units(n) + " end";
}
// The hitbox is set once, before the loop, but the cell sits inside it, so each lap starts again
// at the first pose. A lap shows a pose list exactly once when n is the step times the number of
// poses: animation 0 has 48 units for eight walking poses of 6.
std::string cycle(int box, int n) {
  return (box >= 0 ? "hitbox " + std::to_string(box) + " " : std::string()) + "loop 0 cell 4 0 0 0" + units(n) +
         " next";
}

// The soldiers' animations: their lengths, routine calls (the weapons and
// palettes 54-62 and 69-74, the ladder's lift), variables and damage-box
// sets, as the soldiers' states time them.
std::map<int, std::string> soldierScripts() {
  // The keys are animation numbers, and the cells are positions in the pose list that
  // soldierLook() selects. A number without an entry is no error: soldierBank() then builds a
  // fall, a tumble or a held pose from the look alone.
  std::map<int, std::string> a;
  a[0] = cycle(1, 48);
  a[1] = once(1, 34);
  a[2] = cycle(1, 42);
  a[3] = cycle(2, 40);
  a[5] = "hitbox 2 cell 4 0 0 0 wait 5 hitbox 3 wait 6 hitbox 4 wait 6 end";
  a[6] = once(4, 10);
  a[7] = once(4, 10);
  // The place of a call among the waits is its timing. Here routine 59 runs at the start and
  // routine 72 after 10 units, and withFrames() keeps those moments however it cuts the waits.
  a[8] = "hitbox 1 cell 4 0 0 0 call 59 wait 10 call 72 wait 19 end";
  a[9] = "hitbox 1 cell 4 0 0 0 call 60 wait 24 call 69 wait 16 end";
  a[10] = "hitbox 4 cell 4 0 0 0 call 60 wait 24 hitbox 2 call 70 wait 4 hitbox 4 wait 14 end";
  a[11] = "hitbox 2 cell 4 0 0 0 call 60 wait 36 call 70 wait 8 end";
  a[12] = "hitbox 1 cell 4 0 0 0 call 62 wait 38 call 73 wait 4 end";
  a[13] = "hitbox 1 cell 4 0 0 0 call 62 wait 22 call 74 wait 27 end";
  a[14] = "hitbox 2 cell 4 0 0 0 wait 6 hitbox 1 wait 6 end";
  a[15] = "hitbox 4 cell 4 0 0 0 wait 8 hitbox 2 wait 6 hitbox 1 wait 2 end";
  a[17] = once(1, 36);
  a[18] = once(1, 53);
  a[19] = once(1, 84);
  a[20] = once(1, 32);
  a[23] = "cell 4 0 0 0 wait 4 call 0 wait 2 end";
  a[24] = "cell 4 0 0 0 wait 4 call 0 wait 4 call 0 wait 8 end";
  a[26] = "hitbox 1 cell 4 0 0 0 call 61 wait 44 end";
  a[28] = once(-1, 24);
  a[30] = once(4, 2);
  a[31] = once(1, 12);
  a[32] = "hitbox 1 pick 6 3 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 wait 24 end";
  a[33] = "hitbox 1 pick 6 3 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 wait 12 end";
  a[36] = "hitbox 1 cell 4 0 0 0 wait 60 loop 0 cell 4 1 0 0 wait 68 next";
  a[40] = once(1, 22);
  a[42] = cycle(1, 48);
  a[44] = "hitbox 5 cell 4 0 0 0 call 54 wait 18 end";
  a[45] = "hitbox 5 cell 4 0 0 0 call 54 wait 20 end";
  a[46] = "cell 4 0 0 0 call 54 call 55 set32 8 -1 set8 9 0 wait 28 hitbox 1 wait 6 end";
  a[47] = "hitbox 5 cell 4 0 0 0 call 54 wait 12 set8 9 0 wait 30 call 56 wait 2 end";
  a[48] = once(5, 20);
  a[49] = once(1, 20);
  a[52] = "hitbox 1 cell 4 0 0 0 call 60 wait 52 call 71 wait 28 end";
  a[64] = cycle(1, 24);
  a[65] = "hitbox 1 cell 4 0 0 0 wait 32 loop 0 wait 4 next";
  a[67] = "hitbox 1 cell 4 0 0 0 wait 4 loop 0 wait 4 next";
  a[68] = "hitbox 1 cell 4 0 0 0 wait 12 call 57 wait 38 end";
  a[70] = "hitbox 1 cell 4 0 0 0 wait 36 call 57 wait 55 end";
  a[72] = "hitbox 4 cell 4 0 0 0 wait 8 call 0 wait 8 end";
  a[73] = once(2, 72);
  a[74] = once(1, 58);
  a[75] = "hitbox 1 cell 4 0 0 0 wait 24 loop 0 wait 36 next";
  a[76] = "hitbox 1 cell 4 0 0 0 call 0 wait 24 end";
  // The later soldiers: frames are two units.
  a[190] = cycle(-1, 88);
  a[191] = "cell 4 0 0 0 wait 44 call 0 wait 44 end";
  a[192] = once(-1, 220);
  a[193] = cycle(-1, 64);
  a[196] = cycle(1, 24);
  a[198] = cycle(2, 24);
  a[200] = "loop 0 branch 1 1 206 cell 4 0 0 0 wait 24 next";
  // The switch pairs the values 0 to 3 with 202 to 205, the four entries that follow, so these
  // numbers have to be changed together. Those four set no cell, so withFrames() leaves their
  // waits whole and puts no pose into them.
  a[201] = "cell 4 0 0 0 wait 8 switch 2 4 0 202 1 203 2 204 3 205";
  a[202] = "call 69 wait 24 end";
  a[203] = "call 74 wait 24 end";
  a[204] = "call 73 wait 24 end";
  a[205] = "call 72 set8 1 255 wait 24 end";
  a[206] = cycle(2, 24);
  a[208] = "cell 4 0 0 0 wait 16 call 57 wait 24 end";
  a[209] = "cell 4 0 0 0 wait 8 call 0 wait 8 end";
  a[212] = cycle(1, 40);
  a[213] = "hitbox 1 cell 4 0 0 0 call 60 wait 36 call 69 wait 30 end";
  a[214] = once(1, 12);
  a[215] = once(1, 12);
  a[216] = cycle(2, 24);
  // The missile cart's driver: seated, bailing out.
  a[174] = once(-1, 8);
  a[175] = a[176] = once(-1, 20);
  // The armed vehicle's soldier: out of the hatch (158), the launcher thrown
  // away (159), aiming (160) and firing it (161, routine 181), and his
  // deaths on the hatch (162, 163), blinking (routine 174).
  a[158] = once(1, 24);
  a[159] = once(1, 16);
  a[160] = once(1, 20);
  a[161] = "hitbox 1 cell 4 0 0 0 wait 8 call 181 wait 16 end";
  a[162] = a[163] = "hitbox 1 cell 4 0 0 0 wait 16 call 174 wait 32 end";
  return a;
}
// One more than 216, the highest number in soldierScripts(). soldierBank() stops here, so a script
// with a higher number would be dropped without any message.
constexpr int kSoldierAnimations = 217;

// The prisoners' and the ally's: the hanging pose writes the rope cell + 1
// into variable 6; the ladder ends lift 36 pixels (48, 49), the hand-over
// hands the reward (50), the ally's fire and strike throw and hit (47, 46).
std::map<int, std::string> prisonerScripts() {
  std::map<int, std::string> a;
  a[2] = "hitbox 0 loop 0 cell 4 0 0 0 wait 40 next";
  a[4] = once(-1, 20);
  a[5] = "set32 6 5 loop 0 cell 4 0 0 0 wait 8 next";
  a[6] = cycle(-1, 8);
  a[7] = cycle(-1, 8);
  a[8] = cycle(-1, 8);
  a[10] = cycle(-1, 8);
  a[11] = once(-1, 16);
  a[12] = once(-1, 16);
  a[13] = "hitbox 1 loop 0 cell 4 0 0 0 wait 40 next";
  a[15] = once(-1, 24);
  a[16] = once(-1, 20);
  a[17] = cycle(-1, 16);
  a[18] = cycle(-1, 16);
  a[19] = "cell 4 0 0 0 wait 8 call 0 wait 8 end";
  a[20] = once(-1, 40);
  a[21] = "cell 4 0 0 0 wait 12 call 50 wait 12 end";
  a[22] = once(-1, 8);
  a[23] = once(-1, 16);
  a[24] = "cell 4 0 0 0 call 48 wait 8 end";
  a[25] = cycle(-1, 8);
  a[26] = "cell 4 0 0 0 call 49 wait 8 end";
  a[27] = once(-1, 16);
  a[28] = once(-1, 8);
  a[30] = cycle(-1, 16);
  a[32] = "cell 4 0 0 0 wait 20 call 51 wait 20 end";
  a[36] = cycle(-1, 32);
  // The shot falls in the middle of the firing pose. prisonerBank() gives this animation the poses
  // b, shoot, b at step 8, so shoot appears at unit 8, routine 47 runs at 16 and b returns at 24.
  a[37] = "cell 4 0 0 0 wait 16 call 47 wait 16 end";
  a[39] = "cell 4 0 0 0 wait 8 call 46 wait 8 end";
  // The stage result's picture of a rescued prisoner, waving.
  a[68] = "loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  return a;
}
// Has to stay above 63, because carrier() writes entries up to that number after the bank has been
// filled.
constexpr int kPrisonerAnimations = 73;

// What each animation of the soldiers' bank shows.
enum class Look {
  kStand,
  kWalk,
  kRun,
  kTurn,
  kThrow,
  kCrouch,
  kCrouchThrow,
  kJump,
  kKnife,
  kIdle,
  kAlert,
  kClimb,
  kShoot,
  kDieBack,
  kDieFront,
  kBurn,
  kTumble,
  kFlee
};

// Picks the pose list for an animation number: the table first, then the number ranges for the
// deaths, and standing for what is left.
Look soldierLook(int a) {
  static const std::map<int, Look> looks = {
      {0, Look::kWalk},     {1, Look::kStand},        {2, Look::kStand},     {3, Look::kCrouch},
      {5, Look::kJump},     {6, Look::kJump},         {7, Look::kCrouch},    {8, Look::kCrouchThrow},
      {9, Look::kThrow},    {10, Look::kCrouchThrow}, {11, Look::kShoot},    {12, Look::kThrow},
      {13, Look::kShoot},   {14, Look::kCrouch},      {15, Look::kCrouch},   {17, Look::kIdle},
      {18, Look::kIdle},    {19, Look::kIdle},        {20, Look::kIdle},     {23, Look::kTurn},
      {24, Look::kTurn},    {26, Look::kAlert},       {28, Look::kCrouch},   {30, Look::kCrouch},
      {31, Look::kStand},   {32, Look::kWalk},        {33, Look::kWalk},     {36, Look::kJump},
      {40, Look::kJump},    {42, Look::kFlee},        {44, Look::kClimb},    {45, Look::kClimb},
      {46, Look::kClimb},   {47, Look::kClimb},       {48, Look::kClimb},    {49, Look::kClimb},
      {52, Look::kThrow},   {64, Look::kRun},         {65, Look::kJump},     {67, Look::kJump},
      {68, Look::kKnife},   {70, Look::kKnife},       {72, Look::kTurn},     {73, Look::kAlert},
      {74, Look::kShoot},   {75, Look::kWalk},        {76, Look::kTurn},     {190, Look::kStand},
      {191, Look::kTurn},   {192, Look::kShoot},      {193, Look::kWalk},    {196, Look::kRun},
      {198, Look::kCrouch}, {200, Look::kStand},      {201, Look::kShoot},   {206, Look::kCrouch},
      {208, Look::kKnife},  {209, Look::kTurn},       {212, Look::kWalk},    {213, Look::kThrow},
      {214, Look::kShoot},  {215, Look::kShoot},      {216, Look::kCrouch},  {174, Look::kCrouch},
      {175, Look::kJump},   {176, Look::kJump},       {158, Look::kClimb},   {159, Look::kThrow},
      {160, Look::kShoot},  {161, Look::kShoot},      {162, Look::kDieBack}, {163, Look::kDieFront},
  };
  if (const auto f = looks.find(a); f != looks.end()) return f->second;
  // The single numbers must be tested before the range 91 to 154, which contains them all. With
  // the range first, 112 would fall on its back instead of burning, and 154 would fall backwards
  // instead of forwards.
  if (a == 112 || a == 146) return Look::kBurn;
  if (a == 92 || a == 93 || a == 138 || a == 139 || a == 154) return Look::kDieFront;
  if (a == 142 || a == 143 || a == 151) return Look::kTumble;
  if (a >= 91 && a <= 154) return Look::kDieBack;
  return Look::kStand;
}

// An entry in the list lasts one step of withFrames(), so a repeated pose is a longer hold: the
// two wind entries of kThrow last 16 units at step 8. Each look must give at least one pose, since
// soldierBank() takes the first or last cell without checking.
std::vector<Pose> poses(Look look, bool rifle) {
  const Pose b = base(rifle);
  std::vector<Pose> out;
  switch (look) {
    case Look::kStand:
      out = {b, b};
      out[1].hipY += 0.6;
      break;
    case Look::kWalk:
      for (int k = 0; k < 8; ++k) out.push_back(walking(b, k, 8, 24, 4));
      break;
    case Look::kRun:
      for (int k = 0; k < 6; ++k) out.push_back(walking(b, k, 6, 34, 14));
      break;
    case Look::kFlee:
      for (int k = 0; k < 6; ++k) out.push_back(walking(armsUp(b, 10 * (k & 1)), k, 6, 34, 10));
      break;
    case Look::kTurn: {
      Pose t = b;
      t.arm[0] = 5, t.forearm[0] = 40, t.gunAngle = 160;
      out = {t, b};
      break;
    }
    case Look::kThrow: {
      Pose wind = b, loose = b;
      wind.gun = loose.gun = false;
      wind.arm[0] = 200, wind.forearm[0] = 230, wind.lean = -6;
      loose.arm[0] = 115, loose.forearm[0] = 125, loose.lean = 8;
      out = {b, wind, wind, loose, loose};
      break;
    }
    case Look::kCrouch: out = {crouched(b)}; break;
    case Look::kCrouchThrow: {
      Pose wind = crouched(b), loose = crouched(b);
      wind.gun = loose.gun = false;
      wind.arm[0] = 200, wind.forearm[0] = 230;
      loose.arm[0] = 115, loose.forearm[0] = 125;
      out = {crouched(b), wind, wind, loose};
      break;
    }
    case Look::kJump: {
      Pose j = b;
      j.hipY = -19, j.thigh[0] = 55, j.shin[0] = -15, j.thigh[1] = 20, j.shin[1] = -40;
      out = {j};
      break;
    }
    case Look::kKnife: {
      Pose draw = b, stab = b;
      draw.gun = stab.gun = false;
      draw.arm[0] = 150, draw.forearm[0] = 200, draw.knife = 220;
      stab.arm[0] = 80, stab.forearm[0] = 95, stab.knife = 95, stab.lean = 12, stab.thigh[0] = 30;
      out = {b, draw, draw, stab, stab, b};
      break;
    }
    case Look::kIdle: {
      Pose yawn = armsUp(b, 0), look = b;
      look.lean = -6;
      out = {b, look, yawn, yawn, look, b};
      break;
    }
    case Look::kAlert: out = {armsUp(b, 0), armsUp(b, 12)}; break;
    case Look::kClimb: {
      // Frame k raises leg k and reaches higher with arm k, 175 against 150, so the second frame
      // has the legs and upper arms exchanged.
      for (int k = 0; k < 2; ++k) {
        Pose c = armsUp(b, 0);
        c.thigh[k] = 60, c.shin[k] = 0, c.thigh[1 - k] = 0, c.shin[1 - k] = 0;
        c.arm[k] = 175, c.arm[1 - k] = 150;
        out.push_back(c);
      }
      break;
    }
    case Look::kShoot: {
      Pose aim = b, fire = b;
      aim.arm[0] = 40, aim.forearm[0] = 90, aim.gunAngle = 90;
      // The copy comes after aim has its arms and gun angle, so the two poses differ just in the
      // flash and the figure doesn't jump when it fires.
      fire = aim, fire.flash = 3;
      out = {aim, fire, aim, aim};
      break;
    }
    case Look::kDieBack: out = {lying(b, 25, 0), lying(b, 60, 0.1), lying(b, 90, 0.3)}; break;
    // lying() is applied before crouched() in the first pose: it takes the gun away, and the
    // crouch then sets the legs and hips.
    case Look::kDieFront: out = {crouched(lying(b, 0, 0)), lying(b, -55, 0.1), lying(b, -90, 0.3)}; break;
    case Look::kBurn: out = {armsUp(b, 0), lying(armsUp(b, 20), 0, 0.4), lying(b, 0, 0.8)}; break;
    case Look::kTumble:
      for (int k = 0; k < 4; ++k) {
        // The rolls are 45, 135, 225 and 315 degrees, a full turn in quarters. The pivot set on
        // the next line also makes Frames::cells() choose its turning placement, which it tests
        // before the roll.
        out.push_back(lying(b, 45 + 90 * k, 0));
        out.back().pivot = 22;
      }
      break;
  }
  return out;
}

// A drawn bank's frames, drawn once per pose list.
class Frames {
 public:
  // The bank is held by reference and must outlive this object. The cache key has no FigureLook in
  // it, so a figure with other headgear or a pack needs a Frames of its own.
  Frames(DrawnBank& bank, FigureLook look) : bank_(bank), look_(look) {}
  // Adds one new cell for each entry, repeated poses included, and returns the cell numbers in the
  // order of the list. Nothing is remembered here; that is the work of of().
  std::vector<int> cells(const std::vector<Pose>& list) {
    std::vector<int> c;
    for (const Pose& p : list) {
      // A lying body needs room on the side it falls to. A roll above 30 moves the feet 20 to the
      // right, below -30 it moves them 16 to the left, and a turning body uses a point 4 right and
      // 8 up. A roll of 25 thus still stands at x 28, while 60 is drawn from x 48.
      const int feetX = p.pivot > 0 ? kFeetX + 4 : p.roll > 30 ? kFeetX + 20 : p.roll < -30 ? kFeetX - 16 : kFeetX;
      const int feetY = p.pivot > 0 ? kFeetY - 8 : kFeetY;
      const Sheet s = drawFigure(look_, p, FigurePart::kWhole, kColumns, kRows, feetX, feetY);
      const size_t cell = bank_.cells.size();
      // The shifted feet point is what gets negated, so moving the drawing on its sheet doesn't
      // move the feet in the finished cell. With kFeetX here, the body would jump sideways between
      // two frames of a fall.
      setCell(bank_, cell, {s.part(bank_, static_cast<int16_t>(-feetX), static_cast<int16_t>(-feetY))});
      c.push_back(static_cast<int>(cell));
    }
    return c;
  }
  // A look's poses, drawn the first time they are asked for.
  const std::vector<int>& of(Look l, bool rifle) {
    // Cells are numbered in the order in which looks are first asked for, so adding an animation
    // can renumber later ones and no script should hold a fixed cell number. References returned
    // earlier stay valid, because a std::map doesn't move its elements when it grows.
    auto d = drawn_.find({l, rifle});
    if (d == drawn_.end()) d = drawn_.emplace(std::make_pair(l, rifle), cells(poses(l, rifle))).first;
    return d->second;
  }

 private:
  DrawnBank& bank_;
  FigureLook look_;
  std::map<std::pair<Look, bool>, std::vector<int>> drawn_;
};

DrawnBank soldierBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 4;
  look.pack = true;
  Frames f(bank, look);
  auto cellsOf = [&](Look l) { return f.of(l, true); };
  const std::map<int, std::string> scripts = soldierScripts();
  // An animation's number is its index in bank.animations, so each pass must push exactly one
  // script, even for numbers that have no use of their own.
  for (int a = 0; a < kSoldierAnimations; ++a) {
    const Look l = soldierLook(a);
    const auto s = scripts.find(a);
    const bool death = l == Look::kDieBack || l == Look::kDieFront || l == Look::kBurn;
    // The moving looks change pose every 6 units and the others every 8. The walk of 48 units
    // depends on this to show its eight poses once a lap.
    const int step = l == Look::kWalk || l == Look::kRun || l == Look::kFlee ? 6 : 8;
    std::string text;
    // A script takes precedence over the look, so 162 and 163 follow their scripts although their
    // looks are deaths.
    if (s != scripts.end()) {
      text = withFrames(s->second, cellsOf(l), step);
    } else if (death) {
      // A fall, then the body held where it lies.
      const std::vector<int> c = cellsOf(l);
      // The last cell is left out of the loop because it is held instead of timed. A fall of three
      // poses shows the first at 0, the second at 6 and the third from 12 on.
      for (size_t k = 0; k + 1 < c.size(); ++k) text += "cell 4 " + std::to_string(c[k]) + " 0 0 wait 6 ";
      text += "cell 4 " + std::to_string(c.back()) + " 0 0 hold";
    } else if (l == Look::kTumble) {
      // 32 units at step 4 make eight pieces, so the four tumbling poses go round twice in each
      // lap.
      text = withFrames("loop 0 cell 4 0 0 0 wait 32 next", cellsOf(l), 4);
    } else {
      text = "cell 4 " + std::to_string(cellsOf(l).front()) + " 0 0 hold";
    }
    bank.animations.push_back(text);
  }
  bank.hitDefs = {
      "6 2 0 0 -24 0 48 48",  "6 2 0 0 -10 4 20 32",  "6 2 0 0 -10 0 20 24",
      "6 2 0 0 -16 16 32 12", "6 2 0 0 -16 0 32 10",  "6 2 0 0 -10 10 20 34",
      "6 2 0 0 -8 -10 8 10",  "6 2 0 0 -12 16 24 20", "6 2 0 0 -16 0 32 32",
  };
  return bank;
}

// The item carrier in the prisoners' bank: she walks a stride a frame
// (routine 53 moves her by variable 5), flinches when hit, is surprised,
// hands over and runs off. A woman with long hair and a sack on her back.
void carrier(DrawnBank& bank) {
  // These entries replace ones that prisonerBank() has already pushed, so this must run after its
  // loop; before it the vector would be too short to index. The own Frames is needed for her
  // different look.
  FigureLook look;
  look.headgear = 2;
  look.pack = true;
  look.gun = false;
  Frames f(bank, look);
  const Pose b = base(false);
  std::vector<Pose> walk, run;
  // Taking every second frame of an eight-frame stride gives four poses a quarter turn apart.
  for (int k = 0; k < 4; ++k) walk.push_back(walking(b, 2 * k, 8, 18, 2));
  for (int k = 0; k < 6; ++k) run.push_back(walking(b, k, 6, 32, 12));
  Pose flinch = b;
  flinch.lean = -14, flinch.arm[0] = 120, flinch.forearm[0] = 160, flinch.arm[1] = 130, flinch.forearm[1] = 170;
  const Pose surprised = armsUp(b, 0);
  Pose give = b;
  give.arm[0] = 85, give.forearm[0] = 95;
  // From here on, walking is the list of cell numbers and hides the pose function of that name, so
  // new strides have to be made above this line.
  const std::vector<int> walking = f.cells(walk), running = f.cells(run), hit = f.cells({flinch, b}),
                         jump = f.cells({surprised}), handing = f.cells({give, b});
  std::string stride = "loop 0";
  // Written out instead of going through withFrames(), because each pose needs its own move.
  // Variable 5 is set before routine 53 uses it, and a lap has four moves in 8 units.
  for (int c : walking) stride += " cell 4 " + std::to_string(c) + " 0 0 set32 5 -65536 call 53 wait 2";
  bank.animations[43] = stride + " next";
  bank.animations[44] = withFrames("loop 0 cell 4 0 0 0 wait 8 next", hit, 4);
  bank.animations[60] = withFrames("cell 4 0 0 0 wait 10 end", jump, 10);
  bank.animations[61] = withFrames("cell 4 0 0 0 wait 10 end", jump, 10);
  // At step 5 the giving pose shows for 5 units and the standing one for the other 5.
  bank.animations[62] = withFrames("cell 4 0 0 0 wait 10 end", handing, 5);
  // 24 units at step 4 show the six running poses once a lap.
  bank.animations[63] = withFrames("loop 0 cell 4 0 0 0 wait 24 next", running, 4);
}

DrawnBank prisonerBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 5;
  look.gun = false;
  Frames f(bank, look);
  const Pose b = base(false);
  // The later copies of this pose and of hanging keep the bound flag, so the swaying poses stay
  // tied up without setting it again.
  Pose bound = kneeling(b);
  bound.bound = true;
  Pose boundLean = bound;
  boundLean.lean = 8;
  Pose hanging = b;
  hanging.bound = true, hanging.thigh[0] = 8, hanging.shin[0] = 4, hanging.thigh[1] = 2, hanging.shin[1] = 0;
  Pose hangingSwing = hanging;
  hangingSwing.lean = 4;
  std::vector<Pose> walk;
  for (int k = 0; k < 4; ++k) walk.push_back(walking(b, k * 2, 8, 22, 4));
  Pose salute = b;
  salute.arm[0] = 150, salute.forearm[0] = 220;
  Pose give = b;
  give.arm[0] = 80, give.forearm[0] = 90;
  Pose wave1 = armsUp(b, 0), wave2 = armsUp(b, 15);
  Pose climb1 = armsUp(b, 0), climb2 = armsUp(b, 10);
  climb1.thigh[0] = 60, climb2.thigh[1] = 60;
  Pose shoot = b;
  shoot.gun = true, shoot.arm[0] = 40, shoot.forearm[0] = 90, shoot.gunAngle = 90, shoot.flash = 3;
  Pose strike = b;
  strike.arm[0] = 90, strike.forearm[0] = 95, strike.lean = 14, strike.thigh[0] = 30;
  const std::vector<int> kneel = f.cells({bound, boundLean}), hang = f.cells({hanging, hangingSwing}),
                         walking = f.cells(walk), thanks = f.cells({b, salute, salute, b}),
                         handOver = f.cells({b, give, give}), waving = f.cells({wave1, wave2}),
                         ladder = f.cells({climb1, climb2}), fire = f.cells({b, shoot, b}),
                         hit = f.cells({b, strike, b}), still = f.cells({b, b});
  // Returns references to the lists above, so it can't be used after this function ends. Numbers
  // that no test catches get the standing pair, and of the waving range 60 to 72, carrier() later
  // replaces 60 to 63.
  auto cellsOf = [&](int a) -> const std::vector<int>& {
    static const std::set<int> walks = {6, 7, 8, 10, 17, 18, 25, 30, 36};
    if (a == 2 || a == 4 || a == 11 || a == 12) return kneel;
    if (a == 5 || a == 13 || a == 22) return hang;
    if (walks.count(a)) return walking;
    if (a == 15 || a == 16 || a == 20 || a == 23 || a == 27 || a == 28) return thanks;
    if (a == 19 || a == 21 || a == 32) return handOver;
    if (a == 24 || a == 26) return ladder;
    if (a == 37) return fire;
    if (a == 39) return hit;
    if (a == 68 || (a >= 60 && a <= 72)) return waving;
    return still;
  };
  const std::map<int, std::string> scripts = prisonerScripts();
  for (int a = 0; a < kPrisonerAnimations; ++a) {
    const auto s = scripts.find(a);
    // A number without a script gets a 16-unit loop, which at step 8 shows the first two poses of
    // its list.
    const std::string script = s != scripts.end() ? s->second : cycle(-1, 16);
    bank.animations.push_back(withFrames(script, cellsOf(a), 8));
  }
  carrier(bank);
  bank.hitDefs = {"7 2 0 0 -12 0 24 40", "7 2 0 0 -12 0 24 56"};
  return bank;
}

// The rifle soldier (bank 91): his animations at the lengths his states
// wait on, with the variables and routines his code reads back (the walk's
// stride 135, the climb's lift 129 and 136, the shot 138, the strike's 133
// and 134, the sink's 131 and 132, the pop-up's 130), drawn as a soldier in
// a cap with a long rifle; 44 is the rifle he drops.
std::map<int, std::string> rifleScripts() {
  std::map<int, std::string> a;
  // Hides the outer units() on purpose of format: this one puts its spaces behind and adds the end
  // itself, to suit the cell that rifleBank() puts in front. units(144) gives "wait 100 wait 44
  // end".
  auto units = [](int n) {
    std::string s;
    for (; n > 0; n -= 100) s += "wait " + std::to_string(n > 100 ? 100 : n) + " ";
    return s + "end";
  };
  a[5] = "wait 2 end";
  a[6] = "call 135 loop 0 wait 96 call 135 next";
  a[11] = units(24);
  a[12] = "loop 0 call 129 call 136 wait 2 next";
  a[15] = a[17] = a[21] = units(144);
  a[18] = a[20] = units(404);
  a[23] = units(344);
  a[25] = "wait 20 set8 6 1 call 138 wait 80 end";
  a[27] = "wait 20 call 138 wait 80 end";
  a[28] = "wait 44 set8 0 0 end";
  a[31] = "call 133 wait 8 call 134 set8 0 1 wait 12 end";
  a[32] = "wait 36 set8 0 0 set8 6 1 call 138 wait 80 end";
  a[34] = "wait 32 call 0 wait 24 end";
  a[37] = "set8 0 1 loop 0 wait 64 next";
  a[39] = "wait 24 set8 0 1 end";
  a[41] =
      "wait 12 call 131 wait 12 call 131 wait 12 call 132 wait 12 call 131 wait 12 call 131 wait 12 call 131 wait 12 "
      "call 131 end";
  a[42] = "wait 12 call 130 wait 76 end";
  return a;
}
// One more than 44, which rifleBank() assigns by index after its loop.
constexpr int kRifleAnimations = 45;

DrawnBank rifleBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 0;
  Frames f(bank, look);
  auto cellsOf = [&](Look l) { return f.of(l, true); };
  static const std::map<int, Look> looks = {
      {6, Look::kWalk},   {8, Look::kShoot},   {10, Look::kCrouch}, {11, Look::kStand}, {12, Look::kClimb},
      {25, Look::kShoot}, {27, Look::kCrouch}, {28, Look::kCrouch}, {31, Look::kKnife}, {32, Look::kCrouch},
      {34, Look::kTurn},  {37, Look::kCrouch}, {39, Look::kCrouch}, {41, Look::kJump},  {42, Look::kJump},
  };
  const std::map<int, std::string> scripts = rifleScripts();
  // The dropped rifle: a long gun turning.
  Pose rifle = base(true);
  std::vector<int> dropped;
  for (int k = 0; k < 4; ++k) {
    Pose p = lying(rifle, 45 + 90 * k, 0);
    p.pivot = 22;
    dropped.push_back(f.cells({p}).front());
  }
  for (int a = 0; a < kRifleAnimations; ++a) {
    const auto l = looks.find(a);
    const auto s = scripts.find(a);
    // The rifle scripts contain no cell, and without one withFrames() would leave their waits
    // uncut and show no pose. The cell goes in front of any loop, so a new lap doesn't go back to
    // the first pose by itself.
    const std::string script = "cell 4 0 0 0 " + (s != scripts.end() ? s->second : "loop 0 wait 80 next");
    bank.animations.push_back(withFrames(script, cellsOf(l != looks.end() ? l->second : Look::kStand), 8));
  }
  // Replaces the standing loop that the pass above made for 44. 80 units at step 4 are 20 pieces,
  // five full turns of the four cells.
  bank.animations[44] = withFrames("loop 0 cell 4 0 0 0 wait 80 next", dropped, 4);
  return bank;
}

// The shield soldier (bank 77): his body's animations at the lengths his
// states wait on, with the shield's poses (variable 0), guard and ram phases
// (1, 2) and the routines that pick his damage boxes and fire the gun (79-92);
// the shield by pose, the hand and the gun's flashes. Drawn as a soldier in a
// helmet; the shield a riveted plate carried before him.
std::map<int, std::string> shieldScripts() {
  std::map<int, std::string> a;
  // The head runs once and the cell restarts on each lap. An empty head leaves a leading space,
  // which withFrames() drops when it splits the words.
  auto loop = [](const std::string& head, int units) {
    return head + " loop 0 cell 4 0 0 0 wait " + std::to_string(units) + " next";
  };
  a[1] = loop("call 79 set8 0 0", 36);
  a[2] = loop("call 80 set8 0 1", 24);
  a[3] = "call 79 set8 0 0 cell 4 0 0 0 wait 10 end";
  a[4] = loop("call 80 set8 0 0", 14);
  a[5] = "call 79 cell 4 0 0 0 wait 16 call 0 wait 12 end";
  a[7] = "call 79 set8 0 0 cell 4 0 0 0 wait 36 end";
  a[8] = "call 79 cell 4 0 0 0 wait 12 set8 1 1 wait 6 set8 1 0 call 81 wait 30 end";
  a[10] = "call 83 cell 4 0 0 0 wait 22 end";
  a[11] = "set8 0 1 cell 4 0 0 0 wait 10 set8 1 1 wait 6 set8 1 0 call 79 wait 12 end";
  a[14] = "call 87 set8 0 7 cell 4 0 0 0 wait 12 end";
  a[16] = "call 85 set8 0 0 cell 4 0 0 0 wait 12 end";
  a[18] = loop("call 87 set8 0 9", 36);
  a[20] = loop("call 85 set8 0 10", 36);
  a[22] = "call 79 set8 0 11 cell 4 0 0 0 wait 12 end";
  a[24] = "call 79 set8 0 12 cell 4 0 0 0 wait 12 end";
  a[26] = "call 88 set8 0 13 cell 4 0 0 0 wait 20 end";
  a[27] = "call 89 set8 0 13 cell 4 0 0 0 wait 20 end";
  a[28] = "call 90 cell 4 0 0 0 wait 18 end";
  a[29] = "call 91 cell 4 0 0 0 wait 22 end";
  a[30] = a[31] = "set8 0 13 cell 4 0 0 0 wait 24 end";
  a[33] = "set8 0 4 cell 4 0 0 0 wait 6 set8 1 1 wait 20 end";
  // The ram runs beside the shield's animation 36 and has to keep its timing. Routine 81 runs at
  // unit 4 and 79 at 48, the moments where 36 drops its box and takes it back, and both last 58
  // units. Variable 2 is 1 from unit 12 to 16, 2 from 16 to 22 and then 0.
  a[35] =
      "set8 0 5 set8 1 1 cell 4 0 0 0 wait 4 set8 1 0 call 81 wait 8 set8 2 1 wait 4 set8 2 2 wait 6 set8 2 0 "
      "wait 26 call 79 set8 1 1 wait 10 end";
  a[37] = "set8 0 6 cell 4 0 0 0 wait 8 set8 1 0 wait 6 end";
  a[39] = "sound 107 cell 4 0 0 0 wait 30 end";
  a[40] = a[41] = "sound 107 cell 4 0 0 0 wait 24 end";
  a[42] = "cell 4 0 0 0 wait 6 end";
  a[43] = a[44] = "cell 4 0 0 0 wait 8 end";
  // The shield by pose: its damage box, none while ramming (36, from unit 4
  // to 48).
  for (int n : {47, 34, 38}) a[n] = loop("call 82", 36);
  a[48] = loop("call 92", 24);
  for (int n : {15, 23, 49}) a[n] = loop("call 84", 36);
  for (int n : {25, 50}) a[n] = loop("call 86", 36);
  // Routine 82 is called at the start of the lap as well as at unit 48, so the box is there for
  // the first 4 units and the last 10. Change these waits together with those of animation 35.
  a[36] = "loop 0 call 82 cell 4 0 0 0 wait 4 set8 3 0 wait 44 call 82 wait 10 next";
  a[51] = loop("set8 3 0", 36);
  a[45] = loop("set8 3 0", 8);
  // The hand and the flashes.
  a[19] = a[21] = loop("", 36);
  a[55] = a[56] = a[57] = "cell 4 0 0 0 wait 22 end";
  return a;
}
constexpr int kShieldAnimations = 60;

// The plate, 14 x 34 pixels, its foot `drop` pixels above the feet point
// and `lean` degrees from upright; rim 1, face the metal, rivets the flash.
Sheet shieldPlate(double drop, double lean) {
  Sheet s(kColumns, kRows);
  const double a = lean * kPi / 180;
  s.paint([&](double x, double y) {
    const double dx = x - (kFeetX + 10), dy = y - (kFeetY - drop);
    // Turns the pixel's distance from the plate's foot into plate coordinates, u across and v
    // along, with v negative towards the top. A positive lean tips the top forward: at 20 degrees
    // it moves about 11.6 pixels to the right, and at -12 about 7 to the left.
    const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
    if (std::abs(u) > 7 || v > 0 || v < -34) return 0;
    // The tests go from the outside in, so a pixel has to pass the outline first, then the rim of
    // 1.5 pixels, then the two rivets at 6 and 28 up the plate. What remains is the face, with a
    // strip of its own colour down the middle.
    if (std::abs(u) > 5.5 || v > -1.5 || v < -32.5) return 1;
    if (std::abs(u) < 1.2 && (std::abs(v + 6) < 1.2 || std::abs(v + 28) < 1.2)) return 15;
    return std::abs(u) < 2 ? 13 : 14;
  });
  return s;
}

DrawnBank shieldBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 4;
  Frames f(bank, look);
  // Asks for the poses without a rifle, so the body's hands start empty.
  auto cellsOf = [&](Look l) { return f.of(l, false); };
  static const std::map<int, Look> looks = {
      {1, Look::kStand},  {2, Look::kWalk},    {3, Look::kStand},   {4, Look::kWalk},   {5, Look::kTurn},
      {7, Look::kJump},   {8, Look::kShoot},   {10, Look::kShoot},  {11, Look::kShoot}, {14, Look::kCrouch},
      {16, Look::kStand}, {18, Look::kCrouch}, {20, Look::kCrouch}, {22, Look::kTurn},  {24, Look::kTurn},
      {26, Look::kThrow}, {27, Look::kThrow},  {28, Look::kThrow},  {29, Look::kThrow}, {30, Look::kFlee},
      {31, Look::kFlee},  {33, Look::kCrouch}, {35, Look::kRun},    {37, Look::kStand}, {39, Look::kAlert},
      {40, Look::kAlert}, {41, Look::kAlert},  {42, Look::kAlert},  {43, Look::kAlert}, {44, Look::kAlert},
  };
  // Draws one plate into a new cell and returns its number. The cell index is read before
  // setCell() adds to the bank.
  auto plate = [&](double drop, double lean) {
    const size_t cell = bank.cells.size();
    setCell(bank, cell, {shieldPlate(drop, lean).part(bank, -kFeetX, -kFeetY)});
    return static_cast<int>(cell);
  };
  const int upright = plate(6, 0), high = plate(16, 0), low = plate(2, 20), ram = plate(8, -12);
  // Gives the shield's animations their plate. Each has a single cell, so withFrames() leaves
  // their waits whole and just the script's timing counts.
  const std::map<int, int> plates = {{47, upright}, {34, upright}, {38, upright}, {51, upright},
                                     {45, upright}, {48, high},    {36, ram},     {15, low},
                                     {23, low},     {49, low},     {25, low},     {50, low}};
  // The hand holding the shield's grip, and the gun's flashes.
  Sheet hand(kColumns, kRows);
  hand.paint([](double x, double y) {
    // A disc of radius 3.5 with a one-pixel outline, 4 pixels in front of the feet point and 22
    // above it.
    const double dx = x - (kFeetX + 4), dy = y - (kFeetY - 22);
    return std::hypot(dx, dy) < 3.5 ? (std::hypot(dx, dy) > 2.5 ? 1 : 9) : 0;
  });
  const size_t handCell = bank.cells.size();
  setCell(bank, handCell, {hand.part(bank, -kFeetX, -kFeetY)});
  std::vector<int> flashes;
  for (int k = 0; k < 3; ++k) {
    Sheet flash(kColumns, kRows);
    // The radii are 3, 5 and 7, and the 0.7 on x makes each flash wider than high, about 10 pixels
    // to either side for the largest. Animations 55 to 57 last 22 units at step 6, so they show
    // the three sizes for 6 units each and the smallest again for the last 4.
    const double r = 3 + 2 * k;
    flash.paint([r](double x, double y) {
      const double d = std::hypot((x - kFeetX) * 0.7, y - (kFeetY - 24));
      return d < r ? (d < r / 2 ? 15 : 14) : 0;
    });
    // The number has to be taken before setCell() adds the cell; afterwards it would point one
    // past it.
    flashes.push_back(static_cast<int>(bank.cells.size()));
    setCell(bank, bank.cells.size(), {flash.part(bank, -kFeetX, -kFeetY)});
  }
  const std::map<int, std::string> scripts = shieldScripts();
  for (int a = 0; a < kShieldAnimations; ++a) {
    const auto s = scripts.find(a);
    const std::string script = s != scripts.end() ? s->second : "cell 4 0 0 0 hold";
    std::vector<int> cells;
    // One loop fills the animations of all the pieces: plates first, then the hand, the flashes
    // and finally the body. A number added to plates therefore loses its body pose, even if looks
    // has an entry for it.
    if (const auto p = plates.find(a); p != plates.end())
      cells = {p->second};
    else if (a == 19 || a == 21)
      cells = {static_cast<int>(handCell)};
    else if (a >= 55 && a <= 57)
      cells = flashes;
    else
      cells = cellsOf(looks.count(a) ? looks.at(a) : Look::kStand);
    // A script without a cell gets one in front, as withFrames() neither shows a pose nor cuts a
    // wait until it has met a cell.
    bank.animations.push_back(
        withFrames(script.find("cell") == std::string::npos ? "cell 4 0 0 0 " + script : script, cells, 6));
  }
  return bank;
}

}  // namespace

// Builds each bank, adds its palettes and moves it into the map under its bank number. The support
// calls work on the local bank and so have to come before its move.
std::map<int, DrawnBank> makeSoldierBanks() {
  std::map<int, DrawnBank> banks;
  // The metal colour is the same for each figure, so the callers give just shirt, trousers and
  // hair.
  auto colours = [](std::array<int, 3> shirt, std::array<int, 3> trousers, std::array<int, 3> hair) {
    FigureColours c;
    c.shirt = shirt, c.trousers = trousers, c.hair = hair, c.metal = {80, 88, 96};
    return c;
  };
  // The soldiers' palette (526, and 559 while the gore is hidden).
  DrawnBank soldier = soldierBank();
  for (int p : {526, 559})
    soldier.palettes.push_back(figurePalette(p, colours({112, 128, 72}, {136, 120, 80}, {88, 104, 64})));
  addSupportSoldiers(soldier);
  banks[kSoldierBank] = std::move(soldier);
  // The prisoners' (897 freed, 898 bound, the special ones 2753-2756), the
  // ally's wave (1018) and the carrier's two looks (155, 2608).
  DrawnBank prisoner = prisonerBank();
  const std::array<int, 3> rags = {136, 112, 88}, beard = {120, 96, 72};
  prisoner.palettes.push_back(figurePalette(897, colours({224, 216, 200}, rags, beard)));
  prisoner.palettes.push_back(figurePalette(898, colours({168, 160, 148}, rags, beard)));
  for (int p : {2753, 2754, 2755, 2756})
    prisoner.palettes.push_back(figurePalette(p, colours({232, 200, 96}, rags, beard)));
  prisoner.palettes.push_back(ramp(1, 1018 - 512, 120, 220, 255));
  const std::array<int, 3> skirt = {96, 64, 112}, hair = {72, 40, 24};
  prisoner.palettes.push_back(figurePalette(155, colours({176, 72, 120}, skirt, hair)));
  prisoner.palettes.push_back(figurePalette(2608, colours({72, 152, 96}, skirt, hair)));
  banks[kPrisonerBank] = std::move(prisoner);
  // The rifle soldier's own colours (159): a grey-blue uniform.
  DrawnBank rifle = rifleBank();
  rifle.palettes.push_back(figurePalette(159, colours({96, 112, 136}, {72, 80, 96}, {128, 48, 48})));
  banks[kRifleBank] = std::move(rifle);
  // The shield soldier's two looks (568, 967 carrying an item) and his
  // gun's flash (890).
  DrawnBank shield = shieldBank();
  shield.palettes.push_back(figurePalette(568, colours({88, 96, 112}, {64, 72, 80}, {96, 104, 88})));
  shield.palettes.push_back(figurePalette(967, colours({136, 112, 72}, {64, 72, 80}, {96, 104, 88})));
  // His body falling in the soldiers' bank, seen or hidden (927, 931).
  for (int p : {927, 931})
    banks[kSoldierBank].palettes.push_back(figurePalette(p, colours({88, 96, 112}, {64, 72, 80}, {96, 104, 88})));
  addShieldSupport(shield);
  banks[kShieldBank] = std::move(shield);
  return banks;
}

}  // namespace demodisc
