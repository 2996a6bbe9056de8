// The mission's player banks and their motion tables.
#include "tools/demodisc/player_art.h"

#include <array>
#include <cmath>
#include <map>
#include <set>

#include "tools/demodisc/figure.h"

namespace demodisc {

namespace {

// The sheet a frame is drawn on (64 x 64) and the feet point in it; lying
// figures are drawn with the feet further over so the body fits.
constexpr int kColumns = 4, kRows = 4, kFeetX = 28, kFeetY = 60;

// The bank's animations by number (the same in all six banks).
enum Anim : int {
  kStand,
  kWalk,
  kJump,
  kAimLevel,
  kHoldUp,
  kHoldDown,
  kToUp,
  kUpToLevel,
  kToDown,
  kDownToLevel,
  kFireLevel,
  kFireUp,
  kFireDown,
  kKnife,
  kThrow,
  kUpperFidget,
  kArmRest,
  kSwitchPose,
  kSettle,
  kTurn,
  kCrouchDown,
  kCrouchIdle,
  kCrawl,
  kCrouchTurn,
  kRise,
  kCrouchFire,
  kCrouchThrow,
  kCrouchKnife,
  kFidget,
  kVictory,
  kThrownDeath,
  kFallDeath,
  kSinkDeath,
  kHeavyPose,
  kPose,
  kHit,
  kStrike,
  kStrike2,
  kGrab,
  kRelease,
  kFollowThrough,
  kSpecial,
  kAnimCount
};

// The climbing-in animations, after the states' own; the pilot banks'
// animations by the jet's state.
constexpr int kClimbIn = 173;
constexpr int kPilotBoarding = 2, kPilotLanded = 4, kPilotFlying = 5, kPilotHovering = 6;

// The rows' motions: row r plays motion kRowMotions + r in every condition
// its row has (the numbers are the bank's own; only which rows exist carries
// behaviour). They stay clear of the fixed motions the players' states name.
constexpr int kRowMotions = 240, kRows111 = 111;

// The conditions (bits 0-4) each row has; rows not named have all five.
const std::map<int, int>& rowConditions() {
  static const std::map<int, int> c = {
      {4, 0x18},
      {11, 0},
      {15, 0x0B},
      {16, 0x0B},
      {17, 0x0B},
      {18, 0x0B},
      {19, 0x0B},
      {20, 0x14},
      {22, 0x0B},
      {23, 0x07},
      {24, 0x03},
      {25, 0x07},
      {28, 0x07},
      {37, 0x07},
      {38, 0x07},
      {42, 0},
      {45, 0},
      // The strike, grab and special rows: a player in condition 3 or more
      // neither strikes nor grabs.
      {31, 0x07},
      {32, 0x07},
      {33, 0x07},
      {34, 0x07},
      {35, 0x07},
      {36, 0x07},
  };
  return c;
}

int rowAnim(int row) {
  static const std::map<int, int> a = {
      {1, kSettle},       {2, kTurn},         {3, kTurn},         {4, kHeavyPose},      {5, kCrouchDown},
      {6, kCrouchIdle},   {7, kCrouchIdle},   {8, kCrouchIdle},   {9, kCrawl},          {10, kCrouchTurn},
      {12, kRise},        {21, kCrouchThrow}, {22, kFidget},      {23, kFidget},        {24, kFidget},
      {25, kFidget},      {28, kVictory},     {29, kCrouchKnife}, {30, kCrouchKnife},   {31, kStrike},
      {32, kStrike2},     {33, kGrab},        {34, kRelease},     {35, kFollowThrough}, {36, kSpecial},
      {37, kCrouchKnife}, {38, kCrouchKnife}, {39, kStand},       {40, kWalk},          {41, kWalk},
      {43, kJump},        {44, kJump},        {47, kAimLevel},    {48, kUpperFidget},   {49, kAimLevel},
      {50, kKnife},       {51, kKnife},       {52, kThrow},       {53, kToUp},          {54, kHoldUp},
      {55, kHoldUp},      {56, kUpToLevel},   {57, kHoldUp},      {58, kToDown},        {59, kToDown},
      {60, kHoldDown},    {61, kDownToLevel}, {63, kAimLevel},    {64, kAimLevel},      {91, kThrownDeath},
      {92, kThrownDeath}, {93, kFallDeath},   {94, kFallDeath},   {95, kFallDeath},     {96, kSinkDeath},
      {97, kSinkDeath},   {98, kSinkDeath},
  };
  if (const auto f = a.find(row); f != a.end()) return f->second;
  if (row >= 15 && row <= 20) return kCrouchFire;
  if (row >= 65 && row <= 70) return kFireLevel;
  if (row >= 71 && row <= 76) return kFireUp;
  if (row >= 77 && row <= 82) return kFireDown;
  return kPose;
}

// The fixed motions the players' states play by number.
const std::map<int, int>& fixedMotions() {
  static const std::map<int, int> m = [] {
    std::map<int, int> f = {{36, kSwitchPose}, {37, kArmRest}, {38, kArmRest},    {95, kFallDeath},
                            {97, kPose},       {111, kRise},   {112, kRise},      {134, kHit},
                            {228, kJump},      {230, kHit},    {225, kSwitchPose}};
    for (int k = 207; k <= 227; ++k) f.emplace(k, kJump);  // flight: the legs tucked
    for (int k = 213; k <= 224; ++k) f[k] = kAimLevel;     // flight's upper body
    return f;
  }();
  return m;
}

// The characters' looks: headgear, and a pack for the heavier two.
FigureLook lookOf(int character) {
  FigureLook l;
  static const int headgear[kPlayerCharacters] = {0, 1, 2, 3, 5, 2};
  l.headgear = headgear[character];
  l.pack = character == 1 || character == 4;
  return l;
}

// Poses (the feet point at 0, 0, y down).
Pose stand(double breathe = 0) {
  Pose p;
  p.hipY = -17 + breathe;
  p.thigh[0] = 6, p.thigh[1] = -6, p.shin[0] = 0, p.shin[1] = -4;
  p.arm[0] = 30, p.forearm[0] = 90, p.arm[1] = 25, p.forearm[1] = 75, p.gunAngle = 90;
  return p;
}

Pose walk(int k) {
  Pose p = stand();
  const double phase = k * 3.14159265358979 / 4;
  for (int leg = 0; leg < 2; ++leg) {
    const double f = phase + leg * 3.14159265358979;
    p.thigh[leg] = 28 * std::sin(f);
    p.shin[leg] = p.thigh[leg] - 30 * (0.5 - 0.5 * std::cos(f + 0.6));
  }
  p.hipY = -17 + 0.8 * std::abs(std::cos(phase));
  p.lean = 6;
  return p;
}

Pose jump() {
  Pose p = stand();
  p.hipY = -19;
  p.thigh[0] = 55, p.shin[0] = -15, p.thigh[1] = 20, p.shin[1] = -40;
  return p;
}

Pose crouch() {
  Pose p = stand();
  p.hipY = -9, p.lean = 18;
  p.thigh[0] = 75, p.shin[0] = -10, p.thigh[1] = 40, p.shin[1] = -60;
  return p;
}

Pose prone(int k) {
  Pose p = stand();
  p.hipY = -4, p.lean = 76;
  const double s = std::sin(k * 3.14159265358979 / 2);
  p.thigh[0] = -80 + 10 * s, p.shin[0] = -95 + 8 * s, p.thigh[1] = -85 - 10 * s, p.shin[1] = -100 - 8 * s;
  p.arm[0] = 110, p.forearm[0] = 95, p.arm[1] = 130, p.forearm[1] = 100;
  return p;
}

// The gun arm aimed: 0 level, 1 up, -1 down, halves between.
Pose aim(Pose p, double a) {
  if (a > 0) {
    p.arm[0] = 30 + 120 * a, p.forearm[0] = 90 + 85 * a, p.gunAngle = 90 + 90 * a;
    p.arm[1] = 25 + 90 * a, p.forearm[1] = 75 + 80 * a;
  } else if (a < 0) {
    p.arm[0] = 30 - 10 * a, p.forearm[0] = 90 + 85 * a, p.gunAngle = 90 + 90 * a;
  }
  return p;
}

Pose flash(Pose p, int size, double recoil) {
  p.flash = size;
  p.forearm[0] -= recoil;
  p.arm[0] -= recoil;
  return p;
}

Pose lie(Pose p, double roll, double crumple) {
  p.roll = roll;
  p.crumple = crumple;
  p.gun = roll < 60;
  return p;
}

class Builder {
 public:
  explicit Builder(int character) : look_(lookOf(character)), bank_(emptyBank()) {
    bank_.animations.assign(kAnimCount, "");
  }
  explicit Builder(const FigureLook& look) : look_(look), bank_(emptyBank()) {}

  // `sunk` pixels down into a hatch at the feet point, hidden below it.
  int frame(const Pose& p, FigurePart part, int sunk = 0) {
    const int feetX = p.roll > 30 ? kFeetX + 20 : p.roll < -30 ? kFeetX - 16 : kFeetX;
    Sheet s = drawFigure(look_, p, part, kColumns, kRows, feetX, kFeetY + sunk);
    if (sunk)
      for (int y = kFeetY; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) s.put(x, y, 0);
    return add(s, static_cast<int16_t>(-feetX), static_cast<int16_t>(-kFeetY));
  }
  int add(const Sheet& s, int16_t x, int16_t y) {
    const size_t cell = bank_.cells.size();
    setCell(bank_, cell, {s.part(bank_, x, y)});
    return static_cast<int>(cell);
  }
  const FigureLook& look() const { return look_; }
  // Frames drawn one after another, each shown `wait` units.
  std::string run(const std::vector<Pose>& poses, FigurePart part, int wait) {
    std::string s;
    for (const Pose& p : poses) s += cell(frame(p, part)) + " wait " + std::to_string(wait) + " ";
    return s;
  }
  static std::string cell(int n) { return "cell 4 " + std::to_string(n) + " 0 0"; }
  void set(int anim, const std::string& script) {
    if (bank_.animations.size() <= static_cast<size_t>(anim)) bank_.animations.resize(static_cast<size_t>(anim) + 1);
    bank_.animations[static_cast<size_t>(anim)] = script;
  }
  DrawnBank& bank() { return bank_; }
  DrawnBank take() { return std::move(bank_); }

 private:
  FigureLook look_;
  DrawnBank bank_;
};

using P = FigurePart;

}  // namespace

DrawnBank makePlayerBank(int character) {
  Builder b(character);
  // The legs: stand breathing, walk in eight steps, the jump's tuck; the
  // standing and crawling rows and the idle aims play for ever.
  b.set(kStand, "loop 0 " + b.run({stand(), stand(0.6)}, P::kLower, 30) + "next");
  std::vector<Pose> steps;
  for (int k = 0; k < 8; ++k) steps.push_back(walk(k));
  b.set(kWalk, "loop 0 " + b.run(steps, P::kLower, 4) + "next");
  b.set(kJump, "loop 0 " + b.run({jump()}, P::kLower, 8) + "next");
  // The upper body's idle aims.
  b.set(kAimLevel, "loop 0 " + b.run({stand(), stand(0.6)}, P::kUpper, 30) + "next");
  b.set(kHoldUp, "loop 0 " + b.run({aim(stand(), 1)}, P::kUpper, 30) + "next");
  b.set(kHoldDown, "loop 0 " + b.run({aim(stand(), -1)}, P::kUpper, 30) + "next");
  // Aim changes: 4 frames (8 units) each.
  b.set(kToUp, b.run({aim(stand(), 0.5), aim(stand(), 0.8)}, P::kUpper, 4) + "end");
  b.set(kUpToLevel, b.run({aim(stand(), 0.7), aim(stand(), 0.3)}, P::kUpper, 4) + "end");
  b.set(kToDown, b.run({aim(stand(), -0.5), aim(stand(), -0.8)}, P::kUpper, 4) + "end");
  b.set(kDownToLevel, b.run({aim(stand(), -0.7), aim(stand(), -0.3)}, P::kUpper, 4) + "end");
  // Fire: the shot leaves on the first frame from the muzzle (x ahead, y up
  // from the feet); the cut point (variable 0) at unit 4, the end at 8.
  auto fire = [&](const Pose& base, const std::string& block) {
    return Builder::cell(b.frame(flash(base, 3, 0), P::kUpper)) + " call 3 " + block + " wait 4 set8 0 1 " +
           b.run({flash(base, 0, 8), base}, P::kUpper, 2) + "end";
  };
  b.set(kFireLevel, fire(stand(), "0 0 0 17 0 21"));
  b.set(kFireUp, fire(aim(stand(), 1), "0 64 0 4 0 45"));
  b.set(kFireDown, fire(aim(stand(), -1), "0 192 0 3 0 6"));
  // The knife hits on the first frame; the throw lets go on its first.
  Pose slash = stand();
  slash.gun = false, slash.arm[0] = 75, slash.forearm[0] = 95, slash.knife = 100;
  Pose draw = slash;
  draw.arm[0] = 150, draw.forearm[0] = 200, draw.knife = 220;
  b.set(kKnife, Builder::cell(b.frame(slash, P::kUpper)) + " call 7 wait 4 " + b.run({draw}, P::kUpper, 4) + "end");
  Pose release = stand();
  release.gun = false, release.arm[0] = 115, release.forearm[0] = 130;
  Pose windUp = release;
  windUp.arm[0] = 200, windUp.forearm[0] = 230;
  b.set(kThrow, Builder::cell(b.frame(release, P::kUpper)) + " call 5 0 32 0 8 0 20 wait 4 " +
                    b.run({windUp}, P::kUpper, 4) + "end");
  Pose look = stand();
  look.lean = -8;
  Pose rest = stand();
  rest.arm[0] = 10, rest.forearm[0] = 40, rest.gunAngle = 30;
  b.set(kUpperFidget, b.run({look, stand()}, P::kUpper, 4) + "end");
  b.set(kArmRest, b.run({rest, rest, stand()}, P::kUpper, 8) + "end");
  b.set(kSwitchPose, b.run({rest, stand()}, P::kUpper, 4) + "end");
  // Whole-body poses.
  Pose settle = stand(1.5);
  settle.thigh[0] = 15, settle.shin[0] = -5;
  b.set(kSettle, b.run({settle, stand(0.5)}, P::kWhole, 4) + "end");
  Pose turning = stand();
  turning.arm[0] = 10, turning.forearm[0] = 60, turning.gunAngle = 150;
  b.set(kTurn, b.run({turning, stand()}, P::kWhole, 4) + "end");
  Pose half = stand();
  half.hipY = -13, half.thigh[0] = 40, half.shin[0] = -10, half.thigh[1] = 20, half.shin[1] = -30, half.lean = 10;
  b.set(kCrouchDown, b.run({half, crouch()}, P::kWhole, 4) + "end");
  b.set(kCrouchIdle, "loop 0 " + b.run({crouch()}, P::kWhole, 30) + "next");
  b.set(kCrawl, "loop 0 " + b.run({prone(0), prone(1), prone(2), prone(3)}, P::kWhole, 6) + "next");
  Pose crouchTurn = crouch();
  crouchTurn.arm[0] = 10, crouchTurn.forearm[0] = 60, crouchTurn.gunAngle = 150;
  b.set(kCrouchTurn, b.run({crouchTurn, crouch()}, P::kWhole, 4) + "end");
  b.set(kRise, b.run({crouch(), half}, P::kWhole, 4) + "end");
  // Crouching actions: as the standing ones, at the same units.
  b.set(kCrouchFire, Builder::cell(b.frame(flash(crouch(), 3, 0), P::kWhole)) +
                         " call 3 0 0 0 20 0 12 wait 4 set8 0 1 " +
                         b.run({flash(crouch(), 0, 8), crouch()}, P::kWhole, 4) + "end");
  Pose crouchThrow = crouch();
  crouchThrow.gun = false, crouchThrow.arm[0] = 115, crouchThrow.forearm[0] = 130;
  b.set(kCrouchThrow, Builder::cell(b.frame(crouchThrow, P::kWhole)) + " call 5 0 32 0 8 0 12 wait 4 set8 0 1 " +
                          b.run({crouch(), crouch()}, P::kWhole, 4) + "end");
  Pose crouchSlash = crouch();
  crouchSlash.gun = false, crouchSlash.arm[0] = 80, crouchSlash.forearm[0] = 100, crouchSlash.knife = 105;
  b.set(kCrouchKnife, Builder::cell(b.frame(crouchSlash, P::kWhole)) + " call 7 wait 4 set8 0 1 " +
                          b.run({crouch(), crouch()}, P::kWhole, 4) + "end");
  // Idles and the victory.
  Pose stretch = stand();
  stretch.gun = false, stretch.arm[0] = 170, stretch.forearm[0] = 180, stretch.arm[1] = 165, stretch.forearm[1] = 175;
  b.set(kFidget, b.run({look, stretch, stretch, look}, P::kWhole, 8) + "end");
  Pose cheer = aim(stand(), 1);
  cheer.arm[1] = 160, cheer.forearm[1] = 170, cheer.thigh[0] = 12, cheer.thigh[1] = -12;
  b.set(kVictory, b.run({cheer, stand(), cheer, cheer}, P::kWhole, 8) + "end");
  // Deaths: thrown back (91, 92), falling forward (93-95), sinking (96-98).
  b.set(kThrownDeath, b.run({lie(jump(), 25, 0), lie(stand(), 55, 0.1), lie(stand(), 85, 0.2)}, P::kWhole, 6) +
                          b.run({lie(stand(), 90, 0.3)}, P::kWhole, 24) + "end");
  Pose kneel = crouch();
  kneel.gun = false;
  b.set(kFallDeath, b.run({half, kneel, lie(kneel, -50, 0.1)}, P::kWhole, 6) +
                        b.run({lie(stand(), -90, 0.3)}, P::kWhole, 24) + "end");
  b.set(kSinkDeath, b.run({lie(stand(), 0, 0.3), lie(stand(), 0, 0.6), lie(stand(), 0, 0.85)}, P::kWhole, 8) + "end");
  Pose heavy = stand();
  heavy.thigh[0] = 18, heavy.thigh[1] = -18, heavy.shin[0] = 8, heavy.shin[1] = -8, heavy.hipY = -16;
  b.set(kHeavyPose, b.run({heavy, heavy}, P::kWhole, 4) + "end");
  b.set(kPose, b.run({stand(), stand(0.6)}, P::kWhole, 4) + "end");
  Pose hit = stand();
  hit.lean = -18, hit.arm[0] = 120, hit.forearm[0] = 150, hit.arm[1] = 140, hit.forearm[1] = 170, hit.gunAngle = 160;
  b.set(kHit, b.run({hit, hit}, P::kWhole, 4) + "end");
  // The strikes, a frame each of wind-up and blow; the blow lands (routine 6)
  // on the second. A punch of the free hand, then a kick.
  Pose windUp1 = stand();
  windUp1.lean = -6, windUp1.thigh[0] = 18, windUp1.shin[0] = 4, windUp1.thigh[1] = -18, windUp1.shin[1] = -22;
  windUp1.arm[0] = 15, windUp1.forearm[0] = 70, windUp1.gunAngle = 60;
  windUp1.arm[1] = -25, windUp1.forearm[1] = 40;
  Pose punch = windUp1;
  punch.lean = 12, punch.arm[1] = 95, punch.forearm[1] = 92, punch.arm[0] = 25, punch.forearm[0] = 55;
  auto blow = [&](const Pose& from, const Pose& to) {
    return Builder::cell(b.frame(from, P::kWhole)) + " wait 2 " + Builder::cell(b.frame(to, P::kWhole)) +
           " call 6 wait 2 end";
  };
  b.set(kStrike, blow(windUp1, punch));
  Pose knee = stand();
  knee.lean = -8, knee.thigh[0] = 70, knee.shin[0] = 10, knee.thigh[1] = -6, knee.shin[1] = -6;
  knee.arm[0] = 20, knee.forearm[0] = 70, knee.gunAngle = 70, knee.arm[1] = 60, knee.forearm[1] = 100;
  Pose kick = knee;
  kick.lean = -16, kick.thigh[0] = 88, kick.shin[0] = 92, kick.thigh[1] = -10, kick.shin[1] = -10;
  b.set(kStrike2, blow(knee, kick));
  // The grab: both hands reach, then close on the body.
  Pose reach = stand();
  reach.gun = false, reach.lean = 14, reach.thigh[0] = 22, reach.shin[0] = 6, reach.thigh[1] = -14, reach.shin[1] = -18;
  reach.arm[0] = 82, reach.forearm[0] = 88, reach.arm[1] = 76, reach.forearm[1] = 84;
  Pose clutch = reach;
  clutch.lean = 8, clutch.arm[0] = 100, clutch.forearm[0] = 150, clutch.arm[1] = 95, clutch.forearm[1] = 145;
  b.set(kGrab, b.run({reach, clutch}, P::kWhole, 2) + "end");
  // The release heaves the body over the head and lets go; it may be cut
  // short (variable 0) from its third frame.
  Pose lift = clutch;
  lift.lean = 0, lift.hipY = -16, lift.arm[0] = 150, lift.forearm[0] = 170, lift.arm[1] = 145, lift.forearm[1] = 165;
  Pose over = lift;
  over.lean = -16, over.arm[0] = 195, over.forearm[0] = 210, over.arm[1] = 190, over.forearm[1] = 205;
  Pose letGo = stand();
  letGo.gun = false, letGo.lean = 6, letGo.arm[0] = 110, letGo.forearm[0] = 115, letGo.arm[1] = 105,
  letGo.forearm[1] = 110;
  Pose down = letGo;
  down.lean = 2, down.arm[0] = 50, down.forearm[0] = 70, down.arm[1] = 45, down.forearm[1] = 65;
  b.set(kRelease, b.run({lift, over}, P::kWhole, 2) + "set8 0 1 " + b.run({letGo, down}, P::kWhole, 4) + "end");
  // The follow-through (played over and over): the hands dusted off.
  Pose dust = stand();
  dust.gun = false, dust.arm[0] = 35, dust.forearm[0] = 115, dust.arm[1] = 40, dust.forearm[1] = 130;
  Pose dust2 = dust;
  dust2.forearm[0] = 130, dust2.forearm[1] = 115, dust2.hipY = -16.5;
  const std::string dusting =
      Builder::cell(b.frame(dust, P::kWhole)) + " wait 2 " + Builder::cell(b.frame(dust2, P::kWhole)) + " wait 2 ";
  b.set(kFollowThrough, dusting + "set8 0 1 " + dusting + dusting + "end");
  // The special move's upper body: both palms drawn back, then thrust out
  // (routine 7 hits); the legs may walk (variable 0) once the blow is out.
  Pose drawBack = stand();
  drawBack.gun = false, drawBack.lean = -6, drawBack.arm[0] = -40, drawBack.forearm[0] = 50, drawBack.arm[1] = -45,
  drawBack.forearm[1] = 40;
  Pose thrust = drawBack;
  thrust.lean = 10, thrust.arm[0] = 92, thrust.forearm[0] = 90, thrust.arm[1] = 86, thrust.forearm[1] = 86;
  Pose held = thrust;
  held.lean = 6, held.arm[0] = 88, held.forearm[0] = 100, held.arm[1] = 82, held.forearm[1] = 96;
  b.set(kSpecial, Builder::cell(b.frame(drawBack, P::kUpper)) + " wait 4 " + Builder::cell(b.frame(thrust, P::kUpper)) +
                      " call 7 wait 4 set8 0 1 " + b.run({held, stand()}, P::kUpper, 8) + "end");
  // Climbing into the tank (173-175, by condition 0-2): a hop onto the
  // turret, then down through the hatch at the feet point.
  Pose hop = jump();
  hop.gun = false, hop.arm[0] = 150, hop.forearm[0] = 160, hop.arm[1] = 140, hop.forearm[1] = 150;
  Pose squat = crouch();
  squat.gun = false, squat.arm[0] = 60, squat.forearm[0] = 20, squat.arm[1] = 50, squat.forearm[1] = 10;
  Pose drop = stand();
  drop.gun = false, drop.arm[0] = 160, drop.forearm[0] = 175, drop.arm[1] = 155, drop.forearm[1] = 170;
  std::string climb = b.run({hop, squat}, P::kWhole, 6);
  for (int sunk : {8, 18, 28, 38}) climb += Builder::cell(b.frame(drop, P::kWhole, sunk)) + " wait 4 ";
  for (int a = kClimbIn; a < kClimbIn + 3; ++a) b.set(a, climb + "end");
  std::vector<std::string>& all = b.bank().animations;
  for (std::string& a : all)
    if (a.empty()) a = "null";
  return b.take();
}

DrawnBank makePilotBank(int character) {
  Builder b(lookOf(character));
  // The pilot sits low in the cockpit, the hip 11 pixels under the anchor
  // (the cell's origin): the shoulders and head show over the fuselage, the
  // rest is cut off below it.
  auto seated = [&](double lean, double stick, bool gun) {
    Pose p = stand();
    p.lean = lean, p.gun = gun;
    p.arm[0] = gun ? 100 : stick, p.forearm[0] = gun ? 95 : stick + 20, p.gunAngle = gun ? 100 : 90;
    p.arm[1] = stick - 10, p.forearm[1] = stick + 10;
    return p;
  };
  auto frame = [&](const Pose& p, int bob = 0) {
    constexpr int kOriginX = 14, kOriginY = 16, kHip = 11, kCut = 4;
    Sheet s = drawFigure(b.look(), p, P::kUpper, 2, 2, kOriginX, kOriginY + kHip + 17 + bob);
    for (int y = kOriginY + kCut; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) s.put(x, y, 0);
    return Builder::cell(b.add(s, -kOriginX, -kOriginY));
  };
  auto settle = [&](bool gun) {
    const Pose up = seated(-6, 150, gun), down = seated(4, 60, gun);
    return frame(up, -3) + " wait 6 " + frame(up) + " wait 6 loop 0 " + frame(down) + " wait 30 " + frame(down, 1) +
           " wait 30 next";
  };
  b.set(0, frame(seated(0, 60, false)) + " hold");
  b.set(kPilotBoarding, settle(false));
  b.set(kPilotBoarding + 1, settle(true));
  Pose look = seated(-4, 30, false);
  look.lean = -10;
  b.set(kPilotLanded, "loop 0 " + frame(seated(0, 30, false)) + " wait 40 " + frame(look) + " wait 20 " +
                          frame(seated(0, 30, false), 1) + " wait 30 next");
  b.set(kPilotFlying,
        "loop 0 " + frame(seated(16, 75, false)) + " wait 8 " + frame(seated(14, 80, false), 1) + " wait 8 next");
  b.set(kPilotHovering,
        "loop 0 " + frame(seated(2, 65, false)) + " wait 12 " + frame(seated(2, 65, false), 1) + " wait 12 next");
  b.set(1, "null");
  return b.take();
}

std::string playerMotionRows() {
  std::string rows;
  for (int r = 0; r < kRows111; ++r) {
    const auto c = rowConditions().find(r);
    const int conditions = c == rowConditions().end() ? 0x1F : c->second;
    for (int k = 0; k < 10; ++k)
      rows += std::to_string(k < 5 && (conditions >> k & 1) ? kRowMotions + r : 0) + (k < 9 ? " " : "\n");
  }
  return rows;
}

std::string playerMotionMaps() {
  std::vector<int> anim(kRowMotions + kRows111, -1);
  for (const auto& [motion, a] : fixedMotions()) anim[static_cast<size_t>(motion)] = a;
  for (int r = 0; r < kRows111; ++r) anim[static_cast<size_t>(kRowMotions + r)] = rowAnim(r);
  std::string map;
  for (int a : anim) map.append(" ").append(a < 0 ? "-" : std::to_string(a));
  std::string maps;
  for (int c = 0; c < kPlayerCharacters; ++c) maps += std::to_string(c) + map + "\n";
  return maps;
}

FigureColours playerColours(int number) {
  static const std::map<int, std::array<int, 3>> shirts = {
      {886, {64, 104, 200}}, {887, {200, 64, 56}}, {4, {72, 160, 88}}, {5, {184, 136, 48}}};
  FigureColours c;
  c.trousers = {96, 96, 64};
  c.shirt = shirts.at(number);
  c.hair = {88, 56, 32};
  return c;
}

std::string playerPaletteRow(int number) { return figurePalette(number, playerColours(number)); }

}  // namespace demodisc
