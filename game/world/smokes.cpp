// Damage smoke managers, the smokes and the ground effects.
#include "game/world/smokes.h"

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/world/effects.h"
#include "game/world/hit_types.h"
#include "game/world/item_links.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/world_links.h"

namespace {

// Makes smoke that rises from a damaged parent, and short animated effects. A manager copies the
// parent's state each step and moves from wait through light to heavy as hit points fall; its
// puffs then drift and end by themselves. The task functions set up their look, install a step and
// run it in the same call. The chained smoke needs no manager: a puff makes the next one, with hit
// points as the count and velocity as the step.
constexpr HIT_BOX kTouchdownBox{-32, -16, 64, 32};

DAMSMK_WORK* manager(TASK* t) { return Task_work<DAMSMK_WORK>(t); }
SMOKE_WORK* puff(TASK* t) { return Task_work<SMOKE_WORK>(t); }

void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

void look(TASK* t, uint16_t bank, uint32_t animation, uint16_t palette) {
  Obj_set(t, bank);
  Anime_set(t, animation, 256);
  Pal_set(t, palette, 0);
}

// ---- the manager ----

void follow(TASK* t) {
  TASK* p = t->parent;
  Pos_update(t);
  t->zoomX = p->zoomX;
  t->zoomY = p->zoomY;
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~1) | (p->drawFlags & 1));
  // A set 0x80 bit ends the manager in endCheck. With keep set the bit is cleared and not copied
  // from the parent, so the manager carries on until the parent is no longer alive.
  t->drawFlags2 &= static_cast<uint8_t>(~0x80);
  if (!manager(t)->keep) t->drawFlags2 |= p->drawFlags2 & 0x80;
  t->hitPoints = p->hitPoints;
}

void endCheck(TASK* t) {
  // Called last in each manager step, so that an exit replaces a step chosen earlier in the same
  // frame.
  if ((t->drawFlags2 & 0x80) || !Task_alive(t->parent)) t->step = Task_exit;
}

bool reached(int16_t threshold, const TASK* t) { return threshold >= t->hitPoints; }

// A spread scaled by the zoom when it is 256 or less.
int32_t zoomed(int32_t d, int16_t zoom) {
  if (zoom > 256) return d;
  // 256 is full size: d 40 at zoom 128 gives 20. A zoom of 0 maps to 256, so it leaves d as it is.
  const int32_t z = ((zoom - 1) & 255) + 1;
  return Mul32(d, z) >> 8;
}

void puffMake(TASK* t, TaskFn fn, const char* name) {
  TASK* p = Task_make(t, fn, 48, name);
  if (p == &DummyTask) return;
  Obj_set_child(t, p, 0, 0);
  const DAMSMK_WORK* w = manager(t);
  puff(p)->lifetime = 30;
  // width and height work as bit masks, so an even spread needs values one below a power of two:
  // width 63 gives -31 to 32, and height 31 gives 8 to 39.
  const int32_t dx = (Rand_get() & w->width) - (w->width >> 1);
  p->posLink->x = Add32(p->posLink->x, Shl32(zoomed(dx, t->zoomX), 16));
  const int32_t dy = (Rand_get() & w->height) + 8;
  p->posLink->y = Add32(p->posLink->y, Shl32(zoomed(dy, t->zoomY), 16));
  p->zoomX = t->zoomX;
  p->zoomY = t->zoomY;
}
void puffSmall(TASK* t) { puffMake(t, DAMAGE_SMOKEs_TASK, "DAMAGE_SMOKEs_TASK"); }
void puffBig(TASK* t) { puffMake(t, DAMAGE_SMOKEb_TASK, "DAMAGE_SMOKEb_TASK"); }

void heavy(TASK* t) {
  follow(t);
  const uint16_t c = ++manager(t)->counter;
  // The test for 16 comes first, since its multiples are multiples of 4 too: counts 4, 8 and 12
  // make a small puff, 16 a big one.
  if (c % 16 == 0)
    puffBig(t);
  else if (c % 4 == 0)
    puffSmall(t);
  endCheck(t);
}

void light(TASK* t) {
  follow(t);
  DAMSMK_WORK* w = manager(t);
  if (reached(w->second, t)) t->step = heavy;
  if (++w->counter % 8 == 0) puffSmall(t);
  endCheck(t);
}

void wait(TASK* t) {
  follow(t);
  const DAMSMK_WORK* w = manager(t);
  if (reached(w->first, t)) t->step = light;
  // Tested after first, so that a large loss of hit points goes straight to heavy.
  if (reached(w->second, t)) t->step = heavy;
  endCheck(t);
}

// ---- the puffs ----

void smokeStep(TASK* t) {
  SMOKE_WORK* w = puff(t);
  const int16_t r = static_cast<int16_t>(Rand_get());
  // A random walk: phase moves up or down by at most 1023 and wraps at 16 bits, so its high byte
  // stays a table index of 0 to 255.
  w->phase = static_cast<uint16_t>(r > 0 ? w->phase + (r & 0x3ff) : w->phase - (r & 0x3ff));
  t->posLink->vx = Mul32(Sine_Table[w->phase >> 8], 512);
  Obj_move(t);
  t->posLink->vy = Add32(t->posLink->vy, w->deceleration);
  if (Anime_exec(t)) t->step = Task_exit_tree;
  if (--w->lifetime == 0) t->step = Task_exit_tree;
  if (Screen_out(t, Effect_Boxes[kBoxE])) Task_exit_tree(t);
}

// ---- simple effects and the smoke chain ----

void animateOnly(TASK* t, uint16_t priority) {
  if (priority) setPriority(t, priority);
  t->step = Efect_anim_step;
  Efect_anim_step(t);
}

void touchdownStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || Screen_out(t, kTouchdownBox)) Task_exit(t);
}

uint16_t variantPalette(const TASK* t, uint16_t one, uint16_t two, uint16_t other) {
  return t->message[1] == 1 ? one : t->message[1] == 2 ? two : other;
}

// On the map frame at the integer map point (x, y).
void placeOnMap(TASK* t, int32_t x, int32_t y) {
  Obj_set_pos(t, static_cast<int16_t>(x - Int16of(Map_frame.absX)), static_cast<int16_t>(y - Int16of(Map_frame.absY)));
}

TASK* chainPuff(int32_t x, int32_t y, int32_t stepX, int32_t stepY, int16_t count) {
  TASK* p = Task_make(&Object_Parent, smoke_3x4_task, 48, "smoke_3x4_task");
  if (p == &DummyTask) return p;
  placeOnMap(p, x, y);
  p->hitPoints = count;
  p->posLink->vx = stepX;
  p->posLink->vy = stepY;
  return p;
}

struct CHAIN_WORK {
  uint16_t delay;
};

void chainStep(TASK* t) {
  CHAIN_WORK* w = Task_work<CHAIN_WORK>(t);
  // Started at 2, the delay runs out on the second call; once it is 0 the first test fails, so a
  // puff makes one successor at most. A count of 3 gives up to four puffs in all.
  if (w->delay && --w->delay == 0 && t->hitPoints != 0) {
    const TASK_POS& p = *t->posLink;
    // 0x40000 is 4 pixels: a vertical step of 12 becomes 8, then 4, for the puffs that follow.
    chainPuff(Int16of(p.absX) + Int16of(p.vx), Int16of(p.absY) + Int16of(p.vy), p.vx, Sub32(p.vy, 0x40000),
              static_cast<int16_t>(t->hitPoints - 1));
  }
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

}  // namespace

TASK* Damsmk_make(TASK* parent, int16_t x, int16_t y, int16_t width, int16_t height, int16_t first, int16_t second) {
  TASK* t = Task_make(parent, DAMSMK_MAN_TASK, 16, "DAMSMK_MAN_TASK");
  if (t == &DummyTask) return t;
  *manager(t) = DAMSMK_WORK{x, y, width, height, first, second, 0, 0};
  return t;
}

TASK* Damsmk_start(TASK* parent, int16_t y) {
  TASK* t = Damsmk_make(parent, 0, y, 63, 31, 0, 0);
  setPriority(t, 0x1001);
  return t;
}

TASK* Damsmk_start_flag(TASK* parent, int16_t y) {
  TASK* t = Damsmk_start(parent, y);
  manager(t)->keep = 255;
  return t;
}

TASK* Damsmk_start_box(TASK* parent, int16_t x, int16_t y, int16_t width, int16_t height) {
  TASK* t = Damsmk_make(parent, x, y, width, height, 0, 0);
  setPriority(t, 0x1001);
  manager(t)->keep = 255;
  return t;
}

void DAMSMK_MAN_TASK(TASK* task) {
  DAMSMK_WORK* w = manager(task);
  TASK* p = task->parent;
  Obj_set(task, 24);
  Obj_at_parent(task, w->x, w->y);
  const uint16_t hp = static_cast<uint16_t>(p->hitPoints);
  // 0 asks for a default from the parent's hit points at this moment: 100 gives 50 for first and
  // 25 for second.
  if (w->first == 0) w->first = static_cast<int16_t>(hp / 2);
  if (w->second == 0) w->second = static_cast<int16_t>(hp / 4);
  Anime_set(task, 0, 256);
  Anime_exec(task);
  task->step = wait;
  wait(task);
}

void DAMAGE_SMOKEs_TASK(TASK* task) {
  Obj_set(task, 24);
  Anime_set(task, 147, 256);
  Damage_smoke_start(task);
}

void DAMAGE_SMOKEb_TASK(TASK* task) {
  Obj_set(task, 23);
  Anime_set(task, 34, 256);
  Damage_smoke_start(task);
}

void Damage_smoke_start(TASK* task) {
  SMOKE_WORK* w = puff(task);
  Pal_set(task, 525, 0);
  Obj_stop(task);
  // Start speed is 0.25 to just under 1.25 pixels a frame, and each step takes off a 64th of it. A
  // puff of 30 steps that meets nothing therefore ends at about half speed, still rising.
  task->posLink->vy = (Rand_get() & 0xff00) + 0x4000;
  w->phase = 0;
  w->deceleration = Neg32(task->posLink->vy >> 6);
  // The step counts down before it tests for 0, so a lifetime of 0 would slip past that test;
  // small values become 10.
  if (w->lifetime < 11) w->lifetime = 10;
  task->step = smokeStep;
  smokeStep(task);
}

void PLY_SAND_L_TASK(TASK* task) {
  look(task, 24, 149, 323);
  animateOnly(task, 0);
}

void TOUCHDOWN_SMOKE_TASK(TASK* task) {
  look(task, 24, 151, 45);
  task->step = touchdownStep;
  touchdownStep(task);
}

void Smoke_5x7_task(TASK* task) {
  look(task, 23, 22, 516);
  animateOnly(task, 0xe0ed);
}

void Car_bomb_task(TASK* task) {
  look(task, 23, 36, 275);
  animateOnly(task, 0x1001);
}

void DigGeoEffect2(TASK* task) {
  look(task, 24, 92, variantPalette(task, 4339, 4340, 4338));
  animateOnly(task, 0x1001);
}

void DigGeoEffect(TASK* task) {
  look(task, 24, 108, variantPalette(task, 4336, 4337, 2498));
  setPriority(task, 0x1001);
  task->zoomX = task->zoomY = 192;
  task->step = Dig_piece_step;
  Dig_piece_step(task);
}

void Dig_piece_step(TASK* task) {
  Obj_move_gravity(task);
  Anime_exec(task);
  // 0x20 is the touched bit that the move sets, so a piece goes at its first contact with the map.
  if ((task->drawFlags & 0x20) || Screen_out(task, Effect_Boxes[kBoxK])) Task_exit(task);
}

TASK* Smoke_3x4_start(TASK* source, int32_t stepX, int32_t stepY, int16_t count) {
  return chainPuff(Int16of(source->posLink->absX), Int16of(source->posLink->absY), stepX, stepY, count);
}

void smoke_3x4_task(TASK* task) {
  Obj_set(task, 23);
  setPriority(task, 0x1001);
  Pal_set(task, 516, 0);
  Anime_set(task, 18, 256);
  Task_work<CHAIN_WORK>(task)->delay = 2;
  task->step = chainStep;
  chainStep(task);
}
