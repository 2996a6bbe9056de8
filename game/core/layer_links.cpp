#include "game/core/layer_links.h"

#include <algorithm>
#include <string>

#include "game/core/objload.h"
#include "game/core/shared.h"
#include "game/core/task.h"

TASK_POS Map_frame;

namespace {

StageLinks gLinks;

void note(std::string line) { gLinks.calls.push_back(std::move(line)); }

// The load tasks have nothing to read: done at once.
void loadDone(TASK* task) {
  if (task->parent) task->parent->message[0] = 1;
  Task_exit(task);
}

}  // namespace

StageLinks& Stage_links() { return gLinks; }
void Stage_links_reset() { gLinks = StageLinks{}; }

bool Stage_table_present() { return false; }
uint8_t Stage_record_get(uint8_t number) { return number < kStageRecords ? number : 0; }
uint8_t Stage_record_flags(uint32_t record) { return record < kStageRecords ? gLinks.records[record].flags : 0; }
uint32_t Stage_record_areas(uint32_t record) {
  return record < kStageRecords ? static_cast<uint32_t>(gLinks.records[record].areas.size()) : 0;
}
bool Stage_area_get(uint8_t record, uint8_t n, STAGE_AREA* area) {
  if (record >= kStageRecords || gLinks.records[record].areas.empty()) return false;
  const auto& areas = gLinks.records[record].areas;
  const size_t i = static_cast<int8_t>(n) < 0 ? 0 : std::min<size_t>(n, areas.size() - 1);
  *area = areas[i];
  return true;
}

const uint8_t* Stage_scroll_script(uint16_t) { return nullptr; }
const uint8_t* Stage_route_point(uint16_t) { return nullptr; }

int32_t Stage_camera_x() { return Camera_x; }
int32_t Stage_camera_y() { return Camera_y; }
void Scroll_init(int16_t ignored, int16_t start, const uint8_t*) {
  note("Scroll_init " + std::to_string(ignored) + " " + std::to_string(start));
}
void Scroll_frame() {}
uint8_t Scroll_stop_reached() { return 0; }
void Route_points_set(uint16_t) {}
void Route_point_init(const uint8_t*) {}
void Route_point_pos(const uint8_t*, int16_t* x, int16_t* y) { *x = *y = 0; }
void Route_point_frame() {}

void Bg_anim_area_set(uint16_t area) { note("Bg_anim_area_set " + std::to_string(area)); }
void Bg_anim_set(uint16_t) {}
uint8_t Bg_write_area_set(uint16_t) { return 0; }
void BGAnmLoadTask(TASK* task) { loadDone(task); }
void BGWriLoadTask(TASK* task) { loadDone(task); }
void Bg_stage_load() { note("Bg_stage_load"); }
uint8_t Bg_area7_preset() { return 255; }
void Bg_scroll_update() {}
void Bg_prepare() {}
