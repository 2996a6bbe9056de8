// The player's small companion tasks: marker, thrown guns, garment, parachute, piranhas and coins.
#include "game/player/player_effects.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/player/player_body.h"
#include "game/player/player_water.h"
#include "game/player/player_work.h"
#include "game/world/item.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace player {

namespace {

// Runs the short-lived tasks that accompany a player. A task function's first run sets up graphics
// and position and installs a step, which repeats until its animation, a timer, a second landing
// or the screen edge ends it. Makers fill in the work area after Task_make returns and before that
// first run, so character, kind and similar fields must be written there. The marker, parachute
// and piranha generator read their parent every frame, while thrown guns hang under Object_Parent
// and need no player. Animation scripts reach the breath, smoke and garment through the registered
// callbacks.
constexpr int16_t kOffScreen[4] = {-16, -16, 32, 32};

// The draw priority is the same 16 bits read as signed: 0xFFFE becomes -2.
void priorities(TASK* t, uint16_t p) {
  t->basePriority = p;
  t->drawPriority = static_cast<int16_t>(p);
}
bool mirrored(const TASK* t) { return (t->drawFlags & 1) != 0; }

// ---- the entry marker ----

void markerStep(TASK* t) {
  const PLAYER_WORK* pw = Player_work(t->parent);
  uint8_t blinking = 0, phase = 0;
  if (!Player_busy_get(pw->port, &blinking, &phase)) Task_exit(t);
  Disp_off(t);
  Pos_update(t);
  MARKER_WORK* w = Task_work<MARKER_WORK>(t);
  // A countdown is loaded only when the marker is made while play time is stopped; it then
  // animates and exits on the 128th run. Otherwise it lasts as long as Player_busy_get holds, its
  // animation freezing whenever play time stops.
  if (w->countdown) {
    if (--w->countdown == 0) Task_exit(t);
    Anime_exec(t);
  } else if (!Play_time_stopped()) {
    Anime_exec(t);
  }
}

// ---- the thrown guns ----

constexpr uint32_t kGunAnimations[6] = {6, 6, 7, 7, 6, 6};
constexpr uint16_t kGunPalettes[6] = {886, 887, 4, 5, 886, 887};

// Next condition by row, old condition by column.
constexpr uint8_t kGunDrop[9][9] = {
    {0, 1, 2, 0, 2, 0, 1, 0, 1}, {0, 0, 2, 0, 2, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 0, 2, 0, 1, 0, 1}, {0, 1, 0, 0, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 0, 0, 1, 0, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

void tossStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Ease_floor_min1(p.vx, 0, 4);
  p.vy = Ease_floor(p.vy, Px(-16), 4);
  // Kept from before Obj_move, which may change the speed on contact, so that the bounce can
  // return the full falling speed.
  const int32_t vy = p.vy;
  Obj_move(t);
  if (Task_on_ground(t)) {
    GUN_WORK* w = Task_work<GUN_WORK>(t);
    // The first landing bounces, the second ends the gun.
    if (++w->landings >= 2) Task_exit(t);
    p.vy = Neg32(vy);
    // The same bit as the corpse's kBlinkEven.
    t->drawFlags2 |= 8;
  }
  Anime_exec(t);
  if (Screen_out(t, kOffScreen)) Task_exit(t);
}

// Adds to the speed the task already has: 4 pixels a frame up and 4 the way it faces, left when
// mirrored. The first step runs in the same frame.
void toss(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, Px(4));
  p.vx = Add32(p.vx, mirrored(t) ? Px(-4) : Px(4));
  t->step = tossStep;
  tossStep(t);
}

uint8_t character(TASK* t) { return static_cast<uint8_t>(Task_work<GUN_WORK>(t)->character % 6); }

void machineGunWait(TASK* t) {
  GUN_WORK* w = Task_work<GUN_WORK>(t);
  // On the sixth run this task turns itself into a second P_THROW_MCNGUN_TASK, so two pieces fly
  // one after the other.
  if (++w->wait >= 6) t->step = P_THROW_MCNGUN_TASK;
}

// ---- the garment ----

void wearStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  const uint16_t flags = Scroll_flags();
  p.vx = Ease_floor(p.vx, 0, 4);
  // Stage flag 8 halves the final falling speed, from 6 pixels a frame to 3.
  p.vy = Ease_floor(p.vy, (flags & 8) ? Px(-3) : Px(-6), 4);
  Obj_move(t);
  WEAR_WORK* w = Task_work<WEAR_WORK>(t);
  // The landed mark lets the ground animation start once; setting it again each frame would never
  // let it reach its end.
  if (!w->landed && Task_on_ground(t)) {
    w->landed = 1;
    Anime_set(t, (flags & 0x40) ? 48 : 305, 256);
  }
  if (Anime_exec(t) && w->landed) {
    // Once landed and with the animation over, the garment flattens by 48 a time until zoomY is
    // negative: from 256, for example, the sixth cut reaches -32 and ends it.
    t->zoomY = static_cast<int16_t>(t->zoomY - 48);
    if (t->zoomY < 0) Task_exit(t);
  }
  if (Screen_out(t, kOffScreen)) Task_exit(t);
}

void callWear(TASK* task, AnimOperands& ops) {
  const int8_t x = ops.s8(), y = ops.s8();
  // Only an owner whose first work byte is 3 sheds a garment.
  if (task->work[0] != 3) return;
  TASK* g = Task_make(task, PLAYER_WEAR_TASK, 48, "PLAYER_WEAR_TASK");
  Task_work<WEAR_WORK>(g)->character = 3;
  Obj_copy_pos(task, g, static_cast<int16_t>(mirrored(task) ? -x : x), y);
  Obj_set_flip(task, g);
}

// ---- the parachute ----

const PLAYER_WORK* rider(const TASK* t) { return Player_work(t->parent); }
// The alive test comes first, so the flags of a parent that has ended are not read.
bool riderGone(const TASK* t) { return !Task_alive(t->parent) || (t->parent->drawFlags2 & kKilled); }

void driftStep(TASK* t) {
  Pos_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

void foldStep(TASK* t) {
  Obj_flip_parent(t);
  t->drawPriority = t->parent->drawPriority;
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void openStep(TASK* t) {
  // Checked before the landing case because the rider's state_b3 also holds the water death's
  // phase; kKilled keeps those values from passing for a fold order. The canopy leaves the rider,
  // plays one animation and exits.
  if (riderGone(t) || rider(t)->state_b3 == 3) {
    t->drawFlags2 |= 8;
    Anime_set(t, 21, 256);
    Obj_to_map(t);
    t->posLink->vy = 0;
    t->step = driftStep;
    return driftStep(t);
  }
  if (Task_on_ground(t->parent) || rider(t)->state_b3 == 2) {
    Anime_set(t, 22, 256);
    t->step = foldStep;
    return foldStep(t);
  }
  // Sits 4 pixels behind the rider: to the right when mirrored, otherwise to the left.
  t->posLink->x = mirrored(t) ? Px(4) : Px(-4);
  t->drawPriority = static_cast<int16_t>(t->parent->drawPriority - 1);
  Pos_update(t);
  Anime_exec(t);
}

// The rider steers the parachute through state_b3: 0 waits unseen, 1 opens it, and once open 2
// folds it and 3 lets it go. Any value but 0 or 1 while still waiting ends the task, as does
// landing first.
void parachuteWait(TASK* t) {
  if (riderGone(t) || Task_on_ground(t->parent)) Task_exit(t);
  switch (rider(t)->state_b3) {
    case 0: return;
    case 1:
      Anime_set(t, 19, 256);
      t->step = openStep;
      return openStep(t);
    default: Task_exit(t);
  }
}

// ---- the piranhas ----

void fishSplash(TASK* t) {
  Pal_release(t);
  t->posLink->y = 0;
  Task_work<WATER_WORK>(t)->kind = 0;
  t->step = EXP_WATER_TASK;
  EXP_WATER_TASK(t);
}

void fishStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Ease_floor(p.vy, Px(-8), 4);
  p.vx = Ease_floor(p.vx, 0, 4);
  Pos_move(t);
  Anime_exec(t);
  // y is measured from the generator, which sits at the water line, so negative means the fish has
  // dropped back in.
  if (Int16of(p.y) < 0) t->step = fishSplash;
}

void generatorStep(TASK* t) {
  PIRANHA_WORK* w = Task_work<PIRANHA_WORK>(t);
  TASK_POS& p = *t->posLink;
  // Only x follows the player; the height stays at the surface found at the start, however deep
  // the body sinks.
  p.x = Sub32(t->parent->posLink->absX, Map_frame.absX);
  Pos_update(t);
  if (--w->life < 0) Task_exit(t);
  if (--w->delay < 0) {
    for (int i = 0; i < w->burst; ++i) Task_make(t, PIRA_JUMP_TASK, 48, "PIRA_JUMP_TASK");
    // Halves the burst, rounding up: 4, 2, 1, and then 1 each time, since 1/2 is 0. The first
    // burst comes on the 11th run, later ones 9 to 12 runs apart, until the 48 frames of life are
    // used up.
    w->burst = static_cast<int16_t>(w->burst - w->burst / 2);
    w->delay = static_cast<int16_t>((Rand_get() & 3) + 8);
  }
}

// ---- the coin heap ----

void coinStep(TASK* t) {
  Pos_update(t);
  const bool m = mirrored(t);
  // The heap is drawn cell by cell for the first four runs, then replaced on the fifth by one real
  // item per cell at the same place.
  for (const COIN_CELL& c : Coin_Heap) Sprite_put(t, c.cell, static_cast<int16_t>(m ? -c.x : c.x), c.y);
  COIN_WORK* w = Task_work<COIN_WORK>(t);
  if (w->delay > 0) {
    --w->delay;
    return;
  }
  for (const COIN_CELL& c : Coin_Heap) {
    ITEM_CREATE create{};
    create.kind = 27;
    create.lifetime = 120;
    TASK* item = Item_make(create);
    const int16_t x = static_cast<int16_t>(m ? -c.x : c.x);
    Obj_copy_pos(t, item, x, c.y);
    item->zoomByteX = t->zoomByteX;
    item->zoomByteY = t->zoomByteY;
    item->posLink->vx = Px(x) / 4;
    // Speed grows with the cell's place in the heap: the cell at (8, 0) leaves at 2 across and 4
    // up, the one at (0, 32) at 0 and 12, so the heap bursts apart from the top.
    item->posLink->vy = Px(c.y + 16) / 4;
  }
  Task_exit(t);
}

// ---- the script effects ----

void exitAtEnd(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void callBreath(TASK* task, AnimOperands& ops) {
  const int8_t x = ops.s8(), y = ops.s8();
  const uint8_t front = ops.u8();
  if (!(Scroll_flags() & 0x2)) return;
  TASK* b = Task_make(task, WHITE_BREATH_TASK, 48, "WHITE_BREATH_TASK");
  Task_work<BREATH_WORK>(b)->front = front;
  Obj_at_parent(b, static_cast<int16_t>(mirrored(task) ? -x : x), y);
}

void callElecSmoke(TASK* task, AnimOperands&) {
  TASK* s = Task_make(task, ELEC_SMOKE_TASK, 48, "ELEC_SMOKE_TASK");
  Obj_set_flip(task, s);
}

}  // namespace

// Entry 0 is empty because selection 0 means no gun; Player_gun_throw returns before using it.
const TaskFn throw_powgun_task_tbl[3] = {nullptr, Pthrow_gun, Pthrow_machine_gun};

const COIN_CELL Coin_Heap[kCoinCells] = {
    {448, 8, 0},    {449, 4, 0},   {442, 0, 2},   {448, -4, 0},  {449, -8, 0},  {442, -12, 2}, {449, 12, 10},
    {448, 6, 8},    {443, 2, 10},  {449, -6, 10}, {442, -10, 8}, {449, 10, 14}, {448, 8, 16},  {449, 4, 18},
    {442, 0, 16},   {442, -4, 18}, {443, -8, 16}, {448, 6, 22},  {449, 2, 24},  {442, -2, 22}, {442, -6, 24},
    {444, -10, 22}, {448, 4, 30},  {449, 0, 32},  {442, -4, 30},
};

void Player_marker_start(TASK* task) {
  if (Stage_no_time() || !Player_work(task)->invuln_timer) return;
  Task_make(task, P_MARKER_TASK, 16, "P_MARKER_TASK");
}

void P_MARKER_TASK(TASK* task) {
  const bool second = Player_work(task->parent)->port == 1;
  Obj_set(task, 21);
  priorities(task, 0xFFFE);
  Pal_set(task, second ? 674 : 675, 0);
  Anime_set(task, second ? 22 : 21, 256);
  const uint16_t flags = Scroll_flags();
  // Later tests win: with both flags set the height is 48, and area 20 gives 24 whatever the
  // flags.
  int16_t height = 56;
  if (flags & 0x8) height = 40;
  if (flags & 0x40) height = 48;
  if (Game_Work.area == 20) height = 24;
  Obj_at_parent(task, 0, height);
  Task_work<MARKER_WORK>(task)->countdown = Play_time_stopped() ? 128 : 0;
  task->step = markerStep;
  markerStep(task);
}

// Conditions of 9 and above give 0, no gun. For example, next 0 with old 1 gives 1, the single
// gun, and old 2 gives 2, the machine gun.
uint8_t Gun_drop_entry(uint8_t next, uint8_t old) { return next < 9 && old < 9 ? kGunDrop[next][old] : 0; }

void Player_gun_drop(TASK* task) {
  const PLAYER_WORK* w = Player_work(task);
  Player_gun_throw(task, Gun_drop_entry(w->next_condition, w->condition));
}

void Player_gun_throw(TASK* task, uint8_t sel) {
  static const char* const kNames[3] = {"", "throw_powgun_task_tbl[ 1 ]", "throw_powgun_task_tbl[ 2 ]"};
  if (sel != 1 && sel != 2) return;
  // Made under Object_Parent so that it is not among the children Player_control_Task kills when
  // the player is set up again.
  TASK* g = Task_make_child(&Object_Parent, throw_powgun_task_tbl[sel], 48, kNames[sel]);
  Task_work<GUN_WORK>(g)->character = Player_work(task)->character;
  g->drawFlags = static_cast<uint8_t>((g->drawFlags & ~1) | (task->drawFlags & 1));
  g->drawLayer = task->drawLayer;
  Obj_copy_pos(task, g, 0, 16);
}

void Pthrow_gun(TASK* task) {
  Obj_set(task, 1);
  Anime_set(task, kGunAnimations[character(task)], 256);
  Pal_set(task, kGunPalettes[character(task)], 0);
  toss(task);
}

void Pthrow_machine_gun(TASK* task) {
  Obj_set(task, 16);
  TASK* piece = Task_make(task, P_THROW_MCNGUN_TASK, 48, "P_THROW_MCNGUN_TASK");
  Task_work<GUN_WORK>(piece)->character = Task_work<GUN_WORK>(task)->character;
  Obj_copy_pos(task, piece, 12, 0);
  Obj_set_flip(task, piece);
  task->step = machineGunWait;
}

void P_THROW_MCNGUN_TASK(TASK* task) {
  Obj_set(task, 1);
  Pal_set(task, 4138, 0);
  Anime_set(task, 10, 256);
  toss(task);
}

void PLAYER_WEAR_TASK(TASK* task) {
  const uint16_t flags = Scroll_flags();
  Player_objset_select(task, Task_work<WEAR_WORK>(task)->character);
  priorities(task, 0xE0ED);
  task->drawFlags |= 8;
  Anime_set(task, (flags & 0x40) ? 46 : 303, 256);
  Pal_set(task, (flags & 0x8) ? 2151 : 2138, 0);
  // Pushed 2 pixels a frame backwards, against the facing.
  task->posLink->vx = Add32(task->posLink->vx, mirrored(task) ? Px(2) : Px(-2));
  task->step = wearStep;
  wearStep(task);
}

void P_PARACHUTE_TASK(TASK* task) {
  Obj_set(task, 1);
  task->drawFlags |= 0x40;
  task->posLink->vx = task->posLink->vy = 0;
  Obj_at_parent(task, 0, 0);
  Pal_set(task, 909, 0);
  task->step = parachuteWait;
  parachuteWait(task);
}

void P_PIRANHA_GEN_TASK(TASK* task) {
  TASK* pl = task->parent;
  Obj_copy_pos(pl, task, 0, 0);
  int32_t x = 0, y = 0;
  // With water found, the position is rebuilt on the map at the surface; without it the generator
  // keeps the player's own position.
  if (Water_surface_below(pl, &x, &y))
    Pos_init_fixed(task->posLink, &Map_frame, Sub32(x, Map_frame.absX), Sub32(y, Map_frame.absY));
  task->posLink->vx = task->posLink->vy = 0;
  PIRANHA_WORK* w = Task_work<PIRANHA_WORK>(task);
  w->delay = 10;
  w->burst = 4;
  w->life = 48;
  task->step = generatorStep;
}

void PIRA_JUMP_TASK(TASK* task) {
  const uint16_t r = Rand_get();
  // 16 to 31 pixels from the generator, the top bit choosing the side: 0x8005 gives 5 + 16 = 21,
  // negated to -21 and mirrored.
  int16_t dx = static_cast<int16_t>((r & 15) + 16);
  if (r & 0x8000) {
    dx = static_cast<int16_t>(-dx);
    task->drawFlags |= 1;
  }
  Obj_at_parent(task, dx, 0);
  TASK* splash = Task_make(task, OUT_WATER_TASK, 48, "OUT_WATER_TASK");
  Task_work<WATER_WORK>(splash)->kind = 0;
  Obj_copy_pos(task, splash, 0, 0);
  TASK_POS& p = *task->posLink;
  const int32_t side = Px(Rand_get() & 7);
  // Aims back over the middle: a fish on the right moves left and a mirrored one moves right. If
  // it starts at rest, a roll of 7 gives 7/8 of a pixel a frame.
  p.vx = (Sub32(mirrored(task) ? side : Neg32(side), p.vx)) / 8;
  p.vy = Px((Rand_get() & 7) + 4);
  priorities(task, 0xFFF1);
  task->drawFlags |= 0x40;
  Pal_set(task, 509, 0);
  Anime_set(task, 0, 256);
  task->step = fishStep;
}

void P_GOLD_DEATH_COIN_TASK(TASK* task) {
  TASK* pl = task->parent;
  Obj_set(task, 3);
  Pal_set(task, 940, 0);
  priorities(task, 0x8838);
  Obj_copy_pos(pl, task, 0, 0);
  Obj_set_flip(pl, task);
  task->zoomByteX = task->zoomByteY = 192;
  Task_work<COIN_WORK>(task)->delay = 4;
  task->step = coinStep;
  coinStep(task);
}

void WHITE_BREATH_TASK(TASK* task) {
  task->drawFlags |= 0x40;
  priorities(task, Task_work<BREATH_WORK>(task)->front ? 0xFFF1 : 0);
  Pal_set(task, 957, 0);
  Obj_flip_parent(task);
  Obj_to_map(task);
  task->step = exitAtEnd;
  exitAtEnd(task);
}

void ELEC_SMOKE_TASK(TASK* task) {
  Obj_set(task, 24);
  Obj_at_parent(task, 0, 0);
  Pal_set(task, 516, 0);
  Anime_set(task, 261, 256);
  task->step = exitAtEnd;
  exitAtEnd(task);
}

void Player_effect_anim_calls() {
  // The number after each name matches the operand bytes its callback reads: three for the breath,
  // none for the smoke, two for the garment. Change both together.
  Anim_call_register(9, kOwnerPlayers, "Anim_white_breath", 3, callBreath);
  Anim_call_register(10, kOwnerPlayers, "Anim_elec_smoke", 0, callElecSmoke);
  Anim_call_register(11, kOwnerPlayers, "Anim_player_wear", 2, callWear);
}

}  // namespace player
