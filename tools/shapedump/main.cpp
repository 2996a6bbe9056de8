// shapedump: the six answers of cell shapes at given in-cell offsets and
// moves, one line per shape, for looking at the terrain geometry by hand or
// comparing it with another implementation.
//
//   shapedump [--no-walls] [--away] SHAPES XI YI DX DY
//   shapedump [--no-walls] [--away] -      (one "SHAPES XI YI DX DY" a line)
//
// SHAPES is a code 0-95, a range A-B or "all"; XI, YI (0 to 0x7FFFF) and DX,
// DY are 16.16 values, decimal or 0x hex, signed. --away slides with the
// rounding away from zero (the default rounds toward zero); --no-walls is
// the movement option of that name. Distances print "none" where a shape
// has no surface on that axis.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/geo_shapes.h"

namespace {

bool parseNumber(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  const bool negative = text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty()) return false;
  char* end = nullptr;
  const bool hex = digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0;
  const unsigned long long v = std::strtoull(digits.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (*end != '\0' || (hex && digits.size() == 2)) return false;
  *out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

bool parseShapes(const std::string& text, std::vector<int>* shapes) {
  if (text == "all") {
    for (int s = 0; s < kShapeCount; ++s) shapes->push_back(s);
    return true;
  }
  const size_t dash = text.find('-', 1);
  int64_t a = 0, b = 0;
  if (dash == std::string::npos) {
    if (!parseNumber(text, &a)) return false;
    b = a;
  } else if (!parseNumber(text.substr(0, dash), &a) || !parseNumber(text.substr(dash + 1), &b)) {
    return false;
  }
  if (a < 0 || b >= kShapeCount || a > b) return false;
  for (int64_t s = a; s <= b; ++s) shapes->push_back(static_cast<int>(s));
  return true;
}

std::string hex(int32_t v) {
  char text[16];
  if (v < 0)
    std::snprintf(text, sizeof text, "-0x%x", 0u - static_cast<uint32_t>(v));
  else
    std::snprintf(text, sizeof text, "0x%x", static_cast<uint32_t>(v));
  return text;
}

std::string dist(int32_t v) { return v == kGeoNone ? "none" : hex(v); }

// One query: false with a message on a bad field.
bool query(const std::vector<std::string>& fields, bool noWalls, int32_t rounding) {
  std::vector<int> shapes;
  int64_t v[4];
  if (fields.size() != 5 || !parseShapes(fields[0], &shapes)) {
    std::fprintf(stderr, "shapedump: expected SHAPES XI YI DX DY\n");
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (!parseNumber(fields[i + 1], &v[i]) || v[i] < INT32_MIN || v[i] > INT32_MAX) {
      std::fprintf(stderr, "shapedump: bad value '%s'\n", fields[i + 1].c_str());
      return false;
    }
  }
  if (v[0] < 0 || v[0] > 0x7FFFF || v[1] < 0 || v[1] > 0x7FFFF) {
    std::fprintf(stderr, "shapedump: in-cell offsets lie in 0 to 0x7ffff\n");
    return false;
  }
  const int32_t xi = int32_t(v[0]), yi = int32_t(v[1]), dx = int32_t(v[2]), dy = int32_t(v[3]);
  for (int s : shapes) {
    const uint16_t shape = static_cast<uint16_t>(s);
    int32_t sdx = dx, sdy = dy;
    Shape_slide(shape, &sdx, &sdy, rounding);
    const ShapeContact c = Shape_contact(shape);
    std::printf("shape %d xi %s yi %s dx %s dy %s: x %s y %s hit %u slide %s %s contact 0x%x 0x%04x angle 0x%04x\n", s,
                hex(xi).c_str(), hex(yi).c_str(), hex(dx).c_str(), hex(dy).c_str(),
                dist(Shape_xdist(shape, xi, yi, dx, noWalls)).c_str(),
                dist(Shape_ydist(shape, xi, yi, dy, noWalls)).c_str(), Shape_hit(shape, dx, dy), hex(sdx).c_str(),
                hex(sdy).c_str(), c.flags, c.attribute, Shape_angle(shape));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool noWalls = false;
  int32_t rounding = 0;
  std::vector<std::string> fields;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-walls")
      noWalls = true;
    else if (a == "--away")
      rounding = -1;
    else
      fields.push_back(a);
  }
  if (fields.size() == 1 && fields[0] == "-") {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      if (words.empty() || words[0][0] == '#') continue;
      if (!query(words, noWalls, rounding)) return 2;
    }
    return 0;
  }
  return query(fields, noWalls, rounding) ? 0 : 2;
}
