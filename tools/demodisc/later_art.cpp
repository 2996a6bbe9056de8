// The demo disc's art for the Gatling soldier, the drones, the laser satellite and the flying gunners.
#include "tools/demodisc/later_art.h"

#include <cmath>
#include <string>

#include "tools/demodisc/figure.h"
#include "tools/demodisc/sheet.h"
#include "tools/demodisc/soldier_art.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

std::string cellOf(int n) { return std::string("cell 4 ").append(std::to_string(n)).append(" 0 0"); }
// The cells in turn, `wait` units each.
std::string shown(const std::vector<int>& cells, int wait) {
  std::string s;
  for (int c : cells) s.append(cellOf(c)).append(" wait ").append(std::to_string(wait)).append(" ");
  return s;
}
std::string picked(int variable, const std::vector<int>& cells) {
  std::string s =
      std::string("pick ").append(std::to_string(variable)).append(" ").append(std::to_string(cells.size()));
  for (int c : cells) s.append(" ").append(cellOf(c));
  return s;
}
// The script's body for ever.
std::string looped(const std::string& body) { return std::string("loop 0 ").append(body).append("next"); }
void put(DrawnBank& bank, size_t n, const std::string& script) {
  if (bank.animations.size() <= n) bank.animations.resize(n + 1);
  bank.animations[n] = script;
}
void gapsNull(DrawnBank& bank) {
  for (std::string& a : bank.animations)
    if (a.empty()) a = "null";
}
// The sheet mirrored left to right: the figures face +x, bank 92 draws -x.
Sheet mirrored(const Sheet& s) {
  Sheet m(s.width() / kSide, s.height() / kSide);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) m.put(s.width() - 1 - x, y, s.at(x, y));
  return m;
}

// ---- bank 92: the Gatling soldier ----

constexpr int kFigureColumns = 4, kFigureRows = 4, kFeetX = 28, kFeetY = 60;

Pose gunner() {
  Pose p;
  p.thigh[0] = 8, p.thigh[1] = -8, p.shin[1] = -4;
  p.arm[0] = 30, p.forearm[0] = 85, p.arm[1] = 40, p.forearm[1] = 80, p.gunAngle = 90;
  return p;
}
Pose striding(Pose p, int k, int of, double stride) {
  const double phase = 2 * kPi * k / of;
  for (int leg = 0; leg < 2; ++leg) {
    const double f = phase + leg * kPi;
    p.thigh[leg] = stride * std::sin(f);
    p.shin[leg] = p.thigh[leg] - 30 * (0.5 - 0.5 * std::cos(f + 0.6));
  }
  p.hipY = -17 + 0.8 * std::abs(std::cos(phase));
  p.lean = 8;
  return p;
}
Pose low(Pose p) {
  p.hipY = -10, p.lean = 12;
  p.thigh[0] = 70, p.shin[0] = -10, p.thigh[1] = 35, p.shin[1] = -70;
  return p;
}
Pose tucked(Pose p, double legs) {
  p.thigh[0] = 60 * legs, p.shin[0] = -40 * legs, p.thigh[1] = 30 * legs, p.shin[1] = -70 * legs;
  return p;
}
Pose gunAt(Pose p, double angle, int flash = 0) {
  p.gunAngle = angle, p.forearm[0] = angle - 5, p.flash = flash;
  return p;
}

// The soldier and his gun's drum and barrels (six of them round the gun's
// line, level with the hands), facing -x.
class GatlingFrames {
 public:
  explicit GatlingFrames(DrawnBank& bank) : bank_(bank) {}
  int operator()(const Pose& p) {
    FigureLook look;
    look.headgear = 4;
    look.pack = true;
    Sheet s = drawFigure(look, p, FigurePart::kWhole, kFigureColumns, kFigureRows, kFeetX, kFeetY);
    const double hx = kFeetX + p.hipX + 4, hy = kFeetY + p.hipY - 8;
    const double a = (90 - p.gunAngle) * kPi / 180;
    s.paint([&](double x, double y) {
      const double u = (x - hx) * std::cos(a) + (y - hy) * std::sin(a),
                   v = -(x - hx) * std::sin(a) + (y - hy) * std::cos(a);
      if (u > -4 && u < 5 && std::abs(v - 1) < 4.5) return std::abs(v - 1) > 3.6 ? 1 : v < 0 ? 14 : 13;  // the drum
      if (u >= 5 && u < 17 && std::abs(v) < 2.6) return std::abs(v) > 1.8 ? 1 : static_cast<int>(u) % 3 ? 14 : 12;
      return s.at(static_cast<int>(x), static_cast<int>(y));
    });
    const Sheet m = mirrored(s);
    const size_t cell = bank_.cells.size();
    setCell(bank_, cell,
            {m.part(bank_, static_cast<int16_t>(-(kFigureColumns * kSide - kFeetX)), static_cast<int16_t>(-kFeetY))});
    return static_cast<int>(cell);
  }

 private:
  DrawnBank& bank_;
};

DrawnBank gatlingBank() {
  DrawnBank bank = emptyBank();
  GatlingFrames draw(bank);
  const Pose b = gunner();
  std::vector<int> run, step, back;
  for (int k = 0; k < 6; ++k) run.push_back(draw(striding(b, k, 6, 30)));
  for (int k = 0; k < 4; ++k) step.push_back(draw(striding(b, k, 4, 14)));
  for (int k = 3; k >= 0; --k) back.push_back(step[static_cast<size_t>(k)]);
  const int stand = draw(b), crouch = draw(low(b)), carry = draw(gunAt(b, 55));
  const int up = draw(tucked(b, 1)), down = draw(tucked(b, 0.35));
  const int aim = draw(gunAt(b, 92)), breathe = draw(gunAt(low(b), 60));
  Pose turning = gunAt(b, 20);
  turning.arm[0] = 5, turning.arm[1] = -5;
  const int turn = draw(turning);
  std::vector<int> fire;
  for (int k = 0; k < 2; ++k) {
    Pose f = gunAt(b, 92, k ? 0 : 7);
    f.lean = k ? -4 : -1;
    fire.push_back(draw(f));
  }
  // Runs and steps loop at the speed the states set; stances and turns end.
  put(bank, 2, looped(shown(run, 2)));
  put(bank, 3, shown({crouch}, 8).append("end"));
  put(bank, 4, looped(shown({up}, 4)));
  put(bank, 5, looped(shown({down}, 4)));
  put(bank, 6, shown({crouch, stand}, 4).append("end"));
  put(bank, 7, shown({stand}, 8).append("end"));
  put(bank, 8, looped(shown({carry, stand}, 8)));
  put(bank, 9, shown({carry, aim}, 4).append("end"));
  put(bank, 10, shown({aim, carry}, 4).append("end"));
  put(bank, 11, looped(shown(step, 2)));
  put(bank, 12, looped(shown(back, 2)));
  put(bank, 13, looped(shown({crouch, breathe}, 8)));
  // The turns end by flipping him (core row 0).
  put(bank, 14, shown({turn}, 8).append("call 0 end"));
  put(bank, 15, shown({turn}, 8).append("call 0 end"));
  put(bank, 16, shown({aim}, 8).append("end"));
  put(bank, 17, looped(shown({aim}, 4)));
  put(bank, 18, looped(shown(fire, 2)));
  put(bank, 19, shown({aim, stand}, 4).append("end"));
  gapsNull(bank);
  FigureColours colours{{72, 80, 64}, {104, 112, 80}, {224, 168, 120}, {80, 88, 72}, {112, 112, 120}};
  bank.palettes.push_back(figurePalette(2202, colours));
  colours.metal = {200, 176, 120};
  bank.palettes.push_back(figurePalette(2203, colours));
  return bank;
}

// ---- bank 88: the drones ----

// A drone 32 pixels across above its point: a round hull with a lens and
// two pods; `hit` tilts it and lights it, `spin` turns the pods' vanes.
Sheet drone(bool hit, int spin) {
  Sheet s(2, 2);
  const double tilt = hit ? 0.3 : 0;
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 17;
    const double u = dx * std::cos(tilt) + dy * std::sin(tilt), v = -dx * std::sin(tilt) + dy * std::cos(tilt);
    const double r = std::hypot(u, v / 0.8);
    if (r < 9) {
      if (r > 8) return 1;
      if (std::hypot(u + 3, v + 1) < 3) return hit ? 15 : 13;  // the lens
      return (hit ? 2 : 0) + (v < -3 ? 10 : v < 3 ? 7 : 4);
    }
    for (int side : {-1, 1}) {
      const double pu = u - side * 12, pv = v - 1;
      if (std::abs(pu) < 3.5 && std::abs(pv) < 5) {
        if (std::abs(pu) > 2.7 || std::abs(pv) > 4.2) return 1;
        return (static_cast<int>(pv + 5) + spin) % 3 == 0 ? 12 : 6;
      }
      if (std::abs(pu + side * 3.5) < 1.5 && std::abs(pv) < 1.2) return 3;  // the struts
    }
    return 0;
  });
  return s;
}

// The drone breaking up: the hull split and its pods flung out by `t`.
Sheet wreck(double t) {
  Sheet s(3, 3);
  s.paint([=](double x, double y) {
    const double dx = x - 24, dy = y - 32;
    for (int k = 0; k < 5; ++k) {
      const double a = k * 2 * kPi / 5 + 0.4;
      const double cx = std::cos(a) * 12 * t, cy = std::sin(a) * 10 * t - 4 * t;
      const double d = std::hypot(dx - cx, dy - cy);
      if (d < 4.5 - 1.5 * t) return d > 3.5 - 1.5 * t ? 1 : k % 2 ? 7 : 10;
    }
    const double core = std::hypot(dx, dy + 2);
    if (core < 8 * (1 - t)) return core < 4 * (1 - t) ? 15 : 12;
    return 0;
  });
  return s;
}

}  // namespace

void addDrones(DrawnBank& bank) {
  int plain[2], lit[2];
  for (int k = 0; k < 2; ++k) {
    plain[k] = addCell(bank, drone(false, k), -16, -32);
    lit[k] = addCell(bank, drone(true, k), -16, -32);
  }
  // The pose by the hit (variable 1) that row 183 sets.
  const std::string flight = looped(std::string("call 183 ")
                                        .append(picked(1, {plain[0], lit[0]}))
                                        .append(" wait 2 ")
                                        .append(picked(1, {plain[1], lit[1]}))
                                        .append(" wait 2 "));
  put(bank, 2, flight);
  put(bank, 3, flight);
  // The death drops the item (row 184) as the hull splits.
  const int burst = addCell(bank, wreck(0.3), -24, -40), pieces = addCell(bank, wreck(0.8), -24, -40);
  put(bank, 4, shown({burst}, 4).append("call 184 ").append(shown({pieces}, 8)).append("end"));
  gapsNull(bank);
  // Variant 0's lens and pods (214, 212; its hull, 210, is the escort's
  // colour), variant 1's (388-390), the far drone's one (2191).
  for (const std::string& p :
       {ramp(0, 214, 96, 112, 136), ramp(0, 212, 152, 160, 168), ramp(0, 388, 152, 96, 72), ramp(0, 389, 136, 88, 64),
        ramp(0, 390, 176, 128, 96), ramp(4, 2191 - 2048, 104, 112, 128)})
    bank.palettes.push_back(p);
}

namespace {

// ---- bank 100: the laser satellite ----

// A satellite 64 x 48 about its point: a faceted hull, two panels and the
// emitter under it; `glint` moves the panels' light.
Sheet satellite(int glint) {
  Sheet s(4, 3);
  s.paint([=](double x, double y) {
    const double dx = x - 32, dy = y - 24;
    if (std::abs(dx) < 10 && std::abs(dy) < 9 - std::abs(dx) * 0.2) {
      if (std::abs(dx) > 9 || std::abs(dy) > 8 - std::abs(dx) * 0.2) return 1;
      return dy < -3 ? 11 : dy < 3 ? 8 : 5;
    }
    if (std::abs(dx) >= 10 && std::abs(dx) < 30 && std::abs(dy) < 5) {
      if (std::abs(dy) > 4 || std::abs(dx) > 29) return 1;
      const int column = static_cast<int>(std::abs(dx) - 10) / 4;
      return column == glint ? 14 : (column + static_cast<int>(dy + 5)) % 2 ? 3 : 4;
    }
    if (std::abs(dx) < 4 && dy >= 8 && dy < 14) return std::abs(dx) > 3 ? 1 : dy > 11 ? 15 : 12;  // the emitter
    if (std::abs(dx) < 1 && dy < -8 && dy > -15) return 9;                                        // the mast
    return 0;
  });
  return s;
}

DrawnBank satelliteBank() {
  DrawnBank bank = emptyBank();
  std::vector<int> turns;
  for (int g = 0; g < 5; ++g) turns.push_back(addCell(bank, satellite(g), -32, -24));
  put(bank, 2, looped(shown(turns, 4)));
  gapsNull(bank);
  // Its hull (2329) and hit flash (2331); the beam's (2330) goes with the
  // weapons.
  bank.palettes = {ramp(4, 2329 - 2048, 144, 152, 176), ramp(4, 2331 - 2048, 255, 240, 224)};
  return bank;
}

// ---- bank 87: the flying gunners ----

// Look 0: a rotor pod with its gunner under the rotor; look 1: a winged
// craft. Facing -x, 48 pixels about the point; `beat` moves the rotor or
// the exhaust, `turn` shows it side-on.
Sheet flyer(int look, int beat, bool turn) {
  Sheet s(3, 3);
  s.paint([=](double x, double y) {
    const double dx = (x - 24) * (turn ? 1.8 : 1), dy = y - 24;
    if (look == 0) {
      const double pod = std::hypot(dx / 11, (dy - 2) / 9);
      if (pod <= 1) {
        if (pod > 0.86) return 1;
        if (dx < -2 && dy < 2 && dy > -4) return 13;  // the window
        return dy < -2 ? 9 : dy < 5 ? 7 : 5;
      }
      if (std::abs(dx) < 1.2 && dy < -7 && dy > -12) return 4;
      if (std::abs(dy + 12) < 1.1 && std::abs(dx) < (beat ? 20 : 14)) return beat ? 12 : 8;  // the rotor
      if (dy > 9 && dy < 11 && std::abs(dx) < 8) return 3;                                   // the skid
      return 0;
    }
    // The wings swept back from the nose (-x), the tail fin and the jet.
    if (std::abs(dy) < 4 - (dx + 16) * 0.05 && dx > -18 && dx < 16)
      return std::abs(dy) > 3 - (dx + 16) * 0.05 ? 1 : dy < 0 ? 10 : 7;
    if (dx > -4 && dx < 10 && std::abs(dy) < (dx + 4) * 0.9 && std::abs(dy) < 12)
      return std::abs(dy) > (dx + 4) * 0.9 - 1 ? 1 : 5;
    if (dx > 10 && dx < 16 && dy < -3 && dy > -11) return 6;
    if (dx >= 16 && dx < 16 + (beat ? 8 : 5) && std::abs(dy) < 2) return beat ? 15 : 13;  // the exhaust
    return 0;
  });
  return s;
}

DrawnBank flyerBank() {
  DrawnBank bank = emptyBank();
  for (int look = 0; look < 2; ++look) {
    const int a = addCell(bank, flyer(look, 0, false), -24, -24), b = addCell(bank, flyer(look, 1, false), -24, -24);
    const int side = addCell(bank, flyer(look, 0, true), -24, -24);
    const size_t flight = look ? 40 : 3, turn = look ? 58 : 21;
    put(bank, flight, looped(shown({a, b}, 2)));
    // The turns (by the kept variable, 0 or 1) go back to the flight.
    for (size_t v = 0; v < 2; ++v) put(bank, turn + v, shown({side}, 4).append("goto ").append(std::to_string(flight)));
  }
  gapsNull(bank);
  // Look 0 and its linked leader (2377, 2335) with their flashes (2336,
  // 2655); look 1's (2588, 2587; 2657, 2656).
  bank.palettes = {ramp(4, 2377 - 2048, 120, 128, 104), ramp(4, 2335 - 2048, 168, 72, 56),
                   ramp(4, 2336 - 2048, 255, 244, 232), ramp(5, 2655 - 2560, 255, 232, 216),
                   ramp(5, 2588 - 2560, 96, 120, 152),  ramp(5, 2587 - 2560, 176, 136, 48),
                   ramp(5, 2657 - 2560, 240, 248, 255), ramp(5, 2656 - 2560, 255, 248, 200)};
  return bank;
}

// ---- the effects ----

// A glowing bolt `length` long at `angle` (radians, y down) through the
// centre of a 32 x 32 sheet.
Sheet bolt(double angle, double length, double width) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    const double d = std::hypot(std::max(0.0, std::abs(u) - length / 2), v);
    if (d > width) return 0;
    return d < width * 0.4 ? 15 : d < width * 0.75 ? 12 : 8;
  });
  return s;
}

// The beam from 8 to 160 pixels under the satellite, `width` across.
Sheet beam(double width) {
  Sheet s(1, 10);
  s.paint([=](double x, double y) {
    const double d = std::abs(x - 8);
    if (d > width) return 0;
    const int flicker = static_cast<int>(y) / 6 % 2;
    return d < width * 0.35 ? 15 : d < width * 0.7 ? 12 - flicker : 7;
  });
  return s;
}

// A four-armed twinkle `reach` pixels out, its arms at `turn`.
Sheet twinkle(double reach, double turn) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16, r = std::hypot(dx, dy);
    if (r > reach) return 0;
    const double a = std::atan2(dy, dx) + turn;
    const double arm = std::pow(std::abs(std::cos(2 * a)), 8);
    if (r < reach * 0.2) return 15;
    return arm > r / reach ? (r < reach * 0.5 ? 13 : 9) : 0;
  });
  return s;
}

}  // namespace

std::map<int, DrawnBank> laterEnemyBanks() {
  return {{kGatlingArtBank, gatlingBank()}, {kSatelliteArtBank, satelliteBank()}, {kFlyerArtBank, flyerBank()}};
}

void addLaterEffects(DrawnBank& weapons, DrawnBank& sparks) {
  // Bank 22: the Gatling's (and the shield soldier's) bullet; the drone's
  // bolt in five slants (variable 0) from level to upright, which the
  // bullet's flips turn into its sixteen directions (the escort's shot
  // shows it too); the gunners' round.
  const int slug[2] = {addCell(weapons, bolt(0, 5, 1.8), -16, -16), addCell(weapons, bolt(0, 7, 1.4), -16, -16)};
  put(weapons, 44, looped(shown({slug[0], slug[1]}, 2)));
  std::vector<int> slants;
  for (int k = 0; k < 5; ++k) slants.push_back(addCell(weapons, bolt(-k * kPi / 8, 9, 2.2), -16, -16));
  put(weapons, 47, looped(picked(0, slants).append(" wait 2 ")));
  const int round[2] = {addCell(weapons, bolt(0, 0, 3), -16, -16), addCell(weapons, bolt(0, 0, 2.4), -16, -16)};
  put(weapons, 50, looped(shown({round[0], round[1]}, 2)));
  // The beams: a thin charge, the full beam that hurts while variable 0
  // holds 1, and its fading.
  const int charge = addCell(weapons, beam(1.5), -8, 8), full = addCell(weapons, beam(5), -8, 8),
            fade = addCell(weapons, beam(3), -8, 8);
  const std::string beamScript = std::string("set8 0 0 ")
                                     .append(shown({charge}, 8))
                                     .append("set8 0 1 ")
                                     .append(cellOf(full))
                                     .append(" wait 20 ")
                                     .append(cellOf(fade))
                                     .append(" wait 2 ")
                                     .append(cellOf(full))
                                     .append(" wait 18 set8 0 0 ")
                                     .append(shown({fade}, 8))
                                     .append("end");
  put(weapons, 92, beamScript);
  put(weapons, 93, beamScript);
  // The beams' and gunners' guns (2330); the drones' shots take the
  // escort's (2190).
  weapons.palettes.push_back(ramp(4, 2330 - 2048, 96, 224, 255));

  // Bank 24: the spent case turning as the helicopters' shell does; the
  // glitter round a hovering drone, its charge glitter that fires the shot
  // (row 185), the gunners' muzzle flash making their round (row 186).
  put(sparks, 80, sparks.animations.at(48));
  std::vector<int> glints;
  for (int k = 0; k < 3; ++k) glints.push_back(addCell(sparks, twinkle(5 + 3 * k, k * 0.3), -16, -16));
  put(sparks, 56, shown({glints[0], glints[1]}, 3).append(shown({glints[2]}, 2)).append("end"));
  put(sparks, 58,
      shown({glints[0], glints[1]}, 4).append("call 185 ").append(shown({glints[2], glints[1]}, 4)).append("end"));
  const int muzzle[2] = {addCell(sparks, twinkle(7, 0.78), -16, -16), addCell(sparks, twinkle(4, 0.78), -16, -16)};
  for (size_t a : {62, 63})
    put(sparks, a, shown({muzzle[0]}, 4).append("call 186 ").append(shown({muzzle[1]}, 4)).append("end"));
  // The glitter (254); the splash is the escort's impact (59, 213).
  sparks.palettes.push_back(ramp(0, 254, 255, 240, 160));
  gapsNull(weapons);
  gapsNull(sparks);
}

}  // namespace demodisc
