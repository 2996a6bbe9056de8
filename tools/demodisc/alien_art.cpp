// The demo disc's aliens: the Ogro, Ogroa, Ogrob, captive alien and escort drawn in shaded ovals.
#include "tools/demodisc/alien_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "tools/demodisc/alien_scripts.h"
#include "tools/demodisc/sheet.h"
#include "tools/demodisc/soldier_art.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;
double rad(double deg) { return deg * kPi / 180; }

// An oval shaded from `light` at its upper left to `dark` at its rim, with
// a dark outline; `turn` in degrees, counter-clockwise on the screen.
struct Oval {
  double x, y, rx, ry, turn;
  int dark, light;
  bool outline = true;
};

void draw(Sheet& s, const Oval& o) {
  const double c = std::cos(rad(o.turn)), sn = std::sin(rad(o.turn)), reach = std::max(o.rx, o.ry) + 1;
  const double rim = 1 - 1.1 / std::max(1.0, std::min(o.rx, o.ry));
  for (int y = static_cast<int>(o.y - reach); y <= static_cast<int>(o.y + reach); ++y)
    for (int x = static_cast<int>(o.x - reach); x <= static_cast<int>(o.x + reach); ++x) {
      const double dx = x + 0.5 - o.x, dy = y + 0.5 - o.y;
      const double u = (dx * c - dy * sn) / o.rx, v = (dx * sn + dy * c) / o.ry;
      const double r = std::sqrt(u * u + v * v);
      if (r > 1) continue;
      if (o.outline && r > rim) {
        s.put(x, y, 1);
        continue;
      }
      const double l = std::clamp(0.55 - 0.3 * dx / o.rx - 0.4 * dy / o.ry, 0.0, 1.0);
      const double t = std::clamp(0.45 * (1 - r) + 0.55 * l, 0.0, 1.0);
      s.put(x, y, o.dark + static_cast<int>(std::lround((o.light - o.dark) * t)));
    }
}
// An oval between two points, `thick` across.
Oval limb(double x0, double y0, double x1, double y1, double thick, int dark, int light) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  return {(x0 + x1) / 2, (y0 + y1) / 2, len / 2 + thick / 2, thick / 2, -std::atan2(y1 - y0, x1 - x0) * 180 / kPi,
          dark,          light};
}
void dot(Sheet& s, double x, double y, double r, int index) {
  for (int v = static_cast<int>(y - r - 1); v <= static_cast<int>(y + r + 1); ++v)
    for (int u = static_cast<int>(x - r - 1); u <= static_cast<int>(x + r + 1); ++u)
      if (std::hypot(u + 0.5 - x, v + 0.5 - y) <= r) s.put(u, v, index);
}

// The sheet turned about its centre, and mirrored top to bottom.
Sheet turned(const Sheet& s, double deg) {
  Sheet out(s.width() / kSide, s.height() / kSide);
  const double c = std::cos(rad(deg)), sn = std::sin(rad(deg)), cx = s.width() / 2.0, cy = s.height() / 2.0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      out.put(x, y,
              s.at(static_cast<int>(std::floor(cx + dx * c - dy * sn)),
                   static_cast<int>(std::floor(cy + dx * sn + dy * c))));
    }
  return out;
}
Sheet upsideDown(const Sheet& s) {
  Sheet out(s.width() / kSide, s.height() / kSide);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.put(x, s.height() - 1 - y, s.at(x, y));
  return out;
}
// Every drawn texel darker by `by` (the charred, the back beam).
Sheet darker(const Sheet& s, int by) {
  Sheet out(s.width() / kSide, s.height() / kSide);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (const int i = s.at(x, y)) out.put(x, y, std::max(1, i - by));
  return out;
}

// An animation's script from the objects' own, its frames drawn: each wait
// cut into frames of `step` units through the cells.
void framed(DrawnBank& bank, int n, const std::string& script, const std::vector<int>& cells, int step = 8) {
  if (bank.animations.size() <= static_cast<size_t>(n)) bank.animations.resize(static_cast<size_t>(n) + 1, "");
  bank.animations[static_cast<size_t>(n)] = withFrames(script, cells, step);
}

// A rising star of `rays` round the centre, `t` 0-1 of the way out.
Sheet burst(int columns, double t, int rays, double reach, int light) {
  Sheet s(columns, columns);
  const double cx = s.width() / 2.0, cy = s.height() / 2.0;
  s.paint([=](double x, double y) {
    const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    const double edge = reach * (0.35 + 0.65 * t);
    if (r > edge) return 0;
    const double ray = std::abs(std::cos(a * rays / 2 + t * 3));
    if (r < edge * 0.3 * (1 - t)) return light;
    if (ray > 0.85 - 0.3 * t && r > edge * 0.4) return r > edge - 1.5 ? 1 : light - 3;
    return 0;
  });
  return s;
}

// A ring of dust or a splash, `t` 0-1 of the way out, low and wide.
Sheet splash(int columns, int rows, double t, int light) {
  Sheet s(columns, rows);
  const double cx = s.width() / 2.0, base = s.height() - 2;
  for (int k = 0; k < 9; ++k) {
    const double a = rad(15 + 150.0 * k / 8), d = 4 + (s.width() / 2.0 - 6) * t;
    const double r = 3.2 * (1 - 0.7 * t) + 0.8;
    dot(s, cx + d * std::cos(a), base - d * std::sin(a) * 0.55 + 4 * t * t, r, k % 2 ? light : light - 3);
  }
  return s;
}

// ---- the Ogro (bank 26) ----

// The squat alien facing left, feet at (32, 58) of a 64 x 64 sheet.
struct OgroPose {
  double bob = 0;     // the body up (positive) or down
  double step = 0;    // the legs apart, -1 to 1
  double arm = 200;   // the front arm's angle (180 straight ahead, 270 up)
  double reach = 12;  // its length
  double mouth = 0;   // 0 shut to 1 wide open
  double squash = 1;  // the body's height
  double lean = 0;    // the body's tilt
  bool eyesShut = false;
};

Sheet ogro(const OgroPose& p) {
  Sheet s(4, 4);
  const double by = 40 - p.bob, bh = 14 * p.squash;
  // The back leg, the back arm, the body, the front leg, the front arm.
  draw(s, limb(38, by + 6, 40 - 5 * p.step, 56, 9, 3, 7));
  draw(s, limb(42, by - 2, 48, by + 8, 6, 3, 7));
  draw(s, Oval{32, by, 18, bh, p.lean, 5, 12});
  draw(s, Oval{24, by + 4, 10, bh * 0.55, p.lean, 8, 13, false});
  draw(s, limb(28, by + 8, 26 + 5 * p.step, 56, 10, 4, 9));
  const double ax = 24 + p.reach * std::cos(rad(p.arm)), ay = by - p.reach * std::sin(rad(p.arm));
  draw(s, limb(24, by, ax, ay, 6, 4, 10));
  for (int k = -1; k <= 1; ++k) draw(s, limb(ax, ay, ax - 5, ay + 3.5 * k, 2.5, 11, 14));
  // The mouth, its teeth; the eyes on their stalks.
  if (p.mouth > 0) {
    draw(s, Oval{18, by + 3, 6, 1.5 + 4 * p.mouth, 0, 1, 2, false});
    for (int k = 0; k < 3; ++k) s.put(15 + 3 * k, static_cast<int>(by + 1 - 2 * p.mouth), 15);
  } else {
    for (int x = 13; x < 24; ++x) s.put(x, static_cast<int>(by + 3), 1);
  }
  for (int k = 0; k < 2; ++k) {
    const double sx = 24 + 9 * k, top = by - bh - 8 + 2 * k;
    draw(s, limb(sx + 2, by - bh + 4, sx, top, 3, 5, 9));
    if (p.eyesShut) {
      draw(s, Oval{sx, top, 4, 1.5, 0, 1, 3, false});
    } else {
      draw(s, Oval{sx, top, 4, 4, 0, 12, 15});
      dot(s, sx - 1.5, top, 1.6, 1);
    }
  }
  return s;
}

// The curled ball, its centre at the sheet's: stripes of tucked limbs,
// turned by `turn`; `blur` adds the spin's smear.
Sheet ogroBall(double turn, bool blur) {
  Sheet s(4, 4);
  if (blur)
    for (int k = 0; k < 3; ++k)
      draw(s, Oval{32 + 3 * std::cos(rad(turn + 120 * k)), 32 + 3 * std::sin(rad(turn + 120 * k)), 16, 16, 0, 2, 4,
                   false});
  draw(s, Oval{32, 32, 15, 15, 0, 5, 12});
  for (int k = 0; k < 3; ++k) {
    const double a = rad(turn + 120 * k);
    draw(s, limb(32 + 4 * std::cos(a), 32 + 4 * std::sin(a), 32 + 13 * std::cos(a + 0.6), 32 + 13 * std::sin(a + 0.6),
                 4, 3, 7));
  }
  dot(s, 32 + 8 * std::cos(rad(turn + 60)), 32 + 8 * std::sin(rad(turn + 60)), 2.6, 15);
  return s;
}

// A piece of the Ogro: a chunk with a claw or an eye, turned; lying when
// landed (with a splash of its colour where gore shows).
Sheet ogroPart(int index, double turn, bool landed, bool gore) {
  Sheet s(2, 2);
  const double cx = 16, cy = landed ? 24 : 16;
  draw(s, Oval{cx, cy, 7.0 + index % 3, landed ? 3.5 : 5.5, turn, 5, 12});
  if (index < 2) {
    draw(s, Oval{cx - 4, cy - 3, 3, 3, 0, 12, 15});
    dot(s, cx - 5, cy - 3, 1.2, 1);
  } else {
    draw(s, limb(cx, cy, cx - 8 * std::cos(rad(turn)), cy + 8 * std::sin(rad(turn)), 3, 10, 14));
  }
  if (landed && gore)
    for (int k = 0; k < 4; ++k) dot(s, cx - 9 + 6 * k, 29, 1.5, 3);
  return s;
}

// A larva: a grub of four segments, `curl` 0 flat to 1 rolled up, `swell`
// its size, the anchor at its belly (or its centre when rolled).
Sheet larva(double curl, double swell, double phase) {
  Sheet s(2, 2);
  for (int k = 3; k >= 0; --k) {
    const double a = rad(180 + k * 60 * curl + 12 * std::sin(phase + k));
    const double r = (3.2 + 0.4 * k) * swell;
    const double x = 16 + (curl > 0.5 ? 0 : 10) + (7 - 2 * curl) * k * std::cos(a) * 0.8;
    const double y = (curl > 0.5 ? 16 : 26) + (7 - 2 * curl) * k * std::sin(a) * 0.8 - r * (1 - curl) + 1;
    draw(s, Oval{x, y, r + 0.6, r, 0, 5, 13});
  }
  return s;
}

// The Ogro burning: its body dark under leaping flames.
Sheet burning(const OgroPose& p, double flicker) {
  Sheet s = darker(ogro(p), 4);
  for (int k = 0; k < 5; ++k) {
    const double x = 16 + 8 * k, h = 8 + 5 * std::abs(std::sin(flicker + k * 1.7));
    draw(s, Oval{x, 30 - h / 2 + 8 * (k % 2), 4, h, 0, 12, 15, false});
  }
  return s;
}

}  // namespace

DrawnBank ogroBank() {
  using namespace alien_scripts;
  DrawnBank bank = emptyBank();
  const std::vector<std::string> script = bank26();
  bank.animations = script;
  auto at = [&](const Sheet& s) { return addCell(bank, s, -32, -58); };
  auto ball = [&](const Sheet& s) { return addCell(bank, s, -32, -32); };
  auto small = [&](const Sheet& s) { return addCell(bank, s, -16, -28); };
  auto centred = [&](const Sheet& s) { return addCell(bank, s, -16, -16); };
  auto pose = [](std::function<void(OgroPose&)> f) {
    OgroPose p;
    f(p);
    return p;
  };
  // Standing, breathing; blinking; looking round.
  const int stand = at(ogro({})), breathe = at(ogro(pose([](OgroPose&p) { p.bob = 1, p.squash = 0.95; })));
  const int blink = at(ogro(pose([](OgroPose& p) { p.eyesShut = true; })));
  const int look = at(ogro(pose([](OgroPose& p) { p.arm = 240, p.lean = 6; })));
  framed(bank, 1, script[1], {stand, breathe}, 10);
  framed(bank, 52, script[52], {stand, blink, stand, breathe}, 10);
  framed(bank, 53, script[53], {look, stand}, 10);
  std::vector<int> walk;
  for (int k = 0; k < 4; ++k)
    walk.push_back(at(ogro(pose(
        [k](OgroPose& p) { p.step = std::sin(k * kPi / 2), p.bob = (k % 2) * 1.5, p.arm = 210 - 10 * (k % 2); }))));
  framed(bank, 3, script[3], walk, 2);
  framed(bank, 5, script[5], {walk[2], walk[1]}, 4);
  const int front = at(ogro(pose([](OgroPose& p) { p.squash = 0.9, p.arm = 260, p.reach = 8; })));
  framed(bank, 6, script[6], {front, front}, 6);
  // Crouches, jumps, falls and landings.
  const int crouch = at(ogro(pose([](OgroPose& p) { p.bob = -6, p.squash = 0.8, p.arm = 160, p.reach = 9; })));
  const int rise = at(ogro(pose([](OgroPose& p) { p.bob = 4, p.step = 0.8, p.arm = 250, p.reach = 14; })));
  const int air = at(ogro(pose([](OgroPose& p) { p.bob = 2, p.step = -0.6, p.arm = 200, p.mouth = 0.3; })));
  const int land = at(ogro(pose([](OgroPose& p) { p.bob = -4, p.squash = 0.85, p.step = 0.9; })));
  for (int n : {7, 59}) framed(bank, n, script[static_cast<size_t>(n)], {crouch});
  for (int n : {58, 60, 40}) framed(bank, n, script[static_cast<size_t>(n)], {rise, air}, 4);
  for (int n : {8, 41, 55}) framed(bank, n, script[static_cast<size_t>(n)], {air});
  for (int n : {9, 42, 56}) framed(bank, n, script[static_cast<size_t>(n)], {land, stand}, 4);
  // The spit, the claw.
  const int gape = at(ogro(pose([](OgroPose& p) { p.mouth = 1, p.lean = -8; })));
  const int half = at(ogro(pose([](OgroPose& p) { p.mouth = 0.5; })));
  framed(bank, 30, script[30], {half, gape, gape, half}, 4);
  std::vector<int> claw;
  for (int k = 0; k < 5; ++k)
    claw.push_back(
        at(ogro(pose([k](OgroPose& p) { p.arm = 185 - 5 * k, p.reach = 10 + 8 * (k % 4), p.lean = -3 * k; }))));
  framed(bank, 44, script[44], claw, 4);
  // Winding up to pounce; the ball curled and spinning; the bounce.
  const int wind = at(ogro(pose([](OgroPose& p) { p.bob = -8, p.squash = 0.7, p.arm = 150, p.reach = 6; })));
  const int wound =
      at(ogro(pose([](OgroPose& p) { p.bob = -10, p.squash = 0.65, p.arm = 140, p.reach = 5, p.eyesShut = true; })));
  framed(bank, 46, script[46], {wind, wound}, 4);
  framed(bank, 62, script[62], {wound, wind}, 4);
  std::vector<int> curled, spinning;
  for (int k = 0; k < 4; ++k) {
    curled.push_back(ball(ogroBall(90.0 * k, false)));
    spinning.push_back(ball(ogroBall(90.0 * k, true)));
  }
  framed(bank, 47, script[47], curled, 1);
  framed(bank, 48, script[48], spinning, 1);
  framed(bank, 64, script[64], curled, 1);
  const int squashed = at(ogro(pose([](OgroPose& p) { p.bob = -9, p.squash = 0.6, p.step = 1, p.arm = 170; })));
  framed(bank, 49, script[49], {squashed, crouch}, 4);
  framed(bank, 50, script[50], {crouch, stand}, 4);
  framed(bank, 57, script[57], {air});
  framed(bank, 65, script[65], {squashed, land}, 4);
  // The bounce's dust and the ricochet's flash.
  std::vector<int> dust, flash;
  for (int k = 1; k <= 4; ++k) {
    dust.push_back(addCell(bank, splash(4, 2, k / 4.0, 12), -32, -30));
    flash.push_back(addCell(bank, burst(4, k / 4.0, 6, 28, 15), -32, -32));
  }
  framed(bank, 72, script[72], dust, 2);
  framed(bank, 63, script[63], flash, 2);
  // The deaths.
  std::vector<int> sink, pop, fire, ash;
  for (int k = 0; k < 4; ++k) {
    sink.push_back(at(ogro(pose(
        [k](OgroPose& p) { p.bob = -4.0 * k, p.squash = 1 - 0.15 * k, p.eyesShut = k > 1, p.arm = 200 - 20 * k; }))));
    pop.push_back(at(ogro(pose([k](OgroPose& p) { p.squash = 1 + 0.12 * k, p.bob = 2.0 * k, p.mouth = 0.3 * k; }))));
    fire.push_back(at(burning(OgroPose{}, k * 1.3)));
    ash.push_back(at(darker(ogro(pose([k](OgroPose& p) { p.bob = -3.0 * k, p.squash = 1 - 0.2 * k; })), 7)));
  }
  const int flung = at(turned(ogro(pose([](OgroPose& p) { p.eyesShut = true, p.step = 1, p.arm = 260; })), 60));
  const int lying = at(turned(ogro(pose([](OgroPose& p) { p.eyesShut = true; })), 90));
  framed(bank, 11, script[11], sink, 6);
  framed(bank, 12, script[12], {flung});
  framed(bank, 13, script[13], {lying});
  framed(bank, 14, script[14], pop, 4);
  framed(bank, 27, script[27], fire, 2);
  framed(bank, 28, script[28], ash, 6);
  // The six parts flying and landed (with a splash, or clean).
  static const int kPartIndex[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 4, 4, 4};
  for (int n = 15; n <= 26; ++n) {
    const int i = kPartIndex[n - 15], kind = (n - 15) % 3;
    std::vector<int> cells;
    if (kind == 0) {
      for (int k = 0; k < 4; ++k) cells.push_back(centred(ogroPart(i, 90.0 * k, false, true)));
    } else {
      cells.push_back(addCell(bank, ogroPart(i, 0, true, kind == 1), -16, -28));
    }
    framed(bank, n, script[static_cast<size_t>(n)], cells, 2);
  }
  // The larvae.
  std::vector<int> rolled, crawl;
  for (int k = 0; k < 4; ++k) {
    rolled.push_back(centred(larva(1, 1, k)));
    crawl.push_back(small(larva(0, 1, k * 1.5)));
  }
  framed(bank, 31, script[31], rolled, 1);
  framed(bank, 32, script[32], {rolled[0], crawl[0]}, 4);
  framed(bank, 33, script[33], {small(larva(0.4, 0.9, 0)), small(larva(0, 1.1, 1))}, 4);
  framed(bank, 34, script[34], {small(larva(0, 1.2, 0)), small(larva(0, 1.45, 1)), small(larva(0, 1.7, 2))}, 4);
  framed(bank, 35, script[35], crawl, 2);
  framed(bank, 36, script[36], {centred(darker(larva(1, 1, 0), 4))});
  framed(bank, 37, script[37], {small(darker(larva(0, 0.9, 0), 4))});
  std::vector<int> bite;
  for (int k = 1; k <= 3; ++k) bite.push_back(addCell(bank, splash(2, 2, k / 3.0, 14), -16, -30));
  framed(bank, 38, script[38], bite, 2);
  // Thrown by a player: carried, launched, falling, landed.
  framed(bank, 67, script[67], {at(turned(ogro(pose([](OgroPose& p) { p.eyesShut = true, p.arm = 270; })), 20))});
  framed(bank, 68, script[68], {ball(ogroBall(0, false)), ball(ogroBall(180, false))}, 4);
  framed(bank, 69, script[69], {flung});
  framed(bank, 70, script[70], {lying});
  bank.hitDefs = ogroHitRows();
  return bank;
}

namespace {

// ---- the Ogroa (bank 108) ----

// The small alien on the floor, facing left, feet at (16, 30) of a 32 x 32
// sheet: a round body, one big eye, four legs.
struct OgroaPose {
  double step = 0;  // the legs' phase
  double tuck = 0;  // legs drawn in (a hop)
  double squash = 1;
  double look = 0;     // the eye turned: -1 forward, 1 back
  double open = 0;     // the mouth open (bubbles)
  bool front = false;  // seen from the front (turning)
};
Sheet ogroa(const OgroaPose& p) {
  Sheet s(2, 2);
  const double by = 18 + 2 * p.tuck, r = 8 * p.squash;
  for (int k = 0; k < 4; ++k) {
    const double x0 = 11 + 3.5 * k, spread = (k - 1.5) * (3 - 2 * p.tuck) + 2 * std::sin(p.step + k * 1.6);
    draw(s, limb(x0, by + 4, x0 + spread, 30 - 4 * p.tuck, 2.2, k % 2 ? 3 : 5, k % 2 ? 7 : 9));
  }
  draw(s, Oval{16, by, 9, r, 0, 5, 12});
  draw(s, limb(18, by - r + 2, 22, by - r - 5, 1.6, 6, 10));
  dot(s, 22, by - r - 5.5, 1.4, 14);
  const double ex = p.front ? 16 : 11 + 2 * p.look;
  draw(s, Oval{ex, by - 1, 4.5, 4.5 * p.squash, 0, 12, 15});
  dot(s, ex - 1.5 + 1.5 * p.look, by - 1, 1.7, 1);
  if (p.open > 0) draw(s, Oval{ex - 2, by + 5, 3, 1 + 2 * p.open, 0, 1, 2, false});
  return s;
}
Sheet bubble(double t) {
  Sheet s(1, 1);
  const double r = 4 + 2 * t;
  s.paint([=](double x, double y) {
    const double d = std::hypot(x - 8, y - 8);
    if (d > r) return 0;
    if (d > r - 1.2) return 12;
    return std::hypot(x - 6.5, y - 6.5) < 1.6 ? 15 : 0;
  });
  return s;
}
Sheet eyeball(double turn) {
  Sheet s(2, 2);
  draw(s, Oval{16, 16, 6, 6, 0, 11, 15});
  dot(s, 16 + 3 * std::cos(rad(turn)), 16 + 3 * std::sin(rad(turn)), 2.2, 1);
  return s;
}

}  // namespace

DrawnBank ogroaBank() {
  using namespace alien_scripts;
  DrawnBank bank = emptyBank();
  const std::vector<std::string> script = bank108();
  bank.animations = script;
  // On the floor the feet are the anchor; on the ceiling it hangs from it.
  auto floor = [&](const Sheet& s) { return addCell(bank, s, -16, -30); };
  auto ceiling = [&](const Sheet& s) { return addCell(bank, upsideDown(s), -16, -2); };
  auto both = [&](const OgroaPose& p) { return std::pair{floor(ogroa(p)), ceiling(ogroa(p))}; };
  auto pose = [](std::function<void(OgroaPose&)> f) {
    OgroaPose p;
    f(p);
    return p;
  };
  const auto [stand, hang] = both({});
  const auto [peek, peekHang] = both(pose([](OgroaPose& p) { p.look = 1; }));
  framed(bank, 1, script[1], {stand, peek}, 8);
  framed(bank, 11, script[11], {hang, peekHang}, 8);
  std::vector<int> walk, crawl;
  for (int k = 0; k < 4; ++k) {
    const auto [w, c] = both(pose([k](OgroaPose& p) { p.step = k * kPi / 2; }));
    walk.push_back(w);
    crawl.push_back(c);
  }
  framed(bank, 2, script[2], walk, 2);
  framed(bank, 12, script[12], crawl, 2);
  const auto [hop, hopHang] = both(pose([](OgroaPose& p) { p.tuck = 1; }));
  const auto [land, landHang] = both(pose([](OgroaPose& p) { p.squash = 0.75; }));
  framed(bank, 3, script[3], {hop});
  framed(bank, 4, script[4], {land, stand}, 4);
  framed(bank, 13, script[13], {landHang, hang}, 4);
  const auto [front, frontHang] = both(pose([](OgroaPose& p) { p.front = true; }));
  framed(bank, 5, script[5], {front});
  framed(bank, 14, script[14], {frontHang});
  // The leap across: off one surface, over in mid-air, to the other.
  framed(bank, 7, script[7], {hop});
  framed(bank, 34, script[34], {hopHang});
  std::vector<int> overUp, overDown;
  for (int k = 1; k <= 3; ++k) {
    overUp.push_back(addCell(bank, turned(ogroa(pose([](OgroaPose& p) { p.tuck = 1; })), 60.0 * k), -16, -16));
    overDown.push_back(addCell(bank, turned(ogroa(pose([](OgroaPose& p) { p.tuck = 1; })), 180 + 60.0 * k), -16, -16));
  }
  framed(bank, 8, script[8], overUp, 2);
  framed(bank, 33, script[33], overDown, 2);
  framed(bank, 9, script[9], {hopHang});
  framed(bank, 35, script[35], {hop});
  // The eye dropped from the ceiling; the bubbles blown on the floor.
  const int noEye = ceiling(ogroa(pose([](OgroaPose& p) { p.look = -1, p.squash = 0.9; })));
  framed(bank, 16, script[16], {hang, noEye, hang}, 4);
  const auto [blow, blowHang] = both(pose([](OgroaPose& p) { p.open = 1; }));
  (void)blowHang;
  for (int n : {20, 21, 22}) framed(bank, n, script[static_cast<size_t>(n)], {blow, stand}, 4);
  framed(bank, 25, script[25], {addCell(bank, bubble(0), -8, -8), addCell(bank, bubble(0.3), -8, -8)}, 4);
  framed(bank, 26, script[26], {addCell(bank, burst(1, 0.7, 6, 7, 12), -8, -8)});
  std::vector<int> eye;
  for (int k = 0; k < 4; ++k) eye.push_back(addCell(bank, eyeball(90.0 * k), -16, -16));
  framed(bank, 17, script[17], eye, 2);
  framed(bank, 18, script[18],
         {addCell(bank, splash(2, 2, 0.5, 13), -16, -30), addCell(bank, splash(2, 2, 1, 11), -16, -30)}, 3);
  // The deaths: flung on its back, upright or upside down.
  const Sheet dead = turned(ogroa(pose([](OgroaPose& p) { p.squash = 0.8; })), 150);
  framed(bank, 28, script[28], {floor(dead)}, 8);
  framed(bank, 30, script[30], {ceiling(dead)}, 8);
  // Thrown by a player.
  const int thrown = addCell(bank, turned(ogroa(pose([](OgroaPose& p) { p.tuck = 1; })), 90), -16, -16);
  for (int n = 42; n <= 45; ++n) framed(bank, n, script[static_cast<size_t>(n)], {n == 45 ? floor(dead) : thrown});
  bank.hitDefs = ogroaHitRows();
  return bank;
}

namespace {

// ---- the Ogrob (bank 111) ----

// The large alien facing left, feet at (40, 60) of an 80 x 64 sheet: a
// heavy body, a hump where the gun sits, a low head with a jaw.
struct OgrobPose {
  double step = 0;
  double sink = 0;  // down towards the ground (dying, crouching)
  double open = 0;  // the hump's hatch open
  double tilt = 0;
  bool front = false;
};
Sheet ogrob(const OgrobPose& p) {
  Sheet s(5, 4);
  const double by = 34 + p.sink;
  for (int k = 0; k < 2; ++k) {
    const double x = 52 - 30 * k, swing = 5 * std::sin(p.step + k * kPi);
    draw(s, limb(x + 4, by + 8, x + swing, 60, 12, k ? 4 : 3, k ? 9 : 7));
    draw(s, Oval{x + swing - 3, 60, 6, 2.5, 0, 2, 5});
  }
  draw(s, Oval{40, by, 27, 18 - p.sink * 0.3, p.tilt, 5, 12});
  draw(s, Oval{48, by - 14, 15, 10, p.tilt, 6, 13});
  if (p.open > 0) {
    draw(s, Oval{48, by - 20, 8, 3 + 3 * p.open, 0, 1, 2, false});
    dot(s, 48, by - 20, 2.5 * p.open, 14);
  }
  if (p.front) {
    draw(s, Oval{40, by + 2, 12, 9, 0, 7, 13});
  } else {
    draw(s, Oval{16, by + 6, 11, 8, p.tilt, 6, 12});
    draw(s, Oval{11, by + 11, 7, 3, 0, 1, 3, false});
    for (int k = 0; k < 3; ++k) s.put(7 + 3 * k, static_cast<int>(by + 9), 15);
  }
  for (int k = 0; k < 2; ++k) dot(s, (p.front ? 34 : 12) + 6 * k, by + 1, 1.8, 15);
  return s;
}
// The gun on the hump: a barrel up and forward from its mount at (24, 20) of
// a 48 x 32 sheet; `flash` its muzzle's fire.
Sheet gun(double recoil, double flash) {
  Sheet s(3, 2);
  draw(s, Oval{24, 20, 8, 6, 0, 3, 9});
  const double a = rad(150), x1 = 24 + (20 - recoil) * std::cos(a), y1 = 20 - (20 - recoil) * std::sin(a);
  draw(s, limb(24, 18, x1, y1, 5, 4, 13));
  if (flash > 0) draw(s, Oval{x1 - 3, y1 - 2, 5 * flash, 4 * flash, 30, 13, 15, false});
  return s;
}
Sheet drop(double rx, double ry, int light) {
  Sheet s(2, 2);
  draw(s, Oval{16, 32 - ry - 1, rx, ry, 0, 5, light});
  dot(s, 13, 30 - 1.5 * ry, 1.3, 15);
  return s;
}
Sheet shell(double glow) {
  Sheet s(1, 1);
  draw(s, Oval{8, 8, 4 + glow, 4 + glow, 0, 9, 15});
  return s;
}
Sheet trail(double t) {
  Sheet s(2, 1);
  for (int k = 0; k < 4; ++k) dot(s, 12 + 5 * k, 8 + std::sin(t + k), 3.0 - 0.6 * k, 12 - 2 * k);
  return s;
}
Sheet footPart(int index, double turn) {
  Sheet s(2, 2);
  draw(s, limb(16 - 7 * std::cos(rad(turn)), 16 + 7 * std::sin(rad(turn)), 16 + 7 * std::cos(rad(turn)),
               16 - 7 * std::sin(rad(turn)), 8.0 + index % 2, 4, 10));
  draw(s, Oval{16 + 8 * std::cos(rad(turn)), 16 - 8 * std::sin(rad(turn)), 5, 2.5, turn, 2, 6});
  return s;
}

}  // namespace

DrawnBank ogrobBank() {
  using namespace alien_scripts;
  DrawnBank bank = emptyBank();
  const std::vector<std::string> script = bank111();
  bank.animations = script;
  auto at = [&](const Sheet& s) { return addCell(bank, s, -40, -60); };
  auto pose = [](std::function<void(OgrobPose&)> f) {
    OgrobPose p;
    f(p);
    return p;
  };
  const int stand = at(ogrob({})), breathe = at(ogrob(pose([](OgrobPose&p) { p.sink = 1; })));
  framed(bank, 1, script[1], {stand, breathe}, 8);
  std::vector<int> walk;
  for (int k = 0; k < 4; ++k)
    walk.push_back(at(ogrob(pose([k](OgrobPose& p) { p.step = k * kPi / 2, p.sink = k % 2; }))));
  framed(bank, 2, script[2], walk, 2);
  framed(bank, 3, script[3], {walk[3], walk[2], walk[1], walk[0]}, 2);
  const int crouch = at(ogrob(pose([](OgrobPose& p) { p.sink = 6; })));
  const int leap = at(ogrob(pose([](OgrobPose& p) { p.step = 1.2, p.tilt = 8; })));
  framed(bank, 4, script[4], {crouch, leap}, 4);
  framed(bank, 6, script[6], {crouch, stand}, 4);
  framed(bank, 35, script[35], {at(ogrob(pose([](OgrobPose& p) { p.front = true; })))});
  // The drop attack: the hatch opening, the drop, the hatch closing.
  std::vector<int> hatch;
  for (int k = 0; k < 4; ++k) hatch.push_back(at(ogrob(pose([k](OgrobPose& p) { p.open = k / 3.0; }))));
  framed(bank, 16, script[16], {hatch[0], hatch[1], hatch[2]}, 3);
  framed(bank, 17, script[17], {hatch[3]});
  framed(bank, 19, script[19], {hatch[3], hatch[2]}, 4);
  framed(bank, 21, script[21], {hatch[3]});
  framed(bank, 33, script[33], {hatch[2], hatch[1], hatch[0]}, 3);
  // The acid welling up on the hump, in three steps.
  for (int k = 0; k < 3; ++k)
    framed(bank, 18 + 2 * k, script[static_cast<size_t>(18 + 2 * k)],
           {addCell(bank, drop(3.0 + 2 * k, 2.0 + 1.5 * k, 13), -16, -48)});
  // Dying: shaken, sinking, flat; then the wait before the burst.
  std::vector<int> sink;
  for (int k = 0; k < 4; ++k)
    sink.push_back(at(ogrob(pose([k](OgrobPose& p) { p.sink = 4.0 * k, p.tilt = k % 2 ? 4 : -4; }))));
  framed(bank, 8, script[8], sink, 3);
  framed(bank, 9, script[9], {leap});
  framed(bank, 10, script[10], {sink[2], sink[3]}, 4);
  framed(bank, 11, script[11], {sink[3]});
  // The gun idle and firing.
  const int idle = addCell(bank, gun(0, 0), -24, -20);
  framed(bank, 13, script[13], {idle});
  framed(bank, 14, script[14], {addCell(bank, gun(3, 1), -24, -20), addCell(bank, gun(2, 0.5), -24, -20), idle}, 2);
  // The drops, the shells, the foot parts.
  framed(bank, 24, script[24], {addCell(bank, drop(7, 6, 13), -16, -26), addCell(bank, drop(6, 7, 13), -16, -26)}, 4);
  framed(bank, 25, script[25], {addCell(bank, drop(9, 4, 12), -16, -30)});
  framed(bank, 26, script[26],
         {addCell(bank, splash(2, 2, 0.4, 13), -16, -30), addCell(bank, splash(2, 2, 0.9, 12), -16, -30)}, 4);
  framed(bank, 27, script[27], {addCell(bank, drop(3, 3, 14), -16, -30)});
  framed(bank, 28, script[28], {addCell(bank, drop(4, 2, 13), -16, -31)});
  framed(bank, 30, script[30], {addCell(bank, shell(0), -8, -8), addCell(bank, shell(1), -8, -8)}, 2);
  framed(bank, 31, script[31], {addCell(bank, trail(0), -4, -8), addCell(bank, trail(1.5), -4, -8)}, 2);
  for (int i = 0; i < 6; ++i) {
    std::vector<int> spin;
    for (int k = 0; k < 4; ++k) spin.push_back(addCell(bank, footPart(i, 90.0 * k + 30 * i), -16, -16));
    framed(bank, 38 + i, script[static_cast<size_t>(38 + i)], spin, 2);
  }
  bank.hitDefs = ogrobHitRows();
  return bank;
}

namespace {

// ---- the captive alien (bank 70) and its escort (88) ----

// The little alien facing left, feet at (16, 46) of a 32 x 48 sheet: a big
// round head with two dark eyes, a small body, thin limbs.
struct MarsPose {
  double step = 0;
  double arms = 0;  // 0 down, 1 up and waving
  double crouch = 0;
  double tilt = 0;
  bool front = false;
};
// The alien's colours: skin 8-10, eyes dark, a light on its antennae.
Sheet mars(const MarsPose& p) {
  Sheet s(2, 3);
  const double hip = 36 + 4 * p.crouch, head = 20 + 5 * p.crouch;
  for (int k = 0; k < 2; ++k) {
    const double sw = 4 * std::sin(p.step + k * kPi);
    draw(s, limb(15 + 2 * k, hip, 13 + 2 * k + sw, 46, 2.6, 8, 10));
  }
  draw(s, Oval{16, hip - 5, 5, 7 - 2 * p.crouch, p.tilt, 8, 10});
  for (int k = 0; k < 2; ++k) {
    const double a = rad(270 - 60 + 120 * k + (k ? 1 : -1) * 70 * p.arms);
    draw(s, limb(16, hip - 8, 16 + 8 * std::cos(a), hip - 8 - 8 * std::sin(a), 2.2, 8, 10));
  }
  draw(s, Oval{16, head, 10, 9, p.tilt, 8, 10});
  for (int k = 0; k < 2; ++k) {
    const double ex = p.front ? 11 + 10 * k : 9 + 7 * k;
    draw(s, Oval{ex, head + 1, 2.8, 3.8, 20.0 - 40 * k, 1, 2, false});
    s.put(static_cast<int>(ex) - 1, static_cast<int>(head), 15);
    draw(s, limb(13 + 6 * k, head - 8, 10 + 12 * k, head - 15, 1.4, 8, 10));
    dot(s, 10 + 12 * k, head - 15.5, 1.5, 15);
  }
  return s;
}

// A capsule of kind k round the alien: glass between two metal caps, its
// base at the sheet's bottom (the ceiling kinds turned over by the caller).
Sheet capsule(int k, bool withAlien, bool lid, bool base) {
  Sheet s(3, 4);
  const double w = 15 - (k / 2) % 3, top = 16, bottom = 62;
  if (withAlien) {
    Sheet a = mars({});
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (const int i = a.at(x, y)) s.put(x + 8, y + 12, i);
  }
  s.paint([&](double x, double y) {
    const double dx = x - 24;
    if (y < top + 5 || y > bottom - 5 || std::abs(dx) > w) return 0;
    if (std::abs(dx) > w - 1.2) return 13;
    if (std::abs(dx - (k % 3) * 2 + 6) < 1) return 14;
    return 0;
  });
  if (lid) draw(s, Oval{24, top + 3, w + 2, 4, 0, 3, 7});
  if (base) draw(s, Oval{24, bottom - 3, w + 3, 4, 0, 2, 6});
  return s;
}
Sheet shards(double t) {
  Sheet s(4, 4);
  for (int k = 0; k < 8; ++k) {
    const double a = rad(k * 45 + 10), d = 4 + 20 * t;
    const double x = 32 + d * std::cos(a), y = 40 - d * std::sin(a) * 0.9 + 16 * t * t;
    draw(s, limb(x - 2, y - 1, x + 2, y + 1, 1.6, 12, 14));
  }
  return s;
}
Sheet rope() {
  Sheet s(1, 3);
  s.paint([](double x, double y) {
    if (std::abs(x - 8) > 1.5) return 0;
    return static_cast<int>(y / 3) % 2 ? 5 : 7;
  });
  return s;
}
Sheet hook() {
  Sheet s(2, 1);
  draw(s, Oval{16, 4, 12, 3, 0, 3, 7});
  draw(s, limb(16, 4, 16, 14, 3, 4, 8));
  return s;
}
// A flying saucer 64 x 32, its centre at (32, 16): a dome over a disc with
// lights along its rim; `blink` lights the other half; `beam` a glow under.
Sheet saucer(int columns, int rows, double blink, double beam) {
  Sheet s(columns, rows);
  const double cx = s.width() / 2.0, cy = s.height() / 2.0, rx = s.width() / 2.0 - 2, ry = s.height() / 5.0;
  if (beam > 0) draw(s, Oval{cx, cy + ry * 2, rx * 0.4, ry * 1.5 * beam, 0, 12, 15, false});
  draw(s, Oval{cx, cy - ry * 0.8, rx * 0.45, ry * 1.4, 0, 8, 14});
  draw(s, Oval{cx, cy, rx, ry, 0, 4, 11});
  for (int k = 0; k < 6; ++k)
    dot(s, cx - rx * 0.75 + rx * 0.3 * k, cy + 0.5, 1.3, (k + static_cast<int>(blink)) % 2 ? 15 : 6);
  return s;
}
// The catch beam: a cone of light from the saucer down, its bands moving.
Sheet beamCone(double phase, int light) {
  Sheet s(4, 4);
  s.paint([=](double x, double y) {
    const double half = 6 + y * 0.28, dx = std::abs(x - 32);
    if (y < 2 || dx > half) return 0;
    const int band = static_cast<int>(y / 6 + phase) % 3;
    return dx > half - 1 ? light : band == 0 ? light - 2 : 0;
  });
  return s;
}

}  // namespace

void addCaptiveAlien(DrawnBank& bank) {
  using namespace alien_scripts;
  const std::vector<std::string> script = bank70();
  const std::string kept = bank.animations.size() > 50 ? bank.animations[50] : std::string();
  bank.animations.resize(std::max(bank.animations.size(), script.size()), script[0]);
  for (size_t n = 0; n < script.size(); ++n)
    if (n != 50) bank.animations[n] = script[n];
  if (!kept.empty()) bank.animations[50] = kept;
  auto at = [&](const Sheet& s) { return addCell(bank, s, -16, -46); };
  auto pose = [](std::function<void(MarsPose&)> f) {
    MarsPose p;
    f(p);
    return p;
  };
  // The capsules: on the floor (its base at the anchor), under the ceiling
  // (its top there), on a rope (hanging below the anchor).
  for (int k = 0; k < 7; ++k) {
    const Sheet c = capsule(k, true, true, true);
    const bool hangs = k % 2 == 1;
    const int cell = k == 6  ? addCell(bank, c, -24, -14)
                     : hangs ? addCell(bank, upsideDown(c), -24, -2)
                             : addCell(bank, c, -24, -62);
    framed(bank, 1 + k, script[static_cast<size_t>(1 + k)], {cell});
    // The remains stay where the capsule stood; its lid falls.
    const Sheet stay = capsule(k, false, false, true), fall = capsule(k, false, true, false);
    const int remains = hangs ? addCell(bank, upsideDown(stay), -24, -2) : addCell(bank, stay, -24, -62);
    const int lid = addCell(bank, hangs ? upsideDown(fall) : fall, -24, -32);
    static const int kRemains[7] = {10, 11, 14, 15, 18, 19, 21}, kFalling[7] = {9, 12, 13, 16, 17, 20, 22};
    framed(bank, kRemains[k], script[static_cast<size_t>(kRemains[k])], {remains});
    framed(bank, kFalling[k], script[static_cast<size_t>(kFalling[k])], {lid});
  }
  framed(bank, 23, script[23], {addCell(bank, hook(), -16, -2)});
  framed(bank, 24, script[24], {addCell(bank, rope(), -8, -48)});
  std::vector<int> glass;
  for (int k = 1; k <= 4; ++k) glass.push_back(addCell(bank, shards(k / 4.0), -32, -48));
  framed(bank, 26, script[26], glass, 2);
  // The alien: falling, landing, standing, walking, running, turning,
  // jumping, calling its saucer, waiting.
  const int fall = at(mars(pose([](MarsPose& p) { p.arms = 1, p.step = 1; })));
  const int stand = at(mars({}));
  const int squat = at(mars(pose([](MarsPose& p) { p.crouch = 1; })));
  framed(bank, 29, script[29], {fall});
  framed(bank, 30, script[30], {squat, squat, stand, stand}, 4);
  framed(bank, 31, script[31], {stand, at(mars(pose([](MarsPose& p) { p.tilt = 5; })))}, 8);
  std::vector<int> walk, run;
  for (int k = 0; k < 4; ++k) {
    walk.push_back(at(mars(pose([k](MarsPose& p) { p.step = k * kPi / 2; }))));
    run.push_back(at(mars(pose([k](MarsPose& p) { p.step = k * kPi / 2, p.tilt = -12, p.arms = 0.3; }))));
  }
  framed(bank, 32, script[32], walk, 2);
  framed(bank, 33, script[33], run, 2);
  framed(bank, 34, script[34], {at(mars(pose([](MarsPose& p) { p.front = true; })))});
  framed(bank, 35, script[35], {squat});
  framed(bank, 36, script[36], {fall});
  framed(bank, 37, script[37], {squat, stand}, 2);
  framed(
      bank, 38, script[38],
      {at(mars(pose([](MarsPose& p) { p.arms = 1; }))), at(mars(pose([](MarsPose& p) { p.arms = 0.6, p.tilt = 6; })))},
      4);
  framed(bank, 39, script[39], {at(mars(pose([](MarsPose& p) { p.front = true, p.arms = 0.4; }))), stand}, 8);
  // The saucer, its pick-up, its beams.
  const int ufo = addCell(bank, saucer(4, 2, 0, 0), -32, -16), ufo2 = addCell(bank, saucer(4, 2, 1, 0), -32, -16);
  framed(bank, 42, script[42], {ufo, ufo2}, 4);
  framed(bank, 43, script[43],
         {addCell(bank, saucer(4, 2, 0, 1), -32, -16), addCell(bank, saucer(4, 2, 1, 0.7), -32, -16)}, 4);
  std::vector<int> front, back;
  for (int k = 0; k < 3; ++k) {
    front.push_back(addCell(bank, beamCone(k, 15), -32, 0));
    back.push_back(addCell(bank, darker(beamCone(k + 1, 15), 5), -32, 0));
  }
  framed(bank, 46, script[46], front, 2);
  framed(bank, 47, script[47], back, 2);
  bank.hitDefs = marsHitRows();
}

DrawnBank escortBank() {
  using namespace alien_scripts;
  DrawnBank bank = emptyBank();
  const std::vector<std::string> script = bank88();
  bank.animations = script;
  std::vector<int> blink;
  for (int k = 0; k < 2; ++k) blink.push_back(addCell(bank, saucer(2, 1, k, 0), -16, -8));
  for (size_t n = 0; n < script.size(); ++n) framed(bank, static_cast<int>(n), script[n], blink, 4);
  // The escort's colours (210), as a constant palette of bank 0.
  bank.palettes = {ramp(0, 210, 152, 176, 208)};
  return bank;
}

void addEscortShots(DrawnBank& weapons, DrawnBank& sparks) {
  using namespace alien_scripts;
  const auto shots = alienEffectScripts();
  std::vector<int> bolt;
  for (int k = 0; k < 2; ++k) bolt.push_back(addCell(weapons, burst(1, 0.5 + 0.4 * k, 4, 7, 15), -8, -8));
  framed(weapons, 47, shots.at(22).at(47), bolt, 2);
  std::vector<int> flash, impact;
  for (int k = 1; k <= 3; ++k) {
    flash.push_back(addCell(sparks, burst(2, k / 3.0, 8, 14, 15), -16, -16));
    impact.push_back(addCell(sparks, burst(2, k / 3.0, 5, 12, 14), -16, -16));
  }
  framed(sparks, 60, shots.at(24).at(60), flash, 2);
  framed(sparks, 59, shots.at(24).at(59), impact, 2);
  // The flash and bullet (2190, bank 4), the impact (213).
  weapons.palettes.push_back(ramp(4, 2190 - 2048, 120, 255, 160));
  sparks.palettes.push_back(ramp(0, 213, 255, 232, 96));
}

std::vector<RuntimePalette> alienRuntimePalettes() {
  auto ramped = [](int number, int r, int g, int b) {
    return RuntimePalette{number, paletteColours(rampRgb(r, g, b))};
  };
  std::vector<RuntimePalette> p = {
      // The Ogroas: body, bubbles and eyes, flash; the gold one.
      ramped(4201, 72, 168, 160),
      ramped(4202, 176, 232, 240),
      ramped(4203, 255, 255, 255),
      ramped(4204, 232, 192, 64),
      // The Ogrob: body, gun, acid, flashes, bursts, shells, debris.
      ramped(4215, 120, 80, 144),
      ramped(4216, 128, 136, 152),
      ramped(4217, 160, 232, 64),
      ramped(4218, 255, 255, 255),
      ramped(4219, 255, 248, 200),
      ramped(4220, 255, 160, 48),
      ramped(4221, 255, 224, 96),
      ramped(4222, 136, 96, 160),
      ramped(4223, 112, 152, 48),
      // The Ogro: the burnt body, the second slot and larva, the larva's
      // burst and the ricochet's flash, the flash, the bounce's dust.
      ramped(4225, 72, 48, 32),
      ramped(4226, 216, 224, 128),
      ramped(4227, 255, 240, 112),
      ramped(4228, 255, 255, 255),
      ramped(4234, 200, 176, 136),
      // The captive alien and its capsule; the pick-up saucer and its beams.
      ramped(4311, 120, 208, 176),
      ramped(4313, 176, 184, 200),
      ramped(4314, 184, 255, 160),
  };
  // The Ogro's bodies by palette variant (the thrown Ogros' too).
  const int kBodies[6][3] = {{128, 160, 72}, {152, 96, 168}, {176, 96, 72},
                             {88, 120, 200}, {216, 144, 56}, {136, 136, 128}};
  const int kOffsets[6] = {0, 5, 6, 7, 8, 9};
  for (int k = 0; k < 6; ++k) p.push_back(ramped(4224 + kOffsets[k], kBodies[k][0], kBodies[k][1], kBodies[k][2]));
  return p;
}

}  // namespace demodisc
