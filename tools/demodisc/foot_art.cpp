// The mission's art for the bazooka soldiers (80), the arm gunner (90), the support soldiers and their parts.
#include "tools/demodisc/foot_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/demodisc/figure.h"
#include "tools/demodisc/sheet.h"

namespace demodisc {

namespace {

// Builds sprite cells and the text scripts that play them for several kinds of foot soldier and
// their shots. A pose function gives joint angles, figure draws and mirrors the sheet, cellOf
// stores it and hands back a cell index, and run or picked writes that index into an animation
// script. The two bank functions start from an empty bank, while the three add functions extend
// banks they are given, so they take new indices from the current sizes. Animation slots and the
// variables set by scripts are fixed numbers that tie the scripts together.
constexpr double kPi = 3.14159265358979;
constexpr int kColumns = 4, kRows = 4, kFeetX = 26, kFeetY = 60;

double rad(double degrees) { return degrees * kPi / 180; }

// A figure's sheet as the game shows it unmirrored: facing -x. Drawn facing
// +x, then turned about the sheet's middle; `anchor` is the task's point from
// the feet, forward.
struct Drawn {
  // The sheet after mirroring, so it must be stored with the mirrored anchor and not with kFeetX.
  Sheet sheet;
  int anchorX, anchorY;  // in the mirrored sheet
};

Sheet mirrored(const Sheet& s) {
  Sheet m(s.width() / kSide, s.height() / kSide);
  // Texel x goes to width - 1 - x, while an edge between texels at x goes to width - x. That is
  // why anchors are worked out as width - kFeetX, without the 1.
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) m.put(s.width() - 1 - x, y, s.at(x, y));
  return m;
}

// A figure-space point (forward x, y down, from the feet) in the sheet,
// turned with the pose's roll as drawFigure turns it.
void toSheet(const Pose& p, double x, double y, double* sx, double* sy) {
  // This is the inverse of the turn drawFigure does when it reads texels back. It leaves out pivot
  // and crumple, so it fits only poses where both are 0, as in all the poses here; a pose using
  // either would part the tube from the shoulder.
  const double c = std::cos(rad(p.roll)), s = std::sin(rad(p.roll));
  *sx = kFeetX + c * x + s * y;
  *sy = kFeetY - s * x + c * y;
}

// The bazooka on the shoulder at `angle` (degrees up from forward), its
// muzzle flaring when it fires.
struct Tube {
  double angle;
  bool fires;
};

// Paints the tube over a finished figure sheet, after the figure's rim has been drawn, so it
// brings its own outline. The pose must be the one the sheet was drawn with, or the tube misses
// the shoulder.
void paintTube(Sheet& s, const Pose& p, const Tube& t, const FigureLook& look) {
  const double lean = rad(p.lean);
  // The 9 matches drawFigure's shoulder, which is its torso length of 11 less 2; the last + 1 sets
  // the tube slightly lower. Changing the torso length there means changing this too.
  const double shoulderX = p.hipX + 9 * std::sin(lean), shoulderY = p.hipY - 9 * std::cos(lean) + 1;
  const double a = rad(t.angle);
  double bx = 0, by = 0, mx = 0, my = 0;
  // The tube reaches 7 behind the shoulder and 12 ahead of it, 19 in all, so len2 cannot be 0
  // below. Both ends go through toSheet so that the tube rolls with the body.
  toSheet(p, shoulderX - 7 * std::cos(a), shoulderY + 7 * std::sin(a), &bx, &by);
  toSheet(p, shoulderX + 12 * std::cos(a), shoulderY - 12 * std::sin(a), &mx, &my);
  const double dx = mx - bx, dy = my - by, len2 = dx * dx + dy * dy;
  Sheet out = s;
  out.paint([&](double x, double y) {
    const double u = std::max(0.0, std::min(1.0, ((x - bx) * dx + (y - by) * dy) / len2));
    const double d = std::hypot(x - (bx + u * dx), y - (by + u * dy));
    // The flare is tested first so that it covers the tube. Its centre lies a quarter of the
    // length, 4.75, past the muzzle.
    if (t.fires && std::hypot(x - mx - dx * 0.25, y - my - dy * 0.25) < 3.5) return look.flash;
    // This depends on paint leaving a texel alone when it gets 0; otherwise the figure under the
    // tube would be wiped out.
    if (d > 2.6) return 0;
    if (d > 1.8) return look.outline;
    return u > 0.9 ? look.metal - 1 : u < 0.15 ? look.legs : look.metal;
  });
  s = out;
}

// A null tube gives the plain figure. anchorForward moves the anchor towards the way he faces,
// which is a smaller x once the sheet is mirrored, hence the subtraction.
Drawn figure(const FigureLook& look, const Pose& p, const Tube* tube, int anchorForward = 0) {
  Sheet s = drawFigure(look, p, FigurePart::kWhole, kColumns, kRows, kFeetX, kFeetY);
  if (tube) paintTube(s, p, *tube, look);
  return {mirrored(s), s.width() - kFeetX - anchorForward, kFeetY};
}

int cellOf(DrawnBank& bank, const Drawn& d) {
  // The index is taken before setCell adds the cell, so it is the new cell's own. The negative
  // offsets put the anchor on the cell's origin, which keeps poses lined up from one frame to the
  // next.
  const size_t cell = bank.cells.size();
  setCell(bank, cell, {d.sheet.part(bank, static_cast<int16_t>(-d.anchorX), static_cast<int16_t>(-d.anchorY))});
  return static_cast<int>(cell);
}

// ---- poses ----

Pose standing() {
  // The base that the other poses change. It turns off Pose's default gun, so a pose that needs
  // one must turn it on again.
  Pose p;
  p.hipY = -17;
  p.thigh[0] = 8, p.thigh[1] = -8, p.shin[0] = 2, p.shin[1] = -6;
  p.gun = false;
  p.arm[0] = 70, p.forearm[0] = 110, p.arm[1] = 30, p.forearm[1] = 95;
  return p;
}
// Frame k of a cycle of `of` frames, which must not be 0. Frame `of` would equal frame 0, so
// callers stop one short and the loop closes without a repeated picture.
Pose striding(int k, int of, double reach, double lean) {
  Pose p = standing();
  const double phase = 2 * kPi * k / of;
  for (int leg = 0; leg < 2; ++leg) {
    // The legs run half a cycle apart, so one swings forward as the other goes back.
    const double f = phase + leg * kPi;
    p.thigh[leg] = reach * std::sin(f);
    // The bend is only ever subtracted, by 0 to 34 degrees, so the knee never folds forwards. At k
    // = 0 both thighs hang straight, with the front shin at about -4 and the back one at about
    // -30.
    p.shin[leg] = p.thigh[leg] - 34 * (0.5 - 0.5 * std::cos(f + 0.7));
  }
  p.hipY = -17 + std::abs(std::cos(phase));
  p.lean = lean;
  return p;
}
Pose kneeling() {
  Pose p = standing();
  // The hip height follows from the front leg: 8.5 x cos 80 is about 1.5, and an upright shin adds
  // 8.5, which puts the foot on the ground 10 below the hip.
  p.hipY = -10;
  p.thigh[0] = 80, p.shin[0] = 0, p.thigh[1] = 0, p.shin[1] = -90;
  return p;
}
Pose halfCrouch() {
  Pose p = standing();
  p.hipY = -13, p.lean = 10;
  p.thigh[0] = 45, p.shin[0] = -10, p.thigh[1] = 20, p.shin[1] = -45;
  return p;
}
Pose prone() {
  Pose p = standing();
  // A negative roll turns him forwards onto his front, so the body stretches out ahead of the feet
  // point.
  p.roll = -88;
  p.thigh[0] = 4, p.thigh[1] = -4, p.shin[0] = -20, p.shin[1] = -30;
  p.arm[0] = 120, p.forearm[0] = 95;
  return p;
}
Pose airborne() {
  Pose p = standing();
  // The feet end about 5 above the feet point, as the legs are bent and the hip is raised.
  p.hipY = -19, p.thigh[0] = 55, p.shin[0] = -15, p.thigh[1] = 20, p.shin[1] = -40;
  return p;
}
// Hanging from the parachute's harness, the legs down, swaying.
Pose hanging(double sway) {
  Pose p = standing();
  p.lean = sway;
  p.thigh[0] = 10 + sway, p.thigh[1] = -4 + sway, p.shin[0] = 0, p.shin[1] = -10;
  // Angles near 180 point straight up, so the back arm reaches for the harness.
  p.arm[1] = 170, p.forearm[1] = 175;
  return p;
}
Pose turning(double facing) {
  Pose p = standing();
  p.lean = -facing;
  p.arm[0] = 40, p.forearm[0] = 70;
  return p;
}

// Shows each cell for `units` and then repeats or ends. run({7, 8}, 4, true) gives "loop 0 cell 4
// 7 0 0 wait 4 cell 4 8 0 0 wait 4 next". The head comes before the loop, so its commands are not
// part of the repeat.
std::string run(const std::vector<int>& cells, int units, bool loop, const std::string& head = "") {
  std::string s = head;
  // Adds a blank only when the head lacks one, so heads with and without a trailing blank both
  // work.
  if (loop) s += (s.empty() || s.back() == ' ' ? "" : " ") + std::string("loop 0");
  for (int c : cells) s += " cell 4 " + std::to_string(c) + " 0 0 wait " + std::to_string(units);
  return s + (loop ? " next" : " end");
}
// Rows picked by variable `var`, for ever.
std::string picked(int var, const std::vector<int>& cells) {
  // The row count comes from the list itself, so it cannot drift from the cells that follow. The
  // variable has to stay below that count.
  std::string s = "loop 0 pick " + std::to_string(var) + " " + std::to_string(cells.size());
  for (int c : cells) s += " cell 4 " + std::to_string(c) + " 0 0";
  return s + " wait 2 next";
}

FigureLook bazookaLook() {
  FigureLook look;
  look.headgear = 4;
  look.pack = true;
  // The bazooka is painted on afterwards by paintTube, so the figure's own gun stays off.
  look.gun = false;
  return look;
}

// ---- the support soldiers' looks: a headband, no pack ----
FigureLook allyLook(bool gun) {
  FigureLook look;
  look.headgear = 3;
  look.gun = gun;
  return look;
}

}  // namespace

DrawnBank bazookaBank() {
  DrawnBank bank = emptyBank();
  const FigureLook look = bazookaLook();
  const Tube shoulder{8, false};
  // Draws one picture and returns its new cell, so every call adds to the bank, even for a pose
  // already drawn. Reuse the index where a picture can be shared.
  auto one = [&](const Pose& p, const Tube& t, int forward = 0) { return cellOf(bank, figure(look, p, &t, forward)); };
  const int stand[2] = {one(standing(), shoulder), one(
                                                       [] {
                                                         Pose p = standing();
                                                         // y grows downwards, so this lowers the hip by 0.7;
                                                         // switching between the two frames makes him
                                                         // breathe.
                                                         p.hipY += 0.7;
                                                         return p;
                                                       }(),
                                                       shoulder)};
  std::vector<int> runCycle, walkCycle;
  for (int k = 0; k < 6; ++k) runCycle.push_back(one(striding(k, 6, 36, 14), shoulder));
  for (int k = 0; k < 8; ++k) walkCycle.push_back(one(striding(k, 8, 22, 4), shoulder));
  // Walking backwards reuses the same eight cells in reverse order and draws nothing new.
  std::vector<int> walkBack(walkCycle.rbegin(), walkCycle.rend());
  const int kneel = one(kneeling(), {0, false}), kneelFire = one(kneeling(), {0, true});
  const int half = one(halfCrouch(), shoulder);
  // Lying down, the hip is about 17 ahead of the feet, so an anchor 16 forward sits close to the
  // middle of the body.
  const int lie = one(prone(), {0, false}, 16), lieFire = one(prone(), {0, true}, 16);
  const int jump = one(airborne(), shoulder);
  const int turnA = one(turning(20), {30, false}), turnB = one(turning(-20), {30, false});
  // The barrel by its elevation: above the horizontal from forward (0) over
  // the head (8) to behind (16); below it from just under forward (0)
  // through straight down (6) to under behind (12).
  std::vector<int> high, low;
  // Seventeen steps of 11.25 degrees: step 8 is 90, straight up, and step 16 is 180.
  for (int s = 0; s <= 16; ++s) high.push_back(one(standing(), {s * 11.25, false}));
  // Thirteen steps starting 22.5 below level: step 6 is -90, straight down, and step 12 is -157.5.
  for (int s = 0; s <= 12; ++s) low.push_back(one(standing(), {-22.5 - s * 11.25, false}));
  // Fills slots 0 to 105 first, so a slot not set below still shows a standing soldier, and the
  // indexed writes that follow stay in range.
  bank.animations.assign(106, "cell 4 " + std::to_string(stand[0]) + " 0 0 hold");
  bank.animations[2] = run({stand[0], stand[1]}, 16, true);
  bank.animations[3] = run(runCycle, 4, true);
  bank.animations[4] = run({half, stand[0]}, 6, false);
  bank.animations[5] = run(walkCycle, 6, true);
  bank.animations[6] = run(walkBack, 6, true);
  bank.animations[10] = bank.animations[16] = run({half, kneel}, 6, false);
  bank.animations[12] = run({kneel}, 16, true);
  bank.animations[13] = run({kneel, half}, 6, false);
  // Holds the kneeling aim for 8 and then goes on into 15, the shot, so changing 15 changes this
  // one as well.
  bank.animations[14] = "cell 4 " + std::to_string(kneel) + " 0 0 wait 8 goto 15";
  bank.animations[15] = run({kneelFire, kneel}, 8, false, "call 115 call 117");
  bank.animations[17] = run({jump, lie}, 8, false);
  bank.animations[18] = run({lie}, 16, true);
  bank.animations[19] = run({lieFire, lie}, 8, false, "call 116");
  bank.animations[20] = run({half, stand[0]}, 8, false);
  bank.animations[24] = bank.animations[25] = run({jump}, 8, true);
  bank.animations[26] = run({half}, 8, false);
  bank.animations[30] = bank.animations[31] =
      "cell 4 " + std::to_string(turnA) + " 0 0 wait 8 call 0 cell 4 " + std::to_string(turnB) + " 0 0 wait 8 end";
  bank.animations[35] = run({high[0], high[1]}, 4, false);
  bank.animations[36] = run({low[0], low[1]}, 4, false);
  bank.animations[38] = run({high[1], stand[0]}, 6, false);
  bank.animations[39] = run({low[1], stand[0]}, 6, false);
  // 41 and 43 both pick by variable 0, but over lists of different length: 0-16 here and 0-12 for
  // the low aims.
  bank.animations[41] = picked(0, high);
  bank.animations[43] = picked(0, low);
  // Firing along each aim, the muzzle flaring: 48-56 from behind over the
  // head to forward, 58-64 from just under forward down to under behind.
  for (int n = 48; n <= 64; ++n) {
    // 48 gives 180, 52 gives 90 and 56 gives 0. 57 is level again, and 58 to 64 run from -22.5 to
    // -157.5.
    const double angle = n <= 56 ? 180 - (n - 48) * 22.5 : -(n - 57) * 22.5;
    bank.animations[static_cast<size_t>(n)] =
        run({one(standing(), {angle, true}), one(standing(), {angle, false})}, 6, false);
  }
  // Under the parachute: swaying; firing from forward (73) down (77) to
  // behind (81); touching down.
  bank.animations[68] = run({one(hanging(-6), {-30, false}), one(hanging(6), {-30, false})}, 16, true);
  // Steps of 22.5 degrees from level through -90 at k = 4 to -180 at k = 8, each with a firing
  // picture and a plain one.
  for (int k = 0; k <= 8; ++k)
    bank.animations[static_cast<size_t>(73 + k)] =
        run({one(hanging(0), {-k * 22.5, true}), one(hanging(0), {-k * 22.5, false})}, 6, false);
  bank.animations[82] = run({half, stand[0]}, 8, false);
  bank.animations[104] = run({kneel, half, stand[0]}, 6, false);
  // The bazooka thrown down, turning.
  std::vector<int> thrown;
  for (int k = 0; k < 4; ++k) {
    Sheet s(2, 2);
    const double a = k * kPi / 4;
    s.paint([a](double x, double y) {
      // u runs along the turned tube and v across it, so the tests below describe an upright
      // rectangle 20 long and 4.8 thick whatever the angle.
      const double u = (x - 16) * std::cos(a) + (y - 16) * std::sin(a),
                   v = -(x - 16) * std::sin(a) + (y - 16) * std::cos(a);
      if (std::abs(u) > 10 || std::abs(v) > 2.4) return 0;
      return std::abs(v) > 1.6 ? 1 : u > 8 ? 13 : 14;
    });
    const size_t cell = bank.cells.size();
    setCell(bank, cell, {s.part(bank, -16, -16)});
    thrown.push_back(static_cast<int>(cell));
  }
  bank.animations[105] = run(thrown, 3, true);
  // The shell's glow (891); the soldiers' own colours are run-time ones.
  bank.palettes = {ramp(1, 891 - 512, 255, 176, 64)};
  return bank;
}

DrawnBank armGunBank() {
  DrawnBank bank = emptyBank();
  FigureLook look = allyLook(false);
  // 5 matches no case in drawFigure's headgear switch, so the head stays bare.
  look.headgear = 5;
  auto body = [&](const Pose& p) { return cellOf(bank, figure(look, p, nullptr)); };
  Pose stand = standing();
  stand.arm[0] = 20, stand.forearm[0] = 20;
  const int still = body(stand), jump = body(airborne());
  std::vector<int> walk;
  for (int k = 0; k < 8; ++k) walk.push_back(body(striding(k, 8, 20, 2)));
  // The arm gun, a heavy cannon on the right arm, by its pose (variable 3:
  // 16-19 its recoil as it fires).
  std::vector<int> arm;
  // Cells must be added in the order of the variable's values, since picked finds them by
  // position. The first sixteen look alike; 16 to 19 are shifted by 4, 3, 2 and 1.
  for (int k = 0; k < 20; ++k) {
    const double recoil = k >= 16 ? 4 - (k - 16) : 0;
    Sheet s(kColumns, kRows);
    s.paint([&](double x, double y) {
      const double dx = x - kFeetX - recoil, dy = y - (kFeetY - 24);
      // The barrel is tested before the wider breech, so it stays in front where the two overlap.
      if (dx > -4 && dx < 18 && std::abs(dy) < 3.2) return std::abs(dy) > 2.4 ? 1 : dx > 15 ? 13 : 14;
      if (dx > -6 && dx < 2 && std::abs(dy) < 5) return std::abs(dy) > 4 || dx < -5 ? 1 : 12;
      if (k == 16 && std::hypot(dx - 22, dy) < 4) return 15;
      return 0;
    });
    // The gun is a cell of its own with the same anchor as the body's cells, so the two line up
    // when shown at one position.
    arm.push_back(cellOf(bank, {mirrored(s), s.width() - kFeetX, kFeetY}));
  }
  bank.hitDefs = {"6 1 0 0 -10 0 20 34"};
  // Ten slots with the standing picture, each naming hitbox 0, the single definition set just
  // above.
  bank.animations.assign(10, "hitbox 0 cell 4 " + std::to_string(still) + " 0 0 hold");
  bank.animations[2] = run({jump}, 8, true, "hitbox 0");
  bank.animations[3] = run({still}, 16, true, "hitbox 0");
  // The walk makes the arm, then steps 4 pixels every other frame.
  std::string steps = "hitbox 0 call 191 loop 0";
  // Call 191 stands before the loop and so runs once, while call 193 follows every frame of the
  // walk.
  for (int c : walk) steps += " cell 4 " + std::to_string(c) + " 0 0 wait 4 call 193 4";
  bank.animations[5] = steps + " next";
  bank.animations[7] = picked(3, arm);
  // Steps variable 3 through 16 to 19, which animation 7 uses to pick the arm's firing cells; the
  // flash is drawn only for 16. Setting it back to 0 at the end returns the arm to rest.
  bank.animations[8] = "set8 3 16 call 192 cell 4 " + std::to_string(still) +
                       " 0 0 wait 4 set8 3 17 wait 4 set8 3 18 wait 4 set8 3 19 wait 4 set8 3 0 end";
  // His colours (479) and his gun's flash (2739); the shield soldier's
  // flash when struck (908).
  FigureColours c;
  c.shirt = {72, 96, 152}, c.trousers = {56, 64, 88}, c.hair = {64, 48, 32}, c.metal = {96, 104, 112};
  // figurePalette splits its number into bank and row itself, but ramp is given both: 2739 is row
  // 179 of bank 5, as 5 x 512 is 2560.
  bank.palettes = {figurePalette(479, c), ramp(5, 2739 - 2560, 255, 200, 96), ramp(1, 908 - 512, 255, 255, 240)};
  return bank;
}

void addSupportSoldiers(DrawnBank& soldiers) {
  // Read before the push, so it is the index of the definition about to be added. The bank may
  // already hold others, so a fixed 0 would be wrong here.
  const int set = static_cast<int>(soldiers.hitDefs.size());
  soldiers.hitDefs.push_back("6 1 0 0 -10 0 20 34");
  const std::string box = "hitbox " + std::to_string(set) + " ";
  const FigureLook look = allyLook(false);
  auto body = [&](const Pose& p) { return cellOf(soldiers, figure(look, p, nullptr)); };
  Pose stand = standing();
  stand.arm[0] = 15, stand.forearm[0] = 30, stand.arm[1] = -10, stand.forearm[1] = 5;
  Pose wind = stand, loose = stand;
  // An angle past 180 takes the arm over the head and behind him; the release at 115 and 125 is
  // forward and a little above level.
  wind.arm[0] = 200, wind.forearm[0] = 230, wind.lean = -6;
  loose.arm[0] = 115, loose.forearm[0] = 125, loose.lean = 8;
  const int still = body(stand), windUp = body(wind), thrown = body(loose), jump = body(airborne());
  std::vector<int> walk;
  for (int k = 0; k < 8; ++k) walk.push_back(body(striding(k, 8, 24, 4)));
  // Grows the list only when it is too short, so animations already there are kept; 188 is one
  // past the last slot written here.
  if (soldiers.animations.size() < 188) soldiers.animations.resize(188, "hold");
  soldiers.animations[179] = run({still}, 16, true, box);
  // Call 187 sits inside the loop, so it comes round once per walk cycle and not once per frame.
  std::string walking = box + "loop 0 call 187";
  for (int c : walk) walking += " cell 4 " + std::to_string(c) + " 0 0 wait 6";
  soldiers.animations[180] = walking + " next";
  soldiers.animations[182] = run({jump}, 8, true, box);
  soldiers.animations[183] = run({windUp}, 8, false);
  // The call comes ahead of the release picture, so it is issued as the arm comes forward.
  soldiers.animations[184] = run({thrown, still}, 8, false, "call 195");
  soldiers.animations[185] = run({jump}, 8, true, box);
  soldiers.animations[187] = run({still}, 16, true, box);
}

void addShieldSupport(DrawnBank& shield) {
  // Both indices rest on the two pushes below coming in this order, the body first and then the
  // shield.
  const int bodySet = static_cast<int>(shield.hitDefs.size()), shieldSet = bodySet + 1;
  shield.hitDefs.push_back("6 1 0 0 -10 0 20 34");
  shield.hitDefs.push_back("8 1 0 0 -24 0 24 40");
  const std::string box = "hitbox " + std::to_string(bodySet) + " ";
  const FigureLook look = allyLook(true);
  auto body = [&](const Pose& p) { return cellOf(shield, figure(look, p, nullptr)); };
  Pose aim = standing();
  // The gun needs both the look's flag and the pose's, and standing() clears the pose's. The
  // standing, jumping, walking and ramming pictures therefore show none.
  aim.gun = true, aim.arm[0] = 40, aim.forearm[0] = 90, aim.gunAngle = 90;
  Pose fire = aim;
  fire.flash = 3;
  Pose bash = standing();
  bash.lean = 14, bash.arm[0] = 100, bash.forearm[0] = 95, bash.thigh[0] = 30;
  const int still = body(standing()), aiming = body(aim), firing = body(fire), ramming = body(bash),
            jump = body(airborne());
  std::vector<int> walk;
  for (int k = 0; k < 8; ++k) walk.push_back(body(striding(k, 8, 22, 4)));
  // The riot shield, a plate before him by pose, and flying off.
  auto plate = [&](double drop, double forward, double lean) {
    Sheet s(kColumns, kRows);
    const double a = rad(lean);
    s.paint([&](double x, double y) {
      const double dx = x - (kFeetX + forward), dy = y - (kFeetY - drop);
      const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
      // v is 0 at the lower edge and -36 at the top, so the plate is 14 wide and 36 high.
      if (std::abs(u) > 7 || v > 0 || v < -36) return 0;
      if (std::abs(u) > 5.5 || v > -1.5 || v < -34.5) return 1;
      if (std::abs(u) < 3 && std::abs(v + 28) < 3) return 15;  // the viewport
      return std::abs(u) < 2 ? 13 : 14;
    });
    return cellOf(shield, {mirrored(s), s.width() - kFeetX, kFeetY});
  };
  if (shield.animations.size() < 85) shield.animations.resize(85, "hold");
  // Puts the pose number in variable 0 ahead of the rest, so it is set once and not on each pass
  // of a loop.
  auto posed = [](int pose, const std::string& rest) { return "set8 0 " + std::to_string(pose) + " " + rest; };
  shield.animations[65] = posed(0, run({still}, 16, true, box));
  shield.animations[67] = posed(1, run({jump}, 8, true, box));
  std::string walking = box + posed(2, "loop 0 call 187");
  for (int c : walk) walking += " cell 4 " + std::to_string(c) + " 0 0 wait 6";
  shield.animations[68] = walking + " next";
  shield.animations[70] = posed(3, run({aiming}, 8, false));
  shield.animations[71] = shield.animations[76] = posed(4, run({aiming}, 8, false));
  shield.animations[73] = posed(5, run({firing, aiming}, 6, false, "call 194"));
  shield.animations[74] = shield.animations[80] = posed(3, run({still}, 8, false));
  shield.animations[78] =
      posed(6, "set8 2 1 cell 4 " + std::to_string(ramming) + " 0 0 wait 8 set8 2 2 wait 8 set8 2 0 wait 8 end");
  const std::string sbox = "hitbox " + std::to_string(shieldSet) + " ";
  const int up = plate(6, 10, 0), raised = plate(14, 12, -8), low = plate(2, 8, 10), thrust = plate(8, 18, -15);
  // Four drawn plates serve seven slots: `up` fills three of them and `raised` two, so altering
  // one plate changes every slot that shares it.
  const std::pair<int, int> poses[7] = {{82, up},     {83, low}, {72, up},    {75, raised},
                                        {77, raised}, {79, up},  {81, thrust}};
  for (const auto& [n, cell] : poses) shield.animations[static_cast<size_t>(n)] = run({cell}, 16, true, sbox);
  std::vector<int> tumbling;
  // Quarter turns from 45 degrees; a fifth would be 405, the same as the first, so the loop closes
  // evenly.
  for (int k = 0; k < 4; ++k) tumbling.push_back(plate(10, 0, 45 + 90 * k));
  shield.animations[84] = run(tumbling, 3, true);
}

void addFootParts(std::map<int, DrawnBank>& banks) {
  // Stores a small picture with its origin at (16, 16), the point the shapes below are drawn
  // around. These are not mirrored.
  auto sprite = [](DrawnBank& bank, const std::function<int(double, double)>& paint) {
    Sheet s(2, 2);
    s.paint(paint);
    const size_t cell = bank.cells.size();
    setCell(bank, cell, {s.part(bank, -16, -16)});
    return static_cast<int>(cell);
  };
  // Bank 22: the shell, a glowing slug with a trail; the pistol's bullet;
  // the grenade, its pin turning.
  DrawnBank& shots = banks[22];
  if (shots.animations.size() < 67) shots.animations.resize(67, "hold");
  std::vector<int> shell;
  for (int k = 0; k < 2; ++k)
    shell.push_back(sprite(shots, [k](double x, double y) {
      const double d = std::hypot(x - 16, y - 16);
      // The core stays the same while both rings grow by 1 in the second frame, so the glow
      // pulses: at distance 5 the colour goes from 8 to 12.
      return d < 3 ? 15 : d < 4.5 + k ? 12 : d < 6 + k ? 8 : 0;
    }));
  shots.animations[57] = run(shell, 2, true);
  const int bullet = sprite(shots, [](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    return std::abs(dy) < 1.2 && std::abs(dx) < 4 ? (dx > 2 ? 15 : 12) : 0;
  });
  shots.animations[63] = run({bullet}, 8, true);
  std::vector<int> grenade;
  for (int k = 0; k < 4; ++k)
    grenade.push_back(sprite(shots, [k](double x, double y) {
      const double dx = x - 16, dy = y - 16, d = std::hypot(dx, dy);
      const double a = k * kPi / 2;
      if (d < 4.2) return d > 3.4 ? 1 : 10 + (dx < 0);
      // Tested after the body, so the part of the pin inside radius 4.2 stays hidden and only its
      // outer end shows circling.
      if (std::hypot(dx - 5 * std::cos(a), dy - 5 * std::sin(a)) < 1.4) return 14;  // the pin
      return 0;
    }));
  shots.animations[66] = run(grenade, 3, true);
  // Bank 23: the back-blast's puff, swelling and thinning.
  DrawnBank& blasts = banks[23];
  if (blasts.animations.size() < 6) blasts.animations.resize(6, "hold");
  std::vector<int> puff;
  for (int k = 0; k < 4; ++k)
    puff.push_back(sprite(blasts, [k](double x, double y) {
      // The radius grows through 5, 7.5, 10 and 12.5, which still fits around the centre at 16.
      const double d = std::hypot(x - 16, y - 16), r = 5 + 2.5 * k;
      if (d > r) return 0;
      return d > r - 1.5 ? 6 - k : k < 2 ? 13 - 2 * k : 9 - k;
    }));
  blasts.animations[5] = run(puff, 3, false);
  // Bank 24: the pistol's flash and the spent case.
  DrawnBank& sparks = banks[24];
  // New slots copy the bank's first animation, so bank 24 must already hold at least one when this
  // is called; front() on an empty list is undefined.
  if (sparks.animations.size() < 86) sparks.animations.resize(86, sparks.animations.front());
  const int flash = sprite(sparks, [](double x, double y) {
    // Scaling x by 0.6 stretches the flash sideways, to about 6.7 either way against 4 up and
    // down.
    const double d = std::hypot((x - 16) * 0.6, y - 16);
    return d < 2 ? 15 : d < 4 ? 13 : 0;
  });
  sparks.animations[83] = run({flash}, 4, false);
  std::vector<int> spent;
  for (int k = 0; k < 4; ++k)
    spent.push_back(sprite(sparks, [k](double x, double y) {
      const double a = k * kPi / 4;
      const double u = (x - 16) * std::cos(a) + (y - 16) * std::sin(a),
                   v = -(x - 16) * std::sin(a) + (y - 16) * std::cos(a);
      return std::abs(u) < 2.5 && std::abs(v) < 1.2 ? (u > 1.5 ? 6 : 13) : 0;
    }));
  sparks.animations[85] = run(spent, 2, true);
}

}  // namespace demodisc
