// The core's named slots into the subsystems built on it, and their empty defaults.
#include "game/core/hooks.h"

#include "game/core/system.h"
#include "glue/kit_misc.h"

// Routes the core's calls into other subsystems through a table of function pointers. A wrapper in
// namespace hook tests its pointer, logs an empty slot the first time it is used, and then either
// makes the call or falls back to a neutral result, so the core runs with slots unfilled. Among
// the helpers, run serves calls without a result, ask those with one, and taskFn hands back the
// pointer itself. Core_hooks_reset empties the table and lets the slots report again.
CoreHooks gCoreHooks;

namespace {

// The values index gReported and nothing else, so their order is free, but kSlots must stay last
// because it sizes that array. Two wrappers sharing a value would share a flag, and the second
// empty one would go unreported.
enum Slot {
  kGeoObjRelease,
  kItemSprayMake,
  kObjTargetPoint,
  kPlayerGauge,
  kPlayerGaugeTimer,
  kPlayerGaugeAdd,
  kPopupText,
  kPchrRideStatusGet,
  kPchrRideKindOf,
  kPchrRideKindNone,
  kDigGeoEffect,
  kDigGeoEffect2,
  kSceneResetAll,
  kRankingLoad,
  kRankingPlayerPlace,
  kRankingPlayerRegister,
  kRankNameEntryMake,
  kNameEntryClear,
  kMenuSpriteDrawFrame,
  kMapShadowGround,
  kWaterSurfaceBelow,
  kPlayerVariant,
  kPchrRideFindParent,
  kHitDefGet,
  kGeoMapsRestore,
  kHitReset,
  kHitFrame,
  kSpawnScriptSet,
  kSpawnTableCheck,
  kSpawnRecordRun,
  kPlayerEntryStart,
  kPlayerEntryIdle,
  kPlayerPlayingMask,
  kPlayerReadyCheck,
  kCharacterPickFree,
  kClonePick,
  kHudShow,
  kHudHide,
  kHudWord,
  kHudTimeDraw,
  kPlayerControlTask,
  kPlayerResetBoth,
  kPlayerRestartBoth,
  kPlayerReset,
  kPlayerLockBoth,
  kPlayerUnlockBoth,
  kPlayerExitWalk,
  kPlayerTimeUpBoth,
  kPlayerGrabReset,
  kLaserReset,
  kLaserSoundStep,
  kPadOverrideClear,
  kRideResetAll,
  kRideUnlinkAll,
  kRideStatusSet,
  kRideKindStatus,
  kRideCheck,
  kRideFollow,
  kRidePlace,
  kRideLeave,
  kGoMarkMake,
  kHoryoCountClearAll,
  kBgLayerReset,
  kBgLayerDemoSet,
  kPaletteBackup,
  kPaletteGrey,
  kPaletteRestore,
  kSceneExec,
  kSceneInitList,
  kPickChoice,
  kPlayMode,
  kPlayModeSet,
  kStageBonusTask,
  kMissionCompleteTask,
  kDemo01Task,
  kDemo03Task,
  kAnimeTestTask,
  kHitKillAll,
  kObjEraseReq,
  kItemReset,
  kItemFrame,
  kLadderReset,
  kLadderFrame,
  kGeoObjReset,
  kGeoObjFrame,
  kStageClampsClear,
  kObjMove,
  kObjGroundAtEdge,
  kObjCopyPos,
  kItemTask,
  kGeoShapeDraw,
  kGeoObjDebugDraw,
  kSlots
};
bool gReported[kSlots];

// True when the slot is empty, whatever its function type; the pointer is only tested, not called.
// Callers use the answer to choose their fallback.
template <class Fn>
bool missing(Fn* fn, Slot slot, const char* name) {
  return Hook_missing(fn != nullptr, &gReported[slot], name);
}

}  // namespace

// The flag belongs to the caller, so this also works for a slot that has no entry in the enum. It
// answers true on every use of an empty slot, though the line is logged just once per flag.
bool Hook_missing(bool filled, bool* reported, const char* name) {
  if (filled) return false;
  // The empty slot's one line.
  if (!*reported) {
    *reported = true;
    logPrintf("%s not built\n", name);
  }
  return true;
}

namespace {

// A slot's call, or nothing while it is empty.
template <class... P, class... A>
void run(void (*fn)(P...), Slot slot, const char* name, A... args) {
  // Parameter and argument types are deduced separately, so an argument only has to convert to
  // what the slot takes. Arguments are evaluated before the test, even when the slot is empty.
  if (!missing(fn, slot, name)) fn(args...);
}

// A slot's answer, or the neutral one while it is empty.
template <class R, class... P, class... A>
R ask(R (*fn)(P...), Slot slot, const char* name, R neutral, A... args) {
  // R is deduced from the slot and from the neutral value together, so both must have exactly the
  // same type. That is why callers write uint8_t{255}: a plain 255 is an int and would not
  // compile. The neutral value is also worked out when the slot is filled.
  return missing(fn, slot, name) ? neutral : fn(args...);
}

// A task function slot: null (nothing is made) while it is empty.
TaskFn taskFn(TaskFn fn, Slot slot, const char* name) {
  // Called for its log line alone; the answer is not needed, since an empty slot's null is itself
  // the result.
  missing(fn, slot, name);
  return fn;
}

}  // namespace

void Core_hooks_reset() {
  gCoreHooks = CoreHooks{};
  // Without this, a slot that was reported before the reset would stay silent after it.
  for (bool& r : gReported) r = false;
}

namespace hook {

// An empty slot is a normal case here: Sys_start runs in its place and nothing is logged.
void System_task(TASK* task) {
  if (gCoreHooks.System_task)
    gCoreHooks.System_task(task);
  else
    Sys_start(task);
}

void GeoObj_release(TASK* task) {
  if (!missing(gCoreHooks.GeoObj_release, kGeoObjRelease, "GeoObj_release")) gCoreHooks.GeoObj_release(task);
}

TASK* Item_spray_make(TASK* victim, int32_t x, int32_t y, int32_t vx, int32_t vy) {
  if (missing(gCoreHooks.Item_spray_make, kItemSprayMake, "Item_Task")) return &DummyTask;
  return gCoreHooks.Item_spray_make(victim, x, y, vx, vy);
}

// While the slot is empty, the target is the task's own absolute position in whole pixels. The
// shift rounds down, so -0.5 gives -1.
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
  // On this path index is not written and keeps the caller's value; the returned task is
  // DummyTask.
  if (missing(gCoreHooks.Popup_text, kPopupText, "Popup_text")) return &DummyTask;
  return gCoreHooks.Popup_text(text, n, index);
}

void Pchr_ride_status_get(int n, RIDE_STATUS* status) {
  *status = RIDE_STATUS{};
  // Set before the slot runs, so the -1 stands while the slot is empty and also when a filled slot
  // leaves shells alone. The other fields start cleared in the same way.
  status->shells = -1;
  if (!missing(gCoreHooks.Pchr_ride_status_get, kPchrRideStatusGet, "Pchr_ride_status_get"))
    gCoreHooks.Pchr_ride_status_get(n, status);
}

int Pchr_ride_kind_of(const TASK* task, uint8_t* kind) {
  *kind = 0;
  // The -1 is a result of its own because 0 is a valid int answer; kind has already been cleared,
  // so it is defined on both paths.
  if (missing(gCoreHooks.Pchr_ride_kind_of, kPchrRideKindOf, "Pchr_ride_kind_of")) return -1;
  return gCoreHooks.Pchr_ride_kind_of(task, kind);
}

uint8_t Pchr_ride_kind_none(uint8_t kind) {
  // The neutral answer is 255, the truth value for yes, so while nothing fills the slot every kind
  // is reported as none.
  return ask(gCoreHooks.Pchr_ride_kind_none, kPchrRideKindNone, "Pchr_ride_kind_none", uint8_t{255}, kind);
}

// Gives the function itself for the caller to start a task with, or null after the log line while
// the slot is empty.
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
uint8_t Ranking_player_place(int n, const uint8_t* score, uint8_t character) {
  // The neutral answer is 255 and not 0, and score is not read while the slot is empty.
  return ask(gCoreHooks.Ranking_player_place, kRankingPlayerPlace, "Ranking_player_place", uint8_t{255}, n, score,
             character);
}
void Ranking_player_register(int n) {
  run(gCoreHooks.Ranking_player_register, kRankingPlayerRegister, "Ranking_player_register", n);
}

// Falls back to DummyTask, as Item_spray_make does, so the result is never null on account of an
// empty slot.
TASK* Rank_name_entry_make(TASK* parent, int n, int16_t column) {
  return ask(gCoreHooks.Rank_name_entry_make, kRankNameEntryMake, "Rank_name_entry_make", &DummyTask, parent, n,
             column);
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
  // Both outputs were zeroed above, so a caller may read them even after a 0 from here.
  if (missing(gCoreHooks.Map_shadow_ground, kMapShadowGround, "Map_shadow_ground")) return 0;
  return gCoreHooks.Map_shadow_ground(task, sx, sy, playerProbe, distance, cellClass);
}
uint8_t Water_surface_below(TASK* task, int32_t* x, int32_t* y) {
  // Unlike Map_shadow_ground, x and y are left as the caller set them, so they mean something only
  // after a nonzero answer.
  if (missing(gCoreHooks.Water_surface_below, kWaterSurfaceBelow, "Water_surface_below")) return 0;
  return gCoreHooks.Water_surface_below(task, x, y);
}
uint8_t Player_variant() {
  return missing(gCoreHooks.Player_variant, kPlayerVariant, "Player_variant") ? 0 : gCoreHooks.Player_variant();
}
int Pchr_ride_find_parent(TASK* task) {
  // The same convention as Pchr_ride_kind_of: -1 while the slot is empty, so the result must be
  // tested before it is used as an index.
  if (missing(gCoreHooks.Pchr_ride_find_parent, kPchrRideFindParent, "Pchr_ride_find_parent")) return -1;
  return gCoreHooks.Pchr_ride_find_parent(task);
}
// The empty slot gives null and not a blank definition, so a caller must test the pointer before
// reading through it.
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

void Obj_move(TASK* task) {
  if (!missing(gCoreHooks.Obj_move, kObjMove, "Obj_move")) gCoreHooks.Obj_move(task);
}

uint8_t Obj_ground_at_edge(TASK* task, int16_t depth) {
  // While the slot is empty the answer is 0, no ground at the edge, whatever the depth.
  if (missing(gCoreHooks.Obj_ground_at_edge, kObjGroundAtEdge, "Obj_ground_at_edge")) return 0;
  return gCoreHooks.Obj_ground_at_edge(task, depth);
}

TASK* Obj_copy_pos(TASK* source, TASK* target, int16_t dx, int16_t dy) {
  if (!missing(gCoreHooks.Obj_copy_pos, kObjCopyPos, "Obj_copy_pos"))
    return gCoreHooks.Obj_copy_pos(source, target, dx, dy);
  // The fallback does the placing itself, so the target still gets a position while the slot is
  // empty. The pixel offsets are widened before the shift to 16.16, since a 5 pixel offset becomes
  // 0x50000 and would not fit 16 bits.
  Pos_init_fixed(target->posLink, nullptr, source->posLink->absX + (int32_t{dx} << 16),
                 source->posLink->absY + (int32_t{dy} << 16));
  return target;
}

void Spawn_record_run(const uint8_t* record) {
  if (!missing(gCoreHooks.Spawn_record_run, kSpawnRecordRun, "Spawn_record_run")) gCoreHooks.Spawn_record_run(record);
}

void Player_entry_start() { run(gCoreHooks.Player_entry_start, kPlayerEntryStart, "Player_entry_start"); }
uint8_t Player_entry_idle() {
  return ask(gCoreHooks.Player_entry_idle, kPlayerEntryIdle, "Player_entry_idle", uint8_t{0});
}
uint8_t Player_playing_mask() {
  return ask(gCoreHooks.Player_playing_mask, kPlayerPlayingMask, "Player_playing_mask", uint8_t{0});
}
uint8_t Player_ready_check(int n) {
  // The neutral answer is 255, so a caller that waits for a player to be ready is not held up by
  // an empty slot.
  return ask(gCoreHooks.Player_ready_check, kPlayerReadyCheck, "Player_ready_check", uint8_t{255}, n);
}
void Character_pick_free(int n, uint8_t start) {
  run(gCoreHooks.Character_pick_free, kCharacterPickFree, "Character_pick_free", n, start);
}
void Clone_character_pick() { run(gCoreHooks.Clone_character_pick, kClonePick, "Clone_character_pick"); }
void Hud_show() { run(gCoreHooks.Hud_show, kHudShow, "Hud_show"); }
void Hud_hide() { run(gCoreHooks.Hud_hide, kHudHide, "Hud_hide"); }
uint32_t Hud_word() { return ask(gCoreHooks.Hud_word, kHudWord, "Hud_word", uint32_t{0}); }
void Hud_time_draw(uint16_t time) { run(gCoreHooks.Hud_time_draw, kHudTimeDraw, "Hud_time_draw", time); }
TaskFn Player_control_Task() {
  return taskFn(gCoreHooks.Player_control_Task, kPlayerControlTask, "Player_control_Task");
}
void Player_reset_both() { run(gCoreHooks.Player_reset_both, kPlayerResetBoth, "Player_reset_both"); }
void Player_restart_both() { run(gCoreHooks.Player_restart_both, kPlayerRestartBoth, "Player_restart_both"); }
void Player_reset(TASK* player) { run(gCoreHooks.Player_reset, kPlayerReset, "Player_reset", player); }
uint8_t Player_lock_both() {
  // The neutral answer is computed, not fixed: it is whether the second player's task is alive. As
  // an argument it is evaluated on every call, even with the slot filled, so Task_alive must stay
  // cheap and free of side effects.
  return ask(gCoreHooks.Player_lock_both, kPlayerLockBoth, "Player_lock_both", Task_alive(&Player_Tasks[1]));
}
void Player_unlock_both() { run(gCoreHooks.Player_unlock_both, kPlayerUnlockBoth, "Player_unlock_both"); }
void Player_exit_walk() { run(gCoreHooks.Player_exit_walk, kPlayerExitWalk, "Player_exit_walk"); }
void Player_time_up_both() { run(gCoreHooks.Player_time_up_both, kPlayerTimeUpBoth, "Player_time_up_both"); }
void Player_grab_reset() { run(gCoreHooks.Player_grab_reset, kPlayerGrabReset, "Player_grab_reset"); }
void Laser_reset() { run(gCoreHooks.Laser_reset, kLaserReset, "Laser_reset"); }
void Laser_sound_step() { run(gCoreHooks.Laser_sound_step, kLaserSoundStep, "Laser_sound_step"); }
void Pad_override_clear(int n) { run(gCoreHooks.Pad_override_clear, kPadOverrideClear, "Pad_override_clear", n); }

void Pchr_ride_reset_all() { run(gCoreHooks.Pchr_ride_reset_all, kRideResetAll, "Pchr_ride_reset_all"); }
void Pchr_ride_unlink_all() { run(gCoreHooks.Pchr_ride_unlink_all, kRideUnlinkAll, "Pchr_ride_unlink_all"); }
void Pchr_ride_status_set(int n, const RIDE_STATUS* status) {
  run(gCoreHooks.Pchr_ride_status_set, kRideStatusSet, "Pchr_ride_status_set", n, status);
}
void Pchr_ride_kind_status(uint8_t kind, RIDE_STATUS* status) {
  *status = RIDE_STATUS{};
  // The status is cleared beforehand, so an empty slot leaves the default record. Unlike
  // Pchr_ride_status_get, shells is not set to -1 here.
  run(gCoreHooks.Pchr_ride_kind_status, kRideKindStatus, "Pchr_ride_kind_status", kind, status);
}
uint8_t Pchr_ride_check(int n) { return ask(gCoreHooks.Pchr_ride_check, kRideCheck, "Pchr_ride_check", uint8_t{0}, n); }
void Pchr_ride_follow(TASK* player, int n) {
  run(gCoreHooks.Pchr_ride_follow, kRideFollow, "Pchr_ride_follow", player, n);
}
uint8_t Pchr_ride_place(TASK* player, int n, uint8_t* param) {
  *param = 0;
  // An empty slot answers 1, neither of the usual truth values 0 and 255, with param already
  // zeroed. Callers must not take every nonzero result for 255.
  return ask(gCoreHooks.Pchr_ride_place, kRidePlace, "Pchr_ride_place", uint8_t{1}, player, n, param);
}
void Pchr_ride_leave(int n) { run(gCoreHooks.Pchr_ride_leave, kRideLeave, "Pchr_ride_leave", n); }

void Go_mark_make(TASK* parent) { run(gCoreHooks.Go_mark_make, kGoMarkMake, "Go_mark_make", parent); }
void Horyo_count_clear_all() { run(gCoreHooks.Horyo_count_clear_all, kHoryoCountClearAll, "Horyo_count_clear_all"); }
void Bg_layer_reset() { run(gCoreHooks.Bg_layer_reset, kBgLayerReset, "Bg_layer_reset"); }
void Bg_layer_demo_set() { run(gCoreHooks.Bg_layer_demo_set, kBgLayerDemoSet, "Bg_layer_demo_set"); }
void Palette_Backup() { run(gCoreHooks.Palette_Backup, kPaletteBackup, "Palette_Backup"); }
void Palette_Grey() { run(gCoreHooks.Palette_Grey, kPaletteGrey, "Palette_Grey"); }
void Palette_Restore() { run(gCoreHooks.Palette_Restore, kPaletteRestore, "Palette_Restore"); }

// The neutral 0 looks the same as a 0 returned by a filled slot; Scene_exec_filled tells the two
// apart.
int32_t Scene_exec(uint8_t query) { return ask(gCoreHooks.Scene_exec, kSceneExec, "Scene_exec", int32_t{0}, query); }
// Tests the pointer directly and not through missing, so asking does not log the slot or use up
// its one report.
bool Scene_exec_filled() { return gCoreHooks.Scene_exec != nullptr; }
void Scene_init_list() { run(gCoreHooks.Scene_init_list, kSceneInitList, "Scene_init_list"); }
uint8_t Pick_choice(int n) { return ask(gCoreHooks.Pick_choice, kPickChoice, "Pick_choice", uint8_t{0}, n); }
// The mode is 2 while the slot is empty, and since Play_mode_set does nothing while its own slot
// is empty, a mode set then is not remembered.
uint32_t Play_mode() { return ask(gCoreHooks.Play_mode, kPlayMode, "Play_mode", uint32_t{2}); }
void Play_mode_set(uint32_t mode) { run(gCoreHooks.Play_mode_set, kPlayModeSet, "Play_mode_set", mode); }
// This and the task getters below return the pointer without calling it. Null means there is no
// task to make, so the caller has to allow for it.
TaskFn STAGE_BONUS_TASK() { return taskFn(gCoreHooks.STAGE_BONUS_TASK, kStageBonusTask, "STAGE_BONUS_TASK"); }
TaskFn Mission_Complete_Task() {
  return taskFn(gCoreHooks.Mission_Complete_Task, kMissionCompleteTask, "Mission_Complete_Task");
}
TaskFn Demo01_Task() { return taskFn(gCoreHooks.Demo01_Task, kDemo01Task, "Demo01_Task"); }
TaskFn Demo03_Task() { return taskFn(gCoreHooks.Demo03_Task, kDemo03Task, "Demo03_Task"); }
TaskFn AnimeTestTask() { return taskFn(gCoreHooks.AnimeTestTask, kAnimeTestTask, "AnimeTestTask"); }

void Hit_kill_all() { run(gCoreHooks.Hit_kill_all, kHitKillAll, "Hit_kill_all"); }
void Obj_erase_req() { run(gCoreHooks.Obj_erase_req, kObjEraseReq, "Obj_erase_req"); }
void Item_reset() { run(gCoreHooks.Item_reset, kItemReset, "Item_reset"); }
void Item_frame() { run(gCoreHooks.Item_frame, kItemFrame, "Item_frame"); }
void Ladder_reset() { run(gCoreHooks.Ladder_reset, kLadderReset, "Ladder_reset"); }
void Ladder_frame() { run(gCoreHooks.Ladder_frame, kLadderFrame, "Ladder_frame"); }
void GeoObj_reset() { run(gCoreHooks.GeoObj_reset, kGeoObjReset, "GeoObj_reset"); }
void GeoObj_frame() { run(gCoreHooks.GeoObj_frame, kGeoObjFrame, "GeoObj_frame"); }
void Stage_clamps_clear() { run(gCoreHooks.Stage_clamps_clear, kStageClampsClear, "Stage_clamps_clear"); }

// Has its own flag, apart from the one Item_spray_make uses, so each of the two item slots logs
// its own line when empty.
TaskFn KZ3_Item_Task() { return taskFn(gCoreHooks.KZ3_Item_Task, kItemTask, "KZ3_Item_Task"); }
// Geo_debug_view calls this for each cell it draws, so the one-time report matters here: an empty
// slot costs a single log line and not one per cell per frame.
void Geo_shape_draw(uint16_t shape, int32_t x, int32_t y, uint32_t color) {
  run(gCoreHooks.Geo_shape_draw, kGeoShapeDraw, "Geo_shape_draw", shape, x, y, color);
}
void GeoObj_debug_draw() { run(gCoreHooks.GeoObj_debug_draw, kGeoObjDebugDraw, "GeoObj_debug_draw"); }
}  // namespace hook
