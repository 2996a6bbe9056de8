// The geo objects: registering moving solids and their frames each frame.
#include "game/world/geo_obj.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/common/wrap.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/map_cell.h"
#include "game/world/map_regs.h"
#include "game/world/world_links.h"

// Keeps a table of moving solids and works out which of them a move could touch. A frame pass
// rebuilds one-bit-per-slot masks by grid column, grid row and layer, and placing a solid between
// passes adds its bits at once. A query calls GeoObj_candidates once to combine the masks, then
// GeoObj_next repeatedly to walk the surviving slots. Both halves of a query share Geo_masks, so
// starting a second query before the first is finished overwrites its candidates and scan
// position.
GEO_OBJ Geo_Obj_Table[kGeoObjSlots];
GEO_MASKS Geo_masks;

namespace {

constexpr uint8_t kNoSlot = 255;
// The grid: 24 columns from -224 and 24 rows from -128 screen pixels, 32 each.
// Position chains are short; the bound only guards against a cycle.
constexpr int kMaxParentLinks = 64;
// Both limits are inclusive: 543 + 224 + 1 = 768 pixels, exactly 24 cells of 32. They must change
// together with the grid sizes, or markRange and orRange index past their masks.
constexpr int kGridLeft = -224, kGridRight = 543, kGridBottom = -128, kGridTop = 639;

// Objects standing on a solid take its position as their parent.
void registerFrames() {
  static const bool registered = [] {
    for (GEO_OBJ& g : Geo_Obj_Table) Pos_register_static(&g.pos);
    return true;
  }();
  (void)registered;
}

int whole(int32_t v) { return Int16of(v); }

void markRange(uint32_t* masks, int from, int to, uint32_t bit) {
  for (int k = from / 32; k <= to / 32; ++k) masks[k] |= bit;
}

void mark(int n) {
  const GEO_OBJ& g = Geo_Obj_Table[n];
  const GEO_MAP* map = g.map;
  const uint32_t bit = 1u << n;
  const int layer = map->highBits >> 14;
  // A solid is entered in its own layer and each higher one, so a query reads a single mask. Layer
  // 0 sets all three, layer 2 only the last, and layer 3 none, which keeps it out of queries.
  for (int k = layer; k < 3; ++k) Geo_masks.layer[k] |= bit;
  const int camX = whole(Camera_x), camY = whole(Camera_y);
  const int cx = whole(g.pos.absX) - camX, px = whole(g.pos.prevX) - camX;
  const int cy = whole(g.pos.absY) - camY, py = whole(g.pos.prevY) - camY;
  // The box covers the previous and the current position, so a fast solid is also found along its
  // path. With cx 100, px 90, x0 -2 and width 4, it runs from 74 to 116 and marks columns 9 and
  // 10.
  const int left = (cx < px ? cx : px) + 8 * map->x0;
  const int right = (cx > px ? cx : px) + 8 * (map->x0 + map->width);
  const int bottom = (cy < py ? cy : py) + 8 * (map->y0 - 1);
  const int top = (cy > py ? cy : py) + 8 * (map->y0 + map->height);
  if (left > kGridRight || right < kGridLeft || bottom > kGridTop || top < kGridBottom) return;
  const int span = kGridRight - kGridLeft;
  markRange(Geo_masks.column, left - kGridLeft > 0 ? left - kGridLeft : 0,
            right - kGridLeft < span ? right - kGridLeft : span, bit);
  markRange(Geo_masks.row, bottom - kGridBottom > 0 ? bottom - kGridBottom : 0,
            top - kGridBottom < span ? top - kGridBottom : span, bit);
}

uint32_t orRange(const uint32_t* masks, int from, int to) {
  uint32_t m = 0;
  for (int k = from / 32; k <= to / 32; ++k) m |= masks[k];
  return m;
}

}  // namespace

void GeoObj_on_kill(TASK* task) { GeoObj_clear(task); }

void GeoObj_reset() {
  registerFrames();
  for (GEO_OBJ& g : Geo_Obj_Table) {
    g.map = nullptr;
    g.linger = 0;
    Pos_clear(&g.pos);
  }
  std::memset(&Geo_masks, 0, sizeof Geo_masks);
}

void GeoObj_frame() {
  // mark only ORs bits in, so stale positions must be wiped before the slots are marked again.
  std::memset(Geo_masks.column, 0, sizeof Geo_masks.column);
  std::memset(Geo_masks.row, 0, sizeof Geo_masks.row);
  std::memset(Geo_masks.layer, 0, sizeof Geo_masks.layer);
  for (int n = kGeoObjSlots - 1; n >= 0; --n) {
    GEO_OBJ& g = Geo_Obj_Table[n];
    if (g.linger != 0) {
      --g.linger;
      Pos_calc(&g.pos);
    }
    if (g.map) mark(n);
  }
}

uint8_t GeoObj_set_at(TASK* task, GEO_MAP* map, int16_t ox, int16_t oy) {
  if (!map) Game_fatal("GeoObj_set_at - %s without a cell map", task->name ? task->name : "(null)");
  registerFrames();
  const int32_t x = Add32(task->posLink->absX, Px(ox)), y = Add32(task->posLink->absY, Px(oy));
  if (task->geoSlot == kNoSlot) {
    // The search runs from the top slot down and skips released slots that are still lingering.
    // When it finds none, the task keeps 255 and a later call searches again.
    int n = kGeoObjSlots - 1;
    while (n >= 0 && (Geo_Obj_Table[n].map || Geo_Obj_Table[n].linger != 0)) --n;
    if (n < 0) return kNoSlot;
    task->geoSlot = static_cast<uint8_t>(n);
    GEO_OBJ& g = Geo_Obj_Table[n];
    g.map = map;
    Pos_init_fixed(&g.pos, &Map_frame, x, y);
    mark(n);
    return task->geoSlot;
  }
  GEO_OBJ& g = Geo_Obj_Table[task->geoSlot];
  g.map = map;
  g.pos.x = x;
  g.pos.y = y;
  g.pos.parent = Pos_ref(&Map_frame);
  g.pos.vx = g.pos.vy = 0;
  Pos_calc(&g.pos);
  // The bits of the earlier position stay set until the next frame pass; that only widens the
  // candidates and cannot hide the solid.
  mark(task->geoSlot);
  return task->geoSlot;
}

uint8_t GeoObj_set(TASK* task, GEO_MAP* map) { return GeoObj_set_at(task, map, 0, 0); }

void GeoObj_clear(TASK* task) {
  if (task->geoSlot == kNoSlot || task->geoSlot >= kGeoObjSlots) return;
  GEO_OBJ& g = Geo_Obj_Table[task->geoSlot];
  // The slot becomes reusable after two GeoObj_frame passes. Its mask bits may outlive the map,
  // which is why GeoObj_next tests the map as well.
  g.linger = 2;
  g.map = nullptr;
  task->geoSlot = kNoSlot;
  Pos_calc(&g.pos);
}

void GeoObj_candidates(const TASK_POS* frame, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  const int k = Map_regs.layerOpt > 2 ? 2 : Map_regs.layerOpt;
  Geo_masks.scan = kGeoObjSlots;
  Geo_masks.candidates = Geo_masks.layer[k];
  if (Geo_masks.candidates == 0) return;
  int32_t sx = x, sy = y, ex = Add32(x, dx), ey = Add32(y, dy);
  // The start is placed with the frame's previous position and the end with its current one, so
  // the box includes the frame's own motion.
  if (frame) {
    sx = Add32(sx, frame->prevX);
    sy = Add32(sy, frame->prevY);
    ex = Add32(ex, frame->absX);
    ey = Add32(ey, frame->absY);
  }
  const int camX = whole(Camera_x), camY = whole(Camera_y);
  const int ax = whole(sx) - camX, bx = whole(ex) - camX, ay = whole(sy) - camY, by = whole(ey) - camY;
  const int minX = ax < bx ? ax : bx, maxX = ax > bx ? ax : bx;
  const int minY = ay < by ? ay : by, maxY = ay > by ? ay : by;
  if (minX > kGridRight || maxX < kGridLeft || minY > kGridTop || maxY < kGridBottom) {
    Geo_masks.candidates = 0;
    return;
  }
  Geo_masks.candidates &= orRange(Geo_masks.column, minX - kGridLeft > 0 ? minX - kGridLeft : 0,
                                  (maxX < kGridRight ? maxX : kGridRight) - kGridLeft);
  Geo_masks.candidates &= orRange(Geo_masks.row, minY - kGridBottom > 0 ? minY - kGridBottom : 0,
                                  (maxY < kGridTop ? maxY : kGridTop) - kGridBottom);
}

TASK_POS* GeoObj_next(const TASK_POS*, const TASK* task) {
  if (!task || Geo_masks.scan <= 0) {
    Geo_masks.scan = 0;
    return nullptr;
  }
  const TASK_POS* own = task->geoSlot < kGeoObjSlots ? &Geo_Obj_Table[task->geoSlot].pos : nullptr;
  while (Geo_masks.scan > 0) {
    // Decrementing before the tests lets the next call resume below the slot just returned.
    const int n = --Geo_masks.scan;
    GEO_OBJ& g = Geo_Obj_Table[n];
    if (!(Geo_masks.candidates & (1u << n)) || !g.map) continue;
    if (own) {
      // Neither the mover's own solid nor a solid carried by it.
      bool carried = false;
      const TASK_POS* p = &g.pos;
      for (int link = 0; p && !carried && link < kMaxParentLinks; ++link, p = Pos_from(p->parent)) carried = p == own;
      if (carried) continue;
    }
    return &g.pos;
  }
  return nullptr;
}

GEO_OBJ* GeoObj_of_frame(const TASK_POS* frame) {
  // Addresses are compared as integers because the frame may lie outside the table; the remainder
  // test rejects addresses inside a record.
  const uintptr_t at = reinterpret_cast<uintptr_t>(frame), first = reinterpret_cast<uintptr_t>(&Geo_Obj_Table[0].pos);
  if (at < first || at >= first + sizeof Geo_Obj_Table || (at - first) % sizeof(GEO_OBJ) != 0) return nullptr;
  return &Geo_Obj_Table[(at - first) / sizeof(GEO_OBJ)];
}
