// Vehicle_hooks_install: the core's seat slots and the trace's seat fields.
#include "game/vehicle/vehicle_hooks.h"

#include "game/core/anim_call.h"
#include "game/core/hooks.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_trace.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/vehicle/ass.h"
#include "game/vehicle/hary.h"
#include "game/vehicle/mole.h"
#include "game/vehicle/proto.h"
#include "game/vehicle/ptank.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/roots.h"
#include "game/vehicle/rover.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/debug_spawn.h"
#include "game/world/item_links.h"
#include "game/world/spawn.h"

namespace vehicle {

namespace {

// Plugs the vehicles into the rest of the game at start-up. Vehicle_hooks_install stores function
// pointers in the core's, the player's and the trace's slots, and registers the vehicle tasks by
// enemy id, by debug row and by ride kind. Where a slot's signature differs from the ride function
// behind it, a small adapter here sits between them. The animation calls work differently: only a
// registering function is stored, and it first runs the one it displaced, so the call table can be
// refilled in the same order at any time.
void statusSet(int n, const RIDE_STATUS* status) {
  // The ride code gets a pointer to this local copy, so nothing it writes there reaches the
  // caller's const record.
  RIDE_STATUS copy = *status;
  Pchr_ride_status_set(n, &copy);
}
void kindStatus(uint8_t kind, RIDE_STATUS* status) { Pchr_ride_kind_status(kind, status); }
// The result stays -1 when Pchr_ride_find_parent leaves n unwritten.
int findParent(TASK* task) {
  int n = -1;
  Pchr_ride_find_parent(task, &n);
  return n;
}

// A rider's vehicle stands for it.
bool bodyGet(int n, TASK** body, HIT_BOX* box) {
  // The vehicle is asked first and Player_body_of only when it gives null. Both are handed the
  // same box, so the box belongs to whichever body is returned.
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

// The table is filled again at every start of the call table; the rows of
// the subsystems installed before the vehicles come first.
void (*gEarlierAnimCalls)() = nullptr;

// The earlier registrations run first, then the vehicles add theirs. Numbers 23 to 27 and 29 are
// not filled here.
void registerAnimCalls() {
  if (gEarlierAnimCalls) gEarlierAnimCalls();
  Anim_call_register(17, kOwnerVehicles, "Ptank_jump_speed", 0, Ptank_jump_speed);
  Anim_call_register(18, kOwnerVehicles, "Ptank_ground_off", 0, Ptank_ground_off);
  Anim_call_register(19, kOwnerVehicles, "Ptank_mount_set", 2, Ptank_mount_set);
  // Two routines the design tells apart by nothing: both store a record that
  // holds something.
  Anim_call_register(20, kOwnerVehicles, "Ptank_mount_set_filled", 2, Ptank_mount_set_filled);
  Anim_call_register(21, kOwnerVehicles, "Ptank_mount_set_filled2", 2, Ptank_mount_set_filled);
  Anim_call_register(22, kOwnerVehicles, "Ptank_zoom_by_pose", 0, Ptank_zoom_by_pose);
  Anim_call_register(28, kOwnerVehicles, "Proto_cannon_shot", 0, Proto_cannon_shot);
  Anim_call_register(30, kOwnerVehicles, "Hary_anchor_set", 2, Hary_anchor_set);
  Anim_call_register(31, kOwnerVehicles, "Hary_anchor_by_sprite", 2, Hary_anchor_by_sprite);
  Anim_call_register(32, kOwnerVehicles, "HATCH_EFCT_TASK", 0, Hary_hatch_effect);
  Anim_call_register(33, kOwnerVehicles, "Rover_cannon_shot", 0, Rover_cannon_shot);
  // An empty function, so a call of number 34 is accepted and changes nothing.
  Anim_call_register(34, kOwnerVehicles, "Vehicle_nop", 0, [](TASK*, AnimOperands&) {});
}

struct Kind {
  uint16_t id;
  TaskFn task;
};
// Each row carries its own id, so the order is free and gaps such as 0x02 need no filler row.
constexpr Kind kKinds[] = {
    {0x00, Ptank_Task}, {0x01, Ptank_HP_Task}, {0x03, Ptank_L_Task},    {0x04, Ptank_L_HP_Task},
    {0x05, Hary_Task},  {0x06, Proto_Task},    {0x07, Ass_Task},        {0x08, Rover_Task},
    {0x09, Mole_Task},  {0x0a, Roots_Task},    {0xe2, Mole_Crane_Task},
};

}  // namespace

void Vehicle_hooks_install() {
  player::Player_trace_seat(traceSeat);
  player::Player_trace_more(Vehicle_trace_lines);
  gPlayerServices.Player_body_get = bodyGet;
  player::gEntryLinks.Pchr_ride_unlink_one = Pchr_ride_unlink_one;
  player::gRideLinks = player::RideLinks{Pchr_ride_shell_add, Pchr_ride_bomb_add, Pchr_ride_hp_add, Pchr_ride_shell_get,
                                         Pchr_ride_bomb_flag_get};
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
  for (const Kind& k : kKinds) Enemy_task_register(k.id, k.task);
  // These numbers are rows of Debug_Enemy_List, not enemy ids: Ptank_Task has id 0x00 but debug
  // row 14. A row must match its name in that list, because the name is what the spawner shows.
  Debug_enemy_register(14, Ptank_Task);
  Debug_enemy_register(4, Ptank_HP_Task);
  Debug_enemy_register(3, Hary_Task);
  Debug_enemy_register(11, Mole_Task);
  Debug_enemy_register(12, Mole_Crane_Task);
  Debug_enemy_register(13, Roots_Task);
  Debug_enemy_register(15, Proto_Task);
  Debug_enemy_register(16, Ass_Task);
  Debug_enemy_register(17, Rover_Task);
  // The jet and the mole register two entry tasks, one under kEntryFirst and one under kEntryAlt;
  // the other ride kinds here have the first only.
  player::Player_entry_register(player::kEntryFirst, kTankRideKind, Ptank_ride_Task);
  player::Player_entry_register(player::kEntryFirst, kJetRideKind, Hary_ride_Task);
  player::Player_entry_register(player::kEntryAlt, kJetRideKind, Hary_land_Task);
  player::Player_entry_register(player::kEntryFirst, kProtoRideKind, Proto_ride_Task);
  player::Player_entry_register(player::kEntryFirst, kMoleRideKind, Mole_ride_Task);
  player::Player_entry_register(player::kEntryAlt, kMoleRideKind, Mole_shaft_ride_Task);
  player::Player_entry_register(player::kEntryFirst, kRootsRideKind, Roots_ride_Task);
  // On a second install the slot already holds registerAnimCalls. Saving it as the earlier one
  // would make that function call itself without end, so the saved pointer is kept.
  if (gCoreHooks.Anim_calls_register != registerAnimCalls) gEarlierAnimCalls = gCoreHooks.Anim_calls_register;
  gCoreHooks.Anim_calls_register = registerAnimCalls;
}

}  // namespace vehicle
