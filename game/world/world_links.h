// What the world objects call of the parts of the runtime core that are built
// beside them: the map frame, the camera's follow points, the stage progress
// and the scroll stops, the collision layers and the geometry helpers, the
// stage flow, the sound stop and the players' pads. (The camera position, the view bounds, debug drawing,
// random numbers, the settings bytes, the play phase and the sound requests
// are the core's own: game/core/shared.h, render.h, overlay.h, random.h,
// boot.h, input.h and sound.h.)
//
// Until each owner lands, the stand-ins in world_links.cpp answer from
// World_links(), a small state block that tests (and the test driver of the
// stage frame) set; the owner's real routine then replaces the stand-in under
// the same name, and the block's field goes.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "game/core/position.h"
#include "game/core/stage.h"

// ---- the map frame and the camera (camera and scroll) ----
// The map frame: the position record through which moving-map stages shift
// the whole map. Registered as a static position record.
extern TASK_POS Map_frame;
// Adds a follow point (map pixels): bits 0-7 of axes for y, bits 8-15 for x.
void Camera_follow_add(int16_t x, int16_t y, uint16_t axes);
// The stage progress: the integer part of the camera's progress along the
// scroll route.
uint16_t Stage_progress();
// External scroll stops (0x7fff none), the auto-scroll floor (flag's low
// byte non-zero: 2 pixels per frame), the override centre with dead zones.
void Scroll_stop_set(int16_t back, int16_t forward);
void Scroll_min_set(uint16_t flag);
void Scroll_center_set_ex(int16_t x, int16_t y, int16_t deadX, int16_t deadY);

// ---- collision layers and geometry helpers (layers and scroll) ----
// The position record of scroll layer 0 or 1 (the collision layers).
TASK_POS* Collision_layer_pos(int layer);
// 255 when the layer has a map header with a map number other than 0.
uint8_t Collision_layer_has_map(int layer);
// The layer's stored cell at (x, y) in stage pixels; 0 outside the map.
uint16_t GeoCell_get(int layer, int16_t x, int16_t y);
uint16_t Scroll_flags();
// (speed × cos, speed × sin) of the angle's high byte, 16.16.
void Polar_vel_fine(int32_t speed, uint16_t angle, int32_t* x, int32_t* y);
uint8_t Atan_get(int16_t dx, int16_t dy);
// Marks the background cell at (x, y) as dug by a move of (dx, dy).
void Bg_dig(int16_t x, int16_t y, int32_t dx, int32_t dy);

// ---- the stage flow ----
// (Players_in_play, Play_time_stopped and Player_screen_pos are the stage
// flow's own: game/core/stage.h.)
// The stage's x-clamp and y-clamp switches (players, vehicles and bosses set
// them; the stage flow clears them at every area).
uint8_t Stage_x_clamp();
uint8_t Stage_y_clamp();

// ---- sound requests ----
uint8_t Se_stop(uint16_t number);

// ---- the players ----
// The second word (held bits) of player n's pad record.
uint16_t Pad_player_held(int n);

// ---- the stand-ins' state ----
struct WorldLinks {
  uint16_t scrollFlags = 0;
  uint16_t progress = 0;
  // A collision layer: whether it has a map, and its stored cells.
  struct Layer {
    bool hasMap = false;
    std::function<uint16_t(int16_t x, int16_t y)> cell;
  } layers[2];
  uint8_t xClamp = 0, yClamp = 0;
  uint16_t padHeld[2] = {};

  // What the world asked of them, in order.
  struct Dig {
    int16_t x, y;
    int32_t dx, dy;
  };
  struct Follow {
    int16_t x, y;
    uint16_t axes;
  };
  std::vector<Dig> digs;
  std::vector<Follow> follows;
  std::vector<uint16_t> soundStops;
  struct Stop {
    int16_t back, forward;
    bool operator==(const Stop&) const = default;
  };
  struct Center {
    int16_t x, y, deadX, deadY;
  };
  std::vector<Stop> stops;
  std::vector<uint16_t> minFlags;
  std::vector<Center> centers;
};
WorldLinks& World_links();
// Back to the start values; the map frame and both layer records cleared,
// nobody in play and the stage time running.
void World_links_reset();
