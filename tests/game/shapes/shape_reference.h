// A second, independent statement of the 96 cell shapes' six answers, kept
// for the shape check: every answer is one function of the shape's
// parameters (family, band, orientation) rather than one routine per code.
#pragma once
#include <cstdint>

namespace shape_ref {

constexpr int32_t kNone = INT32_MIN;
constexpr int32_t kCell = 0x80000;  // a cell's width and height in 16.16 units

enum class Kind { Gentle, Steep, Wall, OneWay, Block, Empty };

// The seven slope families: code = first + 4 x band + orientation. The
// 45-degree shapes are the gentle family with n = 1.
struct Family {
  uint16_t first;
  int n;  // the slope's number: 1/n or n pixels risen per pixel
  bool steep;
  const char* name;
};
inline constexpr Family kFamilies[] = {
    {0, 8, false, "gentle 1:8"},  {36, 4, true, "steep 4:1"},   {52, 2, true, "steep 2:1"},
    {60, 1, false, "45 degrees"}, {64, 2, false, "gentle 1:2"}, {72, 4, false, "gentle 1:4"},
};

struct Params {
  uint16_t code;  // 96 and more are taken as 88
  Kind kind;
  int n;       // slopes only
  int band;    // slopes only
  int orient;  // slopes only, 0-3
};
Params Decode(uint16_t code);

int32_t Xdist(const Params& s, int32_t xi, int32_t yi, int32_t dx, bool noWalls);
// As every user reads it: one pixel above the surface counts as touching.
int32_t Ydist(const Params& s, int32_t xi, int32_t yi, int32_t dy, bool noWalls);
uint16_t Hit(const Params& s, int32_t dx, int32_t dy);
void Slide(const Params& s, int32_t* dx, int32_t* dy, int32_t rounding);
struct Contact {
  uint16_t flags;
  uint16_t attribute;
};
Contact ContactOf(const Params& s);
uint16_t Angle(const Params& s);

}  // namespace shape_ref
