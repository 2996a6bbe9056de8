// The walk-in soldier: walks a set distance in, stops, repeats one kind of
// attack a set number of times, stabs players in reach, then runs away.
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_later.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

// Walks a soldier in over a set distance, then keeps him in a standing state from which he
// attacks, stabs or turns until his attacks are used up. No state returns to the walk, so a stab
// on the way in ends it early. The crouch field, which the animations can change, selects both the
// way he dies and the way he starts fleeing. Leaving reuses the work area for the common soldier's
// fields, so callers return straight afterwards.
constexpr int16_t kOutBox[4] = {-48, -16, 96, 48};

TK100_WORK* work(TASK* t) { return Task_work<TK100_WORK>(t); }

void move(TASK* t) {
  if (t->drawFlags & kOnGround)
    Obj_move_ground(t);
  else
    Tk01_air_drift(t);
}

uint8_t exchangeStep(TASK* t) {
  TK100_WORK* w = work(t);
  int32_t* v = Game_Work.animeVars;
  // Slot 0 is preset to 1, and an animation that clears it removes the hit definition. crouch and
  // kind make a round trip, so the animation can read and change them.
  v[0] = 1;
  v[1] = w->crouch;
  v[2] = w->kind;
  const uint8_t end = Anime_exec(t);
  w->crouch = static_cast<uint8_t>(v[1]);
  w->kind = static_cast<int16_t>(v[2]);
  if (v[0] == 0) t->hitDef = nullptr;
  return end;
}

void count(TASK* t) {
  TK100_WORK* w = work(t);
  if (w->delay) --w->delay;
}

void frameEnd(TASK* t) {
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) {
    if (work(t)->crouch)
      Hei_death_plain(t);
    else
      Hei_death_check(t);
    return;
  }
  if (Screen_out_dir(t, kOutBox)) Task_exit(t);
}

void leave(TASK* t) {
  const bool coin = Rand_get() & 0x8000;
  // crouch is read before any fleeing entry runs, because their set-up writes over this work area.
  // A crouching soldier goes through a pause animation first.
  if (work(t)->crouch == 0)
    coin ? Tk01_Run_Away(t) : Tk01_Run_Away_Plain(t);
  else
    coin ? Tk01_Run_Away_Pause_B(t) : Tk01_Run_Away_Rise(t);
}

void stand(TASK* t);
void attack(TASK* t);
void knife(TASK* t);
void turn(TASK* t);

// Measuring against the map frame keeps the frame's own movement out of the walked distance.
int32_t mapX(const TASK* t) { return Sub32(t->posLink->absX, Map_frame.absX); }

void walkInStep(TASK* t) {
  TK100_WORK* w = work(t);
  const int32_t before = mapX(t);
  move(t);
  const int32_t moved = Abs32(Sub32(mapX(t), before));
  int32_t left = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(w->distance)) << 16 | w->fraction);
  const int32_t was = left;
  left = Sub32(left, moved);
  w->distance = static_cast<int16_t>(left >> 16);
  w->fraction = static_cast<uint16_t>(left);
  // The walk ends when the remainder passes below 0, not when it reaches it. At 3 pixels a frame,
  // 100 ends on frame 34 with -2 left, and 99 also takes 34 frames.
  if ((was < 0) != (left < 0)) t->step = stand;
  Anime_exec(t);
  if (Tk01_knife_reach_ext(t)) t->step = knife;
  frameEnd(t);
}

void standStep(TASK* t) {
  TK100_WORK* w = work(t);
  move(t);
  exchangeStep(t);
  if (t->drawFlags & kOnGround) {
    if (Tk01_knife_reach_ext(t)) t->step = knife;
    if (w->delay == 0) {
      const int16_t sx = Tk01_screen_x(t);
      if (sx > View_left() + 24 && sx < View_right() - 24) {
        // The delay is reloaded on entering attack, not here, so if the turn chosen below replaces
        // this step, the attack is still due afterwards.
        t->step = attack;
      } else {
        // Out of view, a due attack is used up without being made, so he can't wait off the screen
        // for ever.
        if (--w->attacks <= 0) {
          leave(t);
          return;
        }
        w->delay = w->interval;
      }
    }
  }
  TASK* p = nullptr;
  int16_t d = 0;
  // Player_in_front reads the mirror flag as a player's (set: facing -x), so
  // for a soldier it finds the players behind him.
  if (Player_nearest_x(t, &p, &d) && Player_in_front(t, &p) == 0) t->step = turn;
  count(t);
  frameEnd(t);
}

void attackStep(TASK* t) {
  TK100_WORK* w = work(t);
  move(t);
  if (exchangeStep(t)) {
    // An attack counts only when its animation ends; one cut short by death is never deducted.
    if (--w->attacks <= 0) {
      leave(t);
      return;
    }
    t->step = stand;
  }
  count(t);
  frameEnd(t);
}

void knifeStep(TASK* t) {
  move(t);
  if (exchangeStep(t)) {
    // A stab leaves him upright, which changes his later death and flight. It costs none of the
    // set attacks.
    work(t)->crouch = 0;
    t->step = stand;
  }
  count(t);
  frameEnd(t);
}

void turnStep(TASK* t) {
  move(t);
  if (exchangeStep(t)) t->step = stand;
  count(t);
  frameEnd(t);
}

void stand(TASK* t) {
  t->groundSpeed = 0;
  Tk01_enter(t, 200, 256, standStep);
}
void attack(TASK* t) {
  TK100_WORK* w = work(t);
  if (w->attacks <= 0) {
    leave(t);
    return;
  }
  // The interval starts with the attack, so its animation is part of the wait: 60 frames with a
  // 40-frame attack leave about 20 standing.
  w->delay = w->interval;
  Tk01_enter(t, 201, 256, attackStep);
}
void knife(TASK* t) {
  t->groundSpeed = 0;
  Tk01_enter(t, 208, 256, knifeStep);
}
void turn(TASK* t) {
  t->groundSpeed = 0;
  Tk01_enter(t, 209, 256, turnStep);
}

void walkIn(TASK* t) {
  TK100_WORK* w = work(t);
  uint32_t anim = 0;
  int32_t speed = Px(3);
  if (w->style == 2) {
    anim = 198;
    speed = Px(1);
  } else if (w->style == 3) {
    anim = 196;
    speed = Px(1);
  }
  if (w->speed) {
    // A negative speed turns him round, and its size is then applied along the new facing. The
    // field is in 256ths of a pixel, so -384 gives 1.5 pixels a frame the other way.
    if (w->speed < 0) t->drawFlags ^= kMirrored;
    speed = Shl32(std::abs(w->speed), 8);
  }
  t->groundSpeed = Tk01_ahead(t, speed);
  Tk01_enter(t, anim, 256, walkInStep);
}

}  // namespace

void Tk100_Task(TASK* task) {
  TK100_WORK* w = work(task);
  Obj_set(task, kSoldierBank);
  if (w->style > 3) {
    // No animation or speed of its own: it walks as style 0, said once at
    // its set-up.
    logPrintf("Tk100_Task: id 0x%x walk style %d walks as style 0\n", task->objectId, w->style);
    // The drop has to happen here, because once style is 0 the later check skips it.
    Obj_drop_ground(task);
    w->style = 0;
  }
  w->crouch = w->style == 2 ? 255 : 0;
  Pal_set(task, kSoldierPalette, 0);
  task->basePriority = kSoldierPriority;
  task->drawPriority = static_cast<int16_t>(kSoldierPriority);
  w->delay = static_cast<uint16_t>((uint32_t{w->delay} * Level_value(task, kHeiDelayLevel)) >> 8);
  w->interval = static_cast<uint16_t>((uint32_t{w->interval} * Level_value(task, kHeiReloadLevel)) >> 8);
  w->fraction = 0;
  Pos_calc(task->posLink);
  if (Tk01_screen_x(task) < 160) task->drawFlags |= kMirrored;
  // With no distance to walk he stands at once without being dropped; if he is in the air, move
  // lets him fall and standStep holds back his attacks until he lands.
  if (w->distance == 0) {
    stand(task);
    return;
  }
  if (w->style != 0) Obj_drop_ground(task);
  walkIn(task);
}

}  // namespace soldier
