// Walking the scroll route: the current segment and the base point moving along it.
#include "game/core/route.h"

#include "game/common/le.h"
#include "game/common/wrap.h"
#include "game/core/scroll.h"
#include "game/data/route_data.h"

namespace {

// Converts a camera position into progress along the route and progress back into a position,
// stepping through the route's records. S.segment and the base point belong together: a step moves
// the shared base even when the index is the caller's own copy, so a walked index has to be stored
// in S.segment or walked back. Route_set starts a route, Route_seg_find walks to a progress value,
// and Route_progress_of, Route_point_at and Route_progress_pair leave the segment they reached as
// the current one. Without a route they fall back to zero or to the base point.
SCROLL_STATE& S = Scroll_state;

const uint8_t* records() { return Route_records(S.route); }

void addCross(const ROUTE_SEG& seg, int sign) {
  if (Route_seg_horizontal(seg))
    S.baseY = Wrap16(S.baseY + sign * seg.crossShift);
  else
    S.baseX = Wrap16(S.baseX + sign * seg.crossShift);
}

void addDelta(const ROUTE_SEG& seg, int sign) {
  int16_t dx, dy;
  Route_seg_delta(seg, &dx, &dy);
  S.baseX = Wrap16(S.baseX + sign * dx);
  S.baseY = Wrap16(S.baseY + sign * dy);
}

// i < start and i >= start, compared as signed 16-bit differences.
bool before(int32_t p, uint16_t start) { return Wrap16((p >> 16) - start) < 0; }

}  // namespace

// Reads one field past the record, the start of record i + 1, so the last segment needs a closing
// record whose start is the route's end.
ROUTE_SEG Route_seg(int16_t i) {
  const uint8_t* r = records() + i * kRouteSegBytes;
  return ROUTE_SEG{Le_u16(r), Le_s16(r + 2), Le_s16(r + 4), Le_s16(r + 6), Le_s16(r + 8), Le_u16(r + kRouteSegBytes)};
}

void Route_set(uint16_t route, int16_t x, int16_t y) {
  Camera_x = Px(x);
  Camera_y = Px(y);
  S.band = 0;
  // A number without records becomes 0, which the other functions here test as "no route".
  S.route = Route_records(route) ? route : 0;
  S.segment = S.route ? 0 : kNoSegment;
  S.baseX = x;
  S.baseY = y;
  if (!S.route) return;
  const ROUTE_SEG first = Route_seg(0);
  addCross(first, 1);
  if (Route_seg_horizontal(first))
    Camera_y = Wrap32(int64_t{Camera_y} + Px(first.cameraCross));
  else
    Camera_x = Wrap32(int64_t{Camera_x} + Px(first.cameraCross));
}

void Route_clear() { Route_set(0, 0, 0); }

// The last whole progress value on the route: a closing start of 1000 gives 999. Without records
// the result is kNoStop.
int16_t Route_end_get() {
  uint32_t segments = 0;
  const uint8_t* r = Route_records(S.route, &segments);
  return r ? Wrap16(Le_u16(r + segments * kRouteSegBytes) - 1) : kNoStop;
}

int16_t Route_seg_end_get() { return S.route ? static_cast<int16_t>(Route_seg(S.segment).nextStart) : 0; }

uint8_t Route_at_last() { return !S.route || Route_seg_is_last(S.segment) ? 255 : 0; }

uint8_t Route_seg_next(int16_t* seg) {
  // The base leaves by the old segment's length and slope before it takes the new segment's cross
  // shift. Route_seg_prev undoes the same two steps in reverse order, so a step there and back
  // restores the base exactly.
  addDelta(Route_seg(*seg), 1);
  ++*seg;
  addCross(Route_seg(*seg), 1);
  return 255;
}

void Route_seg_prev(int16_t* seg) {
  addCross(Route_seg(*seg), -1);
  --*seg;
  addDelta(Route_seg(*seg), -1);
}

uint8_t Route_seg_is_first(int16_t seg) { return Route_seg(seg).start == 0 ? 255 : 0; }

uint8_t Route_seg_is_last(int16_t seg) {
  uint32_t segments = 0;
  Route_records(S.route, &segments);
  return seg + 1 >= static_cast<int32_t>(segments) ? 255 : 0;
}

// Each pass steps one segment towards p, and the base moves along. Past the end, the result is the
// last 16.16 value before nextStart: for 100 that is 0x63FFFF, whole part 99, so it still counts
// as inside the last segment.
int32_t Route_seg_find(int16_t* seg, int32_t p) {
  for (;;) {
    const ROUTE_SEG s = Route_seg(*seg);
    if (before(p, s.start)) {
      if (Route_seg_is_first(*seg)) return Px(s.start);
      Route_seg_prev(seg);
    } else if (before(p, s.nextStart)) {
      return p;
    } else {
      if (Route_seg_is_last(*seg)) return Wrap32(int64_t{Px(s.nextStart)} - 1);
      Route_seg_next(seg);
    }
  }
}

int32_t Route_progress_of(int32_t x, int32_t y) {
  if (!S.route) return 0;
  for (;;) {
    const int32_t p = Route_seg_pos(Route_seg(S.segment), x, y);
    // The base moves with walked, so when the segment changes the index must be stored before the
    // next pass. The position is then measured again, because another segment may run along the
    // other axis; the loop ends once a segment holds its own measurement. The clamped value is
    // dropped, so a point off the ends of the route gives a progress outside it.
    int16_t walked = S.segment;
    Route_seg_find(&walked, p);
    if (walked == S.segment) return p;
    S.segment = walked;
  }
}

bool Route_point_at(int32_t p, int32_t* x, int32_t* y, int32_t* bandX, int32_t* bandY) {
  *bandX = *bandY = 0;
  if (!S.route) {
    *x = Px(S.baseX);
    *y = Px(S.baseY);
    return false;
  }
  // Passing S.segment itself keeps the index in step with the base that the walk moves.
  const int32_t clamped = Route_seg_find(&S.segment, p);
  const ROUTE_SEG seg = Route_seg(S.segment);
  Route_seg_point(seg, x, y, clamped);
  (Route_seg_horizontal(seg) ? *bandY : *bandX) = Px(S.band);
  return true;
}

// On the main axis the band is 0, so both ends of the clamp are equal and the target is pinned to
// the route point. Across it the target may stay anywhere in the strip: y = 100 with a band of -20
// allows 80 to 100.
void Camera_target_place(int32_t p) {
  int32_t x, y, bandX, bandY;
  if (!Route_point_at(p, &x, &y, &bandX, &bandY)) {
    S.targetX = x;
    S.targetY = y;
    return;
  }
  // Into the band's strip: the lower end first, then the upper.
  auto clamp = [](int32_t v, int32_t a, int32_t b) {
    const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    v = v > lo ? v : lo;
    return v < hi ? v : hi;
  };
  S.targetY = clamp(S.targetY, y, Wrap32(int64_t{y} + bandY));
  S.targetX = clamp(S.targetX, x, Wrap32(int64_t{x} + bandX));
}

void Route_place_camera(int32_t p) {
  int32_t bandX, bandY;
  // The camera is the output here, so without a route it lands on the base point before the
  // return.
  if (!Route_point_at(p, &Camera_x, &Camera_y, &bandX, &bandY)) return;
  const ROUTE_SEG seg = Route_seg(S.segment);
  Camera_x = Wrap32(int64_t{Camera_x} + Px(seg.cameraCross));
  if (Route_seg_horizontal(seg)) Camera_y = Wrap32(int64_t{Camera_y} + Px(seg.cameraCross));
}

void Route_progress_pair(int32_t* camera, int32_t* target) {
  if (!S.route) {
    *camera = *target = 0;
    return;
  }
  const ROUTE_SEG current = Route_seg(S.segment);
  const int32_t c = Route_seg_pos(current, Camera_x, Camera_y);
  // Both ends are measured on the segment current at the start, and t keeps that measurement while
  // s walks on.
  int32_t t = Route_seg_pos(current, S.targetX, S.targetY);
  *camera = c;
  // Whether the straight move from the camera to the target touches the
  // strip of segment s.
  auto crosses = [&](int16_t s) {
    // Copies, because the cross test overwrites its arguments. It also reads the shared base, so s
    // must already have been stepped to.
    int32_t ax = Camera_x, ay = Camera_y, bx = S.targetX, by = S.targetY;
    return Route_seg_cross(Route_seg(s), &ax, &ay, &bx, &by) == 255;
  };
  int16_t s = S.segment;
  for (;;) {
    const ROUTE_SEG seg = Route_seg(s);
    // With a segment of 0 to 100, c = 95 and t = 103, the next segment is tried. If the move
    // touches its strip, t stays 103 and is checked there; if not, the step is undone and t is
    // held just below 100.
    if (t >= c && !before(t, seg.nextStart)) {
      if (!Route_seg_is_last(s)) {
        Route_seg_next(&s);
        if (crosses(s)) continue;
        Route_seg_prev(&s);
      }
      t = Wrap32(int64_t{Px(Route_seg(s).nextStart)} - 1);
      break;
    }
    if (!before(t, seg.start)) break;
    if (Route_seg_is_first(s)) {
      t = Px(seg.start);
      break;
    }
    Route_seg_prev(&s);
    if (crosses(s)) continue;
    Route_seg_next(&s);
    t = Px(Route_seg(s).start);
    break;
  }
  // The base has moved with s, so the index has to follow it.
  S.segment = s;
  *target = t;
}
