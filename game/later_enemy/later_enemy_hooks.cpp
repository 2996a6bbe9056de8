// The later enemies' registrations through the enemy layer.
#include "game/later_enemy/later_enemy_hooks.h"

#include "game/enemy/enemy_state.h"
#include "game/later_enemy/saikutu.h"
#include "game/later_enemy/tk21.h"
#include "game/later_enemy/tk213.h"
#include "game/world/debug_spawn.h"

namespace later_enemy {

namespace {

constexpr enemy::EnemyKind kKinds[] = {
    {kMinerAId, 69, Saikutu_A_Task},  {kMinerBId, 71, Saikutu_B_Task}, {kVehicleAId, 88, Tk21a_Task},
    {kVehicleBId, 89, Tk21b_Task},    {kVehicleCId, 90, Tk21c_Task},   {kGunnerId, 84, Tk213_Task},
    {kPostGunnerId, 85, Tk213z_Task},
};

// The debug list's second rows of a kind, and its rows of tasks no id
// spawns.
struct DebugRow {
  int row;
  TaskFn task;
};
constexpr DebugRow kDebugRows[] = {
    {70, Saikutu_A_Task},
    {72, Saikutu_B_Task},
    {86, Tk213_Death_Fall_Task},
};

void registerCalls() {
  Saikutu_calls();
  Tk213_calls();
  Tk21_calls();
}

}  // namespace

void Later_enemy_hooks_install() {
  Tk21_install();
  enemy::Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
  for (const DebugRow& r : kDebugRows) Debug_enemy_register(r.row, r.task);
}

}  // namespace later_enemy
