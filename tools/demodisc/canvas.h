// A 256 x 256 picture for the front-end texture sets, and the few strokes
// their art is made of. Colours are 0xAARRGGBB; every stroke clips to the
// picture. The noise comes from a seeded generator, so a picture is the same
// on every build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demodisc {

constexpr uint32_t argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
constexpr uint32_t rgb(int r, int g, int b) { return argb(255, r, g, b); }

// The colour t of the way (0-1) from a to b, channel by channel.
uint32_t mix(uint32_t a, uint32_t b, double t);

class Canvas {
 public:
  static constexpr int kSide = 256;
  explicit Canvas(uint32_t background = 0) : px_(kSide * kSide, background) {}

  void put(int x, int y, uint32_t c);
  uint32_t at(int x, int y) const;
  void fill(int x0, int y0, int x1, int y1, uint32_t c);
  // Top-to-bottom gradient in `steps` bands.
  void vgradient(int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom, int steps = 16);
  void frame(int x0, int y0, int x1, int y1, int width, uint32_t c);
  void disc(int cx, int cy, int r, uint32_t c);
  void ring(int cx, int cy, int r0, int r1, uint32_t c);
  // A radial gradient from `centre` to `edge` over radius r (outside untouched).
  void glow(int cx, int cy, int r, uint32_t centre, uint32_t edge, int steps = 12);
  void line(int x0, int y0, int x1, int y1, int width, uint32_t c);
  // Text in the 5 x 7 font, each font pixel sx x sy texels, with an optional
  // shadow one font pixel down and right (0: none). Returns the right edge.
  int text(int x, int y, const std::string& s, int sx, int sy, uint32_t c, uint32_t shadow = 0);
  // The width text() would take.
  static int textWidth(const std::string& s, int sx);
  // Text centred on x.
  void centred(int x, int y, const std::string& s, int sx, int sy, uint32_t c, uint32_t shadow = 0);
  // Scattered single texels of colour c, `count` of them, from seed.
  void speckle(int x0, int y0, int x1, int y1, int count, uint32_t c, uint32_t seed);

  const std::vector<uint32_t>& pixels() const { return px_; }

 private:
  std::vector<uint32_t> px_;
};

}  // namespace demodisc
