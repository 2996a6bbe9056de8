// The scroll route's segments and their shape-dependent operations.
#include "game/core/route_seg.h"

#include <utility>

#include "game/common/wrap.h"
#include "game/core/scroll.h"

namespace {

// How a slope applies to a value: twice, once, a right shift by 1-3, or not
// at all; and its sign.
enum Scale : int8_t { kTwice, kOnce, kHalf, kQuarter, kEighth, kNone };
struct Slope {
  int8_t sign;
  Scale scale;
};

// The slope columns: by shape within the horizontal and vertical families.
constexpr Slope kHorizontalSlopes[11] = {{1, kTwice},  {1, kOnce},  {1, kHalf},    {1, kQuarter},
                                         {1, kEighth}, {1, kNone},  {-1, kEighth}, {-1, kQuarter},
                                         {-1, kHalf},  {-1, kOnce}, {-1, kTwice}};
constexpr Slope kVerticalSlopes[7] = {{1, kOnce},     {1, kHalf},  {1, kQuarter}, {1, kNone},
                                      {-1, kQuarter}, {-1, kHalf}, {-1, kOnce}};

int32_t scaled(int32_t v, Scale scale) {
  switch (scale) {
    case kTwice: return Wrap32(int64_t{v} * 2);
    case kOnce: return v;
    case kHalf: return v >> 1;
    case kQuarter: return v >> 2;
    case kEighth: return v >> 3;
    case kNone: return 0;
  }
  return 0;
}

// The slope applied to v: the sign first, then the scale.
int32_t sloped(int32_t v, Slope s) { return scaled(s.sign < 0 ? Wrap32(-int64_t{v}) : v, s.scale); }

// The route line's gradient applied to v (the cross test): the scale first,
// then the sign, the sign flipped for the shapes that run backwards.
int32_t graded(int32_t v, Slope s, bool backwards) {
  const int32_t m = scaled(v, s.scale);
  return (s.sign < 0) != backwards ? Wrap32(-int64_t{m}) : m;
}

// One shape's handlers, made from its family, direction and slope.
template <int Shape>
struct Handlers {
  static constexpr bool kHorizontal = Shape < 22;
  static constexpr bool kBackwards = kHorizontal ? Shape >= 11 : Shape >= 29;
  static constexpr Slope kSlope = kHorizontal ? kHorizontalSlopes[Shape % 11] : kVerticalSlopes[(Shape - 22) % 7];
  static constexpr int kDirection = kBackwards ? -1 : 1;

  static uint8_t horizontal(const ROUTE_SEG&) { return kHorizontal ? 255 : 0; }

  static void delta(const ROUTE_SEG& seg, int16_t* dx, int16_t* dy) {
    const int16_t length = static_cast<int16_t>(seg.nextStart - seg.start);
    const int16_t main = static_cast<int16_t>(kDirection * length);
    const int16_t cross = static_cast<int16_t>(sloped(length, kSlope));
    *dx = kHorizontal ? main : cross;
    *dy = kHorizontal ? cross : main;
  }

  static int32_t pos(const ROUTE_SEG& seg, int32_t x, int32_t y) {
    const SCROLL_STATE& s = Scroll_state;
    const int32_t along = kHorizontal ? Wrap32(int64_t{x} - Px(s.baseX)) : Wrap32(int64_t{y} - Px(s.baseY));
    return Wrap32(int64_t{Px(seg.start)} + (kBackwards ? -int64_t{along} : along));
  }

  static void point(const ROUTE_SEG& seg, int32_t* x, int32_t* y, int32_t progress) {
    const SCROLL_STATE& s = Scroll_state;
    const int32_t d = Wrap32(int64_t{progress} - Px(seg.start));
    const int32_t main = kBackwards ? Wrap32(-int64_t{d}) : d;
    const int32_t cross = sloped(d, kSlope);
    *x = Wrap32(int64_t{kHorizontal ? main : cross} + Px(s.baseX));
    *y = Wrap32(int64_t{kHorizontal ? cross : main} + Px(s.baseY));
  }

  static uint8_t cross(const ROUTE_SEG&, int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by) {
    const SCROLL_STATE& s = Scroll_state;
    // Along and across the route line: x and y, or y and x.
    int32_t* alongA = kHorizontal ? ax : ay;
    int32_t* alongB = kHorizontal ? bx : by;
    int32_t* acrossA = kHorizontal ? ay : ax;
    int32_t* acrossB = kHorizontal ? by : bx;
    const int16_t base = kHorizontal ? s.baseY : s.baseX;
    if (kSlope.scale != kNone) {
      const int32_t origin = Px(kHorizontal ? s.baseX : s.baseY);
      *alongA = graded(Wrap32(int64_t{*alongA} - origin), kSlope, kBackwards);
      *alongB = graded(Wrap32(int64_t{*alongB} - origin), kSlope, kBackwards);
      *acrossA = Wrap32(int64_t{*acrossA} - *alongA);
      *acrossB = Wrap32(int64_t{*acrossB} - *alongB);
    }
    const int32_t edge = base + s.band;
    const int32_t lower = Px((base < edge ? base : edge) - 1), upper = Px((base > edge ? base : edge) + 1);
    auto code = [&](int32_t h) { return h < lower ? 1 : h > upper ? 2 : 0; };
    const int a = code(*acrossA), b = code(*acrossB);
    return a != 0 && a == b ? 0 : 255;
  }
};

template <int... Shapes>
struct Tables {
  static constexpr uint8_t (*kHorizontal[])(const ROUTE_SEG&) = {Handlers<Shapes>::horizontal...};
  static constexpr void (*kDelta[])(const ROUTE_SEG&, int16_t*, int16_t*) = {Handlers<Shapes>::delta...};
  static constexpr int32_t (*kPos[])(const ROUTE_SEG&, int32_t, int32_t) = {Handlers<Shapes>::pos...};
  static constexpr void (*kPoint[])(const ROUTE_SEG&, int32_t*, int32_t*, int32_t) = {Handlers<Shapes>::point...};
  static constexpr uint8_t (*kCross[])(const ROUTE_SEG&, int32_t*, int32_t*, int32_t*,
                                       int32_t*) = {Handlers<Shapes>::cross...};
};

template <int... I>
constexpr auto makeTables(std::integer_sequence<int, I...>) {
  return Tables<I...>{};
}
using ShapeTables = decltype(makeTables(std::make_integer_sequence<int, kRouteShapeCount>{}));

// Route data is checked at load (shapes 0-35); anything else is a fault of
// the caller, which reads as shape 5, level ground.
int index(const ROUTE_SEG& seg) { return seg.shape >= 0 && seg.shape < kRouteShapeCount ? seg.shape : 5; }

}  // namespace

uint8_t Route_seg_horizontal(const ROUTE_SEG& seg) { return ShapeTables::kHorizontal[index(seg)](seg); }

void Route_seg_delta(const ROUTE_SEG& seg, int16_t* dx, int16_t* dy) { ShapeTables::kDelta[index(seg)](seg, dx, dy); }

int32_t Route_seg_pos(const ROUTE_SEG& seg, int32_t x, int32_t y) { return ShapeTables::kPos[index(seg)](seg, x, y); }

void Route_seg_point(const ROUTE_SEG& seg, int32_t* x, int32_t* y, int32_t progress) {
  ShapeTables::kPoint[index(seg)](seg, x, y, progress);
}

uint8_t Route_seg_cross(const ROUTE_SEG& seg, int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by) {
  return ShapeTables::kCross[index(seg)](seg, ax, ay, bx, by);
}
