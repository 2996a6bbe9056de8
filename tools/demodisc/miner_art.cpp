// The demo disc's art for the miners (bank 105), the armed vehicle (81), the gunner (79) and their effects.
#include "tools/demodisc/miner_art.h"

#include <cmath>
#include <string>

#include "tools/demodisc/sheet.h"
#include "tools/demodisc/soldier_art.h"

namespace demodisc {

namespace {

// Paints the cells, scripts and palettes of three enemy banks in code and adds their shots, smoke
// and launchers to banks that already exist. Poses and painted sheets become cells first; the cell
// numbers handed back are then written into the script strings, so a script can only be built
// after its cells. Each of the three banks fills its whole animation table with a default script
// and then overwrites the slots that have one of their own. addMinerBanks is the way in from
// outside and stores the finished banks in the caller's map.
constexpr double kPi = 3.14159265358979;
// The pixel of a 4 x 4 figure sheet where the feet stand. figures() places the sheet at minus this
// point, so the feet land on the cell's anchor.
constexpr int kFeetX = 28, kFeetY = 60;

// Appends a cell of one part and returns its index, which is the cell count before the call. The
// scripts refer to cells by this number, so cells must not be reordered or removed afterwards. x
// and y place the sheet's corner relative to the anchor: -16, -16 centres a 32 px sheet.
int add(DrawnBank& bank, const Sheet& s, int16_t x, int16_t y) {
  const size_t cell = bank.cells.size();
  setCell(bank, cell, {s.part(bank, x, y)});
  return static_cast<int>(cell);
}
// Shows each cell for `wait`: run({7, 8}, 4) gives "cell 4 7 0 0 wait 4 cell 4 8 0 0 wait 4 ". The
// trailing space lets callers append "end", "next" or another command directly; an empty list
// gives an empty string.
std::string run(const std::vector<int>& cells, int wait) {
  std::string s;
  for (int c : cells) s += "cell 4 " + std::to_string(c) + " 0 0 wait " + std::to_string(wait) + " ";
  return s;
}
// Draws one cell per pose and returns their indices in the same order. A pose listed twice is
// drawn into two cells.
std::vector<int> figures(DrawnBank& bank, const FigureLook& look, const std::vector<Pose>& poses) {
  std::vector<int> cells;
  for (const Pose& p : poses) {
    // A body rolled past 30 degrees either way needs room on the side it falls to, so the feet
    // move within the sheet: roll 90 puts them at 48, roll -90 at 12. The cell's offset uses the
    // same feetX, so the anchor stays at the feet and the figure does not jump between frames.
    const int feetX = p.roll > 30 ? kFeetX + 20 : p.roll < -30 ? kFeetX - 16 : kFeetX;
    cells.push_back(
        add(bank, drawFigure(look, p, FigurePart::kWhole, 4, 4, feetX, kFeetY), static_cast<int16_t>(-feetX), -kFeetY));
  }
  return cells;
}

// ---- bank 105: the miners ----

// A miner: a hard hat, his pickaxe in the front hand (its head the blade).
Pose miner(double pick) {
  // The pickaxe is drawn through the pose's knife field, so `pick` is the angle given to that
  // blade.
  Pose p = base(false);
  p.arm[0] = 40, p.forearm[0] = 70, p.knife = pick;
  return p;
}

// A stick of dynamite 12 px long at `angle`, its fuse sparking (`spark`).
Sheet stick(double angle, int spark) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    // The pixel is turned into the stick's own axes about the sheet's centre: u runs along it
    // towards the fuse, v across it. The shapes below can then be tested as if the stick lay flat.
    const double dx = x - 16, dy = y - 16;
    const double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    if (std::abs(u) <= 6 && std::abs(v) <= 2) return std::abs(v) > 1.3 || std::abs(u) > 5.3 ? 1 : 7;
    if (u > 6 && u < 9 && std::abs(v) < 0.6) return 3;
    // `spark` 0 gives a radius of 1.5 in colour 15, 1 a radius of 2.5 in colour 14. The fuse is
    // tested first and so stays visible where the larger spark overlaps it.
    if (std::hypot(u - 9.5, v) < 1.5 + spark) return 15 - spark;
    return 0;
  });
  return s;
}

DrawnBank minerBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 4;
  look.gun = false;
  const Pose stand = miner(200);
  std::vector<Pose> walk, back;
  for (int k = 0; k < 8; ++k) walk.push_back(walking(miner(200), k, 8, 24, 4));
  // The phases count down from 7 to 0, so the steps run in reverse for backing away.
  for (int k = 7; k >= 0; --k) back.push_back(walking(miner(200), k, 8, 18, -4));
  Pose raised = miner(260), struck = miner(100), wind = miner(200), loose = miner(200);
  raised.arm[0] = 170, raised.forearm[0] = 200, raised.lean = -6;
  struck.arm[0] = 80, struck.forearm[0] = 95, struck.lean = 12;
  // The throw moves only arm 1, leaving arm 0 and the pickaxe as they are in the standing pose.
  wind.arm[1] = 200, wind.forearm[1] = 230, loose.arm[1] = 115, loose.forearm[1] = 125, loose.lean = 8;
  Pose jump = miner(220), flinch = miner(200);
  jump.hipY = -19, jump.thigh[0] = 55, jump.shin[0] = -15, jump.thigh[1] = 20, jump.shin[1] = -40;
  flinch.lean = -14, flinch.arm[0] = 120, flinch.forearm[0] = 160;
  Pose turned = stand;
  turned.arm[0] = 5, turned.forearm[0] = 40;
  const std::vector<int> idle = figures(bank, look, {stand, [&] {
                                                       Pose p = stand;
                                                       p.hipY += 0.6;
                                                       return p;
                                                     }()});
  const std::vector<int> strides = figures(bank, look, walk), backing = figures(bank, look, back);
  // Two raised and two struck cells, because animation 7 puts its call between the two pairs.
  const std::vector<int> swing = figures(bank, look, {raised, raised, struck, struck});
  const std::vector<int> throwing = figures(bank, look, {stand, wind, wind, loose, loose});
  const std::vector<int> air = figures(bank, look, {jump}), low = figures(bank, look, {crouched(stand)});
  const std::vector<int> hurt = figures(bank, look, {flinch}), turn = figures(bank, look, {turned, stand});
  const std::vector<int> fallBack =
      figures(bank, look, {lying(stand, 25, 0), lying(stand, 60, 0.1), lying(stand, 90, 0.3)});
  const std::vector<int> fallFront =
      figures(bank, look, {crouched(lying(stand, 0, 0)), lying(stand, -55, 0.1), lying(stand, -90, 0.3)});
  const std::vector<int> burning =
      figures(bank, look, {armsUp(stand, 0), lying(armsUp(stand, 20), 0, 0.4), lying(stand, 0, 0.8)});
  const std::vector<int> apart =
      figures(bank, look, {lying(stand, 40, 0.3), lying(stand, 70, 0.6), lying(stand, 90, 0.9)});
  std::vector<int> sticks;
  // Angles of 0, 45, 90 and 135 degrees, with the small and large spark taking turns through k &
  // 1.
  for (int k = 0; k < 4; ++k) sticks.push_back(add(bank, stick(k * kPi / 4, k & 1), -16, -16));
  // The live animations select the miner's damage box (set 0).
  const std::string dead = " set8 1 30 wait 100 wait 100 wait 100 wait 100 end";
  // Gives all 72 slots (0 to 71) a valid script, the idle. This has to come before the assignments
  // below, since assign replaces the whole table and indexing does not grow it.
  bank.animations.assign(72, "hitbox 0 " + run(idle, 16) + "end");
  // The template's wait matches the frames put into it: two idle cells of 16 make 32, and in the
  // next animation eight strides of 6 make 48.
  bank.animations[0] = withFrames("hitbox 0 loop 0 cell 4 0 0 0 wait 32 next", idle, 16);
  bank.animations[1] = withFrames("hitbox 0 loop 0 cell 4 0 0 0 wait 48 next", strides, 6);
  // The call falls between the two cells, after the first 8, so the turned pose is seen before it
  // and the standing pose after it.
  bank.animations[2] = "hitbox 0 cell 4 " + std::to_string(turn[0]) + " 0 0 wait 8 call 0 cell 4 " +
                       std::to_string(turn[1]) + " 0 0 wait 8 end";
  bank.animations[3] = bank.animations[8] = "hitbox 0 loop 0 cell 4 " + std::to_string(air[0]) + " 0 0 wait 8 next";
  bank.animations[5] = "hitbox 0 cell 4 " + std::to_string(low[0]) + " 0 0 wait 12 end";
  bank.animations[9] = "hitbox 0 cell 4 " + std::to_string(low[0]) + " 0 0 wait 20 end";
  // The raised pose is held for 2 x 6 = 12 before call 152, which therefore comes just as the
  // struck pose appears. Changing the first wait moves the blow with it.
  bank.animations[7] = "hitbox 0 " + run({swing[0], swing[1]}, 6) + "call 152 " + run({swing[2], swing[3]}, 4) + "end";
  // Standing and winding up take 3 x 4 = 12, then call 153 comes right before the first loose
  // cell, keeping the release in step with the arm.
  bank.animations[12] = "hitbox 0 " + run({throwing[0], throwing[1], throwing[2]}, 4) + "call 153 " +
                        run({throwing[3], throwing[4]}, 6) + "branch 2 1 12 end";
  bank.animations[14] = "loop 0 " + run(sticks, 2) + "next";
  // The fall takes 3 x 4 = 12; the tail in `dead` then does its set8 and waits 4 x 100 = 400
  // before the animation ends.
  bank.animations[35] = withFrames("cell 4 0 0 0 wait 12" + dead, fallBack, 4);
  bank.animations[40] = withFrames("cell 4 0 0 0 wait 12" + dead, fallFront, 4);
  bank.animations[45] = withFrames("cell 4 0 0 0 wait 12" + dead, fallBack, 6);
  bank.animations[71] = withFrames("cell 4 0 0 0 wait 12" + dead, fallFront, 6);
  bank.animations[61] = withFrames("cell 4 0 0 0 wait 18" + dead, burning, 6);
  // Ends after 3 x 20 = 60 without the long tail that the other deaths carry.
  bank.animations[38] = withFrames("cell 4 0 0 0 wait 60 end", apart, 20);
  bank.animations[57] = withFrames("hitbox 0 cell 4 0 0 0 wait 16 end", idle, 8);
  // Call 154 stands before the loop, so it is made once when the animation starts and not on every
  // lap. Its argument is 2 here and 1 for the backward walk below.
  bank.animations[58] = withFrames("hitbox 0 call 154 2 loop 0 cell 4 0 0 0 wait 48 next", strides, 6);
  bank.animations[59] = withFrames("hitbox 0 call 154 1 loop 0 cell 4 0 0 0 wait 48 next", backing, 6);
  bank.animations[68] = "hitbox 0 cell 4 " + std::to_string(hurt[0]) + " 0 0 wait 12 end";
  // The only entry, so its index is the 0 that the scripts' "hitbox 0" names; an entry put in
  // front of it would change what they select.
  bank.hitDefs = {"6 2 0 0 -12 0 24 40"};
  return bank;
}

// ---- bank 81: the armed vehicle ----

// The armoured car facing -x, its anchor (the task's point) at the middle of
// its wheels' foot, 80 x 56 of a sheet; wheel spokes at `turn`, the cannon
// recoiled by `recoil`, `wrecked` its burnt, broken shape.
Sheet car(double turn, double recoil, bool wrecked) {
  Sheet s(5, 4);
  s.paint([=](double x, double y) {
    // The sheet is 80 x 64 and the ground lies at row 56, which is why the cells are added at -40,
    // -56.
    const double dx = x - 40, dy = 56 - y;  // y up from the ground
    // The wheels are tested before the hull and so cover its lower edge. Centred 8 up with a
    // radius of 8, they just touch the ground.
    for (double cx : {-22.0, 0.0, 22.0}) {
      const double r = std::hypot(dx - cx, dy - 8);
      if (r <= 8) {
        if (r > 7) return 1;
        if (wrecked) return 2;
        const double a = std::atan2(dy - 8, dx - cx) + turn;
        // sin(2a) is zero in four directions, which makes four spokes at right angles; the picture
        // repeats every quarter turn.
        return r < 2.5 ? 4 : std::abs(std::sin(2 * a)) < 0.25 ? 5 : 3;
      }
    }
    // The wreck's roof sags away from dx 6: 26 high there, but only 20 at dx -34. The intact roof
    // is flat at 30.
    const double top = wrecked ? 26 - 0.15 * std::abs(dx - 6) : 30;
    if (dy > 8 && dy < top && std::abs(dx) < 34 - (dy - 8) * 0.2) {
      if (dy > top - 1.5 || std::abs(dx) > 32.5 - (dy - 8) * 0.2) return 1;
      // A fixed pattern from the pixel's position darkens two of every seven remainders, so the
      // burnt speckle is the same on every run.
      if (wrecked) return ((static_cast<int>(x) * 5 + static_cast<int>(y) * 3) % 7) < 2 ? 2 : 4;
      return dy > 20 ? 8 : 6;
    }
    // The turret and, to the front, the cannon.
    if (!wrecked && std::hypot((dx - 6) / 12, (dy - 34) / 6) <= 1) return dy > 36 ? 10 : 9;
    const double bx = dx + 30 - recoil;
    if (!wrecked && bx > -20 && bx < 24 && std::abs(dy - 36) < 2) return std::abs(dy - 36) > 1.2 ? 1 : 11;
    return 0;
  });
  return s;
}

DrawnBank vehicleBank() {
  DrawnBank bank = emptyBank();
  std::vector<int> rolling, recoiling;
  // Steps of 22.5 degrees: after 0, 22.5, 45 and 67.5 the next would be 90, which looks like 0, so
  // the four cells loop without a jump.
  for (int k = 0; k < 4; ++k) rolling.push_back(add(bank, car(k * kPi / 8, 0, false), -40, -56));
  for (int k = 0; k < 3; ++k) recoiling.push_back(add(bank, car(0, 6 - 3 * k, false), -40, -56));
  const int wreck = add(bank, car(0, 0, true), -40, -56);
  const std::vector<int> still = {rolling[0]};
  const std::string w = std::to_string(wreck);
  bank.animations.assign(40, run(still, 8) + "end");
  bank.animations[2] = bank.animations[3] = "loop 0 " + run(rolling, 4) + "next";
  // Each pass over the wheels takes 4 x 2 = 8. Call 175 comes at 0 and 24, and the set8 value is 1
  // from 8 to 24, then back at 0 before the end at 32.
  bank.animations[4] = "cell 4 " + std::to_string(rolling[0]) + " 0 0 call 175 " + run(rolling, 2) + "set8 3 1 " +
                       run(rolling, 2) + run(rolling, 2) + "set8 3 0 call 175 " + run(rolling, 2) + "end";
  bank.animations[5] = run(still, 24) + "end";
  for (int n : {6, 7, 9, 14}) bank.animations[static_cast<size_t>(n)] = run({rolling[1], rolling[2]}, 8) + "end";
  bank.animations[21] = "cell 4 " + std::to_string(rolling[0]) + " 0 0 call 176 wait 16 end";
  // Lasts 4 + 3 x 5 + 1 = 20 with call 177 at 4; animation 23 makes the same call at 4 but is over
  // at 10.
  bank.animations[22] = "cell 4 " + std::to_string(recoiling[0]) + " 0 0 wait 4 call 177 " +
                        run({recoiling[0], recoiling[1], recoiling[2]}, 5) + "wait 1 end";
  bank.animations[23] =
      "cell 4 " + std::to_string(recoiling[0]) + " 0 0 wait 4 call 177 " + run({recoiling[1], recoiling[2]}, 3) + "end";
  bank.animations[29] = run({rolling[3], rolling[0]}, 12) + "end";
  // The three wreck scripts show one cell and differ in their calls: here 178 at 8 and 179 at 16,
  // ending at 48; in 31, 180 at 0 and 182 at 24; in 32, 178 at 0, 180 at 8 and 182 at 32.
  bank.animations[30] = "cell 4 " + w + " 0 0 wait 8 call 178 wait 8 call 179 wait 32 end";
  bank.animations[31] = "cell 4 " + w + " 0 0 call 180 wait 24 call 182 wait 24 end";
  bank.animations[32] = "cell 4 " + w + " 0 0 call 178 wait 8 call 180 wait 24 call 182 wait 24 end";
  // Its two looks (754, 972) and its flash (773).
  bank.palettes = {ramp(1, 754 - 512, 104, 120, 72), ramp(1, 972 - 512, 144, 120, 88),
                   ramp(1, 773 - 512, 255, 255, 255)};
  return bank;
}

// ---- bank 79: the gunner ----

// A feeler: a curled tentacle 16 px long, bent by `curl`.
Sheet feeler(double curl) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    // The tentacle is a chain of 25 discs from its thick end to its tip, 2.2 px in radius
    // shrinking to 0.88. The first disc covering a pixel decides its colour, so the thick end wins
    // where discs overlap.
    for (int k = 0; k <= 24; ++k) {
      const double t = k / 24.0, a = curl * t * kPi;
      const double px = 16 + 12 * (t - 0.5) * std::cos(a * 0.5), py = 16 + 6 * std::sin(a);
      const double r = std::hypot(x - px, y - py), thick = 2.2 * (1 - 0.6 * t);
      if (r < thick) return r > thick - 0.8 ? 1 : t < 0.5 ? 11 : 9;
    }
    return 0;
  });
  return s;
}

DrawnBank gunnerBank() {
  DrawnBank bank = emptyBank();
  FigureLook look;
  look.headgear = 6;
  const Pose b = base(true);
  Pose aim = b, fire = b, jump = b, flung = b;
  aim.arm[0] = 40, aim.forearm[0] = 90, aim.gunAngle = 90;
  // Copied from `aim` once that is complete, so the two shooting cells differ only in the flash
  // and the arms do not twitch.
  fire = aim, fire.flash = 3;
  jump.hipY = -19, jump.thigh[0] = 55, jump.shin[0] = -15, jump.thigh[1] = 20, jump.shin[1] = -40;
  // Built on the jump, which gives the flung body its bent legs.
  flung = lying(jump, 60, 0);
  std::vector<Pose> walk;
  for (int k = 0; k < 8; ++k) walk.push_back(walking(b, k, 8, 22, 4));
  Pose turned = b;
  turned.arm[0] = 5, turned.forearm[0] = 40, turned.gunAngle = 160;
  const std::vector<int> stand = figures(bank, look, {b, aim}), strides = figures(bank, look, walk);
  const std::vector<int> shoot = figures(bank, look, {aim, fire}), air = figures(bank, look, {jump});
  const std::vector<int> low = figures(bank, look, {crouched(b)}), turn = figures(bank, look, {turned, b});
  const std::vector<int> collapse = figures(bank, look, {crouched(b), lying(b, 60, 0.1), lying(b, 90, 0.4)});
  const std::vector<int> burst = figures(bank, look, {armsUp(b, 0), lying(armsUp(b, 20), 0, 0.5), lying(b, 0, 0.9)});
  const std::vector<int> thrown = figures(bank, look, {flung, lying(b, 120, 0), lying(b, 90, 0.3)});
  std::vector<int> feelers, flash;
  // Curls of 0.5, 1.1 and 1.7. Animation 26 loops them in this order; 27 plays them once
  // backwards, ending on the least curled.
  for (int k = 0; k < 3; ++k) feelers.push_back(add(bank, feeler(0.5 + 0.6 * k), -16, -16));
  for (int k = 0; k < 2; ++k) {
    Sheet s(2, 2);
    s.paint([k](double x, double y) {
      const double r = std::hypot(x - 16, y - 16);
      // A core of colour 15 inside a ring of 12, with outer radii 8 and then 6, so the flash
      // shrinks over its two cells.
      return r < 6 - 2 * k ? 15 : r < 8 - 2 * k ? 12 : 0;
    });
    flash.push_back(add(bank, s, -16, -16));
  }
  // The warp-in: the figure flickering in.
  std::string warp;
  // Five rounds of 4 shown and 4 hidden, 40 in all. The last step is "none", so the figure is out
  // of sight until another animation shows a cell.
  for (int k = 0; k < 5; ++k) warp += "cell 4 " + std::to_string(stand[0]) + " 0 0 wait 4 cell 4 none 0 0 wait 4 ";
  bank.animations.assign(30, run({stand[0]}, 8) + "end");
  bank.animations[2] = warp + "end";
  bank.animations[3] = "loop 0 " + run(stand, 16) + "next";
  bank.animations[4] = bank.animations[5] = "loop 0 " + run(strides, 4) + "next";
  bank.animations[6] = run(turn, 6) + "end";
  bank.animations[7] = run({stand[1]}, 12) + "end";
  // The flash cell is set before call 172, so the flash is already up when the call is made; the
  // plain aiming cell follows.
  bank.animations[8] = "cell 4 " + std::to_string(shoot[1]) + " 0 0 call 172 wait 4 cell 4 " +
                       std::to_string(shoot[0]) + " 0 0 wait 4 end";
  bank.animations[10] = bank.animations[14] = run({low[0]}, 12) + "end";
  bank.animations[11] = run({low[0]}, 12) + "end";
  // Call 171 is inside the loop and so repeats every 8 for as long as this plays. The flung body
  // in 21 does the same.
  bank.animations[12] = "loop 0 cell 4 " + std::to_string(air[0]) + " 0 0 call 171 wait 8 next";
  bank.animations[13] = run(flash, 4) + "end";
  bank.animations[18] = run(collapse, 14) + "end";
  // A burst sheds its feelers.
  bank.animations[19] =
      "cell 4 " + std::to_string(burst[0]) + " 0 0 call 173 wait 14 " + run({burst[1], burst[2]}, 14) + "end";
  bank.animations[20] = bank.animations[22] = run(thrown, 20) + "end";
  bank.animations[21] = "loop 0 cell 4 " + std::to_string(thrown[0]) + " 0 0 call 171 wait 8 next";
  bank.animations[26] = "loop 0 " + run(feelers, 4) + "next";
  bank.animations[27] = run({feelers[2], feelers[1], feelers[0]}, 14) + "end";
  // The rows' normal, warp and burst colours, the flash, the flung body, the
  // feelers and the gun flash.
  bank.palettes = {
      figurePalette(192, {{72, 64, 56}, {96, 112, 88}, {232, 168, 120}, {200, 184, 152}}),
      figurePalette(392, {{64, 56, 72}, {112, 96, 128}, {232, 168, 120}, {200, 184, 152}}),
      figurePalette(2143, {{56, 64, 72}, {88, 104, 136}, {232, 168, 120}, {200, 184, 152}}),
      ramp(4, 2152 - 2048, 160, 224, 255),
      ramp(4, 2155 - 2048, 200, 160, 255),
      ramp(4, 2154 - 2048, 160, 255, 200),
      ramp(0, 195, 200, 56, 56),
      ramp(0, 395, 200, 56, 120),
      ramp(4, 2144 - 2048, 200, 96, 56),
      ramp(4, 2178 - 2048, 255, 255, 255),
      ramp(4, 2130 - 2048, 120, 104, 96),
  };
  return bank;
}

// ---- their effects in banks 22-24 ----

// A round shot of radius r with a bright core, trailing `trail` px behind.
Sheet shot(double r, double trail) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    // The trail lies on the +x side, for a shot flying towards -x, and narrows to nothing at r +
    // trail: shot(3.5, 8) reaches 11.5 px behind its centre. With a trail of 0 it falls wholly
    // inside the disc and adds nothing.
    const double dx = x - 16, dy = y - 16, d = std::hypot(dx, dy);
    if (d <= r) return d > r - 1 ? 1 : d < r * 0.5 ? 15 : 11;
    if (dx > 0 && dx < r + trail && std::abs(dy) < r * 0.5 * (1 - dx / (r + trail))) return 6;
    return 0;
  });
  return s;
}

// The missile facing -x: a body 14 px long with fins and a flame at its tail.
Sheet missile(int flame) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    if (dx > -8 && dx < 6 && std::abs(dy) < 2) return std::abs(dy) > 1.3 || dx < -7 ? 1 : 9;
    // The body is tested first and hides the fins' inner part, so over its length they show only
    // from 2 px out.
    if (dx >= 3 && dx < 7 && std::abs(dy) < 4 && std::abs(dy) > 1.5) return 5;
    // The flame ends at 9 or 11 px depending on `flame`; swapping the two cells makes it flicker.
    if (dx >= 6 && dx < 9 + flame * 2 && std::abs(dy) < 1.5 - (dx - 6) * 0.2) return 15;
    return 0;
  });
  return s;
}

// The launcher: a tube 20 px long at `angle`, its warhead in when loaded.
Sheet launcher(double angle, bool loaded) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    // The same turn into long and cross axes as for the stick; the warhead sits at the negative
    // end of u.
    const double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    if (std::abs(u) <= 10 && std::abs(v) <= 2) return std::abs(v) > 1.3 ? 1 : 8;
    // Half as wide as 2.5 px at the tube and 0.5 px at the tip, 4 px further out.
    if (loaded && u < -10 && u > -14 && std::abs(v) < 2.5 - (-10 - u) * 0.5) return 12;
    return 0;
  });
  return s;
}

// A puff of smoke of radius r.
Sheet puff(double r) {
  Sheet s(2, 2);
  s.paint([=](double x, double y) {
    const double d = std::hypot(x - 16, y - 16);
    return d <= r ? (d > r - 1 ? 3 : d < r * 0.5 ? 9 : 6) : 0;
  });
  return s;
}

// Works on banks that already have content: cells and palettes are appended, while animations are
// written by index, so the weapons' table must already hold at least 12 entries.
void addEffects(DrawnBank& weapons, DrawnBank& explosions, DrawnBank& sparks) {
  auto cells = [&weapons](const std::vector<Sheet>& sheets) {
    std::vector<int> c;
    for (const Sheet& s : sheets) c.push_back(add(weapons, s, -16, -16));
    return c;
  };
  // The vehicle's shell (2), the missile's launch smoke (3), the launchers
  // flung away, loaded and empty (4, 5), the missile (6).
  weapons.animations[2] = "loop 0 " + run(cells({shot(3.5, 8), shot(3.5, 6)}), 2) + "next";
  weapons.animations[3] = run(cells({puff(4), puff(6), puff(7.5)}), 4) + "end";
  std::vector<int> loaded, empty;
  // Quarter turns, so the four cells make a full tumble in 4 x 3 = 12. Loaded and empty tubes
  // share the angles.
  for (int k = 0; k < 4; ++k) {
    loaded.push_back(add(weapons, launcher(k * kPi / 2, true), -16, -16));
    empty.push_back(add(weapons, launcher(k * kPi / 2, false), -16, -16));
  }
  weapons.animations[4] = "loop 0 " + run(loaded, 3) + "next";
  weapons.animations[5] = "loop 0 " + run(empty, 3) + "next";
  weapons.animations[6] = "loop 0 " + run(cells({missile(0), missile(1)}), 2) + "next";
  // The gunner's homing shot (9) and its fading out (11).
  weapons.animations[9] = "loop 0 " + run(cells({shot(3, 0), shot(4, 0)}), 2) + "next";
  // The radius drops from 3 to 1 in three cells, 9 in all, and the script ends instead of looping.
  weapons.animations[11] = run(cells({shot(3, 0), shot(2, 0), shot(1, 0)}), 3) + "end";
  // Their palettes: the shell (975), the smoke (536), the missile's three
  // (534, 978, 871), the launchers (538), the shots (193, 393).
  for (const std::string& p :
       {ramp(1, 975 - 512, 255, 200, 96), ramp(1, 536 - 512, 176, 176, 168), ramp(1, 534 - 512, 200, 200, 208),
        ramp(1, 978 - 512, 255, 160, 96), ramp(1, 871 - 512, 255, 224, 160), ramp(1, 538 - 512, 104, 112, 88),
        ramp(0, 193, 160, 255, 120), ramp(0, 393, 255, 120, 200)})
    weapons.palettes.push_back(p);
  // The shot's burst (bank 23's 8 is a small explosion) in its colours.
  for (const std::string& p : {ramp(0, 194, 160, 255, 120), ramp(0, 394, 255, 120, 200)})
    explosions.palettes.push_back(p);
  // The vehicle's sparks (bank 24's 10, a spark like every other).
  sparks.palettes.push_back(ramp(1, 840 - 512, 255, 232, 128));
}

}  // namespace

// Any bank already stored under the three enemy numbers is replaced. Banks 22, 23 and 24 must be
// in the map beforehand, as at() throws when one is absent, and a second call would append their
// cells and palettes again.
void addMinerBanks(std::map<int, DrawnBank>& banks) {
  banks[kMinerBank] = minerBank();
  banks[kArmedVehicleBank] = vehicleBank();
  banks[kGunnerBank] = gunnerBank();
  addEffects(banks.at(22), banks.at(23), banks.at(24));
}

}  // namespace demodisc
