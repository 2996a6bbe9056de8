// CMini3D, the renderer front end: one module of free operations over module
// state (one renderer per program). Every picture goes through it to the
// platform back end by the SRenderApi table (engine/graphics/renderapi.h).
//
// Conventions: vectors are three floats; a CMatrix has its columns as a
// frame's axes (column-vector convention); camera space has x right, y up and
// z forward (depth). Colours are 0xAARRGGBB. Fatal errors name the unit
// "engine/graphics/mini3d".
#pragma once
#include <cstdint>

#include "engine/base/math/matrix.h"
#include "engine/base/math/vector.h"
#include "engine/base/math/xform.h"
#include "engine/graphics/renderapi.h"

// The record the projection operations fill (64 bytes). Colour floats are in
// blue, green, red, alpha order.
struct transformedVertex {
  float x, y, z;  // camera space
  float rhw;      // 1/z
  int32_t clipFlags;
  float sx, sy;  // screen
  float u, v;
  float blue, green, red, alpha;
  float fog;
  float spare[2];
};
static_assert(sizeof(transformedVertex) == 64);

// Clip flag bits.
enum : int {
  kClipRight = 1,
  kClipLeft = 2,
  kClipTop = 4,
  kClipBottom = 8,
  kClipNear = 16,
  kClipFar = 32,
};

// CMini3D::clear flags.
enum : int {
  kClearColor = 1,
  kClearDepth = 2,
  kClearStencil = 4,
  kClearViewport = 8,
  kClearToColor = 0x10,
  kClearToFog = 0x20,
};

namespace CMini3D {

// ---- screen settings (read by the port layer too) ----
extern int screenWidth;     // 480
extern int screenHeight;    // 272
extern int screenBitDepth;  // 32
extern float screenScale;   // virtual pixels to device pixels, 1.0

// ---- public render state, set directly between draws ----
extern int alphaBlend;       // 0/1
extern int fogEnable;        // 0/1
extern int baseRenderFlags;  // 192
// The draw-flags word of the last updateRenderFlags, and its companion (the
// destination blend factor).
extern uint32_t renderFlags;
extern uint32_t renderFlagsCompanion;
// Counts set by texture selection (texture unit) and the draw calls.
extern SRenderStats frameStats;
// Render-target mode flags, set by the texture unit: while any of the first
// three is set the aspect queries answer 1.
extern int renderingToTexture;
extern int renderingToCubeMap;
extern int targetModeB;
extern int targetModeC;  // nothing reads it

// ---- lifecycle and frame ----
int init();
int initRenderer();
void shutdownRenderer();
void shutdown();
// 0 before initRenderer, while the frame is locked and after shutdownRenderer.
int getDevice();
void beginScene();
void endScene();
// The flip: back end toggle, platform poll, 2D depth reset, frame counted,
// statistics cleared.
void toggle();
void finishDMA();
void clear(int flags);
int lockFrame();
int unlockFrame();
// Frames flipped since start.
int getFrameCount();

// ---- render state ----
void setDefaultRenderState();
void setColor(uint32_t argb);
void setColorRGB(uint32_t rgb);
void setColorFloat(float alpha, float red, float green, float blue);
void setColorRGBFloat(float red, float green, float blue);
void getColorFloat(float* alpha, float* red, float* green, float* blue);
uint32_t getColor();     // the packed colour
uint32_t getColorRGB();  // 0x00RRGGBB
void setAlpha(float alpha);
int getAlphaByte();  // what setAlpha last set, 0..255 (the bitmap fonts read it)
void setSrcBlend(int factor);
void setDestBlend(int factor);
int getSrcBlend();
int getDestBlend();
void setAlphaRef(int ref);
int getAlphaRef();
void setRenderMode(int mode);
void setLighting(int on);
int getLighting();
void setCullMode(int mode);
int getCullMode();
void setDepthFunc(int mode);
void setFog(int red, int green, int blue, float start, float end, float maximum);
uint32_t getFogColor();  // 0x00RRGGBB
void getFogRange(float* start, float* end, float* maximum);
void setExtraRenderFlags(int flags);  // -1: the default 517
void updateRenderFlags();
void setClut(int entryCount, int format, const void* table);

// ---- statistics ----
void getFrameStats(SRenderStats* out);
// snapshot = current - snapshot.
void getFrameStatsSince(SRenderStats* snapshot);

// ---- renderer lock (inactive unless enabled; nothing enables it) ----
void enableRenderLock();
void disableRenderLock();
int lockRenderer();
void unlockRenderer();
bool isRenderThread();

// ---- 3D API bring-up and pass-through slots ----
int initRenderApi(void* windowHandle);
void shutdownRenderApi();
int deviceStatus(const SApiArgs* args);
// Passes the arguments to pass-through slot `slot` and returns its result (0
// when empty). Slot 97 receives its first word reduced to the low byte; slot 89
// first stores its first float.
int forwardToApi(int slot, const SApiArgs* args);

// ---- viewport, projection, camera (engine/graphics/camera) ----
void setViewport(float x0, float y0, float x1, float y1);
void getViewport(float* x0, float* y0, float* x1, float* y1);
// Inclusive integer bounds of the viewport in device pixels.
void getViewportBounds(int* x0, int* y0, int* x1, int* y1);
void setClipPlanes(float nearClip, float farClip);
void getClipPlanes(float* nearClip, float* farClip);
void setFieldOfView(int mode, float zoom);  // 1 horizontal, 2 vertical, other: fit
void setFieldOfViewScaled(int mode, float value);
void setProjection(float a, float b);
void getProjection(float* a, float* b);
float getViewportAspect();
float getPixelAspect();
float getDisplayAspect();
void setOrthographic(int word);
int getOrthographic();
void setCameraMatrix(const CMatrix* rotation);
void setCameraAngles(const SVector3& angles);
void setCameraPosition(const SVector3& eye);
void setWorldOrigin(const SVector3& origin);
SVector3 getCameraPosition();
SVector3 getCameraAngles();
CMatrix getCameraMatrix();
SVector3 getLocalEye();
SVector3 getWorldOrigin();
void getWorldViewMatrix(SXform* out);
void getWorldViewMatrixUnscaled(SMatrix44* out);
// The inverse of the scaled view rotation, rows Inv0..Inv2.
void getInverseCameraRotation(float out[3][3]);

// ---- matrix stack (five entries; "Matrix overflow" / "Matrix underflow") ----
void pushRotation(const CMatrix* rotation, const SVector3& position);
void pushAngles(const SVector3& angles, const SVector3& position);
void pushTransform(const SXform* m);
void pushTranslation(const SVector3& position);
void pushEntry(const matrixStackEntry* entry);
void pushMatrix();
void popMatrix();
const matrixStackEntry* getMatrixStackTop();
const matrixStackEntry* getMatrixStackBottom();
int getMatrixStackDepth();
void markTransformsDirty();
void flushTransforms();
const SMatrix44* getLocalToWorld();
const SMatrix44* getWorldToLocal();
void localToWorld(SVector3* out, const SVector3* in);
void worldToLocal(SVector3* out, const SVector3* in);
void setProjector(const SMatrix44* projector, const SMatrix44* bias);
const SMatrix44* getLocalToProjector();
const SMatrix44* getLocalToProjectorBiased();
const SVector3* getAxisDirection(int i);  // +X, -X, +Y, -Y, +Z, -Z
void setAxisMatrix(int i, CMatrix* out);

// ---- draw calls, vertex memory, 2D (engine/graphics/draw) ----
void polyList(const litVertex* v, int vertexCount, const uint16_t* indices, int triangles);
void polyList(const colorVertex* v, int vertexCount, const uint16_t* indices, int triangles);
void polyList(const screenVertex* v, int vertexCount, const uint16_t* indices, int triangles);
void polyList(const SVertexStencil* v, int vertexCount, const uint16_t* indices, int triangles);
void polyListAlt(const void* v, int vertexCount, const uint16_t* indices, int triangles);
void polyListRaw(const void* v, int vertexCount, const uint16_t* indices, int triangles);
void validatePolyList(const void* v, int vertexCount, const uint16_t* indices, int triangles);
int createDynamicMesh(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
int renderDynamicMesh(intptr_t unused0, int vertexCount, intptr_t unused1, int triangles);
// selection[0] = n, selection[1..n] the transform index of each matrix.
void setBoneMatrices(const SXform* transforms, intptr_t unused, const int* selection, const SVector3* restPositions);
constexpr int kMaxBoneMatrices = 205;
void drawSprite(const SSpriteRect* source, const SSpriteRect* destination, int flags);
int drawSpriteAlt(const SApiArgs* args);
void drawRect(int x0, int y0, int x1, int y1);
void drawHLine(int x0, int y, int x1);
void drawVLine(int x, int y0, int y1);
void drawPoint(int x, int y);
void drawLine(int x0, int y0, int x1, int y1);
void lineList(const screenVertex* v, int vertexCount, int lines);
float next2DDepth();
void* alloc32(int vertexCount);
void free32(void* p);
void* realloc32(void* p, int vertexCount);
void allocVertexList();
constexpr int kTempVertexCount = 128;
screenVertex* getTempVertexBuffer();

// ---- lights, fog, clipping, picking (engine/graphics/lights) ----
void setAmbient(float red, float green, float blue);
void setAmbientLevel(float v);
void getAmbient(float* red, float* green, float* blue);
float getAmbientLevel();
void setLightDirection(const SVector3& direction, int light);
void getLightDirection(SVector3* unit, float* length, int light);
void getBaseLightDirection(SVector3* unit, float* length, int light);
void setLightColor(int light, float red, float green, float blue);
void getLightColor(float* red, float* green, float* blue, int light);
int isLightActive(int light);
void lightVertex(const litVertex* vertex, float out[4]);
void setExtraLight(const SVector3& direction, float lead, float red, float green, float blue);
void setExtraLightColor(const SVector3& direction, uint32_t rgb);
const SVector3* getLocalExtraLight();
float getFogAmount(const SVector3& p);
void fogVertex(transformedVertex* v);
void transformVertex(const SVector3* position, transformedVertex* out);
void projectPoint(const SVector3& p, transformedVertex* out);
int getClipFlags(const SVector3& p);
int getClipFlagsFog(const SVector3& p);
int getClipFlagsWide(const SVector3& p);
int isBehindCamera(const SVector3& p);
float getDepth(const SVector3& p);
int isSphereVisible(const SVector3& centre, float radius);
int isSphereVisibleFog(const SVector3& centre, float radius);
void clipFlagsToScreen(transformedVertex* v);
float projectRadius(const SVector3* p, float radius);
float unprojectRadius(const SVector3* p, float length);
void rotateFromCamera(const SVector3& v, SVector3* out);
void unprojectPoint(SVector3* out, float sx, float sy);
void unprojectPointDepth(const SVector3& screen, SVector3* out);
void cameraToWorld(const SVector3& c, SVector3* out);
void cameraToWorldDirection(const SVector3& c, SVector3* out);
void getPickRay(SVector3* origin, SVector3* direction, float sx, float sy);
void clearClipMask();
void setFullClipMask();
int getClipMask();
int clipBox(const SVector3& min, const SVector3& max);
void clipEdgeX(const transformedVertex* a, const transformedVertex* b, transformedVertex* out);     // x = z
void clipEdgeNegX(const transformedVertex* a, const transformedVertex* b, transformedVertex* out);  // x = -z
void clipEdgeY(const transformedVertex* a, const transformedVertex* b, transformedVertex* out);     // y = z
void clipEdgeNegY(const transformedVertex* a, const transformedVertex* b, transformedVertex* out);  // y = -z

// ---- defined by the texture unit (engine/graphics/texture*) ----
void resetTextureCache();
int setTexture(const void* texture);
void setTextureClamp(int bits, int stage);
void setTextureMatrix(const SMatrix44* matrix, int stage);
void resetTextureState();
void selectRawTexture(int geFormat, const void* address, int width, int height);
int selectRenderCubeMap(int index, int stage);
int beginRenderToCubeMap(const SApiArgs* args);
int endRenderToCubeMap(const SApiArgs* args);
int beginTargetModeB(const SApiArgs* args);
int endTargetModeB(const SApiArgs* args);
int beginTargetModeC(const SApiArgs* args);
int endTargetModeC(const SApiArgs* args);
int rectOperation(const SApiArgs* args);
void beginRenderToTexture(int index, intptr_t second);
void endRenderToTexture();
void selectRenderTexture(int index, int stage);

// Resets the whole module to its program-start state (tests).
void resetForTests();

}  // namespace CMini3D

// Defined by the bitmap fonts (engine/graphics/font*): draws every font's
// pending text. Called before a scene ends, a viewport changes or a flush.
void flushAllFonts();
