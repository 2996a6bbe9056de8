// The platform graphics library: writes the GE's command words
// (handheld/ge/commands.h) into display lists in arena memory and hands them
// to the GE, and selects the buffers the display shows.
//
// One list is open at a time; the calls below append to it. A list given to
// guBeginList must lie in the arena (the GE reads it from there). Commands
// that no longer fit are dropped with one logged line; the list always keeps
// room for its end word. A direct list runs when guEndList hands it over, at
// once and to its end; guWaitList then finds it done. A call list ends with a
// return word and is run by a guCallList in another list.
//
// Buffer offsets are video-memory offsets; pixel formats 0 = 5650, 1 = 5551,
// 2 = 4444, 3 = 8888. Function, filter, test and blend numbers are the GE's
// (hh::ge::tfx, hh::ge::test, hh::ge::blend).
#pragma once
#include <cstdint>

#include "handheld/ge/commands.h"

namespace gu {

enum ListKind : int { kDirect = 0, kCall = 1 };

// States of guEnableState.
enum State : int {
  kAlphaTest = 0,
  kDepthTest = 1,
  kScissorTest = 2,
  kStencilTest = 3,
  kBlend = 4,
  kCullFace = 5,
  kDither = 6,
  kFog = 7,
  kClipPlanes = 8,
  kTexture = 9,
  kLighting = 10,
  kLight0 = 11,  // 11..14 lights 0-3
  kLineSmooth = 15,
  kPatchCullFace = 16,
  kColorTest = 17,
  kLogicOp = 18,
  kReverseNormals = 19,
  kPatchFace = 20,
  kFragmentDoubling = 21,
};

// guClearBuffers flags. kClearFast clears in 64-pixel strips.
constexpr int kClearColor = 1;
constexpr int kClearStencil = 2;
constexpr int kClearDepth = 4;
constexpr int kClearFast = 16;

// Matrix stacks of guMatrixStackSetup and guMatrixMode.
enum Stack : int { kProjection = 0, kView = 1, kModel = 2, kTextureMatrix = 3 };

constexpr int kFlat = 0;
constexpr int kSmooth = 1;

}  // namespace gu

// Resets the GE and this library: no open list, buffers at offset 0, display
// off, identity matrices.
void guInitialize();
void guBeginList(int kind, void* list, int bytes);
// Closes the open list; a direct list runs now. Bytes written, or -1 when no
// list was open.
int guEndList();
// 0 once the lists handed over are done (they run synchronously).
int guWaitList();
// Runs `list` (an arena list ending with a return) from the open list.
void guCallList(const void* list);

void guSetDrawBuffer(int pixelFormat, uint32_t offset, int stride);
// Shown when the display is enabled, in the draw buffer's pixel format.
void guSetDisplayBuffer(int width, int height, uint32_t offset, int stride);
void guSetDepthBuffer(uint32_t offset, int stride);
void guSetScreenOffset(int x, int y);
void guSetViewport(int centerX, int centerY, int width, int height);
// The rectangle x0 <= x < x1, y0 <= y < y1; written while the scissor test is on.
void guSetScissor(int x0, int y0, int x1, int y1);
// Depth of the near and far planes, e.g. 65535 and 0.
void guSetDepthRange(int nearDepth, int farDepth);
void guSetDepthFunction(int function);
void guSetFrontFace(int face);
void guSetShadeModel(int model);
// Sixteen entries -8..7, row by row.
void guSetDitherMatrix(const int matrix[16]);
void guSetTextureFunction(int function, int component);
void guSetTextureFilter(int minifying, int magnifying);
void guSetTextureLevelMode(int mode, float bias);
void guSetBlendFunction(int equation, int source, int destination, uint32_t fixedA, uint32_t fixedB);
// 0x00BBGGRR.
void guSetClearColor(uint32_t color);
void guSetClearDepth(int depth);
void guSetClearStencil(int stencil);
// Clears the display-buffer sized area of the draw buffer (kClear* flags).
void guClearBuffers(int flags);
void guEnableState(int state, bool on = true);
void guDisableState(int state);

// Matrices are 4x4 row-vector matrices (translation in elements 12-14), 16
// floats each. storage holds projection + view + model + texture matrices.
// Every change writes the stack's top into the open list.
void guMatrixStackSetup(float* storage, int projection, int view, int model, int texture);
void guMatrixMode(int stack);
void guLoadIdentity();
void guLoadMatrix(const float* matrix);
// top = matrix * top: the new matrix acts on vertices first.
void guMultMatrix(const float* matrix);
// Multiplies by a perspective looking down +z: w = z, the near plane at
// depth -1 and the far plane at +1 before the depth range.
void guPerspective(float fovy, float aspect, float nearZ, float farZ);
void guPushMatrix();
void guPopMatrix();

void guDisplayEnable(bool on);
// The draw buffer (as guSetDrawBuffer last set it) becomes the display buffer
// and the display buffer the draw buffer; the display shows the new display
// buffer at once. Returns the new draw buffer.
void* guSwapDisplayBuffers();
// Draws text with the built-in 8x8 font straight into the draw buffer, in
// colour 0xAABBGGRR; '\n' starts a new line.
void guDebugPrint(int x, int y, uint32_t color, const char* text);
