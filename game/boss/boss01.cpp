// The drilling machine boss's body: its fight, its phase change and its defeat.
#include "game/boss/boss01.h"

#include <cstdio>

#include "game/boss/boss_kit.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/effect_bursts.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/smokes.h"

namespace boss {

using namespace enemy;

namespace {

constexpr uint16_t kBodyPriority = 2048;
constexpr uint16_t kSandPriority = 0xE0ED;   // -7955
constexpr uint16_t kBlastPriority = 0xFFF1;  // -15
constexpr int16_t kSeRunning = 171;
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kMirrored = 0x01;
// Held in the work's flags from the start of a close attack until its retreat, where it picks the
// longer way back.
constexpr uint8_t kCloseFromLeft = 0x01;
constexpr int16_t kIcicleY = 216;

const ATTACK_DEF kRam{{-80, 0, 16, 44}, 6, 28, 3, 300, nullptr};
const RIDE_BOX kRideBox{1, 72, {-72, 0, 144, 152}};
// Phase 2's order of arms, walked by pattern_index and started over after the eighth. Entries 2, 6
// and 7 are the ceiling arm, the ones that still run in play mode 1.
constexpr uint16_t kArmPattern[8] = {kUpperArm, kLowerArm, kCeilingArm, kLowerArm,
                                     kLowerArm, kUpperArm, kCeilingArm, kCeilingArm};

// The defeat's two bursts: 16 pieces at once, and 16 one a frame.
Rush_Row gBurstAtOnce{}, gBurstRunning{};
// Both stay 0 until Boss01_install fills them, so the install has to come before
// Boss01_death_start uses them.
uint32_t gBurstAtOnceRow = 0, gBurstRunningRow = 0;

void bodyFields(TASK* t, std::string& out) { Boss01_fields(t, out); }
const EnemyFamily kBodyFamily{true, bodyFields};

BOSS01_WORK* work(TASK* t) { return Boss01_work(t); }
int16_t level(const TASK* t, uint32_t table) { return static_cast<int16_t>(Level_value(t, table)); }
// The x relative to the map frame. The charge limits and the distance to the player are measured
// in it, so they don't depend on how far the stage has scrolled.
int16_t mapX(const TASK* t) { return Int16of(Sub32(t->posLink->absX, Map_frame.absX)); }
bool flipped(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
int16_t mirrored(const TASK* t, int16_t dx) { return flipped(t) ? static_cast<int16_t>(-dx) : dx; }

// ---- entry and stepping ----

void enterState(TASK* t, bool second) {
  // Runs on the first frame of a new state. Clearing the second message byte here keeps a part's
  // report from the last attack from ending this one at once.
  BOSS01_WORK* w = work(t);
  t->message[kMsgSecond] = 0;
  w->loops = 0;
  const int16_t pause = level(t, kBoss01PauseLevel);
  // Phase 2 waits half as long between attacks: a pause of 90 becomes 45. Its ceiling arm uses the
  // same timer for icicles, so there it starts at a full interval.
  if (!second)
    w->timer = pause;
  else
    w->timer = w->state == kCeilingArm ? level(t, kBoss01IcicleIntervalLevel) : static_cast<int16_t>(pause / 2);
  Anime_set(t, w->anim, 256);
  // The parts follow the body by copying its state. In phase 2 the blade is gone, so kNoTask takes
  // its place in the list; the drill is also told the phase.
  for (TaskRef r : {w->drill, w->shooter, second ? kNoTask : w->blade})
    if (TASK* p = Enemy_linked(r)) Boss01_work(p)->state = w->state;
  if (second)
    if (TASK* d = Enemy_linked(w->drill)) Boss01_work(d)->phase = w->phase;
}

// The frame's steps of the animation with their moves; true when the
// animation reached its end (it starts again).
bool stepAnimation(TASK* t) {
  // Only animations 3 and 6, the runs, take several steps a frame, by the loops already done. The
  // others take one.
  BOSS01_WORK* w = work(t);
  const int steps = w->anim == 3 || w->anim == 6 ? Boss01_speed_steps(w->loops) : 1;
  for (int i = 0; i < steps; ++i) {
    // Moves by the step_x that the previous animation step worked out; Boss01_anim_step then sets
    // the one for the next move.
    t->posLink->vx = w->step_x;
    Pos_move(t);
    if (Boss01_anim_step(t)) {
      // The end drops the frame's remaining steps, so loops grows by one a frame at most and the
      // caller sees each end once.
      Anime_set(t, w->anim, 256);
      ++w->loops;
      return true;
    }
  }
  return false;
}

// Only notes the animation and state. The animation starts in enterState on the next frame, when
// the state is seen to have changed.
void to(TASK* t, uint16_t anim, uint16_t state) {
  work(t)->anim = anim;
  work(t)->state = state;
}

// A close attack or a charge, by the player aimed at; false for neither.
bool closeOrCharge(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) return false;
  const int16_t x = mapX(t);
  const int32_t dx = x - mapX(p);
  // dx is positive with the player at the smaller x. A player level with or past the boss gives
  // zero or less, and so counts as close too.
  if (dx < 118) {
    if (x < 498)
      w->flags |= kCloseFromLeft;
    else
      w->flags &= static_cast<uint8_t>(~kCloseFromLeft);
    Enemy_se(kSeRunning);
    to(t, 2, kCloseStart);
    return true;
  }
  // A charge needs a distant player and room to run. With the boss at 600 and the player at 400,
  // dx is 200: enough for a range of 168, but not for play mode 1's 240.
  if (dx > w->charge_range && x > w->charge_limit_x) {
    Enemy_se(kSeRunning);
    to(t, 2, kChargeStart);
    return true;
  }
  return false;
}

void decideFirst(TASK* t) {
  // The choice is moved on before the attack is tried. A close attack or charge leaves 1, so the
  // blade comes next; when neither fits, the blade starts at once and leaves 2. Then come the
  // cannon, the shooter, and 0 again.
  BOSS01_WORK* w = work(t);
  switch (w->choice) {
    case 0:
      w->choice = 1;
      if (closeOrCharge(t)) break;
      [[fallthrough]];
    case 1:
      w->choice = 2;
      t->message[kMsgSecond] = 0;
      to(t, 1, kBladeAttack);
      break;
    case 2: {
      // The cannon is made anew for each attack, and its ref is kept so that kCannonAttack can
      // await this one.
      w->awaited = Boss_make(t, Boss01_Cannon_task, 16, "Boss01_Cannon_task").ref;
      w->choice = 3;
      t->message[kMsgSecond] = 0;
      to(t, 1, kCannonAttack);
      break;
    }
    default:
      w->choice = 0;
      t->message[kMsgSecond] = 0;
      to(t, 1, kShooterAttack);
      break;
  }
  Rand_get();
}

void decideSecond(TASK* t) {
  // One round is a close attack or charge if it fits, the shooter, then an arm. The states set
  // here without to() keep animation 1, which idle already runs.
  BOSS01_WORK* w = work(t);
  switch (w->choice) {
    case 0:
      w->choice = 3;
      if (closeOrCharge(t)) break;
      w->choice = 4;
      w->state = kShooterAttack2;
      break;
    case 3:
      w->choice = 4;
      w->state = kShooterAttack2;
      break;
    default: {
      w->choice = 0;
      // The index moves on even when play mode 1 passes the arm over. Choice is 0 by then, so
      // another close attack or shooter attack comes before the next arm is looked up.
      w->state = kArmPattern[w->pattern_index];
      w->pattern_index = static_cast<uint16_t>((w->pattern_index + 1) % 8);
      // Only the ceiling arm runs in play mode 1: state 0 again, with no
      // entry, decides once more a frame later.
      if (hook::Play_mode() == 1 && (w->state == kUpperArm || w->state == kLowerArm)) w->state = kIdle;
      break;
    }
  }
}

// Phase 2's ceiling arm: an icicle and its sand each interval while the
// drill holds the arm against the ceiling.
void icicles(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* d = Enemy_linked(w->drill);
  // The timer stands still until the drill's choice is 2, so the first icicle comes a full
  // interval after that.
  if (!d || Boss01_work(d)->choice != 2) return;
  if (w->timer > 0) --w->timer;
  if (w->timer != 0) return;
  w->timer = level(t, kBoss01IcicleIntervalLevel);
  // One of 32 columns 16 pixels apart, 0 to 496 from the body towards smaller x, or towards larger
  // x when mirrored. A draw of 5 gives 80 pixels.
  const int16_t x =
      static_cast<int16_t>(Int16of(t->posLink->x) - mirrored(t, static_cast<int16_t>((Rand_get() & 31) * 16)));
  TASK* ice = Task_make_child(&Object_Parent, Boss01_Icicl_task, 16, "Boss01_Icicl_task");
  if (ice != &DummyTask) Obj_set_pos(ice, x, kIcicleY);
  TASK* sand = Task_make_child(&Object_Parent, PLY_SAND_L_TASK, 48, "PLY_SAND_L_TASK");
  if (sand != &DummyTask) {
    Obj_set_pos(sand, x, kIcicleY);
    Enemy_priority(sand, kSandPriority);
  }
}

void stateLogic(TASK* t, bool second, bool ended) {
  // Runs after the frame's animation steps, so `ended` and loops are already this frame's.
  BOSS01_WORK* w = work(t);
  switch (w->state) {
    case kIdle:
      if (w->timer > 0) --w->timer;
      if (w->timer == 0) second ? decideSecond(t) : decideFirst(t);
      break;
    case kChargeStart:
      if (ended) to(t, 3, kCharge);
      break;
    case kCharge:
      Enemy_attack(t, &kRam);
      // Ends after the fifth loop, or sooner once the body has passed the limit closeOrCharge
      // required it to be beyond.
      if (w->loops > 4 || mapX(t) < w->charge_limit_x) to(t, 4, kChargeEnd);
      break;
    case kChargeEnd:
    case kRetreatEnd:
      if (!ended) break;
      Boss_se_stop(kSeRunning);
      to(t, 1, kIdle);
      break;
    case kRetreat:
      // Leaves at 11 loops or at 7. Eleven is the most that can be reached: Boss01_speed_steps
      // gives 0 from there, so a higher bound would leave the body standing in this state for
      // good.
      if (w->loops > (w->flags & kCloseFromLeft ? 10 : 6)) to(t, 7, kRetreatEnd);
      break;
    case kBladeAttack:
      if (Boss_await(t, kMsgSecond, 1, w->blade)) w->state = kIdle;
      break;
    case kCannonAttack:
      if (Boss_await(t, kMsgSecond, 1, w->awaited)) w->state = kIdle;
      break;
    case kShooterAttack:
      if (Boss_await(t, kMsgSecond, 1, w->shooter)) w->state = kIdle;
      break;
    case kCeilingArm:
      icicles(t);
      // Goes back to idle by way of kChargeEnd, so animation 4 plays to its end first, unlike the
      // other arms.
      if (Boss_await(t, kMsgSecond, 0xFF, w->drill)) to(t, 4, kChargeEnd);
      break;
    case kUpperArm:
    case kLowerArm:
      if (Boss_await(t, kMsgSecond, 0xFF, w->drill)) to(t, 1, kIdle);
      break;
    case kShooterAttack2:
      if (Boss_await(t, kMsgSecond, 1, w->shooter)) to(t, 1, kIdle);
      break;
    case kCloseStart:
      if (ended) to(t, 3, kCloseRam);
      break;
    case kCloseRam:
      Enemy_attack(t, &kRam);
      if (w->loops > 6) to(t, 4, kCloseEnd);
      break;
    case kCloseEnd:
      if (!ended) break;
      Boss_se_stop(kSeRunning);
      to(t, 6, kRetreat);
      break;
    default: break;
  }
}

void fightFrame(TASK* t, bool second) {
  BOSS01_WORK* w = work(t);
  // Entry comes before the animation step, so a new state's animation moves on its first frame. A
  // state picked by stateLogic below is entered a frame later.
  if (Boss_entered(w->state, w->state_seen)) enterState(t, second);
  const bool ended = stepAnimation(t);
  stateLogic(t, second, ended);
}

void registerHits(TASK* t) {
  if (Hit_regist(t)) t->hitStrength = 0;
}

void smoke(TASK* t) {
  BOSS01_WORK* w = work(t);
  // The count only runs below half of the phase 2 hit points, so a puff comes each sixteenth frame
  // from then on. With phase2_hp at 200, that starts at 99.
  if (t->hitPoints >= w->phase2_hp / 2 || (++w->smoke_count & 15) != 0) return;
  const int16_t dx = static_cast<int16_t>((Rand_get() & 127) - 64);
  const int16_t dy = static_cast<int16_t>((Rand_get() & 15) + 88);
  TASK* s = Task_make_child(&Object_Parent, Enemy_effect("EFCT_KEMURI_S"), 48, "EFCT_KEMURI_S");
  if (s == &DummyTask) return;
  Obj_set_child(t, s, dx, dy);
  Enemy_priority(s, kBodyPriority);
}

void defeat(TASK* t) {
  Boss_se_stop(kSeRunning);
  Boss_stage_clear(t);
  Boss_msg_set(t, kMsgFirst, kDying);
  if (Boss_msg_test(t, kMsgFirst, kArmOut))
    Enemy_next(t, Boss01_death_wait);
  else
    Enemy_next(t, Boss01_death_start);
}

}  // namespace

// ---- the rules ----

int Boss01_speed_steps(int16_t loops) {
  // Steps a frame by loops done: the run starts slowly, peaks at 4 on the sixth loop and slows
  // again. The last entry and everything beyond it is 0, which stops the animation and the loop
  // count with it.
  static constexpr int kSteps[12] = {1, 1, 1, 2, 3, 4, 3, 3, 3, 2, 1, 0};
  if (loops < 0) return kSteps[0];
  return loops < 12 ? kSteps[loops] : 0;
}

void Boss01_fields(TASK* t, std::string& out) {
  const BOSS01_WORK* w = work(t);
  char text[48];
  std::snprintf(text, sizeof text, " st %u ph %d ch %u", w->state, w->phase, w->choice);
  out += text;
}

// ---- the body ----

void Boss01_task(TASK* t) {
  BOSS01_WORK* w = work(t);
  Enemy_family_set(t, &kBodyFamily);
  Obj_set(t, kBoss01Bank);
  Bgm_req(9);
  Boss_palettes(t, 4611, {4608, 4609});
  w->shooter = Boss_make(t, Boss01_Shooter_task, 0, "Boss01_Shooter_task").ref;
  w->drill = Boss_make(t, Boss01_Drill_task, 0, "Boss01_Drill_task").ref;
  w->blade = Boss_make(t, Boss01_Blade_task, 0, "Boss01_Blade_task").ref;
  Enemy_priority(t, kBodyPriority);
  w->anim = 1;
  Anime_set(t, 1, 256);
  t->hitPoints = level(t, kBoss01HitPointsLevel);
  w->phase2_hp = level(t, kBoss01Phase2Level);
  Obj_drop_ground(t);
  // Marking the state as already seen skips enterState on the first fight frame, so the timer and
  // the animation have to be set here by hand.
  w->timer = level(t, kBoss01PauseLevel);
  w->state_seen = w->state;
  w->choice = 0;
  const bool modeOne = hook::Play_mode() == 1;
  w->charge_limit_x = modeOne ? 490 : 442;
  w->charge_range = modeOne ? 240 : 168;
  Ride_regist(t, &kRideBox);
  Enemy_enter(t, Boss01_fight1);
}

uint8_t Boss01_anim_step(TASK* t) {
  BOSS01_WORK* w = work(t);
  w->step_x = 0;
  // The animation variables are shared, so the slot is cleared first: a frame that writes no step
  // then moves nothing. The low byte is read as signed, so 0xFE is -2, or +2 when mirrored.
  Game_Work.animeVars[0] = 0;
  const uint8_t ended = Anime_exec(t);
  const int8_t step = static_cast<int8_t>(Game_Work.animeVars[0] & 0xFF);
  w->step_x = Px(mirrored(t, step));
  return ended;
}

void Boss01_fight1(TASK* t) {
  BOSS01_WORK* w = work(t);
  fightFrame(t, false);
  // The change starts at the threshold itself, not just below it: with 200, the boss fights on at
  // 201 and changes at 200.
  if (t->hitPoints > w->phase2_hp) {
    registerHits(t);
    return;
  }
  t->hitStrength = 0;
  Boss_msg_set(t, kMsgFirst, kChangeRunning);
  w->anim = 1;
  Anime_set(t, 1, 256);
  // The change can cut a charge or ram short, before the state that would have stopped its sound.
  Boss_se_stop(kSeRunning);
  if (TASK* b = Enemy_linked(w->blade)) b->drawFlags2 |= kKilled;
  Enemy_next(t, Boss01_change);
}

void Boss01_change(TASK* t) {
  BOSS01_WORK* w = work(t);
  // When the blade is gone the state turns to kClosing, and the entry on the next frame passes
  // that on to the drill, whose kDrillClosed report ends this step.
  if (Boss_entered(w->state, w->state_seen)) {
    t->message[kMsgSecond] = 0;
    w->loops = 0;
    Anime_set(t, w->anim, 256);
    if (TASK* d = Enemy_linked(w->drill)) Boss01_work(d)->state = w->state;
    Boss_msg_clear(t, kMsgFirst, kChangeRunning);
  }
  Boss01_anim_step(t);
  registerHits(t);
  // A blade or a drill the pool refused never reports: it counts as having
  // reported, or the change would wait for ever and the boss could never be
  // beaten.
  if (Boss_await(t, kMsgFirst, kBladeGone, w->blade)) w->state = kClosing;
  if (w->state == kClosing && Boss_await(t, kMsgFirst, kDrillClosed, w->drill)) {
    Boss_msg_clear(t, kMsgFirst, kDrillClosed);
    to(t, 4, kReopening);
    Enemy_next(t, Boss01_change_end);
  }
}

void Boss01_change_end(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (Boss_entered(w->state, w->state_seen)) {
    t->message[kMsgSecond] = 0;
    w->loops = 0;
    Anime_set(t, w->anim, 256);
    for (TaskRef r : {w->drill, w->shooter})
      if (TASK* p = Enemy_linked(r)) Boss01_work(p)->state = w->state;
  }
  const uint8_t ended = Boss01_anim_step(t);
  registerHits(t);
  if (!ended) return;
  // The choice is reset because the two phases number their attacks differently: a 2 left from
  // phase 1 would start phase 2 with an arm.
  w->choice = 0;
  w->timer = level(t, kBoss01PauseLevel);
  w->phase = 1;
  w->pattern_index = 0;
  to(t, 1, kIdle);
  Enemy_next(t, Boss01_fight2);
}

void Boss01_fight2(TASK* t) {
  fightFrame(t, true);
  smoke(t);
  registerHits(t);
  // Tested after the hits are registered, so a killing hit starts the defeat on the same frame.
  if (t->drawFlags2 & kKilled) defeat(t);
}

void Boss01_death_wait(TASK* t) {
  if (Boss_msg_test(t, kMsgFirst, kArmOut)) {
    Obj_erase_req();
    Boss01_death_step(t);
    return;
  }
  Enemy_enter(t, Boss01_death_start);
}

void Boss01_death_start(TASK* t) {
  // The fight's smoke used this count too. From 0, the blasts start at once and have their full
  // run of sound.
  work(t)->smoke_count = 0;
  Anime_set(t, 120, 256);
  Efect_rush_start(t, gBurstAtOnceRow);
  Efect_rush_start(t, gBurstRunningRow);
  Quake_small();
  Enemy_next(t, Boss01_death_step);
}

void Boss01_death_step(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* p = nullptr;
  // Phase 2 serves as a latch here: the stage is ended once, on the first frame that finds either
  // player in play.
  if (w->phase != 2 && (Player_in_play(0, &p) || Player_in_play(1, &p))) {
    w->phase = 2;
    Boss_stage_end();
    Play_stop();
  }
  Pos_update(t);
  Anime_exec(t);
  // A blast each eighth frame, with sound while the count is below 60: those at 0, 8 and so on to
  // 56, eight in all.
  if ((w->smoke_count & 7) == 0) {
    const int16_t dx = static_cast<int16_t>((Rand_get() & 127) - 64);
    const int16_t dy = static_cast<int16_t>(32 + (Rand_get() & 31));
    Boss_explosion(t, dx, dy, 48, kBlastPriority, w->smoke_count < 60);
  }
  // The count holds below its wrap, so the blasts stay silent however long
  // the stage flow takes.
  if (w->smoke_count < 0xFFF8) ++w->smoke_count;
}

void Boss01_install() {
  gBurstAtOnceRow = Boss_debris_row(gBurstAtOnce, 16, 0, -16, 64, 32, 16);
  gBurstRunningRow = Boss_debris_row(gBurstRunning, 16, 1, -64, 64, 48, 16);
}

uint32_t Boss01_first_burst_row() { return gBurstAtOnceRow; }

}  // namespace boss
