// The fleeing soldier: runs off the screen, its spot pushed away from the
// players and the last explosion it noticed.
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/obj_move.h"
#include "game/world/ride.h"

namespace soldier {

namespace {

// Drives a soldier's escape through pause, run, wall, air and landing steps that share a screen
// spot kept in the work area. The steps move the soldier and finish in Tk01_flee_frame_end, which
// pushes the spot away from both player positions and any noted danger. The run and wall steps
// then turn him towards that spot. A step function written into the task takes over on the next
// frame, while Tk01_enter runs its step at once.
constexpr int16_t kFleeOutBox[4] = {-8, -16, 16, 80};
constexpr int32_t kJumpSpeed = 0x8a000;

// coin and the long act_wait must be written after Tk01_setup, because that call rescales act_wait
// and reaches Tk01_sense, which randomises coin. While act_wait is nonzero, Tk01_action_pick
// returns 0.
void setup(TASK* t, uint8_t coin) {
  TK01_WORK* w = Tk01_work(t);
  w->ladder_mode = 2;
  w->act_wait = 0;
  w->patience = 0;
  w->options = 0;
  w->behaviour = 0;
  Tk01_setup(t);
  w->act_wait = 0xffff;
  w->coin = coin;
}

void pauseStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_flee_air;
  } else {
    Obj_map_check(t);
    if (Tk01_anime_exec(t)) t->step = Tk01_flee_run;
  }
  Tk01_flee_frame_end(t);
}

void fleeWall(TASK* t);

void runStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_flee_air;
    Tk01_flee_frame_end(t);
    return;
  }
  if (t->drawFlags2 & kWallHit) {
    // fleeWall runs wallStep in this same frame, and that already does the frame end.
    fleeWall(t);
    return;
  }
  TK01_WORK* w = Tk01_work(t);
  // He turns, or jumps one time in eight, once the spot lies more than eight frames of running
  // behind him. At +4 pixels a frame, a spot 33 pixels behind gives -33 + 32 = -1, whose sign
  // differs from the speed.
  const int32_t ahead = Add32(Sub32(w->spot_x, Px(Tk01_screen_x(t))), Mul32(8, t->groundSpeed));
  if ((ahead ^ t->groundSpeed) < 0) {
    if ((Rand_get() & 7) == 0) {
      t->step = Tk01_jump;
    } else {
      t->groundSpeed = Neg32(t->groundSpeed);
      t->drawFlags ^= kMirrored;
    }
  }
  const int16_t x = static_cast<int16_t>(Tk01_screen_x(t) + Tk01_ahead(t, 64)), y = Tk01_screen_y(t);
  Tk01_danger_note(t, Blast_get(x, y), x, y);
  Obj_move_ground(t);
  Tk01_anime_exec(t);
  if (Tk01_jump_test(t)) t->step = Tk01_jump;
  Tk01_flee_frame_end(t);
}

void wallStep(TASK* t) {
  TK01_WORK* w = Tk01_work(t);
  const int16_t g = Int16of(t->groundSpeed);
  // The wall itself is noted as a danger four frames of movement ahead, so the frame end drives
  // the spot back from it.
  Tk01_danger_note(t, 255, static_cast<int16_t>(Tk01_screen_x(t) + 4 * g), Tk01_screen_y(t));
  if ((((w->spot_x >> 16) - Tk01_screen_x(t)) ^ g) < 0) t->groundSpeed = Neg32(t->groundSpeed);
  if (Tk01_airborne(t)) {
    t->step = Tk01_flee_air;
    Tk01_flee_frame_end(t);
    return;
  }
  Obj_move_ground(t);
  // The facing is left alone while he touches the wall; only when clear of it is it matched to the
  // speed, since Tk01_flee_run takes its direction from the facing.
  if (!(t->drawFlags2 & kWallHit)) {
    if (t->groundSpeed >= 0)
      t->drawFlags |= kMirrored;
    else
      t->drawFlags &= static_cast<uint8_t>(~kMirrored);
    t->step = Tk01_flee_run;
  }
  Tk01_anime_exec(t);
  Tk01_flee_frame_end(t);
}

void fleeWall(TASK* t) {
  t->groundSpeed = Tk01_ahead(t, Px(1));
  Tk01_work(t)->spot_x = Px(Tk01_screen_x(t));
  Tk01_enter(t, 64, 256, wallStep);
}

void airStep(TASK* t) {
  Tk01_air_drift(t);
  Tk01_anime_exec(t);
  if (!Tk01_airborne(t)) t->step = Tk01_flee_land;
  Tk01_flee_frame_end(t);
}

void landStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_fall;
  } else {
    Obj_move_ground(t);
    if (Tk01_anime_exec(t)) t->step = Tk01_flee_run;
  }
  Tk01_flee_frame_end(t);
}

}  // namespace

void Tk01_flee_land(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 31, 256, landStep);
}

void Tk01_Run_Away(TASK* task) {
  setup(task, 0xff);
  Tk01_flee_run(task);
}
void Tk01_Run_Away_Plain(TASK* task) {
  setup(task, 0);
  Tk01_flee_run(task);
}
void Tk01_Run_Away_Pause(TASK* task) {
  setup(task, 0xff);
  Tk01_enter(task, 14, 256, pauseStep);
}
void Tk01_Run_Away_Pause_B(TASK* task) { Tk01_Run_Away_Pause(task); }
void Tk01_Run_Away_Rise(TASK* task) {
  setup(task, 0);
  Tk01_flee_rise_pause(task);
}
void Tk01_flee_rise_pause(TASK* task) { Tk01_enter(task, 15, 256, pauseStep); }

void Tk01_flee_run(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  w->spot_v = static_cast<int32_t>(Rand_get() & 0xff) - 128;
  const uint32_t animation = w->coin ? 42 : 0;
  task->groundSpeed = Tk01_ahead(task, Add32(Px(4), Rand_get()));
  w->spot_x = Px(Tk01_screen_x(task));
  Tk01_enter(task, animation, 128, runStep);
}

void Tk01_flee_air(TASK* task) {
  TASK_POS* p = task->posLink;
  if (Tk01_screen_y(task) > 119) p->vy = kJumpSpeed;
  // Tk01_air_drift eases vx towards groundSpeed, so setting both alike holds the drift at 2.5
  // pixels a frame.
  task->groundSpeed = p->vx = Tk01_ahead(task, 0x28000);
  Tk01_enter(task, 36, 256, airStep);
}

void Tk01_flee_frame_end(TASK* task) {
  if (Screen_out(task, kFleeOutBox)) Task_exit(task);
  TK01_WORK* w = Tk01_work(task);
  int16_t x[2], y[2];
  uint16_t mask;
  Player_screen_pos(&x[0], &y[0], &x[1], &y[1], &mask);
  int32_t push = 0;
  for (int p = 0; p < 2; ++p) {
    int32_t h = std::abs(y[p] >> 1);
    const int32_t dx = x[p] - (w->spot_x >> 16);
    if (dx < 0) h = -h;
    // The 16-bit wrap turns a near player into a strong push the other way: a sum of 100 gives
    // -32668 and -100 gives 32668, so players on opposite sides cancel out.
    const int16_t f = static_cast<int16_t>(dx + h - 32768);
    push = Add32(push, Shl32(f, 8));
  }
  if (w->danger) {
    const int16_t g = static_cast<int16_t>((w->danger_x + Int16of(Camera_x)) - Tk01_screen_x(task) - 32768);
    // Danger weighs four times a player's push and is measured from the soldier, not from the
    // spot.
    push = Add32(push, Shl32(g, 10));
  }
  const int32_t k = w->spot_phase >= 0 ? 119 : 118;
  const int32_t c = w->spot_v >= 0 ? -k : k;
  const int32_t shifted = w->spot_v >> 6;
  // Only the low half takes the 2 * c term, with no carry into the high half. With k at 119, a
  // spot_v of 0x20000 gives 2048 - 238 = 1810, but one of 6400 gives 100 - 238, which wraps to
  // 65398.
  const uint32_t damp =
      (static_cast<uint32_t>(shifted) & 0xffff0000u) | ((static_cast<uint32_t>(shifted) + 2 * c) & 0xffffu);
  const int32_t v = Add32(Sub32(push >> 6, static_cast<int32_t>(damp)), w->spot_v);
  w->spot_v = v;
  const int32_t s = Add32(w->spot_x, v);
  // The spot moves only when its new position and its velocity have the same sign; otherwise
  // spot_x stays while spot_v keeps the change.
  if ((v < 0) == (s < 0)) w->spot_x = s;
  Hit_regist(task);
  if (task->drawFlags2 & kKilled) {
    Hei_death_check(task);
    return;
  }
  Tk01_target_pick(task);
}

}  // namespace soldier
