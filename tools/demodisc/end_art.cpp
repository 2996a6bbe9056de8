// Drawing the mission's end screens.
#include "tools/demodisc/end_art.h"

#include <cmath>
#include <string>

#include "tools/demodisc/canvas.h"

namespace demodisc {

namespace {

using Picture = std::vector<uint32_t>;

constexpr uint32_t kClear = 0;
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kInk = rgb(16, 20, 28);
constexpr uint32_t kGold = rgb(255, 210, 90);

// A firework burst of 8 frames: a ring of sparks that widens and fades.
void burst(Canvas& c, int cx, int cy, int frame, uint32_t colour) {
  const int r = 12 + 12 * frame;
  const double fade = 1 - frame / 9.0;
  for (int k = 0; k < 16; ++k) {
    const double a = k * M_PI / 8 + frame * 0.05;
    const int x = cx + static_cast<int>(r * std::cos(a)), y = cy + static_cast<int>(r * std::sin(a));
    c.line(cx + static_cast<int>(0.6 * r * std::cos(a)), cy + static_cast<int>(0.6 * r * std::sin(a)), x, y, 2,
           mix(kInk, colour, fade * 0.7));
    c.disc(x, y, 3, mix(kInk, mix(colour, kWhite, 0.4), fade));
  }
  if (frame < 3) c.glow(cx, cy, 14 - 3 * frame, kWhite, colour, 4);
}

void nightSky(Canvas& c, uint32_t seed) {
  c.vgradient(0, 0, 256, 256, rgb(8, 10, 36), rgb(40, 30, 80), 16);
  c.speckle(0, 0, 256, 256, 160, rgb(230, 230, 255), seed);
}

// A cheering soldier at (x, ground): arms by phase (0 down, 1 out, 2 up),
// a hop on the raised phase.
void cheer(Canvas& c, int x, int ground, int phase, uint32_t uniform) {
  const int y = ground - (phase == 2 ? 10 : 0);
  const uint32_t skin = rgb(236, 190, 150);
  c.fill(x - 6, y - 30, x - 1, y, kInk);  // legs
  c.fill(x + 1, y - 30, x + 6, y, kInk);
  c.fill(x - 10, y - 66, x + 10, y - 28, uniform);
  c.disc(x, y - 76, 10, skin);
  c.fill(x - 11, y - 88, x + 11, y - 80, mix(uniform, kInk, 0.4));  // helmet
  const int armY = y - 62;
  static const int kHandDy[3] = {30, 0, -34}, kHandDx[3] = {14, 30, 18};
  for (int side = -1; side <= 1; side += 2) {
    const int hx = x + side * kHandDx[phase], hy = armY + kHandDy[phase];
    c.line(x + side * 9, armY, hx, hy, 6, uniform);
    c.disc(hx, hy, 5, skin);
  }
}

// The celebration's tiles. Top middle: a flag waving in three phases;
// bottom left and middle: soldiers cheering in three phases; top left:
// a firework in eight frames; the right column: confetti falling in eight.
Picture flagTile(int phase) {
  Canvas c;
  nightSky(c, 31);
  c.fill(60, 40, 68, 256, rgb(200, 200, 210));
  c.disc(64, 38, 7, kGold);
  for (int x = 0; x < 140; ++x) {
    const int wave = static_cast<int>(10 * std::sin(x / 22.0 - phase * 2.1) * x / 140.0);
    c.fill(68 + x, 56 + wave, 69 + x, 146 + wave, (x / 20 + (wave > 0)) % 2 ? rgb(200, 40, 40) : rgb(230, 60, 50));
    if (x > 24 && x < 116) c.fill(68 + x, 80 + wave, 69 + x, 122 + wave, kWhite);
  }
  // The letters ride the cloth's wave at the middle of the white field.
  const int lift = static_cast<int>(10 * std::sin(70 / 22.0 - phase * 2.1) / 2);
  c.centred(138, 90 + lift, "KZ6", 4, 3, rgb(200, 40, 40));
  return c.pixels();
}

Picture crowdTile(int tile, int phase) {
  Canvas c;
  c.vgradient(0, 0, 256, 150, rgb(40, 30, 80), rgb(110, 70, 90), 10);
  c.vgradient(0, 150, 256, 256, rgb(50, 70, 40), rgb(20, 30, 16), 8);
  for (int k = 0; k < 3; ++k) {
    const int x = 50 + 78 * k, p = (phase + k + tile) % 3;
    cheer(c, x, 220, p, mix(rgb(70, 100, 60), rgb(160, 120, 60), (k + tile) / 4.0));
  }
  return c.pixels();
}

Picture fireworkTile(int frame) {
  Canvas c;
  nightSky(c, 47);
  burst(c, 96, 96, frame, rgb(255, 120, 60));
  burst(c, 190, 170, (frame + 4) % 8, rgb(120, 200, 255));
  return c.pixels();
}

Picture confettiTile(int frame) {
  Canvas c;
  nightSky(c, 59);
  uint32_t s = 12345;
  for (int k = 0; k < 60; ++k) {
    s = s * 1664525u + 1013904223u;
    const int x = static_cast<int>(s >> 24);
    s = s * 1664525u + 1013904223u;
    const int y = (static_cast<int>(s >> 24) + 32 * frame) % 256;
    const uint32_t col = mix(rgb(255, 80, 80), rgb(80, 200, 255), (k % 5) / 4.0);
    c.fill(x, y, x + 5 + frame % 2 * 2, y + 4 - frame % 2 * 2, col);
  }
  // A searchlight from the bottom, sweeping through its eight frames.
  const double a = -M_PI / 2 + 0.5 * std::sin(frame * M_PI / 4);
  for (int w = -6; w <= 6; ++w)
    c.line(128 + w, 256, 128 + w + static_cast<int>(300 * std::cos(a)), 256 + static_cast<int>(300 * std::sin(a)), 1,
           mix(rgb(255, 240, 180), rgb(40, 30, 80), std::abs(w) / 7.0));
  return c.pixels();
}

// Flash A: a starburst in each quarter; flash B: a streak of light in each
// half. Black stays invisible under the additive blend.
Picture starbursts() {
  Canvas c(rgb(0, 0, 0));
  for (int q = 0; q < 4; ++q) {
    const int cx = 64 + 128 * (q % 2), cy = 64 + 128 * (q / 2);
    c.glow(cx, cy, 60, rgb(255, 255, 230), rgb(0, 0, 0), 12);
    for (int k = 0; k < 4; ++k) {
      const double a = k * M_PI / 4 + q * 0.3;
      c.line(cx - static_cast<int>(60 * std::cos(a)), cy - static_cast<int>(60 * std::sin(a)),
             cx + static_cast<int>(60 * std::cos(a)), cy + static_cast<int>(60 * std::sin(a)), 3, rgb(200, 190, 150));
    }
  }
  return c.pixels();
}

Picture streaks(uint32_t tint) {
  Canvas c(rgb(0, 0, 0));
  for (int half = 0; half < 2; ++half) {
    const int cy = 64 + 128 * half;
    for (int y = -40; y <= 40; ++y) {
      const double t = 1 - std::abs(y) / 40.0;
      c.fill(0, cy + y, 256, cy + y + 1, mix(rgb(0, 0, 0), tint, t * t));
    }
    c.glow(64 + 128 * half, cy, 36, kWhite, tint, 8);
  }
  return c.pixels();
}

// The caption: two lines of gold letters with a dark rim on a clear ground,
// in the rows the caption's tiles show (v 0.2-0.8).
Picture caption() {
  Canvas c(kClear);
  c.centred(128, 58, "ALL MISSIONS", 3, 8, kGold, rgb(60, 20, 0));
  c.centred(128, 134, "ACCOMPLISHED", 3, 8, rgb(255, 245, 220), rgb(60, 20, 0));
  c.fill(24, 122, 232, 126, kGold);
  return c.pixels();
}

// The roll's bands: a marching column and a line of hills with tanks, each
// repeating every 256 texels so that the tiles join; in v 0.3-0.52.
Picture bandTile(int band) {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(10, 14, 30), rgb(30, 36, 60), 8);
  const int top = 77, bottom = 133;
  if (band == 1) {
    for (int k = 0; k < 8; ++k) {
      const int x = 16 + 32 * k;
      // A soldier on the march, rifle on the shoulder, legs in step.
      c.fill(x - 7, top + 18, x + 7, top + 38, rgb(90, 110, 90));
      c.fill(x - 9, top + 20, x - 6, top + 34, rgb(70, 90, 70));
      c.disc(x, top + 12, 6, rgb(200, 170, 140));
      c.fill(x - 7, top + 4, x + 7, top + 9, rgb(60, 80, 60));
      const int stride = k % 2 ? 5 : -5;
      c.line(x - 3, top + 38, x - 3 + stride, bottom - 2, 4, kInk);
      c.line(x + 3, top + 38, x + 3 - stride, bottom - 2, 4, kInk);
      c.line(x + 6, top + 22, x + 14, top + 2, 2, rgb(150, 150, 150));
    }
  } else {
    for (int x = 0; x < 256; ++x) {
      const int h = top + 26 + static_cast<int>(8 * std::sin(2 * M_PI * x / 128.0));
      c.vgradient(x, h, x + 1, bottom, rgb(60, 80, 50), rgb(20, 30, 20), 4);
    }
    for (int k = 0; k < 2; ++k) {
      const int x = 64 + 128 * k;
      c.fill(x - 26, top + 30, x + 26, top + 46, rgb(100, 100, 80));
      c.fill(x - 12, top + 22, x + 12, top + 31, rgb(120, 120, 90));
      c.fill(x + 10, top + 25, x + 34, top + 28, rgb(120, 120, 90));
      for (int w = 0; w < 4; ++w) c.disc(x - 20 + 13 * w, top + 48, 5, kInk);
    }
  }
  c.fill(0, top, 256, top + 1, rgb(120, 140, 200));
  c.fill(0, bottom - 1, 256, bottom, rgb(120, 140, 200));
  return c.pixels();
}

// A closing picture as a 768 x 512 scene cut in six pieces of 256.
uint32_t closingTexel(int picture, int X, int Y) {
  if (picture == 1) {
    // Dawn over the field: a rising sun, hills, the soldiers' tents.
    uint32_t col = mix(rgb(40, 40, 90), rgb(250, 160, 90), std::floor(Y / 340.0 * 12) / 12);
    const double d = std::hypot(X - 384.0, Y - 330.0);
    if (d < 90) col = mix(rgb(255, 240, 180), rgb(255, 200, 100), d / 90);
    const int hill = 330 + static_cast<int>(30 * std::sin(X / 70.0) + 12 * std::sin(X / 23.0));
    if (Y > hill) col = mix(rgb(50, 70, 40), rgb(14, 20, 12), std::min(1.0, (Y - hill) / 150.0));
    for (int k = 0; k < 4; ++k) {
      const int tx = 90 + 180 * k, base = 440;
      if (Y < base && Y > base - 60 && std::abs(X - tx) < (Y - (base - 60))) col = rgb(110, 100, 70);
    }
    return col;
  }
  // The road home: a night sky of stars over a long road to the horizon.
  uint32_t col = mix(rgb(4, 6, 24), rgb(40, 30, 80), std::floor(Y / 300.0 * 12) / 12);
  if (Y >= 300) {
    const double t = (Y - 300) / 212.0, half = 20 + 340 * t;
    col =
        std::abs(X - 384) < half ? mix(rgb(60, 60, 70), rgb(30, 30, 36), t) : mix(rgb(30, 50, 30), rgb(10, 16, 10), t);
    if (std::abs(X - 384) < 4 + 6 * t && static_cast<int>(t * 40) % 3 == 0) col = rgb(230, 220, 120);
  }
  return col;
}

Picture closingPiece(int picture, int piece) {
  Canvas c;
  const int ox = 256 * (piece % 3), oy = 256 * (piece / 3);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) c.put(x, y, closingTexel(picture, ox + x, oy + y));
  if (picture == 2 && piece != 4) c.speckle(0, 0, 256, oy ? 44 : 256, 120, rgb(230, 230, 255), 71 + piece);
  // The words sit across the top row's three pieces.
  static const char* const kWords[3][3] = {
      {"", "", ""}, {"PEACE", "RETURNS", "AT DAWN"}, {"THANK", "YOU FOR", "PLAYING"}};
  if (piece < 3 && picture > 0) c.centred(128, 80, kWords[picture][piece], 5, 7, kWhite, kInk);
  if (picture == 2 && piece == 4) c.centred(128, 200, "KZ6 TEAM", 3, 4, kGold, kInk);
  return c.pixels();
}

}  // namespace

std::vector<uint32_t> allOverPicture(int n) {
  if (n >= 0 && n < 9) return n % 3 == 0 ? flagTile(n / 3) : crowdTile(n % 3, n / 3);
  if (n >= 9 && n < 17) return fireworkTile(n - 9);
  if (n >= 17 && n < 25) return confettiTile(n - 17);
  if (n == 25) return starbursts();
  if (n == 26) return streaks(rgb(255, 200, 120));
  if (n == 27) return streaks(rgb(140, 200, 255));
  if (n == 28) return caption();
  return {};
}

int rollPieceSlot(int p, int i) { return p == 2 ? (i == 4 ? 15 : 30 + i) : 3 + 6 * p + i; }

std::vector<uint32_t> rollPicture(int n) {
  if (n == 1 || n == 2) return bandTile(n);
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 6; ++i)
      if (rollPieceSlot(p, i) == n) return closingPiece(p, i);
  return {};
}

}  // namespace demodisc
