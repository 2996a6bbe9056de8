// Inside the GE back end: the scene-list writer and the recorded state its
// units share. Nothing outside engine/psp/ge* includes this.
#pragma once
#include <cstdint>

#include "engine/psp/gebackend.h"
#include "handheld/ge/commands.h"

namespace rendpsp {

constexpr const char* kSite = "engine/psp/rendpsp";
constexpr uint32_t kSceneListBytes = 0xa0000;
constexpr uint32_t kDirectListBytes = 4096;
constexpr uint32_t kFrameBuffer0 = 0x0;
constexpr uint32_t kFrameBuffer1 = 0x44000;
constexpr uint32_t kDepthBufferOffset = 0x88000;
constexpr int kStride = 512;
// The flip's closing return word always fits.
constexpr uint32_t kReservedBytes = 4;

// The back end's list and GE state record.
struct GeListState {
  uint8_t* start = nullptr;  // first byte of the current scene list
  uint8_t* pos = nullptr;    // where the next word goes
  int32_t capacity = 0;
  int32_t formatSelector = 0;
  int32_t viewportWidth = 0, viewportHeight = 0;
  int32_t scissorEnabled = 0;
  int32_t scissorX0 = 0, scissorY0 = 0, scissorX1 = 0, scissorY1 = 0;  // inclusive
  uint32_t clearColor = 0;                                             // 0x00BBGGRR
  int32_t clearStencil = 0;
  int32_t clearDepth = 0;
  int32_t depthNear = 0, depthFar = 0, depthOffset = 0;
  int32_t textureDoubling = 0, textureFunction = 0, textureComponent = 0;
  int32_t textureMapMode = 0, textureProjectionMode = 0;
  int32_t textureMatrixFlag = 0;
};
extern GeListState gList;

// The state-word table and the draw-state words.
struct GeDrawState {
  int32_t words[13] = {};  // 0-2 light colours, 4 texture override, 5 background, 6 equation, 7/8 fixed, 9 alpha ref,
                           // 10/11 culling, 12 clip mask
  uint8_t lighting = 0;
  int32_t srcFactor = 0, destFactor = 0;
  int32_t clampU = 0, clampV = 0;
  int32_t depthFunction = 0;
  uint32_t materialColor = 0;  // 0xAABBGGRR
  uint32_t ambientColor = 0;   // 0xAABBGGRR
  const matrixStackEntry* transforms = nullptr;
  float nearClip = 0, farClip = 0;
  int32_t currentTexture = 0, boundTexture = 0;
  const void* spriteBatch = nullptr;
};
extern GeDrawState gDraw;

extern GeFrontEnd gFrontEnd;

// ---- the writer ----
// True when `bytes` more fit in front of the reserved return word. When they
// do not, the frame's first refusal is logged and nothing may be written.
bool room(uint32_t bytes);
// One word; a word that does not fit is dropped (callers ask room() first).
void put(uint32_t w);
inline void cmd(uint8_t command, uint32_t argument) { put(hh::ge::word(command, argument)); }
inline void fcmd(uint8_t command, float f) { put(hh::ge::floatWord(command, f)); }
// The base word, then the address command.
void address(uint8_t command, uint32_t arenaAddress);
// Bytes of a data block behind its jump, with the data aligned to `align`.
constexpr uint32_t blockBytes(uint32_t bytes, uint32_t align = 4) { return 8 + (align - 4) + ((bytes + 3) & ~3u); }
// A data block inside the list behind a jump over it; room must have been
// checked for blockBytes(bytes, align).
uint8_t* block(uint32_t bytes, uint32_t* arenaAddress, uint32_t align = 4);
// The arena address of host memory the GE reads.
uint32_t arenaAddress(const void* p);
// A new frame: the overflow message may be logged again.
void newFrame();

// The front end's packed colour and the GE's byte order.
inline uint32_t swapRedBlue(uint32_t argb) {
  return (argb & 0xFF00FF00u) | (argb & 0xFF) << 16 | ((argb >> 16) & 0xFF);
}

// Bytes applyDrawState may write at most.
constexpr uint32_t kDrawStateMaxBytes = 160 * 4;

// The frame buffer the current frame draws into.
uint32_t currentFrameBuffer();
// Frees every back-end texture and restarts the handles.
void geResetTextures();

}  // namespace rendpsp
