// SRenderApi: the table of back-end entry points through which the renderer
// front end (CMini3D) reaches the platform, and the records that cross it.
// The platform fills the slots when the 3D API comes up; an empty slot makes
// the front-end operation do nothing (or, for the few that cannot do without
// it, stop with a fatal error).
//
// Conventions: the device word is the front end's (0 before the renderer is
// up and while the frame is locked, else 1). Colours cross as 0xAARRGGBB.
// renderFlags is the front end's draw-flags word. Every slot returns int; a
// slot whose result nobody reads returns 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/math/xform.h"

struct STextureEntry;   // engine/graphics/texture.h
struct SVertexStencil;  // named by its draw call only; no back end takes it

// ---- vertex formats: 32 bytes each, the unit of CMini3D::alloc32 ----

// Pre-transformed: x, y in virtual pixels.
struct screenVertex {
  float x, y, z;
  float rhw;        // 1/z
  uint32_t color;   // 0xAARRGGBB
  uint32_t color2;  // 0 from the front end
  float u, v;
};
struct colorVertex {
  float x, y, z;
  uint32_t unused0;
  uint32_t color;  // 0xAARRGGBB
  uint32_t unused1;
  float u, v;
};
struct litVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(screenVertex) == 32 && sizeof(colorVertex) == 32 && sizeof(litVertex) == 32);
static_assert(offsetof(screenVertex, color) == 16 && offsetof(screenVertex, u) == 24);
static_assert(offsetof(colorVertex, color) == 16 && offsetof(colorVertex, u) == 24);

// x, y, width, height: texels for a source rectangle, pixels for a destination.
struct SSpriteRect {
  int32_t x, y, width, height;
};

// The frame statistics: draw operations add the first three, texture
// selection the last two.
struct SRenderStats {
  int32_t polygons = 0;
  int32_t vertices = 0;
  int32_t drawCalls = 0;
  int32_t textureSelections = 0;
  int32_t texels = 0;

  SRenderStats& operator+=(const SRenderStats& o);
  SRenderStats& operator-=(const SRenderStats& o);
  friend SRenderStats operator+(SRenderStats a, const SRenderStats& b) { return a += b; }
  friend SRenderStats operator-(SRenderStats a, const SRenderStats& b) { return a -= b; }
  // texels + 1024 x selections + 128 x draw calls + 32 x vertices + 6 x polygons.
  int cost() const;
};
static_assert(sizeof(SRenderStats) == 20);

// Handed to SRenderApi::createDevice.
struct SRenderSettings {
  int32_t width;
  int32_t height;
  int32_t bitDepth;
  int32_t displayMode;
  void* window;
};

// One entry of the front end's matrix stack, by float index:
//   0-15  scaled view matrix V (row vectors): rows 0-2 the camera rotation with
//         column 0 times factor A and column 1 times factor B; row 3 the
//         translation -(eye' . V); floats 3, 7, 11 are 0, float 15 is 1
//   16-18 eye', the camera position in the current geometry coordinates
//   20-22, 24-26, 28-30  directions of lights 0, 1, 2 in geometry coordinates
//   32-47 the unscaled view matrix U (V with columns 0 and 1 divided by A, B)
struct matrixStackEntry {
  float f[64];
};
static_assert(sizeof(matrixStackEntry) == 256);

// The start of a texture-cache entry: what SRenderApi::allocateTexture reads.
struct STextureDesc {
  uint32_t format;
  int32_t width;
  int32_t height;
  int32_t transparency;
  int32_t levels;
};

// Arguments of the pass-through slots: up to eight words and eight floats,
// handed on unchanged.
struct SApiArgs {
  intptr_t word[8] = {};
  float value[8] = {};
};

using RenderSlotForward = int (*)(const SApiArgs* args);

// The 99 slots in their fixed order, then the ready flag.
struct SRenderApi {
  int (*init)(void* capabilities);  // 0: 256-byte capability record
  int (*kill)();                    // 1
  int (*createDevice)(int adapter, const SRenderSettings* settings, void* capabilities);  // 2
  int (*toggle)(const char* text, int device);                                            // 3
  int (*finishDMA)(int device);                                                           // 4
  RenderSlotForward deviceStatus;                                                         // 5
  int (*beginScene)(int device);                                                          // 6
  int (*endScene)(int device);                                                            // 7
  int (*lockFrame)(void** base, int* pitch);                                              // 8
  int (*unlockFrame)(int one);                                                            // 9
  // 10: a back-end handle, 0 on failure; noMemory: the owner attaches memory later.
  int (*allocateTexture)(const STextureDesc* desc, uint8_t noMemory);
  int (*setTextureMemory)(int handle, void* memory);             // 11: used without copying
  int (*clearTextureMemory)(int handle);                         // 12: detached
  int (*uploadTexture)(int handle, const STextureEntry* entry);  // 13: pixels and palette copied
  int (*selectTexture)(int handle, int stage);                   // 14
  int (*freeTexture)(int handle);                                // 15
  int (*clear)(int flags, uint32_t color);                       // 16
  int (*setViewport)(int x, int y, int width, int height);       // 17: device pixels
  int (*setProjection)(int orthographic, float a, float b, float nearClip, float farClip);  // 18
  int (*setAlpha)(int device, float alpha);                                                 // 19
  int (*setColor)(float alpha, float red, float green, float blue);                         // 20
  int (*setAmbient)(int device, float red, float green, float blue);                        // 21
  int (*setLightColor)(int light, float red, float green, float blue);                      // 22
  int (*setTransforms)(const matrixStackEntry* top);                                        // 23
  int (*setTextureMatrix)(const SMatrix44* matrix, int stage);                              // 24: null clears
  int (*polyListLit)(const litVertex* v, int vertexCount, const uint16_t* indices, int triangles,
                     uint32_t renderFlags);  // 25
  int (*polyListAlt)(const void* v, int vertexCount, const uint16_t* indices, int triangles,
                     uint32_t renderFlags);  // 26
  int (*polyListRaw)(const void* v, int vertexCount, const uint16_t* indices, int triangles,
                     uint32_t flags);                                                    // 27
  int (*createDynamicMesh)(intptr_t a, intptr_t b, intptr_t c, intptr_t d, int device);  // 28
  int (*renderDynamicMesh)(uint32_t renderFlags);                                        // 29
  int (*polyListStencil)(const SVertexStencil* v, int vertexCount, const uint16_t* indices, int triangles,
                         uint32_t renderFlags);                  // 30
  int (*setBoneMatrices)(const SMatrix44* matrices, int count);  // 31
  int (*polyList3D)(const colorVertex* v, int vertexCount, const uint16_t* indices, int triangles,
                    uint32_t renderFlags);  // 32
  int (*polyListScreen)(const screenVertex* v, int vertexCount, const uint16_t* indices, int triangles,
                        uint32_t renderFlags);  // 33
  RenderSlotForward slot34, slot35, slot36, slot37;
  int (*freeAllTextures)();  // 38
  RenderSlotForward slot39, slot40;
  int (*setCullMode)(int mode, int device);                 // 41
  int (*setClipMask)(int mask, int device);                 // 42
  int (*setTextureClamp)(int bits, int stage, int device);  // 43: bit 0 u, bit 1 v
  int (*setFog)(int red, int green, int blue, float fr, float fg, float fb, float start, float end,
                float maximum);                                                         // 44
  int (*setRenderMode)(int mode, int old);                                              // 45
  int (*setLighting)(int on, int old);                                                  // 46
  int (*setExtraLight)(int cacheWord, float lead, float red, float green, float blue);  // 47
  RenderSlotForward slot48, slot49, slot50;
  int (*setTexture)(const void* texture, int zero, const void* old);  // 51
  RenderSlotForward beginRenderToCubeMap;                             // 52
  RenderSlotForward endRenderToCubeMap;                               // 53
  int (*selectRenderCubeMap)(int handle, int stage);                  // 54
  RenderSlotForward beginTargetModeB, endTargetModeB;                 // 55, 56
  RenderSlotForward slot57, slot58, slot59;
  RenderSlotForward beginTargetModeC, endTargetModeC;  // 60, 61
  RenderSlotForward slot62, slot63, slot64;
  // 65: saved holds the viewport corners x0, y0, x1, y1 at the start.
  int (*beginRenderToTexture)(int index, intptr_t second, const float* saved);
  int (*endRenderToTexture)();                       // 66
  int (*selectRenderTexture)(int index, int stage);  // 67
  RenderSlotForward rectOperation;                   // 68: word[0..7], value[0..3]
  RenderSlotForward slot69, slot70, slot71;
  RenderSlotForward slot72, slot73, slot74, slot75, slot76, slot77, slot78, slot79;
  int (*setAlphaRef)(int ref, int old);  // 80
  RenderSlotForward slot81, slot82, slot83;
  int (*setSrcBlend)(int factor);   // 84
  int (*setDestBlend)(int factor);  // 85
  int (*setDepthFunc)(int mode);    // 86
  RenderSlotForward slot87, slot88, slot89, slot90, slot91, slot92;
  int (*drawSprite)(const SSpriteRect* source, const SSpriteRect* destination, int flags);  // 93
  RenderSlotForward drawSpriteAlt;                                                          // 94
  int (*setClut)(int entryCount, int format, const void* table);                            // 95
  int (*selectRawTexture)(int geFormat, const void* address, int width, int height);        // 96
  RenderSlotForward slot97, slot98;
  int ready;
};
constexpr int kRenderApiSlotCount = 99;
static_assert(sizeof(SRenderApi) == kRenderApiSlotCount * sizeof(void*) + sizeof(void*));

// What the back end reads of the renderer front end. The front end installs
// it together with the slots; until then the back end sees a white colour, no
// fog, no blending, flags 0 and no statistics.
struct GeFrontEnd {
  uint32_t (*currentColor)() = nullptr;  // 0xAARRGGBB
  uint32_t (*fogColor)() = nullptr;      // 0x00RRGGBB
  int (*alphaBlend)() = nullptr;
  uint32_t (*renderFlags)() = nullptr;
  const SMatrix44* (*localToProjectorBiased)() = nullptr;
  SRenderStats (*frameStats)() = nullptr;
  // The front end's texture-state operations (they keep the texture cache's
  // stage selections honest); the back end's own entries stand in when unset.
  void (*setClut)(int entryCount, int format, const void* table) = nullptr;
  void (*selectRawTexture)(int geFormat, const void* address, int width, int height) = nullptr;
  void (*setTextureClamp)(int bits, int stage) = nullptr;
  void (*setTextureMatrix)(const SMatrix44* matrix, int stage) = nullptr;
};

// The cached text bitmaps of the system font: 4-bit indices.
struct SStringBitmap {
  int32_t width;
  int32_t height;
  const void* pixels;
};

// A back-end texture record.
struct BackEndTexture {
  int32_t width;  // level 0; 0 marks a free record
  int32_t height;
  int32_t bitsPerTexel;
  int32_t levels;  // index of the last level
  uint8_t* pixels;
  uint8_t* palette;
  int32_t format;  // the engine's number
  int32_t geFormat;
  int32_t size;  // pixel bytes, all levels
  // Memory handed in by the owner (setTextureMemory): never freed here.
  bool attached;
};

class CInStream;
// The platform back end's entries outside the slots, with the slots' filling.
// The back end installs them at start-up; until then installRenderApi fails
// and the other entries do nothing (a read answers -1, a record null).
struct SRenderBackEnd {
  void (*setFrontEnd)(const GeFrontEnd& frontEnd) = nullptr;
  void (*fillRenderApi)(SRenderApi* api) = nullptr;
  int (*createDevice)(int adapter, const SRenderSettings* settings, void* capabilities) = nullptr;
  void (*fillRect)(int x0, int y0, int x1, int y1) = nullptr;
  void (*selectStringTexture)(const SStringBitmap* bitmap, uint32_t argb) = nullptr;
  const BackEndTexture* (*textureRecord)(int handle) = nullptr;
  int (*readTextureData)(int handle, CInStream* stream) = nullptr;
};
void setRenderBackEnd(const SRenderBackEnd& backEnd);
const SRenderBackEnd& renderBackEnd();

extern SRenderApi gRenderApi;

// Resets the texture cache, fills the slots from the platform back end, sets
// the ready flag; 1, or 0 while no back end is installed.
int installRenderApi();
// Empties every slot, the front end's device word and the ready flag.
void clearRenderApi();
int isRenderApiReady();

// The pass-through slot of that number (5, 34-37, 39, 40, 48-50, 52, 53, 55-64,
// 68-79, 81-83, 87-92, 94, 97, 98), or null for a typed or an empty slot.
RenderSlotForward renderApiForwardSlot(int slot);
