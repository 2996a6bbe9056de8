// The mission's props, weapons, explosions and effects banks.
#include "tools/demodisc/prop_art.h"

#include <cmath>

#include "tools/demodisc/bank_art.h"
#include "tools/demodisc/figure.h"
#include "tools/demodisc/foot_art.h"
#include "tools/demodisc/heli_art.h"
#include "tools/demodisc/miner_art.h"
#include "tools/demodisc/sheet.h"
#include "tools/demodisc/soldier_art.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

std::string cellRun(const std::vector<int>& cells, int wait) {
  std::string s;
  for (int c : cells) s += "cell 4 " + std::to_string(c) + " 0 0 wait " + std::to_string(wait) + " ";
  return s;
}

// ---- bank 6: crates ----

// A crate 32 pixels square: a frame of dark boards round planks and a
// cross brace; `band` 0 or 1 picks the wood's shade (two kinds).
Sheet crateSheet(int band) {
  Sheet s(2, 2);
  const int dark = 3 + 4 * band, mid = 4 + 4 * band, light = 5 + 4 * band;
  s.paint([=](double x, double y) {
    if (x < 1 || x > 31 || y < 1 || y > 31) return 0;
    if (x < 2 || x > 30 || y < 2 || y > 30) return 1;
    if (x < 5 || x > 27 || y < 5 || y > 27) return (x + y < 12) ? light : dark;
    if (std::abs((x - 16) - (y - 16)) < 2.2 || std::abs((x - 16) + (y - 16)) < 2.2) return light;
    return static_cast<int>(y) % 6 == 0 ? dark : mid;
  });
  return s;
}

// The crate breaking: its boards flying apart, `t` 0-1 of the way.
Sheet crateBreak(int band, double t) {
  Sheet s(4, 4);
  const int dark = 3 + 4 * band, light = 5 + 4 * band;
  for (int k = 0; k < 7; ++k) {
    const double a = (k * 51 % 360) * kPi / 180, d = 6 + 22 * t;
    const double cx = 32 + d * std::cos(a), cy = 44 - d * std::sin(a) * 0.8 + 18 * t * t;
    const double turn = a + 3 * t;
    for (double u = -6; u <= 6; u += 0.5)
      for (double v = -1.5; v <= 1.5; v += 0.5) {
        const int x = static_cast<int>(cx + u * std::cos(turn) - v * std::sin(turn));
        const int y = static_cast<int>(cy + u * std::sin(turn) + v * std::cos(turn));
        s.put(x, y, std::abs(v) > 1 ? 1 : (k & 1) ? dark : light);
      }
  }
  return s;
}

DrawnBank crateBank() {
  DrawnBank bank = emptyBank();
  bank.animations.assign(6, "");
  for (int kind = 0; kind < 2; ++kind) {
    const int stand = addCell(bank, crateSheet(kind), -16, -32);
    std::vector<int> pieces;
    for (double t : {0.15, 0.45, 0.75}) pieces.push_back(addCell(bank, crateBreak(kind, t), -32, -56));
    // Standing holds; breaking gives the item after a frame.
    bank.animations[static_cast<size_t>(2 + kind)] = "cell 4 " + std::to_string(stand) + " 0 0 hold";
    bank.animations[static_cast<size_t>(4 + kind)] = "cell 4 " + std::to_string(pieces[0]) + " 0 0 wait 2 call 93 " +
                                                     cellRun({pieces[0], pieces[1], pieces[2]}, 4) + "end";
  }
  for (int a : {0, 1}) bank.animations[static_cast<size_t>(a)] = bank.animations[2];
  // The two kinds' woods (939 and 207): 3-5 and 7-9 of one ramp each.
  auto woods = [&](int r, int g, int b) {
    std::vector<int> v = {40, 24, 8, 40, 24, 8};
    for (double t : {0.6, 0.8, 1.0, 1.2}) {
      v.push_back(std::min(255, static_cast<int>(r * t)));
      v.push_back(std::min(255, static_cast<int>(g * t)));
      v.push_back(std::min(255, static_cast<int>(b * t)));
    }
    v.insert(v.end(), v.begin() + 6, v.end());
    return v;
  };
  bank.palettes.push_back(paletteRow(1, 939 - 512, woods(168, 112, 56)));
  bank.palettes.push_back(paletteRow(0, 207, woods(144, 136, 120)));
  return bank;
}

// ---- bank 22: the soldiers' weapons and the ally's wave ----

Sheet grenade(double turn) {
  Sheet s(1, 1);
  s.paint([turn](double x, double y) {
    const double dx = x - 8, dy = y - 8;
    const double u = dx * std::cos(turn) + dy * std::sin(turn), v = -dx * std::sin(turn) + dy * std::cos(turn);
    if (std::abs(u) < 1 && v < -3 && v > -5.5) return 12;  // the lever
    const double e = u * u / 9 + v * v / 16;
    if (e > 1) return 0;
    return e > 0.7 ? 1 : u + v < -1 ? 9 : 5;
  });
  return s;
}

Sheet rocket(double angle) {
  Sheet s(2, 2);
  const double c = std::cos(angle), sn = std::sin(angle);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double u = dx * c - dy * sn, v = dx * sn + dy * c;  // u along the flight, up is -y
    if (u > -9 && u < 7 && std::abs(v) < 2.2) return std::abs(v) > 1.4 ? 1 : u > 4 ? 12 : 7;
    if (u > -9 && u < -5 && std::abs(v) < 4) return 6;                                      // fins
    if (u < -9 && u > -15 && std::abs(v) < 2.5 - (-9 - u) * 0.3) return u > -12 ? 15 : 13;  // the flame
    return 0;
  });
  return s;
}

Sheet ball(double r, int core, int rim) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double d = std::hypot(x - 16, y - 16);
    if (d > r) return 0;
    return d > r - 1.2 ? rim : d < r * 0.5 ? 15 : core;
  });
  return s;
}

Sheet wave(double r) {
  Sheet s(4, 4);
  s.paint([=](double x, double y) {
    const double d = std::hypot(x - 32, y - 32);
    if (std::abs(d - r) > 2.5) return 0;
    return std::abs(d - r) < 1 ? 15 : 11;
  });
  return s;
}

DrawnBank weaponBank() {
  DrawnBank bank = emptyBank();
  bank.animations.assign(86, "");
  std::vector<int> spin, rockets, flames;
  for (int k = 0; k < 3; ++k) spin.push_back(addCell(bank, grenade(k * 2.1), -8, -8));
  for (int k = 0; k < 8; ++k) rockets.push_back(addCell(bank, rocket(k * kPi / 4), -16, -16));
  for (int k = 0; k < 4; ++k) flames.push_back(addCell(bank, ball(5 + 2 * k, 12, 8), -16, -16));
  const int flash = addCell(bank, ball(6, 14, 12), -16, -16), smoke = addCell(bank, ball(9, 6, 4), -16, -16);
  std::vector<int> rings;
  for (int k = 0; k < 3; ++k) rings.push_back(addCell(bank, wave(12 + 8 * k), -32, -32));
  auto cells = [](const std::vector<int>& c, size_t n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) s += " cell 4 " + std::to_string(c[k % c.size()]) + " 0 0";
    return s;
  };
  // The thrown grenade picks its turn (variable 11), the rocket its
  // direction (variable 10), as the weapons' scripts do.
  bank.animations[76] = "loop 0 pick 11 3" + cells(spin, 3) + " wait 4 next";
  bank.animations[78] = "loop 0 pick 10 8" + cells(rockets, 8) + " wait 2 next";
  bank.animations[79] = withFrames("loop 0 cell 4 0 0 0 wait 8 next", {spin[0], spin[1]}, 4);
  bank.animations[80] = withFrames("loop 0 cell 4 0 0 0 wait 8 next", {flames[0], flames[1]}, 4);
  bank.animations[81] = "cell 4 " + std::to_string(flash) + " 0 0 wait 2 end";
  bank.animations[82] = withFrames("cell 4 0 0 0 wait 20 end", {flames[1], flames[2], flames[3], smoke}, 5);
  bank.animations[85] = withFrames("loop 0 cell 4 0 0 0 wait 2 next", {flames[0]}, 2);
  bank.animations[69] = "loop 0 " + cellRun(rings, 1) + "next";
  // The rifle soldier's bullet.
  const int bullet = addCell(bank, ball(2.5, 12, 8), -16, -16), glow = addCell(bank, ball(3.5, 12, 8), -16, -16);
  bank.animations[60] = "loop 0 " + cellRun({bullet, glow}, 2) + "next";
  for (std::string& a : bank.animations)
    if (a.empty()) a = "cell 4 " + std::to_string(smoke) + " 0 0 wait 8 end";
  // The grenades' and rockets' palettes (861, 868, 869, 875, 530, 531), the
  // bazooka soldier's (164, 165, 892), the blood (890, 954).
  bank.palettes = {ramp(1, 861 - 512, 120, 128, 96), ramp(1, 868 - 512, 112, 120, 88), ramp(1, 869 - 512, 200, 120, 48),
                   ramp(1, 875 - 512, 96, 112, 72),  ramp(1, 530 - 512, 232, 144, 48), ramp(1, 531 - 512, 248, 200, 96),
                   ramp(0, 164, 104, 120, 80),       ramp(0, 165, 96, 104, 72),        ramp(1, 892 - 512, 112, 120, 80),
                   ramp(1, 890 - 512, 200, 24, 24),  ramp(1, 954 - 512, 160, 160, 168)};
  return bank;
}

// ---- bank 23: explosions ----

Sheet fireball(double t, uint32_t seed) {
  Sheet s(4, 4);
  const double r = 6 + 24 * std::sqrt(t);
  s.paint([=](double x, double y) {
    const double dx = x - 32, dy = y - 40 + 10 * t;
    const double a = std::atan2(dy, dx);
    const double edge = r * (0.8 + 0.2 * std::sin(5 * a + seed) * std::cos(3 * a - seed));
    const double d = std::hypot(dx, dy);
    if (d > edge) return 0;
    if (t > 0.6 && ((static_cast<int>(x) * 7 + static_cast<int>(y) * 13 + static_cast<int>(seed)) % 5) < (t - 0.6) * 10)
      return 0;
    const double heat = 1 - d / edge + (1 - t) * 0.6;
    return heat > 1.1 ? 15 : heat > 0.8 ? 13 : heat > 0.5 ? 11 : heat > 0.3 ? 8 : 4;
  });
  return s;
}

DrawnBank explosionBank() {
  DrawnBank bank = emptyBank();
  bank.animations.assign(42, "");
  std::vector<int> big, small;
  for (int k = 0; k < 8; ++k) big.push_back(addCell(bank, fireball((k + 1) / 8.0, static_cast<uint32_t>(k)), -32, -64));
  // 20 and 29 play 40 units, 41 30.
  bank.animations[20] = withFrames("cell 4 0 0 0 wait 40 end", big, 5);
  bank.animations[29] = withFrames("cell 4 0 0 0 wait 40 end", big, 5);
  small = {big[0], big[2], big[4], big[6], big[7]};
  bank.animations[41] = withFrames("cell 4 0 0 0 wait 30 end", small, 6);
  for (std::string& a : bank.animations)
    if (a.empty()) a = withFrames("cell 4 0 0 0 wait 24 end", small, 6);
  // The hand grenade's burst (888) and the strike's flash (867): fire.
  // The shield soldier's carried bomb going off (525).
  bank.palettes = {ramp(1, 888 - 512, 255, 144, 32), ramp(1, 867 - 512, 255, 216, 96),
                   ramp(1, 525 - 512, 255, 176, 64)};
  return bank;
}

// ---- bank 70: the rescued prisoner of the stage result ----

DrawnBank resultBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 6;
  look.gun = false;
  Pose p;
  p.gun = false;
  p.arm[0] = 150, p.forearm[0] = 170, p.arm[1] = 10, p.forearm[1] = 20;
  Pose q = p;
  q.arm[0] = 165, q.forearm[0] = 200;
  std::vector<int> wave;
  for (const Pose& pose : {p, q})
    wave.push_back(addCell(bank, drawFigure(look, pose, FigurePart::kWhole, 4, 4, 28, 60), -28, -60));
  bank.animations.assign(51, "cell 4 " + std::to_string(wave[0]) + " 0 0 hold");
  bank.animations[50] = "loop 0 " + cellRun(wave, 8) + "next";
  return bank;
}

// ---- bank 128: wooden signs ----

// A wooden arrow on a post, pointing `angle` (0 right, counter-clockwise),
// tilted by `nod` degrees.
Sheet woodSign(double angle, double nod, bool board) {
  Sheet s(4, 4);
  const double a = (angle + nod) * kPi / 180;
  s.paint([=](double x, double y) {
    if (std::abs(x - 32) < 2 && y > 30 && y < 63) return x < 32 ? 4 : 6;  // the post
    const double dx = x - 32, dy = y - 22;
    const double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
    if (board) {
      if (std::abs(dx) > 20 || std::abs(dy) > 12) return 0;
      return (std::abs(dx) > 18.5 || std::abs(dy) > 10.5) ? 1 : static_cast<int>(y) % 5 == 0 ? 5 : 7;
    }
    const bool shaft = u > -18 && u < 6 && std::abs(v) < 5;
    const bool head = u >= 6 && u < 18 && std::abs(v) < (18 - u) * 0.9;
    if (!shaft && !head) return 0;
    const bool rim = (shaft && (std::abs(v) > 3.8 || u < -16.8)) || (head && std::abs(v) > (18 - u) * 0.9 - 1.3);
    return rim ? 1 : v < -1 ? 9 : 7;
  });
  return s;
}

DrawnBank signBank() {
  DrawnBank bank = emptyBank();
  bank.animations.assign(21, "");
  bank.animations[0] = "cell 4 " + std::to_string(addCell(bank, woodSign(0, 0, true), -32, -64)) + " 0 0 hold";
  // Kinds 0-8: right, up-right, up, up-left, left, down-left, down, down-right, right.
  for (int kind = 0; kind < 9; ++kind) {
    const double angle = 45.0 * (kind % 8);
    const int still = addCell(bank, woodSign(angle, 0, false), -32, -64);
    const int tilt = addCell(bank, woodSign(angle, 12, false), -32, -64);
    bank.animations[static_cast<size_t>(12 + kind)] = "cell 4 " + std::to_string(still) + " 0 0 hold";
    bank.animations[static_cast<size_t>(2 + kind)] = cellRun({tilt, still}, 4) + "end";
  }
  bank.animations[1] = bank.animations[0];
  bank.animations[11] = bank.animations[0];
  // The board (285) and the arrows (1219, 1463): wood in two shades.
  bank.palettes = {ramp(0, 285, 176, 128, 72), ramp(2, 1219 - 1024, 168, 112, 56), ramp(2, 1463 - 1024, 200, 152, 88)};
  return bank;
}

// ---- bank 1: the parachute and the thrown guns ----

// The canopy over the rider: a dome of panels with its lines down to the
// harness; `sway` tilts it, `fold` (0-1) closes it.
Sheet canopy(double sway, double fold) {
  Sheet s(4, 4);
  const double width = 28 * (1 - 0.7 * fold), height = 14 * (1 - 0.4 * fold);
  const double tilt = sway * kPi / 180;
  s.paint([=](double x, double y) {
    const double dx = x - 32, dy = y - 44;
    const double u = dx * std::cos(tilt) + dy * std::sin(tilt), v = -dx * std::sin(tilt) + dy * std::cos(tilt);
    const double top = -40, base = top + height;
    if (v >= top && v <= base) {
      const double half = width * std::sqrt(std::max(0.0, 1 - std::pow((base - v) / height, 2)));
      if (std::abs(u) <= half) {
        if (std::abs(u) > half - 1.2 || v > base - 1.2) return 1;
        return (static_cast<int>((u + 40) / 7) & 1) ? 13 : 10;
      }
    }
    // The lines from the canopy's rim to the harness at (0, -8).
    for (double end : {-width, -width / 3, width / 3, width}) {
      const double t = (v - base) / (-8 - base);
      if (t >= 0 && t <= 1 && std::abs(u - end * (1 - t)) < 0.6) return 4;
    }
    return 0;
  });
  return s;
}

Sheet thrownGun(double turn, bool machineGun) {
  Sheet s(2, 2);
  const double c = std::cos(turn), sn = std::sin(turn), length = machineGun ? 12 : 9;
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double u = dx * c + dy * sn, v = -dx * sn + dy * c;
    if (std::abs(u) < length && std::abs(v) < 1.6) return std::abs(v) > 1 ? 1 : 14;
    if (u > -length && u < -length + 5 && v > 0 && v < 5) return 4;  // the stock
    if (machineGun && std::abs(u + 2) < 3 && v > 0 && v < 6) return 13;
    return 0;
  });
  return s;
}

DrawnBank effectBank() {
  DrawnBank bank = emptyBank();
  std::vector<int> rifle, heavy;
  for (int k = 0; k < 4; ++k) {
    rifle.push_back(addCell(bank, thrownGun(k * kPi / 4, false), -16, -16));
    heavy.push_back(addCell(bank, thrownGun(k * kPi / 4, true), -16, -16));
  }
  const std::string spin = "loop 0 " + cellRun(rifle, 3) + "next";
  bank.animations.assign(306, spin);
  bank.animations[7] = "loop 0 " + cellRun(rifle, 2) + "next";
  bank.animations[10] = "loop 0 " + cellRun(heavy, 3) + "next";
  // The parachute: open and swaying over the rider (19), blown away once
  // he lets go (21), folding when he lands (22).
  const int left = addCell(bank, canopy(-5, 0), -32, -64), right = addCell(bank, canopy(5, 0), -32, -64);
  std::vector<int> away, folding;
  for (int k = 1; k <= 4; ++k) away.push_back(addCell(bank, canopy(10 + 12 * k, 0.1 * k), -32, -64));
  for (int k = 1; k <= 4; ++k) folding.push_back(addCell(bank, canopy(0, 0.22 * k), -32, -64));
  bank.animations[19] = "loop 0 " + cellRun({left, right}, 16) + "next";
  bank.animations[21] = cellRun(away, 8) + "end";
  bank.animations[22] = cellRun(folding, 4) + "end";
  // The paratrooper's: swaying (25), leaning with his aim as he fires
  // (26-34, forward to behind), folding as he lands (35), blown away (36).
  bank.animations[25] = bank.animations[19];
  for (int k = 0; k <= 8; ++k)
    bank.animations[static_cast<size_t>(26 + k)] =
        "cell 4 " + std::to_string(addCell(bank, canopy(-8 + 2 * k, 0), -32, -64)) + " 0 0 hold";
  bank.animations[35] = bank.animations[22];
  bank.animations[36] = bank.animations[21];
  // The parachute's cloth (909), the heavy gun's (4138, a run-time palette).
  bank.palettes = {ramp(1, 909 - 512, 232, 232, 208)};
  return bank;
}

// ---- bank 18: the player's grenade; bank 24's blood and fires ----

DrawnBank grenadeBank() {
  DrawnBank bank = emptyBank();
  std::vector<int> spin;
  for (int k = 0; k < 4; ++k) spin.push_back(addCell(bank, grenade(k * kPi / 2), -8, -8));
  bank.animations.assign(3, "loop 0 " + cellRun(spin, 3) + "next");
  bank.palettes = {ramp(1, 636 - 512, 96, 120, 72)};
  return bank;
}

Sheet spray(double t, int drops, double reach) {
  Sheet s(4, 4);
  for (int k = 0; k < drops; ++k) {
    const double a = (40 + 100.0 * k / std::max(1, drops - 1)) * kPi / 180;
    const double d = reach * t * (0.6 + 0.4 * ((k * 7) % 5) / 4.0);
    const double cx = 32 + d * std::cos(a), cy = 44 - d * std::sin(a) + 12 * t * t;
    const double r = 2.6 * (1 - 0.6 * t) + 0.6;
    for (int y = -4; y <= 4; ++y)
      for (int x = -4; x <= 4; ++x)
        if (std::hypot(x, y) <= r)
          s.put(static_cast<int>(cx) + x, static_cast<int>(cy) + y, std::hypot(x, y) > r - 1 ? 4 : 9);
  }
  return s;
}

DrawnBank sparkAndBloodBank() {
  DrawnBank bank = makeSparkBank();
  bank.animations.resize(262, bank.animations.front());
  // Blood sprays: 2 the soldier's, 3 the player's, 4 the big one.
  auto sprayAnim = [&](int drops, double reach) {
    std::vector<int> cells;
    for (int k = 1; k <= 5; ++k) cells.push_back(addCell(bank, spray(k / 5.0, drops, reach), -32, -56));
    return cellRun(cells, 3) + "end";
  };
  bank.animations[2] = sprayAnim(6, 16);
  bank.animations[3] = sprayAnim(5, 12);
  bank.animations[4] = sprayAnim(10, 26);
  // The fires (177, 178): flames flickering for 20 units.
  std::vector<int> flames;
  for (int k = 0; k < 4; ++k)
    flames.push_back(addCell(bank, fireball(0.2 + 0.1 * (k % 2), static_cast<uint32_t>(k)), -32, -64));
  bank.animations[177] = cellRun(flames, 5) + "end";
  bank.animations[178] = cellRun({flames[2], flames[3], flames[0], flames[1]}, 5) + "end";
  return bank;
}

// ---- bank 97: bats; bank 82: the missile cart ----

std::string units(int n) {
  std::string s;
  for (; n > 0; n -= 100) s += "wait " + std::to_string(n > 100 ? 100 : n) + " ";
  return s + "end";
}

// The bats' animations at the lengths the bats wait on; the flapping and
// flying ones loop.
std::vector<std::string> batScripts() {
  std::vector<std::string> s(22, "loop 0 wait 8 next");
  s[5] = units(32);
  s[8] = units(48);
  s[6] = s[9] = s[7] = s[10] = "hold";
  s[11] = "loop 0 wait 100 wait 28 next";
  s[12] = units(64);
  s[13] = units(188);
  s[18] = units(96);
  s[21] = units(84);
  return s;
}

// The cart's: the lengths its states wait on, the cannon's routines
// (118-121), and the plate's strikes (variable 1: low, raised while the
// cannon is up, none once destroyed).
std::vector<std::string> cartScripts() {
  std::vector<std::string> s(70, "loop 0 wait 8 next");
  s[17] = units(24);
  s[21] = units(20);
  s[41] = units(20);
  s[44] = "wait 4 call 118 wait 110 end";
  s[51] = s[55] = units(20);
  s[59] = "call 119 set8 0 20 set8 4 0 wait 24 call 120 call 121 sound 61 wait 102 end";
  s[63] = "call 119 set8 4 0 wait 24 call 120 call 121 sound 61 wait 102 end";
  for (int n : {4, 9, 14, 18, 25}) s[static_cast<size_t>(n)] = "hitbox 0 set8 1 1 loop 0 wait 8 next";
  s[35] = "hitbox 0 wait 12 set8 1 2 loop 0 wait 8 next";
  s[45] = "hitbox 0 set8 1 2 loop 0 wait 8 next";
  s[42] = "hitbox 0 wait 36 set8 1 1 loop 0 wait 8 next";
  s[60] = s[65] = "set8 1 0 set8 4 0 wait 20 end";
  return s;
}

// A bat: a furry body with ears and two wings at `beat` (-1 down to 1 up);
// `hang` folds them for roosting upside down; `pot` adds the clay pot the
// carriers hold.
Sheet bat(double beat, bool hang, bool pot) {
  Sheet s(4, 3);
  s.paint([=](double x, double y) {
    const double dx = x - 32, dy = hang ? 18 - (y - 10) : y - 22;
    if (std::hypot(dx / 4.5, dy / 5.5) <= 1) return std::hypot(dx, dy) > 4.2 ? 1 : dy < -1 ? 6 : 4;  // the body
    if (std::abs(dy + 6) < 2.5 && std::abs(std::abs(dx) - 2.5) < 1 && dy < -4) return 4;             // the ears
    if (std::abs(dx) < 1.2 && std::abs(dy + 1) < 0.8) return 14;                                     // the eyes
    if (!hang) {
      const double span = std::abs(dx);
      if (span > 3 && span < 26) {
        const double edge = -beat * (span - 3) * 0.55;  // the wing's leading edge
        const double scallop = 3 + 2.5 * std::abs(std::sin(span * 0.45));
        if (dy > edge - 1 && dy < edge + scallop) return dy < edge + 0.6 ? 1 : 8;
      }
    } else if (std::abs(dx) < 5.5 && std::abs(dy) < 8) {
      return std::abs(dx) > 4.5 ? 1 : 8;
    }
    if (pot && std::hypot(dx / 5, (dy - 11) / 5) <= 1) return std::hypot(dx, dy - 11) > 4.5 ? 1 : dx < -1 ? 12 : 10;
    return 0;
  });
  return s;
}

DrawnBank batBank(const std::vector<std::string>& scripts) {
  DrawnBank bank = emptyBank();
  std::vector<int> flapping, carrying;
  for (double beat : {1.0, -0.9}) {  // the loops show two frames a beat
    flapping.push_back(addCell(bank, bat(beat, false, false), -32, -40));
    carrying.push_back(addCell(bank, bat(beat, false, true), -32, -40));
  }
  const std::vector<int> roost = {addCell(bank, bat(0, true, false), -32, -40)};
  const std::vector<int> hit = {flapping[1], addCell(bank, bat(-0.2, false, false), -32, -36)};
  std::vector<int> shards;
  for (double t : {0.2, 0.5, 0.8}) shards.push_back(addCell(bank, crateBreak(2, t), -32, -56));
  for (size_t a = 0; a < scripts.size(); ++a) {
    const std::vector<int>& cells = a == 11 || a == 12 || a == 13             ? roost
                                    : a == 5 || a == 8 || (a >= 6 && a <= 10) ? hit
                                    : a == 21                                 ? shards
                                    : a >= 14 && a <= 20                      ? carrying
                                                                              : flapping;
    bank.animations.push_back(withFrames("cell 4 0 0 0 " + scripts[a], cells, a == 21 ? 28 : 4));
  }
  // The bats (183, 148), the pots and their breaking (322, 323, 2616-2619).
  bank.palettes = {ramp(0, 183, 120, 88, 120),         ramp(0, 148, 160, 128, 48),
                   ramp(0, 322, 176, 112, 72),         ramp(0, 323, 200, 128, 80),
                   ramp(5, 2616 - 2560, 184, 120, 72), ramp(5, 2617 - 2560, 168, 104, 64),
                   ramp(5, 2618 - 2560, 176, 112, 72), ramp(5, 2619 - 2560, 176, 112, 72)};
  return bank;
}

// The missile cart: a tracked wagon with a launcher (raised `lift` 0-1) and
// a steel plate in front; `plate` false leaves the plate off.
Sheet cart(double lift, bool plate, int wheel) {
  Sheet s(8, 5);
  s.paint([=](double x, double y) {
    const double dx = x - 64, dy = y - 80;            // the feet point at (64, 80): y up is negative
    if (dy > -14 && dy <= -2 && std::abs(dx) < 34) {  // the tracks
      if (std::abs(dx) > 32.5 || dy < -12.8 || dy > -3.2) return 1;
      return (static_cast<int>(dx + 40 + wheel * 2) % 8 < 2) ? 2 : 4;
    }
    if (dy > -30 && dy <= -14 && std::abs(dx + 2) < 30)
      return std::abs(dx + 2) > 28.5 || dy < -28.5 ? 1 : dy < -24 ? 8 : 6;
    // The launcher on its pivot at (-6, -30), raised by lift.
    const double a = (10 + 35 * lift) * kPi / 180;
    const double u = (dx + 6) * std::cos(a) + (dy + 30) * std::sin(a),
                 v = -(dx + 6) * std::sin(a) + (dy + 30) * std::cos(a);
    if (u > -4 && u < 26 && v > -8 && v < 0)
      return (u > 24 || v < -7 || v > -1) ? 1 : static_cast<int>(u) % 7 == 0 ? 5 : 9;
    if (plate && dx > 26 && dx < 33 && dy > -46 && dy <= -2) return dx > 31.5 || dy < -44.5 ? 1 : dx < 28 ? 12 : 10;
    return 0;
  });
  return s;
}

DrawnBank cartBank(const std::vector<std::string>& scripts) {
  DrawnBank bank = emptyBank();
  std::vector<int> rolling, raised, bare;
  for (int w = 0; w < 4; ++w) rolling.push_back(addCell(bank, cart(0, true, w), -64, -80));
  for (double l : {0.4, 0.8, 1.0}) raised.push_back(addCell(bank, cart(l, true, 0), -64, -80));
  bare.push_back(addCell(bank, cart(0, false, 0), -64, -80));
  for (size_t a = 0; a < scripts.size(); ++a) {
    const std::vector<int>& cells = a == 44 || a == 59 || a == 63 ? raised : a == 60 || a == 65 ? bare : rolling;
    bank.animations.push_back(withFrames("cell 4 0 0 0 " + scripts[a], cells, 4));
  }
  bank.hitDefs = {"2 2 0 0 -40 0 16 64"};
  // Its two looks (539, 540), the wreck (541), the plate (520), the cannon (547).
  bank.palettes = {ramp(1, 539 - 512, 112, 120, 88), ramp(1, 540 - 512, 136, 112, 80), ramp(1, 541 - 512, 88, 80, 72),
                   ramp(1, 520 - 512, 160, 168, 176), ramp(1, 547 - 512, 120, 128, 136)};
  return bank;
}

}  // namespace

std::map<int, DrawnBank> makePropBanks() {
  std::map<int, DrawnBank> banks;
  banks[1] = effectBank();
  banks[6] = crateBank();
  banks[18] = grenadeBank();
  banks[24] = sparkAndBloodBank();
  addGunEffects(banks[24]);
  banks[22] = weaponBank();
  banks[23] = explosionBank();
  banks[70] = resultBank();
  banks[128] = signBank();
  banks[kBatBank] = batBank(batScripts());
  banks[kCartBank] = cartBank(cartScripts());
  banks[kHeliBank] = helicopterBank();
  banks[kBazookaBank] = bazookaBank();
  banks[kArmGunBank] = armGunBank();
  addFootParts(banks);
  addMinerBanks(banks);
  return banks;
}

std::map<int, std::string> drawGoSigns(DrawnBank& bank, size_t firstCell) {
  // The sign's kinds and the animation each plays.
  static const int kAnims[13] = {0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 12, 14};
  static const double kAngles[13] = {0, 180, 90, 270, 45, 315, 135, 225, 0, 0, 180, 90, 270};
  std::map<int, std::string> out;
  size_t cell = firstCell;
  for (int k = 0; k < 13; ++k) {
    // Drawn at double resolution: "GO" over an arrow, 48 x 40 pixels.
    Sheet s(6, 5);
    const double a = kAngles[k] * kPi / 180;
    s.paint([a](double x, double y) {
      const double dx = x - 48, dy = y - 56;
      const double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
      const bool shaft = u > -20 && u < 4 && std::abs(v) < 6;
      const bool head = u >= 4 && u < 22 && std::abs(v) < (22 - u) * 0.9;
      if (!shaft && !head) return 0;
      const bool rim = (shaft && std::abs(v) > 4.5) || (head && std::abs(v) > (22 - u) * 0.9 - 1.5);
      return rim ? 1 : 12;
    });
    s.text((s.width() - Sheet::textWidth("GO", 4)) / 2, 4, "GO", 4, 4, 15, 6);
    Sheet dim(6, 5);
    for (int y = 0; y < dim.height(); ++y)
      for (int x = 0; x < dim.width(); ++x)
        if (const int i = s.at(x, y)) dim.put(x, y, std::max(1, i - 6));
    setCell(bank, cell, {s.part(bank, -48, -40)});
    setCell(bank, cell + 1, {dim.part(bank, -48, -40)});
    out[kAnims[k]] =
        "cell 4 " + std::to_string(cell) + " 0 0 wait 14 cell 4 " + std::to_string(cell + 1) + " 0 0 wait 6 end";
    cell += 2;
  }
  return out;
}

namespace {

// The marker over a player: "1P" or "2P" over an arrow pointing down at him,
// 32 pixels square at double resolution, the arrow's tip at the bottom.
Sheet playerMarker(int player, int bob) {
  Sheet s(4, 4);
  s.paint([bob](double x, double y) {
    const double ay = y + bob - 36;  // from the arrow's top
    const double half = 14 - ay * 0.6;
    if (ay < 0 || ay > 22 || std::abs(x - 32) > half) return 0;
    return std::abs(x - 32) > half - 2 || ay < 2 ? 1 : 11;
  });
  const std::string text = std::to_string(player) + "P";
  s.text((s.width() - Sheet::textWidth(text, 3)) / 2, 6 - bob, text, 3, 4, 15, 7);
  return s;
}

// A small vehicle of the stage result, 64 x 32 pixels at double resolution
// over its ground point; `turn` rolls the wheels or treads.
enum class MiniVehicle { kTank, kRotor, kCar, kBoat };
Sheet miniVehicle(MiniVehicle kind, int turn) {
  Sheet s(8, 4);
  s.paint([kind, turn](double x, double y) {
    const double cx = x - 64;
    auto wheel = [&](double wx, double wy, double r) {
      const double d = std::hypot(cx - wx, y - wy);
      if (d > r) return 0;
      const double a = std::atan2(y - wy, cx - wx) + turn * kPi / 4;
      return d > r - 2 ? 1 : (std::cos(3 * a) > 0.5 ? 4 : 7);
    };
    switch (kind) {
      case MiniVehicle::kTank: {
        if (std::abs(cx) < 52 && y > 44 && y < 62) {  // the treads
          const bool rim = y < 46 || y > 60 || std::abs(cx) > 50;
          return rim ? 1 : ((static_cast<int>(cx + 64 + 2 * turn) / 4) % 2 ? 3 : 5);
        }
        if (std::abs(cx) < 46 && y > 30 && y <= 44) return y < 32 ? 1 : 9;       // the hull
        if (std::abs(cx + 4) < 20 && y > 16 && y <= 30) return y < 18 ? 1 : 11;  // the turret
        if (cx > 14 && cx < 56 && y > 20 && y < 26) return 13;                   // the gun
        return 0;
      }
      case MiniVehicle::kRotor: {
        const double bx = (cx + 8) / 34, by = (y - 38) / 14;
        if (bx * bx + by * by < 1) return bx * bx + by * by > 0.8 ? 1 : (cx > 10 && y < 36 ? 14 : 9);
        if (cx < -36 && cx > -62 && std::abs(y - 36) < 3) return 8;  // the tail
        const double sweep = 52 * std::abs(std::cos(turn * kPi / 4));
        if (std::abs(cx + 8) < sweep && y > 16 && y < 20) return 12;  // the blades
        if (std::abs(cx + 8) < 2 && y >= 20 && y < 26) return 2;
        if (std::abs(y - 60) < 2 && std::abs(cx + 8) < 30) return 2;  // the skids
        return 0;
      }
      case MiniVehicle::kCar: {
        if (const int w = std::max(wheel(-32, 50, 11), wheel(32, 50, 11))) return w;
        if (std::abs(cx) < 54 && y > 30 && y < 48) return y < 32 || std::abs(cx) > 52 ? 1 : 9;        // the body
        if (cx > -30 && cx < 14 && y > 14 && y <= 30) return cx > -28 && cx < 12 && y > 17 ? 14 : 1;  // the cab
        return 0;
      }
      case MiniVehicle::kBoat: {
        const double wave = 2 * std::sin((cx + 8 * turn) / 6);
        if (y > 54 + wave) return y > 58 + wave ? 3 : 6;                                             // the water
        if (y > 34 && y <= 54 + wave && std::abs(cx) < 58 - (y - 34) * 0.8) return y < 37 ? 1 : 10;  // the hull
        if (cx > -24 && cx < 10 && y > 20 && y <= 34) return y < 23 ? 1 : 12;                        // the cabin
        return 0;
      }
    }
    return 0;
  });
  return s;
}

}  // namespace

std::map<int, std::string> drawMarkers(DrawnBank& bank) {
  std::map<int, std::string> out;
  for (int player = 1; player <= 2; ++player) {
    std::vector<int> bob;
    for (int k = 0; k < 2; ++k) bob.push_back(addCell(bank, playerMarker(player, 3 * k), -32, -64));
    out[20 + player] = "loop 0 " + cellRun(bob, 10) + "next";
  }
  const MiniVehicle kKinds[4] = {MiniVehicle::kTank, MiniVehicle::kRotor, MiniVehicle::kCar, MiniVehicle::kBoat};
  for (int k = 0; k < 4; ++k) {
    std::vector<int> turns;
    for (int t = 0; t < 2; ++t) turns.push_back(addCell(bank, miniVehicle(kKinds[k], t), -64, -64));
    out[31 + k] = "loop 0 " + cellRun(turns, 6) + "next";
  }
  // A freed prisoner flying to the tally, waving both arms.
  FigureLook look;
  look.headgear = 6;
  look.gun = false;
  std::vector<int> wave;
  for (int k = 0; k < 2; ++k) {
    Pose p;
    p.gun = false;
    p.thigh[0] = 30, p.shin[0] = -40, p.thigh[1] = -20, p.shin[1] = -50;
    p.arm[0] = 150 + 20 * k, p.forearm[0] = 170 + 20 * k, p.arm[1] = 160 - 20 * k, p.forearm[1] = 190 - 20 * k;
    wave.push_back(addCell(bank, drawFigure(look, p, FigurePart::kWhole, 4, 4, 28, 60), -28, -40));
  }
  out[37] = "loop 0 " + cellRun(wave, 6) + "next";
  return out;
}

}  // namespace demodisc
