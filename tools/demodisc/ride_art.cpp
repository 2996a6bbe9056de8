// The demo disc's art for the walker, the donkey, its cannon cart and their riders.
#include "tools/demodisc/ride_art.h"

#include <algorithm>
#include <cmath>

#include "tools/demodisc/player_art.h"
#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

constexpr double kPi = 3.14159265358979;

struct DonkeyLook {
  double step = 0;        // the legs' swing, -1 to 1
  bool crouched = false;  // the legs folded, the belly low
  double turn = 0;        // 0 side on, 1 facing the viewer mid-turn
};

bool nearSegment(double x, double y, double x0, double y0, double x1, double y1, double w) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - x0 - t * dx, y - y0 - t * dy) < w;
}

bool inBox(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// A donkey 44 pixels long on a 64 x 48 sheet, its hooves' foot at (32,
// 46), facing +x: barrel body, four legs, the neck and the long-eared
// head, the tail and a saddle with the gun's mount.
Sheet donkeySheet(const DonkeyLook& l) {
  const double drop = l.crouched ? 10 : 0, squeeze = 1 - 0.35 * l.turn;
  return outlined(4, 3, [&](double sx, double y) {
    const double x = 32 + (sx - 32) * squeeze;
    const double by = 24 + drop;
    // The saddle and the gun's mount over it.
    if (y >= by - 9 && y <= by - 6 && x >= 24 && x <= 38) return 13;
    if (x >= 29 && x <= 33 && y >= by - 12 && y < by - 9) return 14;
    // The body.
    const double ex = (x - 31) / 15, ey = (y - by) / 7;
    if (ex * ex + ey * ey <= 1) return ey < -0.5 ? 9 : ey > 0.5 ? 5 : 7;
    // The head, its muzzle and ears; the neck.
    const double hx = 52, hy = by - 12;
    if (nearSegment(x, y, 43, by - 2, hx - 2, hy + 2, 3.4)) return 7;
    const double qx = (x - hx) / 6, qy = (y - hy) / 4;
    if (qx * qx + qy * qy <= 1) return qx > 0.5 ? 4 : 8;
    if (nearSegment(x, y, hx - 3, hy - 3, hx - 5, hy - 11, 1.3) ||
        nearSegment(x, y, hx - 1, hy - 3, hx + 1, hy - 11, 1.3))
      return 6;
    if (std::abs(x - (hx + 1)) < 1 && std::abs(y - hy) < 1) return 1;
    // The tail.
    if (nearSegment(x, y, 16, by - 3, 12, by + 7, 1.1)) return 5;
    // The legs, the front pair and the back pair swinging against each other.
    const double knee = by + 6, foot = 46;
    for (int leg = 0; leg < 4; ++leg) {
      const double hip = leg < 2 ? 41 : 21, side = leg % 2 ? 1 : -1;
      const double swing = l.crouched ? 0 : 5 * l.step * side * (leg < 2 ? 1 : -1);
      if (l.crouched) {
        if (nearSegment(x, y, hip, knee - 2, hip + 7, foot - 2, 1.6)) return leg % 2 ? 4 : 6;
        continue;
      }
      if (nearSegment(x, y, hip, knee - 2, hip + swing, foot - 2, 1.6)) return leg % 2 ? 4 : 6;
      if (std::abs(x - (hip + swing)) < 2 && y >= foot - 3 && y <= foot) return 2;
    }
    return 0;
  });
}

struct WalkerLook {
  double step = 0;      // the legs' stride, -1 to 1
  double fold = 0;      // 0 upright, 1 crouched
  bool tucked = false;  // the feet drawn up (in the air)
  double turn = 0;      // 0 side on, 1 facing the viewer mid-turn
  bool recoil = false;  // the cannon pulled back, a flash at its muzzle
};

// A two-legged walker on a 64 x 64 sheet, its feet at (32, 62), facing +x:
// the open cabin (the rider shows in it), the cannon under its nose, the
// hip joint and two jointed legs with broad feet.
Sheet walkerSheet(const WalkerLook& l) {
  const double squeeze = 1 - 0.45 * l.turn, drop = 18 * l.fold + (l.tucked ? 6 : 0);
  return outlined(4, 4, [&](double sx, double y) {
    const double x = 32 + (sx - 32) * squeeze;
    const double top = 16 + drop, bottom = 30 + drop;
    // The cabin: its front armour and floor; the back rest.
    if (inBox(x, y, 34, top, 46, bottom) || inBox(x, y, 18, bottom - 4, 46, bottom)) return y < top + 2 ? 12 : 8;
    if (inBox(x, y, 18, top + 4, 22, bottom)) return 9;
    // The cannon under the nose.
    const double b0 = l.recoil ? 40 : 44, b1 = l.recoil ? 56 : 60;
    if (inBox(x, y, b0, bottom - 3, b1, bottom)) return x > b1 - 2 ? 14 : 10;
    if (l.recoil && x > b1 && x < b1 + 5 && std::abs(y - (bottom - 1.5)) < (b1 + 5 - x) * 0.6) return 15;
    // The hip joint and the legs.
    const double hipY = bottom + 3;
    if (std::hypot(x - 32, y - hipY) < 3.5) return 13;
    for (int leg = 0; leg < 2; ++leg) {
      const double swing = (leg ? -1 : 1) * 7 * l.step;
      const double footY = l.tucked ? hipY + 14 : 62, footX = 32 + swing;
      const double kneeX = 32 + swing * 0.5 + 6 + 6 * l.fold, kneeY = (hipY + footY) / 2;
      const int shade = leg ? 4 : 6;
      if (nearSegment(x, y, 32, hipY, kneeX, kneeY, 2.2) || nearSegment(x, y, kneeX, kneeY, footX, footY - 2, 2))
        return shade;
      if (inBox(x, y, footX - 5, footY - 3, footX + 6, footY)) return shade - 1;
    }
    return 0;
  });
}

// The two-wheeled cannon cart on a 64 x 48 sheet, its wheel's foot at (32,
// 46), its pole toward +x.
Sheet cartSheet(int spoke) {
  return outlined(4, 3, [&](double x, double y) {
    const double dx = x - 30, dy = y - 38, r = std::hypot(dx, dy);
    if (r <= 8) {
      if (r < 2) return 12;
      if (r > 6.5) return 4;
      const double a = std::atan2(dy, dx) + spoke * kPi / 8;
      return std::fmod(std::abs(a) + 10 * kPi, kPi / 2) < 0.3 ? 6 : 0;
    }
    if (y >= 27 && y <= 31 && x >= 14 && x <= 46) return y < 29 ? 10 : 7;
    if (y >= 31 && y <= 33 && x >= 16 && x <= 44) return 5;
    return 0;
  });
}

// The cart's cannon, `elevation` degrees over level, on a 32 x 32 sheet
// about its trunnion at (16, 16); `recoil` pulls it back.
Sheet cannonSheet(double elevation, bool recoil) {
  const double a = elevation * kPi / 180, c = std::cos(a), s = -std::sin(a);
  return outlined(2, 2, [=](double x, double y) {
    const double dx = x - 16, dy = y - 16, u = dx * c + dy * s, v = -dx * s + dy * c;
    const double back = recoil ? -8 : -5, front = recoil ? 10 : 14;
    if (std::hypot(dx, dy) < 3) return 12;
    if (u >= back && u <= front && std::abs(v) <= (u < 0 ? 3.2 : 2.2)) return u > front - 2 ? 14 : v < 0 ? 11 : 9;
    return 0;
  });
}

// The cart's pole, 26 pixels long from its pivot toward +x (the task turns it).
Sheet poleSheet() {
  return outlined(3, 1, [](double x, double y) {
    if (x >= 2 && x <= 30 && std::abs(y - 8) <= 1) return 6;
    if (x > 30 && x <= 33 && std::abs(y - 8) <= 2) return 12;
    return 0;
  });
}

Sheet ringSheet(double r) {
  return outlined(1, 1, [=](double x, double y) {
    const double d = std::hypot(x - 8, y - 8);
    return d <= r && d >= r - 1.8 ? 12 : 0;
  });
}

Sheet puffSheet(double r) {
  return outlined(2, 2, [=](double x, double y) {
    const double dx = x - 16, dy = y - 16, d = std::hypot(dx, dy);
    const double edge = r * (0.85 + 0.15 * std::sin(3 * std::atan2(dy, dx)));
    if (d > edge) return 0;
    return d < edge * 0.5 && dy < 0 ? 12 : 9;
  });
}

void setAnim(DrawnBank& bank, int n, const std::string& script) {
  if (bank.animations.size() <= static_cast<size_t>(n)) bank.animations.resize(static_cast<size_t>(n) + 1);
  bank.animations[static_cast<size_t>(n)] = script;
}

DrawnBank donkeyBank() {
  DrawnBank bank = emptyBank();
  auto add = [&](const DonkeyLook& l) { return addCell(bank, donkeySheet(l), -32, -46); };
  const int stand = add({}), stepA = add({1}), stepB = add({-1}), low = add({0, true});
  const int half = add({0, false, 0.6}), across = add({0, false, 1});
  const int cart[2] = {addCell(bank, cartSheet(0), -32, -46), addCell(bank, cartSheet(1), -32, -46)};
  std::vector<int> cannon, fired;
  for (double e : {0.0, 10.0, 20.0, 30.0}) {
    cannon.push_back(addCell(bank, cannonSheet(e, false), -16, -16));
    fired.push_back(addCell(bank, cannonSheet(e, true), -16, -16));
  }
  const int pole = addCell(bank, poleSheet(), -2, -8);
  std::vector<int> rings, puffs;
  for (double r : {3.0, 5.0, 7.0}) rings.push_back(addCell(bank, ringSheet(r), -8, -8));
  for (double r : {4.0, 7.0, 9.0}) puffs.push_back(addCell(bank, puffSheet(r), -16, -16));
  bank.animations.assign(30, "");
  // The places the riders' and the cart's code read: the gun (0, 1), the
  // rider's hand (2, 3), the hitch point behind (6, 7); the cart's cannon
  // (4, 5) and its pole's pivot ahead (6, 7).
  const std::string up = "set8 0 10 set8 1 30 set8 2 8 set8 3 24 set8 6 -20 set8 7 16 ";
  const std::string down = "set8 0 10 set8 1 10 set8 2 8 set8 3 14 set8 6 -20 set8 7 16 ";
  const std::string hitch = "set8 4 4 set8 5 30 set8 6 26 set8 7 16 ";
  const std::string walking = frames({{stepA, 4}, {stand, 4}, {stepB, 4}, {stand, 4}}, true);
  setAnim(bank, 0, "cell 4 " + std::to_string(stand) + " 0 0 hold");
  setAnim(bank, 1, up + walking);
  setAnim(bank, 3, up + frames({{stand, 40}, {stepA, 4}, {stand, 30}}, true));
  setAnim(bank, 29, up + frames({{stepA, 2}, {stand, 2}, {stepB, 2}, {stand, 2}}, true));
  // The turn shows it end on, halfway round, on its way back.
  setAnim(bank, 2, up + frames({{half, 8}, {across, 14}, {half, 8}}, false));
  setAnim(bank, 27, up + frames({{stepA, 4}, {stand, 4}}, false));
  setAnim(bank, 4, down + frames({{stepA, 4}, {low, 4}}, false));
  setAnim(bank, 5, down + "cell 4 " + std::to_string(low) + " 0 0 hold");
  setAnim(bank, 28, down + frames({{stand, 4}, {low, 4}}, false));
  for (int a : {8, 9, 10}) setAnim(bank, a, hitch + frames({{cart[0], 4}, {cart[1], 4}}, true));
  setAnim(bank, 11, hitch + frames({{cart[1], 4}, {cart[0], 4}}, false));
  // The cannon by pose (16 driving, 17 turning, 18 standing, 19 low); its
  // shot leaves on the recoil's first frame.
  for (int k = 0; k < 4; ++k) setAnim(bank, 16 + k, "cell 4 " + std::to_string(cannon[k == 3 ? 0 : k]) + " 0 0 hold");
  setAnim(
      bank, 20,
      "cell 4 " + std::to_string(fired[1]) + " 0 0 call 33 wait 4 " + frames({{fired[0], 2}, {cannon[1], 2}}, false));
  setAnim(bank, 22, "cell 4 " + std::to_string(pole) + " 0 0 hold");
  setAnim(bank, 23, frames({{rings[0], 2}, {rings[1], 2}, {rings[2], 2}}, false));
  setAnim(bank, 24, frames({{puffs[0], 3}, {puffs[1], 3}, {puffs[2], 3}}, false));
  for (std::string& a : bank.animations)
    if (a.empty()) a = "null";
  return bank;
}

DrawnBank walkerBank() {
  DrawnBank bank = emptyBank();
  auto add = [&](const WalkerLook& l) { return addCell(bank, walkerSheet(l), -32, -62); };
  const int stand = add({}), stepA = add({1}), stepB = add({-1}), low = add({0, 1}), half = add({0, 0.5});
  const int air = add({0, 0, true}), turning = add({0, 0, false, 0.7}), across = add({0, 0, false, 1});
  const int fired = add({0, 0, false, 0, true});
  bank.animations.assign(20, "");
  // The places the code reads: the gun (0, 1) and the rider's hand (2, 3),
  // upright and crouched.
  const std::string up = "set8 0 12 set8 1 40 set8 2 8 set8 3 30 ";
  const std::string down = "set8 0 12 set8 1 20 set8 2 8 set8 3 20 ";
  const std::string striding = frames({{stepA, 6}, {stand, 4}, {stepB, 6}, {stand, 4}}, true);
  setAnim(bank, 0, "cell 4 " + std::to_string(stand) + " 0 0 hold");
  setAnim(bank, 1, up + frames({{stand, 40}, {half, 6}, {stand, 30}}, true));
  for (int a : {2, 3}) setAnim(bank, a, up + striding);
  setAnim(bank, 7, up + frames({{stepA, 3}, {stand, 2}, {stepB, 3}, {stand, 2}}, true));
  setAnim(bank, 6, up + frames({{air, 8}}, true));
  // The body's turn, end on halfway.
  setAnim(bank, 4, up + frames({{turning, 4}, {across, 4}, {turning, 4}}, false));
  for (int a : {17, 18}) setAnim(bank, a, frames({{turning, 4}, {across, 4}, {turning, 4}}, false));
  // Crouching, crouched, the landings and the stand-ups.
  setAnim(bank, 5, down + frames({{half, 4}, {low, 4}}, false));
  setAnim(bank, 10, down + frames({{half, 4}, {low, 4}}, false));
  setAnim(bank, 11, down + "cell 4 " + std::to_string(low) + " 0 0 hold");
  for (int a : {8, 12, 13}) setAnim(bank, a, up + frames({{low, 4}, {half, 4}, {stand, 4}}, false));
  // The cannon leaves on the recoil's first frame.
  setAnim(bank, 14, up + "cell 4 " + std::to_string(fired) + " 0 0 call 28 wait 6 " + frames({{stand, 6}}, false));
  for (std::string& a : bank.animations)
    if (a.empty()) a = "null";
  return bank;
}

}  // namespace

std::map<int, DrawnBank> makeRideBanks() {
  std::map<int, DrawnBank> banks;
  banks[kWalkerBank] = walkerBank();
  banks[kDonkeyBank] = donkeyBank();
  // Astride the donkey's saddle, 28 pixels up: its nine poses' six rider
  // animations.
  // In the walker's cabin, 34 pixels up: its fifteen poses' animations.
  for (int c = 0; c < kPlayerCharacters; ++c) {
    banks[kFirstDonkeyRiderBank + c] = makeRiderBank(c, 6, 28);
    banks[kFirstWalkerRiderBank + c] = makeRiderBank(c, 15, 34);
  }
  return banks;
}

std::vector<RuntimePalette> rideRuntimePalettes() {
  auto ramped = [](int number, int r, int g, int b) {
    return RuntimePalette{number, paletteColours(rampRgb(r, g, b))};
  };
  // The donkey's two coats, the cart's wood and iron, the joint's and the
  // dust's grey.
  // The walker's steel and its turning look.
  return {ramped(4317, 152, 128, 112), ramped(4318, 136, 104, 72), ramped(4319, 184, 180, 172),
          ramped(4270, 128, 136, 120), ramped(4271, 160, 168, 152)};
}

}  // namespace demodisc
