// The small routines every object calls: off-screen and off-stage tests, angles and distances.
#include "game/core/geo_helpers.h"

#include <cmath>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/overlay.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/scroll_layer.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/data/collision_data.h"
#include "game/data/hit_def.h"

namespace {

// Answers geometry questions for objects. The box tests place a box at the task's position, flip
// it by the draw flags and compare its edges with the camera's view or with the scroll extents.
// The cell lookup turns stage pixels into an index into a layer's map, and the debug view sweeps
// that lookup across the screen. The angle routines go from angle to vector through the sine
// table, and from vector to angle through two tables built on first use. The scroll state behind
// this alias is only read here.
SCROLL_STATE& S = Scroll_state;

// The arc tangent's tables (the sine is the motion scripts' Sine_Table).
struct Tables {
  int8_t log[256];     // floor(16 log2 n), 0 for 0 and 1
  uint8_t ratio[256];  // atan(2^((i - 128) / 16)) in angle steps
};

// The tables are filled on the first call and shared afterwards. Sixteen entries of ratio double
// the slope: entry 128 is atan(1), 32 steps, and entry 144 is atan(2), 45 steps.
const Tables& tables() {
  static const Tables t = [] {
    Tables m{};
    for (int i = 0; i < 256; ++i) {
      // The factor 16 is the largest that fits the signed byte: 255 gives floor(127.9) = 127.
      m.log[i] = i < 2 ? 0 : static_cast<int8_t>(std::floor(16.0 * std::log2(static_cast<double>(i))));
      m.ratio[i] = static_cast<uint8_t>(std::lround(std::atan(std::pow(2.0, (i - 128) / 16.0)) * 128.0 / M_PI));
    }
    return m;
  }();
  return t;
}

int16_t sine(uint8_t a) { return Sine_Table[a]; }
// The sum is an int and does not wrap at 256, so Sine_Table must run on to index 319 for angle
// 255.
int16_t cosine(uint8_t a) { return Sine_Table[a + 64]; }

// The box placed at the task: its edges, mirrored with the task.
struct Edges {
  int16_t x0, x1, y0, y1;
};

Edges placed(const TASK* task, const int16_t box[4]) {
  int16_t x = box[0], y = box[1];
  // Mirroring keeps the width positive and moves the start: x 10 with width 20 becomes x -30,
  // covering -30 to -10.
  if (task->drawFlags & 1) x = Wrap16(-(x + box[2]));
  if (task->drawFlags & 2) y = Wrap16(-(y + box[3]));
  Edges e;
  e.x0 = Wrap16(Int16of(task->posLink->absX) + x);
  e.x1 = Wrap16(e.x0 + box[2]);
  e.y0 = Wrap16(Int16of(task->posLink->absY) + y);
  e.y1 = Wrap16(e.y0 + box[3]);
  return e;
}

// The sign of an axis's motion: +1, -1 or 0.
int sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

// The box is out once its nearer edge lies more than 16 pixels beyond the view; exactly 16 still
// counts as on screen. Y grows upward, so the lower edge y0 is held against the top.
uint8_t Screen_out(const TASK* task, const int16_t box[4]) {
  const Edges e = placed(task, box);
  const int32_t cx = Camera_ix(), cy = Camera_iy();
  if (e.y0 > cy + View.visibleTop + 16 || e.y1 < cy + View.visibleBottom - 16) return 255;
  if (e.x0 > cx + View.visibleRight + 16 || e.x1 < cx + View.visibleLeft - 16) return 255;
  return 0;
}

// Only the side the task moves toward is tested, so an object coming in from outside survives
// until it has crossed the view. The direction comes from the previous position, which must still
// be the last frame's. Either axis alone can give 255.
uint8_t Screen_out_dir(const TASK* task, const int16_t box[4]) {
  const Edges e = placed(task, box);
  const TASK_POS& p = *task->posLink;
  const int32_t cx = Camera_ix(), cy = Camera_iy();
  const int32_t y = Int16of(p.absY), x = Int16of(p.absX);
  // The full 16.16 values are compared, so movement of less than a pixel still has a direction; 64
  // bits keep the difference from overflowing.
  switch (sign(int64_t{p.absY} - p.prevY)) {
    case 1:
      if (e.y0 > cy + View.visibleTop) return 255;
      break;
    case -1:
      if (e.y1 < cy + View.visibleBottom) return 255;
      break;
    default:
      // Without motion on this axis the task's own position counts, not the box, and it gets 480
      // pixels of slack (640 across).
      if (y > cy + View.visibleTop + 480 || y < cy + View.visibleBottom - 480) return 255;
  }
  switch (sign(int64_t{p.absX} - p.prevX)) {
    case 1: return e.x0 > cx + View.visibleRight ? 255 : 0;
    case -1: return e.x1 < cx + View.visibleLeft ? 255 : 0;
    default: return x > cx + View.visibleRight + 640 || x < cx + View.visibleLeft - 640 ? 255 : 0;
  }
}

// Takes the direction from the velocity instead. A task with no velocity at all is never out, but
// when just one axis is still, both sides of that axis are tested.
uint8_t Screen_out_vel(const TASK* task, const int16_t box[4]) {
  const TASK_POS& p = *task->posLink;
  if (p.vx == 0 && p.vy == 0) return 0;
  const Edges e = placed(task, box);
  const int32_t cx = Camera_ix(), cy = Camera_iy();
  const bool above = e.y0 > cy + View.visibleTop, below = e.y1 < cy + View.visibleBottom;
  if ((p.vy > 0 && above) || (p.vy < 0 && below) || (p.vy == 0 && (above || below))) return 255;
  const bool right = e.x0 > cx + View.visibleRight, left = e.x1 < cx + View.visibleLeft;
  if ((p.vx > 0 && right) || (p.vx < 0 && left) || (p.vx == 0 && (right || left))) return 255;
  return 0;
}

uint8_t Stage_out_dir(const TASK* task, const int16_t box[4]) {
  const Edges e = placed(task, box);
  const TASK_POS& p = *task->posLink;
  // Whole pixels are compared here, so movement within one pixel counts as none, and an axis
  // without motion is not tested.
  const int my = sign(Int16of(p.absY) - Int16of(p.prevY)), mx = sign(Int16of(p.absX) - Int16of(p.prevX));
  if (my > 0 && e.y0 > S.extentHighY) return 255;
  // The bracket is how much taller the view is than 240 pixels. It is zero at 240; a view 40
  // pixels taller lets the box go 40 pixels further below the extent.
  if (my < 0 && e.y1 + (View.visibleTop - View.visibleBottom - 240) < S.extentLowY) return 255;
  if (mx > 0 && e.x0 > S.extentHighX) return 255;
  if (mx < 0 && e.x1 + (View.visibleRight - View.visibleLeft - 320) < S.extentLowX) return 255;
  return 0;
}

uint8_t Stage_out(const TASK* task, const int16_t box[4]) {
  const Edges e = placed(task, box);
  return e.y0 > S.extentHighY || e.y1 + (View.visibleTop - View.visibleBottom - 240) < S.extentLowY ||
                 e.x0 > S.extentHighX || e.x1 + (View.visibleRight - View.visibleLeft - 320) < S.extentLowX
             ? 255
             : 0;
}

uint8_t Screen_out(const TASK* task, const HIT_BOX& box) {
  const int16_t b[4] = {box.x, box.y, box.w, box.h};
  return Screen_out(task, b);
}

uint8_t Stage_out_dir(const TASK* task, const HIT_BOX& box) {
  const int16_t b[4] = {box.x, box.y, box.w, box.h};
  return Stage_out_dir(task, b);
}

uint16_t Scroll_flags() { return S.scrollFlags; }

uint8_t Scroll_stop_reached() { return Stage_progress() >= S.forwardStop ? 255 : 0; }

uint8_t Water_palettes_get(uint16_t* splash, uint16_t* column) {
  // The column word alone marks a stretch without water palettes. Both outputs are still filled,
  // with fixed defaults, so a caller may use them whatever the answer.
  if (S.waterColumn == 0xFFFF) {
    *splash = 528;
    *column = 524;
    return 0;
  }
  *splash = S.waterSplash;
  *column = S.waterColumn;
  return 255;
}

uint16_t GeoCell_get(int layer, int16_t x, int16_t y) {
  const SCROLL_LAYER* l = Layer_get(layer);
  // Origins count 16 pixels and cells 8. The shift rounds down, so a position just left of the
  // origin gives column -1 and is refused below.
  const int32_t c = Wrap16(x - 16 * l->originX) >> 3;
  const int32_t v = Wrap16(y - 16 * l->originY) >> 3;
  // Rows run downward from the origin while y runs upward: 1 to 8 pixels below it is row 0, and
  // anything at or above it is negative.
  const int32_t r = -v - 1;
  const CollisionMap& map = l->map;
  if (!Layer_map_number(l) || !map.cells) return 0;
  // The header's size, which the program data's check ties to the map's.
  const int32_t w = Layer_map_width(l), h = Layer_map_height(l);
  if (c < 0 || r < 0 || c > 2 * w - 1 || r > 2 * h - 1) return 0;
  if (static_cast<uint32_t>(c) >= map.entries) return 0;
  // The map opens with one offset per column, counted from that entry's own place. Column 3 with
  // offset 100 and row 2 reads entry 3 + 100 + 2 = 105.
  const uint32_t at = static_cast<uint32_t>(c) + map.entry(static_cast<uint32_t>(c)) + static_cast<uint32_t>(r);
  return at < map.entries ? map.entry(at) : 0;
}

void Polar_vel_s(int16_t speed, uint8_t angle, int16_t* x, int16_t* y) {
  *x = Wrap16((speed * cosine(angle)) >> 8);
  *y = Wrap16((speed * sine(angle)) >> 8);
}

// Takes whole pixels and gives 16.16: speed 3 at angle 0 is 3 * 256 * 256 = 0x30000.
void Polar_vel_px(int16_t speed, uint8_t angle, int32_t* x, int32_t* y) {
  *x = Wrap32(int64_t{speed * cosine(angle)} * 256);
  *y = Wrap32(int64_t{speed * sine(angle)} * 256);
}

void Polar_vel(int32_t speed, uint8_t angle, int32_t* x, int32_t* y) {
  // Reduces a 16.16 speed to 8.8, so that the product with the table's 8.8 value is 16.16 again.
  // The signed 16 bits hold speeds below 128 pixels.
  const int16_t s = Wrap16(speed >> 8);
  *x = s * cosine(angle);
  *y = s * sine(angle);
}

void Polar_vel_fine(int32_t speed, uint16_t angle, int32_t* x, int32_t* y) {
  // Only the high byte of the angle picks the direction. Unlike Polar_vel, the speed is not cut to
  // 16 bits.
  const uint8_t a = static_cast<uint8_t>(angle >> 8);
  const int32_t s = speed >> 8;
  *x = Wrap32(int64_t{s} * cosine(a));
  *y = Wrap32(int64_t{s} * sine(a));
}

uint8_t Atan_get(int16_t dx, int16_t dy) {
  const Tables& t = tables();
  const int32_t hx = dx >> 1, hy = dy >> 1;
  // Halved and held in a byte, the differences are meaningful from -510 to 511.
  const int32_t ax = (hx < 0 ? -hx : hx) & 0xFF, ay = (hy < 0 ? -hy : hy) & 0xFF;
  int32_t base;
  if (ay == 0)
    base = 0;
  else if (ax == 0)
    base = 64;
  else
    base = t.ratio[static_cast<uint8_t>(128 + static_cast<int8_t>(t.log[ay] - t.log[ax]))];
  // The table covers a single quadrant and the signs unfold it. For (-100, 100) the base is 32;
  // the signs differ, so it becomes -32, and the negative x adds 128, giving 96.
  if ((hx < 0) != (hy < 0)) base = -base;
  if (hx < 0) base += 128;
  return static_cast<uint8_t>(base);
}

// Approximates the length as the larger side plus half the smaller, at most about 12% too long:
// (30, 40) gives 55 instead of 50. Sums above 32767 wrap.
int16_t Dist_get(int16_t dx, int16_t dy) {
  const int16_t a = Wrap16(dx < 0 ? -dx : dx), b = Wrap16(dy < 0 ? -dy : dy);
  return a < b ? Wrap16(b + (a >> 1)) : Wrap16(a + (b >> 1));
}

uint8_t Stage_record_get(uint8_t number) { return number > 13 ? 0 : number; }

bool Stage_area_get(uint8_t record, uint8_t n, STAGE_AREA* area) {
  const uint32_t count = Stage_record_areas(record);
  if (count == 0) return false;
  uint32_t i = 0;
  // Walks forward n steps but stops at the last entry: n = 3 with two areas gives entry 1.
  for (int8_t left = static_cast<int8_t>(n - 1); left >= 0 && i + 1 < count; --left) ++i;
  *area = Stage_record_area(record, i);
  return true;
}

void Geo_debug_view() {
  if (Debug_flags & 8) {
    const int32_t cx = Camera_ix(), cy = Camera_iy();
    for (int32_t y = cy - 240; y <= cy + 720; y += 8)
      for (int32_t x = cx - 480; x <= cx + 800; x += 8) {
        const uint8_t low = static_cast<uint8_t>(GeoCell_get(1, Wrap16(x), Wrap16(y)));
        if (low == 0) continue;
        // The byte wraps, so the test below passes cell values 1-7 as shapes 89-95 and 168-255 as
        // shapes 0-87.
        const uint8_t shape = static_cast<uint8_t>(low + 88);
        // The cell's corner on screen, top left in y up.
        if (shape < 96) hook::Geo_shape_draw(shape, x - cx - (cx & 7), y - cy - (cy & 7) + 8, 0xFFFF00FF);
      }
  }
  if (Debug_flags & 0x10) {
    Debug_box(-224, -128, 767, 767, 0xFFFF80FF);
    hook::GeoObj_debug_draw();
  }
}
