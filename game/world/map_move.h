// Terrain movement: one point moved by one displacement through the two
// collision layers and the moving solids, in sub-steps of at most one cell.
// It stops at surfaces, slides along slopes, passes one-way surfaces, digs
// diggable solids, finds the ground under its end and keeps inside the
// screen box; a frame that shortens the move makes the frames before it test
// again. The options in Map_regs must have been set (obj_move.h does).
#pragma once
#include <cstdint>

#include "game/world/map_regs.h"

// Moves (x, y) by (dx, dy), all 16.16 in frame (null: the world). After it
// the registers hold the end point and the displacement made in the result
// frame (the solid stood on, else the map frame), the flags, the ground's
// class and angle word and its distance.
void Map_move(TASK* task, TASK_POS* frame, int32_t x, int32_t y, int32_t dx, int32_t dy);

// The frame that last shortened the last move (a layer, a solid, null for the
// screen clamp), or kMapNoFrame when nothing did.
const TASK_POS* Map_landed_floor();

// ---- shared with the terrain queries ----
// Starts the list of frames a move visits: the collision layers with a map,
// then the geo objects that GeoObj_candidates named.
void Map_frames_start();
// The next frame of the list, null when it is done. Each call puts the map
// frame's position into both collision layers' records.
TASK_POS* Map_frames_next();
// Reads the cell under the point as a step entering it does (the marker,
// block and layer rules); horizontal for a sideways entry.
void Map_cell_cross(bool horizontal);
// The current shape's distance at the point on one axis (the y-distance with
// its one-pixel rule), d the move on that axis.
int32_t Map_xdist(int32_t dx);
int32_t Map_ydist(int32_t dy);
