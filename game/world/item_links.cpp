// The items' calls into the players, through their slots.
#include "game/world/item_links.h"

#include "game/core/hooks.h"

// Forwards the items' calls to functions held in one shared table, gPlayerServices. A wrapper
// first hands its entry to missing(), then either calls through it or takes a fixed fallback, so
// callers need no null check of their own. The flags in gReported last between calls, and
// Player_services_reset clears them together with the table.
PlayerServices gPlayerServices;

namespace {

enum Slot { kBody, kWeapon, kBombGive, kBombAdd, kAmmo, kRepair, kWeaponGet, kPopup, kPopupReset, kAirDrag, kSlots };
bool gReported[kSlots];

// Fn is deduced from the pointer, so one template covers every signature in the table. Each slot
// has its own flag, so a report about one does not silence another.
template <class Fn>
bool missing(Fn* fn, Slot slot, const char* name) {
  return Hook_missing(fn != nullptr, &gReported[slot], name);
}

}  // namespace

namespace player {

bool Player_body_get(int n, TASK** body, HIT_BOX* box) {
  if (missing(gPlayerServices.Player_body_get, kBody, "Player_body_get")) return false;
  return gPlayerServices.Player_body_get(n, body, box);
}
uint8_t Player_give_weapon(int n, int weapon) {
  if (missing(gPlayerServices.Player_give_weapon, kWeapon, "Player_give_weapon")) return 0;
  return gPlayerServices.Player_give_weapon(n, weapon);
}
uint8_t Player_bomb_give(int n, int bomb) {
  if (missing(gPlayerServices.Player_bomb_give, kBombGive, "Player_bomb_give")) return 0;
  return gPlayerServices.Player_bomb_give(n, bomb);
}
uint8_t Player_bomb_add(int n, int count, int* kind) {
  if (missing(gPlayerServices.Player_bomb_add, kBombAdd, "Player_bomb_add")) return 0;
  return gPlayerServices.Player_bomb_add(n, count, kind);
}
uint8_t Player_ammo_add(int n, int count) {
  if (missing(gPlayerServices.Player_ammo_add, kAmmo, "Player_ammo_add")) return 0;
  return gPlayerServices.Player_ammo_add(n, count);
}
uint8_t Player_repair(int n, int amount) {
  if (missing(gPlayerServices.Player_repair, kRepair, "Player_repair")) return 0;
  return gPlayerServices.Player_repair(n, amount);
}
int Player_weapon_get(int n) {
  if (missing(gPlayerServices.Player_weapon_get, kWeaponGet, "Player_weapon_get")) return 0;
  return gPlayerServices.Player_weapon_get(n);
}
// The fallback is a real task, not null, so the result can be dereferenced; *index stays unwritten
// on that path and needs a value beforehand.
TASK* Popup_score(int n, const uint32_t* score, int16_t* index) {
  if (missing(gPlayerServices.Popup_score, kPopup, "Popup_score")) return &DummyTask;
  return gPlayerServices.Popup_score(n, score, index);
}
void Popup_counter_reset() {
  if (!missing(gPlayerServices.Popup_counter_reset, kPopupReset, "Popup_counter_reset"))
    gPlayerServices.Popup_counter_reset();
}
void Obj_air_drag(TASK* task) {
  if (!missing(gPlayerServices.Obj_air_drag, kAirDrag, "Obj_air_drag")) gPlayerServices.Obj_air_drag(task);
}

}  // namespace player

// Clearing the pointers alone would leave an already reported slot silent when it is next called
// empty.
void Player_services_reset() {
  gPlayerServices = PlayerServices{};
  for (bool& r : gReported) r = false;
}
