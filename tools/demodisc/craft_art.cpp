// The demo disc's art for the bikes, fan units, gunship and birds, and their effects.
#include "tools/demodisc/craft_art.h"

#include <cmath>
#include <string>

#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

std::string cellOf(int n) { return std::string("cell 4 ").append(std::to_string(n)).append(" 0 0"); }
std::string run(const std::vector<int>& cells, int wait) {
  std::string s;
  for (int c : cells) s.append(cellOf(c)).append(" wait ").append(std::to_string(wait)).append(" ");
  return s;
}
std::string looping(const std::vector<int>& cells, int wait = 2) {
  return std::string("loop 0 ").append(run(cells, wait)).append("next");
}
// The cells in turn over `frames` frames, then the end.
std::string ending(const std::vector<int>& cells, int frames) {
  const int each = std::max(1, frames / static_cast<int>(cells.size()));
  std::string s;
  int left = frames;
  for (size_t k = 0; k < cells.size() && left > 0; ++k) {
    const int wait = k + 1 == cells.size() ? left : std::min(each, left);
    s.append(cellOf(cells[k])).append(" wait ").append(std::to_string(wait)).append(" ");
    left -= wait;
  }
  return s.append("end");
}
// A frame by variable `variable`, held for good.
std::string picking(const std::vector<int>& cells, int variable = 0) {
  std::string s = std::string("loop 0 pick ").append(std::to_string(variable)).append(" ");
  s.append(std::to_string(cells.size()));
  for (int c : cells) s.append(" ").append(cellOf(c));
  return s.append(" wait 2 next");
}
// A frame, a routine call (and what follows it), another frame, the end.
std::string calling(int first, const std::string& calls, int second) {
  return cellOf(first).append(" wait 2 ").append(calls).append(" ").append(cellOf(second)).append(" wait 4 end");
}
void setAnim(DrawnBank& bank, int n, const std::string& script) {
  if (bank.animations.size() <= static_cast<size_t>(n)) bank.animations.resize(static_cast<size_t>(n) + 1);
  bank.animations[static_cast<size_t>(n)] = script;
}

// Shapes in a picture's own frame (y down).
bool disc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }
bool box(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}
// Within `half` of the segment from (ax, ay) to (bx, by).
bool stroke(double x, double y, double ax, double ay, double bx, double by, double half) {
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0;
  return std::hypot(x - ax - t * dx, y - ay - t * dy) <= half;
}

// ---- bank 98 ----

// A wheel of radius r at (cx, cy), its spokes turned by `turn` eighths.
int wheel(double x, double y, double cx, double cy, double r, int turn) {
  const double d = std::hypot(x - cx, y - cy);
  if (d > r) return 0;
  if (d > r - 3) return 3;
  if (d < 2) return 12;
  const double a = std::atan2(y - cy, x - cx) + turn * kPi / 8;
  return std::abs(std::sin(2 * a)) < 0.18 ? 6 : 9;
}

// A seated figure's torso, head and arm toward (hx, hy), its seat at (sx, sy).
int rider(double x, double y, double sx, double sy, double hx, double hy) {
  if (disc(x, y, sx - 3, sy - 21, 5)) return y < sy - 22 ? 13 : 11;  // the helmet
  if (stroke(x, y, sx, sy, sx - 3, sy - 15, 3.2)) return 8;
  if (stroke(x, y, sx - 3, sy - 12, hx, hy, 1.8)) return 7;
  if (stroke(x, y, sx, sy, sx - 8, sy + 8, 2.4)) return 6;  // the leg
  return 0;
}

enum class Bike { kBare, kRidden, kSidecar, kHeavy, kWreck };

// The machine facing -x over its foot point at (40, 60) of an 80 x 64
// sheet; `turn` rolls the wheels.
Sheet bike(Bike kind, int turn) {
  return outlined(5, 4, [=](double px, double py) {
    const double x = px - 40, y = py - 60;
    const bool heavy = kind == Bike::kHeavy;
    int i = 0;
    if (kind == Bike::kSidecar || heavy) {
      // The tub beside it, over its own small wheel, and its armour.
      if (std::hypot((x - 2) / 17, (y + 15) / 7) <= 1) i = y < -19 ? 12 : 10;
      if (!i && heavy && box(x, y, -32, -34, -24, -10)) i = x < -30 ? 4 : 7;
      if (!i) i = wheel(x, y, 2, -6, 6, turn);
    }
    if (!i) i = wheel(x, y, -20, -9, 9, turn);
    if (!i) i = wheel(x, y, 17, -9, 9, turn);
    if (!i && stroke(x, y, -20, -9, -15, -28, 1.6)) i = 5;                        // the fork
    if (!i && stroke(x, y, -15, -28, -20, -32, 1.3)) i = 4;                       // the bars
    if (!i && std::hypot((x + 4) / 9, (y + 23) / 4) <= 1) i = y < -24 ? 13 : 11;  // the tank
    if (!i && box(x, y, 2, -26, 16, -21)) i = 3;                                  // the seat
    if (!i && box(x, y, -8, -19, 8, -11)) i = (static_cast<int>(x) & 3) ? 6 : 4;  // the engine
    if (!i && stroke(x, y, 4, -12, 22, -14, 1.4)) i = 9;                          // the exhaust
    if (!i && stroke(x, y, -12, -16, 14, -14, 2)) i = 7;                          // the frame
    if (!i && (kind == Bike::kRidden || kind == Bike::kSidecar || heavy)) i = rider(x, y, 8, -26, -16, -30);
    if (kind == Bike::kWreck && i) {
      i = std::max(1, i - 7);
      if ((static_cast<int>(x * 3 + y) & 7) == 0) i = 2;
    }
    if (!i && kind == Bike::kWreck) {
      // Flames licking up from the engine.
      const double f = std::sin(x * 0.5 + turn) * 4;
      if (std::abs(x) < 12 && y < -20 && y > -34 + std::abs(x) + f) i = y < -28 ? 15 : 14;
    }
    return i;
  });
}

// The gunner in the tub, his launcher raised `aim` eighths of a right angle;
// `arm` raised for the throw.
Sheet gunner(int aim, bool arm) {
  return outlined(5, 4, [=](double px, double py) {
    const double x = px - 40, y = py - 60;
    const double a = aim * kPi / 14, sx = 2, sy = -20;
    const double ex = sx - 2 - 16 * std::cos(a), ey = sy - 13 - 16 * std::sin(a);
    if (!arm && stroke(x, y, sx - 2 + 4 * std::cos(a), sy - 13 + 4 * std::sin(a), ex, ey, 2.4))
      return std::hypot(x - ex, y - ey) < 2.6 ? 3 : 10;
    if (arm && stroke(x, y, sx - 3, sy - 13, sx + 4, sy - 28, 1.8)) return 7;
    if (arm && disc(x, y, sx + 4, sy - 30, 3)) return 5;  // the grenade
    return rider(x, y, sx, sy, sx - 10, sy - 10);
  });
}

// A soldier leaping (`leap` 0 standing to 1 spread) over his feet at (24,
// 60) of a 48 x 64 sheet.
Sheet jumper(double leap) {
  return outlined(3, 4, [=](double px, double py) {
    const double x = px - 24, y = py - 60;
    const double hip = -22 - 6 * leap;
    if (disc(x, y, -1, hip - 22, 5)) return y < hip - 24 ? 13 : 11;
    if (stroke(x, y, 0, hip, -1, hip - 16, 3.4)) return 8;
    if (stroke(x, y, -1, hip - 13, -8 - 4 * leap, hip - 6 - 12 * leap, 1.8)) return 7;
    if (stroke(x, y, -1, hip - 13, 7 + 3 * leap, hip - 6 - 10 * leap, 1.8)) return 7;
    if (stroke(x, y, 0, hip, -4 - 8 * leap, hip + 22 - 6 * leap, 2.4)) return 6;
    if (stroke(x, y, 0, hip, 4 + 8 * leap, hip + 22 - 4 * leap, 2.4)) return 6;
    return 0;
  });
}

// A loose tyre round (16, 16); `squash` flattens it on its bounce.
Sheet tyre(int turn, double squash) {
  Sheet s(2, 2);
  s.paint([=](double px, double py) { return wheel(px, 16 + (py - 16) / squash, 16, 16, 9, turn); });
  return s;
}

// ---- banks 86 and 85 ----

// A picture's frame turned to heading a (a full turn, 0 toward +x, y up):
// u along it, v across it downward, kept upright.
struct Turned {
  double u, v;
};
Turned turned(double x, double y, double a) {
  const double c = std::cos(a), s = std::sin(a);
  Turned t{x * c - y * s, x * s + y * c};
  if (c < 0) t = {-t.u, t.v};
  return t;
}
double headingOf(int frame, int frames) {
  const double a = frame * 2 * kPi / frames;
  // Kept within a quarter turn of level: a steep heading tilts the body
  // that far and no further.
  const double c = std::cos(a), s = std::sin(a);
  const double tilt = std::atan2(s, std::abs(c)) * 0.5;
  return c < 0 ? kPi - tilt : tilt;
}

// A squad member at its attitude (0-31) round (32, 24) of a 64 x 48 sheet,
// its gun deployed or stowed.
Sheet member(int attitude, bool armed) {
  const double a = headingOf(attitude, 32);
  return outlined(4, 3, [=](double px, double py) {
    const Turned t = turned(px - 32, py - 24, a);
    if (std::hypot(t.u / 14, t.v / 7) <= 1) return t.v < -3 ? 12 : t.u > 8 ? 14 : 8;
    if (box(t.u, t.v, -12, -13, 12, -7)) return std::abs(t.u) > 10 ? 4 : 6;  // the duct
    if (armed && stroke(t.u, t.v, 2, 6, 14, 10, 1.6)) return 3;
    if (!armed && box(t.u, t.v, -4, 6, 6, 9)) return 3;
    return 0;
  });
}

// The carrier at its attitude round (40, 32) of an 80 x 64 sheet, with or
// without its missile under it.
Sheet carrier(int attitude, bool missile) {
  const double a = headingOf(attitude, 32);
  return outlined(5, 4, [=](double px, double py) {
    const Turned t = turned(px - 40, py - 32, a);
    if (std::hypot(t.u / 22, t.v / 8) <= 1) return t.v < -3 ? 12 : t.u > 15 ? 14 : 9;
    for (double cx : {-14.0, 14.0})
      if (box(t.u, t.v, cx - 7, -14, cx + 7, -7)) return std::abs(t.u - cx) > 5 ? 4 : 6;
    if (missile && std::hypot(t.u / 16, (t.v - 13) / 3.5) <= 1) return t.u > 12 ? 15 : 11;
    if (missile && box(t.u, t.v, -2, 7, 2, 10)) return 3;
    return 0;
  });
}

// A fan's blur over a body, blade `k` of two.
Sheet fanBlur(double width, double rise, int k) {
  Sheet s(5, 4);
  s.paint([=](double px, double py) {
    const double x = px - 40, y = py - 32 + rise;
    if (std::abs(y) > 2 || std::abs(x) > width) return 0;
    return static_cast<int>(std::abs(x) + 4 * k) % 8 < 4 ? 11 : 5;
  });
  return s;
}

// The gunship by its tilt (0-6, the nose dipped 5 degrees a step) round
// (48, 32) of a 96 x 64 sheet; `burning` darkens it.
Sheet gunship(int tilt, bool burning) {
  const double a = -tilt * 5 * kPi / 180;
  return outlined(6, 4, [=](double px, double py) {
    const double dx = px - 48, dy = py - 32;
    const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
    int i = 0;
    if (std::hypot((u + 4) / 24, v / 10) <= 1) i = u < -16 && v < 0 ? 14 : v < -4 ? 11 : 8;
    if (!i && u > 16 && u < 42 && std::abs(v + 1) < 3.5 - (u - 16) * 0.06) i = 6;  // the boom
    if (!i && u > 36 && u < 44 && v > -13 && v < -1) i = 7;                        // the fin
    if (!i && std::abs(u + 2) < 2 && v > -15 && v < -9) i = 4;                     // the mast
    if (!i && box(u, v, -14, 9, 8, 12)) i = 3;                                     // the struts
    if (burning && i) i = std::max(1, i - 6);
    return i;
  });
}
Sheet rotor(int k) {
  Sheet s(6, 4);
  s.paint([=](double px, double py) {
    const double x = px - 46, y = py - 32 + 16;
    if (std::abs(y) > 2 || std::abs(x) > 44) return 0;
    return static_cast<int>(std::abs(x) + 11 * k) % 22 < 13 ? (std::abs(y) < 1 ? 12 : 7) : 0;
  });
  return s;
}
// The pod under the body, let down `drop` pixels, its tubes glowing when
// `firing`.
Sheet pod(double drop, bool firing) {
  return outlined(6, 4, [=](double px, double py) {
    const double x = px - 48, y = py - 32 - drop;
    if (box(x, y, -10, 10, 10, 18)) return y < 12 ? 11 : 7;
    if (box(x, y, -16, 12, -10, 16)) return firing ? 15 : 4;
    if (drop > 0 && std::abs(x) < 1.5 && y < 10 && y > 10 - drop) return 5;
    return 0;
  });
}

// ---- bank 127 ----

// A bird round its feet at (16, 28): wings at `beat` (-1 down to 1 up),
// folded when perched.
Sheet bird(double beat, bool perched) {
  return outlined(2, 2, [=](double px, double py) {
    const double x = px - 16, y = py - 28;
    const double by = perched ? -8 : -12;
    if (std::hypot(x / 6, (y - by) / 4) <= 1) return y < by - 1 ? 10 : 7;
    if (disc(x, y, -6, by - 4, 3)) return 11;
    if (stroke(x, y, -9, by - 4, -12, by - 3, 0.8)) return 14;  // the beak
    if (stroke(x, y, 5, by, 11, by - 2, 1.4)) return 6;         // the tail
    if (perched) return (stroke(x, y, -1, by + 3, -2, 0, 0.7) || stroke(x, y, 2, by + 3, 2, 0, 0.7)) ? 4 : 0;
    if (stroke(x, y, 0, by - 2, 3, by - 2 - 10 * beat, 1.6)) return 9;
    return 0;
  });
}

// ---- the shared banks' effects ----

// A missile round (16, 16) heading a (y up), its flame lit when `burning`.
Sheet missile(double a, bool burning, double length = 12) {
  Sheet s(2, 2);
  s.paint([=](double px, double py) {
    const double dx = px - 16, dy = py - 16;
    const double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
    if (u > -length / 2 && u < length / 2 && std::abs(v) < 2) return u > length / 2 - 2 ? 13 : 9;
    if (u > -length / 2 && u < -length / 2 + 3 && std::abs(v) < 3.5) return 5;  // the fins
    if (burning && u < -length / 2 && u > -length / 2 - 5 && std::abs(v) < 1.5) return 15;
    return 0;
  });
  return s;
}
Sheet bomb(int k) {
  Sheet s(2, 2);
  s.paint([=](double px, double py) {
    const double x = px - 16, y = py - 16;
    if (std::hypot(x / 4, y / 6) <= 1) return y < -3 ? 11 : 7;
    if (box(x, y, -3, 5, 3, 8 + k)) return 4;
    return 0;
  });
  return s;
}
// A burst of light or smoke of radius r round (16, 16): `fade` 0 bright.
Sheet puff(double r, int fade, int k) {
  Sheet s(2, 2);
  s.paint([=](double px, double py) {
    const double x = px - 16, y = py - 16, d = std::hypot(x, y);
    const double edge = r * (0.85 + 0.15 * std::sin(std::atan2(y, x) * 5 + k));
    if (d > edge) return 0;
    return std::max(1, (d < edge * 0.5 ? 15 : d < edge * 0.8 ? 12 : 8) - fade);
  });
  return s;
}
// A larger blast of radius r round (32, 32).
Sheet blast(double r, int fade) {
  Sheet s(4, 4);
  s.paint([=](double px, double py) {
    const double x = px - 32, y = py - 32, d = std::hypot(x, y);
    const double edge = r * (0.8 + 0.2 * std::sin(std::atan2(y, x) * 7));
    if (d > edge) return 0;
    return std::max(1, (d < edge * 0.4 ? 15 : d < edge * 0.75 ? 13 : 9) - fade);
  });
  return s;
}
// The fireball's tongues over its foot at (16, 28).
Sheet flames(int k, double height) {
  Sheet s(2, 2);
  s.paint([=](double px, double py) {
    const double x = px - 16, y = py - 28;
    const double top = -height + 4 * std::sin(x * 0.7 + k * 2.1);
    if (y > 0 || y < top || std::abs(x) > 12 + y * 0.2) return 0;
    return y < top * 0.6 ? 15 : y < top * 0.3 ? 13 : 10;
  });
  return s;
}
// A star of four rays round (16, 16).
Sheet star(double reach, double spin) {
  Sheet s(2, 2);
  s.paint([=](double px, double py) {
    const double x = px - 16, y = py - 16, r = std::hypot(x, y);
    if (r < reach * 0.35) return 15;
    if (r > reach) return 0;
    return std::abs(std::cos(std::atan2(y, x) * 2 + spin)) > 0.92 ? 12 : 0;
  });
  return s;
}

}  // namespace

std::map<int, DrawnBank> makeCraftBanks() {
  std::map<int, DrawnBank> banks;

  DrawnBank& b98 = banks[kBikeBank] = emptyBank();
  auto bikeCells = [&](Bike kind) {
    std::vector<int> c;
    for (int turn = 0; turn < 2; ++turn) c.push_back(addCell(b98, bike(kind, turn), -40, -60));
    return c;
  };
  const std::vector<int> bare = bikeCells(Bike::kBare), ridden = bikeCells(Bike::kRidden),
                         sidecar = bikeCells(Bike::kSidecar), heavy = bikeCells(Bike::kHeavy),
                         wreck = bikeCells(Bike::kWreck);
  std::vector<int> aims, tyres;
  for (int a = 0; a < 8; ++a) aims.push_back(addCell(b98, gunner(a, false), -40, -60));
  const int throwing = addCell(b98, gunner(0, true), -40, -60);
  const int standing = addCell(b98, jumper(0), -24, -60), leaping = addCell(b98, jumper(1), -24, -60);
  for (int t = 0; t < 4; ++t) tyres.push_back(addCell(b98, tyre(t, 1), -16, -16));
  const int flat = addCell(b98, tyre(0, 0.75), -16, -16);
  b98.animations.assign(100, ending(ridden, 8));
  // The motorcycles: the charge, the ride, the riders standing and leaping.
  for (int a : {2, 8}) setAnim(b98, a, looping(ridden));
  setAnim(b98, 9, looping({standing}));
  setAnim(b98, 11, looping({standing}));
  setAnim(b98, 13, looping({leaping}));
  setAnim(b98, 10, ending({standing, leaping}, 12));
  setAnim(b98, 46, ending({leaping, standing}, 16));
  setAnim(b98, 36, ending(bare, 8));
  // The tyres: rolling and flying, the bounce.
  setAnim(b98, 47, looping(tyres));
  setAnim(b98, 48, ending({flat}, 4));
  // The sidecar machine: model 1 (with its tub) driving, stopped and
  // crossing; model 2 (armoured) the same and its run and flight; the
  // brakes; the crash throws its tyres and rider and tells the tub to throw
  // its part off (rows 145, 146), ending the wreck's damage.
  for (int a : {51, 53, 61}) setAnim(b98, a, looping(sidecar));
  for (int a : {64, 73, 75}) setAnim(b98, a, looping(heavy));
  setAnim(b98, 60, ending(sidecar, 6));
  setAnim(b98, 68, ending(heavy, 6));
  setAnim(b98, 62, ending({sidecar[0]}, 8));
  for (int a : {69, 71, 74}) setAnim(b98, a, ending({heavy[0]}, 8));
  setAnim(b98, 57, calling(wreck[0], "call 145 call 146 set8 2 9", wreck[1]));
  setAnim(b98, 58, ending(wreck, 8));
  // The gunner: his commands, the throw (a grenade, row 143), rising, the
  // aim by variable 0, the volleys by aim (rows 147-150).
  for (int a = 78; a <= 85; ++a) setAnim(b98, a, looping({aims[0]}));
  setAnim(b98, 86, calling(throwing, "call 143", aims[0]));
  setAnim(b98, 87, ending({aims[2], aims[0]}, 6));
  setAnim(b98, 88, picking(aims));
  for (int a = 89; a <= 92; ++a)
    setAnim(b98, a,
            calling(aims[static_cast<size_t>(2 * (a - 89))], std::string("call ").append(std::to_string(147 + a - 89)),
                    aims[static_cast<size_t>(2 * (a - 89) + 1)]));
  setAnim(b98, 93, looping({aims[0]}));
  // The motorcycles (580, model 2 838, the rider 582, the flash 2128), the
  // tyres (581), the riders' soldiers (189, 275, 375), the wreck (544, 571).
  b98.palettes = {ramp(1, 580 - 512, 184, 56, 40),  ramp(1, 838 - 512, 104, 120, 72),
                  ramp(1, 582 - 512, 152, 136, 96), ramp(4, 2128 - 2048, 255, 240, 224),
                  ramp(1, 581 - 512, 96, 96, 100),  ramp(0, 189, 136, 128, 88),
                  ramp(0, 275, 120, 120, 128),      ramp(0, 375, 176, 148, 104),
                  ramp(1, 544 - 512, 88, 84, 80),   ramp(1, 571 - 512, 120, 128, 80)};

  DrawnBank& b86 = banks[kFanBank] = emptyBank();
  std::vector<int> armed, stowed, loaded, empty, fan;
  for (int a = 0; a < 32; ++a) {
    armed.push_back(addCell(b86, member(a, true), -32, -24));
    stowed.push_back(addCell(b86, member(a, false), -32, -24));
    loaded.push_back(addCell(b86, carrier(a, true), -40, -32));
    empty.push_back(addCell(b86, carrier(a, false), -40, -32));
  }
  for (int k = 0; k < 2; ++k) fan.push_back(addCell(b86, fanBlur(22, 0, k), -40, -32));
  std::vector<int> smallFan;
  for (int k = 0; k < 2; ++k) smallFan.push_back(addCell(b86, fanBlur(13, -8, k), -40, -32));
  b86.animations.assign(32, ending({stowed[16]}, 8));
  // The squad's member by attitude (variable 0), armed and stowed; its fan;
  // the deploy. The carrier by attitude with and without its missile; its
  // fans.
  setAnim(b86, 18, picking(armed));
  setAnim(b86, 19, picking(stowed));
  setAnim(b86, 20, looping(smallFan, 1));
  setAnim(b86, 30, ending({stowed[16], armed[16]}, 8));
  setAnim(b86, 2, picking(loaded));
  setAnim(b86, 3, picking(empty));
  setAnim(b86, 4, looping(fan, 1));
  // The squad (2730, 2735, their shots 2731, 2736; sparks 648, 2737, 2546),
  // the carrier's flash (780).
  b86.palettes = {ramp(5, 2730 - 2560, 96, 112, 152),  ramp(5, 2735 - 2560, 112, 136, 96),
                  ramp(5, 2731 - 2560, 255, 200, 120), ramp(5, 2736 - 2560, 255, 232, 96),
                  ramp(1, 648 - 512, 255, 216, 96),    ramp(5, 2737 - 2560, 255, 176, 64),
                  ramp(4, 2546 - 2048, 255, 144, 48),  ramp(1, 780 - 512, 255, 255, 255)};

  DrawnBank& b85 = banks[kGunshipBank] = emptyBank();
  std::vector<int> body, blades;
  for (int t = 0; t < 7; ++t) body.push_back(addCell(b85, gunship(t, false), -48, -32));
  const int burning = addCell(b85, gunship(6, true), -48, -32);
  for (int k = 0; k < 2; ++k) blades.push_back(addCell(b85, rotor(k), -48, -32));
  const int podUp = addCell(b85, pod(0, false), -48, -32), podHalf = addCell(b85, pod(5, false), -48, -32),
            podDown = addCell(b85, pod(10, false), -48, -32), podFiring = addCell(b85, pod(10, true), -48, -32);
  b85.animations.assign(16, ending({body[3]}, 8));
  // The gunship by tilt (variable 0); its turn (the flip toggled half way);
  // the pod lowered, firing and raised; the rotor; the burning climb.
  setAnim(b85, 3, picking(body));
  setAnim(b85, 4, cellOf(body[0]).append(" wait 4 call 0 ").append(cellOf(body[0])).append(" wait 4 end"));
  setAnim(b85, 5, ending({podUp, podHalf, podDown}, 8));
  setAnim(b85, 6, looping({podFiring, podDown}));
  setAnim(b85, 7, ending({podDown, podHalf, podUp}, 8));
  setAnim(b85, 11, looping(blades, 1));
  setAnim(b85, 15, looping({burning}));
  // The two looks' body and pod (903, 904; 2200, 2201), the flashes (906,
  // 907).
  b85.palettes = {ramp(1, 903 - 512, 112, 124, 96),    ramp(1, 904 - 512, 120, 120, 128),
                  ramp(4, 2200 - 2048, 176, 152, 104), ramp(4, 2201 - 2048, 144, 128, 96),
                  ramp(1, 906 - 512, 255, 240, 208),   ramp(1, 907 - 512, 255, 224, 160)};

  DrawnBank& b127 = banks[kBirdBank] = emptyBank();
  const int perched = addCell(b127, bird(0, true), -16, -28), crouched = addCell(b127, bird(0.3, true), -16, -26);
  std::vector<int> flap;
  for (double beat : {1.0, 0.3, -0.6, 0.3}) flap.push_back(addCell(b127, bird(beat, false), -16, -28));
  const int glide = addCell(b127, bird(0.1, false), -16, -28);
  b127.animations.assign(8, ending({perched}, 10));
  // The hop, perched, the other perch end; flapping and gliding.
  setAnim(b127, 2, ending({crouched, perched}, 10));
  setAnim(b127, 5, looping(flap));
  setAnim(b127, 6, looping({glide}));
  b127.palettes = {ramp(1, 760 - 512, 136, 100, 64)};
  return banks;
}

void addCraftAnimations(std::map<int, DrawnBank>& drawn) {
  // Bank 22: the carrier's missile (dropped, starting, landing, cruising,
  // running); the gunship's missiles by tilt and cruising, its bomb; the
  // squad's muzzle (its bullet by row 127) and bullet; the sidecar's
  // missile by its heading (variable 0) and the gunner's grenade.
  DrawnBank& weapons = drawn[22];
  const int level = addCell(weapons, missile(kPi, false), -16, -16),
            lit = addCell(weapons, missile(kPi, true), -16, -16);
  setAnim(weapons, 27, ending({level}, 6));
  for (int a : {28, 29, 30}) setAnim(weapons, a, looping({lit, level}));
  for (int t = 0; t < 7; ++t) {
    const int m = addCell(weapons, missile(kPi + t * 5 * kPi / 180, true, 10), -16, -16);
    setAnim(weapons, 33 + t, looping({m}));
  }
  setAnim(weapons, 40, looping({lit, level}));
  const int bombs[2] = {addCell(weapons, bomb(0), -16, -16), addCell(weapons, bomb(1), -16, -16)};
  setAnim(weapons, 41, looping({bombs[0], bombs[1]}));
  const int muzzle[2] = {addCell(weapons, star(8, 0), -16, -16), addCell(weapons, star(5, 0.5), -16, -16)};
  setAnim(weapons, 72, cellOf(muzzle[0]).append(" wait 4 call 127 ").append(cellOf(muzzle[1])).append(" wait 4 end"));
  const int bullet[2] = {addCell(weapons, puff(3, 0, 0), -16, -16), addCell(weapons, puff(2.5, 0, 1), -16, -16)};
  setAnim(weapons, 73, looping({bullet[0], bullet[1]}));
  std::vector<int> headings;
  for (int h = 0; h < 32; ++h) headings.push_back(addCell(weapons, missile(h * 2 * kPi / 32, true, 10), -16, -16));
  setAnim(weapons, 96, picking(headings));
  const int grenade[2] = {addCell(weapons, bomb(0), -16, -16), addCell(weapons, puff(3.5, 4, 2), -16, -16)};
  setAnim(weapons, 98, looping({grenade[0], grenade[1]}));

  // Bank 23: the wreck's blast (its damage ends half way), the fireball and
  // its flames.
  DrawnBank& blasts = drawn[23];
  const int big[3] = {addCell(blasts, blast(14, 0), -32, -32), addCell(blasts, blast(22, 1), -32, -32),
                      addCell(blasts, blast(26, 5), -32, -32)};
  setAnim(blasts, 50,
          cellOf(big[0])
              .append(" wait 3 ")
              .append(cellOf(big[1]))
              .append(" wait 3 set8 2 0 ")
              .append(cellOf(big[2]))
              .append(" wait 6 end"));
  const int fire[2] = {addCell(blasts, flames(0, 22), -16, -28), addCell(blasts, flames(1, 18), -16, -28)};
  setAnim(blasts, 51, looping({fire[0], fire[1]}, 3));
  setAnim(blasts, 52, ending({fire[1], addCell(blasts, flames(2, 10), -16, -28)}, 6));

  // Bank 24: the squad's crash sparks, the dust and the driver's, the
  // launch smokes, the missiles' smokes, sand and the gunship's flashes.
  DrawnBank& fx = drawn[24];
  std::vector<int> sparks, smoke, dust;
  for (int k = 0; k < 3; ++k) sparks.push_back(addCell(fx, star(4 + 2 * k, k * 0.6), -16, -16));
  for (double r : {3.0, 5.0, 7.0, 8.0}) smoke.push_back(addCell(fx, puff(r, 3, static_cast<int>(r)), -16, -16));
  for (double r : {4.0, 7.0, 9.0}) dust.push_back(addCell(fx, puff(r, 6, static_cast<int>(r)), -16, -16));
  for (int a = 116; a <= 121; ++a) setAnim(fx, a, looping(sparks));
  setAnim(fx, 205, looping(dust, 3));
  for (int a : {206, 209, 210, 211, 212}) setAnim(fx, a, ending(smoke, 8));
  setAnim(fx, 215, ending(dust, 8));
  setAnim(fx, 92, ending(dust, 8));
  setAnim(fx, 171, ending(sparks, 8));
  for (int a = 40; a <= 43; ++a) setAnim(fx, a, ending({sparks[2], sparks[1]}, 8));
  // Gaps of a bank's animation list are rows without an animation.
  for (DrawnBank* b : {&weapons, &blasts, &fx})
    for (std::string& a : b->animations)
      if (a.empty()) a = "null";
}

std::vector<RuntimePalette> craftPalettes() {
  auto ramped = [](int number, int r, int g, int b) {
    return RuntimePalette{number, paletteColours(rampRgb(r, g, b))};
  };
  return {
      // The gunship's missiles, their smoke and flash (5171, 5172, 5206,
      // 5207), its bomb (5316); the sidecar's missile fire (5194); the
      // carrier's missile, body and the squad's fan (5205, 5317, 5318).
      ramped(5171, 168, 168, 160), ramped(5172, 255, 224, 144), ramped(5206, 200, 200, 192),
      ramped(5207, 176, 184, 176), ramped(5316, 96, 100, 88),   ramped(5194, 255, 160, 64),
      ramped(5205, 208, 208, 200), ramped(5317, 104, 120, 144), ramped(5318, 136, 136, 144),
  };
}

}  // namespace demodisc
