// Vehicle_hooks_install: the core's seat slots and the trace's seat fields.
#include "game/vehicle/vehicle_hooks.h"

#include "game/core/hooks.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_trace.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "game/world/item_links.h"

namespace vehicle {

namespace {

void statusSet(int n, const RIDE_STATUS* status) {
  RIDE_STATUS copy = *status;
  Pchr_ride_status_set(n, &copy);
}
void kindStatus(uint8_t kind, RIDE_STATUS* status) { Pchr_ride_kind_status(kind, status); }
int findParent(TASK* task) {
  int n = -1;
  Pchr_ride_find_parent(task, &n);
  return n;
}

// A rider's vehicle stands for it.
bool bodyGet(int n, TASK** body, HIT_BOX* box) {
  if (TASK* vehicle = Pchr_ride_body_get(n, box)) {
    *body = vehicle;
    return true;
  }
  return player::Player_body_of(n, body, box);
}

void traceSeat(int n, int* state, int* pose) {
  const PCHR_RIDE& r = *Pchr_ride_record(n);
  *state = r.state;
  *pose = r.exitPose;
}

}  // namespace

void Vehicle_hooks_install() {
  player::Player_trace_seat(traceSeat);
  gPlayerServices.Player_body_get = bodyGet;
  player::gEntryLinks.Pchr_ride_unlink_one = Pchr_ride_unlink_one;
  gCoreHooks.Pchr_ride_status_get = Pchr_ride_status_get;
  gCoreHooks.Pchr_ride_kind_of = Pchr_ride_kind_of;
  gCoreHooks.Pchr_ride_kind_none = Pchr_ride_kind_none;
  gCoreHooks.Pchr_ride_find_parent = findParent;
  gCoreHooks.Pchr_ride_reset_all = Pchr_ride_reset_all;
  gCoreHooks.Pchr_ride_unlink_all = Pchr_ride_unlink_all;
  gCoreHooks.Pchr_ride_status_set = statusSet;
  gCoreHooks.Pchr_ride_kind_status = kindStatus;
  gCoreHooks.Pchr_ride_check = Pchr_ride_check;
  gCoreHooks.Pchr_ride_follow = Pchr_ride_follow;
  gCoreHooks.Pchr_ride_place = Pchr_ride_place;
  gCoreHooks.Pchr_ride_leave = Pchr_ride_leave;
}

}  // namespace vehicle
