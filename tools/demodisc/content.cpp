// demodisc_content [--base] OUTDIR [PROGDATA]: draws and composes the demo disc's own content
// (textures, sounds, the menu music, the sample lists, the unlockables table,
// the save icon and picture, the arcade game's boot partitions and its text
// font) into OUTDIR, where the demo disc's description
// picks the files up; the mission also completes the program-data text
// PROGDATA in place (its damage boxes and the players' motion tables, which
// the text keeps as the fixture base has them). Everything is made here from arithmetic alone, so the
// same build makes the same bytes.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/data/menu_tex_sets.h"
#include "tools/demodisc/banks.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/front_sounds.h"
#include "tools/demodisc/glyphs.h"
#include "tools/demodisc/mission.h"
#include "tools/demodisc/result_sounds.h"
#include "tools/demodisc/runtime_palettes.h"
#include "tools/demodisc/screens.h"
#include "tools/demodisc/stage.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/music.h"
#include "tools/mkdisc/lib/pvr.h"
#include "tools/mkdisc/lib/samplelist.h"
#include "tools/mkdisc/lib/tex.h"
#include "tools/mkdisc/lib/unlockables.h"
#include "tools/mkdisc/lib/wav.h"

namespace {

namespace fs = std::filesystem;

void save(const fs::path& path, const std::vector<uint8_t>& bytes) {
  if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void save(const fs::path& path, const std::string& text) { save(path, std::vector<uint8_t>(text.begin(), text.end())); }

// 0xAABBGGRR, as the texture files keep colours.
constexpr uint32_t abgr(int r, int g, int b, int a = 255) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(r);
}

void putColor(std::vector<uint8_t>& bytes, size_t at, uint32_t color) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(color >> (8 * i));
}

// An 8-bit indexed picture: a palette of 256 colours and one index per texel.
struct Indexed {
  int width, height;
  std::vector<uint32_t> palette = std::vector<uint32_t>(256, abgr(0, 0, 0));
  std::vector<uint8_t> index;
  Indexed(int w, int h) : width(w), height(h), index(static_cast<size_t>(w) * h, 0) {}
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) index[static_cast<size_t>(y) * width + x] = c;
  }
  void disc(int cx, int cy, int r, uint8_t c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 && x < width && y < height)
          index[static_cast<size_t>(y) * width + x] = c;
  }
  std::vector<uint8_t> tex() const {
    mkdisc::TexImage image;
    image.format = 33;
    image.width = width;
    image.height = height;
    image.palette.assign(1024, 0);
    for (int i = 0; i < 256; ++i) putColor(image.palette, 4 * static_cast<size_t>(i), palette[i]);
    bool transparent = false;
    for (uint8_t i : index) transparent |= (palette[i] >> 24) != 255;
    image.transparency = transparent ? 8 : 0;
    image.pixels = index;
    return mkdisc::writeTex(image);
  }
};

std::vector<uint8_t> solidTex(int size, uint32_t color) {
  mkdisc::TexImage image;
  image.format = 29;
  image.width = image.height = size;
  image.pixels.resize(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < image.pixels.size(); i += 4) putColor(image.pixels, i, color);
  return mkdisc::writeTex(image);
}

// The game-mode menu's sheets: a dusk landscape over the whole screen, the
// caption strip, and the vehicles and figures that cross it.
std::vector<uint8_t> menuSheetA() {
  Indexed p(512, 512);
  for (int i = 0; i < 96; ++i) p.palette[i] = abgr(24 + i, 32 + i / 2, 72 + i);           // sky
  for (int i = 0; i < 32; ++i) p.palette[96 + i] = abgr(40 + 2 * i, 56 + 3 * i, 24 + i);  // hills
  p.palette[200] = abgr(240, 200, 96);                                                    // sun
  p.palette[201] = abgr(90, 90, 100);                                                     // hulls
  p.palette[202] = abgr(60, 64, 60);                                                      // tracks
  p.palette[203] = abgr(230, 230, 230);                                                   // caption letters
  p.palette[204] = abgr(150, 40, 30);                                                     // caption boxes
  p.palette[205] = abgr(0, 0, 0, 0);                                                      // clear
  for (int y = 0; y < 272; ++y) p.fill(0, y, 480, y + 1, static_cast<uint8_t>(y * 95 / 271));
  p.disc(360, 90, 34, 200);
  for (int x = 0; x < 480; ++x) {
    int top = 190 + static_cast<int>(18 * std::sin(x / 53.0) + 9 * std::sin(x / 17.0));
    for (int y = top; y < 272; ++y) p.fill(x, y, x + 1, y + 1, static_cast<uint8_t>(96 + std::min(31, (y - top) / 3)));
  }
  // Twelve caption boxes (76 x 18) in two rows under the picture.
  p.fill(0, 273, 480, 330, 205);
  for (int k = 0; k < 12; ++k) {
    int x = (k % 6) * 77, y = k < 6 ? 273 : 302;
    p.fill(x, y, x + 76, y + 18, 204);
    for (int b = 0; b <= k; ++b) p.fill(x + 4 + 6 * b, y + 5, x + 8 + 6 * b, y + 13, 203);
  }
  // The runners' cells: helicopters (94 x 61 at 129 + 94 g, 381) and others below.
  p.fill(0, 330, 512, 512, 205);
  for (int g = 0; g < 3; ++g) {
    int x = 129 + 94 * g, y = 381;
    p.fill(x + 20, y + 25, x + 74, y + 45, 201);
    p.fill(x + 70, y + 30, x + 92, y + 34, 201);
    p.fill(x + 5 + 20 * g, y + 18, x + 70 - 10 * g, y + 21, 202);
    p.fill(x + 30, y + 46, x + 66, y + 49, 202);
  }
  for (int g = 0; g < 4; ++g) {
    int x = 4 + 120 * g, y = 450;
    p.fill(x + 10, y + 10, x + 100, y + 40, 201);
    p.fill(x + 4, y + 40, x + 106, y + 56, 202);
    p.fill(x + 60, y + 2, x + 110, y + 8, 201);
  }
  return p.tex();
}

std::vector<uint8_t> menuSheetB() {
  Indexed p(512, 512);
  p.palette[0] = abgr(0, 0, 0, 0);
  p.palette[1] = abgr(70, 80, 60);
  p.palette[2] = abgr(120, 130, 100);
  p.palette[3] = abgr(200, 170, 120);
  p.palette[4] = abgr(40, 40, 48);
  p.palette[5] = abgr(180, 60, 40);
  p.palette[6] = abgr(20, 20, 20, 160);
  // Foreground ridges.
  for (int x = 135; x < 410; ++x) p.fill(x, 256 + static_cast<int>(8 * std::sin(x / 19.0)) + 8, x + 1, 300, 1);
  for (int x = 260; x < 463; ++x) p.fill(x, static_cast<int>(20 + 10 * std::sin(x / 23.0)), x + 1, 51, 2);
  // A soldier (7, 71), a banner (351, 71), a tower (32, 66) and a portrait (156, 0).
  p.fill(10, 75, 28, 180, 4);
  p.disc(19, 80, 8, 3);
  p.fill(355, 75, 505, 250, 6);
  for (int i = 0; i < 6; ++i) p.fill(365, 85 + 27 * i, 495, 100 + 27 * i, 5);
  p.fill(50, 70, 115, 290, 4);
  p.fill(60, 80, 105, 100, 3);
  p.disc(182, 30, 24, 3);
  p.fill(170, 22, 178, 28, 4);
  p.fill(186, 22, 194, 28, 4);
  return p.tex();
}

// The launcher's load screen: a plain field with a bar.
std::vector<uint8_t> loadScreen() {
  Indexed p(512, 512);
  for (int i = 0; i < 64; ++i) p.palette[i] = abgr(10 + i, 10 + i, 20 + 2 * i);
  p.palette[100] = abgr(240, 240, 240);
  for (int y = 0; y < 512; ++y) p.fill(0, y, 512, y + 1, static_cast<uint8_t>(std::min(63, y / 8)));
  p.fill(120, 400, 392, 420, 100);
  return p.tex();
}

// A short tone: frequency sweep from f0 to f1 with a decaying envelope.
mkdisc::WavSound tone(double f0, double f1, double seconds, double volume) {
  mkdisc::WavSound sound;
  sound.rate = 22050;
  const int n = static_cast<int>(seconds * sound.rate);
  std::vector<int16_t> samples(static_cast<size_t>(n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    phase += 2 * M_PI * (f0 + (f1 - f0) * t) / sound.rate;
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(volume * 32767 * (1 - t) * std::sin(phase)));
  }
  sound.data = mkdisc::pcm16(samples);
  return sound;
}

// The menu music: a slow arpeggio over a bass note, two seconds, looping.
// Each note fades in over 5 ms and out over its last 10 ms, so that no note
// begins or ends mid-wave (a click).
std::vector<uint8_t> menuMusic() {
  mkdisc::PcmMusic music;
  const int rate = 44100, frames = 2 * rate, noteFrames = rate / 4;
  const double attack = 0.005 * rate, release = 0.010 * rate;
  static const double kNotes[8] = {220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 293.66};
  music.samples.resize(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const int step = i / noteFrames, at = i % noteFrames;
    const double t = static_cast<double>(at) / noteFrames;
    const double note = kNotes[step % 8];
    const double envelope = std::min(1.0, at / attack) * std::min(1.0, (noteFrames - at) / release) * (1 - t);
    const double lead = 0.25 * envelope * std::sin(2 * M_PI * note * i / rate);
    const double bass = 0.15 * std::sin(2 * M_PI * 110.0 * i / rate);
    music.samples[2 * static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(32767 * (lead + bass)));
    music.samples[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(std::lround(32767 * (0.8 * lead + bass)));
  }
  return mkdisc::writePcmMusic(music);
}

void writePng(const fs::path& path, int width, int height, uint32_t (*pixel)(int x, int y)) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("cannot encode " + path.string());
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      row[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(c >> 16);
      row[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(c >> 8);
      row[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

uint32_t iconPixel(int x, int y) {
  const bool stripe = ((x + y) / 8) % 2 == 0;
  return stripe ? 0x304878u : 0xD0A040u;
}
uint32_t picturePixel(int x, int y) {
  return static_cast<uint32_t>((x * 255 / 479) << 16 | (y * 255 / 271) << 8 | 0x40);
}

}  // namespace

// The arcade game's text font, "fix.pvm": eight 128 x 128 pages of 16 x 16
// tiles of 8 x 8 texels. Page 0 holds the characters at their codes (the
// text layer's tiles 0x300 + code), page 7 the same for the coloured text,
// page 1 a solid tile at (12, 13) for the layer's black cells. Page 2 holds
// the plain characters again (bank 0); pages 3 and 4 the large ones (banks 8
// and 9: character c a 2 x 2 block at column 2 (c & 7), row 2 ((c >> 4) & 7)
// of page 3 + ((c >> 3) & 1), the glyph at twice its size), with the places
// 10 and 11 at codes 0x0A and 0x0B; page 5 the tall ones (bank 10: c two
// tiles, at column c & 15, rows 2 ((c >> 4) & 7) and the next, the glyph at
// twice its height); page 6 (bank 12) the places 11 to 20 as 2 x 2 blocks
// where the two-byte codes 0x874B-0x8754 take them. The font has no kanji.

namespace {

// Tiles (of bank 12) of the two-byte codes 0x874B-0x8754, as the disc's
// kanji table gives them.
constexpr int kPlaceTiles[10] = {0x80, 0x82, 0x84, 0x86, 0x88, 0x8A, 0x8C, 0x8E, 0xA0, 0xA2};

// The glyph's lit pixels at (x + sx * col, y + sy * row), each sx x sy texels.
template <class Texel>
void drawGlyph(const demodisc::Glyph& g, int x, int y, int sx, int sy, Texel texel) {
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 5; ++col)
      if (g.rows[row] & (0x10 >> col))
        for (int dy = 0; dy < sy; ++dy)
          for (int dx = 0; dx < sx; ++dx) texel(x + sx * col + dx, y + sy * row + dy);
}

// A two-digit number in a 16 x 16 block at (x, y): the digits side by side
// at twice their height.
template <class Texel>
void drawNumber(int n, int x, int y, Texel texel) {
  drawGlyph(*demodisc::findGlyph(static_cast<char>('0' + n / 10)), x + 2, y + 1, 1, 2, texel);
  drawGlyph(*demodisc::findGlyph(static_cast<char>('0' + n % 10)), x + 9, y + 1, 1, 2, texel);
}

}  // namespace

// A page as its 256 x 256 VQ source: every texel of the 128 x 128 picture is
// a 2 x 2 block. The further pages' characters stand on an opaque black
// ground, so the result screens' rows keep the black of their windows; the
// large and tall spaces too, which blank the leading zeros there.
std::vector<uint32_t> fixPage(int page) {
  constexpr int kSide = 256;
  constexpr uint32_t kLit = 0xFFFFFFFFu, kGround = 0xFF000000u;
  std::vector<uint32_t> colors(static_cast<size_t>(kSide) * kSide, 0x00000000u);
  uint32_t color = kLit;
  auto texel = [&](int x, int y) {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) colors[static_cast<size_t>(2 * y + dy) * kSide + 2 * x + dx] = color;
  };
  auto ground = [&](int x, int y, int w, int h) {
    color = kGround;
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx) texel(x + dx, y + dy);
    color = kLit;
  };
  // The font's characters and the space.
  std::vector<demodisc::Glyph> glyphs(std::begin(demodisc::kGlyphs), std::end(demodisc::kGlyphs));
  glyphs.push_back(demodisc::Glyph{' ', {}});
  if (page == 0 || page == 7) {
    for (const demodisc::Glyph& g : demodisc::kGlyphs)
      drawGlyph(g, (g.code & 15) * 8 + 1, ((g.code >> 4) & 15) * 8, 1, 1, texel);
  } else if (page == 1) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) texel(12 * 8 + x, 13 * 8 + y);
  } else if (page == 2) {
    // Its space stays clear: the credit captions blink over the title.
    for (const demodisc::Glyph& g : demodisc::kGlyphs) {
      const int x = (g.code & 15) * 8, y = ((g.code >> 4) & 15) * 8;
      ground(x, y, 8, 8);
      drawGlyph(g, x + 1, y, 1, 1, texel);
    }
  } else if (page == 3 || page == 4) {
    auto blockX = [](int c) { return 16 * (c & 7); };
    auto blockY = [](int c) { return 16 * ((c >> 4) & 7); };
    for (const demodisc::Glyph& g : glyphs)
      if (3 + ((g.code >> 3) & 1) == page) {
        ground(blockX(g.code), blockY(g.code), 16, 16);
        drawGlyph(g, blockX(g.code) + 3, blockY(g.code) + 1, 2, 2, texel);
      }
    if (page == 4)
      for (int c : {0x0A, 0x0B}) {
        ground(blockX(c), blockY(c), 16, 16);
        drawNumber(c, blockX(c), blockY(c), texel);
      }
  } else if (page == 5) {
    for (const demodisc::Glyph& g : glyphs) {
      const int x = (g.code & 15) * 8, y = 16 * ((g.code >> 4) & 7);
      ground(x, y, 8, 16);
      drawGlyph(g, x + 1, y + 1, 1, 2, texel);
    }
  } else if (page == 6) {
    for (int k = 0; k < 10; ++k) {
      const int x = (kPlaceTiles[k] & 15) * 8, y = (kPlaceTiles[k] >> 4) * 8;
      ground(x, y, 16, 16);
      drawNumber(11 + k, x, y, texel);
    }
  }
  return colors;
}

std::vector<uint8_t> fixPvm() {
  std::vector<mkdisc::PvmTexture> pages;
  for (int page = 0; page < 8; ++page)
    pages.push_back(mkdisc::PvmTexture{"fix" + std::to_string(page), mkdisc::vqTexture(fixPage(page), 256, 256, 0)});
  return mkdisc::writePvm(pages);
}

namespace {

// The text of a file, and back.
std::string load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The body of table `name` of a program-data text (its rows up to the next
// table) replaced by `rows`, or `rows` put before it.
std::string withTable(const std::string& text, const std::string& name, const std::string& rows, bool first) {
  const std::string heading = "[" + name + "]\n";
  const size_t at = text.find(heading);
  if (at == std::string::npos) throw std::runtime_error("the program data has no table " + name);
  const size_t body = at + heading.size();
  if (first) return text.substr(0, body) + rows + text.substr(body);
  size_t end = body;
  while (end < text.size() && text[end] != '[') {
    const size_t next = text.find('\n', end);
    end = next == std::string::npos ? text.size() : next + 1;
  }
  // The comment lines before the next table stay with it.
  size_t keep = end;
  while (keep > body) {
    const size_t line = text.rfind('\n', keep - 2);
    const size_t from = line == std::string::npos || line < body ? body : line + 1;
    if (from >= keep || (text[from] != '#' && text[from] != '\n')) break;
    keep = from;
  }
  return text.substr(0, body) + rows + text.substr(keep);
}

// The description with the yards' and the aliens' area's page files beside
// the arena's.
std::string withYards(const std::string& description) {
  const std::string arena = "  file KZ6_0102.afs < content/game/KZ6_0102.afs\n";
  const size_t at = description.find(arena);
  if (at == std::string::npos) throw std::runtime_error("the description has no arena page file");
  std::string files;
  for (const std::string yard :
       {demodisc::kYardPageFile, demodisc::kLastYardPageFile, demodisc::kLaterYardPageFile, demodisc::kAlienPageFile,
        demodisc::kSecondYardPageFile, demodisc::kWalkerYardPageFile, demodisc::kMinersYardPageFile})
    files += "  file " + yard + " < content/game/" + yard + "\n";
  return description.substr(0, at + arena.size()) + files + description.substr(at + arena.size());
}

}  // namespace

int main(int argc, char** argv) {
  const bool base = argc >= 3 && std::string(argv[1]) == "--base";
  const int args = argc - (base ? 2 : 1);
  if (args < 1 || args > 3 || (!base && args != 3)) {
    std::fprintf(stderr,
                 "usage: demodisc_content [--base] OUTDIR [PROGDATA DESCRIPTION] (the mission completes both)\n");
    return 2;
  }
  demodisc::edition() = base ? demodisc::Edition::kBase : demodisc::Edition::kMission;
  try {
    const fs::path out = argv[base ? 2 : 1];
    save(out / "art/Mule_UI_01.tex", menuSheetA());
    save(out / "art/Mule_UI_02.tex", menuSheetB());
    save(out / "art/white.tex", solidTex(64, abgr(255, 255, 255)));
    save(out / "art/_swatch_gray_000.tex", solidTex(64, abgr(128, 128, 128)));
    save(out / "art/eng_tvlo_mule_main_load_screen.tex", loadScreen());

    struct Sound {
      const char* name;
      double f0, f1, seconds, volume;
    };
    static const Sound kSounds[] = {
        {"UI_accept", 660, 990, 0.12, 0.5},
        {"UI_back", 660, 330, 0.12, 0.5},
        {"UI_nav_up", 880, 990, 0.05, 0.4},
        {"UI_nav_down", 880, 780, 0.05, 0.4},
        {"UI_option_nav", 720, 720, 0.05, 0.4},
        {"UI_slider_increase", 500, 600, 0.04, 0.4},
        {"UI_slider_decrease", 600, 500, 0.04, 0.4},
        {"UI_unpause", 440, 880, 0.15, 0.5},
        {"UI_tank_1", 60, 70, 0.8, 0.3},
        {"UI_helicopter_1", 90, 110, 0.8, 0.3},
        {"HELIN2_SHORT", 120, 140, 0.3, 0.3},
    };
    mkdisc::SampleList list;
    list.hasLimiters = true;
    list.limiters.push_back({});
    for (const Sound& s : kSounds) {
      mkdisc::WavSound wav = tone(s.f0, s.f1, s.seconds, s.volume);
      save(out / "sound" / (std::string(s.name) + ".wav"), mkdisc::writeWav(wav));
      list.records.push_back(mkdisc::sampleRecordFor(s.name, wav));
    }
    // The arcade front end's samples and music.
    for (const demodisc::FrontSample& s : demodisc::frontEndSamples()) {
      save(out / "sound" / (s.name + ".wav"), mkdisc::writeWav(s.sound));
      list.records.push_back(mkdisc::sampleRecordFor(s.name, s.sound));
    }
    for (const demodisc::FrontTrack& t : demodisc::frontEndMusic()) save(out / "at3kz6" / t.file, t.bytes);
    // The test stage: its sounds join the list, its music and event tables
    // are files of their volumes.
    const demodisc::DemoStage stage = demodisc::makeDemoStage();
    for (const auto& [name, wav] : stage.sounds) {
      save(out / "sound" / (name + ".wav"), mkdisc::writeWav(wav));
      list.records.push_back(mkdisc::sampleRecordFor(name, wav));
    }
    save(out / "at3kz6/02_stg1_1_22k.at3", stage.stageMusic);
    save(out / "at3kz6/03_stg1_2_22k.at3", stage.arenaMusic);
    save(out / "game/KZ6_0102.afs", stage.arenaPageFile);
    if (demodisc::mission()) {
      save(out / "game" / demodisc::kLastYardPageFile, stage.arenaPageFile);
      save(out / "game" / demodisc::kAlienPageFile, stage.arenaPageFile);
      save(out / "game" / demodisc::kSecondYardPageFile, stage.arenaPageFile);
      save(out / "game" / demodisc::kWalkerYardPageFile, stage.arenaPageFile);
      save(out / "game" / demodisc::kYardPageFile, stage.yardPageFile);
      save(out / "game" / demodisc::kLaterYardPageFile, stage.yardPageFile);
    }
    // The mission's music, and a sample for every other name of the sound
    // file table. The fixture base writes the files too (the description
    // names them) but keeps its sample list, so that its runs hear what they
    // heard before.
    for (const demodisc::FrontTrack& t : demodisc::missionMusic()) save(out / "at3kz6" / t.file, t.bytes);
    std::set<std::string> made;
    for (const mkdisc::SampleListRecord& r : list.records) made.insert(r.name);
    for (const demodisc::FrontSample& s : demodisc::tableSamples(made)) {
      save(out / "sound" / (s.name + ".wav"), mkdisc::writeWav(s.sound));
      if (demodisc::mission()) list.records.push_back(mkdisc::sampleRecordFor(s.name, s.sound));
    }
    for (const auto& [name, table] : stage.eventTables) save(out / "game" / name, table);
    save(out / "game/KZ6_0101.afs", stage.pageFile);
    if (demodisc::mission()) save(out / "game" / demodisc::kMinersYardPageFile, stage.pageFile);
    save(out / "game/KZ6_MAPANM.afs", stage.animFile);
    save(out / "game/KZ6_MAPWRI.afs", stage.writeFile);
    save(out / "stage.txt", stage.tables);
    save(out / "sound/samplelist.txt", mkdisc::writeSampleList(list));
    save(out / "sound/localized_samplelist.txt", mkdisc::writeSampleList(mkdisc::SampleList{}));
    save(out / "sound/music_samplelist.txt", mkdisc::writeSampleList(mkdisc::SampleList{}));

    save(out / "at3kz6/kz_ui_01.at3", menuMusic());

    mkdisc::UnlockableRow wallpaper;
    wallpaper.type = "wallpaper";
    wallpaper.name = "Dusk Over The Hills";
    wallpaper.cost = -1;
    wallpaper.fileName = "wall_dusk_%s.tif";
    wallpaper.previewTexture = "white.tif";
    mkdisc::UnlockableRow text = wallpaper;
    text.type = "text";
    text.name = "Field Notes";
    text.cost = 100;
    text.fileName = "notes_%s.txt";
    save(out / "unlockable.tbl", mkdisc::writeUnlockableTable({wallpaper, text}));

    // The arcade game's boot partitions (their files come with the stages,
    // layers and sounds that read them) and its text font.
    save(out / "game/KZ6_ADXALL.afs", mkdisc::writeAfs({}));
    // The object banks: their textures stream from the partition, their
    // compositions come in one pack, their tables join the program data.
    const demodisc::DemoBanks banks = demodisc::makeDemoBanks();
    save(out / "game/KZ6_PVRALL.afs", banks.texturePartition);
    save(out / "game/cmp_all.pak", banks.compositionPack);
    save(out / "game/kz6_fix_256x256.pvr", banks.panelTexture);
    save(out / "banks.txt", banks.tables);
    if (demodisc::mission()) {
      const fs::path progdata = argv[base ? 3 : 2];
      std::string text = withTable(load(progdata), "Hit_Def_Table", banks.hitDefRows, true);
      text = withTable(text, "Motion_Row_Table", banks.motionRows, false);
      text = withTable(text, "Player_Motion_Map", banks.motionMaps, false);
      // The attract demos' streams, from the mission's pad scripts.
      save(progdata, demodisc::withOpaqueNameRows(demodisc::withMissionDemos(text)));
      // Its run-time palettes go into the description's palette files.
      const fs::path description = argv[base ? 4 : 3];
      save(description,
           withYards(demodisc::withRuntimePalettes(load(description), demodisc::missionRuntimePalettes())));
    }
    save(out / "game/fix.pvm", fixPvm());
    // The front-end screens: their lists join the program data, their
    // texture sets are files of the data volume.
    const demodisc::DemoScreens screens = demodisc::makeDemoScreens();
    save(out / "screens.txt", screens.tables);
    for (int set = 0; set < 4; ++set) save(out / "game" / Menu_tex_file(set), screens.setFiles[set]);

    writePng(out / "forsave/icon.png", 144, 80, iconPixel);
    writePng(out / "forsave/pic1.png", 480, 272, picturePixel);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "demodisc_content: %s\n", error.what());
    return 1;
  }
  return 0;
}
