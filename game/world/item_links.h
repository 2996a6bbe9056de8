// What the items and effects call of the player characters: weapons, bombs,
// ammunition, repair, the body that picks things up, score pop-ups, air drag.
//
// These are registration slots the player characters fill at start-up.
// While a slot is empty its call logs "NAME not built" once and answers "not
// given", no body, or the dummy task, so nothing is picked up and every grant
// falls back to its score.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hit_types.h"

struct PlayerServices {
  // The task and hit box that stand for player n (the ridden vehicle or the
  // player); false when there is none.
  bool (*Player_body_get)(int n, TASK** body, HIT_BOX* box) = nullptr;
  uint8_t (*Player_give_weapon)(int n, int weapon) = nullptr;
  uint8_t (*Player_bomb_give)(int n, int bomb) = nullptr;
  // Adds count bombs of the player's kind, reported in *kind.
  uint8_t (*Player_bomb_add)(int n, int count, int* kind) = nullptr;
  uint8_t (*Player_ammo_add)(int n, int count) = nullptr;
  uint8_t (*Player_repair)(int n, int amount) = nullptr;
  int (*Player_weapon_get)(int n) = nullptr;
  // The score pop-up above player n; its index for the place offsets.
  TASK* (*Popup_score)(int n, const uint32_t* score, int16_t* index) = nullptr;
  void (*Popup_counter_reset)() = nullptr;
  void (*Obj_air_drag)(TASK* task) = nullptr;
};
extern PlayerServices gPlayerServices;

namespace player {
bool Player_body_get(int n, TASK** body, HIT_BOX* box);
uint8_t Player_give_weapon(int n, int weapon);
uint8_t Player_bomb_give(int n, int bomb);
uint8_t Player_bomb_add(int n, int count, int* kind);
uint8_t Player_ammo_add(int n, int count);
uint8_t Player_repair(int n, int amount);
int Player_weapon_get(int n);
TASK* Popup_score(int n, const uint32_t* score, int16_t* index);
void Popup_counter_reset();
void Obj_air_drag(TASK* task);
}  // namespace player
// Every slot emptied and its report forgotten (tests).
void Player_services_reset();
