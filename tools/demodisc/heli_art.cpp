// The demo disc's art for the helicopters (bank 84) and their guns' effects on bank 24.
#include "tools/demodisc/heli_art.h"

#include <cmath>
#include <string>

#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kFrames = 8;

// The muzzle by body frame (x mirrored when the body faces +x), as the guns
// fire from it.
constexpr int kMuzzle[kFrames][2] = {{0, -16},   {-8, -16},  {-12, -16}, {-18, -16},
                                     {-24, -16}, {-26, -16}, {-27, -14}, {-28, -12}};

// The body facing -x, its anchor (the task's point) at (48, 40) of a 96 x 64
// sheet, y down; frame f tilts the nose down by 3 degrees a frame and turns
// the chin gun from straight down towards the nose, 8 angle units a frame.
Sheet body(int f) {
  Sheet s(6, 4);
  const double tilt = f * 3.0 * kPi / 180, gun = (192 - 8 * f) * 2 * kPi / 256;
  s.paint([=](double x, double y) {
    const double dx = x - 48, dy = y - 40;
    // Into the body's own frame: nose towards -u, down towards +v.
    const double u = dx * std::cos(tilt) + dy * std::sin(tilt), v = -dx * std::sin(tilt) + dy * std::cos(tilt);
    // The chin gun: a barrel from under the nose along the gun's angle.
    const double gx = u + 10, gy = v - 6;
    const double along = gx * std::cos(gun) - gy * std::sin(gun), across = gx * std::sin(gun) + gy * std::cos(gun);
    if (along > 0 && along < 11 && std::abs(across) < 1.6) return std::abs(across) > 0.9 ? 1 : 10;
    const double cabin = std::hypot((u + 4) / 19, v / 11);
    if (cabin <= 1) {
      if (cabin > 0.88) return 1;
      if (u < -12 && v < 2 && v > -8) return u < -18 || v < -7 ? 1 : 13;  // the canopy
      return v < -4 ? 9 : v < 3 ? 7 : 5;
    }
    // The tail boom, the fin and the tail rotor.
    if (u > 12 && u < 40 && v > -4 + (u - 12) * 0.08 && v < 1 - (u - 12) * 0.08) return v < -2.5 ? 8 : 6;
    if (u > 34 && u < 41 && v > -14 && v < -2) return u > 39.5 || v < -13 ? 1 : 7;
    if (std::hypot(u - 38, v + 2) < 4.5 && std::abs(u - 38) < 1) return 11;
    // The skids on their struts.
    if (v > 13 && v < 15 && u > -16 && u < 14) return 3;
    if ((std::abs(u + 8) < 1 || std::abs(u - 6) < 1) && v > 9 && v <= 13) return 3;
    // The mast.
    if (std::abs(u + 2) < 1.5 && v > -15 && v < -10) return 4;
    return 0;
  });
  return s;
}

// The rotor's blades as a flattened disc above the mast, at `turn` (0 or 1).
Sheet rotor(int turn) {
  Sheet s(6, 4);
  s.paint([=](double x, double y) {
    const double dx = x - 46, dy = y - 40 + 16;
    if (std::abs(dy) > 2.2 || std::abs(dx) > 40) return 0;
    const double blade = std::fmod(std::abs(dx) + turn * 10, 20);
    if (std::abs(dx) < 3) return std::abs(dy) < 1.6 ? 6 : 0;  // the hub
    if (blade < 12) return std::abs(dy) < 1 ? 12 : 8;
    return std::abs(dy) < 0.6 ? 4 : 0;
  });
  return s;
}

// A star of `arms` rays of `reach` texels round the centre of a 32 x 32
// sheet.
Sheet star(double reach, int arms, double spin) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16, r = std::hypot(dx, dy);
    if (r < reach * 0.35) return 15;
    if (r > reach) return 0;
    const double a = std::atan2(dy, dx) * arms / 2 + spin;
    const double ray = std::abs(std::cos(a));
    if (ray > 0.92) return r < reach * 0.7 ? 13 : 9;
    return r < reach * 0.5 ? 11 : 0;
  });
  return s;
}

// A spent shell: a brass casing 5 texels long at `angle`.
Sheet shell(double angle) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    if (std::abs(u) > 3 || std::abs(v) > 1.5) return 0;
    return u > 2 ? 6 : std::abs(v) > 1 ? 8 : 13;
  });
  return s;
}

int add(DrawnBank& bank, const Sheet& s, int16_t x, int16_t y) {
  const size_t cell = bank.cells.size();
  setCell(bank, cell, {s.part(bank, x, y)});
  return static_cast<int>(cell);
}

}  // namespace

DrawnBank helicopterBank() {
  DrawnBank bank = emptyBank();
  int frames[kFrames];
  for (int f = 0; f < kFrames; ++f) frames[f] = add(bank, body(f), -48, -40);
  const int blades[2] = {add(bank, rotor(0), -48, -40), add(bank, rotor(1), -48, -40)};
  // Animation 2: the body by its frame (variable 0); 4: the rotor.
  std::string bodyByFrame = "loop 0 pick 0 8";
  for (int f : frames) bodyByFrame += " cell 4 " + std::to_string(f) + " 0 0";
  bank.animations.assign(8, "loop 0 cell 4 " + std::to_string(frames[0]) + " 0 0 wait 8 next");
  bank.animations[2] = bodyByFrame + " wait 4 next";
  bank.animations[4] = "loop 0 cell 4 " + std::to_string(blades[0]) + " 0 0 wait 1 cell 4 " +
                       std::to_string(blades[1]) + " 0 0 wait 1 next";
  // The line leader's body and rotor (346, 347) and flash (2734), everyone's
  // flash (348); the gunships' own colours are run-time palettes.
  bank.palettes = {ramp(0, 346, 176, 56, 40), ramp(0, 347, 208, 96, 64), ramp(0, 348, 255, 255, 255),
                   ramp(5, 2734 - 2560, 255, 216, 176)};
  return bank;
}

void addGunEffects(DrawnBank& sparks) {
  if (sparks.animations.size() < 49) sparks.animations.resize(49, sparks.animations.front());
  // The flash at the muzzle of the body's frame (variable 0), two frames;
  // the bullet and the shell leave at the second.
  const int flash[2] = {add(sparks, star(9, 4, 0), -16, -16), add(sparks, star(6, 4, 0.4), -16, -16)};
  std::string script;
  for (int k = 0; k < 2; ++k) {
    script += (k ? " call 139 " : "") + std::string("pick 0 8");
    for (const auto& m : kMuzzle)
      script += " cell 4 " + std::to_string(flash[k]) + " " + std::to_string(m[0]) + " " + std::to_string(m[1]);
    script += " wait 2";
  }
  sparks.animations[46] = script + " end";
  // The bullet's spark on a wall.
  std::string spark;
  for (int k = 0; k < 3; ++k)
    spark += "cell 4 " + std::to_string(add(sparks, star(4 + 2 * k, 3, k * 0.7), -16, -16)) + " 0 0 wait 2 ";
  sparks.animations[47] = spark + "end";
  // The shell turning as it falls.
  std::string turning = "loop 0";
  for (int k = 0; k < 4; ++k)
    turning += " cell 4 " + std::to_string(add(sparks, shell(k * kPi / 4), -16, -16)) + " 0 0 wait 2";
  sparks.animations[48] = turning + " next";
}

}  // namespace demodisc
