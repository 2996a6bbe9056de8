// Soldier_hooks_install: the soldier-like enemies' ids, animation calls and core slots.
#include "game/soldier/soldier_hooks.h"

#include "game/core/anim_call.h"
#include "game/core/hooks.h"
#include "game/player/player_death.h"
#include "game/player/player_entry.h"
#include "game/player/player_strike.h"
#include "game/player/player_trace.h"
#include "game/player/player_water.h"
#include "game/soldier/carrier.h"
#include "game/soldier/flashback.h"
#include "game/soldier/horyo.h"
#include "game/soldier/item_boxes.h"
#include "game/soldier/map_objects.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_later.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/soldier_weapons.h"
#include "game/soldier/st5_geometry.h"
#include "game/soldier/stage_control.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/soldier/tk205.h"
#include "game/soldier/tk206.h"
#include "game/soldier/tk22a.h"
#include "game/soldier/tk65.h"
#include "game/world/debug_spawn.h"
#include "game/world/spawn.h"

namespace soldier {

// Connects the soldier family to the rest of the program at start-up. Soldier_hooks_install gives
// each enemy id its task function, then stores soldier functions in the slots that the core and
// the player code call through. The animation calls are not registered there: it only hooks
// registerAnimCalls in, and that runs later, when the core fills its call table. The water calls
// go the other way, from soldier code through the small wrappers and gSoldierWater into the
// player's functions.
void Tk01_face_left(TASK* task, AnimOperands& operands);
void Tk01_rise_36(TASK* task, AnimOperands& operands);
void Tk01_sink_36(TASK* task, AnimOperands& operands);
void Tk01_knife_hit(TASK* task, AnimOperands& operands);

// Filled by Soldier_hooks_install. Each wrapper tests its own member before the call, so a member
// may be null.
SoldierWaterSlots gSoldierWater;

namespace {

// The table is filled again at every start of the call table; the rows of
// the subsystems installed before the soldiers come first.
void (*gEarlierAnimCalls)() = nullptr;

// Rows 54 to 57 are added here, below the 58 to 68 of Hei_anim_calls_register and the 69 to 74 of
// Hei_weapon_calls_register; those numbers are taken when a new row is chosen.
void registerAnimCalls() {
  if (gEarlierAnimCalls) gEarlierAnimCalls();
  Hei_anim_calls_register();
  Anim_call_register(54, kOwnerSoldiers, "Tk01_face_left", 0, Tk01_face_left);
  Anim_call_register(55, kOwnerSoldiers, "Tk01_rise_36", 0, Tk01_rise_36);
  Anim_call_register(56, kOwnerSoldiers, "Tk01_sink_36", 0, Tk01_sink_36);
  Anim_call_register(57, kOwnerSoldiers, "Tk01_knife_hit", 0, Tk01_knife_hit);
  Hei_weapon_calls_register();
  Horyo_ally_calls_register();
  Horyo_anim_calls_register();
  Item_boxes_calls_register();
  Carrier_calls_register();
  Tk206_anim_calls_register();
  Tk22a_anim_calls_register();
  Tk65_anim_calls_register();
}

struct Kind {
  uint16_t id;
  // Row for Debug_enemy_register; a negative value keeps the kind out of it, as the install loop
  // passes on only rows from 0 up.
  int debugRow;
  TaskFn task;
};
// The order of the entries carries no meaning, since the id and row are written out: 0x14 gets its
// task and debug row 55, while 0x15 with -1 gets only its task.
constexpr Kind kKinds[] = {
    {0x0c, 23, Tk01_Task},           {0x0d, 24, Tk03_Task},
    {0x0e, 25, Tk04_Task},           {0x0f, 26, Tk05_Task},
    {0x10, 27, Tk44a_Task},          {0x11, 28, Tk44b_Task},
    {0x12, 29, Tk44c_Task},          {0x13, 30, Tk44d_Task},
    {0x0b, 60, Tk100_Task},          {0x14, 55, Tk02_Task},
    {0x15, -1, Tk02_Fixed_Task},     {0x16, 59, Tk201_Task},
    {0x2f, -1, Tk205_A_Task},        {0x30, 53, Tk205_B_Task},
    {0x31, 54, Tk205_C_Task},        {0x32, -1, Tk205_D_Task},
    {0xbc, 32, Horyo_A_Task},        {0xbd, 33, Horyo_B_Task},
    {0xbe, 34, Horyo_C_Task},        {0xbf, 35, Horyo_D_Task},
    {0x17, -1, Tk206_Task},          {0x18, 57, Tk206b_Task},
    {0x19, 58, Tk206az_Task},        {0x4b, 56, Tk22A_Task},
    {0x4c, -1, Tk22B_Task},          {0x4d, -1, Tk22C_Task},
    {0x4e, -1, Tk22D_Task},          {0x4f, -1, Tk22E_Task},
    {0x50, -1, Tk22F_Task},          {0x2a, 31, Tk65_Task},
    {0x2b, -1, Tk65_Crouch_Task},    {0x2c, -1, Tk65_Post_Task},
    {0x2d, -1, Tk65_Post_High_Task}, {0x2e, -1, Tk65_Post_Crouch_Task},
};

// One flag per wrapper, handed to Hook_missing with the slot's name; a new wrapper needs an index
// of its own.
bool gWaterReported[3];

}  // namespace

void Water_wade_2(TASK* task) {
  if (!Hook_missing(gSoldierWater.Water_wade_2 != nullptr, &gWaterReported[0], "Water_wade_2"))
    gSoldierWater.Water_wade_2(task);
}
uint8_t Water_blast_0(TASK* task) {
  if (Hook_missing(gSoldierWater.Water_blast_0 != nullptr, &gWaterReported[1], "Water_blast_0")) return 0;
  return gSoldierWater.Water_blast_0(task);
}
// rocketStep turns the rocket into an explosion on a non-zero result, so the 0 returned for an
// empty slot lets it fly on.
uint8_t Water_blast_1(TASK* task) {
  if (Hook_missing(gSoldierWater.Water_blast_1 != nullptr, &gWaterReported[2], "Water_blast_1")) return 0;
  return gSoldierWater.Water_blast_1(task);
}

void Soldier_hooks_install() {
  for (const Kind& k : kKinds) {
    Enemy_task_register(k.id, k.task);
    if (k.debugRow >= 0) Debug_enemy_register(k.debugRow, k.task);
  }
  Enemy_task_register(kMapObjEnemyId, MapObj_Task);
  Enemy_task_register(kMapEffEnemyId, MapEff_task);
  player::Player_trace_more(Soldier_trace_lines);
  gSoldierWater = SoldierWaterSlots{player::Water_wade_2, player::Water_blast_0, player::Water_blast_1};
  // Without this test a second install would save registerAnimCalls as its own predecessor, and it
  // would then call itself without end.
  if (gCoreHooks.Anim_calls_register != registerAnimCalls) gEarlierAnimCalls = gCoreHooks.Anim_calls_register;
  gCoreHooks.Anim_calls_register = registerAnimCalls;
  player::gPlayerDeathLinks.P_Chisibuki_make = P_Chisibuki_make;
  player::gPlayerStrikeLinks.Thrown_enemy_task = Thrown_enemy_task;
  player::gPlayerEntryLinks.Horyo_count_clear = Horyo_count_clear;
  gCoreHooks.Horyo_count_clear_all = Horyo_count_clear_all;
  Stage_control_register();
  St5_geometry_register();
  Item_boxes_register();
  Carrier_register();
  gCoreHooks.Bg_layer_reset = Bg_layer_reset;
  gCoreHooks.Bg_layer_demo_set = Bg_layer_demo_set;
  gCoreHooks.Palette_Backup = Palette_Backup;
  gCoreHooks.Palette_Grey = Palette_Grey;
  gCoreHooks.Palette_Restore = Palette_Restore;
}

}  // namespace soldier
