// The small routines every object calls: whether a box has left the screen
// or the stage, the trigonometry of the 256-step angle (1.0 = 256, angle 0
// along +x, 64 along +y), a cell lookup in a scroll layer's collision map,
// the stage-record lookup, the scroll flags and water palettes of the current
// stretch, and the debug geometry view. Truth values are 255 and 0.
#pragma once
#include <cstdint>

#include "game/data/stage_data.h"

struct HIT_BOX;
struct TASK;

// Boxes are {x, y, width, height} relative to the task's absolute position,
// mirrored with the task.
uint8_t Screen_out(const TASK* task, const int16_t box[4]);
uint8_t Screen_out_dir(const TASK* task, const int16_t box[4]);
uint8_t Screen_out_vel(const TASK* task, const int16_t box[4]);
uint8_t Stage_out_dir(const TASK* task, const int16_t box[4]);
// 255 when the box lies wholly outside the scroll extents on any side,
// whether or not the task moves.
uint8_t Stage_out(const TASK* task, const int16_t box[4]);
// The same for a hit box.
uint8_t Screen_out(const TASK* task, const HIT_BOX& box);
uint8_t Stage_out_dir(const TASK* task, const HIT_BOX& box);

uint16_t Scroll_flags();
uint8_t Scroll_stop_reached();
uint8_t Water_palettes_get(uint16_t* splash, uint16_t* column);

// The stored cell of scroll layer `layer` (0-3) at (x, y) in stage pixels; 0
// outside its map or without one.
uint16_t GeoCell_get(int layer, int16_t x, int16_t y);

void Polar_vel_s(int16_t speed, uint8_t angle, int16_t* x, int16_t* y);
void Polar_vel_px(int16_t speed, uint8_t angle, int32_t* x, int32_t* y);
void Polar_vel(int32_t speed, uint8_t angle, int32_t* x, int32_t* y);
void Polar_vel_fine(int32_t speed, uint16_t angle, int32_t* x, int32_t* y);
uint8_t Atan_get(int16_t dx, int16_t dy);
int16_t Dist_get(int16_t dx, int16_t dy);

// Stage records: a number above 13 gives record 0.
uint8_t Stage_record_get(uint8_t number);
// Entry n of the record's areas, the last one when n runs past the list;
// counted on a signed byte, so 129-255 give entry 0. False (and nothing
// written) for a record without areas.
bool Stage_area_get(uint8_t record, uint8_t n, STAGE_AREA* area);

void Geo_debug_view();
