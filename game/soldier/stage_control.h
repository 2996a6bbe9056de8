// The stage control objects the spawn script places beside the enemies: the
// GO sign that urges dawdling players on, the exits that end an area, and
// the one-shot objects that write the camera's, the scroll's and the
// arrival's settings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/anime.h"
#include "game/core/task.h"

namespace soldier {

// The GO sign's two parts (kind 0-12, screen x, y) and its countdown.
struct GO_MARK_PARAM {
  int16_t kindA, xA, yA;
  int16_t kindB, xB, yB;
  int16_t countdown;
};
extern GO_MARK_PARAM Go_mark_param;

struct GO_MARK_WORK {
  int16_t seenProgress;
  int16_t kindA, xA, yA;
  int16_t kindB, xB, yB;
  int16_t spare;
  TASK_ANIME partB;
  uint8_t passes;
};

struct EXIT_WORK {
  int16_t next;    // the area to enter plus one; 0 goes on to the next area
  int16_t box[4];  // x, y, width, height from the object
  int16_t activeOff;
  int16_t allWalk;  // 0: every player walks once one is touched
  uint8_t touched;  // bit 0 player 1, bit 1 player 2
  uint8_t walking;
  int16_t countdown;
};
static_assert(offsetof(EXIT_WORK, touched) == 14 && offsetof(EXIT_WORK, countdown) == 16);

// The stop object's settings beside the scroll's own stops: kept for the
// scroll's entry chain and the release test, which nothing reads yet.
struct SCROLL_STOP_RELEASE {
  int16_t stop;
  int16_t chainThreshold;
  int16_t secondLimit;
  int16_t record[9];
};
extern SCROLL_STOP_RELEASE Scroll_stop_release;

// The arrival list the 0xd2 object hands to the route points: two rows of
// nine halfwords (the second one's threshold 0xffff).
extern uint8_t Arrival_list[2 * 18];

// Sets the sign's defaults and makes GO_MARK_TASK under the caller.
void Go_mark_start(TASK* parent);
void GO_MARK_TASK(TASK* task);

// The exits: the zone holds whoever touches it and ends the area; the
// walk-outs stop play and walk the players to the object (sideways, or up
// and down for the climb-out) until a countdown of 60 or a touch ends it.
void Exit_zone_Task(TASK* task);
void Exit_walk_Task(TASK* task);
void Exit_walk_touch_Task(TASK* task);
void Exit_climb_Task(TASK* task);
void Go_mark_set_Task(TASK* task);
void P_Arrive_Task(TASK* task);
void Spawn_count_clear_Task(TASK* task);
void Follow_centre_Task(TASK* task);
void Route_offset_Task(TASK* task);
void E_Count_Stop_Task(TASK* task);
void Camera_speed_Task(TASK* task);
void Route_offset_pos_Task(TASK* task);
void Pit_line_Task(TASK* task);
void Wood_Yajirusi_Task(TASK* task);
void Kanban_Task(TASK* task);
void Bg_fade_Task(TASK* task);

// The ids above into the enemy table, the sign and the clamp switches'
// clearing into the core's slots.
void Stage_control_register();
// Back to the state at program start (tests).
void Stage_control_reset();

}  // namespace soldier
