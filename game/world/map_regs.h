// MAP_REGS, the collision registers: one global block through which every
// terrain move, ground query and ride test of the game works. Options are set
// by the mover before each call; the results are read back after it.
#pragma once
#include <cstdint>

#include "game/core/position.h"

struct TASK;

// Result flags of a move (MAP_REGS::flags after Map_move).
enum MapFlag : uint16_t {
  kMapGround = 0x1,          // the end point is on the ground
  kMapTouched = 0x2,         // the move touched a surface
  kMapWall = 0x4,            // ... a wall
  kMapCeiling = 0x8,         // ... a ceiling
  kMapMarkerIgnored = 0x10,  // a cell entered sideways from a marker was ignored
  kMapPassed = 0x40,         // the move passed a surface that lets it through
  kMapGaveUp = 0x80,         // given up after too many restarts
  kMapHighLayer = 0x100,     // the ground lies on a cell layer above 0
  kMapCellIgnored = 0x200,   // a cell read as empty for its layer or its code
  kMapMarkerRead = 0x400,    // a marker cell (94 or 95) was read
};

constexpr uint8_t kOn = 255;

struct MAP_REGS {
  // ---- the move and its results ----
  int32_t x, y;    // the point, 16.16 in the current frame
  int32_t dx, dy;  // the displacement still to make
  uint16_t contactAttr;
  int32_t distance;  // result: the ground distance (0x80000000 none)
  uint16_t flags;    // result: MapFlag bits
  uint8_t layer;     // of the last cell read
  uint16_t cls;      // class of the last cell read; result: of the ground
  uint16_t shape;    // last cell's shape or hit result; result: ground angle word
  TASK_POS* frame;   // the frame x, y, dx, dy are in (null: the world)
  TASK_POS* nextFrame;
  TASK* task;
  uint8_t restartCounter;
  TASK_POS* bestFrame;

  // ---- options (0 off, 255 on) ----
  uint8_t layerOpt;  // highest cell layer that counts
  uint8_t passClass1;
  uint8_t noWalls;
  uint8_t snap;
  uint8_t noXClamp, noYClamp;
  int16_t clamp[4];     // x min, y min, width, height: whole pixels from the camera
  uint8_t worldResult;  // 1: the end point in the world instead of the map frame
  uint8_t markerA, markerB;

  // ---- working fields ----
  uint16_t resultFlags;
  int32_t blocked;  // 0 or -1, of the last step
  uint16_t prevShape, lastShape, readLayer;
  int32_t errorTerm;
  int16_t passed;
  int32_t rounding, roundingSaved;
  int32_t passX, passY, passDx, passDy;
  int32_t bestDistance;
  uint16_t bestShape, bestClass, bestLayer;
  const TASK_POS* clipFrame;  // kMapNoFrame for none
  uint8_t restartFlag;
  int32_t prevDx, prevDy;
  int framePos;  // 0 layer 0 next, 1 layer 1 next, 2 the geo objects
  // Sub-steps of the last Map_move (a measure for tests and benchmarks).
  uint32_t subSteps;
};

extern MAP_REGS Map_regs;

// The clip frame's "none" (the game's -1).
extern const TASK_POS* const kMapNoFrame;
constexpr int32_t kMapNoDistance = INT32_MIN;
