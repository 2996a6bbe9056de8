// The renderer front end's draw calls: triangle lists, sprites, rectangles,
// the dynamic-mesh and bone hooks, and 32-byte-aligned vertex memory.
#include <algorithm>
#include <cstring>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace CMini3D {

using detail::gState;
using detail::kSite;

namespace {

// Passes geometry to the render back end through hooks that may be absent. Most triangle lists go
// through prepare, which updates the statistics, sends a changed transform and refreshes the
// render flags the hook then receives. A missing hook or device is fatal for some calls and
// quietly ignored by others. The 2D calls reduce to filled rectangles or sprites. Vertex memory
// from alloc32 carries a small header in front of the aligned pointer, which free32 and realloc32
// check before they use it.
constexpr int kMaxVertexCount = 500000;
// Up to 31 bytes are lost to alignment and 5 hold the header, so the aligned pointer lies 5 to 36
// bytes into the block.
constexpr int kHeaderBytes = 36;

// Both corners are included, so equal coordinates still cover one pixel, as drawPoint needs.
void fillRect(int x0, int y0, int x1, int y1) {
  if (renderBackEnd().fillRect) renderBackEnd().fillRect(x0, y0, x1, y1);
}

void count(int vertexCount, int triangles) {
  frameStats.polygons += triangles;
  frameStats.vertices += vertexCount;
  frameStats.drawCalls += 1;
}

// Must run before the hook is called, since it brings both the transforms and renderFlags up to
// date. The draw is counted even if no hook takes it.
void prepare(int vertexCount, int triangles) {
  count(vertexCount, triangles);
  flushTransforms();
  updateRenderFlags();
}

transformedVertex* beginSoftware(int vertexCount) {
  allocVertexList();
  // The software list is a small fixed block, so the count is checked before the caller writes to
  // it.
  if (vertexCount > detail::kSoftwareVertexCount)
    FATAL_ERROR(kSite, "CMini3D::polyList - Too many verticies : %d", vertexCount);
  return gState.softwareVertices;
}

[[noreturn]] void noSoftwareRendering() { FATAL_ERROR(kSite, "CMini3D::polyList - No software rendering available"); }

// The header of a vertex block: the count in the word before p, the distance
// from the block start in the byte five before it. `who` names the caller.
void checkHeader(const uint8_t* p, const char* who, int* size, int* diff) {
  // Tested before the header is read, because alloc32 hands out nothing but multiples of 32.
  if (reinterpret_cast<uintptr_t>(p) & 31) FATAL_ERROR(kSite, "%s - pointer isn't aligned!", who);
  int32_t sz;
  std::memcpy(&sz, p - 4, 4);
  int d = p[-5];
  // alloc32 can store no values outside these ranges, so others mean that the header was
  // overwritten or the pointer came from elsewhere. Stopping here keeps a wrong address from
  // reaching heapFree.
  if (d < 5 || d > kHeaderBytes || sz < 1 || sz > kMaxVertexCount)
    FATAL_ERROR(kSite, "%s - memory corrupt (diff=%d, sz=%d)", who, d, static_cast<int>(sz));
  *size = sz;
  *diff = d;
}

}  // namespace

// ---- triangle lists ----

void polyList(const litVertex* v, int vertexCount, const uint16_t* indices, int triangles) {
  prepare(vertexCount, triangles);
  if (gRenderApi.polyListLit && gState.device) {
    gRenderApi.polyListLit(v, vertexCount, indices, triangles, renderFlags);
    return;
  }
  transformedVertex* out = beginSoftware(vertexCount);
  for (int i = 0; i < vertexCount; ++i) {
    SVector3 p{v[i].x, v[i].y, v[i].z};
    transformVertex(&p, &out[i]);
    out[i].u = v[i].u;
    out[i].v = v[i].v;
    // Without lighting the vertex stays opaque white.
    float c[4] = {1, 1, 1, 1};
    if (gState.lighting) lightVertex(&v[i], c);
    out[i].blue = c[0], out[i].green = c[1], out[i].red = c[2], out[i].alpha = c[3];
    fogVertex(&out[i]);
  }
  noSoftwareRendering();
}

void polyList(const colorVertex* v, int vertexCount, const uint16_t* indices, int triangles) {
  prepare(vertexCount, triangles);
  if (gRenderApi.polyList3D && gState.device) {
    gRenderApi.polyList3D(v, vertexCount, indices, triangles, renderFlags);
    return;
  }
  transformedVertex* out = beginSoftware(vertexCount);
  for (int i = 0; i < vertexCount; ++i) {
    SVector3 p{v[i].x, v[i].y, v[i].z};
    transformVertex(&p, &out[i]);
    out[i].u = v[i].u;
    out[i].v = v[i].v;
    // The colour has alpha in the top byte and blue in the lowest: 0x80FF0000 gives red 1 and
    // alpha about 0.502.
    uint32_t c = v[i].color;
    out[i].blue = static_cast<float>(c & 0xFF) / 255.0f;
    out[i].green = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[i].red = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[i].alpha = static_cast<float>(c >> 24) / 255.0f;
    fogVertex(&out[i]);
  }
  noSoftwareRendering();
}

void polyList(const screenVertex* v, int vertexCount, const uint16_t* indices, int triangles) {
  prepare(vertexCount, triangles);
  if (!gRenderApi.polyListScreen || !gState.device) noSoftwareRendering();
  // An empty list also goes straight through, which avoids allocating zero bytes.
  if (screenScale == 1.0f || vertexCount <= 0) {
    gRenderApi.polyListScreen(v, vertexCount, indices, triangles, renderFlags);
    return;
  }
  // Scaling works on a copy because the caller's vertices are const and may be drawn again.
  auto* copy = static_cast<screenVertex*>(heapAlloc(static_cast<size_t>(vertexCount) * sizeof(screenVertex)));
  if (!copy) FATAL_ERROR(kSite, "Out of memory");
  std::memcpy(copy, v, static_cast<size_t>(vertexCount) * sizeof(screenVertex));
  for (int i = 0; i < vertexCount; ++i) {
    copy[i].x *= screenScale;
    copy[i].y *= screenScale;
  }
  gRenderApi.polyListScreen(copy, vertexCount, indices, triangles, renderFlags);
  // The copy is gone after this, so the hook must have finished reading the vertices when it
  // returns.
  heapFree(copy);
}

void polyList(const SVertexStencil* v, int vertexCount, const uint16_t* indices, int triangles) {
  prepare(vertexCount, triangles);
  if (!gRenderApi.polyListStencil || !gState.device)
    FATAL_ERROR(kSite, "CMini3D::polyList(SVertexStencil*) - No hardware support found");
  gRenderApi.polyListStencil(v, vertexCount, indices, triangles, renderFlags);
}

void polyListAlt(const void* v, int vertexCount, const uint16_t* indices, int triangles) {
  prepare(vertexCount, triangles);
  if (gRenderApi.polyListAlt && gState.device) gRenderApi.polyListAlt(v, vertexCount, indices, triangles, renderFlags);
}

void polyListRaw(const void* v, int vertexCount, const uint16_t* indices, int triangles) {
  flushTransforms();
  // This path bypasses prepare: the draw is not counted, and the flags are built here without
  // touching renderFlags. Blending and fog together add 0x28.
  uint32_t flags = static_cast<uint32_t>(baseRenderFlags) | (alphaBlend ? 0x20u : 0u) | (fogEnable ? 8u : 0u);
  if (gRenderApi.polyListRaw && gState.device) gRenderApi.polyListRaw(v, vertexCount, indices, triangles, flags);
}

void validatePolyList(const void* v, int vertexCount, const uint16_t* indices, int triangles) {
  if (vertexCount < 3 || vertexCount > 65535) FATAL_ERROR(kSite, "Invalid vertex count");
  if (triangles < 1 || triangles > 65535) FATAL_ERROR(kSite, "Invalid polygon count");
  // The size of the temporary buffer is known, so its limit is checked only when v is that buffer.
  // A null v is accepted.
  if (v && v == gState.tempVertices && vertexCount > kTempVertexCount)
    FATAL_ERROR(kSite, "Only %d vertices allocated in temp vertex buffer, you used %d", kTempVertexCount, vertexCount);
  if (!indices) FATAL_ERROR(kSite, "Bad vertex index");
  // The triangle limit above keeps this product at 196605 or less.
  for (int i = 0; i < triangles * 3; ++i)
    if (indices[i] >= vertexCount) FATAL_ERROR(kSite, "Bad vertex index");
}

// ---- dynamic meshes and bones ----

int createDynamicMesh(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  if (!gRenderApi.createDynamicMesh || !gState.device)
    FATAL_ERROR(kSite, "CMini3D::createDynamicMesh - No hardware support found");
  return gRenderApi.createDynamicMesh(a, b, c, d, gState.device);
}

// The two unnamed arguments are ignored, and the counts serve the statistics alone.
int renderDynamicMesh(intptr_t, int vertexCount, intptr_t, int triangles) {
  prepare(vertexCount, triangles);
  if (!gRenderApi.renderDynamicMesh || !gState.device)
    FATAL_ERROR(kSite, "CMini3D::renderDynamicMesh - No hardware support found");
  return gRenderApi.renderDynamicMesh(renderFlags);
}

void setBoneMatrices(const SXform* transforms, intptr_t, const int* selection, const SVector3* restPositions) {
  int n = selection[0];
  // The count comes with model data: never past the buffer.
  if (n < 0 || n > kMaxBoneMatrices) FATAL_ERROR(kSite, "CMini3D::setBoneMatrices - Bad matrix count %d", n);
  for (int i = 0; i < n; ++i) {
    // selection holds the count first and then the bone indices; each index must be valid for both
    // transforms and restPositions.
    int k = selection[i + 1];
    const SXform& m = transforms[k];
    const SVector3& p = restPositions[k];
    SMatrix44& out = gState.bones[i];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) out.m[r][c] = m.m[r][c];
      out.m[r][3] = 0;
    }
    // Moves a vertex from its rest position to the bone's origin before applying the bone. With no
    // rotation, rest (0, 2, 0) and bone position (0, 5, 0) give a translation of (0, 3, 0), so a
    // vertex at y 2 lands at 5.
    for (int c = 0; c < 3; ++c) out.m[3][c] = m.m[3][c] - (p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c]);
    out.m[3][3] = 1;
  }
  if (gState.device && gRenderApi.setBoneMatrices) gRenderApi.setBoneMatrices(gState.bones, n);
}

// ---- sprites and 2D ----

void drawSprite(const SSpriteRect* source, const SSpriteRect* destination, int flags) {
  updateRenderFlags();
  if (gRenderApi.drawSprite) gRenderApi.drawSprite(source, destination, flags);
}

int drawSpriteAlt(const SApiArgs* args) {
  updateRenderFlags();
  return gRenderApi.drawSpriteAlt ? gRenderApi.drawSpriteAlt(args) : 0;
}

// Four edges, each one pixel thick. The corner pixels are covered twice.
void drawRect(int x0, int y0, int x1, int y1) {
  fillRect(x0, y0, x1, y0);
  fillRect(x0, y1, x1, y1);
  fillRect(x0, y0, x0, y1);
  fillRect(x1, y0, x1, y1);
}

void drawHLine(int x0, int y, int x1) { fillRect(x0, y, x1, y); }
void drawVLine(int x, int y0, int y1) { fillRect(x, y0, x, y1); }
void drawPoint(int x, int y) { fillRect(x, y, x, y); }

void drawLine(int x0, int y0, int x1, int y1) {
  screenVertex* v = gState.tempVertices;
  if (!v) return;
  float z = next2DDepth();
  const float xs[2] = {static_cast<float>(x0), static_cast<float>(x1)};
  const float ys[2] = {static_cast<float>(y0), static_cast<float>(y1)};
  for (int i = 0; i < 2; ++i) v[i] = screenVertex{xs[i], ys[i], z, 1.0f / z, gState.color, 0, 0.5f, 0.5f};
  lineList(v, 2, 1);
}

void lineList(const screenVertex*, int, int) {}

// Each call steps 0.01 nearer, so later 2D items lie in front of earlier ones. At the near plane
// the depth stops, and further items share it.
float next2DDepth() {
  gState.depth2D -= 0.01f;
  if (gState.depth2D < gState.nearClip) gState.depth2D = gState.nearClip;
  return gState.depth2D;
}

// ---- vertex memory ----

void* alloc32(int vertexCount) {
  if (vertexCount < 1 || vertexCount > kMaxVertexCount)
    FATAL_ERROR(kSite, "CMini3D::alloc32 - vertexCount=%d", vertexCount);
  auto* block = static_cast<uint8_t*>(heapAlloc(static_cast<size_t>(vertexCount) * 32 + kHeaderBytes));
  if (!block) FATAL_ERROR(kSite, "CMini3D::allocVertexBuffer - Allocation of %d vertex failed", vertexCount);
  // A block at 0x1010 gives 0x1034, rounded down to 0x1020, so the offset is 16. Adding the full
  // header size first leaves at least 5 bytes in front.
  auto* r = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + kHeaderBytes) & ~uintptr_t{31});
  int32_t n = vertexCount;
  std::memcpy(r - 4, &n, 4);
  // The offset is at most 36 and fits in one byte; it is what leads back to the start of the
  // block.
  r[-5] = static_cast<uint8_t>(r - block);
  return r;
}

void free32(void* p) {
  if (!p) return;
  auto* r = static_cast<uint8_t*>(p);
  int size, diff;
  checkHeader(r, "CMini3D::free32", &size, &diff);
  heapFree(r - diff);
}

// A count of zero frees the block and returns null, and a null p allocates a new one. A changed
// count moves the data, so the old pointer must not be used afterwards.
void* realloc32(void* p, int vertexCount) {
  if (vertexCount == 0) {
    free32(p);
    return nullptr;
  }
  if (vertexCount < 1 || vertexCount > kMaxVertexCount)
    FATAL_ERROR(kSite, "CMini3D::realloc32 - vertexCount=%d", vertexCount);
  if (!p) return alloc32(vertexCount);
  auto* r = static_cast<uint8_t*>(p);
  int size, diff;
  checkHeader(r, "CMini3D::realloc32", &size, &diff);
  if (vertexCount == size) return p;
  void* fresh = alloc32(vertexCount);
  // Copies the smaller of the two sizes: growing from 10 to 20 vertices copies 320 bytes.
  std::memcpy(fresh, p, static_cast<size_t>(std::min(vertexCount, size)) * 32);
  heapFree(r - diff);
  return fresh;
}

void allocVertexList() {
  if (gState.softwareBlock) return;
  // Rounding up to 64 bytes uses at most 63 of these, which leaves at least 641. The unrounded
  // pointer is kept because it is the one the heap returned.
  gState.softwareBlock = heapAlloc(704);
  if (!gState.softwareBlock) FATAL_ERROR(kSite, "CMini3D::allocVertexList - Out of memory!");
  uintptr_t a = (reinterpret_cast<uintptr_t>(gState.softwareBlock) + 63) & ~uintptr_t{63};
  gState.softwareVertices = reinterpret_cast<transformedVertex*>(a);
}

screenVertex* getTempVertexBuffer() { return gState.tempVertices; }

}  // namespace CMini3D
