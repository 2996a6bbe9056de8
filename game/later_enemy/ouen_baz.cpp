// The allied bazooka soldier: his jump into view, volleys at the view's top centre, fall and death.
#include "game/later_enemy/ouen_baz.h"

#include <cstdio>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/bazooka.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs the soldier as a chain of states, where a set-up function prepares speeds and animation and
// stores the step that runs each frame. The usual path is jump, landing, idle, aim, raise, volley,
// shots, lower, recover and back to idle, and losing the ground on the way leads through the fall
// to landing again. The living states' steps end in tail, which counts down the one cooldown they
// share and can replace whatever state was just chosen with death or exit.
constexpr uint8_t kMirrored = 0x01;
constexpr uint8_t kKilled = 0x80;
constexpr uint16_t kPriority = 0x882F;
// In 16.16 the jump starts at about 8.53 px a frame and loses about 0.38 each frame. Gravity is
// added before the move, so the speed stays positive for 22 frames and sums to about 92 px, taking
// him from 32 px below the view to roughly 60 px inside it.
constexpr int32_t kJumpRise = 0x88888;
constexpr int32_t kJumpGravity = -0x6117;
constexpr int16_t kBelowView = 32;
constexpr uint8_t kAirborneAfter = 6;

// The players' side: only the enemies' attacks reach him.
const HIT_DEF kBody{6, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
constexpr int16_t kOutBox[4] = {-32, -64, 64, 128};

const AnimBinding kAnim{{{0, offsetof(OUENBAZ_WORK, elevation)}}, 1, -1};

// A change of state runs the new state's set-up at once, which stores its
// frame for the next frame (Enemy_enter); a later change in the same frame
// overrides an earlier one.

void fields(TASK* t, std::string& out) {
  const OUENBAZ_WORK* w = Task_work<OUENBAZ_WORK>(t);
  char text[32];
  std::snprintf(text, sizeof text, " el %u ai %u", w->elevation, w->aim);
  out += text;
}
const EnemyFamily kFamily{true, fields};

OUENBAZ_WORK* work(TASK* t) { return Task_work<OUENBAZ_WORK>(t); }
bool right(const TASK* t) { return t->drawFlags & kMirrored; }
void clearSpeeds(TASK* t) { t->posLink->vx = t->posLink->vy = 0; }
uint8_t anim(TASK* t) { return Enemy_anime_exec(t, kAnim); }
void play(TASK* t, uint32_t n) { Anime_set(t, n, 256); }

void fallCheck(TASK* t) {
  Obj_map_check(t);
  if (Task_on_ground(t)) return;
  TASK_POS& p = *t->posLink;
  // Upward speed of a pixel or more is turned into one pixel downward, so a soldier who loses the
  // ground starts to drop instead of rising.
  if (p.vy >= Px(1)) p.vy = -Px(1);
  Obj_move_gravity(t);
  if (Task_on_ground(t)) clearSpeeds(t);
}

bool airborne(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  if (Task_on_ground(t)) {
    w->air = 0;
    return false;
  }
  // Counts calls in a row without ground: the first five still answer false and the sixth answers
  // true, so a brief loss of contact does not break off an action.
  ++w->air;
  return w->air >= kAirborneAfter;
}

bool readyToFire(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  const int16_t sx = Screen_x(t);
  TASK* p = nullptr;
  // The player found here is discarded; only the result code matters, since the aim goes to the
  // view's top and not to a player.
  if (sx < View_left() + 16 || sx > View_right() - 16 || Player_target(t, &p) != 0 || w->cooldown > 0) return false;
  w->cooldown = 0;
  return true;
}

// At the view's top centre, where the boss stands.
uint8_t aimAtTheTop(TASK* t) {
  const OUENBAZ_WORK* w = work(t);
  const int16_t dx = static_cast<int16_t>(View_right() / 2 - Screen_x(t));
  const int16_t dy = static_cast<int16_t>(View_top() - Screen_y(t));
  return Bazooka_aim_index(Atan_get(dx, dy), w->aimBias, w->aimMask);
}

void exitStep(TASK* t) { Task_exit(t); }

void OuenBaz_death(TASK* t);

void tail(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  if (w->cooldown > 0) --w->cooldown;
  // The kill bit is tested after the hit registration and before hitStrength is cleared, because
  // OuenBaz_death still reads the strength of the killing hit.
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) return Enemy_enter(t, OuenBaz_death);
  t->hitStrength = 0;
  if (Screen_out_dir(t, kOutBox)) t->step = exitStep;
}

void commonSetup(TASK* t) {
  Obj_stop(t);
  Pal_set(t, kBazookaPalette, 0);
  Enemy_priority(t, kPriority);
  t->hitDef = &kBody;
  t->hitPoints = 1;
  // The cooldown already runs during the jump and the landing, so part or all of the first wait
  // may be over when he reaches idle.
  work(t)->cooldown = static_cast<int16_t>(Level_value(t, kBazookaCooldownLevel));
  soldier::Water_wade_2(t);
}

void OuenBaz_landing(TASK* t);
void OuenBaz_idle(TASK* t);
void OuenBaz_aim(TASK* t);
void OuenBaz_raise(TASK* t);
void OuenBaz_volley(TASK* t);
void OuenBaz_shot(TASK* t);
void OuenBaz_lower(TASK* t);
void OuenBaz_recover(TASK* t);
void OuenBaz_fall(TASK* t);

void jumpInStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, work(t)->gravity);
  Obj_move(t);
  if (Task_on_ground(t)) Enemy_enter(t, OuenBaz_landing);
  anim(t);
  tail(t);
}
void OuenBaz_jump_in(TASK* t) { t->step = jumpInStep; }

void landingStep(TASK* t) {
  fallCheck(t);
  if (anim(t)) Enemy_enter(t, OuenBaz_idle);
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_landing(TASK* t) {
  clearSpeeds(t);
  play(t, 26);
  t->step = landingStep;
}

void idleStep(TASK* t) {
  fallCheck(t);
  anim(t);
  if (readyToFire(t)) Enemy_enter(t, OuenBaz_aim);
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_idle(TASK* t) {
  clearSpeeds(t);
  play(t, 2);
  t->step = idleStep;
}

void aimStep(TASK* t) {
  fallCheck(t);
  if (anim(t)) Enemy_enter(t, OuenBaz_raise);
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_aim(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  t->posLink->vx = 0;
  // The aim is taken once per volley. aim keeps the index for the shots, while elevationGoal is
  // converted by OuenBaz_raise.
  w->aim = w->elevationGoal = aimAtTheTop(t);
  play(t, 35);
  t->step = aimStep;
}

void raiseStep(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  fallCheck(t);
  anim(t);
  // On a match the volley's set-up runs inside this call and takes one off elevation, and the
  // increment below puts it back, so the barrel rests at the goal. Changing either side alone
  // would leave it one half step off.
  if (w->elevation == (w->elevationGoal & 0x1F)) Enemy_enter(t, OuenBaz_volley);
  ++w->elevation;
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_raise(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  clearSpeeds(t);
  play(t, 41);
  // Mirrors the index so both facings share one scale: aim 2 facing right and aim 6 facing left
  // both end at 4 half steps. A negative result wraps, so aim 10 facing left gives 254, doubles to
  // 252, and the 0x1F mask in raiseStep reads it as 28.
  if (!right(t)) w->elevationGoal = static_cast<uint8_t>(8 - w->elevationGoal);
  w->elevationGoal = static_cast<uint8_t>(w->elevationGoal * 2);
  w->elevation = 0;
  t->step = raiseStep;
}

void OuenBaz_volley(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  clearSpeeds(t);
  --w->elevation;
  // Must be at least 1, because firingStep decrements before it tests and 0 would wrap to 255.
  // With 3, the first shot leaves at once, two more follow, and the third expiry lowers the
  // weapon.
  w->shotsLeft = static_cast<uint8_t>(Level_value(t, kBazookaShotsLevel));
  Enemy_enter(t, OuenBaz_shot);
}

void firingStep(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  fallCheck(t);
  anim(t);
  if (w->cooldown <= 0) {
    if (--w->shotsLeft == 0)
      Enemy_enter(t, OuenBaz_lower);
    else
      Enemy_enter(t, OuenBaz_shot);
  }
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_shot(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  play(t, Bazooka_fire_anim(w->aim, right(t)));
  Bazooka_fire(t, w->aim, right(t), BazookaSide::kAlly);
  // tail takes one off in this same frame, so an interval of 20 puts the shots exactly 20 frames
  // apart.
  w->cooldown = static_cast<int16_t>(Level_value(t, kBazookaIntervalLevel));
  t->step = firingStep;
}

void lowerStep(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  fallCheck(t);
  anim(t);
  if (w->elevation == 0) Enemy_enter(t, OuenBaz_recover);
  // Lowering moves on even frames only, half the speed of the raise: 8 half steps take about 16
  // frames instead of 8.
  if ((Frame_counter & 1) == 0) --w->elevation;
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_lower(TASK* t) {
  clearSpeeds(t);
  play(t, 41);
  // The helper receives the elevation's address and may adjust it; a true answer turns him to face
  // the other way before the weapon comes down.
  if (Bazooka_lower_from(&work(t)->elevation, false)) t->drawFlags ^= kMirrored;
  t->step = lowerStep;
}

void recoverStep(TASK* t) {
  fallCheck(t);
  if (anim(t)) Enemy_enter(t, OuenBaz_idle);
  if (airborne(t)) Enemy_enter(t, OuenBaz_fall);
  tail(t);
}
void OuenBaz_recover(TASK* t) {
  clearSpeeds(t);
  // Replaces the short interval between shots with the long wait between volleys, which
  // readyToFire checks once he is idle.
  work(t)->cooldown = static_cast<int16_t>(Level_value(t, kBazookaCooldownLevel));
  play(t, 38);
  t->step = recoverStep;
}

void fallStep(TASK* t) {
  Obj_move_gravity(t);
  anim(t);
  // The air count is not reset on entering the fall. It is already at six or more, so airborne
  // holds from the first frame; starting from zero would send him to landing in mid-air.
  if (!airborne(t)) Enemy_enter(t, OuenBaz_landing);
  tail(t);
}
// A fall abandons the volley. Landing leads back to idle, where a new aim is taken and the shots
// are counted afresh.
void OuenBaz_fall(TASK* t) {
  t->hitDef = &kBody;
  t->posLink->vx >>= 1;
  play(t, 25);
  t->step = fallStep;
}

// From here on he dies as a common soldier of the hit's kind.
void dieAsASoldier(TASK* t) {
  soldier::Hei_death_force(t);
  // Hei_death_force has to have stored another step by now, since calling this one again would
  // recurse without end.
  t->step(t);
}
void OuenBaz_death(TASK* t) {
  Bazooka_drop(t, 0, 24, t->hitDirection, BazookaSide::kAlly);
  if (t->hitStrength == 0) Task_exit(t);
  Enemy_family_set(t, nullptr);
  t->step = dieAsASoldier;
}

}  // namespace

void OuenBaz_Up_Task(TASK* t) {
  OUENBAZ_WORK* w = work(t);
  Obj_set(t, kBazookaBank);
  Pal_set(t, kBazookaPalette, 0);
  if (w->facing)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  w->aimBias = kAim16.bias;
  w->aimMask = kAim16.mask;
  commonSetup(t);
  clearSpeeds(t);
  Obj_move(t);
  TASK_POS& p = *t->posLink;
  // Height and jump speed are set after the Obj_move above, so that call cannot shift the starting
  // point.
  p.y = Px(Camera_iy() - kBelowView);
  p.vy = kJumpRise;
  p.vx = 0;
  w->gravity = kJumpGravity;
  play(t, 24);
  Pos_update(t);
  Enemy_family_set(t, &kFamily);
  Enemy_enter(t, OuenBaz_jump_in);
}

}  // namespace later_enemy
