#include "game/world/world_hooks.h"

#include "game/core/hooks.h"
#include "game/world/geo_obj.h"
#include "game/world/obj_service.h"

void World_hooks_install() {
  gCoreHooks.GeoObj_release = GeoObj_on_kill;
  gCoreHooks.Obj_target_point = Obj_target_point;
}
