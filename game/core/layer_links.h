// What the stage flow and the system task call of the stage tables, the
// camera and scroll route, the route points and the background layers, under
// the names their own work gives them. Until that work lands these stand in:
// the stage records are the ones a test installs (none otherwise: no stage
// has areas), the scroll and route points do nothing, the camera stays where
// the core's camera words put it, and every background load is done at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/position.h"

struct TASK;

// ---- stage tables ----
constexpr int kStageRecords = 14;
constexpr uint16_t kStageNone = 0xFFFF;
constexpr int kStageLabelBytes = 30;

struct STAGE_AREA {
  uint8_t closeKind;
  uint8_t revealKind;
  uint16_t scrollScript;  // kStageNone: none
  uint16_t routePoint;    // kStageNone: none
  uint16_t eventTable;
  uint16_t startPosition;
  uint16_t music;
  char label[kStageLabelBytes];
  uint16_t backgroundArea;
};

// Whether the program data holds the stage records.
bool Stage_table_present();
// A number above 13 gives record 0.
uint8_t Stage_record_get(uint8_t number);
uint8_t Stage_record_flags(uint32_t record);
uint32_t Stage_record_areas(uint32_t record);
// Entry n of the record's areas, the last one when n runs past the list.
// False (and nothing written) for a record without areas.
bool Stage_area_get(uint8_t record, uint8_t n, STAGE_AREA* area);

// The bytes of scroll script n and of route point n (null: none).
const uint8_t* Stage_scroll_script(uint16_t n);
const uint8_t* Stage_route_point(uint16_t n);

// ---- camera, scroll and route points ----
// The map frame (the world links hold it until the camera lands).
extern TASK_POS Map_frame;
// The camera position, 16.16.
int32_t Stage_camera_x();
int32_t Stage_camera_y();
void Scroll_init(int16_t ignored, int16_t start, const uint8_t* script);
void Scroll_frame();
uint8_t Scroll_stop_reached();
void Route_points_set(uint16_t table);
void Route_point_init(const uint8_t* point);
void Route_point_pos(const uint8_t* point, int16_t* x, int16_t* y);
void Route_point_frame();

// ---- background ----
void Bg_anim_area_set(uint16_t area);
void Bg_anim_set(uint16_t n);
// 255 when the area's list changed and its images are being read.
uint8_t Bg_write_area_set(uint16_t area);
void BGAnmLoadTask(TASK* task);
void BGWriLoadTask(TASK* task);
void Bg_stage_load();
uint8_t Bg_area7_preset();
void Bg_scroll_update();
void Bg_prepare();

// ---- the stand-ins' state (tests) ----
struct StageLinksRecord {
  uint8_t flags = 0;
  std::vector<STAGE_AREA> areas;
};
struct StageLinks {
  StageLinksRecord records[kStageRecords];
  // What was asked of them, in order, one line each ("Scroll_init 3 0" ...).
  std::vector<std::string> calls;
};
StageLinks& Stage_links();
void Stage_links_reset();
