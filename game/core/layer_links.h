// What the stage flow calls of the stage tables, the camera and scroll route,
// the route points and the background layers, with the few lookups it needs
// by its own area numbers.
#pragma once
#include <cstdint>

#include "game/core/background.h"
#include "game/core/geo_helpers.h"
#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/data/stage_data.h"

// The bytes of scroll script n and of route point n (null: kStageNone or
// none in the program data).
const uint8_t* Stage_scroll_script(uint16_t n);
const uint8_t* Stage_route_point(uint16_t n);

// The camera position, 16.16.
int32_t Stage_camera_x();
int32_t Stage_camera_y();
