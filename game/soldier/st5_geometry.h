// The fifth stage's own solids: a shaft of cell blocks that recycle
// themselves downward as the view descends, and the collapsing bridge of two
// halves, each a floor solid under a chain of ten bending sprite segments.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/map_cell.h"

namespace soldier {

constexpr uint16_t kSt53GeoEnemyId = 0xde;
constexpr uint16_t kSt56GeoEnemyId = 0xdf;

// A block of 10 x 10 cells whose codes live in its table task's work area.
constexpr int kSt53BlockCells = 10;
constexpr int kSt53CellBytes = kSt53BlockCells * kSt53BlockCells;

struct ST53CELL_WORK {
  GEO_MAP shape;
  TaskRef table;
};

// Spawn words: 0 bridge type (0 level, 1 rising, 2 falling), 1 the collapse
// setting (1: only damage type 18 brings it down, and the halves fall in
// view; otherwise the kill-all also does once spawn group 1 is empty, and
// the halves go at once).
struct ST56GEO_WORK {
  uint16_t type;
  int16_t setting;
};

// Collapse states of a half.
constexpr int16_t kBridgeStanding = 0, kBridgeCollapsing = 1, kBridgeFinished = 2;

struct ST56CTRL_WORK {
  uint16_t type;
  int16_t setting;
  uint8_t side;  // 0 left, 1 right
  GEO_MAP* floor;
  int16_t state;
};

struct ST56SET_WORK {
  uint16_t type;
  uint8_t side;
  GEO_MAP* floor;
};

struct ST56DISP_WORK {
  uint16_t type;
  int16_t setting;
  TaskRef control;
  uint8_t side;
  uint8_t index;  // 0-9 from the control outward
  uint16_t anim;
  int16_t bend;   // 65536ths of a turn, from the previous segment
  int16_t angle;  // the segment's own, the bends summed
  int16_t lengthFactor;
  uint16_t phase;
  int32_t firstX, firstY;
};

constexpr int kBridgeSegments = 10;
constexpr uint16_t kBridgeBank = 118;

void St53Geo_Task(TASK* task);
void St53GeoCell_Task(TASK* task);
void St53Geo_tbl_Task(TASK* task);
void St56Geo_Task(TASK* task);
void St56Geo_Control_Task(TASK* task);
void St56Geo_Set_Task(TASK* task);
void St56Geo_Disp_Task(TASK* task);

// The floor solid of a bridge type (0-2) and side (0-1).
GEO_MAP* St56_floor_shape(int type, int side);

void St5_geometry_register();

}  // namespace soldier
