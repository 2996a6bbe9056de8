// Drawing the demo disc's faces, weapon boxes, pop-up glyphs, banner letters and shots.
#include "tools/demodisc/bank_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/demodisc/edition.h"
#include "tools/demodisc/prop_art.h"
#include "tools/demodisc/sheet.h"

namespace demodisc {

// ---- bank 0: the faces of the six characters ----

// Each face: a round head, the character's own hair (flat, spiky, long, a
// headband, a side parting, a bun) and two eyes, closed in the blink. Cell c
// is face c, cell 6 + c its blink.
DrawnBank makeFaceBank() {
  DrawnBank bank = emptyBank();
  for (int c = 0; c < 6; ++c)
    for (int blink = 0; blink < 2; ++blink) {
      Sheet s(1, 1);
      s.paint([c, blink](double x, double y) {
        const double dx = x - 8, dy = y - 9;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (c == 5 && std::hypot(x - 8, y - 2.5) < 2.4) return std::hypot(x - 8, y - 2.5) > 1.6 ? 1 : 4;
        if (d > 6.5) return 0;
        if (d > 5.6) return 1;
        const int hair = 3 + c % 3;
        switch (c) {
          case 1:
            if (y < 5 + 2 * std::abs(std::sin(x * 1.3))) return hair;
            break;
          case 2:
            if (y < 6 || ((x < 4.5 || x > 11.5) && y < 13)) return hair;
            break;
          case 3:
            if (y < 5) return hair;
            if (y < 7) return 10;  // the headband
            break;
          case 4:
            if (y < 4 + x * 0.3) return hair;
            break;
          default:
            if (y < 6) return hair;
        }
        const bool eye = blink ? std::abs(y - 9.5) < 0.5 && (std::abs(x - 6) < 1.5 || std::abs(x - 10) < 1.5)
                               : std::abs(y - 9) < 1 && (std::abs(x - 6) < 0.8 || std::abs(x - 10) < 0.8);
        if (eye) return 1;
        if (y > 12 && y < 12.8 && std::abs(x - 8) < 1.6) return 8;  // the mouth
        return dx + dy < -2 ? 14 : 12;
      });
      setCell(bank, static_cast<size_t>(c + 6 * blink), {s.part(bank, -8, -16)});
    }
  for (int c = 0; c < 6; ++c) bank.animations.push_back(frames({{c, 40}, {c + 6, 4}}, true));
  return bank;
}

// ---- bank 2: weapon boxes, the pop and the pickup puff ----

namespace {

// The weapon boxes' animation numbers and the letter each box carries.
constexpr std::pair<int, char> kBoxes[] = {
    {0, '?'},  {3, 'H'},  {4, 'R'},  {5, 'S'},  {6, 'F'},  {7, 'L'},  {8, 'C'},  {9, 'D'},
    {10, 'I'}, {11, 'Z'}, {12, 'E'}, {14, 'M'}, {15, 'G'}, {16, 'B'}, {17, 'T'}, {18, 'X'},
    {21, 'A'}, {22, 'P'}, {27, 'K'}, {28, 'N'}, {29, 'W'}, {30, 'O'}, {33, 'Y'},
};
constexpr int kWeaponAnimations = 40;

// A crate 32 pixels square: planks with a rim, the letter in a light
// window; the glint frame adds a streak across its top left.
Sheet crate(char letter, bool glint) {
  Sheet s(2, 2);
  s.paint([glint](double x, double y) {
    if (x < 1 || x > 31 || y < 3 || y > 31) return 0;
    if (x < 2 || x > 30 || y < 4 || y > 30) return 1;
    if (glint && std::abs((x + y) - 18) < 1.5 && x < 16) return 15;
    if (x < 5 || x > 27 || y < 7 || y > 27) return ((static_cast<int>(x) + static_cast<int>(y)) & 3) ? 6 : 5;
    if (x > 8 && x < 24 && y > 10 && y < 25) return 13;  // the window
    return static_cast<int>(y) % 5 == 0 ? 4 : 7;         // planks
  });
  s.text(16 - Sheet::textWidth(std::string(1, letter), 2) / 2, 11, std::string(1, letter), 2, 2, 4, 2);
  return s;
}

// A ring of puffs of radius r, lighter towards the middle; `fade` thins it.
Sheet puff(double r, int fade) {
  Sheet s(2, 2);
  s.paint([r, fade](double x, double y) {
    const double dx = x - 16, dy = y - 16;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dy, dx);
    const double edge = r * (0.85 + 0.15 * std::cos(6 * a));
    if (d > edge) return 0;
    if (fade && ((static_cast<int>(x) ^ static_cast<int>(y)) & fade)) return 0;
    if (d > edge - 1.5) return 3;
    return d < edge * 0.5 ? 15 : d < edge * 0.8 ? 12 : 8;
  });
  return s;
}

// A burst of four sparks of length n, for the pickup.
Sheet sparks(double n) {
  Sheet s(2, 2);
  s.paint([n](double x, double y) {
    const double dx = std::abs(x - 16), dy = std::abs(y - 16);
    const bool axis = (dx < 1.2 && dy < n) || (dy < 1.2 && dx < n);
    const bool diagonal = std::abs(dx - dy) < 1.1 && dx < n * 0.6;
    if (!axis && !diagonal) return 0;
    return dx + dy < n * 0.5 ? 15 : 10;
  });
  return s;
}

}  // namespace

DrawnBank makeWeaponBank() {
  DrawnBank bank = emptyBank();
  bank.animations.assign(kWeaponAnimations, "");
  size_t cell = 0;
  for (const auto& [animation, letter] : kBoxes) {
    setCell(bank, cell, {crate(letter, false).part(bank, -16, -32)});
    setCell(bank, cell + 1, {crate(letter, true).part(bank, -16, -32)});
    bank.animations[static_cast<size_t>(animation)] =
        frames({{static_cast<int>(cell), 40}, {static_cast<int>(cell + 1), 6}}, true);
    cell += 2;
  }
  // The pop before an item (36): a puff swelling and thinning; the puff of a
  // taken box (2): sparks flying out.
  const size_t pop = cell;
  const double radii[4] = {6, 10, 13, 15};
  for (int k = 0; k < 4; ++k) setCell(bank, pop + k, {puff(radii[k], k < 2 ? 0 : k - 1).part(bank, -16, -24)});
  bank.animations[36] = frames({{int(pop), 3}, {int(pop) + 1, 3}, {int(pop) + 2, 3}, {int(pop) + 3, 3}}, false);
  const size_t burst = pop + 4;
  for (int k = 0; k < 3; ++k) setCell(bank, burst + k, {sparks(6 + 4 * k).part(bank, -16, -24)});
  bank.animations[2] = frames({{int(burst), 3}, {int(burst) + 1, 3}, {int(burst) + 2, 3}}, false);
  for (std::string& a : bank.animations)
    if (a.empty()) a = frames({{int(pop), 8}}, false);
  // The boxes' palettes A (893-896) and their taken flash B (934-937): wood,
  // steel, olive and the puffs' grey, and the same brightened.
  const int colours[4][3] = {{176, 112, 56}, {120, 136, 168}, {112, 144, 64}, {200, 200, 208}};
  for (int k = 0; k < 4; ++k) {
    const auto& c = colours[k];
    bank.palettes.push_back(ramp(1, 893 - 512 + k, c[0], c[1], c[2]));
    bank.palettes.push_back(
        ramp(1, 934 - 512 + k, std::min(255, c[0] + 80), std::min(255, c[1] + 80), std::min(255, c[2] + 80)));
  }
  return bank;
}

// ---- banks 7 and 8: bullets ----

namespace {

// A glowing slug of radius r: a white core in a hot rim, round so that it
// reads the same in every direction it flies.
Sheet slug(double r) {
  Sheet s(1, 1);
  s.paint([r](double x, double y) {
    const double d = std::hypot(x - 8, y - 8);
    if (d > r) return 0;
    if (d > r - 1) return 4;
    return d < r * 0.45 ? 15 : d < r * 0.75 ? 12 : 8;
  });
  return s;
}

// The animations the bullet kinds play, by bank: the player's default shot
// (7: 3), the rapid shots (8: 6, and 10 the strong one) and the vehicles'
// guns (7: 6; 8: 7, 16). Each is a slug of its own size, flickering between
// two sizes so that a stream of them reads as fire.
struct ShotLook {
  int animation;
  double radius;
};
constexpr ShotLook kShotLooks[2][3] = {{{3, 3.5}, {6, 2.5}, {-1, 0}}, {{6, 3}, {7, 2.5}, {10, 4.5}}};
constexpr ShotLook kTracer = {16, 3.5};
constexpr int kShotAnimations = 17;

}  // namespace

DrawnBank makeShotBank(int bank) {
  DrawnBank out = emptyBank();
  out.animations.assign(kShotAnimations, "");
  std::vector<ShotLook> looks;
  for (const ShotLook& l : kShotLooks[bank == kRapidShotBank])
    if (l.animation >= 0) looks.push_back(l);
  if (bank == kRapidShotBank) looks.push_back(kTracer);
  size_t cell = 0;
  for (const ShotLook& l : looks) {
    setCell(out, cell, {slug(l.radius).part(out, -8, -8)});
    setCell(out, cell + 1, {slug(l.radius + 1).part(out, -8, -8)});
    out.animations[static_cast<size_t>(l.animation)] =
        frames({{static_cast<int>(cell), 2}, {static_cast<int>(cell + 1), 2}}, true);
    cell += 2;
  }
  for (std::string& a : out.animations)
    if (a.empty()) a = frames({{0, 2}, {1, 2}}, true);
  // The players' shots (514), the vehicles' (982, 2180): brass, amber, and a
  // pale green for the tracer.
  if (bank == kShotBank) {
    out.palettes.push_back(ramp(1, 514 - 512, 248, 200, 64));
    out.palettes.push_back(ramp(1, 982 - 512, 255, 152, 40));
  } else {
    out.palettes.push_back(ramp(4, 2180 - 4 * 512, 176, 255, 120));
  }
  return out;
}

// ---- bank 24: sparks ----

namespace {

// Bank 24 holds the game's many small effects; until each is drawn, every
// animation number plays the bullets' spark, so nothing that flashes there
// is missing from the screen.
constexpr int kSparkAnimations = 200;

}  // namespace

DrawnBank makeSparkBank() {
  DrawnBank out = emptyBank();
  for (int k = 0; k < 3; ++k) setCell(out, static_cast<size_t>(k), {sparks(4 + 3 * k).part(out, -16, -16)});
  out.animations.assign(kSparkAnimations, frames({{0, 2}, {1, 2}, {2, 2}}, false));
  return out;
}

// ---- bank 21: pop-up glyphs, banner letters, captions, signs, digits ----

namespace {

constexpr int kSignAnimations = 40;
// The score pop-ups' glyphs: cell c is glyph code c (0-9, A-Z, 36 blank and
// undrawn, 37 the point, 38-42 the award marks).
constexpr size_t kPopupPoint = 37, kPopupAwards = 38;
// The mission banners' letters: 178-182 the digits 1-5, then the letters
// from 184 in the order below ('!' the closing mark, 187).
constexpr size_t kBannerDigits = 178, kBannerLetters = 184;
constexpr char kBannerLetterOrder[] = "ACE!FILMNOPRST";
// Captions and vehicle signs, clear of the glyphs.
constexpr size_t kTimeOverCell = 43, kContinueCell = 44, kSignInCell = 45, kSignOutCell = 47;
// The continue countdown: 197 + d for 1-9, 207 for 0 (197 is the banner's T).
constexpr size_t kCountdownDigits = 197, kCountdownZero = 207;

// Bank 21 is drawn at double resolution: a 16-texel tile is 8 game pixels,
// offsets are in units of half a pixel.
Sheet caption(const std::string& text) {
  const int sx = 4, sy = 4;
  Sheet s((Sheet::textWidth(text, sx) + 2 + kSide - 1) / kSide + 1, 3);
  s.text((s.width() - Sheet::textWidth(text, sx)) / 2, (s.height() - 7 * sy) / 2, text, sx, sy, 15, 9);
  return s;
}

Sheet digit(char d) {
  Sheet s(3, 4);
  s.text(4, 4, std::string(1, d), 8, 8, 15, 10);
  return s;
}

// A pop-up glyph, 8 x 10 pixels round its centre (the font's narrow 1 and
// point sit in the middle of the same box).
Sheet popupGlyph(char c) {
  Sheet s(2, 2);
  s.text(9, 5, std::string(1, c), 3, 3, 15, 8);
  return s;
}

// An award mark: the score it stands for on a dark plate 40 pixels wide.
Sheet awardMark(int award) {
  Sheet s(5, 2);
  s.paint([](double x, double y) {
    if (x < 2 || x > 78 || y < 3 || y > 29) return 0;
    const bool corner = (x < 5 || x > 75) && (y < 6 || y > 26);
    if (corner) return 0;
    return (x < 3.5 || x > 76.5 || y < 4.5 || y > 27.5) ? 12 : 2;
  });
  const std::string text = std::to_string(award) + "0000";
  s.text((s.width() - Sheet::textWidth(text, 2)) / 2, 6, text, 2, 3, 15, 6);
  return s;
}

// A banner letter, 20 x 21 pixels round its centre, the 24-pixel pitch of
// the banner's rows leaving a gap.
Sheet bannerLetter(char c) {
  Sheet s(3, 3);
  s.text(4, 3, std::string(1, c), 8, 6, 15, 8);
  return s;
}

// A sign over a vehicle: a board on a post with an arrow into the seat (in)
// or out of it (out), and the word.
Sheet sign(bool in, int bob) {
  Sheet s(4, 5);
  s.paint([in, bob](double x, double y) {
    y -= bob;
    if (x > 4 && x < 60 && y > 2 && y < 30) return (x < 6 || x > 58 || y < 4 || y > 28) ? 1 : 3;  // the board
    if (std::abs(x - 32) < 2 && y >= 30 && y < 40) return 2;                                      // the post
    // The arrow below the board, pointing down (in) or up (out).
    const double ay = in ? y - 44 : 72 - y;
    if (ay >= 0 && ay < 28 && std::abs(x - 32) < (ay < 14 ? 5 : 14 - (ay - 14))) return ay < 4 ? 1 : 11;
    return 0;
  });
  s.text((s.width() - Sheet::textWidth(in ? "IN" : "OUT", 3)) / 2, 6 + bob, in ? "IN" : "OUT", 3, 3, 15, 6);
  return s;
}

}  // namespace

DrawnBank makeSignBank() {
  DrawnBank bank = emptyBank();
  bank.animations.assign(kSignAnimations, "");
  for (int c = 0; c < 36; ++c)
    setCell(bank, static_cast<size_t>(c),
            {popupGlyph(static_cast<char>(c < 10 ? '0' + c : 'A' + c - 10)).part(bank, -16, -16)});
  setCell(bank, kPopupPoint, {popupGlyph('.').part(bank, -16, -16)});
  for (int a = 1; a <= 5; ++a)
    setCell(bank, kPopupAwards + static_cast<size_t>(a - 1), {awardMark(a).part(bank, -40, -16)});
  // 17: the time-over caption; 18: the continue caption, both held.
  setCell(bank, kTimeOverCell, {caption("TIME OVER").part(bank, -120, -24)});
  setCell(bank, kContinueCell, {caption("CONTINUE").part(bank, -108, -88)});  // above the digits
  bank.animations[17] = "cell 4 " + std::to_string(kTimeOverCell) + " 0 0 hold";
  bank.animations[18] = "cell 4 " + std::to_string(kContinueCell) + " 0 0 hold";
  // 25: the in sign bobbing; 27: the out sign, shown a while, then gone.
  const int in = static_cast<int>(kSignInCell), out = static_cast<int>(kSignOutCell);
  for (int k = 0; k < 2; ++k)
    setCell(bank, kSignInCell + static_cast<size_t>(k), {sign(true, 4 * k).part(bank, -32, -80)});
  setCell(bank, kSignOutCell, {sign(false, 0).part(bank, -32, -80)});
  bank.animations[25] = frames({{in, 10}, {in + 1, 10}}, true);
  bank.animations[27] = frames({{out, 30}, {out, 30}}, false);
  // The mission's GO sign, in cells clear of the glyphs and digits.
  if (mission()) {
    constexpr size_t kGoSignCells = 210;
    for (const auto& [n, script] : drawGoSigns(bank, kGoSignCells)) bank.animations[static_cast<size_t>(n)] = script;
    for (const auto& [n, script] : drawMarkers(bank)) bank.animations[static_cast<size_t>(n)] = script;
    // The GO sign's (293), the players' markers (675 the first's, 674), the
    // small vehicles' first colours (512; theirs are run-time ones).
    bank.palettes.push_back(ramp(0, 293, 248, 176, 40));
    bank.palettes.push_back(ramp(1, 675 - 512, 248, 96, 64));
    bank.palettes.push_back(ramp(1, 674 - 512, 80, 144, 248));
    bank.palettes.push_back(ramp(1, 0, 136, 144, 120));
  }
  for (std::string& a : bank.animations)
    if (a.empty()) a = frames({{in, 16}}, false);
  // The banners' big letters, centred on their resting points.
  for (int d = 1; d <= 5; ++d)
    setCell(bank, kBannerDigits + static_cast<size_t>(d - 1),
            {bannerLetter(static_cast<char>('0' + d)).part(bank, -24, -24)});
  for (size_t i = 0; kBannerLetterOrder[i]; ++i)
    setCell(bank, kBannerLetters + i, {bannerLetter(kBannerLetterOrder[i]).part(bank, -24, -24)});
  // The tall digits of the continue countdown, centred on their position.
  for (int d = 1; d <= 9; ++d)
    setCell(bank, kCountdownDigits + static_cast<size_t>(d), {digit(static_cast<char>('0' + d)).part(bank, -24, -32)});
  setCell(bank, kCountdownZero, {digit('0').part(bank, -24, -32)});
  // The digits' palette (607), the signs' (941, 944): gold, green, red; the
  // banner's face and back (938, 958); the pop-ups' two flashes of the first
  // two kinds (952-953, 973-974).
  bank.palettes.push_back(ramp(1, 607 - 512, 248, 200, 64));
  bank.palettes.push_back(ramp(1, 941 - 512, 96, 200, 96));
  bank.palettes.push_back(ramp(1, 944 - 512, 224, 80, 64));
  bank.palettes.push_back(ramp(1, 938 - 512, 248, 144, 48));
  bank.palettes.push_back(ramp(1, 958 - 512, 80, 112, 200));
  bank.palettes.push_back(ramp(1, 952 - 512, 248, 224, 96));
  bank.palettes.push_back(ramp(1, 953 - 512, 255, 255, 224));
  bank.palettes.push_back(ramp(1, 973 - 512, 96, 208, 248));
  bank.palettes.push_back(ramp(1, 974 - 512, 224, 248, 255));
  return bank;
}

}  // namespace demodisc
