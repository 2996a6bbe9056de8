// The demo disc's art for the drilling machine (bank 114).
#include "tools/demodisc/boss_art.h"

#include <cmath>
#include <functional>
#include <string>

#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

// A picture whose painter takes x across from the feet point (left is
// negative: the machine faces left) and h up from it.
using Painter = std::function<int(double x, double h)>;
int drawn(DrawnBank& bank, int columns, int rows, int feetX, int feetY, const Painter& paint) {
  Sheet s(columns, rows);
  s.paint([&](double x, double y) { return paint(x - feetX, feetY - y); });
  return addCell(bank, s, static_cast<int16_t>(-feetX), static_cast<int16_t>(-feetY));
}
mkdisc::CompositionPart drawnPart(DrawnBank& bank, int columns, int rows, int feetX, int feetY, const Painter& paint) {
  Sheet s(columns, rows);
  s.paint([&](double x, double y) { return paint(x - feetX, feetY - y); });
  return s.part(bank, static_cast<int16_t>(-feetX), static_cast<int16_t>(-feetY));
}

std::string show(int cell, int wait, int x = 0, int y = 0) {
  return "cell 4 " + std::to_string(cell) + " " + std::to_string(x) + " " + std::to_string(y) + " wait " +
         std::to_string(wait) + " ";
}
std::string loop(const std::string& body) { return "loop 0 " + body + "next"; }
std::string run(const std::vector<int>& cells, int wait) {
  std::string s;
  for (int c : cells) s += show(c, wait);
  return s;
}

// A point's place along a direction (u) from an origin and its distance off
// that line.
struct Along {
  double t, s;
};
Along along(double x, double h, double ox, double oh, double ux, double uh) {
  const double dx = x - ox, dh = h - oh;
  return {dx * ux + dh * uh, std::abs(dx * uh - dh * ux)};
}

// A starburst of n rays and radius r: spark colours, brightest inside.
int burst(double x, double h, double r, int rays, double turn) {
  const double d = std::hypot(x, h);
  if (d > r) return 0;
  const double a = std::atan2(h, x) + turn;
  const double ray = std::abs(std::sin(a * rays / 2));
  if (d < r * 0.35) return 15;
  if (ray > 0.75 || d < r * 0.55) return d < r * 0.7 ? 13 : 10;
  return 0;
}

// ---- the body ----

// The tracks, their links moved on by `phase` (0-3).
int track(double x, double h, int phase) {
  const double ax = std::abs(x);
  const double edge = ax <= 58 ? std::min(h - 1, 28 - h) : 13.5 - std::hypot(ax - 58, h - 14.5);
  if (edge < 0 || (ax > 58 && edge > 13.5) || h < 1 || h > 28) return 0;
  if (edge < 1.5) return 1;
  if (edge < 5) return static_cast<int>(std::floor((x + 72 + phase * 2) / 4)) % 2 ? 3 : 5;
  for (double wx : {-52.0, -26.0, 0.0, 26.0, 52.0}) {
    const double r = std::hypot(x - wx, h - 14);
    if (r > 9.5) continue;
    if (r > 7.5) return 6;
    if (r < 2.5) return 9;
    const double a = std::atan2(h - 14, x - wx) - phase * kPi / 8;
    return std::abs(std::sin(2 * a)) < 0.25 ? 8 : 4;
  }
  return 2;
}

// The hull and cab over the tracks: the sloped front plate with the
// cannon's port, the cab with its window, the exhaust, the drill's collar
// and the catapult's base on the roof.
int hull(double x, double h) {
  const double front = -66 + (h - 24) * 0.3;
  if (h >= 24 && h <= 100 && x >= front && x <= 66) {
    if (x < front + 1.5 || x > 64.5 || h < 25.5 || h > 98.5) return 1;
    if (x < front + 6 && h > 62 && h < 78) return 2;  // the cannon's port
    if (std::abs(h - 48) < 0.8 || std::abs(x - 20) < 0.8) return 3;
    if (std::fmod(x + 80, 16) < 2.5 && std::fmod(h, 16) < 2.5) return 12;  // rivets
    if (x < front + 10) return 12;
    return h > 90 ? 13 : h < 34 ? 8 : 10;
  }
  if (h > 100 && h <= 132 && x >= -12 && x <= 56) {
    if (x < -10.5 || x > 54.5 || h > 130.5) return 1;
    if (x > -7 && x < 13 && h > 110 && h < 124) return x < -5.5 || x > 11.5 || h < 111.5 || h > 122.5 ? 1 : 14;
    return h > 126 ? 12 : 9;
  }
  if (x >= 44 && x <= 52 && h > 132 && h <= 143) return h > 141 ? 1 : 3;
  if (x >= -22 && x <= 2 && h > 132 && h <= 137) return 4;
  const double collar = std::hypot(x + 40, h - 102);
  if (h >= 100 && collar < 14) return collar > 12.5 ? 1 : 5;
  return 0;
}

// ---- the drill and its arms ----

// The drill at its collar (-40, 106), pointing up-left, `open` 0 (shut) to
// 1 (out), its spiral turned on by `spin`.
int drill(double x, double h, double open, int spin) {
  const double ux = -0.64, uh = 0.77, length = 44 * open;
  const Along a = along(x, h, -40, 106, ux, uh);
  if (open > 0 && a.t >= 0 && a.t <= length) {
    const double radius = 12 * (1 - a.t / length);
    if (a.s <= radius) {
      if (a.s > radius - 1.2) return 1;
      return std::fmod(a.t + 3 * spin + a.s * 0.9, 8) < 4 ? 13 : 8;
    }
  }
  const double r = std::hypot(x + 40, h - 106);
  if (r < 14 && h > 96) {
    if (r > 12.5) return 1;
    return open > 0 ? (r < 9 ? 3 : 8) : (std::fmod(x + 64, 6) < 3 ? 4 : 7);
  }
  return 0;
}

// A ceiling arm of `length`: the drill bit's point at (-80, 144) from the
// arm, its shaft back down to the machine.
int ceilingArm(double x, double h, double length, int spin) {
  const double ux = -0.66, uh = 0.75;
  const Along bit = along(x, h, -80, 144, -ux, -uh);  // from the point back
  if (bit.t >= 0 && bit.t <= 26 && bit.s <= bit.t * 0.42) {
    if (bit.s > bit.t * 0.42 - 1.2) return 1;
    return std::fmod(bit.t + 3 * spin + bit.s, 7) < 3.5 ? 12 : 7;
  }
  if (bit.t > 26 && bit.t <= 26 + length) {
    const double half = bit.t < 26 + length / 2 ? 4.5 : 6;
    if (bit.s <= half) {
      if (bit.s > half - 1.2) return 1;
      if (std::fmod(bit.t, 24) < 1.5) return 3;
      return bit.s < 1.5 ? 10 : 6;
    }
  }
  return 0;
}

// A side arm: its drill fist at x -112 to -70 (h 8-32) from the arm, its
// shaft `length` back to the right.
int sideArm(double x, double h, double length, int spin) {
  if (x >= -112 && x < -86) {
    const double radius = 12 * (x + 112) / 26;
    const double s = std::abs(h - 20);
    if (s <= radius) return s > radius - 1.2 ? 1 : std::fmod(x + 112 + 3 * spin + s, 7) < 3.5 ? 12 : 7;
  }
  if (x >= -86 && x <= -70 && h >= 9 && h <= 31) return x < -84.5 || x > -71.5 || h < 10.5 || h > 29.5 ? 1 : 9;
  if (x > -70 && x <= -70 + length && h >= 14 && h <= 26) {
    if (h < 15.5 || h > 24.5) return 1;
    if (std::fmod(x + 70, 24) < 1.5) return 3;
    return h > 21 ? 10 : 6;
  }
  return 0;
}

// A hatch frame round a place the arms come out of, open or shut.
int hatch(double x, double h, double cx, double ch, double w, double hh, bool open) {
  const double dx = std::abs(x - cx), dh = std::abs(h - ch);
  if (dx > w || dh > hh) return 0;
  if (dx > w - 2 || dh > hh - 2) return 1;
  if (open) return dx > w - 4 || dh > hh - 4 ? 4 : 0;
  return std::fmod(h - ch + hh, 6) < 3 ? 5 : 8;
}

// ---- the blade, the car maker and the cars ----

// The dozer blade in front, lifted by `lift` pixels; `wreck` tilts and holes
// it.
int blade(double x, double h, double lift, bool wreck) {
  const double hb = h - lift - (wreck ? (x + 80) * 0.25 : 0);
  if (hb < 4 || hb > 80) return 0;
  const double t = (hb - 4) / 76;
  const double front = -92 + 8 * std::sin(kPi * t), back = front + 16;
  if (x < front || x > back) return 0;
  if (wreck && std::hypot(x - front - 5, hb - 50) < 4) return 0;
  if (wreck && std::hypot(x - front - 6, hb - 24) < 3) return 0;
  if (x < front + 1.2 || x > back - 1.2 || hb > 78.8) return 1;
  if (hb < 7) return 13;  // the cutting edge
  if (std::fmod(hb, 16) < 2) return 6;
  return x < front + 5 ? 13 : wreck ? 7 : 10;
}

// The maker's hatch under the blade, opened by `open` 0-1.
int makerHatch(double x, double h, double open) {
  if (x < -84 || x > -60 || h < 0 || h > 22) return 0;
  if (x < -82.5 || x > -61.5 || h > 20.5 || h < 1.5) return 1;
  if (h < 1.5 + 19 * open) return 2;
  return std::fmod(h, 5) < 2.5 ? 5 : 8;
}

// A missile car facing left: its tracks rolling by `phase`, a missile on top.
int missileCar(double x, double h, int phase) {
  if (h >= 0 && h <= 8 && std::abs(x) <= 15) {
    if (std::abs(x) > 13.8 || h > 7 || h < 1) return 1;
    return static_cast<int>(std::floor((x + 20 + phase * 2) / 3)) % 2 ? 3 : 6;
  }
  if (h > 8 && h <= 15 && std::abs(x + 1) <= 12) return std::abs(x + 1) > 10.8 || h > 13.8 ? 1 : 8;
  if (h > 15 && h <= 21 && x >= -17 && x <= 9) {
    if (h < 16 || h > 20 || x > 8) return 1;
    return x < -13 ? 15 : h > 18.5 ? 12 : 9;
  }
  return 0;
}

// ---- the cannon ----

// The barrel out of the front plate's port, its muzzle at `tip`; `flash`
// adds the blast at the muzzle.
int cannon(double x, double h, double tip, bool flash) {
  if (flash) {
    if (const int b = burst(x + 88, h - 70, 9, 6, 0.3)) return b;
  }
  if (x >= tip && x <= -52 && std::abs(h - 70) <= 4) {
    if (std::abs(h - 70) > 3 || x < tip + 1) return 1;
    return h > 71 ? 11 : 7;
  }
  if (x > -56 && x <= -50 && std::abs(h - 70) <= 7) return std::abs(h - 70) > 6 ? 1 : 4;
  return 0;
}

int ball(double x, double h, double r, int core) {
  const double d = std::hypot(x, h);
  if (d > r) return 0;
  return d < r * 0.5 ? core : d > r - 1 ? core - 6 : core - 3;
}

// ---- the catapult ----

// The catapult's arm from its pivot (-10, 136) on the roof at `angle`
// degrees, the bucket at its end (at 157 degrees over (-48, 152), where the
// rock leaves it).
int catapult(double x, double h, double angle) {
  const double a = angle * kPi / 180, ux = std::cos(a), uh = std::sin(a);
  const Along p = along(x, h, -10, 136, ux, uh);
  const double bx = -10 + 41 * ux, bh = 136 + 41 * uh;
  const double cup = std::hypot(x - bx, h - bh);
  if (cup <= 8) return cup > 6.8 ? 1 : h > bh + 1 ? 0 : 9;
  if (p.t >= -4 && p.t <= 35 && p.s <= 2.5) return p.s > 1.5 ? 1 : 12;
  if (std::hypot(x + 10, h - 136) <= 5) return 6;
  return 0;
}

// ---- the rocks and the stalactites ----

// A boulder 32 wide and 16 high on its foot, turned by `turn`; `squash`
// flattens it as it lands.
int rock(double x, double h, double turn, double squash) {
  const double cx = x, ch = (h - 8) * (1 + squash);
  const double a = std::atan2(ch, cx) + turn;
  const double r = std::hypot(cx / 16, ch / 8);
  const double bumps = 1 - 0.08 * std::sin(5 * a) - 0.05 * std::cos(3 * a);
  if (r > bumps) return 0;
  if (r > bumps - 0.12) return 1;
  const double light = std::sin(a) * 0.5 + 0.5;
  return 4 + static_cast<int>(light * 8) - (std::fmod(std::abs(cx + ch * 2), 9) < 1.5 ? 2 : 0);
}

// A stalactite `height` high, its point at the foot.
int stalactite(double x, double h, double height, double halfWidth, bool twin) {
  if (h < 0 || h > height) return 0;
  const double w = halfWidth * h / height;
  const double ax = twin ? std::abs(std::abs(x) - halfWidth * 0.45) * 1.8 : std::abs(x);
  if (ax > w) return 0;
  if (ax > w - 1.2 || h > height - 1.5) return 1;
  return x < 0 ? 10 : std::fmod(h, 7) < 1.5 ? 4 : 7;
}

}  // namespace

DrawnBank makeMachineBank() {
  DrawnBank bank = emptyBank();
  std::vector<std::string>& a = bank.animations;
  a.assign(126, "");

  // The body: the hull over the tracks in four phases, moving by variable 0
  // (whole pixels a step, the machine faces left).
  const mkdisc::CompositionPart hullPart = drawnPart(bank, 10, 9, 80, 144, hull);
  std::vector<int> body;
  for (int phase = 0; phase < 4; ++phase) {
    const size_t n = bank.cells.size();
    setCell(bank, n,
            {hullPart, drawnPart(bank, 10, 2, 80, 32, [phase](double x, double h) { return track(x, h, phase); })});
    body.push_back(static_cast<int>(n));
  }
  // Steps that move: each shows the tracks' next phase (backwards when the
  // machine backs off) and writes its move into variable 0.
  const auto moves = [&](const std::vector<int>& steps, int wait) {
    std::string s = "hitbox 0 ";
    for (size_t i = 0; i < steps.size(); ++i) {
      const int k = steps[i] >= 0 ? static_cast<int>(i % 4) : 3 - static_cast<int>(i % 4);
      s += "set8 0 " + std::to_string(steps[i]) + " " + show(body[static_cast<size_t>(k)], wait);
    }
    return s + "end";
  };
  a[1] = "hitbox 0 " + loop(show(body[0], 8) + show(body[0], 8, 0, 1));
  a[2] = moves({1, 1, 0, 0, 0, 0, 0, 0}, 4);
  a[3] = moves({-4, -4, -4, -4, -4, -4, -4, -4}, 2);
  a[4] = moves({-2, -2, -1, -1, 0, 0}, 3);
  // The retreat's loop takes it back as far as the ram's took it on.
  a[6] = moves({4, 4, 4, 4, 4, 4, 4, 4}, 2);
  a[7] = moves({2, 1, 1, 0, 0, 0}, 3);
  a[120] = loop(show(body[0], 2, 2, 0) + show(body[1], 2, -2, 1) + show(body[2], 2, 1, -1));

  // The drill: spinning out, half shut and shut; the arm sequences' steps.
  std::vector<int> spin;
  for (int k = 0; k < 3; ++k)
    spin.push_back(drawn(bank, 6, 6, 100, 166, [k](double x, double h) { return drill(x, h, 1, k); }));
  const int half = drawn(bank, 6, 6, 100, 166, [](double x, double h) { return drill(x, h, 0.5, 0); });
  const int shut = drawn(bank, 6, 6, 100, 166, [](double x, double h) { return drill(x, h, 0, 0); });
  const std::string spinning = loop(run(spin, 3));
  for (int n = 9; n <= 47; ++n) a[static_cast<size_t>(n)] = spinning;
  a[39] = show(spin[0], 8) + show(half, 8) + show(shut, 12) + "end";
  a[40] = show(shut, 6) + show(half, 6) + spinning;
  const std::string fast = run(spin, 2) + run(spin, 2);
  for (int n : {68, 63, 49}) a[static_cast<size_t>(n)] = run(spin, 4) + "end";
  for (int n : {70, 64, 51}) a[static_cast<size_t>(n)] = fast + "end";
  // The arms out: a spark as they leave (the ceiling arm's 97, the side
  // arms' 96), the drilling noise while the ceiling arm presses.
  a[71] = "call 97 " + fast + fast + fast + fast + "end";
  a[65] = a[52] = "call 96 " + fast + fast + fast + fast + "end";
  a[73] = "sound 174 " + fast + fast + "end";
  for (int n : {74, 66, 54}) a[static_cast<size_t>(n)] = run(spin, 4) + "end";

  // The ceiling arm by reach (77-79), its cover, the bit's impact.
  const double reach[3] = {56, 92, 128};
  for (int i = 0; i < 3; ++i) {
    const double length = reach[i];
    std::vector<int> arm;
    for (int k = 0; k < 2; ++k)
      arm.push_back(
          drawn(bank, 8, 9, 100, 160, [length, k](double x, double h) { return ceilingArm(x, h, length, k); }));
    a[static_cast<size_t>(77 + i)] = run(arm, 3) + "end";
  }
  const int ceilingCover =
      drawn(bank, 3, 3, 64, 130, [](double x, double h) { return hatch(x, h, -40, 106, 15, 9, true); });
  a[72] = show(ceilingCover, 8) + "end";
  std::vector<int> impact;
  for (double r : {8.0, 14.0, 18.0})
    impact.push_back(drawn(bank, 3, 3, 24, 24, [r](double x, double h) { return burst(x, h, r, 8, r * 0.1); }));
  a[84] = run({impact[0], impact[1]}, 3) + "end";
  a[85] = run({impact[2], impact[1]}, 3) + "end";
  a[86] = run({impact[1], impact[0]}, 4) + "end";

  // The side arms by reach (57-61) and their cover; the sparks.
  for (int j = 0; j < 5; ++j) {
    std::vector<int> arm;
    for (int k = 0; k < 2; ++k)
      arm.push_back(
          drawn(bank, 11, 3, 116, 40, [j, k](double x, double h) { return sideArm(x, h, 22 + 24.0 * j, k); }));
    a[static_cast<size_t>(57 + j)] = run(arm, 3) + "end";
  }
  const int sideCover = drawn(bank, 2, 3, 72, 40, [](double x, double h) { return hatch(x, h, -63, 20, 6, 14, true); });
  a[53] = show(sideCover, 8) + "end";
  const int sideSpark = drawn(bank, 2, 2, 80, 36, [](double x, double h) { return burst(x + 64, h - 20, 12, 6, 0); });
  const int sideSpark2 = drawn(bank, 2, 2, 80, 36, [](double x, double h) { return burst(x + 64, h - 20, 8, 6, 0.5); });
  a[81] = run({sideSpark, sideSpark2}, 3) + "end";
  const int topSpark = drawn(bank, 2, 2, 56, 122, [](double x, double h) { return burst(x + 40, h - 106, 12, 6, 0); });
  const int topSpark2 =
      drawn(bank, 2, 2, 56, 122, [](double x, double h) { return burst(x + 40, h - 106, 8, 6, 0.5); });
  a[82] = run({topSpark, topSpark2}, 3) + "end";

  // The blade: down, lifting for the cars and down again, wrecked.
  std::vector<int> lifted;
  for (double lift : {0.0, 8.0, 16.0, 24.0})
    lifted.push_back(drawn(bank, 3, 7, 96, 112, [lift](double x, double h) { return blade(x, h, lift, false); }));
  std::vector<int> wreck;
  for (double lift : {0.0, 3.0})
    wreck.push_back(drawn(bank, 3, 7, 96, 112, [lift](double x, double h) { return blade(x, h, lift, true); }));
  for (int n = 17; n <= 23; ++n) a[static_cast<size_t>(n)] = show(lifted[0], 16) + "end";
  a[18] = run({lifted[0], lifted[1]}, 4) + "end";
  a[19] = loop(show(lifted[1], 4) + show(lifted[0], 4));
  a[24] = run({lifted[0], lifted[1], lifted[2], lifted[3]}, 6) + "end";
  a[25] = loop(show(lifted[3], 8));
  a[26] = run({lifted[3], lifted[2], lifted[1], lifted[0]}, 6) + "end";
  a[118] = loop(show(wreck[0], 3) + show(wreck[1], 3, 1, 0));
  // The maker's hatch opens, a car leaves it, it shuts.
  std::vector<int> hatchOpen;
  for (double open : {0.0, 0.5, 1.0})
    hatchOpen.push_back(drawn(bank, 2, 2, 88, 28, [open](double x, double h) { return makerHatch(x, h, open); }));
  a[28] = run(hatchOpen, 4) + "call 94 " + show(hatchOpen[2], 16) + run({hatchOpen[1], hatchOpen[0]}, 4) + "end";
  std::vector<int> car;
  for (int phase = 0; phase < 3; ++phase)
    car.push_back(drawn(bank, 3, 2, 24, 28, [phase](double x, double h) { return missileCar(x, h, phase); }));
  a[29] = "hitbox 1 " + loop(run(car, 3));

  // The cannon out of its port, firing (a shell an animation), back in.
  std::vector<int> barrel;
  for (double tip : {-58.0, -68.0, -80.0, -74.0})
    barrel.push_back(drawn(bank, 3, 2, 96, 86, [tip](double x, double h) { return cannon(x, h, tip, false); }));
  const int fire = drawn(bank, 3, 2, 96, 86, [](double x, double h) { return cannon(x, h, -74, true); });
  a[31] = run({barrel[0], barrel[1], barrel[2]}, 6) + "end";
  a[32] = loop(show(barrel[2], 8));
  a[33] = "call 95 " + show(fire, 4) + show(barrel[3], 8) + show(barrel[2], 8) + "end";
  a[34] = run({barrel[2], barrel[1], barrel[0]}, 6) + "end";
  const int shell = drawn(bank, 1, 1, 8, 8, [](double x, double h) { return ball(x, h, 5, 15); });
  const int shell2 = drawn(bank, 1, 1, 8, 8, [](double x, double h) { return ball(x, h, 4.5, 14); });
  a[36] = loop(show(shell, 2) + show(shell2, 2));
  const double trail[5] = {4, 3.5, 3, 2.5, 2};
  const int trailAnim[5] = {37, 122, 123, 124, 125};
  for (int k = 0; k < 5; ++k) {
    const double r = trail[k];
    const int c = drawn(bank, 1, 1, 8, 8, [r, k](double x, double h) { return ball(x, h, r, 13 - k); });
    a[static_cast<size_t>(trailAnim[k])] = loop(show(c, 4));
  }

  // The catapult at rest, wound, throwing (the dust and the rock leave the
  // bucket at (-48, 152)), and its dust.
  std::vector<int> arm;
  for (double angle : {12.0, 0.0, 90.0, 157.0})
    arm.push_back(drawn(bank, 7, 4, 64, 180, [angle](double x, double h) { return catapult(x, h, angle); }));
  a[93] = loop(show(arm[0], 8));
  a[94] = loop(show(arm[1], 6) + show(arm[0], 6));
  a[95] = show(arm[1], 4) + show(arm[2], 3) + "call 98 call 99 " + show(arm[3], 8) + show(arm[2], 6) + show(arm[0], 6) +
          "end";
  std::vector<int> dust;
  for (double r : {6.0, 10.0, 14.0})
    dust.push_back(drawn(bank, 3, 3, 72, 176, [r](double x, double h) {
      const double dx = x + 48, dh = h - 152, d = std::hypot(dx, dh);
      if (d > r || (static_cast<int>(dx + dh + 64) % 3 == 0 && d > r * 0.6)) return 0;
      return d > r - 1.5 ? 3 : d < r * 0.4 ? 9 : 6;
    }));
  a[97] = run(dust, 4) + "end";

  // The rock tumbling, landing, lying (its damage box once down).
  const int rock0 = drawn(bank, 2, 2, 16, 24, [](double x, double h) { return rock(x, h, 0, 0); });
  const int rock1 = drawn(bank, 2, 2, 16, 24, [](double x, double h) { return rock(x, h, kPi * 0.7, 0); });
  const int rockDown = drawn(bank, 2, 2, 16, 24, [](double x, double h) { return rock(x, h, 0, 0.3); });
  a[99] = loop(show(rock0, 3) + show(rock1, 3));
  a[100] = "hitbox 2 " + show(rockDown, 6) + "end";
  a[101] = "hitbox 2 " + loop(show(rock0, 16));
  // The stalactites by kind.
  const double heights[4] = {48, 32, 40, 48}, widths[4] = {8, 6, 7, 8};
  for (int k = 0; k < 4; ++k) {
    const double h0 = heights[k], w0 = widths[k];
    const bool twin = k == 3;
    const int c =
        drawn(bank, 1, 4, 8, 56, [h0, w0, twin](double x, double h) { return stalactite(x, h, h0, w0, twin); });
    a[static_cast<size_t>(88 + k)] = loop(show(c, 8));
  }

  for (std::string& s : a)
    if (s.empty()) s = show(body[0], 16) + "end";
  // The body's damage box, the car's and the landed rock's: on side 2, which
  // the players' shots strike and the machine's own attacks do not.
  bank.hitDefs = {"2 4 0 0 -56 8 112 112", "2 4 0 0 -14 0 28 18", "2 4 0 0 -16 0 32 16"};
  // The pebbles the ceiling arm shakes down (2610, on bank 24).
  bank.palettes = {ramp(5, 2610 - 2560, 152, 128, 96)};
  return bank;
}

std::vector<RuntimePalette> machinePalettes() {
  struct Row {
    int number, r, g, b;
  };
  static const Row kRows[] = {
      {4608, 150, 158, 120},  // the body
      {4609, 128, 136, 150},  // its parts
      {4610, 112, 120, 112},  // (spare)
      {4611, 255, 248, 224},  // the hit flash
      {4612, 96, 104, 112},   // the cannon
      {4613, 255, 160, 64},   // its shells
      {4614, 168, 144, 96},   // the car maker and the cars
      {4615, 255, 224, 96},   // sparks and the bit's impact
      {4616, 144, 112, 80},   // rocks and stalactites
      {4617, 255, 240, 208},  // the rock's flash
      {4618, 184, 168, 140},  // the catapult's dust
      {4619, 208, 152, 96},   // a rock's blast
      {4620, 176, 160, 128},  // a rock's splash
      {4621, 255, 240, 200},  // the car's flash
      {4622, 176, 152, 120},  // the stalactites' light
      {4623, 120, 152, 176},  // the arms' steel
  };
  std::vector<RuntimePalette> out;
  for (const Row& r : kRows) out.push_back({r.number, paletteColours(rampRgb(r.r, r.g, r.b))});
  return out;
}

}  // namespace demodisc
