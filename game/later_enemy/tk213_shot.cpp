// The gunner's homing shots, the descent's gun flash, and the feelers of a gunner flung in the air.
#include <cstdio>
#include <string>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sprite.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/later_enemy/tk213.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Gives the gunner's spawned objects their behaviour. The gunner side makes a child task and
// copies gunKind and shotCounter into its work, and the child's setup reads them when it starts. A
// shot flies straight for a level-set time, then homes until its time runs out and it fades, while
// a hit on the player or being shot down bursts it instead. Both flight states end in one shared
// tail that makes these checks. Feelers take a launch row at random, fly under their own gravity,
// and on landing end or slide on.
constexpr uint8_t kLayerOption0 = 0x08, kKilled = 0x80;

constexpr uint16_t kShotFactors[] = {256, 7, 2560, 0xFFFF};
const HIT_DEF kShotBody{6, 2, kShotFactors, 0, 0, {-8, -8, 16, 16}, nullptr};
const ATTACK_DEF kShotAttack{{-4, -4, 8, 8}, 9, 28, 1, 16, nullptr};
const int16_t kShotBox[4] = {-16, -16, 32, 32};
const int16_t kFeelerBox[4] = {-8, 0, 16, 32};
// Angles run 0-255 for a full turn. The left row is the right row mirrored as 128 - angle, so 16
// becomes 112 and 240 becomes 144. Keep the two in step when changing either.
constexpr uint8_t kRowsLeft[8] = {112, 128, 144, 120, 128, 136, 128, 120};
constexpr uint8_t kRowsRight[8] = {16, 0, 240, 8, 0, 248, 0, 8};
constexpr uint8_t kRowsDescent[8] = {64, 80, 96, 80, 64, 48, 32, 48};

struct FeelerRow {
  int32_t vy, gravity, vx;
};
// Launch values for a feeler facing right; vx is negated for the other side. Positive vy rises and
// the negative gravity pulls it back: in the first row 0xCCCCC loses 0xDA74 a frame and reaches 0
// after 15 frames.
constexpr FeelerRow kFeelerRows[20] = {
    {0xCCCCC, -0xDA74, -0x22222},   {0xCCCCC, -0x147AE, 0x19999},   {0x88888, -0x12345, -0x66666},
    {0x111111, -0x2468A, 0x44444},  {0x199999, -0x369D0, -0x44444}, {0x88888, -0x91A2, 0x11111},
    {0x51EB8, -0x68DB, -0x3D70A},   {0x88888, -0x91A2, 0x22222},    {0x111111, -0x12345, -0x22222},
    {0x133333, -0x1EB85, 0x19999},  {0x111111, -0x2468A, -0x66666}, {0x199999, -0x369D0, 0x44444},
    {0x111111, -0x12345, -0x22222}, {0x66666, -0xA3D7, 0x19999},    {0x44444, -0x91A2, -0x88888},
    {0x44444, -0x91A2, 0x66666},    {0x22222, -0x2468, -0x33333},   {0x44444, -0x48D1, 0x44444},
    {0x66666, -0x6D3A, -0x55555},   {0x88888, -0x91A2, 0x66666},
};

void shotFields(TASK* t, std::string& out) {
  char text[24];
  std::snprintf(text, sizeof text, " ang %u", Task_work<T213_SHOT_WORK>(t)->angle);
  out += text;
}
void feelerFields(TASK* t, std::string& out) {
  char text[24];
  std::snprintf(text, sizeof text, " fi %u", Task_work<T213_FEELER_WORK>(t)->index);
  out += text;
}
const EnemyFamily kShotFamily{true, shotFields};
const EnemyFamily kFeelerFamily{false, feelerFields};

T213_SHOT_WORK* shot(TASK* t) { return Task_work<T213_SHOT_WORK>(t); }
T213_FEELER_WORK* feeler(TASK* t) { return Task_work<T213_FEELER_WORK>(t); }

// Only the high halfword of speed counts. Adding 64, a quarter turn, reads the cosine from the
// sine table, and the uint8_t cast wraps it: angle 240 reads entry 48. Call this after changing
// speed or angle, since neither moves the shot by itself.
void velocity(TASK* t) {
  const T213_SHOT_WORK* w = shot(t);
  const int32_t s = w->speed >> 16;
  t->posLink->vx = Sine_Table[static_cast<uint8_t>(w->angle + 64)] * s;
  t->posLink->vy = Sine_Table[w->angle] * s;
}

void T213_vanish(TASK* t);
void T213_burst(TASK* t);
void T213_homing(TASK* t);

// Ends each frame of both flight states. Without a player to aim at the shot fades; striking one
// or being killed asks for the burst, after any request to fade. hitStrength is cleared once
// Hit_regist has run, so one frame's hit doesn't carry into the next.
void shotTail(TASK* t) {
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) Enemy_next(t, T213_vanish);
  if (Enemy_attack(t, &kShotAttack)) Enemy_next(t, T213_burst);
  Hit_regist(t);
  t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) Enemy_next(t, T213_burst);
  if (Screen_out(t, kShotBox)) Task_exit_tree(t);
}

void straightStep(TASK* t) {
  // The script leaves it hidden: it shows from its first frame in flight.
  Disp_on(t);
  Obj_move(t);
  Tk213_anime(t);
  // The countdown is lowered before the test, so a level value of 10 gives ten frames of straight
  // flight, and 0 or 1 gives one.
  if (--shot(t)->countdown <= 0) Enemy_next(t, T213_homing);
  shotTail(t);
}
void T213_straight(TASK* t) { Enemy_then(t, straightStep); }

void homingTurn(TASK* t) {
  T213_SHOT_WORK* w = shot(t);
  TASK* p = nullptr;
  Player_target(t, &p);
  // The aim point is the player's position with 20 added in y, not the origin itself.
  const uint8_t aim = Atan_get(static_cast<int16_t>(Int16of(p->posLink->absX) - Int16of(t->posLink->absX)),
                               static_cast<int16_t>(Int16of(p->posLink->absY) + 20 - Int16of(t->posLink->absY)));
  w->angle = T213_turn(w->angle, aim);
  velocity(t);
}

void homingStep(TASK* t) {
  T213_SHOT_WORK* w = shot(t);
  Obj_move(t);
  Tk213_anime(t);
  if (--w->countdown <= 0) Enemy_next(t, T213_vanish);
  // Reloading with 3 turns the shot every third frame; 1 or less turns it every frame. The move
  // has already been made, so a new angle shows from the next frame.
  if (--w->turnCountdown <= 0) {
    w->turnCountdown = static_cast<int8_t>(Level_value(t, kT213TurnLevel));
    homingTurn(t);
  }
  shotTail(t);
}
void T213_homing(TASK* t) {
  T213_SHOT_WORK* w = shot(t);
  // This changes the stored speed but not vx and vy: the shot keeps its straight-flight velocity
  // until the first homing turn calls velocity().
  w->speed = static_cast<int32_t>(Level_value(t, kT213HomingSpeedLevel)) << 16;
  w->countdown = static_cast<int16_t>(Level_value(t, kT213HomingTimeLevel));
  Enemy_then(t, homingStep);
}

void vanishStep(TASK* t) {
  Obj_move(t);
  if (Tk213_anime(t)) Task_exit_tree(t);
  if (Screen_out(t, kShotBox)) Task_exit_tree(t);
}
// The fading shot drifts on with its last velocity, but has no damage box and no longer runs
// shotTail, so it can neither hurt the player nor be shot down.
void T213_vanish(TASK* t) {
  t->hitDef = nullptr;
  Anime_set(t, 11, 256);
  Enemy_then(t, vanishStep);
}

void stayStep(TASK* t) {
  Pos_update(t);
  if (Tk213_anime(t)) Task_exit_tree(t);
  if (Screen_out(t, kShotBox)) Task_exit_tree(t);
}
// Unlike the fade, this doesn't call Obj_move, so the flight velocity isn't applied. The flight
// palette is released before the burst's is set, because the setup took one for the shot.
void T213_burst(TASK* t) {
  Obj_set(t, 23);
  Pal_release(t);
  Pal_set(t, shot(t)->gunKind ? 394 : 194, 0);
  t->hitDef = nullptr;
  Anime_set(t, 8, 256);
  Enemy_then(t, stayStep);
}

// Expects shotCounter and gunKind to be filled in already. Angle and speed must be set before
// velocity() runs. The counter picks the angle modulo 8: counter 10 reads entry 2, which is 240
// facing right.
void shotSetup(TASK* t, const uint8_t* rows) {
  T213_SHOT_WORK* w = shot(t);
  Obj_set(t, 22);
  w->angle = rows[w->shotCounter & 7];
  t->hitPoints = static_cast<int16_t>(Level_value(t, kT213ShotHitPointsLevel));
  w->speed = static_cast<int32_t>(Level_value(t, kT213ShotSpeedLevel)) << 16;
  t->hitDef = &kShotBody;
  Enemy_priority(t, 0xE0EF);
  t->drawFlags |= kLayerOption0;
  Pal_set(t, w->gunKind ? 393 : 193, 0);
  Anime_set(t, 9, 256);
  Hit_no_score(t);
  Disp_off(t);
  w->countdown = static_cast<int16_t>(Level_value(t, kT213StraightLevel));
  velocity(t);
  Enemy_family_set(t, &kShotFamily);
  Enemy_enter(t, T213_straight);
}

template <TaskFn fn>
TASK* child(TASK* t, const char* name, int16_t dx, int16_t dy) {
  TASK* c = Task_make(t, fn, 32, name);
  if (c != &DummyTask) Obj_set_child(t, c, dx, dy);
  return c;
}

// DummyTask stands for no child made, so its work must not be written. The values are copied, so
// later changes in the gunner don't reach a shot in flight. The caller's work must be a
// TK213_WORK.
void shotFrom(TASK* t, TASK* s) {
  if (s == &DummyTask) return;
  const TK213_WORK* g = Task_work<TK213_WORK>(t);
  shot(s)->gunKind = g->gunKind;
  shot(s)->shotCounter = g->shotCounter;
}

// ---- the feelers ----

void slideStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 3);
  t->groundSpeed = p.vx;
  Obj_move_ground(t);
  if (!Task_on_ground(t)) t->groundSpeed = 0;
  if (Tk213_anime(t)) Task_exit_tree(t);
  if (Screen_out(t, kFeelerBox)) Task_exit_tree(t);
}
void T213_feeler_slide(TASK* t) {
  Anime_set(t, 27, 256);
  Enemy_then(t, slideStep);
}

void feelerFlightStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Add32(p.vy, feeler(t)->gravity);
  Tk213_anime(t);
  if (Task_on_ground(t)) {
    // Even a surviving feeler ends on landing while gore is hidden.
    if (feeler(t)->survives == 0 || Gore_hidden()) Task_exit_tree(t);
    Enemy_next(t, T213_feeler_slide);
  }
  if (Screen_out(t, kFeelerBox)) Task_exit_tree(t);
}
void T213_feeler_flight(TASK* t) { Enemy_then(t, feelerFlightStep); }

}  // namespace

// The signed byte difference picks the shorter way round: from 250 to 10 it is 16, so the angle
// goes to 254 and then wraps to 2. An exactly opposite aim gives -128 and turns down. The step is
// a fixed 4, so 10 towards 12 gives 14.
uint8_t T213_turn(uint8_t angle, uint8_t aim) {
  if (aim == angle) return angle;
  const int8_t d = static_cast<int8_t>(aim - angle);
  return static_cast<uint8_t>(d > 0 ? angle + 4 : angle - 4);
}

// Reads the same rows as the shot setup. With descent set, facingRight is ignored.
uint8_t T213_angle(uint8_t counter, bool facingRight, bool descent) {
  const uint8_t* rows = descent ? kRowsDescent : facingRight ? kRowsRight : kRowsLeft;
  return rows[counter & 7];
}

void T213_Gun_Task(TASK* task) { shotSetup(task, Enemy_faces_right(task) ? kRowsRight : kRowsLeft); }
void T213_Fallgun_Task(TASK* task) { shotSetup(task, kRowsDescent); }

void T213_Gun_Eff_Task(TASK* task) {
  // Its own animation is the gunner's: without the bank bound it would end
  // unseen in its first frame.
  Obj_set(task, kGunnerBank);
  Enemy_priority(task, 0xE0ED);
  Pal_set(task, 192, 0);
  Anime_set(task, 13, 256);
  Task_enter(task, stayStep);
}

void T213_Feelers_Task(TASK* task) {
  T213_FEELER_WORK* w = feeler(task);
  TASK_POS& p = *task->posLink;
  // The largest result is 4 * 3 + 7 = 19, the last of the 20 rows. The four groups overlap: draw 0
  // with index 4 and draw 1 with index 0 both use row 4.
  const FeelerRow& row = kFeelerRows[4 * (Rand_get() & 3) + (w->index & 7)];
  p.vy = row.vy;
  w->gravity = row.gravity;
  p.vx = Enemy_faces_right(task) ? row.vx : -row.vx;
  Enemy_priority(task, 0x1001);
  task->drawFlags |= kLayerOption0;
  Obj_set(task, kGunnerBank);
  Pal_set(task, 195, 0);
  Anime_set(task, 26, (Rand_get() & 1) ? 128 : 256);
  Enemy_family_set(task, &kFeelerFamily);
  Enemy_enter(task, T213_feeler_flight);
}

void Tk213_ground_shot(TASK* task) { shotFrom(task, child<T213_Gun_Task>(task, "T213_Gun_Task", -44, 17)); }

void Tk213_descent_shot(TASK* task) {
  child<T213_Gun_Eff_Task>(task, "T213_Gun_Eff_Task", 0, 0);
  shotFrom(task, child<T213_Fallgun_Task>(task, "T213_Fallgun_Task", -3, 16));
}

// The index counts down to 0 and odd ones survive: with n = 4 the indexes are 3, 2, 1, 0, and 3
// and 1 may slide on. It reads nothing from the caller's work, so a task other than the gunner can
// run it.
void Tk213_feelers(TASK* task) {
  const uint16_t n = static_cast<uint16_t>(Rand_range(6) + 1);
  for (uint16_t k = 1; k <= n; ++k) {
    TASK* f = child<T213_Feelers_Task>(task, "T213_Feelers_Task", 0, 0);
    if (f == &DummyTask) continue;
    feeler(f)->index = static_cast<uint8_t>(n - k);
    feeler(f)->survives = (n - k) & 1;
  }
}

}  // namespace later_enemy
