// Object movement with map collision: moving, falling, walking, dropping and placing.
#include "game/world/obj_move.h"

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/map_move.h"
#include "game/world/map_query.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/world_links.h"

const ClampBox Map_Clamp_Boxes[8] = {
    {12, -256, 296, 480},  // B0: players by default, vehicles of other kinds
    {28, 16, 264, 176},    // B1: ridden vehicles of kinds 4 and 8
    {28, 24, 264, 168},    // B2: kind 9
    {28, 40, 264, 136},    // B3: kind 5
    {28, 24, 264, 176},    // B4: players, scroll flags 0x4000 or 0x8
    {28, 24, 264, 176},    // B5: players, scroll flags 0x40
    {28, 40, 264, 152},    // B6: players, scroll flags 0x80
    {-8, 36, 344, 176},    // B7: ridden vehicles of kind 24
};

namespace {

MAP_REGS& R = Map_regs;

constexpr uint8_t kCrushedStrength = 24;
constexpr uint16_t kLevelGround = 0x4000;
constexpr uint8_t kSlippery = 8;

TASK_POS& posOf(TASK* task) { return *task->posLink; }
TASK_POS* frameOf(TASK* task) { return Pos_from(task->posLink->parent); }

void loadPoint(TASK* task) {
  R.x = posOf(task).x;
  R.y = posOf(task).y;
  R.frame = frameOf(task);
}

void loadMove(TASK* task) {
  loadPoint(task);
  R.dx = posOf(task).vx;
  R.dy = posOf(task).vy;
}

void moveRegs(TASK* task) { Map_move(task, R.frame, R.x, R.y, R.dx, R.dy); }

void Map_opt_box(TASK* task, const ClampBox& box) {
  const VIEW_STATE& v = View;
  R.clamp[0] = static_cast<int16_t>(box.x + v.visibleLeft);
  R.clamp[1] = static_cast<int16_t>(box.y + v.visibleBottom);
  R.clamp[2] = static_cast<int16_t>(box.w + (v.visibleRight - v.visibleLeft) - 320);
  R.clamp[3] = static_cast<int16_t>(box.h + (v.visibleTop - v.visibleBottom) - 240);
  R.noXClamp = Stage_x_clamp();
  R.noYClamp = Stage_y_clamp();
  R.worldResult = (Scroll_flags() & 0x40) ? 1 : 0;
  Map_opt_task(task);
}

// The end point and frame of the last move become the position.
void placeFromRegs(TASK* task) {
  posOf(task).x = R.x;
  posOf(task).y = R.y;
  posOf(task).parent = Pos_ref(R.frame);
}

}  // namespace

void Obj_move_result(TASK* task) {
  task->drawFlags &= static_cast<uint8_t>(~(0x20 | 0x80));
  task->drawFlags2 &= static_cast<uint8_t>(~(0x01 | 0x02));
  if (R.flags & kMapGaveUp) {
    task->hitStrength = kCrushedStrength;
    task->drawFlags2 |= 0x80;
  }
  if (R.flags & kMapGround) task->drawFlags |= 0x80;
  if (R.flags & kMapWall) task->drawFlags2 |= 0x01;
  if (R.flags & kMapTouched) task->drawFlags |= 0x20;
  if (R.flags & kMapCeiling) task->drawFlags2 |= 0x02;
  task->groundAttr = static_cast<uint8_t>(R.cls);
  task->groundAngle = static_cast<uint8_t>(R.shape >> 8);
  Pos_update(task);
  if ((task->drawFlags & 0x80) || (Scroll_flags() & 0xC8)) Obj_set_priority(task);
}

namespace {

void Obj_move_regs(TASK* task) {
  placeFromRegs(task);
  posOf(task).vx = R.dx;
  posOf(task).vy = R.dy;
  Obj_move_result(task);
}

int32_t frameMotionX(const TASK_POS* f) { return f ? Sub32(f->absX, f->prevX) : 0; }
int32_t frameMotionY(const TASK_POS* f) { return f ? Sub32(f->absY, f->prevY) : 0; }

// The ride table changed the move: the object keeps its own velocity, seen
// from the frame it ends in.
void moveChangedByRide(TASK* task) {
  const TASK_POS* old = frameOf(task);
  const int32_t vx = posOf(task).vx, vy = posOf(task).vy;
  moveRegs(task);
  placeFromRegs(task);
  const TASK_POS* now = R.frame;
  posOf(task).vx = Sub32(Add32(vx, frameMotionX(old)), frameMotionX(now));
  posOf(task).vy = Sub32(Add32(vy, frameMotionY(old)), frameMotionY(now));
  Obj_move_result(task);
}

// Walks along the ground: 64 steps clockwise from the surface's outward angle.
void groundVelocity(TASK* task) {
  R.snap = kOn;
  int32_t c, s;
  Polar_vel_fine(task->groundSpeed, static_cast<uint16_t>(task->groundAngle << 8), &c, &s);
  R.dx = s;
  R.dy = Neg32(c);
  if (task->groundAttr == kSlippery) {
    const int32_t vx = posOf(task).vx, w = Sub32(posOf(task).vy, kGravity);
    R.dx = Ease_floor(vx, R.dx, 5);
    R.dy = Ease_floor(w, R.dy, 5);
  }
  loadPoint(task);
}

void rideMove(TASK* task, bool bounces) {
  const uint8_t r = Ride_check(task);
  if (r & kRideChanged) return moveChangedByRide(task);
  if (bounces && (r & (kRideBumpLeft | kRideBumpRight))) {
    R.dy = Px(6);
    R.dx = Add32(Neg32(R.dx) >> 1, (r & kRideBumpLeft) ? Px(-4) : Px(4));
  }
  moveRegs(task);
  Obj_move_regs(task);
}

void dropNow(TASK* task) {
  TASK_POS& p = posOf(task);
  if (Map_ground_search(task, frameOf(task), p.x, p.y, Px(-256))) {
    R.y = Sub32(R.y, R.distance);
    task->drawFlags |= 0x80;
  }
  task->groundAttr = static_cast<uint8_t>(R.cls);
  task->groundAngle = static_cast<uint8_t>(R.shape >> 8);
  placeFromRegs(task);
  p.vx = p.vy = 0;
  Pos_update(task);
}

// Puts the object at map x xi and drops it (the options already set).
void placeAtEdge(TASK* task, int16_t xi) {
  const TASK_POS* parent = frameOf(task);
  posOf(task).x = Px(xi - (parent ? Int16of(parent->x) : 0));
  Pos_update(task);
  dropNow(task);
}

bool groundBelowEdgeProbe(TASK* task, int16_t depth) {
  const TASK_POS& p = posOf(task);
  return Map_ground_search(task, nullptr, p.absX, p.absY, Px(-depth)) != 0;
}

// Steps the object's absolute x 5 pixels at a time toward one screen edge
// (dir -1 left, 1 right) until 32 pixels from it; five grounded probes in a
// row place it 16 pixels back from the last. The scan runs over the screen:
// x relative to the camera.
bool scanToEdge(TASK* task, int16_t depth, int dir) {
  TASK_POS& p = posOf(task);
  const VIEW_STATE& v = View;
  const int32_t camera = Int16of(Camera_x);
  int count = 4;
  while (dir < 0 ? Int16of(p.absX) - camera >= v.visibleLeft + 32 : Int16of(p.absX) - camera < v.visibleRight - 32) {
    if (!groundBelowEdgeProbe(task, depth)) {
      count = 4;
    } else if (--count < 0) {
      placeAtEdge(task, static_cast<int16_t>(Int16of(p.absX) - 16 * dir));
      return true;
    }
    p.absX = Add32(p.absX, Px(5 * dir));
  }
  return false;
}

uint8_t groundBelow(TASK* task, int16_t n) {
  TASK_POS& p = posOf(task);
  if (!Map_ground_search(task, frameOf(task), p.x, p.y, Px(n))) return 0;
  R.distance = -int32_t{Int16of(R.distance)};
  return 1;
}

int16_t walkStep(int32_t n) { return static_cast<int16_t>(n > 8 ? 8 : n < -8 ? -8 : n); }

}  // namespace

void Map_opt_default(TASK* task) {
  R.passClass1 = 0;
  R.noYClamp = R.noXClamp = kOn;
  R.worldResult = 0;
  Map_opt_task(task);
}

void Map_opt_task(TASK* task) {
  R.layerOpt = 2;
  if (task->drawFlags & 0x10) R.layerOpt = 1;
  if (task->drawFlags & 0x08) R.layerOpt = 0;
  R.snap = 0;
  R.noWalls = 0;
  R.markerA = (task->drawFlags2 & 0x20) ? kOn : 0;
  R.markerB = (task->drawFlags2 & 0x10) ? kOn : 0;
}

void Map_opt_player(TASK* task) {
  R.worldResult = 0;
  R.passClass1 = kOn;
  const int16_t x = Int16of(posOf(task).absX), y = Int16of(posOf(task).absY);
  int box = 0;
  if (task == Player_task_get(0) || task == Player_task_get(1)) {
    const uint16_t axes = static_cast<uint16_t>((task->work[9] ? 0xFF00 : 0) | (task->work[10] ? 0x00FF : 0));
    Camera_follow_add(x, y, axes);
    const uint16_t flags = Scroll_flags();
    if (flags & 0x4008)
      box = 4;
    else if (task->drawFlags2 & 0x80)
      box = 0;
    else if (flags & 0x40)
      box = 5;
    else if (flags & 0x80)
      box = 6;
  } else {
    uint8_t kind = 0;
    if (hook::Pchr_ride_kind_of(task, &kind) != 0) {
      R.noYClamp = R.noXClamp = kOn;
      return Map_opt_task(task);
    }
    Camera_follow_add(x, y, 0xFFFF);
    switch (kind) {
      case 4:
      case 8: box = 1; break;
      case 5: box = 3; break;
      case 9: box = 2; break;
      case 24: box = 7; break;
      default: box = 0; break;
    }
  }
  Map_opt_box(task, Map_Clamp_Boxes[box]);
}

void Obj_map_check(TASK* task) {
  Map_opt_default(task);
  loadPoint(task);
  Map_move(task, R.frame, R.x, R.y, 0, 0);
  placeFromRegs(task);
  Obj_move_result(task);
}

void Obj_move(TASK* task) {
  Map_opt_default(task);
  loadMove(task);
  Ride_push_stop(task);
  moveRegs(task);
  Obj_move_regs(task);
}

void Obj_move_gravity(TASK* task) {
  posOf(task).vy = Sub32(posOf(task).vy, kGravity);
  Obj_move(task);
}

void Obj_move_thru(TASK* task) {
  Map_opt_default(task);
  R.noWalls = kOn;
  loadMove(task);
  moveRegs(task);
  Obj_move_regs(task);
}

void Obj_move_pl(TASK* task) {
  Map_opt_player(task);
  loadMove(task);
  moveRegs(task);
  Obj_move_regs(task);
}

void Obj_move_ride(TASK* task) {
  Map_opt_player(task);
  loadMove(task);
  rideMove(task, true);
}

void Obj_move_ground(TASK* task) {
  Map_opt_default(task);
  groundVelocity(task);
  Ride_push_stop(task);
  moveRegs(task);
  Obj_move_regs(task);
}

void Obj_move_ground_pl(TASK* task) {
  Map_opt_player(task);
  groundVelocity(task);
  moveRegs(task);
  Obj_move_regs(task);
}

void Obj_move_ground_ride(TASK* task) {
  Map_opt_player(task);
  groundVelocity(task);
  rideMove(task, false);
}

void Obj_move_flat(TASK* task) {
  TASK_POS& p = posOf(task);
  const int32_t x = p.x, y = p.y;
  const PosRef parent = p.parent;
  Obj_move_ground(task);
  if ((task->drawFlags & 0x80) && R.shape != kLevelGround) {
    p.x = x;
    p.y = y;
    p.parent = parent;
    task->drawFlags2 |= 0x01;
    Pos_update(task);
  }
}

void Obj_drop_ground(TASK* task) {
  Map_opt_default(task);
  dropNow(task);
}

void Obj_drop_ground_pl(TASK* task) {
  Map_opt_player(task);
  dropNow(task);
}

uint8_t Obj_ground_at_edge(TASK* task, int16_t depth) {
  Map_opt_player(task);
  Pos_update(task);
  if (scanToEdge(task, depth, -1)) return 255;
  Pos_update(task);
  if (scanToEdge(task, depth, 1)) return 255;
  Pos_update(task);
  return 0;
}

uint8_t Map_can_walk(TASK* task, int16_t n) {
  Map_opt_default(task);
  R.snap = kOn;
  loadPoint(task);
  int32_t rest = n;
  int16_t c = walkStep(rest);
  for (;;) {
    Map_move(task, R.frame, R.x, R.y, Px(c), 0);
    if (!(R.flags & kMapGround)) return 0;
    rest -= c;
    if (rest == 0) return 1;
    c = walkStep(rest);
  }
}

uint8_t Map_try_move(TASK* task, int16_t dx, int16_t dy) {
  Map_opt_default(task);
  loadPoint(task);
  Map_move(task, R.frame, R.x, R.y, Px(dx), Px(dy));
  return (R.flags & kMapTouched) ? 1 : 0;
}

void Map_try_line(TASK* task, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Map_opt_default(task);
  loadPoint(task);
  Map_move(task, R.frame, Add32(R.x, Px(x1)), Add32(R.y, Px(y1)), Px(x2 - x1), Px(y2 - y1));
}

uint8_t Map_ground_below(TASK* task, int16_t n) {
  Map_opt_default(task);
  return groundBelow(task, n);
}

uint8_t Map_ground_below_pl(TASK* task, int16_t n) {
  Map_opt_player(task);
  return groundBelow(task, n);
}

uint8_t Map_probe_move(TASK* task, TASK* other, uint8_t layer, int16_t dx, int16_t dy) {
  Map_opt_default(task);
  R.layerOpt = layer < 2 ? 0 : static_cast<uint8_t>(layer - 2);
  loadPoint(task);
  Map_move(task, R.frame, R.x, R.y, Px(dx), Px(dy));
  placeFromRegs(other);
  R.flags &= 3;
  return static_cast<uint8_t>(R.flags);
}

void Map_probe_move_pl(TASK* task, TASK* other, int16_t dx, int16_t dy) {
  Map_opt_player(other);
  R.snap = 0;
  loadPoint(task);
  Map_move(task, R.frame, R.x, R.y, Px(dx), Px(dy));
  posOf(other).parent = Pos_ref(R.frame);
  Pos_update(other);
}
