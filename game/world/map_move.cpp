// Terrain movement: a point moved in sub-steps through the collision layers and moving solids.
#include "game/world/map_move.h"

#include "game/common/wrap.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/geo_obj.h"
#include "game/world/geo_shapes.h"
#include "game/world/map_cell.h"
#include "game/world/world_links.h"

MAP_REGS Map_regs;

namespace {

const TASK_POS gNoFrame{};

constexpr int32_t kCell = 0x80000;
constexpr int32_t kCellMask = 0x7FFFF;

MAP_REGS& R = Map_regs;

// The high 32 bits of (ay:ax) - (by:bx) as signed 64-bit pairs: 0 when the y
// halves are equal and the x halves do not borrow.
int32_t highOfDifference(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const uint64_t a = uint64_t{uint32_t(ay)} << 32 | uint32_t(ax);
  const uint64_t b = uint64_t{uint32_t(by)} << 32 | uint32_t(bx);
  return static_cast<int32_t>(static_cast<uint32_t>((a - b) >> 32));
}

bool digs() { return R.task && (R.task->drawFlags & 0x08); }

void markerToEmpty() {
  if (R.shape == 94 || R.shape == 95) {
    R.shape = kShapeEmpty;
    R.resultFlags |= kMapMarkerRead;
  }
}

// Runs the hit rule on (dx, dy); its answer becomes the current shape.
bool hitBlocks(int32_t dx, int32_t dy) {
  R.shape = Shape_hit(R.shape, dx, dy);
  return R.shape != kShapeEmpty;
}

void contact() {
  const ShapeContact c = Shape_contact(R.shape);
  R.resultFlags |= c.flags;
  R.contactAttr = c.attribute;
}

void contactAndSlide(bool vertical) {
  if (GEO_OBJ* solid = GeoObj_of_frame(R.frame); solid && digs())
    Geo_dig(solid, Int16of(R.x), Int16of(R.y), kShapeEmpty);
  const bool moving = R.dx != 0 || R.dy != 0;
  if (!vertical) {
    if (R.shape == 93) {
      R.resultFlags |= kMapTouched | kMapWall;
      R.contactAttr = 0x8000;
    } else {
      contact();
    }
    if (moving) Shape_slide(R.shape, &R.dx, &R.dy, R.rounding);
    return;
  }
  if (R.shape == 93 && R.dy > 0) {
    R.resultFlags |= kMapTouched | kMapCeiling;
    R.contactAttr = 0xC000;
  } else {
    contact();
  }
  if (R.shape == 93)
    R.dy = 0;
  else if (moving)
    Shape_slide(R.shape, &R.dx, &R.dy, R.rounding);
}

int32_t dist(bool vertical) { return vertical ? Map_ydist(R.dy) : Map_xdist(R.dx); }

// Moves p by delta; reads the cell when that leaves the cell it was in.
void moveReading(int32_t& p, int32_t delta, bool vertical) {
  const int32_t o = p & kCellMask;
  p = Add32(p, delta);
  const int64_t to = int64_t{o} + delta;
  if (to < 0 || to >= kCell) Map_cell_cross(!vertical);
}

// One step on one axis: the in-cell check against the surface of the cell the
// point is in, then at most one cell of movement and the surface of the cell
// entered.
void step(bool vertical) {
  int32_t& p = vertical ? R.y : R.x;
  int32_t& d = vertical ? R.dy : R.dx;
  if (d == 0) {
    R.blocked = 0;
    return;
  }
  if (R.shape != kShapeEmpty) {
    const int32_t v = dist(vertical);
    if (v != kGeoNone && ((d > 0 && Neg32(d) <= v && v < 0) || (d < 0 && 0 <= v && v < Neg32(d)))) {
      const int32_t q = Add32(v, d);
      const int32_t back = q >= 0 ? q + 1 : q;
      p = Add32(p, Sub32(d, back));
      d = back;
      if (hitBlocks(R.dx, R.dy)) {
        contactAndSlide(vertical);
        R.blocked = -1;
        return;
      }
      if (R.passed == 0) {
        // The point waits on the surface; the next try goes through.
        R.blocked = -1;
        R.resultFlags |= kMapPassed;
        R.passed = -1;
        return;
      }
    }
  }
  const int32_t s = d > kCell ? kCell : d < -kCell ? -kCell : d;
  const int32_t o = p & kCellMask;
  p = Add32(p, s);
  const bool entered = o + s < 0 || o + s >= kCell;
  if (entered) Map_cell_cross(!vertical);
  const int32_t v = entered && R.shape != kShapeEmpty ? dist(vertical) : kGeoNone;
  if (v == kGeoNone || !(s > 0 ? (0 <= v && v < s) : (s <= v && v < 0))) {
    d = Sub32(d, s);
    R.blocked = 0;
    R.passed = 0;
    return;
  }
  const int32_t back = v >= 0 ? v + 1 : v;
  d = Add32(Sub32(d, s), back);
  if (hitBlocks(R.dx, R.dy)) {
    contactAndSlide(vertical);
    moveReading(p, Neg32(back), vertical);
    R.blocked = -1;
  } else if (R.passed == 0) {
    moveReading(p, Neg32(back), vertical);
    R.blocked = -1;
    R.passed = -1;
  } else {
    d = Sub32(d, back);
    R.passed = 0;
    R.resultFlags |= kMapPassed;
    R.blocked = 0;
  }
}

// Alternates the axes along the line of the move; the weight is what is
// left on the other axis.
void subSteps() {
  R.roundingSaved = R.rounding;
  Map_cell_read();
  R.prevShape = R.shape;
  markerToEmpty();
  R.passed = 0;
  R.errorTerm = 0;
  R.lastShape = R.shape;
  R.readLayer = R.layer;
  bool vertical;
  if (R.dy != 0)
    vertical = true;
  else if (R.dx != 0)
    vertical = false;
  else
    return;
  for (;;) {
    ++R.subSteps;
    step(vertical);
    if (R.dx == 0 && R.dy == 0) break;
    if (R.blocked) {
      R.rounding = 0;
      vertical = !vertical;
    } else if (vertical) {
      if (R.dy == 0) {
        vertical = false;
      } else {
        R.errorTerm = Sub32(R.errorTerm, Abs32(R.dx));
        vertical = R.errorTerm >= 0;
      }
    } else {
      if (R.dx == 0) {
        vertical = true;
      } else {
        R.errorTerm = Add32(R.errorTerm, Abs32(R.dy));
        vertical = R.errorTerm >= 0;
      }
    }
  }
  R.rounding = R.roundingSaved;
}

// The ground under the end of the pass, in this cell or the one below.
void groundProbe() {
  R.shape = R.lastShape;
  const int32_t pdx = R.snap ? 0 : R.passDx;
  const int32_t pdy = R.snap ? -1 : Sub32(R.passDy, 1);
  int32_t candidate = kGeoNone;
  if (hitBlocks(pdx, pdy) && Map_ydist(pdy) >= 0) {
    candidate = Map_ydist(pdy);
  } else {
    R.y = Sub32(R.y, kCell);
    Map_cell_cross(false);
    R.y = Add32(R.y, kCell);
    if (R.shape != kShapeEmpty && hitBlocks(pdx, pdy)) {
      const int32_t d = Map_ydist(pdy);
      if (d != kGeoNone && Add32(d, kCell) >= 0) candidate = Add32(d, kCell);
    }
  }
  // A later frame wins a tie.
  if (candidate >= 0 && uint32_t(candidate) <= uint32_t(R.bestDistance)) {
    R.bestDistance = candidate;
    R.bestLayer = R.readLayer;
    R.bestClass = R.cls;
    R.bestShape = R.shape;
    R.bestFrame = R.frame;
  }
}

void framePass() {
  R.passX = R.x;
  R.passY = R.y;
  R.passDx = R.dx;
  R.passDy = R.dy;
  subSteps();
  groundProbe();
  const int32_t movedX = Sub32(R.x, R.passX), movedY = Sub32(R.y, R.passY);
  R.x = R.passX;
  R.y = R.passY;
  R.dx = movedX;
  R.dy = movedY;
  if (highOfDifference(R.passDx, R.passDy, movedX, movedY) != 0) {
    R.clipFrame = R.frame;
    R.restartFlag = 255;
  }
}

// Keeps the end inside the box on one axis; a start already outside is never
// pulled in, its move only kept from going further out.
bool clampAxis(int32_t& start, int32_t& end, int32_t camera, int16_t low, int16_t size) {
  bool shortened = false;
  const int32_t s = Sub32(start, camera);
  int32_t e = Sub32(end, camera);
  const int32_t lower = Px(low) < s ? Px(low) : s;
  if (e < lower) {
    e = lower;
    shortened = true;
  }
  const int32_t upper = Add32(lower, Px(size)) > s ? Add32(lower, Px(size)) : s;
  if (e > upper) {
    e = upper;
    shortened = true;
  }
  start = Add32(s, camera);
  end = Add32(e, camera);
  return shortened;
}

bool screenClamp() {
  int32_t endX = Add32(R.x, R.dx), endY = Add32(R.y, R.dy);
  bool shortened = false;
  if (!R.noXClamp) shortened |= clampAxis(R.x, endX, Camera_x, R.clamp[0], R.clamp[2]);
  if (!R.noYClamp) shortened |= clampAxis(R.y, endY, Camera_y, R.clamp[1], R.clamp[3]);
  R.dx = Sub32(endX, R.x);
  R.dy = Sub32(endY, R.y);
  return shortened;
}

void close(TASK_POS* result) {
  Pos_relative(R.frame, result, &R.x, &R.y, &R.dx, &R.dy);
  R.x = Add32(R.x, R.dx);
  R.y = Add32(R.y, R.dy);
  R.frame = R.nextFrame = result;
  R.cls = R.bestClass;
  R.shape = Shape_angle(R.bestShape);
  R.flags = R.resultFlags;
}

void finish() {
  TASK_POS* result = R.worldResult == 1 ? nullptr : &Map_frame;
  R.distance = R.bestDistance;
  if (R.bestDistance >= 0 && (R.bestDistance == 0 || R.snap)) {
    if (R.snap) R.dy = Sub32(R.dy, R.bestDistance);
    R.resultFlags |= kMapGround;
    if (R.bestLayer != 0) R.resultFlags |= kMapHighLayer;
    result = R.bestFrame;
  }
  close(result);
}

void giveUp() {
  R.distance = R.bestDistance;
  R.dx = R.dy = 0;
  R.resultFlags |= kMapGaveUp;
  close(&Map_frame);
}

// The restart counter: 4 per restart until it carries or the displacement
// stops changing, then rounding away from zero and 32 per restart.
bool restartAllowed() {
  if (R.rounding == -1) {
    const unsigned c = R.restartCounter + 32u;
    if (c > 0xFF) return false;
    R.restartCounter = static_cast<uint8_t>(c);
    return true;
  }
  const unsigned c = R.restartCounter + 4u;
  if (c > 0xFF) {
    R.restartCounter = 0;
    R.rounding = -1;
  } else {
    R.restartCounter = static_cast<uint8_t>(c);
  }
  if (highOfDifference(R.prevDx, R.prevDy, R.dx, R.dy) == 0) {
    R.rounding = -1;
    R.restartCounter = 0;
  }
  return true;
}

}  // namespace

const TASK_POS* const kMapNoFrame = &gNoFrame;

int32_t Map_xdist(int32_t dx) { return Shape_xdist(R.shape, R.x & kCellMask, R.y & kCellMask, dx, R.noWalls != 0); }

int32_t Map_ydist(int32_t dy) { return Shape_ydist(R.shape, R.x & kCellMask, R.y & kCellMask, dy, R.noWalls != 0); }

void Map_cell_cross(bool horizontal) {
  Map_cell_read();
  R.readLayer = R.layer;
  const uint16_t prev = R.prevShape;
  R.prevShape = R.shape;
  if (horizontal) {
    if (prev == 94) {
      if (!R.markerA && R.shape < kShapeEmpty) {
        R.shape = kShapeEmpty;
        R.resultFlags |= kMapMarkerIgnored;
      }
      if (R.markerB) {
        R.shape = kShapeEmpty;
        R.resultFlags |= kMapMarkerIgnored;
      }
    }
    if (prev == 95 && R.markerB) {
      R.shape = kShapeEmpty;
      R.resultFlags |= kMapMarkerIgnored;
    }
  }
  // A point moving inside solid blocks is not stopped by their inner edges.
  if (prev == 93 && R.shape == 93 && !digs()) R.shape = kShapeEmpty;
  markerToEmpty();
  R.lastShape = R.shape;
}

void Map_frames_start() { R.framePos = 0; }

TASK_POS* Map_frames_next() {
  TASK_POS* layers[2] = {Collision_layer_pos(0), Collision_layer_pos(1)};
  *layers[0] = Map_frame;
  *layers[1] = Map_frame;
  while (R.framePos < 2) {
    const int n = R.framePos++;
    if (Collision_layer_has_map(n)) return layers[n];
  }
  return GeoObj_next(R.frame, R.task);
}

const TASK_POS* Map_landed_floor() { return R.clipFrame; }

void Map_move(TASK* task, TASK_POS* frame, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  R.task = task;
  R.x = x;
  R.y = y;
  R.dx = dx;
  R.dy = dy;
  R.frame = frame;
  R.clipFrame = kMapNoFrame;
  R.bestShape = kShapeEmpty;
  R.bestDistance = kMapNoDistance;
  R.resultFlags = 0;
  R.restartFlag = R.restartCounter = 0;
  R.rounding = 0;
  R.bestFrame = nullptr;
  R.bestClass = 0;
  R.shape = R.cls = 0;
  R.layer = 0;
  R.nextFrame = nullptr;
  R.subSteps = 0;
  Pos_relative(frame, nullptr, &R.x, &R.y, &R.dx, &R.dy);
  R.frame = nullptr;
  for (;;) {
    if (R.clipFrame != kMapNoFrame && !restartAllowed()) return giveUp();
    R.prevDx = R.dx;
    R.prevDy = R.dy;
    R.restartFlag = 0;
    Map_frames_start();
    GeoObj_candidates(R.frame, R.x, R.y, R.dx, R.dy);
    if (screenClamp()) {
      R.clipFrame = R.frame;
      R.restartFlag = 255;
    }
    for (;;) {
      TASK_POS* next = Map_frames_next();
      R.nextFrame = next;
      if (next == R.clipFrame) return finish();
      Pos_relative(R.frame, next, &R.x, &R.y, &R.dx, &R.dy);
      R.frame = next;
      if (!next) break;
      framePass();
    }
    if (!R.restartFlag) return finish();
  }
}
