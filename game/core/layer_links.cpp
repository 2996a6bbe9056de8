/*
 * Looks up scroll scripts and route points by number, answering null for kStageNone, and passes on
 * the camera position unchanged.
 */
#include "game/core/layer_links.h"

#include "game/core/shared.h"
#include "game/data/route_point_data.h"
#include "game/data/script_data.h"

const uint8_t* Stage_scroll_script(uint16_t n) { return n == kStageNone ? nullptr : Scroll_script(n).bytes; }
const uint8_t* Stage_route_point(uint16_t n) { return n == kStageNone ? nullptr : Route_point_record(n); }

int32_t Stage_camera_x() { return Camera_x; }
int32_t Stage_camera_y() { return Camera_y; }
