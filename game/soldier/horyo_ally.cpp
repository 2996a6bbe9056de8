// The ally: a rescued prisoner that stays with its rescuer, and its homing
// energy wave.
#include <cstdlib>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/soldier/horyo.h"
#include "game/soldier/tk01_work.h"
#include "game/world/effects.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace soldier {

// Side mask 6 throughout: the ally's attacks never reach the players.
const ATTACK_DEF Horyo_Wide_Sense{{-512, -256, 1024, 512}, 12, 0, 6, 0, nullptr};
// The two senses are asked from the stand state to choose an action, while Horyo_Strike and
// Horyo_Point_Blank are used by the animation calls at the moment of the blow. Negative x lies
// ahead of a body facing -x. This box spans the same width as the strike's but sits 32 units
// lower.
const ATTACK_DEF Horyo_Close_Sense{{-24, -16, 16, 32}, 3, 0, 6, 0, nullptr};
const ATTACK_DEF Horyo_Strike{{-24, 16, 16, 32}, 3, 28, 6, 48, nullptr};
const ATTACK_DEF Horyo_Point_Blank{{-56, 0, 60, 30}, 12, 28, 6, 10, nullptr};
const ATTACK_DEF Hadou_Attack{{-4, -4, 8, 8}, 12, 28, 6, 10, nullptr};

namespace {

constexpr int16_t kAllyOutBox[4] = {-40, -160, 80, 224};
constexpr int16_t kWaveOutBox[4] = {-64, -64, 128, 128};
constexpr uint16_t kWaveBank = 22, kWavePalette = 1018;
constexpr int16_t kWavePriority = static_cast<int16_t>(0xe0ef);
constexpr int16_t kBlastPriority = 0x1001;
constexpr uint8_t kLayerBit = 0x08;
constexpr uint8_t kSoldierKey = 6;
// The gap between the two distances keeps the ally from switching to and fro: at 30 units it
// neither sets off nor, once walking, stops.
constexpr int16_t kFollowFrom = 41, kFollowTo = 24;
// In 16.16 these are -1.6 for a jump and -0.3125 for a fall.
constexpr int32_t kJumpGravity = -0x19999, kFallGravity = -0x5000;
// A wave steers for 15 steps by at most 8 of the 256 angle units, 120 in all, so it cannot turn
// fully round.
constexpr int16_t kWaveHoming = 15;
constexpr uint16_t kWaveTurn = 8;

HORYO_WORK* work(TASK* t) { return Horyo_work(t); }
HADOU_WORK* wave(TASK* t) { return Task_work<HADOU_WORK>(t); }
TASK* playerOf(TASK* t) { return Task_from(work(t)->player); }
int16_t intX(const TASK* t) { return Int16of(t->posLink->absX); }
int16_t intY(const TASK* t) { return Int16of(t->posLink->absY); }

bool nearEdge(const TASK* t) {
  const int16_t sx = Tk01_screen_x(t);
  return sx > View_right() - 32 || sx < View_left() + 64;
}

// A missing target counts as not behind, so callers go on without turning.
bool behind(TASK* t, const TASK* other) { return other && Obj_in_front(t, other) == 255; }

void stand(TASK* t);
void follow(TASK* t);
void walkBack(TASK* t);
void turn(TASK* t);
void fire(TASK* t);
void strike(TASK* t);
void jump(TASK* t);
void fallStart(TASK* t);

void commonEnd(TASK* t) {
  HORYO_WORK* w = work(t);
  TASK* p = playerOf(t);
  uint8_t index = 0;
  // Once set, leave stays set until allySetup, even if the player comes back.
  if (!p || (p->drawFlags2 & kKilled) || !Player_index_of(p, &index)) w->leave = 255;
  // Waits for the ground, so a jump is finished before the salute. As this runs last, it overrides
  // the state chosen by the step.
  if (Task_on_ground(t) && w->leave) t->step = Horyo_leave;
  if (Screen_out(t, kAllyOutBox) == 255) Task_exit(t);
}

// What the stand state looks for; the last that holds decides.
void senses(TASK* t) {
  HORYO_WORK* w = work(t);
  if (Play_time_stopped()) return;
  if (TASK* p = playerOf(t); p && std::abs(intX(p) - intX(t)) >= kFollowFrom) t->step = follow;
  if (Hit_attack(t, &Horyo_Wide_Sense) && Hit_victim_max_hp) {
    // The victim is read right after its own test, before the next Hit_attack can replace it. A
    // close soldier found below then takes over both the target and the state.
    w->target = Task_ref(Hit_victim_max_hp);
    t->step = fire;
  }
  if (Hit_attack(t, &Horyo_Close_Sense) == kSoldierKey && Hit_victim_top_key) {
    w->target = Task_ref(Hit_victim_top_key);
    t->step = strike;
  }
  if (nearEdge(t)) t->step = walkBack;
}

void edgeTurn(TASK* t) {
  const int16_t sx = Tk01_screen_x(t);
  if (sx <= View_right() - 32 && sx >= View_left()) return;
  // Uses the same middle, 160, as walkBack, so the facing already agrees there and no turning
  // animation is played.
  if (sx < 160)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  t->step = walkBack;
}

// A wall or the ground's end ahead stops the ally only where its player
// stands higher or lower (it then jumps).
bool blocked(TASK* t) {
  const bool stop = (t->drawFlags2 & kWallHit) || !Map_can_walk(t, Int16of(t->groundSpeed));
  const TASK* p = playerOf(t);
  // Differences of a single whole unit in height count. Without a player the result is false.
  return stop && p && intY(p) != intY(t);
}

void standStep(TASK* t) {
  Obj_move(t);
  Anime_exec(t);
  senses(t);
  // Placed after senses so that losing the ground wins over any action just chosen.
  if (!Task_on_ground(t)) t->step = fallStart;
  commonEnd(t);
}
void stand(TASK* t) {
  Obj_stop(t);
  Horyo_enter(t, 36, standStep);
}

void followStep(TASK* t) {
  Obj_move_ground(t);
  Anime_exec(t);
  const TASK* p = playerOf(t);
  if (p && std::abs(intX(p) - intX(t)) <= kFollowTo) t->step = stand;
  if (blocked(t)) t->step = jump;
  // Walking off an edge starts a full jump here, whereas the standing states fall.
  if (!Task_on_ground(t)) t->step = jump;
  commonEnd(t);
}
void follow(TASK* t) {
  // The turn ends in stand, whose senses choose following again if the player is still far off.
  if (behind(t, playerOf(t))) return turn(t);
  t->groundSpeed = Tk01_ahead(t, Px(4));
  Horyo_enter(t, 17, followStep);
}

void walkBackStep(TASK* t) {
  HORYO_WORK* w = work(t);
  Obj_move_ground(t);
  Anime_exec(t);
  --w->walkBack;
  // From 20 the counter falls below 2 after 19 steps, the shortest walk back; near the edge the
  // ally keeps going beyond that.
  if (!nearEdge(t) && w->walkBack < 2) t->step = stand;
  if (blocked(t)) t->step = jump;
  if (!Task_on_ground(t)) t->step = jump;
  commonEnd(t);
}
void walkBack(TASK* t) {
  const bool towardsPlus = Tk01_screen_x(t) < 160;
  if (towardsPlus != static_cast<bool>(t->drawFlags & kMirrored)) return turn(t);
  work(t)->walkBack = 20;
  t->groundSpeed = Tk01_ahead(t, Px(4));
  Horyo_enter(t, 17, walkBackStep);
}

void turnStep(TASK* t) {
  Obj_move(t);
  if (Anime_exec(t)) t->step = stand;
  commonEnd(t);
}
void turn(TASK* t) {
  Obj_stop(t);
  Horyo_enter(t, 19, turnStep);
}

void fireStep(TASK* t) {
  Obj_move(t);
  if (Anime_exec(t)) {
    t->step = stand;
    // Looking again at once lets the next throw follow without a standing frame between. edgeTurn
    // comes after and can still send the ally back.
    senses(t);
  }
  edgeTurn(t);
  if (!Task_on_ground(t)) t->step = fallStart;
  commonEnd(t);
}
// This only plays the animation; animThrow, called from a script, makes the wave or the blast.
void fire(TASK* t) {
  Obj_stop(t);
  if (behind(t, Task_from(work(t)->target))) return turn(t);
  Horyo_enter(t, 37, fireStep);
}

void strikeStep(TASK* t) {
  Obj_move(t);
  if (Anime_exec(t)) t->step = stand;
  edgeTurn(t);
  if (!Task_on_ground(t)) t->step = fallStart;
  commonEnd(t);
}
void strike(TASK* t) {
  Obj_stop(t);
  if (behind(t, Task_from(work(t)->target))) return turn(t);
  Se_req(53, 0);
  Horyo_enter(t, 39, strikeStep);
}

// Walls and ceilings do not change the airborne speeds.
void airStep(TASK* t) {
  HORYO_WORK* w = work(t);
  TASK_POS* p = t->posLink;
  // The speeds are kept aside and put back after the move because Obj_move may change them on
  // contact.
  p->vy = Add32(p->vy, w->gravity);
  w->savedVy = p->vy;
  Obj_move(t);
  p->vx = w->savedVx;
  p->vy = w->savedVy;
  // Requires downward speed, so the ally is not taken as landed while it is still leaving the
  // ground.
  if (p->vy < 0 && Task_on_ground(t)) t->step = stand;
  Anime_exec(t);
  commonEnd(t);
}
void airborne(TASK* t) {
  // The sideways speed must be set before this call, as airStep restores this copy after each
  // move.
  work(t)->savedVx = t->posLink->vx;
  Horyo_enter(t, 7, airStep);
}
void jump(TASK* t) {
  TASK_POS* p = t->posLink;
  // At 16 less 1.6 before each move, the rise lasts about ten steps and reaches some 72 units,
  // with 4 sideways each step.
  p->vy = Px(16);
  work(t)->gravity = kJumpGravity;
  p->vx = Tk01_ahead(t, Px(4));
  airborne(t);
}
void fallStart(TASK* t) {
  work(t)->gravity = kFallGravity;
  airborne(t);
}

// Runs on the prisoner's own task and work area, so the player reference has to be stored first,
// as Horyo_ally_start does.
void allySetup(TASK* t) {
  HORYO_WORK* w = work(t);
  Obj_set(t, kHoryoBank);
  if (TASK* p = playerOf(t)) t->attackFlags = p->attackFlags;
  w->target = kNoTask;
  w->leave = 0;
  stand(t);
}

// ---- the wave ----
void waveVelocity(TASK* t) {
  HADOU_WORK* w = wave(t);
  Polar_vel(Px(16), static_cast<uint8_t>(w->heading), &t->posLink->vx, &t->posLink->vy);
  // Eight angle units share a picture: heading 128 gives direction 16.
  w->direction = static_cast<uint8_t>(w->heading / 8);
}

void waveStep(TASK* t) {
  HADOU_WORK* w = wave(t);
  if (w->homing > 0 && w->target != kNoTask) {
    TASK* target = Task_from(w->target);
    if (Task_alive(target)) {
      const uint8_t angle =
          Atan_get(static_cast<int16_t>(intX(target) - intX(t)), static_cast<int16_t>(intY(target) + 20 - intY(t)));
      // The signed byte picks the shorter way round. For heading 250 and angle 10 the difference
      // is 240, read as -16, so the heading grows by 8 to 258, which wraps to 2.
      const int8_t diff = static_cast<int8_t>(static_cast<uint8_t>(w->heading) - angle);
      if (diff != 0) {
        // The heading stays one turn, so its frame stays 0-31.
        w->heading = static_cast<uint8_t>(diff < 0 ? w->heading + kWaveTurn : w->heading - kWaveTurn);
        waveVelocity(t);
      }
    } else {
      // With the target gone the wave keeps its last heading and flies straight on.
      w->target = kNoTask;
    }
    --w->homing;
  }
  Pos_move(t);
  // Written just before the script runs because the variables are shared between tasks.
  Game_Work.animeVars[3] = w->direction;
  Anime_exec(t);
  if (Hit_attack(t, &Hadou_Attack)) t->step = EX97_BLAST_Mode;
  if (Screen_out(t, kWaveOutBox) == 255) Task_exit(t);
}

void animStrike(TASK* t, AnimOperands&) { Hit_attack(t, &Horyo_Strike); }

void animThrow(TASK* t, AnimOperands&) {
  // Something right in front is hit directly, and a blast is made in place of a wave.
  const bool pointBlank = Hit_attack(t, &Horyo_Point_Blank) != 0;
  TASK* made = pointBlank ? Task_make(t, EX97_BLAST_Mode, 48, "EX97_BLAST_Mode")
                          : Task_make(t, EX97_HADOU_Task, 32, "EX97_HADOU_Task");
  if (made == &DummyTask) return;
  Obj_set_child(t, made, -56, 20);
  if (pointBlank) return;
  made->attackFlags = t->attackFlags;
  HADOU_WORK* w = wave(made);
  w->target = work(t)->target;
  // Direction 0 is +x and 16 is half a turn, -x. EX97_HADOU_Task derives the heading from it, so
  // it must be set before that task first runs.
  w->direction = t->drawFlags & kMirrored ? 0 : 16;
}

}  // namespace

void Horyo_ally_start(TASK* task, TASK* player) {
  work(task)->player = Task_ref(player);
  task->step = allySetup;
}

void EX97_HADOU_Task(TASK* task) {
  HADOU_WORK* w = wave(task);
  Obj_set(task, kWaveBank);
  Pos_update(task);
  w->heading = static_cast<uint16_t>(w->direction * 8);
  waveVelocity(task);
  w->homing = kWaveHoming;
  Horyo_priority(task, kWavePriority);
  // The picture's direction comes from variable 3, so mirroring must not be applied on top.
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  task->drawFlags |= kLayerBit;
  Pal_set(task, kWavePalette, 0);
  Anime_set(task, 69, 256);
  task->step = waveStep;
  waveStep(task);
}

// Serves both as a task's entry and as the step a wave changes to on a hit. The effect is made as
// a separate task, so it outlives this one.
void EX97_BLAST_Mode(TASK* task) {
  Horyo_priority(task, kBlastPriority);
  Pal_release(task);
  const Effect_Name_Row* row = Effect_by_name("EFECT_BOMB3X4");
  TASK* e = Task_make(task, row ? row->function : nullptr, 48, "EFECT_BOMB3X4");
  Obj_set_child(task, e, 0, 0);
  Task_exit(task);
}

void Horyo_ally_calls_register() {
  Anim_call_register(46, kOwnerSoldiers, "Horyo_strike", 0, animStrike);
  Anim_call_register(47, kOwnerSoldiers, "Horyo_throw", 0, animThrow);
}

}  // namespace soldier
