// Command lists drawn into the 480x272 screen and compared with golden PNGs.
#include <cmath>
#include <functional>

#include "ge_fixture.h"

namespace getest {
namespace {

// ---- textures ----

// The picture every direct-colour format encodes: red across, green down, a
// blue checker, opaque on the left half and an alpha ramp on the right.
uint32_t pattern(int x, int y, int size) {
  // Dividing by size - 1 makes the last texel reach the full value: at size 64, x = 0 gives 0, x =
  // 32 gives 129 and x = 63 gives 255. A size of 1 would divide by zero.
  uint32_t r = static_cast<uint32_t>(x * 255 / (size - 1)), g = static_cast<uint32_t>(y * 255 / (size - 1));
  // Cells are 8 texels wide whatever the size, and the top left one has the low blue of 40.
  uint32_t b = ((x / 8 + y / 8) & 1) ? 255 : 40;
  // The ramp runs down the rows, from 0 at the top to 255 at the bottom, so the right half fades
  // in over the height of the picture.
  uint32_t a = x < size / 2 ? 255 : static_cast<uint32_t>(y * 255 / (size - 1));
  return r | g << 8 | b << 16 | a << 24;
}

// Colours are 0xAABBGGRR words, so i = 0 is red, 1 green, 2 blue and 3 alpha.
uint32_t channel(uint32_t c, int i) { return (c >> (8 * i)) & 0xFF; }

// What bind() needs to select a texture. The addresses are arena addresses, and a palette of 0
// means the format has none.
struct Texture {
  uint32_t address = 0;
  uint32_t palette = 0;
  int format = 0;
  int paletteBlocks = 0;
};

// Encodes a square test picture in the given format and copies it, with its palette if it has one,
// into arena memory. Rows are packed without padding, which is why bind() can pass the width as
// the buffer width. The copies are separate arena allocations, so this may be called while a list
// is half written.
Texture makeTexture(int format, int size) {
  Texture t;
  t.format = format;
  std::vector<uint8_t> bytes;
  // Appends a 16-bit value low byte first, the order in which the texels and the block colours are
  // stored.
  auto put16 = [&](uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  switch (format) {
    case psm::k5650:
    case psm::k5551:
    case psm::k4444:
    case psm::k8888:
      // The direct formats share one loop and differ only in how a texel is packed. Narrowing
      // drops the low bits without rounding, so red 255 becomes 31 in five bits and red 7 becomes
      // 0.
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          uint32_t c = pattern(x, y, size);
          uint32_t r = channel(c, 0), g = channel(c, 1), b = channel(c, 2), a = channel(c, 3);
          if (format == psm::k5650) put16(r >> 3 | (g >> 2) << 5 | (b >> 3) << 11);
          // One bit of alpha is left, set from 128 up. At size 64 the ramp is 125 in row 31 and
          // 129 in row 32, so the right half is transparent above the middle and opaque below it.
          if (format == psm::k5551) put16(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15);
          if (format == psm::k4444) put16(r >> 4 | (g >> 4) << 4 | (b >> 4) << 8 | (a >> 4) << 12);
          if (format == psm::k8888)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(channel(c, i)));
        }
      break;
    case psm::kIndex4: {
      // Low nibble first: the left texel of each byte.
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; x += 2) {
          // Cells of 8x8 texels with one index each. Each row of cells starts three further on,
          // and the mask wraps the sum: the last cell of a 64 texture gets 7 + 7 * 3 = 28, which
          // wraps to 12.
          auto index = [&](int xx) { return static_cast<uint8_t>(((xx / 8) + (y / 8) * 3) & 15); };
          bytes.push_back(static_cast<uint8_t>(index(x) | index(x + 1) << 4));
        }
      std::vector<uint32_t> pal(16);
      // Red rises and green falls with the index, blue alternates between 0 and 255, and the last
      // four entries have alpha 96. Entry 15 is therefore red 240, green 15, blue 255, partly
      // transparent.
      for (uint32_t i = 0; i < 16; ++i)
        pal[i] = (i * 16) | (255 - i * 16) << 8 | ((i & 1) * 255) << 16 | (i < 12 ? 255u : 96u) << 24;
      t.palette = arenaCopy(pal.data(), pal.size() * 4);
      // A block holds eight 8888 entries: 16 entries take 2 blocks here, and the 256 of the 8-bit
      // palette take 32. Changing a palette's size or entry format means changing this count too.
      t.paletteBlocks = 2;
      break;
    }
    case psm::kIndex8: {
      // A slanted ramp through the palette that wraps past 255: the last texel of a 64 texture is
      // 252 + 126 = 378, stored as 122.
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) bytes.push_back(static_cast<uint8_t>((x * 4 + y * 2) & 255));
      std::vector<uint32_t> pal(256);
      // Blue steps by 7 and wraps, so neighbouring entries are easy to tell apart, and entries
      // from 200 up are about half transparent.
      for (uint32_t i = 0; i < 256; ++i)
        pal[i] = i | (255 - i) << 8 | ((i * 7) & 255) << 16 | (i < 200 ? 255u : 128u) << 24;
      t.palette = arenaCopy(pal.data(), pal.size() * 4);
      t.paletteBlocks = 32;
      break;
    }
    // Each 4x4 block becomes 16 bytes: 8 of alpha, the two 5650 colours, then 4 of two-bit codes.
    // The size has to be a multiple of 4, since the loops count whole blocks.
    case psm::kDxt3: {
      // c0 and c1 from two corners of each block, each texel the nearest of
      // the four colours the block can show.
      auto to5650 = [](uint32_t c) {
        return channel(c, 0) >> 3 | (channel(c, 1) >> 2) << 5 | (channel(c, 2) >> 3) << 11;
      };
      // Widens each field by repeating its top bits below it, so that full scale stays full scale:
      // 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. The top byte stays 0, as alpha is
      // stored apart from the colours.
      auto from5650 = [](uint32_t v) {
        uint32_t r = v & 31, g = (v >> 5) & 63, b = v >> 11;
        return (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16;
      };
      for (int by = 0; by < size / 4; ++by)
        for (int bx = 0; bx < size / 4; ++bx) {
          uint64_t alpha = 0;
          // The end colours are the block's top left and bottom right texels, not a best fit.
          // Their order carries no meaning here: the table below holds four colours whichever is
          // larger.
          uint32_t c0 = to5650(pattern(bx * 4, by * 4, size)), c1 = to5650(pattern(bx * 4 + 3, by * 4 + 3, size));
          // The table is built from the packed colours widened again, not from the original
          // texels, so the search compares against what a decoder can really show.
          uint32_t e[4] = {from5650(c0), from5650(c1), 0, 0};
          // The two colours between lie one and two thirds of the way from c0 to c1. They are
          // worked out per channel so that nothing carries into the next one; for ends of 255 and
          // 0 they are 170 and 85.
          for (int s = 0; s < 3; ++s) {
            e[2] |= ((2 * channel(e[0], s) + channel(e[1], s)) / 3) << (8 * s);
            e[3] |= ((channel(e[0], s) + 2 * channel(e[1], s)) / 3) << (8 * s);
          }
          uint32_t codes = 0;
          // Texels go row by row, texel 0 in the lowest bits. Texel 5 is column 1 of row 1: its
          // alpha takes bits 20 to 23 and its code bits 10 and 11.
          for (int i = 0; i < 16; ++i) {
            uint32_t c = pattern(bx * 4 + i % 4, by * 4 + i / 4, size);
            // Alpha is stored directly, four bits per texel, and takes no part in the search for
            // the nearest colour.
            alpha |= static_cast<uint64_t>(channel(c, 3) >> 4) << (4 * i);
            // The start value is above the largest possible distance, 3 * 255 * 255 = 195075, so
            // the first candidate is always taken.
            int best = 0, bestD = 1 << 30;
            for (int k = 0; k < 4; ++k) {
              int d = 0;
              for (int s = 0; s < 3; ++s) {
                int diff = static_cast<int>(channel(c, s)) - static_cast<int>(channel(e[k], s));
                d += diff * diff;
              }
              // Strictly less, so a tie keeps the lower code. In a block whose two end colours are
              // equal all four entries match, and each texel gets code 0.
              if (d < bestD) bestD = d, best = k;
            }
            codes |= static_cast<uint32_t>(best) << (2 * i);
          }
          // Alpha, colours and codes are written low byte first, in this order; moving one of
          // these groups would shift the fields that a decoder reads from the block.
          for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(alpha >> (8 * i)));
          put16(c0);
          put16(c1);
          for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(codes >> (8 * i)));
        }
      break;
    }
  }
  t.address = arenaCopy(bytes.data(), bytes.size());
  return t;
}

// Selects a texture made by makeTexture() with a size of 1 << log2size. A palette is loaded only
// if the texture has one, so for the direct formats the last loaded palette stays as it was. Only
// level 0 is set, because texture() is left at its default last level of 0.
void bind(List& l, const Texture& t, int log2size) {
  if (t.palette) l.palette(t.palette, psm::k8888, t.paletteBlocks);
  l.texture(t.format, t.address, log2size, log2size, 1 << log2size);
}

// ---- drawing helpers ----

void colorSprite(List& l, uint32_t color, int x0, int y0, int x1, int y1) {
  // Two opposite corners in screen pixels, at depth 0. The vertices carry no texture coordinates,
  // so callers draw these with texturing off.
  std::vector<ClearVertex> v = {{color, static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), 0, 0},
                                {color, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), 0, 0}};
  l.draw(prim::kSprites, kClearType, v);
}

// Stretches the texel rectangle from (u0, v0) to (u1, v1) over a screen rectangle, at depth 0. The
// scale follows from the two sizes, and swapping u0 and u1 mirrors the picture. The vertices have
// no colour of their own, so the material colour and alpha stand in for it.
void texSprite(List& l, int u0, int v0, int u1, int v1, int x0, int y0, int x1, int y1) {
  // Screen positions are signed and texel coordinates unsigned, matching the fields of
  // SpriteVertex.
  auto s = [](int v) { return static_cast<int16_t>(v); };
  auto t = [](int v) { return static_cast<uint16_t>(v); };
  std::vector<SpriteVertex> v = {{t(u0), t(v0), s(x0), s(y0), 0}, {t(u1), t(v1), s(x1), s(y1), 0}};
  l.draw(prim::kSprites, kSpriteType, v);
}

// Coloured bars under the sprites, so that alpha shows.
void backdrop(List& l) {
  // Both states stay off after the bars, so a case has to turn texturing and blending on again
  // after calling this, not before.
  l.add(cmd::kTextureEnable, 0);
  l.add(cmd::kBlendEnable, 0);
  const uint32_t colors[4] = {0xFF2020C0, 0xFF20C020, 0xFFC02020, 0xFFE0E0E0};
  // Bars 20 pixels high with gaps of 20, the first at y = 8 and the last ending at y = 148. The
  // cleared background shows in the gaps and in the rest of the screen below.
  for (int i = 0; i < 4; ++i) colorSprite(l, colors[i], 0, 8 + 40 * i, 480, 28 + 40 * i);
}

// One layout for all the texture formats, so that their golden pictures can be compared with each
// other. It draws the same 64x64 texture at several scales with both filters, blended over the
// bars.
void spriteFormat(List& l, int format) {
  backdrop(l);
  Texture t = makeTexture(format, 64);
  // White with full alpha: modulating by it leaves the texels as they are, and the picture shows
  // the decoded texture alone.
  l.add(cmd::kMaterialAmbient, 0xFFFFFF);
  l.add(cmd::kMaterialAlpha, 0xFF);
  l.add(cmd::kTextureEnable, 1);
  l.add(cmd::kTextureFunction, tfx::kModulate | 1 << 8);
  l.add(cmd::kBlendEnable, 1);
  // The source factor sits in the low four bits and the destination factor in the next four, which
  // gives texel * alpha + bar * (1 - alpha).
  l.add(cmd::kBlendMode, blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4);
  bind(l, t, 6);
  l.add(cmd::kTextureFilter, 0);
  texSprite(l, 0, 0, 64, 64, 16, 16, 80, 80);    // 1:1
  texSprite(l, 0, 0, 64, 64, 96, 16, 224, 144);  // 2x nearest
  l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
  texSprite(l, 0, 0, 64, 64, 240, 16, 368, 144);  // 2x linear
  // u runs from 64 down to 0 while x grows, which flips the picture left to right.
  texSprite(l, 64, 0, 0, 64, 384, 16, 448, 80);   // mirrored, 1:1 linear
  texSprite(l, 0, 0, 64, 64, 384, 96, 416, 128);  // halved
  // Uneven scales: 448 / 64 = 7 across, but only 104 / 64 = 1.625 down.
  texSprite(l, 0, 0, 64, 64, 16, 160, 464, 264);  // stretched
}

// ---- 3D helpers ----

// Row-vector perspective looking down +z (w = z), as the 16 words.
void perspective(float fovy, float aspect, float n, float f, float out[16]) {
  // For the 45 degrees that setup3D() passes, ys = 1 / tan(22.5 degrees) = 2.414, and the x scale
  // is that divided by the aspect, 1.368.
  float ys = 1.0f / std::tan(fovy / 2);
  std::fill(out, out + 16, 0.0f);
  out[0] = ys / aspect;
  out[5] = ys;
  // With out[14] this maps depth n to -1 and f to 1 after the division by w. For n = 1 and f = 100
  // the two terms are 1.0202 and -2.0202: z = 1 gives -1 / 1, and z = 100 gives 100 / 100.
  out[10] = (f + n) / (f - n);
  // Copies z into w, which makes distant things smaller. A point behind the eye gets a negative w
  // and has to be clipped before the division.
  out[11] = 1;
  out[14] = -2 * f * n / (f - n);
}

// 12 words of rotation about y, then x, then a translation.
void rotation(float yaw, float pitch, float tx, float ty, float tz, float out[12]) {
  // The angles are in radians. With both at 0 the nine rotation words are those of kIdentity12.
  float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // Images of the unit axes.
  float ex[3] = {cy, sy * sp, -sy * cp};
  float ey[3] = {0, cp, sp};
  float ez[3] = {sy, -cy * sp, cy * cp};
  // The image of each axis takes three consecutive words, with the translation last, so a point p
  // lands at p.x * ex + p.y * ey + p.z * ez + t. The projector matrix in the texture_projection
  // case has the same layout.
  for (int i = 0; i < 3; ++i) {
    out[i] = ex[i];
    out[3 + i] = ey[i];
    out[6 + i] = ez[i];
  }
  out[9] = tx, out[10] = ty, out[11] = tz;
}

// Three words for each axis, then the translation. The 3D cases use it for the view, which puts
// the eye at the origin looking along +z.
const float kIdentity12[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Camera, viewport and depth test shared by the 3D cases. It sets no world matrix, so each case
// writes its own, and it leaves the depth test on.
void setup3D(List& l) {
  float p[16];
  perspective(0.7853982f, 480.0f / 272.0f, 1.0f, 100.0f, p);
  l.projection(p);
  l.matrix12(cmd::kViewMatrixNumber, kIdentity12);
  // Half of 480 and half of 272. The y scale is negative because y points up in the scene and down
  // on the screen.
  l.addFloat(cmd::kViewportScaleX, 240);
  l.addFloat(cmd::kViewportScaleY, -136);
  l.addFloat(cmd::kViewportCenterX, 2048);
  l.addFloat(cmd::kViewportCenterY, 2048);
  l.add(cmd::kScreenOffsetX, 1808);
  l.add(cmd::kScreenOffsetY, 1912);
  // Turns depth round: the near plane's -1 becomes 32768 + 32767 = 65535, and values fall towards
  // 0 with distance. Nearer is therefore larger, which is why the test below is greater-or-equal
  // and the cases clear depth to 0.
  l.addFloat(cmd::kViewportScaleZ, -32768);
  l.addFloat(cmd::kViewportCenterZ, 32767);
  l.add(cmd::kDepthRangeMin, 0);
  l.add(cmd::kDepthRangeMax, 65535);
  l.add(cmd::kDepthFunction, test::kGreaterEqual);
  l.add(cmd::kDepthTestEnable, 1);
}

// The field order has to follow the order in which kLitType's parts are read: colour, normal,
// position. Both the cube and the cull case use it.
struct LitVertex {  // 8888 colour, float normal, float position
  uint32_t color;
  float nx, ny, nz;
  float x, y, z;
};
constexpr uint32_t kLitType = vtype::kColor8888 | vtype::kNormalFloat | vtype::kPositionFloat;

// Has neither colour nor normal, so the floor and wall are shaded by the material and the texture
// only.
struct TexVertex {  // float texture, float position
  float u, v;
  float x, y, z;
};
constexpr uint32_t kTexType = vtype::kTextureFloat | vtype::kPositionFloat;

// A cube from -1 to 1 as 36 vertices: three axes, two signs, two triangles a face. All four
// corners of a face share its normal, so lighting is even over each face.
void cube(List& l) {
  std::vector<LitVertex> v;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      float n[3] = {0, 0, 0};
      n[axis] = static_cast<float>(sign);
      // The two axes that span the face, taken in cyclic order: for axis 1 they are 2 and 0.
      int a = (axis + 1) % 3, b = (axis + 2) % 3;
      // The corners run the same way round for both signs, so seen from outside, opposite faces
      // have opposite windings. Hiding the far faces is therefore left to the depth test; culling
      // by direction would drop visible ones.
      float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      LitVertex q[4];
      for (int k = 0; k < 4; ++k) {
        float p[3];
        p[axis] = static_cast<float>(sign);
        p[a] = corners[k][0];
        p[b] = corners[k][1];
        q[k] = {0xFFFFFFFF, n[0], n[1], n[2], p[0], p[1], p[2]};
      }
      // Splits the face along the diagonal from corner 0 to corner 2.
      for (int k : {0, 1, 2, 0, 2, 3}) v.push_back(q[k]);
    }
  l.draw(prim::kTriangles, kLitType, v);
}

// A 64x64 checker with three smaller levels in other tints, one block.
uint32_t mipmaps(int log2size, int levels, std::vector<uint32_t>& offsets) {
  // One tint for each level, which limits levels to 4. The tint shows in the picture which level
  // was sampled.
  const uint32_t tints[4] = {0xFFFFFFFF, 0xFF4040FF, 0xFF40FF40, 0xFFFF4040};
  std::vector<uint32_t> texels;
  for (int k = 0; k < levels; ++k) {
    int size = 1 << (log2size - k);
    // Byte offset of the level within the block. Offsets are appended, so the caller passes an
    // empty vector and can then index it by level. For a 64x64 base they are 0, 16384, 20480 and
    // 21504.
    offsets.push_back(static_cast<uint32_t>(texels.size() * 4));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Each level keeps eight cells a side, so the checkers line up between levels: cells of 8,
        // 4, 2 and 1 texels for sizes 64 to 8. The lower bound of 1 prevents a division by zero in
        // levels narrower than 8.
        int cell = std::max(1, size / 8);
        texels.push_back(((x / cell + y / cell) & 1) ? tints[k] : 0xFF202020);
      }
  }
  return arenaCopy(texels.data(), texels.size() * 4);
}

// A level rectangle 40 units wide from z0 to z1, as two triangles sharing a diagonal. u follows x
// and v follows z, and repeat is how many times the texture fits each way.
void floorQuad(List& l, float y, float z0, float z1, float repeat) {
  std::vector<TexVertex> v = {{0, 0, -20, y, z0}, {repeat, 0, 20, y, z0},      {repeat, repeat, 20, y, z1},
                              {0, 0, -20, y, z0}, {repeat, repeat, 20, y, z1}, {0, repeat, -20, y, z1}};
  l.draw(prim::kTriangles, kTexType, v);
}

// ---- the cases ----

struct Case {
  // Names the golden picture and, through the suite's name function, the test itself. It has to be
  // unique and hold only letters, digits and underscores, as GoogleTest requires of parameter
  // names.
  const char* name;
  // Adds the case's commands to a list that already selects and clears the screen. The finished
  // picture has to end up in kFrame0, which is the frame compared.
  std::function<void(List&)> build;
};

const uint32_t kBackground = 0x00404040;

// Only collects the builders. GoogleTest expands this list before a fixture's SetUp() has prepared
// the arena, so everything that allocates, makeTexture() included, has to stay inside the lambdas.
// The shared helpers are captured by value because they are locals and the builders outlive this
// function.
std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"clear", [](List& l) {
                 clear(l, 0x00996633);
                 // A clear covers only the scissor rectangle.
                 l.add(cmd::kScissorStart, 100 | 50 << 10);
                 // The end corner is inclusive and packed as x | y << 10, so this rectangle is
                 // 200x100 pixels.
                 l.add(cmd::kScissorEnd, 299 | 149 << 10);
                 clear(l, 0x0033CCFF);
               }});
  auto triangle = [](List& l, bool smooth) {
    l.add(cmd::kShadeModel, smooth ? 1 : 0);
    // Through vertices, given directly in screen pixels. The two triangles meet along the edge
    // from (440, 60) to (200, 250), where a gap or a doubled pixel would show.
    std::vector<ThroughColorVertex> v = {{0xFF0000FF, 40, 20, 0},
                                         {0xFF00FF00, 440, 60, 0},
                                         {0xFFFF0000, 200, 250, 0},
                                         // A second one sharing an edge, in the other winding.
                                         {0xFFFFFFFF, 440, 60, 0},
                                         {0xFF00FFFF, 460, 240, 0},
                                         {0xFFFF0000, 200, 250, 0}};
    l.draw(prim::kTriangles, kThroughColorType, v);
  };
  c.push_back({"triangle_flat", [=](List& l) { triangle(l, false); }});
  c.push_back({"triangle_gouraud", [=](List& l) { triangle(l, true); }});
  c.push_back({"sprite_5650", [](List& l) { spriteFormat(l, psm::k5650); }});
  c.push_back({"sprite_5551", [](List& l) { spriteFormat(l, psm::k5551); }});
  c.push_back({"sprite_4444", [](List& l) { spriteFormat(l, psm::k4444); }});
  c.push_back({"sprite_8888", [](List& l) { spriteFormat(l, psm::k8888); }});
  c.push_back({"sprite_clut4", [](List& l) { spriteFormat(l, psm::kIndex4); }});
  c.push_back({"sprite_clut8", [](List& l) { spriteFormat(l, psm::kIndex8); }});
  c.push_back({"sprite_dxt3", [](List& l) { spriteFormat(l, psm::kDxt3); }});
  c.push_back({"alpha_test", [](List& l) {
                 backdrop(l);
                 Texture t = makeTexture(psm::k8888, 64);
                 l.add(cmd::kTextureEnable, 1);
                 bind(l, t, 6);
                 l.add(cmd::kAlphaTestEnable, 1);
                 // Each word is the comparison, the reference and a mask applied before comparing.
                 // In the last one the mask 0xF0 drops the low bits: alpha 0x0C becomes 0, equals
                 // the reference and is rejected, while 0x10 passes.
                 const uint32_t tests[4] = {test::kGreater | 0x80 << 8 | 0xFF << 16,
                                            test::kLess | 0x40 << 8 | 0xFF << 16, test::kEqual | 0xFF << 8 | 0xFF << 16,
                                            test::kNotEqual | 0x00 << 8 | 0xF0 << 16};
                 for (int i = 0; i < 4; ++i) {
                   l.add(cmd::kAlphaTest, tests[i]);
                   texSprite(l, 0, 0, 64, 64, 16 + 112 * i, 40, 112 + 112 * i, 136);
                 }
               }});
  c.push_back({"blend", [](List& l) {
                 // Bars of colour, then a half-transparent orange cell per mode.
                 for (int i = 0; i < 8; ++i)
                   colorSprite(l, 0xFF000000 | (i & 1 ? 0xFF : 0) | (i & 2 ? 0xFF00 : 0) | (i & 4 ? 0xFF0000 : 0), 0,
                               34 * i, 480, 34 * i + 34);
                 // The factors and operation of one cell. fixA and fixB matter only where the
                 // source or destination factor is kFixed: with both at 0xFFFFFF the cell is a
                 // plain addition, and a fixed 0 beside kOtherColor multiplies the bar by the
                 // cell's colour.
                 struct Mode {
                   int src, dst, op;
                   uint32_t fixA, fixB;
                 };
                 const Mode modes[] = {
                     {blend::kSrcAlpha, blend::kOneMinusSrcAlpha, blend::kAdd, 0, 0},
                     {blend::kFixed, blend::kFixed, blend::kAdd, 0xFFFFFF, 0xFFFFFF},
                     {blend::kFixed, blend::kOtherColor, blend::kAdd, 0, 0},
                     {blend::kSrcAlpha, blend::kOneMinusOtherColor, blend::kAdd, 0, 0},
                     {blend::kSrcAlpha, blend::kFixed, blend::kReverseSubtract, 0, 0xFFFFFF},
                     {blend::kFixed, blend::kFixed, blend::kSubtract, 0xFFFFFF, 0x808080},
                     {blend::kSrcAlpha, blend::kOneMinusSrcAlpha, blend::kMin, 0, 0},
                     {blend::kSrcAlpha, blend::kOneMinusSrcAlpha, blend::kMax, 0, 0},
                     {blend::kSrcAlpha, blend::kOneMinusSrcAlpha, blend::kAbs, 0, 0},
                     {blend::kDoubleSrcAlpha, blend::kDoubleOneMinusSrcAlpha, blend::kAdd, 0, 0},
                     {blend::kOneMinusDstAlpha, blend::kDstAlpha, blend::kAdd, 0, 0},
                     {blend::kOtherColor, blend::kFixed, blend::kAdd, 0, 0x404040},
                 };
                 l.add(cmd::kBlendEnable, 1);
                 // The bound has to match the number of entries in modes. The cells form four
                 // columns and three rows, and each is 78 high over bars of 34, so every cell
                 // covers at least three bar colours.
                 for (int i = 0; i < 12; ++i) {
                   const Mode& m = modes[i];
                   l.add(cmd::kBlendMode, static_cast<uint32_t>(m.src | m.dst << 4 | m.op << 8));
                   l.add(cmd::kBlendFixedA, m.fixA);
                   l.add(cmd::kBlendFixedB, m.fixB);
                   int x = 10 + 118 * (i % 4), y = 10 + 88 * (i / 4);
                   colorSprite(l, 0x8000A0FF, x, y, x + 100, y + 78);
                 }
               }});
  c.push_back({"scissor", [](List& l) {
                 l.add(cmd::kScissorStart, 100 | 50 << 10);
                 l.add(cmd::kScissorEnd, 379 | 221 << 10);
                 // The corners lie far outside the screen on three sides, so the scissor rectangle
                 // has to cut the triangle on its own.
                 std::vector<ThroughColorVertex> v = {
                     {0xFF0000FF, -100, -100, 0}, {0xFF00FF00, 900, 0, 0}, {0xFFFF0000, 200, 700, 0}};
                 l.draw(prim::kTriangles, kThroughColorType, v);
                 // The drawing area cuts as well.
                 l.add(cmd::kRegionEnd, 299 | 271 << 10);
                 // Reaches past both limits: the scissor cuts it on the left at x = 100, the
                 // drawing area on the right after x = 299.
                 colorSprite(l, 0xFFFFFFFF, 50, 120, 450, 150);
               }});
  // One scene for both depth functions; the places where depths are equal are where the two
  // pictures differ.
  auto depth = [](List& l, int func) {
    // Bits 0x500 clear depth together with colour. Depth 0 is the farthest value, since larger
    // wins.
    clear(l, kBackground, 0x500, 0);
    l.add(cmd::kDepthTestEnable, 1);
    l.add(cmd::kDepthFunction, static_cast<uint32_t>(func));
    std::vector<ThroughColorVertex> a = {
        {0xFF0000FF, 20, 20, 30000}, {0xFF0000FF, 220, 20, 30000}, {0xFF0000FF, 120, 250, 30000}};
    // The same triangle at the same depth in green. Greater-or-equal lets it replace the red one,
    // greater keeps the red.
    std::vector<ThroughColorVertex> b = {
        {0xFF00FF00, 20, 20, 30000}, {0xFF00FF00, 220, 20, 30000}, {0xFF00FF00, 120, 250, 30000}};
    l.draw(prim::kTriangles, kThroughColorType, a);  // coplanar pair
    l.draw(prim::kTriangles, kThroughColorType, b);
    std::vector<ThroughColorVertex> c = {
        {0xFFFF8000, 250, 40, 20000}, {0xFFFF8000, 460, 40, 20000}, {0xFFFF8000, 355, 240, 20000}};
    // Depth rises from 0 at x = 250 to 40000 at x = 460 and equals the other triangle's 20000
    // along x = 355, so this one shows to the right of that line and is hidden to the left of it
    // where they overlap.
    std::vector<ThroughColorVertex> d = {
        {0xFF00FFFF, 250, 140, 0}, {0xFF00FFFF, 460, 140, 40000}, {0xFF00FFFF, 355, 260, 20000}};
    l.draw(prim::kTriangles, kThroughColorType, c);  // crossing pair
    l.draw(prim::kTriangles, kThroughColorType, d);
    // With depth writes off the last one hides nothing.
    l.add(cmd::kDepthMask, 1);
    // Sprites have depth 0, the cleared value. They pass on bare background with greater-or-equal,
    // fail there with greater, and lose to the triangles' larger depths either way.
    colorSprite(l, 0xFFFFFFFF, 230, 100, 470, 110);
    l.add(cmd::kDepthMask, 0);
    colorSprite(l, 0xFF808080, 240, 104, 300, 130);
  };
  c.push_back({"depth_greater_equal", [=](List& l) { depth(l, test::kGreaterEqual); }});
  c.push_back({"depth_greater", [=](List& l) { depth(l, test::kGreater); }});
  c.push_back({"render_target", [](List& l) {
                 // Into the 8888 target: clear, a triangle, then the stencil clear.
                 l.add(cmd::kFrameBufferFormat, psm::k8888);
                 l.add(cmd::kFrameBuffer, kTarget0);
                 // Drawing area and scissor are both opened to 512x512 for the target and set back
                 // to the screen's size before the sprites; with either left at the screen's
                 // limits the target would be cut.
                 l.add(cmd::kRegionEnd, 511 | 511 << 10);
                 l.add(cmd::kScissorEnd, 511 | 511 << 10);
                 std::vector<ClearVertex> cv = {{0x00402000, 0, 0, 0, 0}, {0x00402000, 512, 512, 0, 0}};
                 l.add(cmd::kClearMode, 0x301);
                 l.draw(prim::kSprites, kClearType, cv);
                 l.add(cmd::kClearMode, 0);
                 std::vector<ThroughColorVertex> v = {
                     {0xFF0000FF, 20, 20, 0}, {0xFF00FF00, 490, 60, 0}, {0xFFFF0000, 200, 500, 0}};
                 l.draw(prim::kTriangles, kThroughColorType, v);
                 // Writes only the stencil, which an 8888 target keeps in its alpha byte, so the
                 // colours stay and alpha becomes 0x80. It covers the 272 rows that are sampled
                 // later.
                 std::vector<ClearVertex> sv = {{0x80000000, 0, 0, 0, 0}, {0x80000000, 512, 272, 0, 0}};
                 l.add(cmd::kClearMode, 0x201);
                 l.draw(prim::kSprites, kClearType, sv);
                 l.add(cmd::kClearMode, 0);
                 // Back to the screen, the target as a texture.
                 l.add(cmd::kFrameBufferFormat, psm::k5650);
                 l.add(cmd::kFrameBuffer, kFrame0);
                 l.add(cmd::kRegionEnd, 479 | 271 << 10);
                 l.add(cmd::kScissorEnd, 479 | 271 << 10);
                 backdrop(l);
                 l.add(cmd::kTextureEnable, 1);
                 // The frame buffer command takes an offset into video memory, but a texture needs
                 // the full address, hence the added base. The logarithm 9 gives 512 texels each
                 // way.
                 l.texture(psm::k8888, hh::mem::kVramBase + kTarget0, 9, 9, 512);
                 l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
                 l.add(cmd::kTextureFunction, tfx::kModulate);  // colour only: opaque
                 texSprite(l, 0, 0, 480, 272, 10, 10, 250, 146);
                 l.add(cmd::kTextureFunction, tfx::kModulate | 1 << 8);  // its 0x80 alpha blends
                 l.add(cmd::kBlendEnable, 1);
                 // Overlaps the lower right corner of the opaque copy, so blending shows over it
                 // as well as over the bars.
                 texSprite(l, 0, 0, 480, 272, 230, 120, 470, 256);
               }});
  auto dither = [](List& l, bool on) {
    const int matrix[16] = {-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2};
    for (int row = 0; row < 4; ++row) {
      uint32_t w = 0;
      // Packs four signed entries into four bits each, the first column lowest. Negative values
      // keep their two's complement bits: -4 is 0xC and -3 is 0xD, so row 0 becomes 0x1D0C.
      for (int col = 0; col < 4; ++col) w |= (static_cast<uint32_t>(matrix[row * 4 + col]) & 0xF) << (4 * col);
      l.add(static_cast<uint8_t>(cmd::kDitherRow0 + row), w);
    }
    l.add(cmd::kDitherEnable, on ? 1 : 0);
    // The vertex colours differ by only 32 in red, which is four steps of a 5-bit channel over 480
    // pixels.
    std::vector<ThroughColorVertex> v = {{0xFF000000, 0, 0, 0}, {0xFF302820, 480, 0, 0},   {0xFF302820, 480, 272, 0},
                                         {0xFF000000, 0, 0, 0}, {0xFF302820, 480, 272, 0}, {0xFF000000, 0, 272, 0}};
    l.draw(prim::kTriangles, kThroughColorType, v);
  };
  c.push_back({"dither_on", [=](List& l) { dither(l, true); }});
  c.push_back({"dither_off", [=](List& l) { dither(l, false); }});
  c.push_back({"lit_cube", [](List& l) {
                 clear(l, kBackground, 0x500, 0);
                 setup3D(l);
                 float w[12];
                 // Six units in front of the eye. The cube's corners are 1.73 from its centre, so
                 // all of it lies well between the near and far planes.
                 rotation(0.6f, 0.45f, 0, 0, 6, w);
                 l.matrix12(cmd::kWorldMatrixNumber, w);
                 l.add(cmd::kLightingEnable, 1);
                 l.add(cmd::kAmbientColor, 0x202020);
                 l.add(cmd::kAmbientAlpha, 0xFF);
                 l.add(cmd::kMaterialSources, 7);
                 const float dirs[3][3] = {{-1, 1, -1}, {1, 0, -0.3f}, {0, -1, 0}};
                 const uint32_t colors[3] = {0xC0C0C0, 0x0000C0, 0xC00000};
                 // Direction words are laid out three to a light and diffuse colours sit three
                 // commands apart, while type and enable have one command for each light.
                 for (int i = 0; i < 3; ++i) {
                   l.add(static_cast<uint8_t>(cmd::kLightType0 + i), 0);
                   for (int k = 0; k < 3; ++k)
                     l.addFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * i + k), dirs[i][k]);
                   l.add(static_cast<uint8_t>(cmd::kLightDiffuse0 + 3 * i), colors[i]);
                   l.add(static_cast<uint8_t>(cmd::kLightEnable0 + i), 1);
                 }
                 cube(l);
               }});
  c.push_back({"cull", [](List& l) {
                 setup3D(l);
                 l.matrix12(cmd::kWorldMatrixNumber, kIdentity12);
                 // setup3D() turned this on; with it off, culling alone decides which triangles
                 // appear.
                 l.add(cmd::kDepthTestEnable, 0);
                 l.add(cmd::kCullEnable, 1);
                 // Left pair with cull direction 0, right pair with 1; in each pair
                 // the first triangle runs clockwise on screen.
                 for (int side = 0; side < 2; ++side) {
                   l.add(cmd::kCullDirection, static_cast<uint32_t>(side));
                   float x = side ? 1.5f : -3.5f;
                   std::vector<LitVertex> v = {
                       {0xFF0000FF, 0, 0, 0, x, 1.5f, 5},  {0xFF0000FF, 0, 0, 0, x + 2, 1.5f, 5},
                       {0xFF0000FF, 0, 0, 0, x, 0.2f, 5},  {0xFF00FF00, 0, 0, 0, x, -0.2f, 5},
                       {0xFF00FF00, 0, 0, 0, x, -1.5f, 5}, {0xFF00FF00, 0, 0, 0, x + 2, -1.5f, 5}};
                   l.draw(prim::kTriangles, kLitType, v);
                 }
               }});
  c.push_back({"mipmap_floor", [](List& l) {
                 clear(l, kBackground, 0x500, 0);
                 setup3D(l);
                 l.matrix12(cmd::kWorldMatrixNumber, kIdentity12);
                 std::vector<uint32_t> offsets;
                 uint32_t tex = mipmaps(6, 4, offsets);
                 l.add(cmd::kTextureEnable, 1);
                 l.texture(psm::k8888, tex, 6, 6, 64, 3);
                 // texture() has set level 0 and the last level; the others need their own address
                 // and halved size: 32, 16 and 8 texels, each row packed.
                 for (int k = 1; k < 4; ++k) l.level(k, tex + offsets[static_cast<size_t>(k)], 6 - k, 6 - k, 64 >> k);
                 l.add(cmd::kTextureFilter, tfx::kLinearMipLinear | tfx::kLinear << 8);
                 l.add(cmd::kTextureLevelMode, tfx::kLevelAuto);
                 // Starts just beyond the near plane at 1, so nothing is clipped there, and runs
                 // far enough for the texture to shrink through its levels.
                 floorQuad(l, -1, 1.2f, 90, 24);
               }});
  c.push_back({"near_clip_and_wrap", [](List& l) {
                 clear(l, kBackground, 0x500, 0);
                 setup3D(l);
                 l.matrix12(cmd::kWorldMatrixNumber, kIdentity12);
                 Texture t = makeTexture(psm::k5650, 64);
                 l.add(cmd::kTextureEnable, 1);
                 bind(l, t, 6);
                 l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
                 // Repeat in u, clamp in v; the floor runs from behind the eye.
                 l.add(cmd::kTextureWrap, 1 << 8);
                 // v reaches 1 at z = -5 + 45 / 3 = 10. Beyond that the clamp repeats the last row
                 // of texels, while u still goes round three times across the width.
                 floorQuad(l, -1, -5, 40, 3);
               }});
  c.push_back({"texture_projection", [](List& l) {
                 clear(l, kBackground, 0x500, 0);
                 setup3D(l);
                 l.matrix12(cmd::kWorldMatrixNumber, kIdentity12);
                 Texture t = makeTexture(psm::k8888, 64);
                 l.add(cmd::kTextureEnable, 1);
                 bind(l, t, 6);
                 l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
                 l.add(cmd::kTextureWrap, 1 | 1 << 8);
                 // s = 0.5x + 0.5z, t = -0.5y + 0.5z, q = z: a projector at the eye.
                 const float projector[12] = {0.5f, 0, 0, 0, -0.5f, 0, 0.5f, 0.5f, 1, 0, 0, 0};
                 l.matrix12(cmd::kTexGenMatrixNumber, projector);
                 l.add(cmd::kTextureMapMode, 1);
                 floorQuad(l, -1, 1.2f, 40, 1);
                 // The coordinates are all 0 because the matrix makes them from the position. The
                 // wall leans back from z = 8 to z = 12, so q changes over it and the division
                 // matters.
                 std::vector<TexVertex> wall = {{0, 0, -3, -1, 8}, {0, 0, 3, -1, 8}, {0, 0, 3, 3, 12},
                                                {0, 0, -3, -1, 8}, {0, 0, 3, 3, 12}, {0, 0, -3, 3, 12}};
                 l.draw(prim::kTriangles, kTexType, wall);
               }});
  c.push_back({"texture_functions", [](List& l) {
                 backdrop(l);
                 Texture t = makeTexture(psm::k8888, 64);
                 l.add(cmd::kTextureEnable, 1);
                 l.add(cmd::kBlendEnable, 1);
                 l.add(cmd::kBlendMode, blend::kSrcAlpha | blend::kOneMinusSrcAlpha << 4);
                 bind(l, t, 6);
                 l.add(cmd::kTextureEnvColor, 0x00FF80);  // green-cyan
                 l.add(cmd::kMaterialAmbient, 0x2080FF);  // orange
                 l.add(cmd::kMaterialAlpha, 0xC0);
                 // Functions 0-4 with colour only, then with alpha, then doubled.
                 for (int i = 0; i < 12; ++i) {
                   // Cells 0 to 4 use colour only and 5 to 9 add alpha. Cells 10 and 11 add
                   // doubling, for functions 0 and 1 only. Cell 7 is 0x102 and cell 11 is 0x10101.
                   uint32_t f = static_cast<uint32_t>(i % 5) | (i >= 5 ? 1u << 8 : 0u) | (i >= 10 ? 1u << 16 : 0u);
                   l.add(cmd::kTextureFunction, f);
                   int x = 8 + 78 * (i % 6), y = 8 + 70 * (i / 6);
                   texSprite(l, 0, 0, 64, 64, x, y, x + 64, y + 64);
                 }
                 // Text as the font cache binds it: coverage in a 4-bit
                 // texture's alpha, drawn in the environment colour.
                 std::vector<uint8_t> glyphs(64 * 16 / 2);
                 for (int y = 0; y < 16; ++y)
                   for (int x = 0; x < 64; x += 2) {
                     // Solid 4x4 squares along diagonals with a ramp of partial coverage between
                     // them. Neighbouring texels can differ, so the order of the nibbles shows:
                     // texels 4 and 5 of row 0 pack into 0x54.
                     auto cover = [&](int xx) {
                       return static_cast<uint8_t>(((xx / 4 + y / 4) % 3 == 0) ? 15 : (xx + y) % 16);
                     };
                     glyphs[static_cast<size_t>(y * 32 + x / 2)] = static_cast<uint8_t>(cover(x) | cover(x + 1) << 4);
                   }
                 std::vector<uint32_t> coverage(16);
                 // White throughout, with alpha i * 17 spreading 0 to 15 evenly over 0 to 255.
                 for (uint32_t i = 0; i < 16; ++i) coverage[i] = 0xFFFFFF | (i * 17) << 24;
                 l.palette(arenaCopy(coverage.data(), 64), psm::k8888, 2);
                 l.texture(psm::kIndex4, arenaCopy(glyphs.data(), glyphs.size()), 6, 4, 64);
                 // With white texels the blend function gives the environment colour outright, and
                 // the texture's alpha carries the glyph shape into the blending still enabled
                 // from above.
                 l.add(cmd::kTextureFunction, tfx::kBlend | 1 << 8);
                 l.add(cmd::kTextureEnvColor, 0x40C0FF);
                 l.add(cmd::kMaterialAmbient, 0xFFFFFF);
                 l.add(cmd::kMaterialAlpha, 0xFF);
                 texSprite(l, 0, 0, 64, 16, 40, 160, 424, 256);
               }});
  return c;
}

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each case gets a fresh arena, a reset GE and zeroed video memory from GeTest before its list is
// built.
class Golden : public GeTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Golden, MatchesPicture) {
  List l;
  screen(l);
  clear(l, kBackground);
  // The target and the colour clear come first in the list, so a builder may override them. Cases
  // that rely on cleared depth do that themselves.
  GetParam().build(l);
  // run() appends the end command itself, so nothing may be added to the list afterwards.
  RunResult r = l.run();
  // Both checks come before the picture, so a list that stopped early or had something skipped is
  // reported as such and not only as a changed image.
  EXPECT_EQ(r.end, ListEnd::kEnd);
  EXPECT_EQ(hh::ge::stats().skipped, 0u);
  expectGolden(GetParam().name, picture());
}

// The same lists drawn by the reference and by the fast path on one to four
// bands leave the same bytes everywhere in video memory.
TEST_P(Golden, FastPathDrawsTheReferenceBytes) {
  List l;
  screen(l);
  clear(l, kBackground);
  GetParam().build(l);
  // Ended once by hand because the same list is run five times; List::run() would append another
  // end each time.
  l.end();
  auto* vram = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize));
  auto drawWith = [&](const RasterConfig& c) {
    // Clearing video memory and resetting the GE gives every run the same start. Otherwise pixels
    // or state left by the run before could hide a difference or cause one.
    std::fill(vram, vram + hh::mem::kVramSize, uint8_t{0});
    hh::ge::reset();
    hh::ge::configureRaster(c);
    hh::ge::run(l.address());
    // A copy, since the next run overwrites video memory. It takes in depth and off-screen targets
    // as well as the visible frame.
    return std::vector<uint8_t>(vram, vram + hh::mem::kVramSize);
  };
  std::vector<uint8_t> want = drawWith({true, 1});
  // The vectors are compared inside EXPECT_TRUE, so a failure prints the number of bands and not
  // the whole of video memory.
  for (int threads = 1; threads <= 4; ++threads) EXPECT_TRUE(drawWith({false, threads}) == want) << threads << " bands";
}

INSTANTIATE_TEST_SUITE_P(Lists, Golden, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace getest
