// The GE back end's primitives: triangle lists in 3D and in screen space,
// screen sprites and solid rectangles. Vertex and index data go into the
// scene list behind a jump, already in the GE's formats.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/psp/gebackendlist.h"

using namespace rendpsp;
namespace cmd_ = hh::ge::cmd;

namespace {

// The primitive word holds the vertex count in 16 bits: larger triangle lists
// are drawn in parts that share the vertex block.
constexpr int kMaxTrianglesPerPrimitive = 21845;
constexpr uint32_t kVertexType3D = 0x00119F;
constexpr uint32_t kVertexTypeScreen = 0x80119E;

// Copied byte for byte into the list, so field order and size must match the vertex type word sent
// with it.
struct Vertex3D {
  float u, v;
  uint32_t color;
  float x, y, z;
};
static_assert(sizeof(Vertex3D) == 24);

struct VertexScreen {
  uint16_t u, v;
  uint32_t color;
  float x, y, depth;
};
static_assert(sizeof(VertexScreen) == 20);

struct VertexSprite {
  uint16_t u, v;
  int16_t x, y, z;
};
static_assert(sizeof(VertexSprite) == 10);

struct VertexRect {
  uint16_t color;
  int16_t x, y, z;
};
static_assert(sizeof(VertexRect) == 8);

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
uint16_t clampU16(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }

// Rounds up and limits to 16 bits: 0.5 on a 256-texel side is 0.5 * 255 = 127.5, giving 128. The
// negated test also sends NaN to 0.
uint16_t texel(float coordinate, float scale) {
  float t = std::ceil(coordinate * scale);
  if (!(t > 0.0f)) return 0;
  if (t >= 65535.0f) return 65535;
  return static_cast<uint16_t>(t);
}

// 21,845 triangles use 65,535 indices, the most a 16-bit count holds; 21,846 triangles need two
// parts, and 0 need none.
int parts(int triangles) { return (triangles + kMaxTrianglesPerPrimitive - 1) / kMaxTrianglesPerPrimitive; }

// Bytes of an indexed list: draw state, index and vertex blocks, commands.
uint64_t listBytes(int vertexCount, int triangles, uint32_t vertexBytes) {
  // Sums in 64 bits so that large counts cannot wrap. Index bytes are rounded up to whole words: 3
  // triangles take 18 bytes, counted as 20.
  uint64_t indexBytes = (static_cast<uint64_t>(triangles) * 6 + 3) & ~uint64_t{3};
  uint64_t vertices = static_cast<uint64_t>(vertexCount) * vertexBytes;
  // One word for the vertex type, two for the vertex address, and three for each part: the index
  // address (two) and the primitive.
  uint64_t commands = 4 * (1 + 2 + 3 * static_cast<uint64_t>(parts(triangles)));
  return kDrawStateMaxBytes + 8 + indexBytes + 8 + vertices + commands;
}

bool fits(uint64_t bytes) { return bytes <= 0xFFFFFFFFu && room(static_cast<uint32_t>(bytes)); }

// The index block, then the vertex block; the commands for every part.
template <typename Fill>
void writeIndexedList(uint32_t vertexType, int vertexCount, uint32_t vertexBytes, const uint16_t* indices,
                      int triangles, Fill fill) {
  uint32_t indexBytes = static_cast<uint32_t>(triangles) * 6;
  uint32_t indexAt, vertexAt;
  // The block results are used unchecked, so callers must first have passed fits() with the size
  // from listBytes(), which also allows for the draw state.
  uint8_t* ip = block(indexBytes, &indexAt);
  std::memcpy(ip, indices, indexBytes);
  uint8_t* vp = block(static_cast<uint32_t>(vertexCount) * vertexBytes, &vertexAt);
  fill(vp);
  cmd(cmd_::kVertexType, vertexType);
  for (int first = 0; first < triangles; first += kMaxTrianglesPerPrimitive) {
    int count = std::min(kMaxTrianglesPerPrimitive, triangles - first);
    address(cmd_::kIndexAddress, indexAt + static_cast<uint32_t>(first) * 6);
    // Indices count from the start of the shared vertex block, so its address is sent once and
    // only the index address moves on.
    if (first == 0) address(cmd_::kVertexAddress, vertexAt);
    cmd(cmd_::kPrimitive, static_cast<uint32_t>(hh::ge::prim::kTriangles) << 16 | static_cast<uint32_t>(count * 3));
  }
}

}  // namespace

int APIDLLpolyList3D(const colorVertex* v, int vertexCount, const uint16_t* indices, int triangles, uint32_t flags) {
  int n = std::max(vertexCount, 0), t = std::max(triangles, 0);
  if (!fits(listBytes(n, t, sizeof(Vertex3D)))) return 0;
  applyDrawState(flags, 0);
  // An empty list still writes its draw state, unlike in APIDLLpolyListScreen, which returns
  // before that.
  if (vertexCount <= 0 || triangles <= 0) return 0;
  writeIndexedList(kVertexType3D, vertexCount, sizeof(Vertex3D), indices, triangles, [&](uint8_t* p) {
    for (int i = 0; i < vertexCount; ++i) {
      Vertex3D out{v[i].u, v[i].v, swapRedBlue(v[i].color), v[i].x, v[i].y, v[i].z};
      std::memcpy(p + i * sizeof out, &out, sizeof out);
    }
  });
  return 1;
}

int APIDLLpolyListScreen(const screenVertex* v, int vertexCount, const uint16_t* indices, int triangles,
                         uint32_t flags) {
  if (triangles < 1 || vertexCount <= 0) return 0;
  if (!fits(listBytes(vertexCount, triangles, sizeof(VertexScreen)))) return 0;
  applyDrawState(flags & ~0xC0u, 0);
  // Texture coordinates are scaled to texels here; without a known texture the scale is 512.
  float su = 512.0f, sv = 512.0f;
  if (gDraw.currentTexture >= 1) {
    if (const BackEndTexture* tex = geTextureRecord(gDraw.currentTexture)) {
      su = static_cast<float>(tex->width - 1);
      sv = static_cast<float>(tex->height - 1);
    }
  }
  writeIndexedList(kVertexTypeScreen, vertexCount, sizeof(VertexScreen), indices, triangles, [&](uint8_t* p) {
    for (int i = 0; i < vertexCount; ++i) {
      // The reciprocal gives nearer vertices the larger depth, as the greater-or-equal test set in
      // init expects: z 10 gives 100, z 100 gives 10.
      VertexScreen out{texel(v[i].u, su), texel(v[i].v, sv), swapRedBlue(v[i].color), v[i].x, v[i].y, 1000.0f / v[i].z};
      std::memcpy(p + i * sizeof out, &out, sizeof out);
    }
  });
  return 1;
}

int drawSprite(const SSpriteRect* source, const SSpriteRect* destination, int flags) {
  if (!source || !destination) FATAL_ERROR(kSite, "Arguments not supplied for drawSprite()");
  // Inside a batch the draw state is already in the list, so only the data block and four command
  // words are needed.
  if (!room((gDraw.spriteBatch ? 0 : kDrawStateMaxBytes) + blockBytes(20) + 4 * 4)) return 0;
  if (!gDraw.spriteBatch) applyDrawState(0, 0);
  VertexSprite s[2] = {
      {clampU16(source->x), clampU16(source->y), clamp16(destination->x), clamp16(destination->y), 0},
      {clampU16(source->x + source->width), clampU16(source->y + source->height),
       clamp16(destination->x + destination->width), clamp16(destination->y + destination->height), 0}};
  if (flags & 1) std::swap(s[0].u, s[1].u);
  if (flags & 2) std::swap(s[0].v, s[1].v);
  // The first match wins, from 0x10 down to 4: flags 0x18 swap only x, while 8 alone swaps both
  // axes.
  if (flags & 0x10) {
    std::swap(s[0].x, s[1].x);
  } else if (flags & 8) {
    std::swap(s[0].x, s[1].x);
    std::swap(s[0].y, s[1].y);
  } else if (flags & 4) {
    std::swap(s[0].y, s[1].y);
  }
  uint32_t at;
  uint8_t* p = block(20, &at);
  std::memcpy(p, s, sizeof s);
  cmd(cmd_::kVertexType, 0x800102);
  address(cmd_::kVertexAddress, at);
  cmd(cmd_::kPrimitive, 0x060002);
  return 0;
}

void fillRect(int x0, int y0, int x1, int y1) {
  // The eight words are four enable switches, the vertex type, a two-word address and the
  // primitive.
  if (!room(kDrawStateMaxBytes + blockBytes(20) + 8 * 4)) return;
  applyDrawState(gFrontEnd.renderFlags ? gFrontEnd.renderFlags() : 0, 0);
  // States 9 and 4 are texture and blending, both off for a plain colour. They are switched on
  // again at the end, whatever they were before.
  geSetState(9, 0);
  geSetState(4, 0);
  uint32_t argb = gFrontEnd.currentColor ? gFrontEnd.currentColor() : 0xFFFFFFFF;
  auto top4 = [argb](int shift) { return (argb >> (shift + 4)) & 0xF; };
  // Keeps the top four bits of each channel and puts red lowest: 0xFF804020 becomes 0xF248.
  auto color = static_cast<uint16_t>(top4(16) | top4(8) << 4 | top4(0) << 8 | top4(24) << 12);
  // A width or height of zero still draws one pixel.
  if (x1 == x0) ++x1;
  if (y1 == y0) ++y1;
  VertexRect r[2] = {{color, clamp16(x0), clamp16(y0), 0}, {color, clamp16(x1), clamp16(y1), 0}};
  uint32_t at;
  uint8_t* p = block(20, &at);
  std::memcpy(p, r, sizeof r);
  cmd(cmd_::kVertexType, 0x800118);
  address(cmd_::kVertexAddress, at);
  cmd(cmd_::kPrimitive, 0x060002);
  geSetState(4, 1);
  geSetState(9, 1);
}

// Starting a batch writes the draw state once; drawSprite then skips it until a null word ends the
// batch.
void setSpriteBatch(const void* word) {
  gDraw.spriteBatch = word;
  if (word && room(kDrawStateMaxBytes)) applyDrawState(0, 0);
}
