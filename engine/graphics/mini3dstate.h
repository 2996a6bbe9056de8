// The renderer front end's module state, shared by its units (mini3d, camera,
// draw, lights). Nothing outside engine/graphics includes this.
#pragma once
#include <cstdint>

#include "engine/graphics/mini3d.h"

namespace CMini3D::detail {

constexpr const char* kSite = "engine/graphics/mini3d";
constexpr int kStackEntries = 5;
constexpr int kRowTableSize = 1440;
constexpr int kSoftwareVertexCount = 10;

// Derived-matrix cache bits.
constexpr int kCacheLocalToWorld = 1;
constexpr int kCacheWorldToLocal = 2;
constexpr int kCacheLocalToProjector = 4;
constexpr int kCacheLocalToProjectorBiased = 8;
constexpr int kCacheExtraLight = 16;

// Float indices of a matrix-stack entry.
constexpr int kEye = 16;
constexpr int kLight0 = 20;  // + 4 per light
constexpr int kUnscaled = 32;

struct State {
  int device = 0;

  // colour
  uint32_t color = 0xFFFFFFFF;
  uint32_t colorRGB = 0x00FFFFFF;
  float alpha = 1, red = 1, green = 1, blue = 1;
  int alphaByte = 255;

  int srcBlend = 0;
  int destBlend = 0;
  int alphaRef = 0;
  int renderMode = 2;
  int lighting = 1;
  int cullMode = 0;
  int depthFunc = 0;
  int extraFlags = 517;

  // fog
  int fogRed = 0, fogGreen = 0, fogBlue = 0;
  uint32_t fogColor = 0;
  float fogRedF = 0, fogGreenF = 0, fogBlueF = 0;
  float fogStart = 0, fogEnd = 1600, fogMax = 1, fogScale = 0;

  float depth2D = 3.0f;
  int frameCount = 0;

  screenVertex* tempVertices = nullptr;
  void* softwareBlock = nullptr;
  transformedVertex* softwareVertices = nullptr;

  // frame lock
  bool locked = false;
  uint8_t* colorRows[kRowTableSize] = {};
  uint8_t* depthRows[kRowTableSize] = {};

  // renderer lock
  bool lockEnabled = false;
  int lockCount = 0;
  int lockOwner = 0;
  int initThread = 0;
  int mutex = 0;

  // projection and viewport
  float factorA = 1, factorB = 1, invA = 1, invB = 1;
  float nearClip = 1, farClip = 1600;
  int orthographic = 0;
  float vx0 = 0, vy0 = 0, vx1 = 640, vy1 = 480;
  float halfWidth = 320, negHalfHeight = -240, centreX = 320, centreY = 240;
  int bx0 = 0, by0 = 0, bx1 = 639, by1 = 479;

  // camera
  SVector3 eye{0, 0, 0};
  CMatrix cameraRotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  SVector3 cameraAngles{0, 0, 0};
  float inv[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float planes[4][4] = {};  // right, left, top, bottom: normal, distance

  // matrix stack
  matrixStackEntry stack[kStackEntries] = {};
  int depth = 0;
  bool transformsDirty = true;
  int cacheBits = 0;
  SMatrix44 localToWorld{};
  SMatrix44 worldToLocal{};
  SMatrix44 projector{};
  SMatrix44 biasedProjector{};
  SMatrix44 localToProjector{};
  SMatrix44 localToProjectorBiased{};
  SVector3 extraLightDirection{0, 0, 0};
  SVector3 extraLightLocal{0, 0, 0};

  // lights
  float ambient[3] = {0.5f, 0.5f, 0.5f};
  float lightRed[3] = {1, 0, 0};
  float lightGreen[3] = {1, 0, 0};
  float lightBlue[3] = {1, 0, 0};

  int clipMask = 0;
  float forwardedFloat = 0;  // slot 89's first float; nothing reads it

  SMatrix44 bones[kMaxBoneMatrices] = {};
};

extern State gState;

inline matrixStackEntry& top() { return gState.stack[gState.depth]; }

// Rebuilds an entry's translation row, float 15 and unscaled matrix from its
// eye' and scaled rotation.
void rebuildEntry(matrixStackEntry& e);
// Every change of the camera or the stack: dirty transforms, caches cleared.
void invalidateTransforms();

}  // namespace CMini3D::detail
