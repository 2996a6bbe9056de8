#include "game/world/item_links.h"

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/render.h"
#include "game/core/shared.h"

PlayerServices gPlayerServices;

namespace {

enum Slot { kBody, kWeapon, kBombGive, kBombAdd, kAmmo, kRepair, kWeaponGet, kPopup, kPopupReset, kAirDrag, kSlots };
bool gReported[kSlots];

template <class Fn>
bool missing(Fn* fn, Slot slot, const char* name) {
  return Hook_missing(fn != nullptr, &gReported[slot], name);
}

ItemLinks& links() {
  static ItemLinks state;
  return state;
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

void Player_services_reset() {
  gPlayerServices = PlayerServices{};
  for (bool& r : gReported) r = false;
}

ItemLinks& Item_links() { return links(); }
void Item_links_reset() { links() = ItemLinks{}; }

namespace {
// The box placed on the task: its edges in integer map pixels.
struct Placed {
  int16_t x0, x1, y0, y1;
};
Placed place(const TASK* task, const HIT_BOX& box) {
  const TASK_POS& p = *task->posLink;
  int16_t bx = box.x, by = box.y;
  if (task->drawFlags & 1) bx = static_cast<int16_t>(-(bx + box.w));
  if (task->drawFlags & 2) by = static_cast<int16_t>(-(by + box.h));
  const int16_t x0 = static_cast<int16_t>(Int16of(p.absX) + bx), y0 = static_cast<int16_t>(Int16of(p.absY) + by);
  return Placed{x0, static_cast<int16_t>(x0 + box.w), y0, static_cast<int16_t>(y0 + box.h)};
}
}  // namespace

uint8_t Screen_out(const TASK* task, const HIT_BOX& box) {
  const auto [x0, x1, y0, y1] = place(task, box);
  const int cx = Int16of(Camera_x), cy = Int16of(Camera_y);
  if (y0 > cy + View.visibleTop + 16 || y1 < cy + View.visibleBottom - 16) return 255;
  if (x0 > cx + View.visibleRight + 16 || x1 < cx + View.visibleLeft - 16) return 255;
  return 0;
}

uint8_t Stage_out_dir(const TASK* task, const HIT_BOX& box) {
  const TASK_POS& p = *task->posLink;
  const int16_t mx = static_cast<int16_t>(Int16of(p.absX) - Int16of(p.prevX));
  const int16_t my = static_cast<int16_t>(Int16of(p.absY) - Int16of(p.prevY));
  const auto [x0, x1, y0, y1] = place(task, box);
  const ItemLinks& l = links();
  if (my > 0 && y0 > l.highY) return 255;
  if (my < 0 && y1 + (View.visibleTop - View.visibleBottom - 240) < l.lowY) return 255;
  if (mx > 0 && x0 > l.highX) return 255;
  if (mx < 0 && x1 + (View.visibleRight - View.visibleLeft - 320) < l.lowX) return 255;
  return 0;
}
