// The later enemies' registrations through the enemy layer.
#include "game/later_enemy/later_enemy_hooks.h"

#include "game/enemy/enemy_state.h"
#include "game/later_enemy/ouen_baz.h"
#include "game/later_enemy/ouen_hei.h"
#include "game/later_enemy/ouen_shi.h"
#include "game/later_enemy/saikutu.h"
#include "game/later_enemy/tk21.h"
#include "game/later_enemy/tk213.h"
#include "game/later_enemy/tk251.h"
#include "game/later_enemy/tk252.h"
#include "game/later_enemy/tk314.h"
#include "game/later_enemy/tk331.h"
#include "game/later_enemy/tk341.h"
#include "game/later_enemy/tk349.h"
#include "game/world/debug_spawn.h"

namespace later_enemy {

namespace {

// 0x6d and 0x6f stand under their designs' tasks.
void Tk331_6d_Task(TASK* t) { Tk331_Task(t); }
void Tk331sz_6f_Task(TASK* t) { Tk331sz_Task(t); }

constexpr enemy::EnemyKind kKinds[] = {
    {kVehicleAId, 88, Tk21a_Task},     // the armed vehicle
    {kVehicleBId, 89, Tk21b_Task},     //
    {kVehicleCId, 90, Tk21c_Task},     //
    {kGunnerId, 84, Tk213_Task},       // the gunner
    {kPostGunnerId, 85, Tk213z_Task},  //
    {0x63, 91, Tk314a_Task},           // the squadron's leader
    {0x64, 92, Tk314b_Task},           // the hovering drone
    {0x65, 93, Tk314x_Task},           // the passing drone
    {0x66, 94, Tk349a_Task},           // the lone gunner
    {0x67, 95, Tk349b_Task},           // the formation
    {kMinerAId, 69, Saikutu_A_Task},   // the miners
    {kMinerBId, 71, Saikutu_B_Task},   //
    {0x6d, -1, Tk331_6d_Task},         // the roaming Gatling soldier
    {0x6e, -1, Tk331_Task},            //
    {0x6f, -1, Tk331sz_6f_Task},       // the scripted one
    {0x70, 118, Tk331sz_Task},         //
    {0x84, 96, Ouen_Hei_Task},         // the support soldiers
    {0x88, 111, Tk341a_Task},          // the satellites: over the target
    {0x89, 112, Tk341b_Task},          // patrolling
    {0x8a, 113, Tk341z_Task},          // beside the target
};

// The debug list's second rows of a kind, and its rows of tasks no id
// spawns (the allies the last boss's reinforcement makes among them).
struct DebugRow {
  int row;
  TaskFn task;
};
constexpr DebugRow kDebugRows[] = {
    {70, Saikutu_A_Task},  {72, Saikutu_B_Task},        {82, OuenShi_Up_Task},
    {83, OuenBaz_Up_Task}, {86, Tk213_Death_Fall_Task}, {97, Ouen_Korosu_Tama_Task},
};

void registerCalls() {
  Saikutu_calls();
  Tk213_calls();
  Tk21_calls();
  Tk314_calls_register();
  Tk349_calls_register();
  OuenShi_calls_register();
  Ouen_hei_calls_register();
}

}  // namespace

void Later_enemy_hooks_install() {
  Tk21_install();
  enemy::Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
  Tk251_install();
  Tk252_install();
  for (const DebugRow& r : kDebugRows) Debug_enemy_register(r.row, r.task);
}

void Later_enemy_reset_notes() {
  Tk314_reset_notes();
  Tk349_reset_notes();
}

}  // namespace later_enemy
