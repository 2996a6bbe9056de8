// Route points: where along the route a player enters, and how.
#include "game/core/route_point.h"

#include "game/common/le.h"
#include "game/core/hooks.h"
#include "game/core/overlay.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/data/route_point_data.h"

namespace {

SCROLL_STATE& S = Scroll_state;

constexpr uint16_t kPitKind = 11;
constexpr uint32_t kItemAt = 4, kPointAt = 6;
constexpr uint16_t kReentryItem = 23;

// The built-in point and table, as stored.
constexpr uint8_t kDefaultPoint[kRoutePointBytes] = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDefaultTable[kRoutePointRowBytes] = {0, 0, 0, 0, 0, 0, 96, 0, 0, 1, 3, 0, 8, 0, 0, 0, 11, 0};

const uint8_t* rowAt(uint32_t i) { return S.pointTable + i * kRoutePointRowBytes; }

// The task's item work: the creation record's words (kind, lifetime, flags,
// appear mode, start type, a spare, creator value).
struct ItemCreation {
  int16_t words[7];
};

}  // namespace

RoutePoint Route_point_read(const uint8_t* p) {
  if (!p) p = kDefaultPoint;
  return RoutePoint{Le_s16(p), Le_s16(p + 2), Le_u16(p + 4), Le_s16(p + 6), Le_s16(p + 8), Le_u16(p + 10)};
}

void Route_points_set(uint16_t table) {
  uint32_t rows = 0;
  const uint8_t* set = Route_point_set(table, &rows);
  S.pointTable = set ? set : kDefaultTable;
  S.pointRows = set ? rows : 1;
  S.pointRow = 0;
}

void Route_points_set(const uint8_t* rows, uint32_t count) {
  S.pointTable = rows && count ? rows : kDefaultTable;
  S.pointRows = rows && count ? count : 1;
  S.pointRow = 0;
}

void Route_point_init(const uint8_t* point) {
  S.routePoint = point ? point : kDefaultPoint;
  S.firstPoint = 255;
  S.pointTaken = 0;
}

uint8_t Route_point_used() { return S.firstPoint ? 0 : 255; }

const uint8_t* Route_point_row() {
  if (!S.pointTable) return nullptr;
  // The last row ends every table; the progress never runs past it.
  while (S.pointRow + 1 < S.pointRows && static_cast<uint16_t>(Stage_progress()) >= Le_u16(rowAt(S.pointRow + 1)))
    ++S.pointRow;
  return rowAt(S.pointRow);
}

void Route_point_pos(const uint8_t* point, int16_t* x, int16_t* y) {
  const RoutePoint p = Route_point_read(point);
  *x = static_cast<int16_t>(p.x + ((p.flags & 2) ? Camera_ix() : 0));
  *y = static_cast<int16_t>(p.y + ((p.flags & 1) ? Camera_iy() : 0));
}

uint16_t Route_point_move(TASK* task, uint8_t flip) {
  S.firstPoint = 0;
  S.pointTaken = 255;
  const RoutePoint p = Route_point_read(S.routePoint);
  return Route_point_place(task, S.routePoint, flip, p.x, p.y);
}

uint16_t Route_point_place(TASK* task, const uint8_t* point, uint8_t flip, int16_t x, int16_t y) {
  const uint16_t flags = Route_point_read(point).flags;
  if (flags & 2) x = static_cast<int16_t>(x + Camera_ix());
  if (flags & 1) y = static_cast<int16_t>(y + Camera_iy());
  TASK_POS* pos = task->posLink;
  Pos_init(pos, &Map_frame, x, y);
  // The move and the kind come from the current point, whichever gave the
  // position.
  const RoutePoint current = Route_point_read(S.routePoint);
  const int32_t sign = flip ? -1 : 1;
  pos->vx = sign * current.moveX * 65536;
  pos->vy = sign * current.moveY * 65536;
  hook::Obj_move(task);
  Pos_calc(pos);
  if (current.kind == kPitKind) {
    const int16_t depth = static_cast<int16_t>((pos->absY >> 16) - Pit_line_get());
    if (depth >= 0) hook::Obj_ground_at_edge(task, depth);
  }
  pos->vx = pos->vy = 0;
  return current.kind;
}

uint16_t Route_point_kind() { return S.routePoint ? Route_point_read(S.routePoint).kind : 0; }

uint16_t Route_item_drop(TASK* task, uint8_t flip) {
  const uint8_t* row = Route_point_row();
  // Before the area names its table there is no point to drop at.
  if (!row) return 0;
  TASK* item = Task_make(&Object_Parent, hook::KZ3_Item_Task(), 64, "KZ3_Item_Task");
  // Nothing made (no item task yet, or no room): nothing to place.
  if (item == &DummyTask) return Route_point_kind();
  ItemCreation* creation = Task_work<ItemCreation>(item);
  creation->words[0] = hook::Play_mode() == 1 ? kReentryItem : Item_kind(Le_u16(row + kItemAt));
  creation->words[1] = 900;
  creation->words[2] = creation->words[3] = creation->words[4] = creation->words[5] = 0;
  creation->words[6] = -1;
  hook::Obj_copy_pos(task, item, 0, 0);
  const RoutePoint p = Route_point_read(row + kPointAt);
  return Route_point_place(item, row + kPointAt, flip, p.x, p.y);
}

void Route_point_frame() {
  if (S.pointTaken) {
    // The follow-up of kinds 37-39 (an object placed at the point) is left
    // out: the stage data does not say which object is meant.
    S.pointTaken = 0;
  }
  if (S.firstPoint == 0) S.routePoint = Route_point_row() + kPointAt;
  if (!(Debug_flags & 0x200) || !S.routePoint) return;
  const RoutePoint p = Route_point_read(S.routePoint);
  int16_t x, y;
  Route_point_pos(S.routePoint, &x, &y);
  const int32_t sx = x - Camera_ix(), sy = y - Camera_iy();
  Debug_box(sx - p.moveX, sy - p.moveY, 2 * p.moveX, 2 * p.moveY, 0xFF000000);
  Debug_box(sx - p.moveX + 1, sy - p.moveY + 1, 2 * p.moveX, 2 * p.moveY, 0xFFFFFFFF);
  Debug_box(S.scriptCentreX, 0, S.scriptDeadZoneX, 240, 0xFF808080);
  Debug_box(0, S.scriptCentreY, 320, S.scriptDeadZoneY, 0xFF808080);
}

void Route_hook_call(TASK* task) {
  if (S.routeHook) S.routeHook(task, &S);
}
