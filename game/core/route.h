// Walking the scroll route: the current segment is an index into the route
// of the scroll state, and the base point (the current segment's start on the
// route) moves with every step along it.
#pragma once
#include <cstdint>

#include "game/core/route_seg.h"

constexpr int16_t kNoSegment = -1;

// Segment i of the current route with its next record's start.
ROUTE_SEG Route_seg(int16_t i);
// Route n (0 none) from (x, y); Route_clear is Route_set (0, 0, 0).
void Route_set(uint16_t route, int16_t x, int16_t y);
void Route_clear();
int16_t Route_end_get();
int16_t Route_seg_end_get();
uint8_t Route_at_last();

// On a segment index held by the caller.
uint8_t Route_seg_next(int16_t* seg);
void Route_seg_prev(int16_t* seg);
uint8_t Route_seg_is_first(int16_t seg);
uint8_t Route_seg_is_last(int16_t seg);
// Walks seg to the segment holding progress p (16.16); returns p clamped to
// the route.
int32_t Route_seg_find(int16_t* seg, int32_t p);

int32_t Route_progress_of(int32_t x, int32_t y);
// The route point at p and the band across it; the found segment becomes
// current. False without a route (the base point, no band).
bool Route_point_at(int32_t p, int32_t* x, int32_t* y, int32_t* bandX, int32_t* bandY);
void Camera_target_place(int32_t p);
void Route_place_camera(int32_t p);
void Route_progress_pair(int32_t* camera, int32_t* target);
