// Drawing the front-end texture sets' pictures and the coin-check title.
#include "tools/demodisc/screen_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "game/data/menu_tex_sets.h"
#include "tools/demodisc/canvas.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/end_art.h"

namespace demodisc {

// Every picture here is painted by code onto a Canvas and handed back as its 32-bit pixels.
// menuSetPictures is the main way in: sets 0 and 1 have their own builders, while other sets begin
// as numbered plates whose slots are then overwritten with real art. Set 0 goes through the
// Menu_tex table to turn a slot into a texture number, whereas the others index the result
// directly. The select's names and captions are drawn as small cells first and then copied into
// place, using the tables that tie a cursor value of 1 to 6 to its cell. Entry 0 of the name
// tables is an empty filler, so callers index from 1.
const char* const kCharacterNames[7] = {"", "TOBIN", "RUSK", "NEL", "YSA", "HALE", "BROM"};
// Parallel to kCharacterNames: the same index 1 to 6 picks a character's name and its caption, so
// reordering one table means reordering the other.
const char* const kCharacterCaptions[7] = {"", "RIFLE", "SHOTGUN", "LASER", "ROCKET", "FLAME", "HEAVY"};
const char* const kModeNames[3] = {"", "MISSION", "ARCADE"};
// Each pair is a title and the name under it; menuSetPictures draws pair n into slot
// kRollCreditSlot + n.
const char* const kRollCreditLines[kRollCreditPictures][2] = {
    {"PLANNING", "KZ6 TEAM"},  {"PROGRAM", "KZ6 TEAM"}, {"GRAPHICS", "KZ6 TEAM"}, {"SOUND", "KZ6 AUDIO"},
    {"TESTING", "DEMO WORKS"}, {"TOOLS", "KZ6 TEAM"},   {"SPECIAL", "THANKS"},    {"AND YOU", "THE PLAYER"},
};

namespace {

using Picture = std::vector<uint32_t>;

// Alpha sits in the top byte, so zero is fully transparent, and texels that a picture on this
// ground never touches stay see-through.
constexpr uint32_t kClear = 0;
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kInk = rgb(16, 20, 28);
// Shared by slot 39 of set 0 and by titleBlockPictures, so that both strips carry the same words.
constexpr const char* kTitleLine = "1 OR 2 PLAYERS";

// A hue of the wheel by index, saturated but not glaring.
uint32_t hue(int i, int light = 200) {
  const double a = i * 2.399963;  // the golden angle keeps neighbours apart
  // The three channels ride one cosine a third of a turn apart (2.094 and 4.189 radians). The
  // factor runs from 0.10 to 1.00, so light is the brightest a channel can get: hue(0) at 200
  // gives 200, 65, 65.
  auto ch = [&](double off) { return static_cast<int>(light * (0.55 + 0.45 * std::cos(a + off))); };
  return rgb(ch(0), ch(2.094), ch(4.189));
}

// A picture no screen shows yet: a shaded plate with its set and number, so
// that one put on screen by mistake says which it is.
Picture plate(int set, int n) {
  Canvas c;
  // Seven hue steps per set keep the same number in neighbouring sets from sharing a colour.
  c.vgradient(0, 0, 256, 256, hue(n + 7 * set, 90), hue(n + 7 * set, 220), 16);
  // The strokes start as far left as -256 because each runs 256 texels to the right on its way
  // down; starting at 0 would leave the lower left half bare.
  for (int k = -256; k < 256; k += 32) c.line(k, 0, k + 256, 256, 6, mix(hue(n + 7 * set, 160), kWhite, 0.2));
  c.frame(0, 0, 256, 256, 6, rgb(230, 230, 230));
  c.fill(28, 84, 228, 172, rgb(24, 28, 40));
  c.frame(28, 84, 228, 172, 3, hue(n + 7 * set, 240));
  char label[32];
  std::snprintf(label, sizeof label, "SET %d", set);
  c.centred(128, 96, label, 4, 4, kWhite, kInk);
  std::snprintf(label, sizeof label, "NO %02d", n);
  c.centred(128, 134, label, 4, 4, rgb(255, 220, 120), kInk);
  return c.pixels();
}

// A round emblem with a star and the letters under it.
void emblem(Canvas& c, int cx, int cy, int r, uint32_t outer, uint32_t inner) {
  c.glow(cx, cy, r, mix(outer, kWhite, 0.4), outer, 8);
  c.ring(cx, cy, r - 6, r - 2, kWhite);
  c.disc(cx, cy, r - 12, inner);
  // Each stroke turns by 4/5 of pi, or 144 degrees, joining a point to the second one round, so
  // five strokes close a five-pointed star. The start at -pi/2 is the top, as y grows downwards.
  for (int k = 0; k < 5; ++k) {
    const double a = -M_PI / 2 + k * 4 * M_PI / 5, b = -M_PI / 2 + (k + 1) * 4 * M_PI / 5;
    c.line(cx + static_cast<int>((r - 16) * std::cos(a)), cy + static_cast<int>((r - 16) * std::sin(a)),
           cx + static_cast<int>((r - 16) * std::cos(b)), cy + static_cast<int>((r - 16) * std::sin(b)), 4, kWhite);
  }
}

// Colour a rings the emblem and b fills its middle; top is the small line above the large name.
Picture logo(const char* top, const char* name, uint32_t a, uint32_t b) {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(6, 10, 24), rgb(30, 40, 70), 16);
  c.speckle(0, 0, 256, 256, 300, rgb(200, 210, 255), 5);
  emblem(c, 128, 96, 64, a, b);
  c.centred(128, 176, top, 2, 2, rgb(190, 200, 220));
  c.centred(128, 200, name, 4, 5, kWhite, rgb(60, 40, 20));
  return c.pixels();
}

// The title's backdrop: dusk over hills and a ridge of ruins.
Picture titleBackdrop() {
  Canvas c;
  c.vgradient(0, 0, 256, 150, rgb(20, 24, 64), rgb(230, 120, 60), 20);
  c.glow(190, 128, 36, rgb(255, 240, 180), rgb(240, 150, 70), 6);
  c.speckle(0, 0, 256, 70, 120, rgb(255, 255, 230), 11);
  // The land is built one texel column at a time, the far hill first and the near ridge over it.
  // The hill's crest stays between rows 120 and 160, the ridge's between 170 and 190.
  for (int x = 0; x < 256; ++x) {
    const int hill = 140 + static_cast<int>(14 * std::sin(x / 21.0) + 6 * std::sin(x / 7.0));
    c.fill(x, hill, x + 1, 256, rgb(60, 40, 50));
    const int near = 180 + static_cast<int>(10 * std::sin(x / 13.0 + 1));
    c.vgradient(x, near, x + 1, 256, rgb(40, 50, 36), rgb(14, 18, 12), 6);
  }
  // The ruins end at row 190, the lowest the ridge's crest can dip, so no block hangs above the
  // ground. Their tops cycle through rows 160, 154 and 148.
  for (int k = 0; k < 7; ++k) c.fill(12 + 36 * k, 160 - 6 * (k % 3), 24 + 36 * k, 190, rgb(30, 24, 34));
  return c.pixels();
}

// A plaque with big letters and a caption line: the title's logo.
Picture titleLogo(const char* caption, uint32_t plateTop, uint32_t plateBottom) {
  Canvas c;
  c.vgradient(0, 0, 256, 256, plateTop, plateBottom, 16);
  c.frame(0, 0, 256, 256, 8, rgb(200, 170, 90));
  c.frame(10, 10, 246, 246, 2, rgb(255, 230, 160));
  c.centred(128, 40, "KZ6", 12, 16, rgb(250, 210, 90), rgb(50, 20, 10));
  c.fill(24, 170, 232, 174, rgb(255, 230, 160));
  c.centred(128, 190, caption, 3, 4, kWhite, kInk);
  return c.pixels();
}

// A strip of two lines of text (256 x 64 on screen).
Picture promptStrip(const char* line1, const char* line2, uint32_t ink) {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(10, 10, 16), rgb(40, 36, 60), 12);
  c.frame(0, 0, 256, 256, 10, ink);
  // The strip is squashed to a quarter of its height on screen, which is why the letters are drawn
  // taller than they are wide.
  c.centred(128, 70, line1, 6, 8, ink, rgb(0, 0, 0));
  c.centred(128, 160, line2, 3, 5, kWhite, rgb(0, 0, 0));
  return c.pixels();
}

// The titles' strip in the rows its entry shows (v 0.2-0.8): a box whose
// upper part stays empty for the credit caption the game blinks there (text
// row 23), and a line of its own below it.
Picture captionStrip(const char* line, uint32_t ink) {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(10, 10, 16), rgb(40, 36, 60), 12);
  // The box runs from row 51 to row 205, which is 0.2 and 0.8 of 256 rounded; anything drawn
  // outside those rows is not shown by the entry.
  c.fill(0, 51, 10, 205, ink);
  c.fill(246, 51, 256, 205, ink);
  c.fill(0, 51, 256, 57, ink);
  c.fill(0, 199, 256, 205, ink);
  // This rule closes off the part kept for the blinking caption, so the strip's own line must stay
  // below row 139.
  c.fill(16, 136, 240, 139, mix(ink, kInk, 0.5));
  c.centred(128, 152, line, 2, 5, kWhite, rgb(0, 0, 0));
  return c.pixels();
}

// A credit of the staff roll: a title over a name, on a dark strip.
Picture creditStrip(const char* title, const char* name, uint32_t ink) {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(8, 10, 20), rgb(24, 30, 48), 12);
  c.centred(128, 64, title, 4, 7, ink, rgb(0, 0, 0));
  c.centred(128, 150, name, 3, 5, kWhite, rgb(0, 0, 0));
  return c.pixels();
}

// The score rank's glyph sheet: code c in the 16 x 32 cell at column c mod
// 16, row c / 16; the cell of '@' stays empty for the blank.
Picture glyphSheet() {
  Canvas c(kClear);
  // Code 32 and the control codes below it are skipped, leaving their cells clear. As an example,
  // 'A' is 65, so it lands in column 1, row 4, at x 16, y 128.
  for (int code = 33; code < 128; ++code) {
    if (code == '@') continue;
    const std::string s(1, static_cast<char>(code));
    const int x = 16 * (code % 16), y = 32 * (code / 16);
    // Light letters with a dark rim: the screens tint them by multiplying.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) c.text(x + 2 + dx, y + 5 + dy, s, 2, 3, argb(255, 24, 16, 8));
    // The white letter goes on last, over nine dark copies shifted by up to one texel each way;
    // what still shows of those copies is the rim.
    c.text(x + 2, y + 5, s, 2, 3, kWhite);
    // Tints the letter towards yellow going down: blue falls by 12 a step, from 255 to 147 at row
    // 9, on every second texel row. The test for pure white leaves the rim and the clear ground
    // alone, so it has to come after the letter is drawn.
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 16; ++col)
        if (c.at(x + col, y + 5 + row * 2) == kWhite) c.put(x + col, y + 5 + row * 2, rgb(255, 255, 255 - 12 * row));
  }
  return c.pixels();
}

// The score rank's faces: six 80 x 32 pictures at their places.
Picture faceSheet() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(40, 40, 48), rgb(90, 90, 110), 8);
  // Indexed by face number, with entry 0 a filler: face 1 is at (128, 0) and face 6 at (0, 0). The
  // six places in use are all different.
  static const int kAt[7][2] = {{0, 0}, {128, 0}, {128, 32}, {0, 64}, {0, 32}, {128, 64}, {0, 0}};
  for (int face = 1; face <= 6; ++face) {
    const int x = kAt[face][0], y = kAt[face][1];
    c.vgradient(x, y, x + 80, y + 32, hue(face, 120), hue(face, 220), 6);
    c.frame(x, y, x + 80, y + 32, 1, rgb(20, 20, 20));
    // Three skin shades chosen by the number modulo 3. portraits uses the same formula, so a
    // character keeps one skin colour on both screens.
    const uint32_t skin = mix(rgb(250, 210, 170), rgb(150, 100, 70), (face % 3) / 3.0);
    c.disc(x + 20, y + 17, 12, skin);
    c.fill(x + 8, y + 4, x + 33, y + 10, hue(face + 3, 120));
    c.fill(x + 14, y + 14, x + 18, y + 18, kInk);
    c.fill(x + 23, y + 14, x + 27, y + 18, kInk);
    c.fill(x + 16, y + 23, x + 25, y + 25, rgb(120, 40, 40));
    // The right half of the 80-texel face has room for three letters, so TOBIN is written as TOB.
    c.text(x + 40, y + 10, std::string(kCharacterNames[face]).substr(0, 3), 2, 2, kWhite, kInk);
  }
  c.text(8, 112, "FACES", 3, 3, rgb(220, 220, 220));
  return c.pixels();
}

// A band of repeated words that drifts behind the rank table.
Picture wordBand() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(20, 30, 60), rgb(60, 30, 70), 8);
  // Odd rows are shifted by 12 texels so that the words do not stack into columns.
  for (int row = 0; row < 8; ++row) c.text(4 + 12 * (row % 2), 6 + 32 * row, "KZ6 * KZ6 *", 4, 3, hue(row, 200));
  return c.pixels();
}

Picture rankBackdrop() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(8, 16, 40), rgb(24, 56, 96), 16);
  for (int k = 0; k < 256; k += 16) {
    c.fill(k, 0, k + 1, 256, rgb(40, 80, 130));
    c.fill(0, k, 256, k + 1, rgb(40, 80, 130));
  }
  c.speckle(0, 0, 256, 256, 200, rgb(150, 200, 255), 3);
  return c.pixels();
}

Picture rankPanel() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(10, 12, 20), rgb(30, 34, 50), 10);
  c.frame(0, 0, 256, 256, 4, rgb(200, 170, 90));
  for (int y = 20; y < 256; y += 20) c.fill(8, y, 248, y + 1, rgb(50, 56, 80));
  return c.pixels();
}

// The rank headings, one per play mode in 32-texel rows.
Picture rankHeadings() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(60, 20, 10), rgb(120, 60, 20), 8);
  for (int mode = 1; mode <= 2; ++mode) {
    // Modes count from 1 but rows from 0: mode 1 fills rows 0 to 31 and mode 2 rows 32 to 63.
    const int y = 32 * (mode - 1);
    c.vgradient(0, y, 256, y + 32, rgb(120, 30, 20), rgb(60, 10, 10), 4);
    c.centred(128, y + 6, std::string(kModeNames[mode]) + " RANKING", 2, 3, rgb(255, 230, 150), kInk);
  }
  c.centred(128, 120, "BEST 20", 4, 5, rgb(255, 200, 120), kInk);
  return c.pixels();
}

// A soft bar or sweep: light in the middle, fading to the edges.
Picture softBar(uint32_t centre, uint32_t edge, bool translucent) {
  Canvas c;
  for (int y = 0; y < 256; ++y) {
    // Measuring from 127.5, midway between the two centre rows, makes the bar the same above and
    // below. The value stays below 1 even on the outermost rows.
    const double t = std::abs(y - 127.5) / 128;
    // Rounding down to twelfths turns the fade into visible steps; the last one is 11/12, so the
    // pure edge colour is never quite reached.
    uint32_t col = mix(centre, edge, std::floor(t * 12) / 12);
    // Replaces whatever alpha the mix gave: about 254 in the middle rows and 55 at the top and
    // bottom ones.
    if (translucent) col = (col & 0x00FFFFFFu) | static_cast<uint32_t>(255 - 200 * t) << 24;
    c.fill(0, y, 256, y + 1, col);
  }
  for (int x = 0; x < 256; x += 32) c.fill(x, 0, x + 2, 256, mix(centre, kWhite, 0.5));
  return c.pixels();
}

// An eight-rayed glint on a clear ground.
Picture glint(uint32_t colour) {
  Canvas c(kClear);
  // The glow's outer colour keeps the hue but gets a quarter alpha, so it thins out towards the
  // clear ground.
  c.glow(128, 128, 40, argb(255, 255, 255, 255), (colour & 0x00FFFFFFu) | 0x40000000u, 8);
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    // Even rays lie along the axes and are long, odd ones are the shorter diagonals; 124 keeps the
    // long ones just inside the canvas.
    const int len = k % 2 ? 80 : 124;
    c.line(128, 128, 128 + static_cast<int>(len * std::cos(a)), 128 + static_cast<int>(len * std::sin(a)), 5,
           mix(colour, kWhite, 0.5));
  }
  c.disc(128, 128, 10, kWhite);
  return c.pixels();
}

Picture rating() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(240, 240, 240), rgb(190, 196, 210), 12);
  c.frame(16, 32, 240, 224, 4, kInk);
  c.fill(28, 48, 100, 150, kInk);
  c.text(44, 70, "A", 8, 9, kWhite);
  c.text(112, 56, "ALL", 4, 4, kInk);
  c.text(112, 90, "AGES", 4, 4, kInk);
  c.text(112, 130, "RATED", 2, 2, rgb(120, 30, 30));
  c.centred(128, 170, "MILD CARTOON", 2, 2, kInk);
  c.centred(128, 190, "ACTION", 2, 2, kInk);
  return c.pixels();
}

// "GAME OVER" in six strips of 256 x 96 (the strips spread when stretched).
Picture gameOverLetters() {
  // The top 96 rows carry the large title, and the rows below repeat the words smaller on their
  // own ground.
  Canvas c;
  c.vgradient(0, 0, 256, 96, rgb(60, 0, 0), rgb(10, 0, 0), 8);
  c.centred(128, 20, "GAME OVER", 4, 8, rgb(255, 80, 40), rgb(255, 220, 120));
  c.vgradient(0, 96, 256, 256, rgb(40, 10, 10), rgb(5, 0, 0), 8);
  c.centred(128, 150, "GAME OVER", 3, 4, rgb(200, 60, 40));
  return c.pixels();
}

Picture gameOverCaptions() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(0, 0, 0), rgb(30, 20, 40), 8);
  c.centred(128, 8, "THANK YOU", 3, 4, kWhite, rgb(80, 0, 0));
  c.centred(128, 72, "FOR PLAYING", 3, 4, rgb(255, 220, 120), rgb(80, 0, 0));
  c.centred(128, 150, "TRY AGAIN", 3, 4, rgb(160, 200, 255));
  return c.pixels();
}

Picture steelPanel() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(90, 96, 110), rgb(30, 32, 40), 16);
  for (int y = 16; y < 256; y += 48)
    for (int x = 16; x < 256; x += 48) c.disc(x, y, 3, rgb(160, 170, 180));
  return c.pixels();
}

// Hazard stripes with clear gaps between the bands.
Picture hazardBand() {
  Canvas c(kClear);
  // Rows are taken in blocks of 32 and only the even blocks are painted, giving four bands with
  // clear gaps of the same height.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if ((y / 32) % 2 == 0) {
        // Zero at the band's middle and close to 1 at its edges, so each band darkens outwards in
        // six steps like a rounded bar.
        const double shade = std::abs((y % 32) - 15.5) / 16;
        c.put(x, y, mix(((x + y) / 24) % 2 ? rgb(240, 200, 40) : rgb(60, 60, 60), kInk, std::floor(shade * 6) / 6));
      }
  return c.pixels();
}

// Translucent cracked glass for the game over's shards.
Picture shards(uint32_t seed) {
  Canvas c(argb(60, 180, 200, 255));
  // The cracks come from a small generator that depends only on the seed, so each build draws the
  // same glass. The arithmetic relies on unsigned wrap-around, and the top byte gives a coordinate
  // of 0 to 255.
  uint32_t s = seed;
  for (int k = 0; k < 14; ++k) {
    s = s * 1664525u + 1013904223u;
    const int x0 = static_cast<int>(s >> 24);
    s = s * 1664525u + 1013904223u;
    const int y0 = static_cast<int>(s >> 24);
    c.line(128, 128, x0, y0, 2, argb(220, 255, 255, 255));
    // The far end is the first point turned a quarter turn about the canvas centre, so it too
    // stays within 0 to 255.
    c.line(x0, y0, 255 - y0, x0, 1, argb(160, 200, 230, 255));
  }
  c.glow(128, 128, 60, argb(200, 255, 255, 255), argb(60, 180, 200, 255), 8);
  return c.pixels();
}

Picture vignette() {
  Canvas c;
  c.fill(0, 0, 256, 256, rgb(0, 0, 0));
  // The radius of 180 nearly reaches the corners, about 181 texels away, and the glow fades to the
  // same black as the ground, so no rim shows.
  c.glow(128, 128, 180, rgb(40, 20, 30), rgb(0, 0, 0), 12);
  c.centred(128, 112, "GAME OVER", 3, 4, rgb(90, 30, 30));
  return c.pixels();
}

std::vector<Picture> set0() {
  const MENU_TEX_SET* table = Menu_tex_set(0);
  const int count = Menu_tex_records(table);
  // Sized by the table's record count but filled by texture number, so the numbers must lie below
  // that count. A number that no record carries would be left as an empty picture.
  std::vector<Picture> byNumber(static_cast<size_t>(count));
  for (int slot = 0; slot < count; ++slot) {
    Picture p;
    // The cases are positions in the table, not texture numbers; moving a record in the table
    // moves its art with it.
    switch (slot) {
      case 0: p = logo("PRESENTED BY", "DEMO WORKS", rgb(40, 90, 200), rgb(20, 40, 110)); break;
      case 1: p = logo("DISTRIBUTED BY", "KZ6 TEAM", rgb(200, 80, 40), rgb(110, 30, 20)); break;
      case 2: p = titleBackdrop(); break;
      case 3: p = rating(); break;
      case 4: p = gameOverLetters(); break;
      case 5: p = gameOverCaptions(); break;
      case 6: p = steelPanel(); break;
      case 7: p = hazardBand(); break;
      case 8: p = shards(17); break;
      case 9: p = shards(29); break;
      case 10: p = faceSheet(); break;
      case 11: p = vignette(); break;
      case 12: p = glyphSheet(); break;
      case 13: p = softBar(argb(255, 255, 255, 160), argb(255, 200, 120, 40), true); break;
      case 14: p = rankBackdrop(); break;
      case 15: p = rankPanel(); break;
      case 16: p = rankHeadings(); break;
      case 17: p = wordBand(); break;
      case 18: p = softBar(kWhite, rgb(120, 140, 200), false); break;
      case 19: p = logo("SOUND BY", "KZ6 AUDIO", rgb(40, 170, 120), rgb(16, 80, 60)); break;
      case 22: p = glint(rgb(255, 255, 153)); break;
      case 38: p = titleLogo("FRONT LINE", rgb(40, 60, 30), rgb(10, 20, 10)); break;
      case 39: p = captionStrip(kTitleLine, rgb(255, 200, 60)); break;
      case 40: p = promptStrip("2026", "KZ6 TEAM", rgb(140, 180, 255)); break;
      // The plate is labelled with the texture number rather than the slot, as that is where the
      // picture is stored.
      default: p = plate(0, Menu_tex_number(table[slot])); break;
    }
    byNumber[static_cast<size_t>(Menu_tex_number(table[slot]))] = p;
  }
  return byNumber;
}

// The select screen's backdrop, six tiles of one 768 x 512 picture: a steel
// ground with a diagonal light, a grid and a large faint emblem.
Picture selectTile(int tile) {
  Canvas c;
  // Tiles run left to right, three to a row: tile 4 starts at (256, 256) of the large picture.
  const int ox = 256 * (tile % 3), oy = 256 * (tile / 3);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Light, ring and grid are all worked out from the large picture's coordinates; using the
      // tile's own x and y would break them at the seams.
      const int X = ox + x, Y = oy + y;
      // X + Y reaches 1278 at most, so the light climbs in twelve steps from 0 to 11/12.
      const double t = std::floor((X + Y) / 1280.0 * 12) / 12;
      uint32_t col = mix(rgb(20, 34, 60), rgb(70, 90, 120), t);
      const double d = std::hypot(X - 384.0, Y - 240.0);
      if (d > 150 && d < 170) col = mix(col, rgb(140, 160, 200), 0.35);
      // Laid after the ring so the grid crosses over it; 64 divides 256, so a line falls on the
      // first row and column of each tile.
      if (X % 64 == 0 || Y % 64 == 0) col = mix(col, rgb(120, 150, 200), 0.5);
      c.put(x, y, col);
    }
  return c.pixels();
}

// Three portraits side by side (85 texels each), lit or not.
Picture portraits(const int (&who3)[3], bool lit) {
  Canvas c;
  for (int i = 0; i < 3; ++i) {
    // Three times 85 is 255, so the last texel column belongs to no portrait and keeps the
    // canvas's ground.
    const int who = who3[i], x = 85 * i, w = 85;
    const uint32_t back = hue(who, lit ? 240 : 150);
    // The lit version differs only in a brighter backdrop and a white frame; the figure is the
    // same, so swapping the two pictures does not move it.
    c.vgradient(x, 0, x + w, 256, mix(back, kWhite, lit ? 0.3 : 0), mix(back, kInk, 0.6), 10);
    const uint32_t skin = mix(rgb(250, 210, 170), rgb(150, 100, 70), (who % 3) / 3.0);
    const uint32_t cloth = mix(hue(who + 3, 160), kInk, 0.3);
    c.fill(x + 12, 140, x + w - 12, 256, cloth);                                        // shoulders
    c.fill(x + 34, 118, x + w - 34, 146, skin);                                         // neck
    c.disc(x + w / 2, 92, 26, skin);                                                    // head
    c.fill(x + w / 2 - 28, 58, x + w / 2 + 28, 76, mix(hue(who + 5, 120), kInk, 0.4));  // helmet
    c.fill(x + w / 2 - 14, 88, x + w / 2 - 6, 96, kInk);
    c.fill(x + w / 2 + 6, 88, x + w / 2 + 14, 96, kInk);
    c.fill(x + w / 2 - 8, 108, x + w / 2 + 8, 112, rgb(140, 50, 50));
    if (lit) c.frame(x, 0, x + w, 256, 3, kWhite);
  }
  return c.pixels();
}

// Mode 1 gets a gunsight, any other value a tracked vehicle; the name comes from kModeNames, so
// only 1 and 2 fit.
Picture modePicture(int mode) {
  Canvas c(kClear);
  c.vgradient(8, 8, 248, 248, hue(mode * 3, 200), hue(mode * 3, 70), 12);
  c.frame(8, 8, 248, 248, 6, rgb(230, 230, 230));
  if (mode == 1) {
    c.ring(128, 112, 50, 58, rgb(255, 60, 40));
    c.ring(128, 112, 20, 26, rgb(255, 60, 40));
    c.fill(124, 40, 132, 184, rgb(255, 60, 40));
    c.fill(56, 108, 200, 116, rgb(255, 60, 40));
  } else {
    c.fill(48, 120, 208, 160, rgb(80, 90, 60));
    c.fill(96, 96, 168, 122, rgb(100, 110, 70));
    c.fill(160, 104, 230, 112, rgb(100, 110, 70));
    for (int k = 0; k < 6; ++k) c.disc(60 + 27 * k, 164, 11, rgb(40, 40, 40));
  }
  c.centred(128, 204, kModeNames[mode], 4, 4, kWhite, kInk);
  return c.pixels();
}

// Text rows of 32 texels: rows[i] on row i, light on clear with a dark rim.
Picture captionRows(const std::vector<std::string>& rows, uint32_t ink, int sx = 3) {
  Canvas c;
  // All eight rows get their ground and underline even with no text, and entries past the eighth
  // are not drawn. Callers pass a smaller sx for longer lines.
  for (int i = 0; i < 8; ++i) {
    const int y = 32 * i;
    c.vgradient(0, y, 256, y + 32, rgb(36, 44, 72), rgb(8, 10, 20), 8);
    c.fill(0, y + 30, 256, y + 32, mix(ink, kInk, 0.5));
    if (i < static_cast<int>(rows.size())) {
      c.centred(128, y + 6, rows[static_cast<size_t>(i)], sx, 3, ink, kInk);
    }
  }
  return c.pixels();
}

// The row of 32 texels each cursor value's name fills (the full width), and
// the half row its caption fills: the cells the select's cursor table gives.
constexpr int kNameRow[7] = {-1, 0, 1, 3, 2, 5, 4};
// Column of 128 texels, then row of 32, by cursor value: value 4 is {1, 2}, so its caption starts
// at (128, 64). Entry 0 is a filler that must not be drawn.
constexpr int kCaptionCell[7][2] = {{-1, -1}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}};
constexpr uint32_t kPlateInk = rgb(255, 255, 255), kPlateInkJapanese = rgb(255, 240, 200);

// Text centred in a cell of w x 32 texels on the plates' ground.
Picture plateCell(int w, const std::string& text, int sx, int sy, int top, uint32_t ink) {
  // The text is drawn on a full canvas and only the top left w x 32 texels are copied out, so w
  // may not exceed 256 and anything wider than the cell is cut off.
  Canvas c;
  c.vgradient(0, 0, w, 32, argb(255, 20, 24, 40), argb(255, 60, 66, 96), 8);
  c.centred(w / 2, top, text, sx, sy, ink, kInk);
  Picture cell(static_cast<size_t>(w) * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < w; ++x) cell[static_cast<size_t>(y * w + x)] = c.at(x, y);
  return cell;
}

// The width w must be the one the cell was made with, since rows are recovered from the index:
// with w 256, index 300 lands at column 44 of row 1. A different width would shear the picture.
void put(Canvas& c, int x0, int y0, int w, const Picture& cell) {
  for (size_t i = 0; i < cell.size(); ++i)
    c.put(x0 + static_cast<int>(i % static_cast<size_t>(w)), y0 + static_cast<int>(i / static_cast<size_t>(w)),
          cell[i]);
}

// The names of the select, one a row; the rows no name uses show a blank mark.
Picture nameRows(bool japanese) {
  Canvas c(argb(120, 0, 0, 0));
  for (int row = 0; row < 8; ++row) {
    // Looks the table up backwards: the position found is the cursor value whose name belongs on
    // this row. Row 2 is found at position 4, so it shows YSA; rows 6 and 7 are not found and get
    // the mark. The -1 filler can never match.
    const int* k = std::find(std::begin(kNameRow), std::end(kNameRow), row);
    const Picture cell = k == std::end(kNameRow) ? plateCell(256, japanese ? "- - -" : "* * *", 2, 2, 8,
                                                             japanese ? kPlateInkJapanese : kPlateInk)
                                                 : selectNameCell(kCharacterNames[k - kNameRow], japanese);
    put(c, 0, 32 * row, 256, cell);
  }
  return c.pixels();
}

// The names' second captions, each in its half row.
Picture captionCells() {
  Canvas c(argb(120, 0, 0, 0));
  // Blank plates go down first across all rows, so half rows without a caption still show the
  // plates' ground; the captions must follow or they would be covered.
  for (int row = 0; row < 8; ++row) put(c, 0, 32 * row, 256, plateCell(256, "", 1, 1, 0, kPlateInk));
  for (int k = 1; k <= 6; ++k)
    put(c, 128 * kCaptionCell[k][0], 32 * kCaptionCell[k][1], 128, selectCaptionCell(kCharacterCaptions[k]));
  return c.pixels();
}

Picture frame(uint32_t ink, int width) {
  Canvas c(kClear);
  c.frame(0, 0, 256, 256, width, ink);
  c.frame(width + 2, width + 2, 256 - width - 2, 256 - width - 2, 2, mix(ink, kWhite, 0.5));
  // One-texel rings shade the border from white at the outer edge towards ink inside, painting
  // over the plain band drawn first.
  for (int k = 0; k < width; ++k) c.frame(k, k, 256 - k, 256 - k, 1, mix(kWhite, ink, static_cast<double>(k) / width));
  // The low bit of k picks right or left and the high bit bottom or top, putting a 40-texel white
  // block in each corner.
  for (int k = 0; k < 4; ++k) c.fill(k % 2 ? 216 : 0, k / 2 ? 216 : 0, k % 2 ? 256 : 40, k / 2 ? 256 : 40, kWhite);
  return c.pixels();
}

Picture markers() {
  Canvas c(kClear);
  for (int p = 0; p < 2; ++p) {
    // The 1P badge is at u 0 and the 2P badge at u 64, both in rows 128 to 191.
    const int x = 64 * p, y = 128;
    const uint32_t col = p ? rgb(255, 255, 153) : rgb(178, 255, 178);
    c.disc(x + 32, y + 32, 30, mix(col, kInk, 0.6));
    c.ring(x + 32, y + 32, 25, 30, col);
    c.centred(x + 32, y + 18, p ? "2P" : "1P", 4, 4, kWhite, kInk);
  }
  for (int k = 0; k < 4; ++k) {
    const int x = 64 * k + 32;
    // Each row is wider than the one above it, so the four triangles point upwards.
    for (int r = 0; r < 24; ++r)
      c.fill(x - r, 16 + r, x + r, 17 + r, mix(rgb(255, 230, 120), rgb(255, 120, 40), r / 24.0));
  }
  c.centred(128, 210, "PLAYER", 3, 3, kWhite, kInk);
  return c.pixels();
}

Picture glowBlob(uint32_t colour) {
  Canvas c(argb(255, 0, 0, 0));
  // The glow fades into the same opaque black as the ground, and a radius of 127 keeps it off the
  // canvas edge.
  c.glow(128, 128, 127, colour, rgb(0, 0, 0), 16);
  return c.pixels();
}

// Spark cells: 2 rows of 8 frames of 64 x 64 (frame f at u 64 (f mod 4),
// v 64 (f / 4) + 128 row); a four-rayed star that flares and fades.
Picture sparkCells(uint32_t rowA, uint32_t rowB) {
  Canvas c(kClear);
  // Arm length by frame, peaking at 28 in frame 3; the cell reaches 32 from its centre, so an arm
  // with its stroke stays out of the next frame.
  static const int kSize[8] = {6, 12, 20, 28, 24, 18, 12, 6};
  for (int row = 0; row < 2; ++row)
    for (int f = 0; f < 8; ++f) {
      // Frame 5 of row 1, for example, is centred at (96, 224).
      const int cx = 64 * (f % 4) + 32, cy = 64 * (f / 4) + 128 * row + 32, s = kSize[f];
      const uint32_t col = row ? rowB : rowA;
      c.glow(cx, cy, s / 2 + 2, kWhite, col, 4);
      c.line(cx - s, cy, cx + s, cy, 3, col);
      c.line(cx, cy - s, cx, cy + s, 3, col);
      c.line(cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2, 1, mix(col, kWhite, 0.5));
      c.line(cx - s / 2, cy + s / 2, cx + s / 2, cy - s / 2, 1, mix(col, kWhite, 0.5));
      c.disc(cx, cy, 2, kWhite);
    }
  return c.pixels();
}

// Letter cells of 32 x 16: letter A + i at column i mod 8, row i / 8.
Picture letterCells() {
  Canvas c(kClear);
  for (int i = 0; i < 26; ++i) {
    const int x = 32 * (i % 8), y = 16 * (i / 8);
    // One texel is left clear round each cell, so neighbouring letters do not run together when
    // drawn scaled. K, the eleventh letter, has its cell at (64, 16).
    c.vgradient(x + 1, y + 1, x + 31, y + 15, rgb(40, 50, 80), rgb(10, 14, 30), 4);
    c.text(x + 3, y + 1, std::string(1, static_cast<char>('A' + i)), 5, 2, rgb(255, 240, 200));
  }
  c.text(8, 96, "ABCDEFGHIJKLM", 3, 3, rgb(200, 200, 230));
  c.text(8, 140, "NOPQRSTUVWXYZ", 3, 3, rgb(200, 200, 230));
  return c.pixels();
}

// The countdown's digits: digit d at u 16 d, in the bottom 17 texels.
Picture digits() {
  Canvas c(kClear);
  c.glow(128, 100, 90, argb(255, 70, 80, 120), argb(255, 20, 24, 40), 10);
  c.centred(128, 80, "TIME", 6, 6, rgb(255, 230, 150), kInk);
  for (int d = 0; d < 10; ++d) {
    // A half-dark box behind each digit covers rows 239 to 255, so digit 7 fills u 112 to 127.
    c.fill(16 * d, 239, 16 * d + 16, 256, argb(140, 0, 0, 0));
    c.text(16 * d + 3, 241, std::string(1, static_cast<char>('0' + d)), 2, 2, kWhite, rgb(120, 40, 0));
  }
  return c.pixels();
}

Picture bars() {
  Canvas c;
  c.vgradient(0, 0, 256, 256, rgb(250, 250, 255), rgb(150, 160, 190), 16);
  for (int x = 0; x < 256; x += 16) c.fill(x, 0, x + 3, 256, rgb(120, 130, 160));
  return c.pixels();
}

std::vector<Picture> set1() {
  // The slots below are written by fixed index without a check, so the table must give set 1 more
  // than kCaptionSlot records.
  std::vector<Picture> p(static_cast<size_t>(Menu_tex_records(Menu_tex_set(1))));
  for (int n = 0; n < 6; ++n) p[n] = selectTile(n);
  // Slot 6 holds the portraits of k = 1, 3, 6, slot 7 those of 2, 4, 5.
  static const int kSix[3] = {1, 3, 6}, kSeven[3] = {2, 4, 5};
  p[6] = portraits(kSix, false);
  p[7] = portraits(kSeven, false);
  p[8] = bars();
  p[9] = captionRows({"MODE", "SELECT"}, rgb(255, 255, 255), 4);
  p[10] = frame(rgb(120, 160, 255), 8);
  p[11] = frame(rgb(170, 170, 170), 20);
  p[12] = frame(rgb(255, 200, 60), 12);
  p[13] = captionRows({"CHOOSE YOUR MODE"}, rgb(255, 230, 150), 2);
  p[14] = modePicture(1);
  p[15] = modePicture(2);
  p[16] = markers();
  p[17] = nameRows(true);
  p[18] = captionRows({"CHOOSE A SOLDIER"}, rgb(255, 230, 150), 2);
  p[19] = captionRows({"PLAYER", "SELECT"}, rgb(255, 255, 255), 4);
  p[20] = glowBlob(rgb(255, 255, 255));
  p[21] = sparkCells(rgb(255, 255, 255), rgb(255, 230, 100));
  p[22] = sparkCells(rgb(130, 200, 255), rgb(255, 120, 80));
  p[23] = letterCells();
  // Same trios in the same order as slots 6 and 7, so each lit portrait lies exactly over its
  // unlit one.
  p[24] = portraits(kSix, true);
  p[25] = portraits(kSeven, true);
  p[26] = captionRows({"MISSION", "ARCADE"}, rgb(255, 240, 200), 3);
  p[27] = nameRows(false);
  p[28] = digits();
  p[29] = captionRows({kModeNames[1], kModeNames[2]}, rgb(255, 255, 255), 4);
  p[kCaptionSlot] = captionCells();
  // Slots after the captions get a plate; the slots drawn above must stay at or below kCaptionSlot
  // or this loop would replace them.
  for (size_t n = kCaptionSlot + 1; n < p.size(); ++n) p[n] = plate(1, static_cast<int>(n));
  return p;
}

}  // namespace

// Returns 256 x 32 texels in row order. nameRows builds its sheet from this same function, so a
// cell made on its own matches the sheet. The Japanese variant has narrower letters and a warmer
// ink.
std::vector<uint32_t> selectNameCell(const std::string& name, bool japanese) {
  return plateCell(256, name, japanese ? 2 : 3, 3, 6, japanese ? kPlateInkJapanese : kPlateInk);
}

// Half as wide as a name cell, 128 x 32 texels, to match the columns of kCaptionCell; captionCells
// copies it with that width.
std::vector<uint32_t> selectCaptionCell(const std::string& caption) {
  return plateCell(128, caption, 2, 2, 9, mix(kPlateInk, rgb(255, 200, 120), 0.5));
}

std::vector<std::vector<uint32_t>> menuSetPictures(int set) {
  if (set == 0) return set0();
  if (set == 1) return set1();
  std::vector<Picture> p(static_cast<size_t>(Menu_tex_records(Menu_tex_set(set))));
  // Plates go in first so that a slot nobody draws below still holds a labelled picture.
  for (size_t n = 0; n < p.size(); ++n) p[n] = plate(set, static_cast<int>(n));
  if (mission()) {
    // The end screens' own art; the credits stay the strips below.
    for (size_t n = 0; n < p.size(); ++n) {
      Picture drawn = set == 2 ? allOverPicture(static_cast<int>(n)) : rollPicture(static_cast<int>(n));
      // An empty picture means there is no art for that slot, and the plate stays.
      if (!drawn.empty()) p[n] = std::move(drawn);
    }
  } else if (set == 2) {
    p[28] = promptStrip("MISSION", "ALL OVER", rgb(255, 200, 60));
  }
  // Runs last on purpose: the credits win over whatever rollPicture gave for the same slots, with
  // or without mission().
  if (set == 3)
    for (int n = 0; n < kRollCreditPictures; ++n)
      p[static_cast<size_t>(kRollCreditSlot + n)] =
          creditStrip(kRollCreditLines[n][0], kRollCreditLines[n][1], hue(3 * n, 230));
  return p;
}

std::vector<uint32_t> rollSlot15Picture() {
  return mission() ? rollPicture(15) : promptStrip("THANK YOU", "FOR PLAYING", rgb(255, 220, 120));
}

// Six pictures in a fixed order. The first three repeat the designs of slots 38 to 40 of set 0,
// the logo and caption strip in other colours; the rest are plates labelled as set 4.
std::vector<std::vector<uint32_t>> titleBlockPictures() {
  std::vector<Picture> p;
  p.push_back(titleLogo("FRONT LINE", rgb(60, 30, 20), rgb(20, 8, 4)));
  p.push_back(captionStrip(kTitleLine, rgb(120, 255, 140)));
  p.push_back(promptStrip("2026", "KZ6 TEAM", rgb(140, 180, 255)));
  for (int n = 3; n < 6; ++n) p.push_back(plate(4, n));
  return p;
}

}  // namespace demodisc
