// The core's calls into the subsystems built on it (world objects, players,
// vehicles, screens): named slots that each owner fills at start-up. While a
// slot is empty its call logs "NAME not built" once and gives the neutral
// answer (nothing made, DummyTask, gauge not full, vehicle kind 0, the
// victim's position, no vehicle, no table checked), so the core runs before
// its neighbours exist. A task function slot answers null while empty:
// Task_make then makes nothing.
//
// What the core reads of later work (scene kind and number, stage time, the
// area-started byte, spawn-group counters, the text layer's cells) are core
// variables their owners write (game/core/shared.h).
#pragma once
#include <cstdint>

#include "game/core/task.h"

// A player's vehicle status, exchanged by value.
struct RIDE_STATUS {
  uint8_t kind;  // 0: the player rides no vehicle
  int16_t bombs;
  uint8_t bombKind;
  int16_t hp;
  int16_t maxHp;   // the kind's
  int16_t shells;  // -1 none
  uint8_t shellKind;
};

struct HIT_DEF;

struct CoreHooks {
  // In place of the system task (static ring row 1), for tests; empty: the
  // system task's own sequence.
  TaskFn System_task = nullptr;
  // Task_kill gives back the task's moving-solid slot.
  void (*GeoObj_release)(TASK* task) = nullptr;
  // Score_award's bonus spray: one item made under the free-object parent at
  // (x, y) with the velocity, 16.16; returns it.
  TASK* (*Item_spray_make)(TASK* victim, int32_t x, int32_t y, int32_t vx, int32_t vy) = nullptr;
  // The point objects aim at: x and y in whole pixels.
  void (*Obj_target_point)(TASK* task, int32_t* x, int32_t* y) = nullptr;
  // The player's gauge (0 to 0x4000) and its full-gauge timer.
  uint16_t (*Player_gauge)(int n) = nullptr;
  uint16_t (*Player_gauge_timer)(int n) = nullptr;
  // A hit's credit to player n's gauge (the hit value).
  void (*Player_gauge_add)(int n, uint16_t value) = nullptr;
  TASK* (*Popup_text)(const char* text, int n, int16_t* index) = nullptr;
  void (*Pchr_ride_status_get)(int n, RIDE_STATUS* status) = nullptr;
  // Whether one of the two vehicle seats holds the task: 0 with the seat's
  // vehicle kind in *kind, else -1 with kind 0.
  int (*Pchr_ride_kind_of)(const TASK* task, uint8_t* kind) = nullptr;
  // 255 when a status kind is no real vehicle (the soldiers charge a player
  // who rides none), else 0.
  uint8_t (*Pchr_ride_kind_none)(uint8_t kind) = nullptr;
  // The two dust pieces a dug cell throws (step functions of the effects).
  TaskFn DigGeoEffect = nullptr;
  TaskFn DigGeoEffect2 = nullptr;
  void (*Scene_reset_all)() = nullptr;
  void (*Ranking_load)() = nullptr;
  // Player n's ranking record takes the score and the character; its place
  // in the ranking, 255 none. Then the record registered.
  uint8_t (*Ranking_player_place)(int n, const uint8_t* score, uint8_t character) = nullptr;
  void (*Ranking_player_register)(int n) = nullptr;
  // Player n's ranking name entry under its entry controller, the line
  // starting at the text-layer index; the dummy when it could not be made.
  TASK* (*Rank_name_entry_make)(TASK* parent, int n, int16_t column) = nullptr;
  void (*Name_entry_clear)() = nullptr;
  void (*MenuSprite_draw_frame)() = nullptr;
  // The ground below screen point (sx, sy) for a sprite's shadow (the
  // terrain query's shadow search): 1 found, with its distance in whole
  // pixels and the cell class of the ground (4 water). playerProbe: the task
  // is a player or draws on layers 0-1.
  uint8_t (*Map_shadow_ground)(TASK* task, int32_t sx, int32_t sy, bool playerProbe, int32_t* distance,
                               uint8_t* cellClass) = nullptr;
  // 255 when the task stands in water (the surface point in x, y), else 0.
  uint8_t (*Water_surface_below)(TASK* task, int32_t* x, int32_t* y) = nullptr;
  // The player characters' variant byte: which likeness bank (93-96) loads.
  uint8_t (*Player_variant)() = nullptr;
  // 0 or 1: the player who rides the vehicle that is the task's parent; -1.
  int (*Pchr_ride_find_parent)(TASK* task) = nullptr;
  // The HIT_DEF record of a bank hit-box list's index.
  const HIT_DEF* (*Hit_def_get)(uint16_t index) = nullptr;
  // The first area of a stage: every moving solid's cell map back as the
  // program data holds it, dug cells undone.
  void (*Geo_maps_restore)() = nullptr;
  // The world's stage services that the stage flow calls: the hit system's
  // stage start and frame, the area's event table (null: none) from its
  // start position, and the table's check (halts on a bad table).
  void (*Hit_reset)() = nullptr;
  void (*Hit_frame)() = nullptr;
  void (*Spawn_script_set)(const uint8_t* table, uint16_t position) = nullptr;
  void (*Spawn_table_check)(const uint8_t* bytes, uint32_t size, const char* name) = nullptr;
  // Runs one inline stage-event spawn record (opcode byte 8, length byte ...):
  // the scroll script's spawns, made by the spawn controller.
  void (*Spawn_record_run)(const uint8_t* record) = nullptr;

  // ---- what the system task and the stage flow ask of the players ----
  // Both entry controllers started; character, HUD and continue flags clear.
  void (*Player_entry_start)() = nullptr;
  // 255 when both entry controllers are idle.
  uint8_t (*Player_entry_idle)() = nullptr;
  // Bit 0 / bit 1: that player's entry controller is playing.
  uint8_t (*Player_playing_mask)() = nullptr;
  // 255 when player n is absent, entering or free.
  uint8_t (*Player_ready_check)(int n) = nullptr;
  // The first character not taken, from the start index on, for player n.
  void (*Character_pick_free)(int n, uint8_t start) = nullptr;
  // The character the enemy clone of stage 4 copies.
  void (*Clone_character_pick)() = nullptr;
  void (*Hud_show)() = nullptr;
  void (*Hud_hide)() = nullptr;
  // 255 while the HUD is shown.
  uint32_t (*Hud_word)() = nullptr;
  // The stage time's two digits (BCD seconds in the high byte).
  void (*Hud_time_draw)(uint16_t time) = nullptr;
  // The player task's control state, for a restarted static player record.
  TaskFn Player_control_Task = nullptr;
  void (*Player_reset_both)() = nullptr;
  void (*Player_restart_both)() = nullptr;
  void (*Player_reset)(TASK* player) = nullptr;
  // Returns whether player 2's task is alive.
  uint8_t (*Player_lock_both)() = nullptr;
  void (*Player_unlock_both)() = nullptr;
  void (*Player_exit_walk)() = nullptr;
  void (*Player_time_up_both)() = nullptr;
  void (*Player_grab_reset)() = nullptr;
  void (*Laser_reset)() = nullptr;
  void (*Laser_sound_step)() = nullptr;
  void (*Pad_override_clear)(int n) = nullptr;

  // ---- of the vehicles ----
  void (*Pchr_ride_reset_all)() = nullptr;
  void (*Pchr_ride_unlink_all)() = nullptr;
  void (*Pchr_ride_status_set)(int n, const RIDE_STATUS* status) = nullptr;
  // A vehicle kind's default status (kind 0: no vehicle).
  void (*Pchr_ride_kind_status)(uint8_t kind, RIDE_STATUS* status) = nullptr;
  // The player's side of the seat: 255 when player n confirmed a seat offered
  // this frame; the rider put on its seat; the rider put beside the vehicle
  // for leaving (the exit pose, and its parameter in *param); the seat given
  // up.
  uint8_t (*Pchr_ride_check)(int n) = nullptr;
  void (*Pchr_ride_follow)(TASK* player, int n) = nullptr;
  uint8_t (*Pchr_ride_place)(TASK* player, int n, uint8_t* param) = nullptr;
  void (*Pchr_ride_leave)(int n) = nullptr;

  // ---- of the soldiers ----
  // The "GO" sign under the parent.
  void (*Go_mark_make)(TASK* parent) = nullptr;
  void (*Horyo_count_clear_all)() = nullptr;
  // The story scenes' flashback: the layers to the fixed picture and back,
  // the palette saved, toned down and put back.
  void (*Bg_layer_reset)() = nullptr;
  void (*Bg_layer_demo_set)() = nullptr;
  void (*Palette_Backup)() = nullptr;
  void (*Palette_Grey)() = nullptr;
  void (*Palette_Restore)() = nullptr;

  // ---- of the screens ----
  // One frame of the current scene, then the answer to the query: non-zero
  // while what the query asks about runs.
  int32_t (*Scene_exec)(uint8_t query) = nullptr;
  void (*Scene_init_list)() = nullptr;
  // Player n's character choice on the select screen: 1-6, 0 none.
  uint8_t (*Pick_choice)(int n) = nullptr;
  // The front end's play mode (1 or 2), and its setting.
  uint32_t (*Play_mode)() = nullptr;
  void (*Play_mode_set)(uint32_t mode) = nullptr;
  TaskFn STAGE_BONUS_TASK = nullptr;
  TaskFn Mission_Complete_Task = nullptr;
  TaskFn Demo01_Task = nullptr;
  TaskFn Demo03_Task = nullptr;

  // ---- of the debug spawners ----
  TaskFn AnimeTestTask = nullptr;

  // ---- of the world objects: the stage's resets and frame services ----
  void (*Hit_kill_all)() = nullptr;
  void (*Obj_erase_req)() = nullptr;
  void (*Item_reset)() = nullptr;
  void (*Item_frame)() = nullptr;
  void (*Ladder_reset)() = nullptr;
  void (*Ladder_frame)() = nullptr;
  void (*GeoObj_reset)() = nullptr;
  void (*GeoObj_frame)() = nullptr;
  // The stage's x and y clamp switches of the player movers off (every area).
  void (*Stage_clamps_clear)() = nullptr;
  // The subsystems' rows of the animation-call table, registered again at
  // every Anim_call_table_init (which empties the table); may stay empty.
  void (*Anim_calls_register)() = nullptr;
  // One move of the task by its velocity with map collision.
  void (*Obj_move)(TASK* task) = nullptr;
  // Drops the task onto ground near a screen edge: 255 placed, 0 not.
  uint8_t (*Obj_ground_at_edge)(TASK* task, int16_t depth) = nullptr;
  // Places target at source's position plus (dx, dy), parented to the map
  // frame; returns target.
  TASK* (*Obj_copy_pos)(TASK* source, TASK* target, int16_t dx, int16_t dy) = nullptr;
  // The item task the route points drop.
  TaskFn KZ3_Item_Task = nullptr;
  // The debug drawer of a cell shape (0-95) at a screen point, and the geo
  // objects' cell maps.
  void (*Geo_shape_draw)(uint16_t shape, int32_t x, int32_t y, uint32_t color) = nullptr;
  void (*GeoObj_debug_draw)() = nullptr;
  // After each pass of the ring, before the root task's frame work (the
  // players' trace); may stay empty.
  void (*Ring_pass_done)() = nullptr;
};
extern CoreHooks gCoreHooks;

// The calls through the slots, by the slots' names.
namespace hook {
void System_task(TASK* task);
void GeoObj_release(TASK* task);
TASK* Item_spray_make(TASK* victim, int32_t x, int32_t y, int32_t vx, int32_t vy);
void Obj_target_point(TASK* task, int32_t* x, int32_t* y);
uint16_t Player_gauge(int n);
uint16_t Player_gauge_timer(int n);
void Player_gauge_add(int n, uint16_t value);
TASK* Popup_text(const char* text, int n, int16_t* index);
void Pchr_ride_status_get(int n, RIDE_STATUS* status);
int Pchr_ride_kind_of(const TASK* task, uint8_t* kind);
// Empty: 255, every kind is no real vehicle.
uint8_t Pchr_ride_kind_none(uint8_t kind);
// The step functions, or null (Task_make then makes nothing) while empty.
TaskFn DigGeoEffect();
TaskFn DigGeoEffect2();
void Scene_reset_all();
void Ranking_load();
uint8_t Ranking_player_place(int n, const uint8_t* score, uint8_t character);
void Ranking_player_register(int n);
// Empty: DummyTask.
TASK* Rank_name_entry_make(TASK* parent, int n, int16_t column);
void Name_entry_clear();
void MenuSprite_draw_frame();
uint8_t Map_shadow_ground(TASK* task, int32_t sx, int32_t sy, bool playerProbe, int32_t* distance, uint8_t* cellClass);
uint8_t Water_surface_below(TASK* task, int32_t* x, int32_t* y);
uint8_t Player_variant();
int Pchr_ride_find_parent(TASK* task);
const HIT_DEF* Hit_def_get(uint16_t index);
void Geo_maps_restore();
void Hit_reset();
void Hit_frame();
void Spawn_script_set(const uint8_t* table, uint16_t position);
void Spawn_table_check(const uint8_t* bytes, uint32_t size, const char* name);
void Spawn_record_run(const uint8_t* record);

void Player_entry_start();
uint8_t Player_entry_idle();
uint8_t Player_playing_mask();
uint8_t Player_ready_check(int n);
void Character_pick_free(int n, uint8_t start);
void Clone_character_pick();
void Hud_show();
void Hud_hide();
uint32_t Hud_word();
void Hud_time_draw(uint16_t time);
TaskFn Player_control_Task();
void Player_reset_both();
void Player_restart_both();
void Player_reset(TASK* player);
// Empty: whether player 2's task is alive.
uint8_t Player_lock_both();
void Player_unlock_both();
void Player_exit_walk();
void Player_time_up_both();
void Player_grab_reset();
void Laser_reset();
void Laser_sound_step();
void Pad_override_clear(int n);

void Pchr_ride_reset_all();
void Pchr_ride_unlink_all();
void Pchr_ride_status_set(int n, const RIDE_STATUS* status);
// Empty: the status of no vehicle.
void Pchr_ride_kind_status(uint8_t kind, RIDE_STATUS* status);
// Empty: no seat (0); placing answers the high hop (exit pose 1).
uint8_t Pchr_ride_check(int n);
void Pchr_ride_follow(TASK* player, int n);
uint8_t Pchr_ride_place(TASK* player, int n, uint8_t* param);
void Pchr_ride_leave(int n);

void Go_mark_make(TASK* parent);
void Horyo_count_clear_all();
void Bg_layer_reset();
void Bg_layer_demo_set();
void Palette_Backup();
void Palette_Grey();
void Palette_Restore();

// Empty: 0, every screen has ended.
int32_t Scene_exec(uint8_t query);
// Whether Scene_exec has an owner (the system task stands in for the scene
// code while it has none).
bool Scene_exec_filled();
void Scene_init_list();
uint8_t Pick_choice(int n);
// Empty: 2, the value the front end starts with.
uint32_t Play_mode();
void Play_mode_set(uint32_t mode);
TaskFn STAGE_BONUS_TASK();
TaskFn Mission_Complete_Task();
TaskFn Demo01_Task();
TaskFn Demo03_Task();
TaskFn AnimeTestTask();

void Hit_kill_all();
void Obj_erase_req();
void Item_reset();
void Item_frame();
void Ladder_reset();
void Ladder_frame();
void GeoObj_reset();
void GeoObj_frame();
void Stage_clamps_clear();

void Obj_move(TASK* task);
uint8_t Obj_ground_at_edge(TASK* task, int16_t depth);
// Without the slot the target is placed at the source's absolute position.
TASK* Obj_copy_pos(TASK* source, TASK* target, int16_t dx, int16_t dy);
// Null (nothing is made) while empty.
TaskFn KZ3_Item_Task();
void Geo_shape_draw(uint16_t shape, int32_t x, int32_t y, uint32_t color);
void GeoObj_debug_draw();
}  // namespace hook

// true (and "NAME not built" logged the first time) when the slot is empty;
// for the other subsystems' own slot tables.
bool Hook_missing(bool filled, bool* reported, const char* name);

// Empties every slot and forgets which were reported (tests).
void Core_hooks_reset();
