// Moving solids: up to 32 geo objects, each a cell map (GEO_MAP) registered at
// an offset from its owner and a moving frame that the terrain movement
// visits like the collision layers. A coarse grid of 32-pixel columns and
// rows around the screen, one bit per slot, narrows a move to the solids its
// swept box can touch.
#pragma once
#include <cstdint>

#include "game/core/position.h"

struct TASK;
struct GEO_MAP;

constexpr int kGeoObjSlots = 32;
constexpr int kGeoGridColumns = 24;
constexpr int kGeoGridRows = 24;

struct GEO_OBJ {
  TASK_POS pos;    // the solid's frame, parented to the map frame
  GEO_MAP* map;    // null: the slot is free
  int16_t linger;  // frames a released slot stays updated and unused
};

extern GEO_OBJ Geo_Obj_Table[kGeoObjSlots];

// The slot's broad-phase masks (bit n for slot n), rebuilt every frame.
struct GEO_MASKS {
  uint32_t column[kGeoGridColumns];
  uint32_t row[kGeoGridRows];
  uint32_t layer[3];
  uint32_t candidates;
  int16_t scan;
};
extern GEO_MASKS Geo_masks;

// Task kill hook: gives the task's slot back. (The creation hook, no slot
// owned, is the task system's own: Task_clear sets the slot byte to 255.)
void GeoObj_on_kill(TASK* task);
// Every area: every slot free, linger 0, positions cleared.
void GeoObj_reset();
// Every frame before the objects run: the masks rebuilt from the slots.
void GeoObj_frame();
// Registers or moves the task's solid at its absolute position plus (ox, oy)
// whole pixels; answers its slot, 255 when none was free.
uint8_t GeoObj_set_at(TASK* task, GEO_MAP* map, int16_t ox, int16_t oy);
uint8_t GeoObj_set(TASK* task, GEO_MAP* map);
void GeoObj_clear(TASK* task);
// The candidate mask of a move (or a query) from (x, y) by (dx, dy) in frame.
void GeoObj_candidates(const TASK_POS* frame, int32_t x, int32_t y, int32_t dx, int32_t dy);
// The next candidate's frame for the move of task, or null when none is left.
TASK_POS* GeoObj_next(const TASK_POS* current, const TASK* task);
// The geo object whose frame this is, or null.
GEO_OBJ* GeoObj_of_frame(const TASK_POS* frame);
