// What the world objects call of the parts of the runtime core that are built
// beside them: the stage flow, the sound stop and the players' pads. (The
// camera, the map frame, the collision layers and the geometry helpers, the
// view bounds, debug drawing, random numbers, the settings bytes, the play
// phase and the sound requests are the core's own: game/core/scroll.h,
// scroll_layer.h, geo_helpers.h, background.h, shared.h, render.h,
// overlay.h, random.h, boot.h, input.h and sound.h.)
//
// Until each owner lands, the stand-ins in world_links.cpp answer from
// World_links(), a small state block that tests (and the test driver of the
// stage frame) set; the owner's real routine then replaces the stand-in under
// the same name, and the block's field goes.
#pragma once
#include <cstdint>
#include <vector>

#include "game/core/background.h"
#include "game/core/geo_helpers.h"
#include "game/core/scroll.h"
#include "game/core/scroll_layer.h"
#include "game/core/stage.h"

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
  uint8_t xClamp = 0, yClamp = 0;
  uint16_t padHeld[2] = {};
  // What the world asked of them, in order.
  std::vector<uint16_t> soundStops;
};
WorldLinks& World_links();
// Back to the start values; the map frame, the collision layers' records and
// the camera's follow points, stops, floor, centre, flags and progress too;
// nobody in play and the stage time running.
void World_links_reset();
