// Item forms: how an item looks and lives between its start and its pickup
// (Item_Form_Table): weapon boxes and the roulette, simple and changing
// forms, the rolling fruit, the pigs, the lander, the flying root, the hen
// with its feathers and eggs, and the chick. Every form step is built from
// the item services (item.h); changes of kind go through Item_restart, which
// keeps the task, its position and the form fields.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hit_types.h"

struct ITEM_FORM {
  uint8_t bounceClass;
  uint8_t spare;
  uint16_t bounceFactor;
  uint16_t gravity;  // Item_Gravity_Table index
  uint16_t param;    // the row of the form's own table
  TaskFn start;
};
extern const ITEM_FORM Item_Form_Table[82];

struct ITEM_WEAPON_ROW {
  uint32_t animation;
  uint16_t paletteA, paletteB;
};
extern const ITEM_WEAPON_ROW Item_Weapon_Rows[24];
struct ITEM_SIMPLE_ROW {
  uint16_t palette, animation, unused;
};
extern const ITEM_SIMPLE_ROW Item_Simple_Rows[32];
struct ITEM_CHANGE_ROW {
  uint32_t palette, first, second, next;
};
extern const ITEM_CHANGE_ROW Item_Change_Rows[5];
extern const uint16_t Item_Roulette_Kinds[10];
extern const HIT_DEF Hen_Hit_Def;

// Script variables 0 and 1 from the item's script values, Anime_exec, and
// back; Anime_exec's result.
uint8_t Item_anim_exec(TASK* task);
void Item_plain_step(TASK* task);
void Item_roll_frame(TASK* task, int32_t speed, int n);
// The rolling forms' roll behaviour: the ground speed eases toward one pixel
// per frame, then Item_roll_move.
void Item_roll_behaviour(TASK* task);
void Erase_Efct_Task(TASK* task);
void Hen_Feather_Task(TASK* task);
