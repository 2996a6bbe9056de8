// The graphics library (gu...) that writes command words into display lists.
#include "handheld/ge/gu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "handheld/display/display.h"
#include "handheld/ge/debugfont.h"
#include "handheld/ge/ge.h"
#include "handheld/memory/memory.h"

namespace {

using namespace hh::ge;

// State that the gu calls share: the open list and its write position, copies of settings that
// later calls pack into commands or hand to the display, and the place of the caller's matrix
// stacks. Setters store their values here even when emit() drops the matching word, so a setting
// made with no open list is known here but has not reached the GE's registers.
struct Library {
  uint8_t* list = nullptr;
  uint32_t address = 0;
  uint32_t capacity = 0;
  // Bytes written so far, a multiple of 4. While a list is open it stays at or below capacity - 4,
  // which is what lets guEndList write its word without a check.
  uint32_t used = 0;
  int kind = gu::kDirect;
  bool open = false;
  // Both logged flags last until guInitialize, not just for one list, so a program that overflows
  // every frame logs one line.
  bool overflowLogged = false;
  bool closedLogged = false;

  // Offsets count from the start of video memory. guSwapDisplayBuffers exchanges the draw and
  // display pairs, while the pixel format is shared by both buffers.
  uint32_t drawOffset = 0;
  int drawStride = 512;
  int drawFormat = psm::k5650;
  uint32_t displayOffset = 0;
  int displayStride = 512;
  int displayWidth = 480;
  int displayHeight = 272;
  bool displayOn = false;

  uint32_t clearColor = 0;
  int clearDepth = 0;
  int clearStencil = 0;
  int scissor[4] = {0, 0, 480, 272};
  bool scissorOn = false;
  // The function sits in bits 0-2 and the colour component in bit 8. Fragment doubling is kept
  // apart because guEnableState sets it, and writeTextureFunction joins the two.
  uint32_t textureFunction = tfx::kModulate | 1 << 8;
  bool doubling = false;

  // The caller's storage, not owned, and it must outlive its use here. While it is null the load,
  // multiply, push and pop calls do nothing.
  float* matrices = nullptr;
  // For each stack: how many matrices it holds, the index of its first matrix in the storage, and
  // the current top counted from that first one.
  int depth[4] = {};
  int first[4] = {};
  int top[4] = {};
  int mode = gu::kModel;
};

Library gLib;

// Keeps room for the end word.
void emit(uint32_t w) {
  if (!gLib.open) {
    if (!gLib.closedLogged) std::fprintf(stderr, "gu: no open list, command dropped\n");
    gLib.closedLogged = true;
    return;
  }
  // Four bytes for this word and four for the end word. With a capacity of 16, words go in at 0, 4
  // and 8; at 12 the sum is 20 and the word is dropped.
  if (gLib.used + 8 > gLib.capacity) {
    if (!gLib.overflowLogged) std::fprintf(stderr, "gu: list full, command dropped\n");
    gLib.overflowLogged = true;
    return;
  }
  std::memcpy(gLib.list + gLib.used, &w, 4);
  gLib.used += 4;
}

void emit(uint8_t command, uint32_t argument) { emit(word(command, argument)); }
void emitFloat(uint8_t command, float f) { emit(floatWord(command, f)); }

// An argument holds 24 bits, so the top byte travels ahead in the base register: 0x08801234
// becomes base 0x080000, then argument 0x801234. The base word must come first, because the
// interpreter joins the two when it reaches the command.
void emitAddress(uint8_t command, uint32_t address) {
  emit(cmd::kBase, (address >> 24) << 16);
  emit(command, address & 0xFFFFFF);
}

// Room for data inside the list, jumped over; null when it does not fit.
uint8_t* reserve(uint32_t bytes, uint32_t& address) {
  bytes = (bytes + 3) & ~3u;
  // Counts the two words of the jump, the data and the end word together, so that once this passes
  // emitAddress cannot lose either word and leave a jump half written.
  if (!gLib.open || gLib.used + 8 + bytes + 4 > gLib.capacity) {
    if (!gLib.overflowLogged) std::fprintf(stderr, "gu: list full, command dropped\n");
    gLib.overflowLogged = true;
    return nullptr;
  }
  // The data starts right behind the base and jump words. With 16 bytes used and 24 wanted, it
  // begins at offset 24 and the jump goes to offset 48, where the next command will be.
  uint32_t data = gLib.address + gLib.used + 8;
  emitAddress(cmd::kJump, data + bytes);
  // emitAddress has moved used on by 8, so this is the host pointer to the same place as data.
  uint8_t* p = gLib.list + gLib.used;
  gLib.used += bytes;
  address = data;
  return p;
}

void* vramPointer(uint32_t offset) { return hh::mem::ptr(hh::mem::kVramBase + offset); }

void showDisplay() {
  void* top = gLib.displayOn ? vramPointer(gLib.displayOffset) : nullptr;
  int r = sceDisplaySetFrameBuf(top, gLib.displayStride, gLib.drawFormat, PSP_DISPLAY_SETBUF_NEXTFRAME);
  if (r < 0) std::fprintf(stderr, "gu: display refused the frame buffer (0x%08x)\n", static_cast<unsigned>(r));
}

// Packs x into bits 0-9 and y into bits 10-19. Clamping keeps a negative or large value out of the
// other field: (479, 271) gives 0x43DDF, and the -1 of a zero width becomes 0.
uint32_t corner(int x, int y) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 1023)); };
  return c(x) | c(y) << 10;
}

// With the test off, the scissor is opened to the whole display size instead of being switched
// off. The size is the one known now: a later guSetDisplayBuffer does not write these words again.
void writeScissor() {
  int w = gLib.displayWidth, h = gLib.displayHeight;
  emit(cmd::kRegionStart, 0);
  emit(cmd::kRegionEnd, corner(w - 1, h - 1));
  if (gLib.scissorOn) {
    emit(cmd::kScissorStart, corner(gLib.scissor[0], gLib.scissor[1]));
    // The registers take the last pixel inside, the library the first one outside, so an edge of
    // 480 is sent as 479.
    emit(cmd::kScissorEnd, corner(gLib.scissor[2] - 1, gLib.scissor[3] - 1));
  } else {
    emit(cmd::kScissorStart, 0);
    emit(cmd::kScissorEnd, corner(w - 1, h - 1));
  }
}

void writeTextureFunction() { emit(cmd::kTextureFunction, gLib.textureFunction | (gLib.doubling ? 1u << 16 : 0u)); }

// For stacks of 1, 1, 3 and 1 matrices, the model stack starts at matrix 2; with one push its top
// is matrix 3, at float 48.
float* topMatrix() {
  if (!gLib.matrices) return nullptr;
  return gLib.matrices + 16 * (gLib.first[gLib.mode] + gLib.top[gLib.mode]);
}

// Sends the current stack's top to the GE. The number word sets the register index back to 0 and
// each data word then advances it, so the order matters and all elements must follow.
void writeMatrix() {
  const float* m = topMatrix();
  if (!m) return;
  // Leaves out elements 3, 7, 11 and 15, the fourth column, which is 0, 0, 0, 1 in an affine
  // row-vector matrix. Only the projection needs all sixteen.
  static constexpr int k3x4[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
  switch (gLib.mode) {
    case gu::kProjection:
      emit(cmd::kProjectionMatrixNumber, 0);
      for (int i = 0; i < 16; ++i) emitFloat(cmd::kProjectionMatrixData, m[i]);
      return;
    case gu::kView:
      emit(cmd::kViewMatrixNumber, 0);
      for (int i : k3x4) emitFloat(cmd::kViewMatrixData, m[i]);
      return;
    case gu::kModel:
      emit(cmd::kWorldMatrixNumber, 0);
      for (int i : k3x4) emitFloat(cmd::kWorldMatrixData, m[i]);
      return;
    default:
      emit(cmd::kTexGenMatrixNumber, 0);
      for (int i : k3x4) emitFloat(cmd::kTexGenMatrixData, m[i]);
      return;
  }
}

// Works in a temporary, so out may be one of the inputs; guMultMatrix passes the stack's top as
// both b and out.
void multiply(const float* a, const float* b, float* out) {  // out = a * b
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Keeps the top bits of each channel of a 0xAABBGGRR colour. In 5650, 0x00FF8040 has red 8, green
// 32 and blue 31, giving 0xFC08.
uint32_t formatColor(int format, uint32_t c) {
  uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
  switch (format) {
    case psm::k5650: return r >> 3 | (g >> 2) << 5 | (b >> 3) << 11;
    case psm::k5551: return r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15;
    case psm::k4444: return r >> 4 | (g >> 4) << 4 | (b >> 4) << 8 | (a >> 4) << 12;
    default: return c;
  }
}

}  // namespace

void guInitialize() {
  hh::ge::reset();
  // Also forgets the matrix storage, so guMatrixStackSetup has to be called again before the
  // matrix calls take effect.
  gLib = Library{};
}

void guBeginList(int kind, void* list, int bytes) {
  // Done before the checks, so a refused list leaves none open and the commands that follow are
  // dropped rather than added to the previous list.
  gLib.open = false;
  uint32_t address = hh::mem::addr(list);
  // Address 0 is a real arena address only for the arena's own base pointer; for any other pointer
  // it means the list is elsewhere.
  bool inArena = list && (address != 0 || list == hh::mem::base());
  // Eight bytes hold one command and the end word. The address must be word aligned because the
  // interpreter clears its low two bits before reading.
  if (!inArena || bytes < 8 || (address & 3) || !hh::mem::contains(address, static_cast<uint32_t>(bytes))) {
    std::fprintf(stderr, "gu: list must lie in the handheld's memory\n");
    return;
  }
  gLib.list = static_cast<uint8_t*>(list);
  gLib.address = address;
  // Rounded down to whole words: 30 bytes give 28.
  gLib.capacity = static_cast<uint32_t>(bytes) & ~3u;
  gLib.used = 0;
  gLib.kind = kind;
  gLib.open = true;
}

int guEndList() {
  if (!gLib.open) return -1;
  uint32_t last = word(gLib.kind == gu::kCall ? cmd::kReturn : cmd::kEnd, 0);
  std::memcpy(gLib.list + gLib.used, &last, 4);  // emit() kept room for it
  gLib.used += 4;
  gLib.open = false;
  // A direct list is executed before this call returns, so the vertices, textures and palettes it
  // names must be ready by now. A call list is only closed, and is read each time another list
  // calls it.
  if (gLib.kind != gu::kCall) hh::ge::run(gLib.address);
  return static_cast<int>(gLib.used);
}

int guWaitList() { return 0; }

void guCallList(const void* list) {
  uint32_t address = hh::mem::addr(list);
  if (!list || (address == 0 && list != hh::mem::base())) {
    std::fprintf(stderr, "gu: called list outside the handheld's memory\n");
    return;
  }
  emitAddress(cmd::kCall, address);
}

// The format kept here also decides how clears pack stencil, how debug text is coloured and which
// format the display is given.
void guSetDrawBuffer(int pixelFormat, uint32_t offset, int stride) {
  gLib.drawFormat = pixelFormat & 3;
  gLib.drawOffset = offset & 0xFFFFFF;
  gLib.drawStride = stride;
  emit(cmd::kFrameBufferFormat, static_cast<uint32_t>(gLib.drawFormat));
  emit(cmd::kFrameBuffer, gLib.drawOffset);
  emit(cmd::kFrameBufferWidth, static_cast<uint32_t>(stride) & 0xFFFF);
}

// Writes nothing into the list. The size also bounds clears, debug text and the region that
// writeScissor sends.
void guSetDisplayBuffer(int width, int height, uint32_t offset, int stride) {
  gLib.displayWidth = width;
  gLib.displayHeight = height;
  gLib.displayOffset = offset & 0xFFFFFF;
  gLib.displayStride = stride;
  if (gLib.displayOn) showDisplay();
}

void guSetDepthBuffer(uint32_t offset, int stride) {
  emit(cmd::kDepthBuffer, offset & 0xFFFFFF);
  emit(cmd::kDepthBufferWidth, static_cast<uint32_t>(stride) & 0xFFFF);
}

void guSetScreenOffset(int x, int y) {
  emit(cmd::kScreenOffsetX, static_cast<uint32_t>(x) & 0xFFFF);
  emit(cmd::kScreenOffsetY, static_cast<uint32_t>(y) & 0xFFFF);
}

// The scales are half sizes, rounded down: 480 by 272 gives 240 and -136. The y scale is negative
// because y points up before the viewport and down on the screen.
void guSetViewport(int centerX, int centerY, int width, int height) {
  emitFloat(cmd::kViewportScaleX, static_cast<float>(width / 2));
  emitFloat(cmd::kViewportScaleY, static_cast<float>(-(height / 2)));
  emitFloat(cmd::kViewportCenterX, static_cast<float>(centerX));
  emitFloat(cmd::kViewportCenterY, static_cast<float>(centerY));
}

void guSetScissor(int x0, int y0, int x1, int y1) {
  gLib.scissor[0] = x0, gLib.scissor[1] = y0, gLib.scissor[2] = x1, gLib.scissor[3] = y1;
  // While the test is off the rectangle is only remembered; guEnableState writes it when the test
  // comes on.
  if (gLib.scissorOn) {
    emit(cmd::kScissorStart, corner(x0, y0));
    emit(cmd::kScissorEnd, corner(x1 - 1, y1 - 1));
  }
}

// Places depth -1 at nearDepth by centre and scale. For 65535 and 0 the centre is 32767 and the
// scale -32768, so -1 lands on 32767 + 32768 = 65535.
void guSetDepthRange(int nearDepth, int farDepth) {
  int mid = (nearDepth + farDepth) / 2;
  emitFloat(cmd::kViewportScaleZ, static_cast<float>(mid - nearDepth));
  emitFloat(cmd::kViewportCenterZ, static_cast<float>(mid));
  // The limits must be in rising order even when the range is reversed, hence min and max.
  emit(cmd::kDepthRangeMin, static_cast<uint32_t>(std::clamp(std::min(nearDepth, farDepth), 0, 65535)));
  emit(cmd::kDepthRangeMax, static_cast<uint32_t>(std::clamp(std::max(nearDepth, farDepth), 0, 65535)));
}

void guSetDepthFunction(int function) { emit(cmd::kDepthFunction, static_cast<uint32_t>(function) & 7); }
void guSetFrontFace(int face) { emit(cmd::kFrontFace, static_cast<uint32_t>(face) & 1); }
void guSetShadeModel(int model) { emit(cmd::kShadeModel, static_cast<uint32_t>(model) & 1); }

void guSetDitherMatrix(const int matrix[16]) {
  // Packs a row into four 4-bit fields, column 0 lowest, with negative entries in two's
  // complement: -4, 0, -3, 1 becomes 0x1D0C.
  for (int row = 0; row < 4; ++row) {
    uint32_t v = 0;
    for (int col = 0; col < 4; ++col) v |= (static_cast<uint32_t>(matrix[row * 4 + col]) & 0xF) << (4 * col);
    emit(static_cast<uint8_t>(cmd::kDitherRow0 + row), v);
  }
}

void guSetTextureFunction(int function, int component) {
  gLib.textureFunction = (static_cast<uint32_t>(function) & 7) | (static_cast<uint32_t>(component) & 1) << 8;
  writeTextureFunction();
}

void guSetTextureFilter(int minifying, int magnifying) {
  emit(cmd::kTextureFilter, (static_cast<uint32_t>(minifying) & 7) | (static_cast<uint32_t>(magnifying) & 1) << 8);
}

void guSetTextureLevelMode(int mode, float bias) {
  // The bias is sent as a signed byte in sixteenths: -1.5 becomes -24, stored as 0xE8. NaN and
  // infinities are replaced by 0 first, since converting a NaN to int is undefined.
  float b16 = std::isfinite(bias) ? std::clamp(bias * 16.0f, -128.0f, 127.0f) : 0.0f;
  int b = static_cast<int>(b16);
  emit(cmd::kTextureLevelMode, (static_cast<uint32_t>(mode) & 3) | (static_cast<uint32_t>(b) & 0xFF) << 16);
}

void guSetBlendFunction(int equation, int source, int destination, uint32_t fixedA, uint32_t fixedB) {
  emit(cmd::kBlendMode, (static_cast<uint32_t>(source) & 0xF) | (static_cast<uint32_t>(destination) & 0xF) << 4 |
                            (static_cast<uint32_t>(equation) & 0xF) << 8);
  emit(cmd::kBlendFixedA, fixedA & 0xFFFFFF);
  emit(cmd::kBlendFixedB, fixedB & 0xFFFFFF);
}

// The top byte is cut off so that guClearBuffers can OR the stencil into it.
void guSetClearColor(uint32_t color) { gLib.clearColor = color & 0xFFFFFF; }
void guSetClearDepth(int depth) { gLib.clearDepth = std::clamp(depth, 0, 65535); }
void guSetClearStencil(int stencil) { gLib.clearStencil = stencil & 0xFF; }

// Clears by drawing sprites in clear mode, untransformed, with vertices stored inside the list
// itself. Colour, stencil and depth all come from those vertices, using the values set at the time
// of this call.
void guClearBuffers(int flags) {
  uint32_t color = gLib.clearColor;
  uint32_t stencil = static_cast<uint32_t>(gLib.clearStencil);
  // The stencil is stored in the pixel's alpha, so its bits go to the top of the vertex alpha,
  // where packing to the format keeps them. 5650 has no alpha and takes none.
  switch (gLib.drawFormat) {
    case psm::k8888: color |= stencil << 24; break;
    case psm::k5551: color |= (stencil & 1) << 31; break;
    case psm::k4444: color |= (stencil & 0xF) << 28; break;
    default: break;
  }
  int width = gLib.displayWidth, height = gLib.displayHeight;
  // Rounded up: 480 pixels need 8 strips and so 16 vertices, two corners for each sprite.
  int strips = (flags & gu::kClearFast) ? (width + 63) / 64 : 1;
  int vertices = 2 * strips;
  uint32_t address;
  // A vertex takes 12 bytes: colour 4, three 16-bit coordinates 6, padding 2. Reserving comes
  // before any command, so a list without room never enters clear mode.
  uint8_t* p = reserve(static_cast<uint32_t>(vertices) * 12, address);
  if (!p) return;
  for (int i = 0; i < vertices; ++i) {
    // Even vertices are left edges, odd ones right edges: vertices 2 and 3 give 64 and 128. For a
    // width of 480 the last strip runs from 448 to 512.
    int x = (flags & gu::kClearFast) ? (i / 2 + i % 2) * 64 : (i % 2) * width;
    uint16_t fields[4] = {static_cast<uint16_t>(std::min(x, 1023)), static_cast<uint16_t>((i % 2) * height),
                          static_cast<uint16_t>(gLib.clearDepth), 0};
    std::memcpy(p + 12 * i, &color, 4);
    std::memcpy(p + 12 * i + 4, fields, 8);
  }
  // Bit 0 turns clear mode on; bits 8, 9 and 10 choose colour, stencil and depth.
  uint32_t bits = ((flags & gu::kClearColor) ? 0x100u : 0) | ((flags & gu::kClearStencil) ? 0x200u : 0) |
                  ((flags & gu::kClearDepth) ? 0x400u : 0);
  emit(cmd::kClearMode, 1 | bits);
  emit(cmd::kVertexType, vtype::kThrough | vtype::kColor8888 | vtype::kPosition16);
  emitAddress(cmd::kVertexAddress, address);
  emit(cmd::kPrimitive, static_cast<uint32_t>(prim::kSprites) << 16 | static_cast<uint32_t>(vertices));
  // Only clear mode is put back. The vertex type and address registers keep the clear's values, so
  // the next primitive needs its own.
  emit(cmd::kClearMode, 0);
}

void guEnableState(int state, bool on) {
  // Indexed by the State values, so the order must match the enum. The 0 fills the scissor's
  // place, which is handled before the table is used.
  static constexpr uint8_t kCommand[21] = {cmd::kAlphaTestEnable,   cmd::kDepthTestEnable,  0,
                                           cmd::kStencilTestEnable, cmd::kBlendEnable,      cmd::kCullEnable,
                                           cmd::kDitherEnable,      cmd::kFogEnable,        cmd::kClipEnable,
                                           cmd::kTextureEnable,     cmd::kLightingEnable,   cmd::kLightEnable0,
                                           cmd::kLightEnable0 + 1,  cmd::kLightEnable0 + 2, cmd::kLightEnable0 + 3,
                                           cmd::kLineSmoothEnable,  cmd::kPatchCullEnable,  cmd::kColorTestEnable,
                                           cmd::kLogicOpEnable,     cmd::kReverseNormals,   cmd::kPatchFacing};
  if (state == gu::kScissorTest) {
    gLib.scissorOn = on;
    writeScissor();
  } else if (state == gu::kFragmentDoubling) {
    gLib.doubling = on;
    writeTextureFunction();
  } else if (state >= 0 && state < 21) {
    emit(kCommand[state], on ? 1 : 0);
  }
}

void guDisableState(int state) { guEnableState(state, false); }

// Lays the four stacks end to end, each with at least one matrix. Sizes 1, 1, 3 and 0 start at 0,
// 1, 2 and 5 and need room for 6 matrices, or 96 floats.
void guMatrixStackSetup(float* storage, int projection, int view, int model, int texture) {
  int sizes[4] = {projection, view, model, texture};
  int at = 0;
  for (int i = 0; i < 4; ++i) {
    gLib.depth[i] = std::max(1, sizes[i]);
    gLib.first[i] = at;
    gLib.top[i] = 0;
    at += gLib.depth[i];
  }
  gLib.matrices = storage;
  // Fills every slot but sends nothing: the GE keeps its old matrices until a load, multiply or
  // pop writes one.
  if (storage)
    for (int i = 0; i < at; ++i) std::memcpy(storage + 16 * i, kIdentity, sizeof kIdentity);
  gLib.mode = gu::kModel;
}

void guMatrixMode(int stack) { gLib.mode = std::clamp(stack, 0, 3); }

void guLoadIdentity() { guLoadMatrix(kIdentity); }

void guLoadMatrix(const float* matrix) {
  float* m = topMatrix();
  if (!m || !matrix) return;
  std::memcpy(m, matrix, 16 * sizeof(float));
  writeMatrix();
}

void guMultMatrix(const float* matrix) {
  float* m = topMatrix();
  if (!m || !matrix) return;
  multiply(matrix, m, m);
  writeMatrix();
}

void guPerspective(float fovy, float aspect, float nearZ, float farZ) {
  float ys = 1.0f / std::tan(fovy * 0.5f);
  float p[16] = {};
  p[0] = ys / aspect;
  p[5] = ys;
  // With w = z these two terms give -1 at the near plane and +1 at the far one. For planes 1 and 3
  // they are 2 and -3: z = 1 gives -1 / 1, z = 3 gives 3 / 3. The planes must differ. fovy is the
  // full vertical angle in radians.
  p[10] = (farZ + nearZ) / (farZ - nearZ);
  p[11] = 1.0f;
  p[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
  guMultMatrix(p);
}

// Nothing is sent, because the new top is a copy of the matrix the GE already has for this stack.
// A push onto a full stack is ignored.
void guPushMatrix() {
  float* m = topMatrix();
  if (!m || gLib.top[gLib.mode] + 1 >= gLib.depth[gLib.mode]) return;
  ++gLib.top[gLib.mode];
  std::memcpy(topMatrix(), m, 16 * sizeof(float));
}

void guPopMatrix() {
  if (!gLib.matrices || gLib.top[gLib.mode] == 0) return;
  --gLib.top[gLib.mode];
  // The GE still holds the matrix just dropped, so the uncovered one has to be sent again.
  writeMatrix();
}

void guDisplayEnable(bool on) {
  gLib.displayOn = on;
  showDisplay();
}

void* guSwapDisplayBuffers() {
  // Exchanges only the library's own values and writes no command. The GE goes on drawing to its
  // old buffer until a list sets the new one with guSetDrawBuffer.
  std::swap(gLib.drawOffset, gLib.displayOffset);
  std::swap(gLib.drawStride, gLib.displayStride);
  if (gLib.displayOn) showDisplay();
  return vramPointer(gLib.drawOffset);
}

// Writes pixels from the CPU at once, outside the list and its scissor. Text printed before
// guEndList therefore lies beneath whatever that list draws over it.
void guDebugPrint(int x, int y, uint32_t color, const char* text) {
  if (!text) return;
  int bpp = gLib.drawFormat == psm::k8888 ? 4 : 2;
  // Limited by the stride as well, so that a long line is cut at the right edge instead of running
  // on into the next row.
  int width = std::min(gLib.drawStride, gLib.displayWidth), height = gLib.displayHeight;
  if (gLib.drawStride <= 0 || width <= 0 || height <= 0) return;
  uint32_t bytes = static_cast<uint32_t>(gLib.drawStride) * static_cast<uint32_t>(height) * static_cast<uint32_t>(bpp);
  // Asks for the whole buffer in one piece; after that, the tests on px and py are enough to keep
  // each write inside it.
  auto* frame = static_cast<uint8_t*>(hh::mem::ptr(hh::mem::kVramBase + gLib.drawOffset, bytes));
  if (!frame) return;
  uint32_t value = formatColor(gLib.drawFormat, color);
  int cx = x, cy = y;
  for (const char* s = text; *s; ++s) {
    if (*s == '\n') {
      cx = x;
      cy += kGlyphSize;
      continue;
    }
    const uint8_t* glyph = debugGlyph(*s);
    for (int row = 0; row < kGlyphSize; ++row) {
      int py = cy + row;
      if (py < 0 || py >= height) continue;
      for (int col = 0; col < kGlyphSize; ++col) {
        int px = cx + col;
        // Bit 0 of a glyph row is its leftmost pixel: 0x05 sets columns 0 and 2. Clipping goes
        // pixel by pixel, so characters may lie partly off the screen.
        if (px < 0 || px >= width || !(glyph[row] >> col & 1)) continue;
        uint8_t* p = frame + (static_cast<size_t>(py) * gLib.drawStride + px) * bpp;
        std::memcpy(p, &value, static_cast<size_t>(bpp));
      }
    }
    cx += kGlyphSize;
  }
}
