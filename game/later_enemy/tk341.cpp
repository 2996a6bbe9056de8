// The laser satellites' three variants and their beam.
#include "game/later_enemy/tk341.h"

#include <cstdio>
#include <cstdlib>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs three satellite enemies as chains of small states whose steps share one tail for hits,
// death and leaving the view. Two variants home on a player's x, brake, wait, fire and fly off;
// the third settles at a height and repeats patrol legs, stopping to fire when its wait has run
// out. Speed and heading in the work area are the source of movement, and velocity must turn them
// into the position's vx and vy after a change. The beam is a child task that answers through the
// satellite's message[0].
constexpr uint16_t kSatellitePriority = 0xE0E3;
constexpr uint16_t kBeamPriority = 0xE0ED;
constexpr uint16_t kBlastPriority = 0x1001;
constexpr uint16_t kBulletBank = 22;
constexpr uint8_t kKilled = 0x80;
constexpr int16_t kSeBeam = 47;
constexpr int16_t kSeDeath = 61;

const HIT_DEF kSatelliteBody{2, 2, nullptr, 0, 0, {-24, -16, 48, 32}, nullptr};
const ATTACK_DEF kBeamAttack{{-2, -160, 4, 152}, 15, 28, 1, 16, nullptr};
const int16_t kOffViewBox[4] = {-32, -24, 64, 48};
// Animation variable 0 lands in beam_on, so the animation data decides when the beam hurts. The
// satellites animate through the same binding, which fits because they use the same work struct.
const AnimBinding kBeamVar{{{0, offsetof(TK341_WORK, beam_on)}}, 1, -1};

void beamFields(TASK* t, std::string& out) {
  char text[16];
  std::snprintf(text, sizeof text, " bo %u", Task_work<TK341_WORK>(t)->beam_on);
  out += text;
}
const EnemyFamily kSatelliteFamily{true, nullptr};
const EnemyFamily kBeamFamily{false, beamFields};

TK341_WORK* work(TASK* t) { return Task_work<TK341_WORK>(t); }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
void animate(TASK* t) { Enemy_anime_exec(t, kBeamVar); }

// Speed is in 1/256 px per frame, so the shift by 8 makes it 16.16 fixed point: 256 becomes 65536,
// one pixel. Only the low byte of heading counts, a circle of 256 steps.
void velocity(TASK* t) {
  TK341_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Polar_vel(Shl32(w->speed, 8), static_cast<uint8_t>(w->heading), &p.vx, &p.vy);
}
// Takes a quarter off the speed: 1024 becomes 768, then 576. Below 4 the shift gives 0 and the
// speed stops falling, so callers test for less than 4; waiting for 0 could last for ever.
void slow(TASK* t) {
  TK341_WORK* w = work(t);
  w->speed = static_cast<uint16_t>(w->speed - (w->speed >> 2));
  velocity(t);
}
void moved(TASK* t) {
  Pos_move(t);
  Obj_set_priority(t);
}

void Tk341_death(TASK* t);

void tail(TASK* t) {
  if (Hit_regist(t)) t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) Enemy_next(t, Tk341_death);
  if (Screen_out_dir(t, kOffViewBox)) Task_exit(t);
}

// The beam, its end reported in the first message byte (1); a beam the pool
// refuses counts as ended.
void fireBeam(TASK* t) {
  // Cleared before the beam is made, because a 1 left by an earlier beam would end the firing
  // state at once.
  t->message[0] = 0;
  TASK* b = Task_make(t, Tk341_Laser_Task, 16, "Tk341_Laser_Task");
  if (b == &DummyTask) {
    t->message[0] = 1;
    return;
  }
  // The beam picks its animation from this word when it starts, so the word must be in its work
  // area before its first run.
  work(b)->laser_kind = work(t)->laser_kind;
}

// ---- variants 0 and 2 ----

void Tk341_home(TASK* t);
void Tk341_brake(TASK* t);
void Tk341_arrived(TASK* t);
void Tk341_fire(TASK* t);
void Tk341_leave(TASK* t);

bool clampX(TASK* t, int16_t goal) { return Tk341_speed_clamp(work(t)->speed, goal, Screen_x(t)); }
bool clampY(TASK* t, int16_t goal) { return Tk341_speed_clamp(work(t)->speed, goal, Screen_y(t)); }

void approachStep(TASK* t) {
  TK341_WORK* w = work(t);
  moved(t);
  TASK* p = nullptr;
  // Screen y grows upward, so the search for a goal begins once the satellite is more than 16 px
  // below the top of the view. Without a player it keeps flying on its spawn heading.
  if (Screen_y(t) < View_top() - 16 && Player_target(t, &p) == 0 && p) {
    w->leg = static_cast<int16_t>(Screen_x(p) + w->offset_x);
    // The goal follows the player until the clamp first bites, then stays fixed. At 4 px per frame
    // (1024) that is 16 px from the goal, as 16 * 64 is 1024.
    if (clampX(t, w->leg)) Enemy_next(t, Tk341_home);
  }
  animate(t);
  tail(t);
}
void Tk341_approach(TASK* t) { Enemy_then(t, approachStep); }

void homeStep(TASK* t) {
  TK341_WORK* w = work(t);
  const bool clamped = clampX(t, w->leg);
  // The clamp holds while the distance shrinks or stays equal. When it fails the satellite is
  // drawing away from the goal, and with a vx of 0 it gets no nearer; both cases brake where it
  // is.
  if (t->posLink->vx == 0 || !clamped) Enemy_next(t, Tk341_brake);
  // Distances of 0 to 2 px count as arrived; the speed is then at most 128, half a pixel per
  // frame.
  if (std::abs(w->leg - Screen_x(t)) < 3) Enemy_next(t, Tk341_arrived);
  velocity(t);
  moved(t);
  animate(t);
  tail(t);
}
void Tk341_home(TASK* t) { Enemy_then(t, homeStep); }

void brakeStep(TASK* t) {
  // Read before slow lowers the speed, so the change of state comes one step after the speed has
  // dropped under 4.
  const bool stopped = work(t)->speed < 4;
  slow(t);
  moved(t);
  animate(t);
  if (stopped) Enemy_next(t, Tk341_arrived);
  tail(t);
}
void Tk341_brake(TASK* t) { Enemy_then(t, brakeStep); }

void waitStep(TASK* t) {
  Pos_update(t);
  animate(t);
  if (--work(t)->wait <= 0) Enemy_next(t, Tk341_fire);
  tail(t);
}
// A wait of 0 or less goes straight to the shot. Otherwise a wait of 3 lasts three steps, as
// waitStep fires when the count reaches 0.
void Tk341_arrived(TASK* t) {
  if (work(t)->wait <= 0) return Enemy_enter(t, Tk341_fire);
  Enemy_then(t, waitStep);
}

void fireStep(TASK* t) {
  Pos_update(t);
  animate(t);
  if (t->message[0] == 1) Enemy_next(t, Tk341_leave);
  tail(t);
}
void Tk341_fire(TASK* t) {
  fireBeam(t);
  Enemy_then(t, fireStep);
}

void leaveStep(TASK* t) {
  moved(t);
  animate(t);
  tail(t);
}
// The way out for the three variants. Clamping and braking have worn the speed down, so it comes
// back from base_speed; the heading is random within half the circle, 0 to 127. No state follows,
// and the tail's off-view test ends the task.
void Tk341_leave(TASK* t) {
  TK341_WORK* w = work(t);
  w->heading = Rand_get() & 127;
  w->speed = w->base_speed;
  velocity(t);
  Enemy_then(t, leaveStep);
}

// ---- variant 1 ----

void Tk341b_settle(TASK* t);
void Tk341b_leg(TASK* t);
void Tk341b_stop(TASK* t);

void descendStep(TASK* t) {
  moved(t);
  if (clampY(t, work(t)->goal_y)) Enemy_next(t, Tk341b_settle);
  animate(t);
  tail(t);
}
void Tk341b_descend(TASK* t) { Enemy_then(t, descendStep); }

// The vertical twin of homeStep: within 2 px of goal_y the first leg starts, while a miss goes
// through Tk341b_stop first.
void settleStep(TASK* t) {
  TK341_WORK* w = work(t);
  const bool clamped = clampY(t, w->goal_y);
  if (t->posLink->vy == 0 || !clamped) Enemy_next(t, Tk341b_stop);
  if (std::abs(w->goal_y - Screen_y(t)) < 3) Enemy_next(t, Tk341b_leg);
  velocity(t);
  moved(t);
  animate(t);
  tail(t);
}
void Tk341b_settle(TASK* t) { Enemy_then(t, settleStep); }

// The leg's goal from its length, and the heading to it.
void aim(TASK* t, bool target) {
  TK341_WORK* w = work(t);
  // With a player the leg is measured from the satellite's own x; without one the goal is the
  // fixed screen x 160. Callers must have set leg_goal_y, as the heading needs it.
  w->leg_goal_x = static_cast<int16_t>(target ? Screen_x(t) + w->leg : 160);
  w->heading =
      Atan_get(static_cast<int16_t>(w->leg_goal_x - Screen_x(t)), static_cast<int16_t>(w->leg_goal_y - Screen_y(t)));
}

void patrolFrame(TASK* t) {
  TK341_WORK* w = work(t);
  // Held at -32768, so a long patrol cannot wrap the count back to a positive wait.
  if (w->wait > -32768) --w->wait;
  if (w->wait <= 0) {
    // Time ran out on a long leg. Its length stays non-zero, so Tk341b_stop turns instead of
    // firing, and the next leg becomes the firing one.
    if (!w->zig) return Enemy_next(t, Tk341b_stop);
    if (w->leg != 0) {
      // Time ran out on a zig leg. A length of 0 puts the goal on the satellite's own x, so clampX
      // below sets the speed to 0 and asks for the stop, where wait <= 0 with leg 0 selects the
      // beam.
      w->leg = 0;
      aim(t, true);
    }
  }
  w->heading =
      Atan_get(static_cast<int16_t>(w->leg_goal_x - Screen_x(t)), static_cast<int16_t>(w->leg_goal_y - Screen_y(t)));
  if (clampX(t, w->leg_goal_x)) Enemy_next(t, Tk341b_stop);
  velocity(t);
  const int16_t sx = Screen_x(t);
  // Past the edge and still flying outward, the patrol is given up; a satellite outside but
  // heading inward carries on.
  if ((t->posLink->vx > 0 && sx > View_right()) || (t->posLink->vx < 0 && sx < View_left())) Enemy_next(t, Tk341_leave);
}
void patrolStep(TASK* t) {
  patrolFrame(t);
  moved(t);
  animate(t);
  tail(t);
}

void Tk341b_leg(TASK* t) {
  TK341_WORK* w = work(t);
  w->speed = w->base_speed;
  w->leg_goal_y = w->goal_y;
  const bool wasZig = w->zig == 255;
  // Legs alternate: 255 is a short leg at goal_y, 0 a long one whose goal lies 16 to 47 px above
  // it, so a goal_y of 150 gives 166 to 197.
  w->zig = wasZig ? 0 : 255;
  if (wasZig) {
    w->leg = static_cast<int16_t>(level(t, kTk341LongLegLevel));
    w->leg_goal_y = static_cast<int16_t>(w->leg_goal_y + 16 + (Rand_get() & 31));
  } else {
    w->leg = static_cast<int16_t>(level(t, kTk341ShortLegLevel));
  }
  if (w->wait <= 0) {
    w->zig = 255;
    w->leg_goal_y = w->goal_y;
    w->leg = 0;
  }
  TASK* p = nullptr;
  const bool target = Player_target(t, &p) == 0 && p;
  if (target) {
    if (Screen_x(t) < Screen_x(p)) w->leg = static_cast<int16_t>(-w->leg);
    // The test adds the leg to the player's x. Past an edge the leg becomes a long one pointing
    // back inward, even if it was to be the firing leg, and zig 0 makes the next one a zig leg.
    const int32_t end = Screen_x(p) + w->leg;
    if (end < View_left() || end > View_right()) {
      w->zig = 0;
      const int16_t back = static_cast<int16_t>(level(t, kTk341LongLegLevel));
      w->leg = end < View_left() ? back : static_cast<int16_t>(-back);
    }
  }
  aim(t, target);
  velocity(t);
  Enemy_then(t, patrolStep);
}

void beamStopStep(TASK* t) {
  slow(t);
  moved(t);
  animate(t);
  if (t->message[0] == 1) Enemy_next(t, Tk341b_leg);
  tail(t);
}
void turnStep(TASK* t) {
  TK341_WORK* w = work(t);
  if (w->wait > -32768) --w->wait;
  const bool stopped = w->speed < 4;
  slow(t);
  moved(t);
  animate(t);
  if (stopped) Enemy_next(t, Tk341b_leg);
  tail(t);
}
// Fires or just turns. The wait is reloaded before the beam and beamStopStep leaves it alone, so
// the count to the next shot begins after the beam has ended.
void Tk341b_stop(TASK* t) {
  TK341_WORK* w = work(t);
  if (w->wait <= 0 && w->leg == 0) {
    w->wait = static_cast<int16_t>(level(t, kTk341bWaitLevel));
    fireBeam(t);
    return Enemy_then(t, beamStopStep);
  }
  Enemy_then(t, turnStep);
}

// ---- the death ----

void Tk341_death(TASK* t) {
  TK341_WORK* w = work(t);
  Enemy_se(kSeDeath);
  // A beam still burning is a child of the satellite and has to go with it.
  Task_kill_children(t);
  const uint16_t words[7] = {
      static_cast<uint16_t>(w->item_kind), static_cast<uint16_t>(w->item_param), 0, 0, 0, 0, 0xFFFF};
  TASK* item = Enemy_drop_item(t, words, 0, 0);
  if (item != &DummyTask) item->posLink->vx = 0;
  Spawn_group_leave(t);
  Enemy_priority(t, kBlastPriority);
  // The effect runs on this same task: the satellite itself turns into the blast, which therefore
  // uses the priority set above.
  Enemy_effect("EFECT_BOMB5X7")(t);
}

// ---- the beam ----

void beamStep(TASK* t) {
  TASK* satellite = t->parent;
  Pos_update(t);
  // A non-zero result marks the animation's end. The satellite must be told before the beam goes,
  // or its firing state would wait on.
  if (Enemy_anime_exec(t, kBeamVar)) {
    satellite->message[0] = 1;
    Task_exit_tree(t);
  }
  if (work(t)->beam_on) Enemy_attack(t, &kBeamAttack);
  if (!Task_parent_alive(t)) Task_exit(t);
}

// Variants 1 and 2 share the b tables for hit points and wait; variant 0 has its own. base_speed
// is saved here, before a clamp or brake lowers speed.
void setUp(TASK* t, uint16_t variant) {
  TK341_WORK* w = work(t);
  w->variant = variant;
  t->hitPoints = static_cast<int16_t>(level(t, variant ? kTk341bHitPointsLevel : kTk341HitPointsLevel));
  w->speed = level(t, kTk341SpeedLevel);
  w->wait = static_cast<int16_t>(level(t, variant ? kTk341bWaitLevel : kTk341WaitLevel));
  Enemy_priority(t, kSatellitePriority);
  t->hitDef = &kSatelliteBody;
  Pal_release(t);
  Pal_set(t, 2329, 0);
  Pal_flash(t, 2331);
  Obj_set(t, kSatelliteBank);
  Anime_set(t, 2, 256);
  w->base_speed = w->speed;
  w->heading &= 255;
  velocity(t);
  Enemy_family_set(t, &kSatelliteFamily);
}

}  // namespace

// 64 per pixel lets the speed cover a quarter of the distance per frame: 40 px left gives 2560,
// which is 10 px. An equal speed counts as clamped, so homing survives a frame that gains no whole
// pixel. Distances below 1024 px fit the 16 bits.
bool Tk341_speed_clamp(uint16_t& speed, int16_t goal, int16_t position) {
  const uint16_t limit = static_cast<uint16_t>(std::abs(goal - position) * 64);
  if (speed < limit) return false;
  speed = limit;
  return true;
}

void Tk341a_Task(TASK* t) {
  setUp(t, 0);
  work(t)->offset_x = 0;
  Enemy_enter(t, Tk341_approach);
}

void Tk341z_Task(TASK* t) {
  setUp(t, 2);
  work(t)->offset_x = static_cast<int16_t>((Rand_get() & 2) ? -32 : 32);
  Enemy_enter(t, Tk341_approach);
}

void Tk341b_Task(TASK* t) {
  setUp(t, 1);
  Enemy_enter(t, Tk341b_descend);
}

void Tk341_Laser_Task(TASK* t) {
  Enemy_se(kSeBeam);
  Enemy_priority(t, kBeamPriority);
  Pal_release(t);
  Pal_set(t, 2330, 0);
  Obj_set(t, kBulletBank);
  Anime_set(t, work(t)->laser_kind == 1 ? 92 : 93, 256);
  Obj_at_parent(t, 0, 0);
  work(t)->beam_on = 0;
  t->objectId = t->parent->objectId;
  Enemy_family_set(t, &kBeamFamily);
  Enemy_state_note(t, "Tk341_Laser_Task");
  Enemy_then(t, beamStep);
}

}  // namespace later_enemy
