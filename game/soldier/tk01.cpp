// The common soldier family: the eight kinds, the first state and the states
// on open ground.
#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/ladder.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace soldier {

namespace {

// Runs the common soldier as a state machine held in task->step. A state's public entry sets
// speeds and animation and goes through Tk01_enter to a private step function, which then moves
// the soldier, advances the animation and looks for a way out. A step leaves by storing another
// entry in t->step, which runs on the following call. Where several tests store one in turn, the
// last that applies wins, so the order of those lines is the order of priority.
// Tk01_Behaviour_Start chooses the first state from the work area's behaviour and the ground
// underfoot.
constexpr int32_t kJumpSpeed = 0x8a000;  // 8.625 px
constexpr uint8_t kWalkBehindPassage = 0x20;
constexpr int16_t kBehindPriority = static_cast<int16_t>(0xe0ec);
const ATTACK_DEF kChargeProbe{{-48, -16, 48, 24}, 2, 0, 1, 0, nullptr};
const ATTACK_DEF kStab{{-32, 4, 16, 32}, 2, 28, 1, 16, nullptr};

// Two draws are added rather than one, so middling speeds come up more often than extremes. Draws
// of 0x8000 and 0x8000 turn the advance's 0x28000 into 0x38000, 3.5 px a frame.
int32_t twoFractions() { return Add32(Rand_get(), Rand_get()); }

// Indexed by the low three bits of the action pick; picks 5, 6 and 7 share the charge.
const TaskFn kActionTable[8] = {nullptr,   Tk01_grenade,       Tk01_rocket,        Tk01_bomb,
                                Tk01_mine, Tk01_charge_decide, Tk01_charge_decide, Tk01_charge_decide};
const TaskFn kBalkTable[4] = {Tk01_turn_back, Tk01_jump, Tk01_hop_back, Tk01_stop};

// An action from the pick: its state as the next step.
void pickAction(TASK* t) {
  // A pick of zero leaves the state chosen by earlier tests in place, so a step can call this in
  // the middle of its own tests.
  if (const uint8_t a = Tk01_action_pick(t)) t->step = kActionTable[a & 7];
}

// The last call already runs the first state's step, so whatever that step reads, the action mask
// included, has to be in place before it.
void kind(TASK* t, uint8_t actions) {
  Obj_set(t, kSoldierBank);
  Tk01_setup(t);
  Tk01_work(t)->actions = actions;
  Tk01_Behaviour_Start(t);
}

// ---- steps ----

void standStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_fall;
    Tk01_frame_end(t);
    return;
  }
  Obj_move_ground(t);
  Tk01_anime_exec(t);
  TK01_WORK* w = Tk01_work(t);
  // On ground attribute 3 he holds his place: the spot, jump and danger tests are skipped, while
  // knife, action, turn, idle and flee still apply.
  if (t->groundAttr != 3) {
    const int32_t d = Tk01_spot_d(t), ad = std::abs(d);
    const bool behind = Tk01_spot_behind(t, d);
    // The ranges overlap and later lines replace earlier ones. A spot 30 px off is walked to; one
    // 60 px behind gives walk, then hop back; one 80 px behind ends as turn back; one 60 px in
    // front ends as advance.
    if (ad > 15) t->step = Tk01_walk_spot;
    if (behind && ad >= 48) t->step = Tk01_hop_back;
    if (behind && ad >= 72) t->step = Tk01_turn_back;
    if (!behind && ad >= 48) t->step = Tk01_advance;
    if (Tk01_jump_test(t)) t->step = Tk01_jump;
    if (Tk01_danger_test(t)) t->step = Tk01_dodge_hop;
  }
  if (Tk01_knife_reach(t)) t->step = Tk01_knife;
  pickAction(t);
  // Comes after the action pick, so a soldier facing the wrong way turns first and may attack on a
  // later frame.
  if (!(w->sense & kSenseFacing)) t->step = Tk01_turn;
  if (Tk01_idle_test(t)) t->step = Tk01_idle;
  if (w->patience == 0) t->step = Tk01_flee_run;
  Tk01_ladder_test(t);
  Tk01_frame_end(t);
}

void walkSpotStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_left_ground;
    Tk01_frame_end(t);
    return;
  }
  Obj_move_ground(t);
  const uint16_t a = Map_regs.shape;
  uint8_t slope = 0;
  // Shapes 0x2800 to 0x57ff count as level. Beyond them the sign of the offset from 0x4000,
  // inverted when not mirrored, tells the two slopes apart: 0x6000 gives 1 when mirrored and 2
  // when not. It is stored before the animation runs.
  if (a < 0x2800 || a > 0x57ff) {
    const uint16_t x = static_cast<uint16_t>((a - 0x4000) ^ (t->drawFlags & kMirrored ? 0 : 0xffff));
    slope = static_cast<int16_t>(x) < 0 ? 2 : 1;
  }
  t->message[1] = slope;
  const uint8_t end = Tk01_anime_exec(t);
  TK01_WORK* w = Tk01_work(t);
  const int32_t d = Tk01_spot_d(t);
  if (end) t->step = Tk01_stand;
  // This state may walk backwards, but only for short distances; from 48 px behind he turns round
  // instead.
  if (Tk01_spot_behind(t, d) && std::abs(d) >= 48) t->step = Tk01_turn_back;
  if (w->sense & kSenseLedge) t->step = Tk01_turn_back;
  if (Tk01_knife_reach(t)) t->step = Tk01_knife;
  pickAction(t);
  if (Tk01_danger_test(t)) t->step = Tk01_dodge_hop;
  if ((t->drawFlags2 & kWallHit) && Tk01_back_test(t)) t->step = Tk01_walk_behind;
  Tk01_ladder_test(t);
  if (w->patience == 0) t->step = Tk01_flee_run;
  Tk01_frame_end(t);
}

void advanceStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_left_ground;
    Tk01_frame_end(t);
    return;
  }
  TK01_WORK* w = Tk01_work(t);
  Obj_move_ground(t);
  // The passage flag is read straight after the move, and only soldiers with option bit 0 take the
  // passage.
  if ((Map_regs.flags & kWalkBehindPassage) && (w->options & 1)) t->step = Tk01_walk_behind;
  Tk01_anime_exec(t);
  const int32_t d = Tk01_spot_d(t);
  const int32_t g = Int16of(t->groundSpeed);
  // Differing signs mean the spot now lies against the direction of travel: d = -4 with g = 2 says
  // he has run 4 px past it.
  if ((d ^ g) < 0) {
    t->step = Tk01_stop;
    if (w->sense & kSenseLooked) t->step = Tk01_turn_back;
  }
  if (t->groundAttr == 3) t->step = Tk01_stop;
  if (Tk01_jump_test(t)) t->step = Tk01_jump;
  // At a ledge each of the four reactions has one slot in the draw; danger, a wall, the knife, an
  // action or flight can still replace it below.
  if (w->sense & kSenseLedge) t->step = kBalkTable[Rand_get() & 3];
  if (Tk01_danger_test(t)) t->step = Tk01_dodge_hop;
  // A wall means hopping back, unless the back test lets him creep in and go on behind it.
  if (t->drawFlags2 & kWallHit) {
    t->step = Tk01_hop_back;
    if (Tk01_back_test(t)) t->step = Tk01_creep;
  }
  if (Tk01_knife_reach(t)) t->step = Tk01_knife;
  if (w->sense & kSenseFacing) pickAction(t);
  Tk01_ladder_test(t);
  if (w->patience == 0) t->step = Tk01_flee_run;
  Tk01_frame_end(t);
}

// Move along the ground, then: animation end -> `end`, airborne -> fall.
void groundThen(TASK* t, TaskFn end) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = end;
  // Tested after the animation end, so leaving the ground wins when both happen in one frame.
  if (Tk01_airborne(t)) t->step = Tk01_fall;
  Tk01_frame_end(t);
}

// Also the step of the knife and the landing, which likewise play one animation and return to
// standing.
void turnStep(TASK* t) { groundThen(t, Tk01_stand); }
void turnBackStep(TASK* t) {
  t->groundSpeed = Decay_floor(t->groundSpeed, 2);
  groundThen(t, Tk01_advance);
}
void stopStep(TASK* t) {
  t->groundSpeed = Decay_floor(t->groundSpeed, 3);
  groundThen(t, Tk01_stand);
}
void holdStep(TASK* t) {
  Obj_move(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_stand;
  Tk01_frame_end(t);
}
void poseStep(TASK* t) {
  Obj_stop(t);
  Obj_move(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_recover;
  Tk01_frame_end(t);
}
void recoverStep(TASK* t) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_stand;
  Tk01_frame_end(t);
}

// The behind priority goes on after the move: a grounded move sets the
// priority from the height, and the soldier would never be drawn behind.
void walkBehindStep(TASK* t) {
  Obj_move(t);
  t->drawPriority = kBehindPriority;
  // The passage lasts as long as the map flag does; there is no airborne test here, so he cannot
  // drop into a fall on the way.
  if (!(Map_regs.flags & kWalkBehindPassage)) t->step = Tk01_walk_out;
  Tk01_anime_exec(t);
  Tk01_ladder_test(t);
  Tk01_frame_end(t);
}
void creepStep(TASK* t) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_walk_behind;
  Tk01_frame_end(t);
}
void walkOutStep(TASK* t) {
  Obj_move_ground(t);
  // Set after the move for the same reason as in walkBehindStep, and kept until the animation has
  // brought him out.
  t->drawPriority = kBehindPriority;
  if (Tk01_anime_exec(t)) t->step = Tk01_stand;
  Tk01_frame_end(t);
}

// Grenade, rocket and bomb.
void attackStep(TASK* t) {
  // An attack is not broken off when the ground goes: gravity carries him until the animation
  // ends, and standStep then sends him on to the fall.
  if (Tk01_airborne(t))
    Obj_move_gravity(t);
  else
    Obj_map_check(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_stand;
  Tk01_frame_end(t);
}
void mineStep(TASK* t) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_cover;
  Tk01_frame_end(t);
}

void chargeStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_fall;
    Tk01_frame_end(t);
    return;
  }
  TASK* p = nullptr;
  // p is followed only when the result is 0; otherwise there is no target to charge and he stops.
  if (Player_target(t, &p) != 0) {
    t->step = Tk01_stop;
  } else {
    const int32_t dx = Int16of(p->posLink->absX) - Int16of(t->posLink->absX);
    // The range is half open: a player at -64 sets off the leap, one at 64 does not yet.
    if (dx >= -64 && dx < 64) t->step = Tk01_leap;
  }
  Obj_move_ground(t);
  Tk01_anime_exec(t);
  if (t->drawFlags2 & kWallHit) t->step = Tk01_jump;
  Tk01_ladder_test(t);
  Tk01_frame_end(t);
}

void leapStep(TASK* t) {
  Tk01_air_drift(t);
  Tk01_anime_exec(t);
  // Positive vy is upwards, so the probe is tried only on the way down. Result 6 alone leads to
  // the stab.
  if (t->posLink->vy < 0 && Hit_attack(t, &kChargeProbe) == 6) t->step = Tk01_stab;
  if (!Tk01_airborne(t)) t->step = Tk01_slash;
  Tk01_frame_end(t);
}
void stabStep(TASK* t) {
  Tk01_air_drift(t);
  Tk01_anime_exec(t);
  // Any hit moves on to a state without a hit test, so one leap stabs once. Touching the ground in
  // the same frame still wins and goes to the slash.
  if (Hit_attack(t, &kStab)) t->step = Tk01_after_stab;
  if (!Tk01_airborne(t)) t->step = Tk01_slash;
  Tk01_frame_end(t);
}
void afterStabStep(TASK* t) {
  Tk01_air_drift(t);
  Tk01_anime_exec(t);
  if (!Tk01_airborne(t)) t->step = Tk01_slash;
  Tk01_frame_end(t);
}
void slashStep(TASK* t) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_stand;
  Tk01_frame_end(t);
}

void jumpStep(TASK* t) {
  Tk01_air_drift(t);
  Tk01_anime_exec(t);
  // Lands on the first frame of contact, whereas dropStep also waits for its animation to end.
  if (!Tk01_airborne(t)) t->step = Tk01_land;
  Tk01_frame_end(t);
}
// Hop back and fall.
void dropStep(TASK* t) {
  Tk01_air_drift(t);
  if (Tk01_anime_exec(t) && !Tk01_airborne(t)) t->step = Tk01_land;
  Tk01_frame_end(t);
}

}  // namespace

// ---- shared ----

void Tk01_enter(TASK* task, uint32_t animation, int16_t speed, TaskFn step, const char* state) {
  Soldier_state_note(task, state);
  Anime_set(task, animation, speed);
  // Stored before the call because the step may already choose the next state on this first frame;
  // the other way round that choice would be overwritten.
  task->step = step;
  step(task);
}

// Whole pixels from the soldier to his spot, positive to the right.
int32_t Tk01_spot_d(TASK* task) { return (Tk01_work(task)->spot_x >> 16) - Tk01_screen_x(task); }
// Unmirrored he faces left, so a spot to the right is behind him. A distance of 0 is never behind.
bool Tk01_spot_behind(TASK* task, int32_t d) { return task->drawFlags & kMirrored ? d < 0 : d > 0; }

// ---- the kinds ----

void Tk01_Task(TASK* task) { kind(task, 0x02); }
void Tk03_Task(TASK* task) { kind(task, 0x10); }
void Tk04_Task(TASK* task) { kind(task, 0x12); }
void Tk05_Task(TASK* task) { kind(task, 0xe0); }
void Tk44a_Task(TASK* task) { kind(task, 0x04); }
void Tk44b_Task(TASK* task) { kind(task, 0x08); }
void Tk44c_Task(TASK* task) { kind(task, 0x0c); }
void Tk44d_Task(TASK* task) { kind(task, 0x0e); }

void Tk01_rider_start(TASK* task) {
  Pal_release(task);
  TK01_WORK* w = Tk01_work(task);
  w->ladder_mode = 2;
  w->act_wait = 30;
  w->act_reload = 30;
  w->patience = 90;
  // Behaviour 0 has no case of its own, so the ground decides the first state. The mask is written
  // after Tk01_setup, as in kind.
  w->behaviour = 0;
  Tk01_setup(task);
  w->actions = 0xe2;
  Tk01_Behaviour_Start(task);
}

void Tk01_Behaviour_Start(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  uint8_t half = 0;
  switch (w->behaviour) {
    case 2: Tk01_crouch_walk(task); return;
    case 3:
      task->drawFlags &= static_cast<uint8_t>(~kMirrored);
      Tk01_idle(task);
      return;
    case 4:
      task->drawFlags |= kMirrored;
      Tk01_idle(task);
      return;
    case 5:
      task->drawFlags &= static_cast<uint8_t>(~kMirrored);
      Tk01_pose(task);
      return;
    case 6:
      task->drawFlags |= kMirrored;
      Tk01_pose(task);
      return;
    case 7: Tk01_hold(task); return;
    case 8:
    case 9:
      task->drawFlags &= static_cast<uint8_t>(~kMirrored);
      // The ladder has to be stored before either climb starts, because the first climbing step
      // already attaches to it.
      w->ladder = static_cast<uint8_t>(Ladder_near_test(task, &half));
      if (w->behaviour == 8)
        Tk01_climb_up_start(task);
      else
        Tk01_climb_down_start(task);
      return;
    default: break;
  }
  if (w->options & 1) {
    // Refreshes Map_regs at his own position; without it the flags would still describe an earlier
    // check.
    Map_try_line(task, 0, 0, 0, 0);
    if (Map_regs.flags & kWalkBehindPassage) {
      Tk01_walk_behind(task);
      return;
    }
  }
  if (Tk01_airborne(task))
    Tk01_fall(task);
  else if (task->groundAttr == 3)
    Tk01_stand(task);
  else
    Tk01_advance(task);
}

// ---- entries ----

void Tk01_stand(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 2, 256, standStep);
}

void Tk01_walk_spot(TASK* task) {
  const TK01_WORK* w = Tk01_work(task);
  const int32_t d = Tk01_spot_d(task);
  // The 16-bit wrap centres the draw on zero: 0xc000 becomes -0x4000 and 0x13fff becomes 0x3fff,
  // about a quarter pixel either way.
  const int32_t wobble = static_cast<int16_t>((Rand_get() & 0x7fff) + 0xc000);
  // A 32nd of the distance per frame, fixed on entry: a spot 40 px away gives 1.25 px before the
  // wobble.
  task->groundSpeed = Add32(Sub32(w->spot_x, Px(Tk01_screen_x(task))) >> 5, wobble);
  // The two animations tell walking backwards from walking forwards, since he keeps his facing.
  Tk01_enter(task, Tk01_spot_behind(task, d) ? 33 : 32, 128, walkSpotStep);
}

void Tk01_advance(TASK* task) {
  int32_t v = Add32(0x28000, twoFractions());
  if (Tk01_work(task)->danger) v = Add32(v, Px(1));
  task->groundSpeed = Tk01_ahead(task, v);
  Tk01_enter(task, 0, 128, advanceStep);
}

void Tk01_left_ground(TASK* task) {
  if (Tk01_work(task)->sense & kSenseLooked) {
    Tk01_jump(task);
    return;
  }
  // One draw serves both cases. Below the height limit it is an even choice between jump and fall;
  // above it, 1 jumps, 3 falls, and 0 and 2 make the dodge hop, half of the time.
  const uint16_t r = Rand_get();
  if (Tk01_screen_y(task) < View_bottom() + 96) {
    if (r & 1)
      Tk01_fall_keep(task);
    else
      Tk01_jump(task);
    return;
  }
  switch (r & 3) {
    case 1: Tk01_jump(task); break;
    case 3: Tk01_fall_keep(task); break;
    default: Tk01_dodge_hop(task); break;
  }
}

void Tk01_turn(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 24, 256, turnStep);
}
void Tk01_turn_back(TASK* task) { Tk01_enter(task, 23, 256, turnBackStep); }
void Tk01_stop(TASK* task) { Tk01_enter(task, 1, 256, stopStep); }
void Tk01_hold(TASK* task) {
  task->groundSpeed = 0;
  Obj_stop(task);
  Tk01_enter(task, 74, 256, holdStep);
}
void Tk01_pose(TASK* task) {
  Obj_set_priority(task);
  Tk01_enter(task, 73, 256, poseStep);
}
void Tk01_recover(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 14, 256, recoverStep);
}
void Tk01_walk_behind(TASK* task) {
  // The passage step moves by vx and vy rather than along the ground, so the 1.5 px speed goes
  // into vx.
  task->posLink->vx = Tk01_ahead(task, 0x18000);
  task->posLink->vy = 0;
  Tk01_enter(task, 75, 256, walkBehindStep);
}
void Tk01_creep(TASK* task) {
  task->groundSpeed = Tk01_ahead(task, Px(1));
  Tk01_enter(task, 1, 256, creepStep);
}
void Tk01_walk_out(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 76, 256, walkOutStep);
}

namespace {
void attack(TASK* t, uint32_t animation, const char* state) {
  t->groundSpeed = 0;
  TK01_WORK* w = Tk01_work(t);
  // The wait restarts when the attack begins, not when it is picked, so an attack that another
  // state displaced does not restart it here.
  w->act_wait = w->act_reload;
  Tk01_enter(t, animation, 256, attackStep, state);
}
}  // namespace

void Tk01_grenade(TASK* task) { attack(task, 9, __func__); }
void Tk01_rocket(TASK* task) { attack(task, 13, __func__); }
void Tk01_bomb(TASK* task) { attack(task, 12, __func__); }
void Tk01_mine(TASK* task) {
  task->groundSpeed = 0;
  TK01_WORK* w = Tk01_work(task);
  Tk01_danger_note(task, 255, Tk01_screen_x(task), Tk01_screen_y(task));
  w->act_wait = w->act_reload;
  Tk01_enter(task, 8, 256, mineStep);
}

void Tk01_charge_decide(TASK* task) {
  const TK01_WORK* w = Tk01_work(task);
  // Any target but 0 reads the second player, a target of -1 included.
  const int n = w->target != 0 ? 1 : 0;
  const TASK* p = Player_task_get(n);
  RIDE_STATUS status{};
  hook::Pchr_ride_status_get(n, &status);
  const int32_t above = Int16of(task->posLink->absY) - Int16of(p->posLink->absY);
  // Charges only from at most 48 above the player, and only when the ride kind test gives 255. A
  // difference of 49 throws a grenade instead; a player higher up gives a negative value and
  // passes.
  if (above < 49 && hook::Pchr_ride_kind_none(status.kind) == 255) {
    if (!(w->sense & kSenseFacing)) task->drawFlags ^= kMirrored;
    task->groundSpeed = Tk01_ahead(task, Px(4));
    Tk01_enter(task, 0, 128, chargeStep);
  } else {
    Tk01_grenade(task);
  }
}
void Tk01_charge(TASK* task) {
  // The same rush as above without the tests and without turning to face the player.
  task->groundSpeed = Tk01_ahead(task, Px(4));
  Tk01_enter(task, 0, 128, chargeStep);
}

void Tk01_leap(TASK* task) {
  TASK_POS* p = task->posLink;
  p->vy = kJumpSpeed;
  task->groundSpeed = Tk01_ahead(task, Add32(0x28000, twoFractions()));
  p->vx = task->groundSpeed;
  Tk01_enter(task, 65, 256, leapStep);
}
void Tk01_stab(TASK* task) { Tk01_enter(task, 67, 256, stabStep); }
void Tk01_after_stab(TASK* task) {
  // Bypasses Tk01_enter so that the stab animation runs on instead of starting again.
  task->step = afterStabStep;
  afterStabStep(task);
}
void Tk01_slash(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 68, 256, slashStep);
}
void Tk01_knife(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 70, 256, turnStep);
}

void Tk01_jump(TASK* task) {
  TASK_POS* p = task->posLink;
  p->vy = kJumpSpeed;
  task->groundSpeed = p->vx = Tk01_ahead(task, 0x28000);
  Tk01_enter(task, 36, 256, jumpStep);
}
void Tk01_hop_back(TASK* task) {
  TASK_POS* p = task->posLink;
  // A negative speed ahead is a retreat, so he keeps his facing while hopping back 3 px a frame.
  task->groundSpeed = p->vx = Tk01_ahead(task, Px(-3));
  p->vy = Px(2);
  Tk01_enter(task, 40, 256, dropStep);
}
void Tk01_fall(TASK* task) {
  task->posLink->vx = 0;
  task->groundSpeed = 0;
  task->posLink->vy = 0;
  Tk01_enter(task, 40, 256, dropStep);
}
void Tk01_fall_keep(TASK* task) {
  // Copied before groundSpeed is cleared, so he keeps his running speed in the air; Tk01_fall
  // drops straight down.
  task->posLink->vx = task->groundSpeed;
  task->groundSpeed = 0;
  task->posLink->vy = 0;
  Tk01_enter(task, 40, 256, dropStep);
}
void Tk01_land(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 31, 256, turnStep);
}

}  // namespace soldier
