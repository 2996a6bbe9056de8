// World_hooks_install: the world objects' entries in the core's slots.
#include "game/world/world_hooks.h"

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/stage.h"
#include "game/core/task.h"
#include "game/data/hit_def.h"
#include "game/world/boss_stand_in.h"
#include "game/world/geo_maps.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/ladder.h"
#include "game/world/map_cell.h"
#include "game/world/map_query.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "game/world/spawn_check.h"
#include "game/world/world_links.h"

namespace {

// The sprite renderer's shadow search: the task's own collision options (its
// layers from draw-flag bits 3 and 4), and for the two players the class-1
// cells they pass read as empty, as their moves read them.
uint8_t shadowGround(TASK* task, int32_t sx, int32_t sy, bool playerProbe, int32_t* distance, uint8_t* cellClass) {
  Map_opt_default(task);
  if (playerProbe && (task == Player_task_get(0) || task == Player_task_get(1))) Map_regs.passClass1 = kOn;
  const uint8_t found = Map_shadow_ground(task, static_cast<int16_t>(sx), static_cast<int16_t>(sy));
  *distance = Int16of(Map_regs.distance);
  *cellClass = static_cast<uint8_t>(Map_regs.cls);
  return found;
}

const HIT_DEF* hitDef(uint16_t index) { return Hit_def_get(index); }

// The scroll script's spawns are the controller's, as its own events are.
void spawnRecordRun(const uint8_t* record) { Spawn_by_eid(&Object_Parent, record); }

}  // namespace

void World_hooks_install() {
  gCoreHooks.GeoObj_release = GeoObj_on_kill;
  gCoreHooks.Obj_target_point = Obj_target_point;
  gCoreHooks.Map_shadow_ground = shadowGround;
  gCoreHooks.Geo_maps_restore = Geo_maps_restore;
  gCoreHooks.Hit_def_get = hitDef;
  gCoreHooks.Hit_reset = Hit_reset;
  gCoreHooks.Hit_frame = Hit_frame;
  gCoreHooks.Spawn_script_set = Spawn_script_set;
  gCoreHooks.Spawn_table_check = Spawn_table_check;
  gCoreHooks.Spawn_record_run = spawnRecordRun;
  gCoreHooks.Hit_kill_all = Hit_kill_all;
  gCoreHooks.Obj_erase_req = Obj_erase_req;
  gCoreHooks.Ladder_reset = Ladder_reset;
  gCoreHooks.Ladder_frame = Ladder_frame;
  gCoreHooks.GeoObj_reset = GeoObj_reset;
  gCoreHooks.GeoObj_frame = GeoObj_frame;
  // The stage flow's own objects of the event tables.
  for (const STAGE_ENEMY_TASK& t : Stage_enemy_tasks) Enemy_task_register(t.id, t.function);
  for (uint16_t id = kBossFirstEnemyId; id <= kBossLastEnemyId; ++id) Enemy_task_register(id, Boss_stand_in_Task);
  Items_install();
  gCoreHooks.Obj_move = Obj_move;
  gCoreHooks.Obj_ground_at_edge = Obj_ground_at_edge;
  gCoreHooks.Obj_copy_pos = Obj_copy_pos;
  gCoreHooks.Geo_shape_draw = Geo_shape_draw;
  gCoreHooks.GeoObj_debug_draw = GeoObj_debug_draw;
  gCoreHooks.KZ3_Item_Task = KZ3_Item_Task;
}
