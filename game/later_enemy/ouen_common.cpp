// The allies' shared parts: a dead soldier's flying shield and a bullet's spark on a body.
#include "game/later_enemy/ouen_common.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/enemy/enemy_helpers.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Gives a dead soldier's shield its flight and a spent bullet its spark by turning the existing
// task into the effect. Each entry function sets position, animation and speeds as needed, then
// hands the task to a step that ends it by itself.
constexpr int16_t kSmallBox[4] = {-8, -8, 16, 16};

OUEN_SHIELD_WORK* work(TASK* t) { return Task_work<OUEN_SHIELD_WORK>(t); }

void flightStep(TASK* t) {
  OUEN_SHIELD_WORK* s = work(t);
  TASK_POS& p = *t->posLink;
  // After the second contact the shield no longer moves; it plays its animation until the timer
  // runs out.
  if (s->bounces >= 2) {
    Pos_update(t);
    Anime_exec(t);
    if (--s->timer <= 0) Task_exit_tree(t);
  } else {
    p.vy = Add32(p.vy, s->gravity);
    Obj_move(t);
    Anime_exec(t);
    if (Task_on_ground(t)) {
      if (++s->bounces == 1) {
        // The first contact sets fixed speeds whatever the impact was. At 9.6 px a frame upward
        // against 1.92 of gravity, the hop gains 7.68, 5.76, 3.84 and 1.92 px, so it peaks 19.2 px
        // up after four frames.
        p.vy = 0x99999;
        p.vx = 0x33333;
        s->gravity = -0x1EB85;
        Anime_set(t, t->anime.number, 256);
      } else {
        Enemy_blink(t, true);
        s->timer = 30;
      }
    }
  }
  if (Screen_out(t, kSmallBox)) Task_exit_tree(t);
}

void sparkStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || !Ouen_in_view(t)) Task_exit_tree(t);
}

}  // namespace

bool Ouen_in_view(const TASK* t) {
  // The view's bounds are screen coordinates: measured from the camera, not
  // from the map's origin (where every spark past x 320 ended unseen).
  const int16_t sx = Screen_x(t), sy = Screen_y(t);
  return sx > View_left() && sx < View_right() && sy > View_bottom() && sy < View_top();
}

void Ouen_shield_flight(TASK* t, uint32_t animation) {
  OUEN_SHIELD_WORK* s = work(t);
  TASK_POS& p = *t->posLink;
  // Comes first so that the offsets of -8 and +18 px below are applied to a map position.
  Obj_to_map(t);
  t->hitDef = nullptr;
  t->flashCount = -1;
  t->hitStrength = 0;
  p.x = Sub32(p.x, Px(8));
  p.y = Add32(p.y, Px(18));
  // The sideways speed is a fixed 3.84 px a frame towards +x, whichever way the soldier faced.
  p.vx = 0x3D70A;
  p.vy = 0x7AE14;
  s->gravity = -0x9D49;
  s->bounces = 0;
  Anime_set(t, animation, 256);
  Pos_update(t);
  Task_enter(t, flightStep);
}

void Ouen_spark(TASK* t) {
  TASK_POS& p = *t->posLink;
  const int16_t dx = static_cast<int16_t>((Rand_get() & 15) - 7), dy = static_cast<int16_t>((Rand_get() & 15) - 7);
  p.x = Add32(p.x, Px(dx));
  p.y = Add32(p.y, Px(dy));
  Pos_update(t);
  // The task still holds the bullet's palette, which is given back before the spark takes its own.
  Pal_release(t);
  Pal_set(t, 514, 0);
  Enemy_priority(t, 0xE0ED);
  Obj_set(t, 24);
  Anime_set(t, 142, 256);
  Task_enter(t, sparkStep);
}

}  // namespace later_enemy
