// The demo disc's art for the tank, the jet and their gun.
#include "tools/demodisc/vehicle_art.h"

#include <algorithm>
#include <cmath>

#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

std::string cell(int n) { return std::string("cell 4 ").append(std::to_string(n)).append(" 0 0"); }
std::string run(const std::vector<int>& cells, int wait) {
  std::string s;
  for (int c : cells) s.append(cell(c)).append(" wait ").append(std::to_string(wait)).append(" ");
  return s;
}
std::string pick(int variable, const std::vector<int>& cells) {
  std::string s =
      std::string("pick ").append(std::to_string(variable)).append(" ").append(std::to_string(cells.size()));
  for (int c : cells) s.append(" ").append(cell(c));
  return s;
}
// Gaps of a bank's animation list are rows without an animation.
void fillGaps(DrawnBank& bank) {
  for (std::string& a : bank.animations)
    if (a.empty()) a = "null";
}
void setAnim(DrawnBank& bank, int n, const std::string& script) {
  if (bank.animations.size() <= static_cast<size_t>(n)) bank.animations.resize(static_cast<size_t>(n) + 1);
  bank.animations[static_cast<size_t>(n)] = script;
}

bool inPolygon(double x, double y, const std::vector<std::pair<double, double>>& p) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const auto [xi, yi] = p[i];
    const auto [xj, yj] = p[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Outlines what a painter fills: index 1 round every filled texel.
Sheet outlined(int columns, int rows, const std::function<int(double x, double y)>& paint) {
  Sheet fill(columns, rows), out(columns, rows);
  fill.paint(paint);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      if (const int i = fill.at(x, y)) {
        out.put(x, y, i);
        continue;
      }
      for (int d = 0; d < 4; ++d)
        if (fill.at(x + (d == 0) - (d == 1), y + (d == 2) - (d == 3))) out.put(x, y, 1);
    }
  return out;
}

// ---- bank 71: the tank ----

struct TankLook {
  bool crouched = false;
  int tread = 0;        // 0 or 1: the wheels' spokes and the track's teeth
  bool recoil = false;  // the barrel pulled back, a flash at the muzzle
  double hatch = 0;     // 0 shut, 1 wide open
  double lift = 0;      // the hull raised over its tracks (jumping)
};

// A tank 56 pixels long on a 64 x 48 sheet, its tracks' foot at (32, 46):
// tracks and five road wheels, a sloped hull, a dome turret with its hatch
// and the cannon toward +x.
Sheet tankSheet(const TankLook& l) {
  const double drop = l.crouched ? 5 : 0, up = l.lift;
  const double spin = l.tread * kPi / 6;
  return outlined(4, 3, [&](double x, double y) {
    // Tracks and wheels.
    if (y >= 36 && y <= 45 && x >= 6 && x <= 58) {
      const double ends = std::min(x - 6, 58 - x);
      if (ends < 3 && (y < 36 + (3 - ends) || y > 45 - (3 - ends))) return 0;
      for (double wx : {12.0, 22.0, 32.0, 42.0, 52.0}) {
        const double dx = x - wx, dy = y - 41, r = std::hypot(dx, dy);
        if (r <= 4.2) {
          if (r < 1.2) return 10;
          const double a = std::atan2(dy, dx) - spin;
          return std::fmod(std::abs(a) + 10 * kPi, kPi / 3) < 0.35 ? 4 : 7;
        }
      }
      if (y < 37.5) return (static_cast<int>(x / 3) + l.tread) % 2 ? 5 : 3;
      return 3;
    }
    // The hull.
    const double top = 26 + drop - up, bottom = 36 - up * 0.5;
    if (inPolygon(x, y, {{8, bottom}, {57, bottom}, {59, top + 4}, {54, top}, {14, top}, {9, top + 3}})) {
      if (y < top + 2) return 12;
      return y > bottom - 3 ? 6 : 8;
    }
    // The turret, the hatch, the cannon.
    const double tx = 30, ty = 22 + drop - up;
    const double ex = (x - tx) / 11, ey = (y - ty) / 6;
    if (ex * ex + ey * ey <= 1 && y <= ty + 4) return ey < -0.4 ? 13 : ex > 0.3 ? 9 : 11;
    const double open = l.hatch * kPi / 2;
    for (double u = 0; u <= 7; u += 0.5) {
      const double hx = 25 + u * std::cos(open), hy = ty - 6 - u * std::sin(open);
      if (std::abs(x - hx) < 0.8 && std::abs(y - hy) < 1.1) return 14;
    }
    const double b0 = l.recoil ? 36 : 40, b1 = l.recoil ? 57 : 62;
    if (x >= b0 && x <= b1 && y >= ty - 3 && y <= ty) return x > b1 - 2 ? 15 : 10;
    if (l.recoil && x > b1 && x < b1 + 5 && std::abs(y - (ty - 1.5)) < (b1 + 5 - x) * 0.6) return 15;
    return 0;
  });
}

DrawnBank tankBank() {
  DrawnBank bank = emptyBank();
  auto add = [&](const TankLook& l) { return addCell(bank, tankSheet(l), -32, -46); };
  const int stand[2] = {add({false, 0}), add({false, 1})};
  const int crouch[2] = {add({true, 0}), add({true, 1})};
  const int open = add({false, 0, false, 1}), half = add({false, 0, false, 0.5});
  const int crouchOpen = add({true, 0, false, 1});
  const int recoil = add({false, 0, true}), jump = add({false, 0, false, 0, 3});
  bank.animations.assign(150, "");
  // Mount records: 0 standing, 1 crouched, 2 the recoil, 3 in the air.
  const std::string standing = "call 19 0 0 set8 1 0 ", crouching = "call 19 0 1 set8 1 7 ";
  setAnim(bank, 3, "call 19 0 0 " + cell(open) + " hold");
  setAnim(bank, 4, run({open, half, stand[0]}, 3) + "end");
  setAnim(bank, 5, run({stand[0], half, open}, 3) + "end");
  setAnim(bank, 10, standing + "set8 1 3 " + run({crouch[0]}, 3) + "set8 1 0 " + run({stand[0]}, 3) + "end");
  setAnim(bank, 42, "call 19 0 1 set8 1 5 " + run({stand[0]}, 3) + "set8 1 7 " + run({crouch[0]}, 3) + "end");
  setAnim(bank, 75, standing + "loop 0 " + run({stand[0]}, 30) + "next");
  setAnim(bank, 80, crouching + "loop 0 " + run({crouch[0]}, 30) + "next");
  // Driving: start and go on, toward the facing and backwards; crouched.
  for (int a : {86, 87, 88, 89}) setAnim(bank, a, "call 20 0 0 loop 0 " + run({stand[0], stand[1]}, 3) + "next");
  for (int a : {94, 95, 96, 97})
    setAnim(bank, a, "call 21 0 1 set8 1 7 loop 0 " + run({crouch[0], crouch[1]}, 3) + "next");
  setAnim(bank, 90, "loop 0 " + run({stand[0], stand[1]}, 1) + "next");
  for (int a : {102, 103}) setAnim(bank, a, run({stand[1], stand[0]}, 4) + "end");
  for (int a : {104, 105}) setAnim(bank, a, run({crouch[1], crouch[0]}, 4) + "end");
  // The jump takes off on its third frame; the landing settles.
  setAnim(bank, 110, "call 19 0 3 " + run({crouch[0]}, 4) + "call 17 call 18 " + run({jump}, 80) + "end");
  setAnim(bank, 112, run({crouch[0], stand[0]}, 4) + "end");
  setAnim(bank, 118, "call 19 0 2 set8 0 255 " + run({recoil}, 6) + "set8 0 0 " + run({stand[0]}, 6) + "end");
  for (int a : {133, 134}) setAnim(bank, a, "loop 0 " + run({jump, stand[0]}, 4) + "next");
  for (int a : {136, 139, 142, 144, 146}) setAnim(bank, a, run({crouch[0], stand[0], crouch[0], stand[0]}, 4) + "end");
  setAnim(bank, 0, cell(stand[0]) + " hold");
  setAnim(bank, 1, cell(crouchOpen) + " hold");
  fillGaps(bank);
  // The looks' normal drawing (515 olive, 2170 steel), the hit flash (979,
  // 2173) and the burning's base (925) with its flames (918-922, 924, 926).
  bank.palettes = {ramp(1, 515 - 512, 120, 136, 72),  ramp(4, 2170 - 2048, 112, 124, 140),
                   ramp(1, 979 - 512, 255, 248, 232), ramp(4, 2173 - 2048, 255, 248, 232),
                   ramp(1, 925 - 512, 136, 72, 48),   ramp(1, 924 - 512, 112, 64, 48),
                   ramp(1, 926 - 512, 176, 80, 40)};
  int k = 0;
  for (int p = 918; p <= 922; ++p, ++k) bank.palettes.push_back(ramp(1, p - 512, 255, 96 + 32 * k, 32));
  return bank;
}

// A four-pointed glint `size` pixels across its arms, on a 16 x 16 sheet.
Sheet sparkSheet(double size) {
  return outlined(1, 1, [=](double x, double y) {
    const double dx = x - 8, dy = y - 8, r = std::hypot(dx, dy);
    const double star = std::abs(std::cos(2 * std::atan2(dy, dx))) * size;
    return r < 1.5 ? 15 : r < star ? 13 : 0;
  });
}

// ---- bank 72: the jet ----

struct JetLook {
  int column = 2, row = 2;  // the tilt sprites: leaning by column, lifting by row
  double canopy = 0;        // 0 shut, 1 open
  bool canopyOnly = false;  // the thrown cover alone
};

// A jet 52 pixels long on a 64 x 48 sheet, its skids' foot at (32, 46):
// fuselage with a pointed nose toward +x, the bubble canopy, the tail fin,
// a wing with its lift pod and the skids.
Sheet jetSheet(const JetLook& l) {
  const double turn = (l.column - 2) * 6 * kPi / 180, lift = (2 - l.row) * 1.0;
  return outlined(4, 3, [&](double sx, double sy) {
    // Into the jet's own frame: leaning about its middle.
    const double cx = 32, cy = 28;
    const double x = cx + (sx - cx) * std::cos(turn) + (sy - cy) * std::sin(turn);
    const double y = cy - (sx - cx) * std::sin(turn) + (sy - cy) * std::cos(turn) + lift;
    const double open = l.canopy * 1.1;
    // The canopy: a clear bubble over the cockpit (its frame and a glint
    // drawn, the pilot seen through it), hinged at its back.
    const double hx = 29, hy = 21;
    const double qx = hx + (x - hx) * std::cos(open) - (y - hy) * std::sin(open);
    const double qy = hy + (x - hx) * std::sin(open) + (y - hy) * std::cos(open);
    const double bx = (qx - 38) / 9, by = (qy - 17) / 7, r2 = bx * bx + by * by;
    if (r2 <= 1 && qy <= 21) {
      if (r2 >= 0.62 || qy >= 20) return 13;
      if (r2 >= 0.3 && r2 <= 0.45 && bx < -0.1 && by < -0.3) return 15;
      if (l.canopyOnly) return 0;
    }
    if (l.canopyOnly) return 0;
    // The fuselage and the nose.
    const double fx = (x - 32) / 24, fy = (y - 26) / 6;
    if (fx * fx + fy * fy <= 1 || (x > 50 && x < 60 && std::abs(y - 26) < (60 - x) * 0.45)) {
      if (y < 23) return 11;
      return y > 29 ? 6 : 8;
    }
    // The exhaust nozzle, the tail fin, the wing and its pod, the skids.
    if (x >= 6 && x <= 10 && std::abs(y - 26.5) <= 2.5) return x < 8 ? 3 : 4;
    if (inPolygon(x, y, {{8, 24}, {11, 10}, {16, 10}, {19, 24}})) return x < 11 ? 7 : 9;
    if (y >= 27 && y <= 30 && x >= 18 && x <= 42) return 5;
    const double px = (x - 28) / 6, py = (y - 33) / 4;
    if (px * px + py * py <= 1) return py > 0.4 ? 3 : 7;
    if (y >= 36 && y <= 38 && x >= 26 && x <= 30) return 4;
    const bool strut = (x >= 20 && x <= 22) || (x >= 42 && x <= 44);
    if ((y >= 43 && y <= 45 && x >= 14 && x <= 50) || (strut && y > 31 && y < 43)) return 4;
    return 0;
  });
}

DrawnBank jetBank() {
  DrawnBank bank = emptyBank();
  std::vector<int> sprites;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) sprites.push_back(addCell(bank, jetSheet({column, row}), -32, -46));
  const int parked = addCell(bank, jetSheet({2, 2, 1}), -32, -46);
  const int ajar = addCell(bank, jetSheet({2, 2, 0.5}), -32, -46);
  // The thrown cover and the hatch's glint stand at the anchor, the level
  // sprite's (38, 20) of the sheet.
  std::vector<int> cover, glint;
  for (int k = 0; k < 4; ++k) {
    JetLook c{2, 2, 0.3 * k, true};
    cover.push_back(addCell(bank, jetSheet(c), -38, -20));
  }
  for (double size : {3.0, 7.0, 5.0}) glint.push_back(addCell(bank, sparkSheet(size), -4, -14));
  bank.animations.assign(25, "");
  // The tilt sprite is variable 0; the anchor follows it (row 31).
  const std::string flight = "loop 0 call 31 0 0 " + pick(0, sprites) + " wait 4 next";
  setAnim(bank, 9, "call 30 0 12 " + cell(parked) + " hold");
  // The hatch shuts as the hatch variable (1) counts down to 0.
  setAnim(bank, 2,
          "call 30 0 12 call 32 set8 1 4 " + run({parked}, 2) + "set8 1 2 " + run({ajar}, 2) + "set8 1 0 " +
              run({sprites[12]}, 2) + "end");
  for (int a : {10, 17, 18, 19, 20}) setAnim(bank, a, flight);
  setAnim(bank, 23, run(glint, 3) + "end");
  setAnim(bank, 24, "loop 0 " + run(cover, 2) + "next");
  setAnim(bank, 0, cell(sprites[12]) + " hold");
  fillGaps(bank);
  // The jet flies in the constant bank's green ramp (13); parked and when
  // hit it shows in a paler green (206); its palette scripts keep the
  // constant ramps (16-22) but for 205.
  bank.palettes = {ramp(0, 206, 168, 232, 144), ramp(0, 205, 255, 176, 64)};
  return bank;
}

// ---- bank 4: the gun ----

// The turning gun: a barrel 14 pixels long from its pivot at `angle`
// degrees (0 toward +x, counter-clockwise) on a 32 x 32 sheet.
Sheet gunSheet(double angle, double length = 14) {
  const double a = angle * kPi / 180, c = std::cos(a), s = -std::sin(a);
  return outlined(2, 2, [=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    if (std::hypot(dx, dy) < 3.5) return 8;
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    if (u > 0 && u < length && std::abs(v) < 1.6) return u > length - 2 ? 14 : std::abs(v) < 0.6 ? 12 : 10;
    return 0;
  });
}

DrawnBank gunBank() {
  DrawnBank bank = emptyBank();
  std::vector<int> directions;
  for (int d = 0; d < 32; ++d) directions.push_back(addCell(bank, gunSheet(d * 360.0 / 32), -16, -16));
  std::vector<int> tumble;
  for (int k = 0; k < 4; ++k) tumble.push_back(addCell(bank, gunSheet(k * 90 + 20, 10), -16, -16));
  std::vector<int> spark;
  for (double s : {3.0, 6.0, 4.0}) spark.push_back(addCell(bank, sparkSheet(s), -8, -8));
  bank.animations.assign(10, "");
  // The direction frame is variable 0.
  setAnim(bank, 2, "loop 0 " + pick(0, directions) + " wait 2 next");
  setAnim(bank, 6, "loop 0 " + run(tumble, 3) + "next");
  setAnim(bank, 7, "loop 0 " + run({tumble[0], tumble[2]}, 3) + "next");
  setAnim(bank, 8, run(spark, 2) + "end");
  setAnim(bank, 0, cell(directions[0]) + " hold");
  fillGaps(bank);
  // The flash's second palettes of the normal and the heavy look.
  bank.palettes = {ramp(4, 2194 - 2048, 255, 240, 200), ramp(4, 2171 - 2048, 96, 104, 120),
                   ramp(4, 2174 - 2048, 255, 232, 208)};
  return bank;
}

// ---- the shared banks' pieces ----

// A puff of smoke or dust `r` pixels round, lumpy by `seed`.
Sheet puffSheet(double r, uint32_t seed, int light) {
  return outlined(2, 2, [=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double a = std::atan2(dy, dx);
    const double edge = r * (0.85 + 0.15 * std::sin(3 * a + seed));
    const double d = std::hypot(dx, dy);
    if (d > edge) return 0;
    return d < edge * 0.5 && dy < 0 ? light : light - 3;
  });
}

Sheet flameSheet(double length, double lean) {
  return outlined(1, 2, [=](double x, double y) {
    const double cx = 8 + lean * (y / 32), w = 4 * (1 - y / length);
    if (y > length || std::abs(x - cx) > w) return 0;
    return std::abs(x - cx) < w * 0.45 ? 15 : 12;
  });
}

Sheet shellSheet(double angle) {
  const double a = angle * kPi / 180, c = std::cos(a), s = -std::sin(a);
  return outlined(1, 1, [=](double x, double y) {
    const double dx = x - 8, dy = y - 8, u = dx * c + dy * s, v = -dx * s + dy * c;
    const double half = u > 2 ? 2.2 * (5 - u) / 3 : 2.2;
    if (u < -5 || u > 5 || std::abs(v) > half) return 0;
    return u > 2 ? 14 : v < 0 ? 11 : 9;
  });
}

Sheet missileSheet(int flicker) {
  return outlined(2, 1, [=](double x, double y) {
    const double v = y - 8;
    if (x >= 8 && x <= 26 && std::abs(v) <= 1.8) return x > 23 ? 14 : v < 0 ? 11 : 8;
    if (x >= 8 && x <= 12 && std::abs(v) <= 3.5) return 6;
    if (x < 8 && x > 1 + 2 * flicker && std::abs(v) < (x - 1) * 0.3) return 15;
    return 0;
  });
}

// An arm throwing, `swing` 0-1 of the way: upper arm and forearm from the
// shoulder at (12, 14) of a 32 x 32 sheet.
Sheet armSheet(double swing) {
  const double a = (200 - 150 * swing) * kPi / 180, b = a - 0.6;
  return outlined(2, 2, [=](double x, double y) {
    const double ex = 12 + 8 * std::cos(a), ey = 14 - 8 * std::sin(a);
    const double hx = ex + 7 * std::cos(b), hy = ey - 7 * std::sin(b);
    auto near = [&](double x0, double y0, double x1, double y1, double w) {
      const double dx = x1 - x0, dy = y1 - y0,
                   t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      return std::hypot(x - x0 - t * dx, y - y0 - t * dy) < w;
    };
    if (std::hypot(x - hx, y - hy) < 2.2) return 10;
    if (near(ex, ey, hx, hy, 1.8)) return 9;
    if (near(12, 14, ex, ey, 2.2)) return 6;
    return 0;
  });
}

}  // namespace

std::map<int, DrawnBank> makeVehicleBanks() {
  std::map<int, DrawnBank> banks;
  banks[kTankBank] = tankBank();
  banks[kJetBank] = jetBank();
  banks[kGunBank] = gunBank();
  return banks;
}

void addVehicleAnimations(std::map<int, DrawnBank>& drawn) {
  // Bank 1: the pilot's hand throwing, one animation a character.
  DrawnBank& effects = drawn[1];
  std::vector<int> arm;
  for (double t : {0.0, 0.4, 0.8, 1.0}) arm.push_back(addCell(effects, armSheet(t), -12, -14));
  for (int a : {13, 14, 15, 16, 39, 40}) setAnim(effects, a, run(arm, 4) + "end");
  fillGaps(effects);

  // Bank 22: the cannon's shell by its direction (variable 7), the missile
  // arming and speeding up (variables 5 and 3, the smoke's height in 2).
  DrawnBank& weapons = drawn[22];
  std::vector<int> shells;
  for (int d = 0; d < 32; ++d) shells.push_back(addCell(weapons, shellSheet(d * 360.0 / 32), -8, -8));
  setAnim(weapons, 23, "loop 0 " + pick(7, shells) + " wait 2 next");
  const int m0 = addCell(weapons, missileSheet(0), -16, -8), m1 = addCell(weapons, missileSheet(1), -16, -8);
  setAnim(weapons, 88,
          "set32 2 4 set32 3 0x20000 set32 4 -0x8000 " + run({m0}, 6) + "set32 3 0x60000 set32 4 0 " + run({m1}, 6) +
              "set8 5 1 set32 3 0xA0000 loop 0 " + run({m0, m1}, 2) + "next");
  fillGaps(weapons);

  // Bank 23: the tank's and the jet's wreck go up in the big fireball, the
  // shell bursts in the small one.
  DrawnBank& blasts = drawn[23];
  setAnim(blasts, 22, blasts.animations[20]);
  setAnim(blasts, 11, blasts.animations[41]);

  // Bank 24: the cannon's flash at the muzzle (its offset in variable 0,
  // shrunk by pose, row 22) and in the air; the shell's and the missile's
  // smoke, the tracks' dust, the jet's take-off dust, launch flash,
  // downwash, exit puff and afterburner flames (by the tilt's column,
  // variable 0).
  DrawnBank& fx = drawn[24];
  std::vector<int> flash, smoke, dust, flame, flicker, dying;
  for (double r : {5.0, 8.0, 6.0}) flash.push_back(addCell(fx, puffSheet(r, 1, 15), -16, -16));
  for (double r : {3.0, 5.0, 7.0, 8.0}) smoke.push_back(addCell(fx, puffSheet(r, 2, 12), -16, -16));
  for (double r : {4.0, 7.0, 10.0, 12.0}) dust.push_back(addCell(fx, puffSheet(r, 5, 10), -16, -8));
  for (int c = 0; c < 5; ++c) {
    // From the cockpit's anchor down through the belly, behind the jet: the
    // lift jets show under it.
    flame.push_back(addCell(fx, flameSheet(30, (c - 2) * -3.0), -8, 0));
    flicker.push_back(addCell(fx, flameSheet(24, (c - 2) * -3.0), -8, 0));
    dying.push_back(addCell(fx, flameSheet(16, (c - 2) * -3.0), -8, 0));
  }
  setAnim(fx, 22, "set16 0 0x1C14 call 22 " + run(flash, 2) + "end");
  setAnim(fx, 28, run(flash, 2) + "end");
  setAnim(fx, 33, run(smoke, 3) + "end");
  setAnim(fx, 34, run(dust, 3) + "end");
  setAnim(fx, 93, run(dust, 4) + "end");
  setAnim(fx, 193, run({flash[0], flash[1]}, 2) + "end");
  setAnim(fx, 194, run(smoke, 4) + "end");
  setAnim(fx, 195, run(dust, 5) + "end");
  setAnim(fx, 196, run(smoke, 3) + "end");
  setAnim(fx, 197, "loop 0 " + pick(0, flame) + " wait 2 " + pick(0, flicker) + " wait 2 next");
  setAnim(fx, 199, pick(0, flicker) + " wait 4 " + pick(0, dying) + " wait 4 end");
  fillGaps(fx);
  // The smokes' grey (516) and the shell's glow (600).
  fx.palettes.push_back(ramp(1, 516 - 512, 168, 164, 156));
  fx.palettes.push_back(ramp(1, 600 - 512, 255, 200, 96));
}

}  // namespace demodisc
