// Terrain queries: the ground below a point and the class of a cell.
#include "game/world/map_query.h"

#include "game/common/wrap.h"
#include "game/core/shared.h"
#include "game/world/geo_obj.h"
#include "game/world/geo_shapes.h"
#include "game/world/map_cell.h"
#include "game/world/map_move.h"
#include "game/world/world_links.h"

namespace {

constexpr int32_t kCell = 0x80000;
constexpr int32_t kProbeDy = -kCell;

MAP_REGS& R = Map_regs;

// Steps 1-4 of the search: every frame looks for ground nearer than the best
// so far. Leaves the point at the start S, in the world.
void searchFrames(TASK* task, TASK_POS* frame, int32_t x, int32_t y, int32_t depth) {
  R.task = task;
  R.x = x;
  R.y = y;
  R.dx = 0;
  R.dy = depth;
  R.frame = frame;
  R.bestFrame = frame;
  R.bestShape = kShapeEmpty;
  R.bestClass = 0;
  GeoObj_candidates(frame, x, y, 0, depth);
  R.resultFlags = 0;
  R.bestDistance = Neg32(depth);
  const int32_t sx = frame ? Add32(x, frame->absX) : x;
  const int32_t sy = frame ? Add32(y, frame->absY) : y;
  Map_frames_start();
  for (TASK_POS* f = Map_frames_next(); f; f = Map_frames_next()) {
    R.frame = f;
    R.x = Sub32(sx, f->absX);
    R.y = Sub32(sy, f->absY);
    Map_cell_read();
    R.prevShape = R.shape;
    if (R.shape == 94 || R.shape == 95) {
      R.shape = kShapeEmpty;
      R.resultFlags |= kMapMarkerRead;
    }
    R.lastShape = R.shape;
    R.readLayer = R.layer;
    R.passed = 0;
    R.shape = Shape_hit(R.shape, 0, kProbeDy);
    int32_t d = Map_ydist(kProbeDy);
    int32_t sum = 0;
    bool found = d >= 0;
    if (!found) {
      do {
        R.y = Sub32(R.y, kCell);
        sum = Add32(sum, kCell);
        Map_cell_cross(false);
        if (R.shape != kShapeEmpty) {
          R.shape = Shape_hit(R.shape, 0, kProbeDy);
          d = Map_ydist(kProbeDy);
          found = d != kGeoNone;
        }
      } while (!found && sum < R.bestDistance);
    }
    if (found) {
      const int32_t t = Add32(sum, d);
      if (t < R.bestDistance) {
        R.resultFlags |= kMapGround;
        R.bestDistance = t;
        R.bestLayer = R.readLayer;
        R.bestClass = R.cls;
        R.bestShape = R.shape;
        R.bestFrame = f;
      }
    }
    R.x = sx;
    R.y = sy;
  }
}

uint8_t results() {
  R.shape = Shape_angle(R.bestShape);
  R.cls = R.bestClass;
  R.distance = R.bestDistance;
  R.flags = R.resultFlags;
  return (R.resultFlags & kMapGround) ? 1 : 0;
}

}  // namespace

uint8_t Map_ground_search(TASK* task, TASK_POS* frame, int32_t x, int32_t y, int32_t depth) {
  searchFrames(task, frame, x, y, depth);
  R.frame = R.bestFrame;
  if (R.frame) {
    R.x = Sub32(R.x, R.frame->absX);
    R.y = Sub32(R.y, R.frame->absY);
  }
  return results();
}

uint8_t Map_shadow_ground(TASK* task, int16_t sx, int16_t sy) {
  const int32_t x = Add32(Px(sx), Camera_x);
  const int32_t y = Add32(Camera_y, Px(244 - sy));
  searchFrames(task, nullptr, x, y, Px(-256));
  R.frame = nullptr;
  const uint8_t found = results();
  R.distance = Sub32(R.bestDistance, 0x30000);
  return found;
}

uint8_t Map_point_class(TASK_POS* frame, int32_t x, int32_t y, uint16_t cls) {
  R.frame = frame;
  R.x = x;
  R.y = y;
  for (int n = 0; n < 2; ++n) {
    if (!Collision_layer_has_map(n)) continue;
    TASK_POS* layer = Collision_layer_pos(n);
    if (R.frame) {
      R.x = Add32(R.x, R.frame->absX);
      R.y = Add32(R.y, R.frame->absY);
    }
    R.x = Sub32(R.x, layer->absX);
    R.y = Sub32(R.y, layer->absY);
    R.frame = layer;
    Map_cell_read();
    if (R.cls == cls) return 255;
  }
  R.x = x;
  R.y = y;
  R.frame = frame;
  return 0;
}
