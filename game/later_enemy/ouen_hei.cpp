// The support soldiers: their kinds, start, hop, walk, aim, fire, stand, fall, tail and deaths.
#include "game/later_enemy/ouen_hei.h"

#include <cstdio>
#include <cstdlib>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/soldier/soldier_death.h"
#include "game/world/effect_bursts.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs a support soldier as one task that passes between states. Ouen_Hei_Task checks the kind,
// sets look, speed and hit points and enters the hop; walk, aim, fire, shot, recover, stand and
// fall then hand over to one another. The state steps move and animate him, choose the next state,
// and finish with damageTest, directly or through tail, so a death or an exit is requested after
// the state's own choice. OUEN_HEI_WORK holds what must last between states: interval, ready and
// seen time the bursts, stop and resume hold his place on the screen.
constexpr uint8_t kMirrored = 0x01, kRenderer = 0x40;
constexpr uint8_t kBlocked = 0x01, kKilled = 0x80;
constexpr uint16_t kPriority = 0x8800;
constexpr int16_t kNone = -1;
// In 16.16 pixels a frame: 7.68 upwards, less 0.6144 each frame. hopStep takes the loss before it
// moves him, so he rises for 12 frames, about 44 pixels.
constexpr int32_t kHopRise = 0x7AE14, kHopGravity = -0x9D49;
constexpr int16_t kSeBlowUp = 59;  // "SE_B4_EXPPL"

// Columns: bank, palette, stand, hop, walk, aim, ready, fire, recover, burst. Only aim, ready and
// recover may be kNone, since their states test for it; the others go to play unchecked.
const OuenHeiKind kKinds[kOuenHeiKinds] = {
    {25, 526, 179, 182, 180, 183, kNone, 184, kNone, 1},  // grenades
    {77, 568, 65, 67, 68, 70, 71, 73, 74, 1},             // a shield and a pistol
    {77, 568, 65, 67, 68, 70, 76, 78, 80, 1},             // a shield for bashing
    {91, 159, 48, 52, 50, kNone, kNone, 53, kNone, 1},    // a rifle
    {92, 2202, 24, 26, 27, 29, 30, 31, 32, 3},            // a machine gun
    {90, 479, 3, 2, 5, kNone, kNone, 8, kNone, 3},        // an arm gun
    {133, 910, 179, 182, 5, kNone, kNone, 184, 32, 3},    // refused: no bank 133
    {25, 526, 179, 185, 185, kNone, kNone, 0, kNone, 1},  // no weapon
    {25, 526, 187, 182, 180, 183, kNone, 184, kNone, 1},  // grenades
};

// The probes only tell that an enemy is there.
struct Probes {
  ATTACK_DEF walking, standing;
};
constexpr Probes probes(HIT_BOX walking, HIT_BOX standing) {
  return {{walking, 6, 0, 6, 0, nullptr}, {standing, 6, 0, 6, 0, nullptr}};
}
const Probes kGrenadeProbes = probes({-128, -48, 128, 144}, {-128, -48, 128, 144});
// A box is x, y, width, height, drawn for a soldier facing -x. Walking covers -144 to -16,
// standing -256 to 16, so he sees farther once he stands.
const Probes kGunProbes = probes({-144, -16, 128, 64}, {-256, -16, 272, 64});
const Probes kBashProbes = probes({-40, -16, 32, 64}, {-40, -16, 32, 64});
const Probes kMachineGunProbes = probes({-144, -16, 128, 64}, {-256, -32, 272, 96});
const Probes kArmGunProbes = probes({-144, -16, 128, 64}, {-288, -32, 304, 96});
// Indexed by kind, so the order must follow kKinds. Kind 6 is refused at the start; its entry only
// keeps the later ones in place.
const Probes* const kProbes[kOuenHeiKinds] = {&kGrenadeProbes, &kGunProbes,        &kBashProbes,
                                              &kGunProbes,     &kMachineGunProbes, &kArmGunProbes,
                                              &kGunProbes,     &kGrenadeProbes,    &kGrenadeProbes};
constexpr int16_t kOutBox[4] = {-16, 0, 40, 32};
constexpr int16_t kWideOutBox[4] = {-96, -64, 192, 128};

// Variables 0-3 are the soldier's bytes; variable 4 set to 1, cleared by a
// script, drops the damage box; variable 5 carries the ground speed.
const AnimBinding kAnim{{{0, offsetof(OUEN_HEI_WORK, vars)},
                         {1, offsetof(OUEN_HEI_WORK, vars) + 1},
                         {2, offsetof(OUEN_HEI_WORK, vars) + 2},
                         {3, offsetof(OUEN_HEI_WORK, var3)}},
                        4,
                        4};
constexpr int kSpeedVar = 5;

const EnemyFamily kFamily{true, nullptr};

bool gRangeNoted = false, gSixNoted = false;

OUEN_HEI_WORK* work(TASK* t) { return Task_work<OUEN_HEI_WORK>(t); }
// The index is not checked here: Ouen_Hei_Task has to refuse a bad kind before anything calls
// this.
const OuenHeiKind& kindOf(TASK* t) { return kKinds[work(t)->kind]; }

uint8_t anim(TASK* t) {
  // The slot in Game_Work is shared by all the soldiers, so the speed is loaded just before the
  // script runs and fetched just after. Without the load he would take over the speed of whoever
  // was animated before him.
  Game_Work.animeVars[kSpeedVar] = t->groundSpeed;
  const uint8_t ended = (t->drawFlags & kRenderer) ? Enemy_draw_grouped(t, 20, kAnim) : Enemy_anime_exec(t, kAnim);
  t->groundSpeed = Game_Work.animeVars[kSpeedVar];
  return ended;
}
void play(TASK* t, int16_t n) {
  Obj_set(t, kindOf(t).bank);
  Anime_set(t, static_cast<uint32_t>(n), 256);
}

void exitStep(TASK* t) { Task_exit(t); }

void Ouen_hei_death(TASK* t);

// Every state's: the damage, the death, the view.
void damageTest(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // The strength is moved to lastHit because hitStrength is cleared at once, while Ouen_hei_death,
  // which needs it, runs later.
  if (Hit_regist(t)) {
    w->lastHit = t->hitStrength;
    t->hitStrength = 0;
  }
  if (t->drawFlags2 & kKilled) Enemy_next(t, Ouen_hei_death);
  if (Screen_out_dir(t, w->wideBox ? kWideOutBox : kOutBox)) t->step = exitStep;
}

void tail(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // Only hop, walk, fall and stand come through here, so the interval rests during aim and burst.
  // An interval of 2 takes three calls: two count down, the third sets ready.
  if (!w->ready) {
    if (w->interval == 0)
      w->ready = 1;
    else
      --w->interval;
  }
  // Cleared after the state has called fireTest; walkStep sets it anew each frame, so the other
  // states probe with the standing box.
  w->walking = 0;
  damageTest(t);
}

bool fireTest(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // A sighting holds until Ouen_hei_recover clears it. That carries a target seen while walking
  // through the aim into the burst, even if the enemy has left the box by then.
  if (w->seen) return true;
  if (!w->ready) return false;
  // The phase runs 1, 2, 3, 0 and only 0 probes: one call in four while he is ready.
  w->probePhase = static_cast<uint8_t>((w->probePhase + 1) & 3);
  if (w->probePhase != 0) return false;
  const Probes& p = *kProbes[w->kind];
  if (!Enemy_attack(t, w->walking ? &p.walking : &p.standing)) return false;
  w->seen = 1;
  return true;
}

void Ouen_hei_walk(TASK* t);
void Ouen_hei_fall(TASK* t);
void Ouen_hei_aim(TASK* t);
void Ouen_hei_fire(TASK* t);
void Ouen_hei_shot(TASK* t);
void Ouen_hei_recover(TASK* t);
void Ouen_hei_stand(TASK* t);

void hopStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, work(t)->gravity);
  Obj_move(t);
  anim(t);
  if (Task_on_ground(t)) {
    // A level speed of 0 leaves nothing to walk with, so he stands where he lands.
    if (t->groundSpeed != 0)
      Enemy_next(t, Ouen_hei_walk);
    else
      Enemy_next(t, Ouen_hei_stand);
  }
  tail(t);
}
void Ouen_hei_hop(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = kHopRise;
  work(t)->gravity = kHopGravity;
  // Only vx is cleared. groundSpeed keeps the walking speed, and hopStep reads it on landing.
  p.vx = 0;
  play(t, kindOf(t).hop);
  Enemy_then(t, hopStep);
}

void walkStep(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  w->walking = 255;
  // Kind 5 is not carried along by its ground speed; its advance has to come from its animation,
  // as scriptStep provides.
  if (w->kind == 5)
    Obj_map_check(t);
  else
    Obj_move_ground(t);
  anim(t);
  if (t->drawFlags2 & kBlocked) {
    // Blocked, he gives up his place. With stop 0, Ouen_hei_stand puts resume between -15 and -8,
    // so a +x walker starts again only once the camera has left him that far off the left edge.
    w->stop = 0;
    Enemy_next(t, Ouen_hei_aim);
  }
  const int32_t screen = Screen_x(t);
  // As unsigned 16 bits, -5 becomes 65531. A -x walker with stop 200 walks on at 340 and stops at
  // 200, but left of the view he counts as not yet there.
  const uint16_t sx = static_cast<uint16_t>(screen), stop = static_cast<uint16_t>(w->stop);
  // Left of the view a +x walker has still to come in, though unsigned it
  // would be past any stop: stopped there it never walked on.
  if (w->plusX ? screen >= 0 && sx >= stop : sx <= stop) Enemy_next(t, Ouen_hei_aim);
  if (!Task_on_ground(t)) Enemy_next(t, Ouen_hei_fall);
  if (fireTest(t)) Enemy_next(t, Ouen_hei_aim);
  tail(t);
}
void Ouen_hei_walk(TASK* t) {
  play(t, kindOf(t).walk);
  Enemy_then(t, walkStep);
}

void fallStep(TASK* t) {
  Obj_move_gravity(t);
  anim(t);
  // Landing leads to the stand even if he was walking; standStep decides whether he walks on.
  if (Task_on_ground(t)) Enemy_next(t, Ouen_hei_stand);
  tail(t);
}
void Ouen_hei_fall(TASK* t) {
  // The ground may be back by the time this state starts, and then no fall is played.
  if (Task_on_ground(t)) return Enemy_enter(t, Ouen_hei_stand);
  play(t, kindOf(t).hop);
  Enemy_then(t, fallStep);
}

// A state of an optional animation: played to its end (standing, falling
// when the ground goes), then `then`; a kind without one goes on at once.
void playedStep(TASK* t, void (*then)(TASK*)) {
  Obj_map_check(t);
  const bool ended = anim(t);
  // Losing the ground outranks the end of the animation, so `then` is not called; a target already
  // seen stays noted for after the landing.
  if (!Task_on_ground(t)) {
    Enemy_next(t, Ouen_hei_fall);
  } else if (ended) {
    then(t);
  }
  damageTest(t);
}

void aimGoOn(TASK* t) {
  // The aim is entered on reaching the stop or a block as well as on a sighting, so whether to
  // fire is asked again here.
  if (fireTest(t))
    Enemy_next(t, Ouen_hei_fire);
  else
    Enemy_next(t, Ouen_hei_stand);
}
void aimStep(TASK* t) { playedStep(t, aimGoOn); }
void Ouen_hei_aim(TASK* t) {
  const int16_t n = kindOf(t).aim;
  if (n == kNone) {
    // The same choice as aimGoOn, made without waiting for an animation.
    if (fireTest(t)) return Enemy_enter(t, Ouen_hei_fire);
    return Enemy_enter(t, Ouen_hei_stand);
  }
  play(t, n);
  Enemy_then(t, aimStep);
}

void readyDone(TASK* t) { Enemy_next(t, Ouen_hei_shot); }
void readyStep(TASK* t) { playedStep(t, readyDone); }
void Ouen_hei_fire(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // During a burst of three shotsLeft reads 3, 2, 1. The machine gun's bullets derive their angle
  // from it, so it must be set before the first shot.
  w->shotsLeft = static_cast<uint8_t>(w->burst);
  const int16_t n = kindOf(t).ready;
  if (n == kNone) return Enemy_enter(t, Ouen_hei_shot);
  play(t, n);
  Enemy_then(t, readyStep);
}

void shotStep(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  Obj_map_check(t);
  if (anim(t)) {
    // Lowered only when the shot's animation has ended, so the script's calls still see this
    // shot's count. The ground is not tested here; a fall waits until the burst is over.
    if (--w->shotsLeft > 0)
      Enemy_next(t, Ouen_hei_shot);
    else
      Enemy_next(t, Ouen_hei_recover);
  }
  damageTest(t);
}
void Ouen_hei_shot(TASK* t) {
  play(t, kindOf(t).fire);
  Enemy_then(t, shotStep);
}

void recoverDone(TASK* t) { Enemy_next(t, Ouen_hei_stand); }
void recoverStep(TASK* t) { playedStep(t, recoverDone); }
void Ouen_hei_recover(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // This comes before the early return so that kinds without an animation rearm too. With seen
  // left set, fireTest would answer true at once and the bursts would follow without a pause.
  w->interval = static_cast<int16_t>(Level_value(t, kOuenHeiFireLevel));
  w->ready = 0;
  w->seen = 0;
  const int16_t n = kindOf(t).recover;
  if (n == kNone) return Enemy_enter(t, Ouen_hei_stand);
  play(t, n);
  Enemy_then(t, recoverStep);
}

void standStep(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  Obj_map_check(t);
  anim(t);
  // The camera has moved on: a +x walker takes its place again.
  if (w->plusX && t->groundSpeed != 0 && w->resume >= Screen_x(t) && !(t->drawFlags2 & kBlocked))
    Enemy_next(t, Ouen_hei_walk);
  // He fires from the stand without aiming again. The fall is requested after this, so it prevails
  // when the ground goes in the same frame.
  if (fireTest(t)) Enemy_next(t, Ouen_hei_fire);
  if (!Task_on_ground(t)) Enemy_next(t, Ouen_hei_fall);
  tail(t);
}
void Ouen_hei_stand(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // (r & 7) | 8 gives 8 to 15: a stop of 100 makes resume 85 to 92. The gap keeps a +x walker from
  // switching between stand and walk at every pixel the camera moves.
  w->resume = static_cast<int16_t>(w->stop - ((Rand_get() & 7) | 8));
  play(t, kindOf(t).stand);
  Enemy_then(t, standStep);
}

void Ouen_hei_death(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  switch (w->kind) {
    case 3: {
      TASK* rifle = Task_make(t, Ouen_T206_Rifle_Task, 32, "Ouen_T206_Rifle_Task");
      Obj_set_child(t, rifle, -9, 29);
      break;
    }
    case 4: {
      TASK* blast = Task_make(t, Enemy_effect("EFECT_BOMB3X4"), 32, "EFECT_BOMB3X4");
      Obj_set_child(t, blast, 4, 8);
      Enemy_priority(blast, 0x1001);
      break;
    }
    case 5: {
      // Kind 5 leaves no body: it blows up and its task ends before the common death below.
      Enemy_se(kSeBlowUp);
      TASK* blast = Task_make(t, Enemy_effect("EFECT_BOMB5X7"), 32, "EFECT_BOMB5X7");
      Obj_set_child(t, blast, 0, 0);
      Blast_burst12(t);
      Task_exit(t);
    }
    default: break;
  }
  // With no hit kept the soldier's death would not start, and the step
  // run here would be this one again: he vanishes.
  if (w->lastHit == 0) Task_exit(t);
  // Put back because damageTest cleared it; the soldier's death starts from this strength.
  t->hitStrength = w->lastHit;
  Enemy_family_set(t, nullptr);
  soldier::Hei_death_force(t);
  // Runs the death's first step in this same frame.
  t->step(t);
}

// ---- animation calls 187, 188, 193 ----
void speedByGround(TASK* t, AnimOperands&) {
  // 2 pixels a frame (0x20000) gives 128 + 128 = 256, the speed play starts with; standing still
  // still gives 128. The product is 64 bits wide so that it can't overflow.
  t->anime.speed = static_cast<int16_t>(((Abs32(t->groundSpeed) * 64LL) >> 16) + 128);
}
// 3.5 pixels a frame (0x38000) gives 256, and standing still gives 0.
void speedByGroundSlow(TASK* t, AnimOperands&) { t->anime.speed = static_cast<int16_t>(Abs32(t->groundSpeed) / 896); }
// One step of the script's length, after which the soldier stands.
void scriptStep(TASK* t, AnimOperands& operands) {
  const int8_t n = operands.s8();
  t->groundSpeed = Px(work(t)->plusX ? n : -n);
  Obj_move_ground(t);
  // Both copies must be cleared: the call runs inside anim, which afterwards copies the variable
  // back into groundSpeed.
  t->groundSpeed = 0;
  Game_Work.animeVars[kSpeedVar] = 0;
}

}  // namespace

const OuenHeiKind& Ouen_hei_kind(int kind) { return kKinds[kind]; }

void Ouen_Hei_Task(TASK* t) {
  OUEN_HEI_WORK* w = work(t);
  // A kind past the table, or kind 6 with its bank that no stage lists,
  // would read beyond the table or stop the game at the bank.
  if (w->kind < 0 || w->kind >= kOuenHeiKinds || w->kind == 6) {
    bool& noted = w->kind == 6 ? gSixNoted : gRangeNoted;
    if (!noted) {
      noted = true;
      logPrintf("Ouen_Hei_Task: kind %d refused\n", w->kind);
    }
    // Control must not come back from here, since kindOf below would index past the table.
    Task_exit(t);
  }
  const OuenHeiKind& k = kindOf(t);
  Obj_map_check(t);
  Enemy_priority(t, kPriority);
  t->drawFlags |= kRenderer;
  Pal_set(t, k.palette, 0);
  if (w->hitPoints == 0) w->hitPoints = 1;
  t->hitPoints = w->hitPoints;
  // In 1/256 pixel a frame, made 16.16 below: 384 becomes 0x18000, 1.5 pixels.
  const int32_t s = Level_value(t, kOuenHeiWalkLevel);
  int32_t speed = s;
  bool plusX = true;
  if (w->direction == 0) {
    plusX = Screen_x(t) < 160;
  } else if (w->direction == 1) {
    plusX = false;
  }
  if (plusX) {
    t->drawFlags |= kMirrored;
  } else {
    speed = -s;
    // Standing still it faces +x all the same.
    if (s != 0 || w->direction == 1)
      t->drawFlags &= static_cast<uint8_t>(~kMirrored);
    else
      t->drawFlags |= kMirrored;
  }
  // Kept apart from kMirrored because a soldier with speed 0 may face +x without being a +x
  // walker.
  w->plusX = plusX ? 255 : 0;
  t->groundSpeed = speed * 256;
  // Stored back, as the fire state and machineGunShot both read the burst from the work area.
  if (w->burst == 0) w->burst = k.burst;
  w->wideBox = 0;
  switch (w->kind) {
    case 1:
    case 2: {
      Pal_flash(t, 908);
      if (w->kind == 2) Pal_flash(t, 908);
      TASK* shield = Task_make(t, Ouen_T65_Shield_Task, 16, "Ouen_T65_Shield_Task");
      Obj_set_child(t, shield, 0, 0);
      // Overrides word 2: the shield takes its own hits and calls Ouen_hei_die when it breaks.
      t->hitPoints = 1;
      break;
    }
    case 4:
      Pal_set(t, 2203, 0);
      // The second palette is only held ready; he starts in the kind's own, set first.
      t->palSlot = t->slotList[0];
      break;
    case 5: Pal_flash(t, 2739); break;
    default: break;
  }
  // Counted down from the hop on, so the first burst has to wait as well.
  w->interval = static_cast<int16_t>(Level_value(t, kOuenHeiFireLevel));
  Obj_set(t, k.bank);
  Enemy_family_set(t, &kFamily);
  Enemy_enter(t, Ouen_hei_hop);
}

void Ouen_hei_calls_register() {
  Anim_call_register(187, kOwnerLater, "Ouen_speed_by_ground", 0, speedByGround);
  Anim_call_register(188, kOwnerLater, "Ouen_speed_by_ground_slow", 0, speedByGroundSlow);
  // The operand count of 1 must match the single byte scriptStep reads.
  Anim_call_register(193, kOwnerLater, "Ouen_step", 1, scriptStep);
  Ouen_hei_arms_calls_register();
}

// The caller must have put the hit into lastHit first; with 0 there Ouen_hei_death lets him
// vanish.
void Ouen_hei_die(TASK* soldier) { Enemy_next(soldier, Ouen_hei_death); }

void Ouen_hei_reset_notes() {
  gRangeNoted = gSixNoted = false;
  Ouen_hei_arms_reset_notes();
}

}  // namespace later_enemy
