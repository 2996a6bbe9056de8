// A jointed figure drawn into a sheet: the players, the soldiers and the
// prisoners are each one of these in poses of their own. Angles are in
// degrees; a limb's angle is measured from straight down, positive forward
// (the figure faces right), so a standing leg is 0 and a level arm 90.
#pragma once
#include <array>

#include "tools/demodisc/sheet.h"

namespace demodisc {

// The colour indices a figure is drawn in: the palettes give each band its
// colours (players' and soldiers' own palettes), and any ramp palette shows
// them as bands of light.
struct FigureLook {
  int outline = 1;
  int legs = 3;    // 3 bands from legs - 1 (shade) to legs + 1 (light)
  int body = 6;    // the same for the shirt
  int skin = 9;    // and the skin
  int hair = 12;   // and hair or headgear
  int metal = 14;  // one colour
  int flash = 15;
  int headgear = 0;  // 0 cap, 1 spiky hair, 2 long hair, 3 headband, 4 helmet, 5 bare, 6 turban
  bool gun = true;
  bool pack = false;  // a pack on the back
};

struct Pose {
  double hipX = 0, hipY = -17;                 // from the feet point, y down (so up is negative)
  double lean = 0;                             // the torso from upright, positive forward
  double thigh[2] = {0, 0}, shin[2] = {0, 0};  // front leg 0, back leg 1
  double arm[2] = {60, 20};                    // front (gun) arm and back arm
  double forearm[2] = {90, 40};
  double gunAngle = 90;  // the gun's direction (90 level, 180 up, 0 down)
  bool gun = true;
  int flash = 0;       // a muzzle flash of this size
  double knife = -1;   // a blade in the front hand at this angle (-1 none)
  double roll = 0;     // the whole figure turned about the feet point (lying down: 90 back)
  double pivot = 0;    // or about the point this far above the feet (tumbling in the air)
  double crumple = 0;  // 0-1: the figure squashed towards the ground
  bool bound = false;  // hands behind, a rope
};

// A figure's colours as a palette row (number = bank x 512 + index): the
// outline, three shades of each band, one of the metal, then the flash.
struct FigureColours {
  std::array<int, 3> trousers, shirt, skin{232, 168, 120}, hair, metal{96, 104, 120};
};
std::string figurePalette(int number, const FigureColours& c);
// Its colours, r, g, b in turn from colour 1.
std::vector<int> figureRgb(const FigureColours& c);

// Which of the figure's parts a sheet holds.
enum class FigurePart { kWhole, kLower, kUpper };

// A sheet of `columns` x `rows` tiles with the figure's feet point at
// (feetX, feetY) of it.
Sheet drawFigure(const FigureLook& look, const Pose& pose, FigurePart part, int columns, int rows, int feetX,
                 int feetY);

}  // namespace demodisc
