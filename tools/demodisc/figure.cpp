// Drawing a jointed figure in a pose.
#include "tools/demodisc/figure.h"

#include <cmath>

namespace demodisc {

namespace {

// Turns a pose's joint angles into a list of capsules, paints them into a tile sheet and builds
// the palette row to match. drawFigure works outwards from the hip with along, pushing shapes from
// back to front; shade then tests a texel against each shape, and the last hit decides its colour
// index. figureRgb lists its colours in the order of FigureLook's default indices, so the two must
// change together.
constexpr double kRad = 3.14159265358979 / 180;
constexpr double kThigh = 8.5, kShin = 8.5, kTorso = 11, kUpperArm = 6, kForearm = 6, kGun = 11;

struct Point {
  double x, y;
};
// Angle 0 points down the sheet, 90 to the right and 180 up, because y grows downwards. A negative
// length steps the opposite way, which is how the gun's stock ends up behind the hand.
Point along(Point p, double angle, double length) {
  return {p.x + length * std::sin(angle * kRad), p.y + length * std::cos(angle * kRad)};
}

// One shape of the figure: a capsule from a to b (a disc when they meet) in
// band `base` (base - 1 on its shaded side, base + 1 on its lit one).
struct Shape {
  Point a, b;
  double radius;
  int base;
  bool flat = false;  // one colour, no shading (the flash, the rope)
};

// Returns -1 for a miss, since 0 is itself an index. The texel is projected onto the axis from a
// to b and t is held to 0-1, which rounds the ends; a disc has no axis, so t is 0 instead of a
// division by zero.
int shade(const Shape& s, double x, double y) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / len2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  const double px = x - (s.a.x + t * dx), py = y - (s.a.y + t * dy);
  const double d = std::sqrt(px * px + py * py);
  if (d > s.radius) return -1;
  if (s.flat) return s.base;
  // Lit from the top left.
  const double light = d > 0 ? (-px - py) / d : 1;
  // The light term runs from about -1.41 to 1.41, and the inner quarter of the radius never takes
  // the lit band. With radius 2, a texel 1 to the left has light 1 and gets base + 1, but one 0.4
  // to the left stays at base.
  return light > 0.45 && d > s.radius * 0.25 ? s.base + 1 : light < -0.35 ? s.base - 1 : s.base;
}

}  // namespace

std::vector<int> figureRgb(const FigureColours& c) {
  std::vector<int> rgb = {16, 18, 20};
  auto band = [&](const std::array<int, 3>& colour, int n) {
    for (int i = 0; i < n; ++i) {
      // Three shades scale by 0.6, 0.95 and 1.3, cut off at 255: a red of 232 gives 139, 220 and
      // 255. A single shade keeps its colour, which also avoids 0 / 0.
      const double t = n == 1 ? 1 : 0.6 + 0.7 * i / (n - 1);
      for (int k = 0; k < 3; ++k) rgb.push_back(std::min(255, static_cast<int>(colour[static_cast<size_t>(k)] * t)));
    }
  };
  band(c.trousers, 3);
  band(c.shirt, 3);
  band(c.skin, 3);
  band(c.hair, 3);
  band(c.metal, 1);
  for (int k : {255, 244, 176}) rgb.push_back(k);  // the flash
  return rgb;
}

std::string figurePalette(int number, const FigureColours& c) {
  return paletteRow(number / 512, number % 512, figureRgb(c));
}

Sheet drawFigure(const FigureLook& look, const Pose& pose, FigurePart part, int columns, int rows, int feetX,
                 int feetY) {
  const bool lower = part != FigurePart::kUpper, upper = part != FigurePart::kLower;
  const Point hip{pose.hipX, pose.hipY};
  const Point neck = along(hip, 180 - pose.lean, kTorso);
  const Point shoulder = along(hip, 180 - pose.lean, kTorso - 2);
  const Point head = along(neck, 180 - pose.lean * 0.5, 4.5);
  std::vector<Shape> shapes;
  auto leg = [&](int k) {
    const Point knee = along(hip, pose.thigh[k], kThigh);
    const Point foot = along(knee, pose.shin[k], kShin);
    // The back leg sits one shade lower, so with legs = 3 it uses indices 1 to 3 against the front
    // leg's 2 to 4.
    const int band = look.legs - (k == 1);
    shapes.push_back({hip, knee, 2.6, band});
    shapes.push_back({knee, foot, 2.2, band});
    // The boot, pointing forward.
    shapes.push_back({foot, {foot.x + 2.5, foot.y}, 1.8, look.outline + 1});
  };
  auto arm = [&](int k) {
    const Point elbow = along(shoulder, pose.arm[k], kUpperArm);
    const Point hand = along(elbow, pose.forearm[k], kForearm);
    const int band = look.body - (k == 1);
    shapes.push_back({shoulder, elbow, 1.9, band});
    shapes.push_back({elbow, hand, 1.7, band});
    shapes.push_back({hand, hand, 1.6, look.skin});
    if (k == 0 && pose.gun && look.gun) {
      const Point muzzle = along(hand, pose.gunAngle, kGun - 3);
      const Point stock = along(hand, pose.gunAngle, -3);
      shapes.push_back({stock, muzzle, 1.5, look.metal, true});
      if (pose.flash > 0) {
        // A flash of 3 is a disc of radius 4 centred 5 beyond the muzzle.
        const Point f = along(muzzle, pose.gunAngle, 2 + pose.flash);
        shapes.push_back({f, f, 1.0 + pose.flash, look.flash, true});
      }
    }
    if (k == 0 && pose.knife >= 0) shapes.push_back({hand, along(hand, pose.knife, 7), 0.9, look.flash - 1, true});
  };
  // The order of pushing is the order of depth, from the back arm and leg through the torso to the
  // head and front arm. Moving a push changes what covers what.
  if (upper && !pose.bound) arm(1);
  if (lower) leg(1);
  if (upper) {
    if (look.pack)
      shapes.push_back({along(shoulder, 270 - pose.lean, 3), along(hip, 250 - pose.lean, 3), 2.8, look.legs});
    shapes.push_back({hip, shoulder, 3.6, look.body});
    if (pose.bound) shapes.push_back({along(shoulder, 270, 3), along(hip, 270, 3), 1.0, look.outline + 2, true});
  } else {
    shapes.push_back({hip, hip, 3.2, look.legs});  // the belt line the upper body meets
  }
  if (lower) leg(0);
  if (upper) {
    shapes.push_back({head, head, 4.2, look.skin});
    const Point crown = along(head, 180 - pose.lean * 0.5, 1.6);
    switch (look.headgear) {
      case 0:  // a cap with a peak
        shapes.push_back({{crown.x - 2.5, crown.y}, {crown.x + 1.5, crown.y}, 2.6, look.hair});
        shapes.push_back({{crown.x + 1, crown.y + 0.8}, {crown.x + 5, crown.y + 0.8}, 0.9, look.hair});
        break;
      case 1:  // spikes
        for (int s = -2; s <= 1; ++s)
          shapes.push_back(
              {{crown.x + 1.6 * s, crown.y + 0.5}, {crown.x + 1.6 * s - 1.2, crown.y - 2.5}, 1.1, look.hair});
        break;
      case 2:  // long hair down the back
        shapes.push_back({{crown.x - 1, crown.y}, {crown.x - 3, crown.y + 7}, 2.3, look.hair});
        break;
      case 3:  // a headband with tails
        shapes.push_back({{crown.x - 2, crown.y - 0.5}, {crown.x + 1, crown.y - 0.5}, 2.2, look.hair - 1});
        shapes.push_back({{head.x - 3, head.y - 1}, {head.x + 4, head.y - 1}, 0.8, look.hair + 1, true});
        shapes.push_back({{head.x - 4, head.y - 1}, {head.x - 7, head.y + 1}, 0.7, look.hair + 1, true});
        break;
      case 4:  // a round helmet
        shapes.push_back({{crown.x - 0.5, crown.y + 0.3}, {crown.x - 0.5, crown.y + 0.3}, 3.6, look.hair});
        shapes.push_back({{crown.x - 4, crown.y + 2}, {crown.x + 4, crown.y + 2}, 0.9, look.hair - 1});
        break;
      case 6:  // a wrapped turban
        shapes.push_back({{crown.x - 1, crown.y}, {crown.x + 1, crown.y - 0.5}, 3.0, look.hair});
        break;
      default: break;
    }
    // The eye, looking ahead.
    const Point eye = along(head, 90 - pose.lean * 0.5, 2.2);
    shapes.push_back({eye, eye, 0.6, look.outline, true});
    arm(0);
  }
  // The feet point, the roll and the crumple, then every texel's last shape.
  Sheet s(columns, rows);
  const double c = std::cos(pose.roll * kRad), sn = std::sin(pose.roll * kRad);
  const double squash = 1 - 0.55 * pose.crumple;
  s.paint([&](double x, double y) {
    double fx = x - feetX, fy = y - feetY;
    // Painting maps sheet texels back to the figure, so the crumple, applied last, is undone
    // first. At crumple 1 squash is 0.45, and a texel 9 above the feet reads the figure 20 above
    // them.
    fy /= squash;
    // Undo the roll: a positive roll turns the figure over backwards.
    fy += pose.pivot;
    // With roll 90 and no pivot, a texel 20 behind the feet reads the point 20 above them.
    const double rx = c * fx - sn * fy, ry = sn * fx + c * fy - pose.pivot;
    int index = 0;
    for (const Shape& sh : shapes)
      if (const int i = shade(sh, rx, ry); i >= 0) index = i;
    return index;
  });
  // A dark rim round the whole figure.
  Sheet out = s;
  // Neighbours are read from s while the rim goes to out; using one sheet for both would let fresh
  // rim texels spread the outline.
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (!s.at(x, y) && (s.at(x - 1, y) || s.at(x + 1, y) || s.at(x, y - 1) || s.at(x, y + 1)))
        out.put(x, y, look.outline);
  return out;
}

}  // namespace demodisc
