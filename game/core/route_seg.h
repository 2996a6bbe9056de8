// The scroll route's segments and the five operations that depend on a
// segment's shape, each dispatched through its own table of 36 handlers.
// A shape fixes the main axis along which progress runs (x for 0-21, y for
// 22-35), the direction (0-10 right, 11-21 left, 22-28 up, 29-35 down) and
// the slope of the other coordinate per pixel of progress; fractional slopes
// are arithmetic shifts applied after the sign ((-d) >> 3, not -(d >> 3)).
// The handlers read the route's base point and band from the scroll state.
#pragma once
#include <cstdint>

constexpr int kRouteShapeCount = 36;

// A segment as stored, and the start of the record after it.
struct ROUTE_SEG {
  uint16_t start;
  int16_t shape;  // 0-35
  int16_t unused;
  int16_t crossShift;   // added to the base's cross axis on entry
  int16_t cameraCross;  // the camera's cross offset
  uint16_t nextStart;
};

uint8_t Route_seg_horizontal(const ROUTE_SEG& seg);
void Route_seg_delta(const ROUTE_SEG& seg, int16_t* dx, int16_t* dy);
int32_t Route_seg_pos(const ROUTE_SEG& seg, int32_t x, int32_t y);
void Route_seg_point(const ROUTE_SEG& seg, int32_t* x, int32_t* y, int32_t progress);
// Whether the move from a to b can touch the segment's strip; the four
// values are overwritten with working values.
uint8_t Route_seg_cross(const ROUTE_SEG& seg, int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by);
