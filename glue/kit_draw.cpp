// The kit's drawing calls (nj...) on the renderer.
#include "glue/kit_draw.h"

#include "engine/base/math/trig.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/renderapi.h"
#include "engine/platform/debug.h"
#include "frontend/profile.h"
#include "glue/kit_textures.h"

int32_t sprite3DMode = 0;

namespace {

constexpr const char* kSite = "glue/glue";
// Two pi over 65536, so 16384 gives about 1.5708, a quarter turn.
constexpr float kAngleUnit = 9.587378e-5f;  // radians per 65536th of a turn
// A four-vertex strip: 0 and 1 on one side, 2 and 3 on the other.
constexpr uint16_t kStripIndices[6] = {0, 1, 2, 2, 1, 3};

uint32_t gLineColor = kKitLineColor;
int32_t gTimerCount = 0;

// Binds what the next quad samples. With no current texture it is the white one, which is how the
// flat polygons and lines get their plain vertex colours.
void bindTexture() {
  CDCTexture* t = kitCurrentTexture();
  if (!t) {
    CMini3D::setTexture(nullptr);
    kitWhiteTexture().select(0);
    return;
  }
  if (t->depth == 4) {
    // The bank's colour fields go to the renderer in the other byte order.
    const uint32_t* bank = kitPaletteBank();
    uint32_t table[16];
    // Swaps the lowest and third bytes and keeps the other two: 0xFF112233 becomes 0xFF332211.
    for (int i = 0; i < 16; ++i) table[i] = (bank[i] & 0xFF00FF00u) | (bank[i] & 0xFF) << 16 | (bank[i] >> 16 & 0xFF);
    CMini3D::setClut(16, 32, table);
  } else {
    CMini3D::setTexture(nullptr);
  }
  t->select(0);
}

}  // namespace

void kitDisplayScale(int displayMode, float* sx, float* sy) {
  switch (displayMode) {
    case 1:
      *sx = 0.003125f;
      *sy = 0.0029166669f;
      break;
    case 2:
      *sx = 0.0041666669f;
      *sy = 0.0033333336f;
      break;
    default:
      *sx = 0.0033506944f;
      *sy = 0.0033333336f;
      break;
  }
}

// Turns four screen-space vertices into two triangles. x and y are divided by z and 1/z goes out
// as the depth, so a perspective divide cancels z again and depth does not move a point on screen.
// A z of 0 must not get here.
void njDrawTextureEx(const KitVertex* vertices, int count, int) {
  if (count != 4) FATAL_ERROR(kSite, "njDrawTextureEx - Bad count");
  float sx, sy;
  kitDisplayScale(gPlayerProfile.getDisplayMode(), &sx, &sy);
  colorVertex out[4];
  for (int i = 0; i < 4; ++i) {
    const KitVertex& v = vertices[i];
    // The centre is 320.5, 240.5, which matches the half pixel njDrawTexture3DEx adds: its x of 0
    // becomes 320.5 and lands on 0 here. The y line also flips the axis to point upwards.
    out[i].x = (v.x - 320.5f) / v.z * sx;
    out[i].y = (240.5f - v.y) / v.z * sy;
    out[i].z = 1.0f / v.z;
    out[i].unused0 = 0;
    out[i].color = v.color;
    out[i].unused1 = 0;
    out[i].u = v.u;
    out[i].v = v.v;
  }
  bindTexture();
  if (gRenderApi.polyList3D) gRenderApi.polyList3D(out, 4, kStripIndices, 2, CMini3D::renderFlags);
}

// Maps unit coordinates to board pixels, so x 1, y 1 becomes 448.5, 120.5, then picks a depth by
// sprite3DMode and passes the quad to njDrawTextureEx. The caller's vertices are left untouched,
// as all changes go into a copy.
void njDrawTexture3DEx(const KitVertex* vertices, int count, int word) {
  if (count != 4) FATAL_ERROR(kSite, "njDrawTexture3DEx - Expecting 4 vertices");
  KitVertex q[4];
  for (int i = 0; i < 4; ++i) {
    const KitVertex& v = vertices[i];
    if (v.z == 0.0f) return;
    q[i] = v;
    q[i].x = v.x * 128.0f + 320.0f + 0.5f;
    q[i].y = 240.0f - v.y * 120.0f + 0.5f;
    float w = 0.0f;
    if (sprite3DMode == 2) {
      // Spreads a tiny z range around -2.5 over the depth: a step of 0.001 already reaches the
      // limit of 1000. The clamp keeps the divisor below between 1000 and 3000, so it can't reach
      // zero.
      w = (v.z + 2.5f) * 1000000.0f;
      if (w < -1000.0f) w = -1000.0f;
      if (w > 1000.0f) w = 1000.0f;
    }
    q[i].z = 1.0f / (2000.0f - w);
  }
  if (sprite3DMode == 1) {
    constexpr float kTop = 130.0f, kBottom = 284.0f;
    // Vertices 0 and 2 are the top edge, 1 and 3 the bottom edge.
    if (q[1].y < kTop || q[0].y > kBottom) return;
    // Both edges interpolate v along the quad as it came.
    const KitVertex in[4] = {q[0], q[1], q[2], q[3]};
    // Position and height come from vertices 0 and 1 alone and serve both sides, so the quad's top
    // and bottom edges are taken to be level. A quad from y 100 to 300 with v 0 to 1 is cut to
    // 130..284 with v 0.15 to 0.92. Reading from the untouched copy keeps the top cut from skewing
    // the bottom one.
    const float y0 = in[0].y, span = in[1].y - in[0].y;
    // A zero height would divide by zero below; such a quad, or one upside down, goes on
    // unclipped.
    if (span > 0.0f) {
      for (int top : {0, 2}) {
        const float v0 = in[top].v, v1 = in[top + 1].v;
        if (y0 < kTop) {
          q[top].v = v0 + (v1 - v0) * (kTop - y0) / span;
          q[top].y = kTop;
        }
        if (in[1].y > kBottom) {
          q[top + 1].v = v0 + (v1 - v0) * (kBottom - y0) / span;
          q[top + 1].y = kBottom;
        }
      }
    }
  }
  njDrawTextureEx(q, 4, word);
}

// Takes board pixels directly, and z 1 leaves them unscaled by the divide. The current texture
// stays cleared after the call, so a textured draw must select its own again.
void njDrawPolygon(const KitPolygonVertex vertices[4]) {
  KitVertex q[4];
  for (int i = 0; i < 4; ++i) q[i] = KitVertex{vertices[i].x, vertices[i].y, 1.0f, 0.5f, 0.5f, vertices[i].color};
  clearKitCurrentTexture();
  njDrawTextureEx(q, 4, 0);
}

// Both arguments are ignored, so lines keep the one constant colour.
void njSetLineColor(uint32_t, float) { gLineColor = kKitLineColor; }

// Draws each pair of neighbouring points as its own thin quad, so n points give n - 1 quads and
// fewer than two give none. Blending and the base render flags are set to 0 and not restored, even
// when nothing is drawn.
void njDrawLineStrip(const float* points, int count) {
  clearKitCurrentTexture();
  CMini3D::alphaBlend = 0;
  CMini3D::baseRenderFlags = 0;
  for (int i = 0; i + 1 < count; ++i) {
    const float* a = points + 3 * i;
    const float* b = a + 3;
    const float xa = a[0] * 128.0f + 320.0f, ya = 240.0f - a[1] * 120.0f;
    const float xb = b[0] * 128.0f + 320.0f, yb = 240.0f - b[1] * 120.0f;
    KitVertex q[4] = {{xa - 1, ya - 1, 0.001f, 0.5f, 0.5f, gLineColor},
                      {xa + 1, ya + 1, 0.001f, 0.5f, 0.5f, gLineColor},
                      {xb - 1, yb - 1, 0.001f, 0.5f, 0.5f, gLineColor},
                      {xb + 1, yb + 1, 0.001f, 0.5f, 0.5f, gLineColor}};
    njDrawTextureEx(q, 4, 0);
  }
}

// The source is read in full before the first write, so source and destination may be the same
// array. The point counts as having w 1, and elements 3, 7, 11 and 15 are not read.
void transformPoint(const float* m, const float* s, float* d) {
  const float x = s[0], y = s[1], z = s[2];
  d[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
  d[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  d[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// Overwrites the whole matrix with a turn about z. At 16384 the point (1, 0, 0) goes to about (0,
// -1, 0) through transformPoint.
void rotationMatrix(float* m, int32_t angle) {
  const float s = angleSin(angle), c = angleCos(angle);
  const float r[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) m[i] = r[i];
}

void matrixIdentity(float* m) {
  // The diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void njInitMatrix(void*, int) { debugPrintf("njInitMatrix\n"); }

float angleSin(int32_t angle) { return fastSin(static_cast<float>(angle) * kAngleUnit); }
float angleCos(int32_t angle) { return fastCos(static_cast<float>(angle) * kAngleUnit); }

// A block is 32 bytes, so 3 blocks copy 96; a negative count copies nothing.
void syBlockCopyA(void* destination, const void* source, int32_t blocks) {
  syMemoryCopy(destination, source, blocks > 0 ? blocks * 32 : 0);
}
void syBlockCopyB(void* destination, const void* source, int32_t blocks) {
  syMemoryCopy(destination, source, blocks > 0 ? blocks * 32 : 0);
}

// Byte by byte, front to back: the game copies overlapping ranges forwards.
void syMemoryCopy(void* destination, const void* source, int32_t length) {
  // volatile holds the compiler to single byte accesses in this order, so it can't swap the loop
  // for a library copy. With the destination one byte after the source, the first byte is repeated
  // through the whole range.
  auto* d = static_cast<volatile uint8_t*>(destination);
  const auto* s = static_cast<const volatile uint8_t*>(source);
  for (int32_t i = 0; i < length; ++i) d[i] = s[i];
}

int32_t syGetTimerCount() { return gTimerCount; }
