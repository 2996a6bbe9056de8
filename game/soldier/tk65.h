// The shield soldier (bank 77, ids 0x2a-0x2e): advances on the players or
// holds a post behind a large shield that soaks up their shots, fires bursts
// from behind it or rams with it, crouches behind it planted when a player is
// straight above or below, and flees as a common soldier once it is shot away.
// The shield, the hand over the planted shield, the gun shots, their flashes
// and sparks and the item carrier's explosion are tasks of their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace soldier {

constexpr uint16_t kShieldBank = 77;

// t65_flags.
enum Tk65Flag : uint8_t {
  kT65Walks = 0x01,
  kT65ShieldHit = 0x02,  // the shield was hit this frame while guarding
  kT65Crouch = 0x04,
  kT65High = 0x08,  // the shield is held high: a player is above
  kT65Ram = 0x20,
  kT65Item = 0x40,
  kT65ItemDropped = 0x80,
};

// The body's work; the shield, the hand, the shots, the flashes and the bomb
// use the same layout (the shots' angle and water bytes sit in the two bytes
// the body leaves alone).
struct TK65_WORK {
  int16_t attack_mode;  // spawn word 0; 0 after set-up
  int16_t param1, param2, param3;
  int32_t fall_gravity;
  TaskRef shield_task;
  TaskRef watch_task;
  int16_t attack_timer;
  int16_t keep_range;
  int16_t stop_x;
  int16_t item_kind;
  int16_t item_arg;
  uint8_t shot_angle;  // 0 right, 0x40 up, 0x80 left, 0xc0 down
  uint8_t shot_water;
  uint8_t hit_type;
  uint8_t burst;
  uint8_t air_frames;
  uint8_t look_count;
  int8_t walk_hold;
  int8_t stand_hold;
  uint8_t edge_count;
  uint8_t pose;        // animation variable 0
  uint8_t guard_down;  // animation variable 1
  uint8_t ram_phase;   // animation variable 2
  uint8_t t65_flags;   // Tk65Flag
  // Ours: 1 for the posted kinds, whose states return to the posted stand.
  uint8_t posted;
};
static_assert(offsetof(TK65_WORK, fall_gravity) == 8 && offsetof(TK65_WORK, shield_task) == 12);
static_assert(offsetof(TK65_WORK, shot_angle) == 30 && offsetof(TK65_WORK, shot_water) == 31);
static_assert(offsetof(TK65_WORK, t65_flags) == 42);

inline TK65_WORK* Tk65_work(TASK* task) { return Task_work<TK65_WORK>(task); }

// The five kinds, ids 0x2a-0x2e.
void Tk65_Task(TASK* task);
void Tk65_Crouch_Task(TASK* task);
void Tk65_Post_Task(TASK* task);
void Tk65_Post_High_Task(TASK* task);
void Tk65_Post_Crouch_Task(TASK* task);

// Entered from the shield once its hit points are used up.
void Tk65_lose_shield(TASK* task);

// One animation step with pose, guard and ram phase as variables 0-2; a
// script that clears variable 3 takes the damage box away. 255 at the end.
uint8_t Tk65_anime_exec(TASK* task);
void Tk65_ram_attack(TASK* task);
// The gun fired forward, up and down (routines 83, 90 and 91).
void Tk65_fire(TASK* task);
void Tk65_fire_up(TASK* task);
void Tk65_fire_down(TASK* task);
// The carried item: dropped at death, thrown up with the shield; once.
void Tk65_item_drop(TASK* task);
void Tk65_item_throw(TASK* task);
void Tk65_die_with_item(TASK* task);

// The animation routines of bank 77, call rows 79-92.
void Tk65_anim_calls_register();

namespace tk65 {

void Shield_Task(TASK* task);
void Hand_Task(TASK* task);
void Gun_Task(TASK* task);
void Gun_U_Task(TASK* task);
void Gun_D_Task(TASK* task);
void Guneff_Task(TASK* task);
void Guneff_U_Task(TASK* task);
void Guneff_D_Task(TASK* task);
void Item_Bomb_Task(TASK* task);

}  // namespace tk65

}  // namespace soldier
