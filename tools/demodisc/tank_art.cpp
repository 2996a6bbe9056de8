// The demo disc's art for the turret tank (bank 78), the small cannon (bank 83) and their effects.
#include "tools/demodisc/tank_art.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

// The turret's muzzle by angle index 0-8 (9-15 as 7-1), from the tank's
// point, y up: where its shells leave.
constexpr int kMuzzle[9][2] = {{36, 36},  {32, 48},  {20, 56},  {12, 58}, {0, 60},
                               {-12, 58}, {-20, 56}, {-32, 48}, {-36, 36}};

// The hull facing -x on a 64 x 48 sheet, the point at (32, 46), y down:
// tracks with their wheels turned by `phase`, the sloped hull on them.
Sheet hull(int phase, bool wreck) {
  Sheet s(4, 3);
  s.paint([=](double x, double y) {
    const double u = x - 32, v = 46 - y;  // y up from the point
    // The tracks: a rounded band 10 high.
    if (v >= 0 && v < 11 && std::abs(u) < 25 - (v < 3 ? 3 - v : 0)) {
      if (v < 1 || v > 10 || std::abs(u) > 24) return 1;
      for (int w = -18; w <= 18; w += 9) {
        const double r = std::hypot(u - w, v - 5);
        if (r < 3.6) return (static_cast<int>(std::atan2(v - 5, u - w) * 2 / kPi + phase + 8) & 1) ? 6 : 9;
      }
      return ((static_cast<int>(u + 40) + phase * 2) & 3) == 0 ? 3 : 4;
    }
    // The hull: a wedge with its glacis towards -x.
    if (v >= 11 && v < 24 && u > -24 + (v - 11) * 0.8 && u < 23) {
      if (v > 22.5 || u > 22) return 1;
      if (wreck) return ((static_cast<int>(u * 0.7 + v) & 3) == 0) ? 2 : 4;
      return v > 20 ? 11 : v > 15 ? 8 : 6;
    }
    return 0;
  });
  return s;
}

// The turret at angle index i on a 96 x 80 sheet, the point at (48, 72):
// a dome over the hull and the barrel to its muzzle.
Sheet turret(int index, bool flash) {
  const int k = index > 8 ? 16 - index : index;
  const double mx = kMuzzle[k][0], my = kMuzzle[k][1];
  Sheet s(6, 5);
  s.paint([=](double x, double y) {
    const double u = x - 48, v = 72 - y;
    const double px = 0, py = 30;  // the pivot
    const double dx = mx - px, dy = my - py, len = std::hypot(dx, dy);
    const double along = ((u - px) * dx + (v - py) * dy) / len, across = ((u - px) * dy - (v - py) * dx) / len;
    if (along > 0 && along < len && std::abs(across) < 2.2) {
      if (flash) return 15;
      return std::abs(across) > 1.4 ? 1 : along > len - 3 ? 5 : 9;
    }
    const double dome = std::hypot(u / 14, (v - 25) / 9);
    if (v >= 23 && dome <= 1) {
      if (flash) return 14;
      return dome > 0.86 ? 1 : v > 29 ? 12 : 9;
    }
    return 0;
  });
  return s;
}

// The small cannon facing -x on a 96 x 96 sheet, the point at (48, 92): two
// wheels (turned by `phase`), a shield, the barrel raised to its muzzle at
// (-36, 68), the trail and the ladder at the rear.
Sheet cannon(int phase, double recoil, bool wreck) {
  Sheet s(6, 6);
  s.paint([=](double x, double y) {
    const double u = x - 48, v = 92 - y;
    // The wheels.
    for (int w : {-12, 12}) {
      const double r = std::hypot(u - w, v - 12);
      if (r < 12) {
        if (r > 10.5) return 1;
        if (r < 3) return 10;
        const double a = std::atan2(v - 12, u - w) * 3 / kPi + phase;
        return (std::abs(std::fmod(a + 60, 1.0) - 0.5) < 0.12) ? 3 : 6;
      }
    }
    // The barrel from the breech towards the muzzle, pulled back by the recoil.
    const double bx = 8 + recoil, by = 44, tx = -36 + recoil, ty = 68;
    const double dx = tx - bx, dy = ty - by, len = std::hypot(dx, dy);
    const double along = ((u - bx) * dx + (v - by) * dy) / len, across = ((u - bx) * dy - (v - by) * dx) / len;
    if (!wreck && along > -6 && along < len && std::abs(across) < (along < 8 ? 5 : 3))
      return std::abs(across) > 2 ? 2 : 8;
    // The shield and the carriage.
    if (u > -20 && u < 18 && v > 18 && v < (wreck ? 40 : 64) - std::max(0.0, u) * 0.3) {
      if (u < -18.5 || v < 19.5) return 1;
      return wreck ? (((static_cast<int>(u + v) & 3) == 0) ? 2 : 4) : (u < -8 ? 11 : 7);
    }
    // The trail to the rear and the ladder on it.
    if (u > 16 && u < 40 && v > 10 && v < 18) return v > 16 ? 1 : 5;
    if (!wreck && (std::abs(u - 30) < 1 || std::abs(u - 38) < 1) && v > 10 && v < 84) return 4;
    if (!wreck && u > 30 && u < 38 && v > 10 && v < 84 && static_cast<int>(v) % 8 == 0) return 5;
    return 0;
  });
  return s;
}

// A round thing of radius r at the centre of a 32 x 32 sheet, shaded.
Sheet ball(double r, int light, int spin) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16, d = std::hypot(dx, dy);
    if (d > r) return 0;
    if (d > r - 1) return 1;
    if (spin >= 0 && std::abs(std::sin(std::atan2(dy, dx) + spin * kPi / 4)) < 0.15) return 3;
    return dx + dy < -r * 0.4 ? light : light - 4;
  });
  return s;
}

// A puff of smoke (or sand) of radius r round the centre of a 32 x 32 sheet.
Sheet puff(double r, int seed) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double edge = r * (0.8 + 0.2 * std::sin(std::atan2(dy, dx) * 5 + seed));
    const double d = std::hypot(dx, dy);
    if (d > edge) return 0;
    return d > edge - 1.2 ? 4 : dy < 0 ? 12 : 9;
  });
  return s;
}

// A flat piece of plate at `angle` in a 32 x 32 sheet.
Sheet plate(double angle, int w, int h) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    if (std::abs(u) > w / 2.0 || std::abs(v) > h / 2.0) return 0;
    return std::abs(u) > w / 2.0 - 1 || std::abs(v) > h / 2.0 - 1 ? 1 : 7;
  });
  return s;
}

std::string cell(int c, int wait) {
  return std::string("cell 4 ").append(std::to_string(c)).append(" 0 0 wait ").append(std::to_string(wait));
}

// The parts of a script, a blank between each (appended: GCC 12 warns at -O3
// on a literal added to a string).
std::string seq(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) (s.empty() ? s : s.append(" ")).append(p);
  return s;
}

// Grows a bank's animations to n, each new one the first.
void room(DrawnBank& bank, size_t n) {
  if (bank.animations.size() < n) bank.animations.resize(n, bank.animations.front());
}

}  // namespace

DrawnBank turretTankBank() {
  DrawnBank bank = emptyBank();
  int hulls[2], wreck = 0;
  for (int p = 0; p < 2; ++p) hulls[p] = addCell(bank, hull(p, false), -32, -46);
  wreck = addCell(bank, hull(0, true), -32, -46);
  int turrets[16], flash = 0;
  for (int i = 0; i < 16; ++i) turrets[i] = addCell(bank, turret(i, false), -48, -72);
  flash = addCell(bank, turret(8, true), -48, -72);
  const std::string stand = seq({"loop 0", cell(hulls[0], 8), "next"});
  const std::string driving = seq({"loop 0", cell(hulls[0], 3), cell(hulls[1], 3), "next"});
  bank.animations.assign(103, stand);
  for (int a : {3, 6}) bank.animations[static_cast<size_t>(a)] = driving;
  // Starting and braking: the wheels turn a little, then it stands.
  for (int a : {12, 15, 18, 21})
    bank.animations[static_cast<size_t>(a)] =
        seq({cell(hulls[1], 4), cell(hulls[0], 4), cell(hulls[1], 4), cell(hulls[0], 4), "end"});
  bank.animations[25] = seq({cell(hulls[0], 14), "end"});
  // The death: the hull blackens, then the wreck.
  bank.animations[37] = seq({cell(hulls[0], 6), cell(wreck, 6), cell(hulls[0], 4), cell(wreck, 30), "end"});
  for (int i = 0; i < 16; ++i) bank.animations[static_cast<size_t>(47 + i)] = seq({cell(turrets[i], 8), "end"});
  bank.animations[98] = seq({cell(flash, 2), "end"});
  bank.animations[102] = seq({"loop 0", cell(turrets[8], 8), "next"});
  // The two looks (555, 839) and the flash (774).
  bank.palettes = {ramp(1, 555 - 512, 120, 128, 96), ramp(1, 839 - 512, 168, 144, 96),
                   ramp(1, 774 - 512, 255, 255, 255)};
  return bank;
}

DrawnBank cannonBank() {
  DrawnBank bank = emptyBank();
  int wheels[4];
  for (int p = 0; p < 4; ++p) wheels[p] = addCell(bank, cannon(p, 0, false), -48, -92);
  const int recoiled = addCell(bank, cannon(0, 6, false), -48, -92);
  const int wreck = addCell(bank, cannon(0, 0, true), -48, -92);
  std::string rolling = "loop 0";
  for (int p : wheels) rolling.append(" ").append(cell(p, 3));
  rolling.append(" next");
  std::string backing = "loop 0";
  for (int p = 3; p >= 0; --p) backing.append(" ").append(cell(wheels[p], 3));
  backing.append(" next");
  bank.animations.assign(35, seq({cell(wheels[0], 8), "end"}));
  bank.animations[3] = seq({cell(wheels[0], 4), cell(wheels[1], 4), "end"});
  bank.animations[4] = rolling;
  bank.animations[5] = seq({cell(wheels[1], 4), cell(wheels[0], 6), "end"});
  bank.animations[7] = seq({cell(wheels[0], 4), cell(wheels[3], 4), "end"});
  bank.animations[8] = backing;
  bank.animations[9] = seq({cell(wheels[3], 4), cell(wheels[0], 6), "end"});
  bank.animations[11] = seq({"loop 0", cell(wheels[0], 8), "next"});
  // The turn swaps its facing halfway.
  bank.animations[13] =
      seq({cell(wheels[1], 5), cell(wheels[2], 5), "call 0", cell(wheels[2], 5), cell(wheels[1], 5), "end"});
  bank.animations[17] = seq({cell(recoiled, 4), cell(wheels[0], 4), cell(recoiled, 4), "end"});
  // The wrecks drop their item; B throws its pieces first.
  bank.animations[19] = seq({cell(wreck, 30), "call 124", cell(wreck, 30), "loop 0", cell(wreck, 60), "next"});
  bank.animations[20] = seq(
      {cell(wreck, 2), "call 126", cell(wreck, 30), "call 124", cell(wreck, 30), "loop 0", cell(wreck, 60), "next"});
  for (int a = 21; a <= 30; ++a) {
    std::string spin = "loop 0";
    for (int k = 0; k < 4; ++k)
      spin.append(" ").append(cell(addCell(bank, plate((a * 0.7) + k * kPi / 4, 6 + a % 5, 3 + a % 3), -16, -16), 2));
    bank.animations[static_cast<size_t>(a)] = spin.append(" next");
  }
  // The shot: the recoil, and the ball, smoke and cartridge at its start.
  bank.animations[34] = seq({cell(wheels[0], 2), "call 125", cell(recoiled, 6), cell(wheels[0], 12), "end"});
  // Its colours (5312 at run time) and its flash (779).
  bank.palettes = {ramp(1, 779 - 512, 255, 255, 255)};
  return bank;
}

void addTankEffects(std::map<int, DrawnBank>& banks) {
  DrawnBank& shots = banks[22];
  room(shots, 54);
  shots.animations[18] = seq({"loop 0", cell(addCell(shots, ball(6, 11, -1), -16, -22), 8), "next"});
  shots.animations[19] = seq({cell(addCell(shots, ball(6, 11, 0), -16, -22), 6), "end"});
  std::string roll = "loop 0";
  for (int k = 0; k < 4; ++k) roll.append(" ").append(cell(addCell(shots, ball(6, 11, k), -16, -22), 4));
  shots.animations[20] = roll.append(" next");
  shots.animations[53] = seq({"loop 0", cell(addCell(shots, ball(3, 13, -1), -16, -19), 8), "next"});
  DrawnBank& blasts = banks[23];
  room(blasts, 37);
  std::string smoke, blast;
  for (int k = 0; k < 4; ++k) smoke.append(cell(addCell(blasts, puff(4 + 2 * k, k), -16, -16), 3)).append(" ");
  blasts.animations[25] = smoke.append("end");
  for (int k = 0; k < 5; ++k) blast.append(cell(addCell(blasts, puff(6 + 2 * k, k + 3), -16, -16), 4)).append(" ");
  blasts.animations[36] = blast.append("end");
  DrawnBank& sparks = banks[24];
  room(sparks, 20);
  std::string turning = "loop 0";
  for (int k = 0; k < 4; ++k) turning.append(" ").append(cell(addCell(sparks, plate(k * kPi / 4, 7, 3), -16, -16), 2));
  sparks.animations[17] = turning.append(" next");
  std::string muzzle, sand;
  for (int k = 0; k < 4; ++k) muzzle.append(cell(addCell(sparks, puff(5 + 2 * k, k + 1), -16, -16), 3)).append(" ");
  sparks.animations[18] = muzzle.append("end");
  for (int k = 0; k < 3; ++k) sand.append(cell(addCell(sparks, puff(3 + k, k + 5), -16, -24), 3)).append(" ");
  sparks.animations[19] = sand.append("end");
}

}  // namespace demodisc
