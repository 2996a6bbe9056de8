#include "game/core/hooks.h"

#include "glue/kit_misc.h"

CoreHooks gCoreHooks;

namespace {

enum Slot {
  kSystemTask,
  kGeoObjRelease,
  kItemSprayMake,
  kObjTargetPoint,
  kPlayerGauge,
  kPlayerGaugeTimer,
  kPlayerGaugeAdd,
  kPopupText,
  kPchrRideStatusGet,
  kPchrRideKindOf,
  kDigGeoEffect,
  kDigGeoEffect2,
  kSceneResetAll,
  kRankingLoad,
  kNameEntryClear,
  kMenuSpriteDrawFrame,
  kMapShadowGround,
  kWaterSurfaceBelow,
  kPlayerVariant,
  kPchrRideFindParent,
  kPlayActive,
  kHitDefGet,
  kGeoMapsRestore,
  kHitReset,
  kHitFrame,
  kSpawnScriptSet,
  kSpawnTableCheck,
  kSpawnRecordRun,
  kSceneExec,
  kSceneInitList,
  kPickChoice,
  kPlayMode,
  kSlots
};
bool gReported[kSlots];

// The empty slot's one line.
template <class Fn>
bool missing(Fn* fn, Slot slot, const char* name) {
  if (fn) return false;
  if (!gReported[slot]) {
    gReported[slot] = true;
    logPrintf("%s not built\n", name);
  }
  return true;
}

}  // namespace

void Core_hooks_reset() {
  gCoreHooks = CoreHooks{};
  for (bool& r : gReported) r = false;
}

namespace hook {

void System_task(TASK* task) {
  if (!missing(gCoreHooks.System_task, kSystemTask, "System_task")) gCoreHooks.System_task(task);
}

void GeoObj_release(TASK* task) {
  if (!missing(gCoreHooks.GeoObj_release, kGeoObjRelease, "GeoObj_release")) gCoreHooks.GeoObj_release(task);
}

TASK* Item_spray_make(TASK* victim, int32_t x, int32_t y, int32_t vx, int32_t vy) {
  if (missing(gCoreHooks.Item_spray_make, kItemSprayMake, "Item_Task")) return &DummyTask;
  return gCoreHooks.Item_spray_make(victim, x, y, vx, vy);
}

void Obj_target_point(TASK* task, int32_t* x, int32_t* y) {
  if (!missing(gCoreHooks.Obj_target_point, kObjTargetPoint, "Obj_target_point"))
    return gCoreHooks.Obj_target_point(task, x, y);
  *x = task->posLink->absX >> 16;
  *y = task->posLink->absY >> 16;
}

uint16_t Player_gauge(int n) {
  return missing(gCoreHooks.Player_gauge, kPlayerGauge, "Player_gauge") ? 0 : gCoreHooks.Player_gauge(n);
}

uint16_t Player_gauge_timer(int n) {
  return missing(gCoreHooks.Player_gauge_timer, kPlayerGaugeTimer, "Player_gauge_timer")
             ? 0
             : gCoreHooks.Player_gauge_timer(n);
}

void Player_gauge_add(int n, uint16_t value) {
  if (!missing(gCoreHooks.Player_gauge_add, kPlayerGaugeAdd, "Player_gauge_add")) gCoreHooks.Player_gauge_add(n, value);
}

TASK* Popup_text(const char* text, int n, int16_t* index) {
  if (missing(gCoreHooks.Popup_text, kPopupText, "Popup_text")) return &DummyTask;
  return gCoreHooks.Popup_text(text, n, index);
}

void Pchr_ride_status_get(int n, RIDE_STATUS* status) {
  status->kind = 0;
  if (!missing(gCoreHooks.Pchr_ride_status_get, kPchrRideStatusGet, "Pchr_ride_status_get"))
    gCoreHooks.Pchr_ride_status_get(n, status);
}

int Pchr_ride_kind_of(const TASK* task, uint8_t* kind) {
  *kind = 0;
  if (missing(gCoreHooks.Pchr_ride_kind_of, kPchrRideKindOf, "Pchr_ride_kind_of")) return -1;
  return gCoreHooks.Pchr_ride_kind_of(task, kind);
}

TaskFn DigGeoEffect() {
  missing(gCoreHooks.DigGeoEffect, kDigGeoEffect, "DigGeoEffect");
  return gCoreHooks.DigGeoEffect;
}

TaskFn DigGeoEffect2() {
  missing(gCoreHooks.DigGeoEffect2, kDigGeoEffect2, "DigGeoEffect2");
  return gCoreHooks.DigGeoEffect2;
}

void Scene_reset_all() {
  if (!missing(gCoreHooks.Scene_reset_all, kSceneResetAll, "Scene_reset_all")) gCoreHooks.Scene_reset_all();
}

void Ranking_load() {
  if (!missing(gCoreHooks.Ranking_load, kRankingLoad, "Ranking_load")) gCoreHooks.Ranking_load();
}

void Name_entry_clear() {
  if (!missing(gCoreHooks.Name_entry_clear, kNameEntryClear, "Name_entry_clear")) gCoreHooks.Name_entry_clear();
}

void MenuSprite_draw_frame() {
  if (!missing(gCoreHooks.MenuSprite_draw_frame, kMenuSpriteDrawFrame, "MenuSprite_draw_frame"))
    gCoreHooks.MenuSprite_draw_frame();
}

uint8_t Map_shadow_ground(TASK* task, int32_t sx, int32_t sy, bool playerProbe, int32_t* distance, uint8_t* cellClass) {
  *distance = 0;
  *cellClass = 0;
  if (missing(gCoreHooks.Map_shadow_ground, kMapShadowGround, "Map_shadow_ground")) return 0;
  return gCoreHooks.Map_shadow_ground(task, sx, sy, playerProbe, distance, cellClass);
}
uint8_t Water_surface_below(TASK* task, int32_t* x, int32_t* y) {
  if (missing(gCoreHooks.Water_surface_below, kWaterSurfaceBelow, "Water_surface_below")) return 0;
  return gCoreHooks.Water_surface_below(task, x, y);
}
uint8_t Player_variant() {
  return missing(gCoreHooks.Player_variant, kPlayerVariant, "Player_variant") ? 0 : gCoreHooks.Player_variant();
}
int Pchr_ride_find_parent(TASK* task) {
  if (missing(gCoreHooks.Pchr_ride_find_parent, kPchrRideFindParent, "Pchr_ride_find_parent")) return -1;
  return gCoreHooks.Pchr_ride_find_parent(task);
}
uint8_t Play_active() {
  return missing(gCoreHooks.Play_active, kPlayActive, "Play_active") ? 0 : gCoreHooks.Play_active();
}
const HIT_DEF* Hit_def_get(uint16_t index) {
  return missing(gCoreHooks.Hit_def_get, kHitDefGet, "Hit_def_get") ? nullptr : gCoreHooks.Hit_def_get(index);
}
void Geo_maps_restore() {
  if (!missing(gCoreHooks.Geo_maps_restore, kGeoMapsRestore, "Geo_maps_restore")) gCoreHooks.Geo_maps_restore();
}

void Hit_reset() {
  if (!missing(gCoreHooks.Hit_reset, kHitReset, "Hit_reset")) gCoreHooks.Hit_reset();
}

void Hit_frame() {
  if (!missing(gCoreHooks.Hit_frame, kHitFrame, "Hit_frame")) gCoreHooks.Hit_frame();
}

void Spawn_script_set(const uint8_t* table, uint16_t position) {
  if (!missing(gCoreHooks.Spawn_script_set, kSpawnScriptSet, "Spawn_script_set"))
    gCoreHooks.Spawn_script_set(table, position);
}

void Spawn_table_check(const uint8_t* bytes, uint32_t size, const char* name) {
  if (!missing(gCoreHooks.Spawn_table_check, kSpawnTableCheck, "Spawn_table_check"))
    gCoreHooks.Spawn_table_check(bytes, size, name);
}

void Spawn_record_run(const uint8_t* record) {
  if (!missing(gCoreHooks.Spawn_record_run, kSpawnRecordRun, "Spawn_record_run")) gCoreHooks.Spawn_record_run(record);
}

int32_t Scene_exec(uint8_t query) {
  return missing(gCoreHooks.Scene_exec, kSceneExec, "Scene_exec") ? 0 : gCoreHooks.Scene_exec(query);
}
void Scene_init_list() {
  if (!missing(gCoreHooks.Scene_init_list, kSceneInitList, "Scene_init_list")) gCoreHooks.Scene_init_list();
}
uint8_t Pick_choice(int n) {
  return missing(gCoreHooks.Pick_choice, kPickChoice, "Pick_choice") ? 0 : gCoreHooks.Pick_choice(n);
}
uint32_t Play_mode() { return missing(gCoreHooks.Play_mode, kPlayMode, "Play_mode") ? 2 : gCoreHooks.Play_mode(); }
}  // namespace hook
