// Route points: where along the scroll route a player (re-)enters the stage,
// with an entry move and a kind that tells the player's control step what to
// do next. The stage record gives the first point; once a player has used
// it, the current point follows the stage progress through a route-point
// table. The same point places the item a player drops on entry.
//
// ROUTE_POINT, 12 bytes: x, y (pixels), flags (bit 1 x relative to the
// camera, bit 0 y), entry move x, y, kind. ROUTE_POINT_ROW, 18 bytes:
// progress threshold, a spare, item index, then a ROUTE_POINT.
#pragma once
#include <cstdint>

struct TASK;

struct RoutePoint {
  int16_t x, y;
  uint16_t flags;
  int16_t moveX, moveY;
  uint16_t kind;
};
// A null point reads as the built-in one (an area without a route point).
RoutePoint Route_point_read(const uint8_t* point);

// Table n of the program data (0: the built-in one, also for a number that
// names none).
void Route_points_set(uint16_t table);
// A list of the caller's own (rows of 18 bytes, the last one's threshold
// never reached), kept by pointer.
void Route_points_set(const uint8_t* rows, uint32_t count);
// The point (12 bytes), or null for the built-in default.
void Route_point_init(const uint8_t* point);
uint8_t Route_point_used();
// The current row (18 bytes) after advancing it with the stage progress.
const uint8_t* Route_point_row();
void Route_point_pos(const uint8_t* point, int16_t* x, int16_t* y);
uint16_t Route_point_move(TASK* task, uint8_t flip);
uint16_t Route_point_place(TASK* task, const uint8_t* point, uint8_t flip, int16_t x, int16_t y);
uint16_t Route_point_kind();
uint16_t Route_item_drop(TASK* task, uint8_t flip);
void Route_point_frame();
void Route_hook_call(TASK* task);
