// The stand-ins behind world_links.h. Each answers from World_links() until
// its owner lands: the camera (Map_frame, Camera_follow_add, Stage_progress,
// the scroll stops) and the layers (Collision_layer_pos/has_map, GeoCell_get,
// Scroll_flags, Polar_vel_fine, Atan_get, Bg_dig) with the camera and scroll
// work, the stage-flow queries, Player_screen_pos and Se_stop with the
// stage-flow work, Pad_player_held with the pads.
#include "game/world/world_links.h"

#include <cmath>
#include <cstring>

#include "game/common/wrap.h"
#include "game/core/motion.h"
#include "game/core/shared.h"
#include "game/core/task.h"

namespace {

TASK_POS gLayerPos[2];

WorldLinks& links() {
  static WorldLinks state;
  return state;
}

// The map frame and the layer records become position parents of objects
// standing on them, so they are registered once.
struct Registration {
  Registration() {
    Pos_register_static(&Map_frame);
    Pos_register_static(&gLayerPos[0]);
    Pos_register_static(&gLayerPos[1]);
  }
};
const Registration kRegistered;

}  // namespace

WorldLinks& World_links() { return links(); }

void World_links_reset() {
  links() = WorldLinks{};
  Pos_clear(&Map_frame);
  Pos_clear(&gLayerPos[0]);
  Pos_clear(&gLayerPos[1]);
  // What the world reads of the stage flow: nobody in play, the time running.
  Players_in_play_mask = 0;
  Stage_flags = kStageTime;
}

void Camera_follow_add(int16_t x, int16_t y, uint16_t axes) { links().follows.push_back({x, y, axes}); }

uint16_t Stage_progress() { return links().progress; }
void Scroll_stop_set(int16_t back, int16_t forward) { links().stops.push_back({back, forward}); }
void Scroll_min_set(uint16_t flag) { links().minFlags.push_back(flag); }
void Scroll_center_set_ex(int16_t x, int16_t y, int16_t deadX, int16_t deadY) {
  links().centers.push_back({x, y, deadX, deadY});
}

TASK_POS* Collision_layer_pos(int layer) { return &gLayerPos[layer & 1]; }
uint8_t Collision_layer_has_map(int layer) { return links().layers[layer & 1].hasMap ? 255 : 0; }

uint16_t GeoCell_get(int layer, int16_t x, int16_t y) {
  const WorldLinks::Layer& l = links().layers[layer & 1];
  return l.hasMap && l.cell ? l.cell(x, y) : 0;
}

uint16_t Scroll_flags() { return links().scrollFlags; }

void Polar_vel_fine(int32_t speed, uint16_t angle, int32_t* x, int32_t* y) {
  const uint8_t a = static_cast<uint8_t>(angle >> 8);
  const int32_t s = speed >> 8;
  *x = Mul32(s, Sine_Table[a + 64]);
  *y = Mul32(s, Sine_Table[a]);
}

uint8_t Atan_get(int16_t dx, int16_t dy) {
  static const auto tables = [] {
    struct T {
      int8_t log[256];
      uint8_t ratio[256];
    } t{};
    for (int n = 2; n < 256; ++n) t.log[n] = static_cast<int8_t>(std::floor(16.0 * std::log2(double(n))));
    for (int i = 0; i < 256; ++i)
      t.ratio[i] = static_cast<uint8_t>(std::lround(std::atan(std::pow(2.0, (i - 128) / 16.0)) * 128.0 / M_PI));
    return t;
  }();
  const int hx = dx >> 1, hy = dy >> 1;
  const int ax = (hx < 0 ? -hx : hx) & 0xFF, ay = (hy < 0 ? -hy : hy) & 0xFF;
  int base;
  if (ay == 0)
    base = 0;
  else if (ax == 0)
    base = 64;
  else
    base = tables.ratio[static_cast<uint8_t>(128 + static_cast<int8_t>(tables.log[ay] - tables.log[ax]))];
  if ((hx < 0) != (hy < 0)) base = -base;
  if (hx < 0) base += 128;
  return static_cast<uint8_t>(base);
}

void Bg_dig(int16_t x, int16_t y, int32_t dx, int32_t dy) { links().digs.push_back({x, y, dx, dy}); }

uint8_t Stage_x_clamp() { return links().xClamp; }
uint8_t Stage_y_clamp() { return links().yClamp; }

uint8_t Se_stop(uint16_t number) {
  links().soundStops.push_back(number);
  return 0;
}

uint16_t Pad_player_held(int n) { return links().padHeld[n & 1]; }
