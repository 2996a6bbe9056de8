// The kit's drawing calls: textured quads, flat polygons and lines in the
// board's 640 x 480 screen space, mapped onto the renderer with the scale the
// profile's display mode asks for; and the kit's small matrix, angle and copy
// calls.
#pragma once
#include <cstdint>

// The game's vertex: board screen units (y downwards), z a depth above 0.
struct KitVertex {
  float x, y, z;
  float u, v;
  uint32_t color;  // 0xAARRGGBB
};
static_assert(sizeof(KitVertex) == 24);

struct KitPolygonVertex {
  float x, y;
  uint32_t ignored;
  uint32_t color;
};

constexpr uint32_t kKitLineColor = 0xFF7F7F7F;

// 0 plain, 1 clipped to the rows 130..284, 2 depth from z; set by the
// screens' sprite drawing, read by njDrawTexture3DEx.
extern int32_t sprite3DMode;

// A count other than 4 is fatal.
void njDrawTextureEx(const KitVertex* vertices, int count, int word);
// The vertices in -1..1 units; nothing is drawn when a z is exactly 0.
void njDrawTexture3DEx(const KitVertex* vertices, int count, int word);
void njDrawPolygon(const KitPolygonVertex vertices[4]);
void njSetLineColor(uint32_t color, float width);
// Points of three floats (z ignored) in -1..1 units.
void njDrawLineStrip(const float* points, int count);

// Kit matrices: 16 floats, column-major (12 to 14 the translation). Angles in
// 65536ths of a turn.
void transformPoint(const float* matrix, const float* source, float* destination);
void rotationMatrix(float* matrix, int32_t angle);
void matrixIdentity(float* matrix);
void njInitMatrix(void* area, int count);
float angleSin(int32_t angle);
float angleCos(int32_t angle);

void syBlockCopyA(void* destination, const void* source, int32_t blocks);
void syBlockCopyB(void* destination, const void* source, int32_t blocks);
void syMemoryCopy(void* destination, const void* source, int32_t length);
int32_t syGetTimerCount();

// The display-mode scales of njDrawTextureEx.
void kitDisplayScale(int displayMode, float* sx, float* sy);
