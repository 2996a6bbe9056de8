// The soldiers' shared death: the entry points, the death table and the dying bodies' steps.
#include "game/soldier/soldier_death.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/soldier/hei_body.h"
#include "game/world/hits.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace soldier {

namespace {

constexpr uint16_t kPalGoreShown = 526;
constexpr uint16_t kPalGoreHidden = 559;
constexpr uint16_t kPalBurntBloodless = 5284;
// The flung body can be hit once it falls.
constexpr HIT_DEF kFlungBody{6, 2, nullptr, 0, 0, {-16, 0, 32, 32}, nullptr};
// Move results that leave a body free to drop through the floor.
constexpr uint16_t kMoveOffFloor = 0x20;
constexpr uint16_t kMoveHighLayer = 0x100;
constexpr uint8_t kGroundPassThrough = 5;

TASK_POS& pos(TASK* task) { return *task->posLink; }

// The hit came from in front of the body (its facing).
bool hitFront(const TASK* task) {
  // The top bit tells the side, and a flipped body turns its meaning round. Direction 0x90 counts
  // as behind on an unflipped body; flipped it becomes 0x6F, which counts as in front.
  uint8_t side = task->hitDirection;
  if (task->drawFlags & kFlipX) side = static_cast<uint8_t>(~side);
  return (side & 0x80) == 0;
}
// The raw side: the hit pushes the body towards -x.
bool pushedToMinusX(const TASK* task) { return (task->hitDirection & 0x80) != 0; }

// A 16.16 speed of 0 to `pixels` from one random value.
int32_t randomSpeed(int pixels) { return static_cast<int32_t>(Rand_get()) * pixels; }

void anime(TASK* task, uint16_t number) { Anime_set(task, number, 256); }

void sprayMake(TASK* body, TaskFn function, const char* name) {
  // The spray takes the opposite flip, so it sits in front of the body,
  // turned towards it.
  body->drawFlags ^= kFlipX;
  // Made while the body is flipped, so the flip has to be undone after the child is placed and not
  // before.
  TASK* spray = Task_make(body, function, 48, name);
  Obj_set_child(body, spray, 8, 0);
  body->drawFlags ^= kFlipX;
}

// ---- the death routines ----
void Hei_die_collapse(TASK* task) { task->step = Hei_collapse_step; }

void Hei_die_knock(TASK* task) {
  anime(task, hitFront(task) ? 118 : Hei_work(task)->drop ? 123 : 136);
  pos(task).vy = Px(2);
  task->step = Hei_body_step;
}

void Hei_die_stagger(TASK* task) {
  anime(task, hitFront(task) ? 139 : 136);
  task->step = Hei_body_step;
}

void Hei_die_stagger2(TASK* task) {
  anime(task, hitFront(task) ? 154 : 152);
  task->step = Hei_body_step;
}

void Hei_die_air(TASK* task) {
  anime(task, 151);
  task->step = Hei_body_step;
}

void Hei_die_down(TASK* task) {
  anime(task, 149);
  task->step = Hei_body_step;
}

void Hei_die_burn(TASK* task) {
  HEI_DEATH_WORK* w = Hei_work(task);
  // Drawn before gore is checked, so both settings use up the same number of random values. With
  // gore hidden the speed is dropped again and the body burns in place.
  w->targetSpeed = randomSpeed(4);
  if (pushedToMinusX(task)) w->targetSpeed = Neg32(w->targetSpeed);
  if (Gore_hidden()) w->targetSpeed = 0;
  pos(task).vy = 0;
  if (Gore_hidden()) {
    // The death set-up has already given the body a palette, which is released before the burnt
    // one is set.
    Pal_release(task);
    Pal_set(task, kPalBurntBloodless, 0);
    anime(task, 112);
  } else {
    anime(task, 146);
  }
  task->step = Hei_body_step;
}

void Hei_die_launch(TASK* task) {
  sprayMake(task, CHISIBUKI_BIG_Task, "CHISIBUKI_BIG_Task");
  anime(task, Rand_get() < 0x8000 ? 142 : 123);
  pos(task).vx = randomSpeed(4);
  if (pushedToMinusX(task)) pos(task).vx = Neg32(pos(task).vx);
  pos(task).vy = Px(16);
  // Without this bodyMove would take its ground branch and the upward speed would not be used.
  task->drawFlags &= static_cast<uint8_t>(~kOnGround);
  task->step = Hei_launch_step;
  // The first step runs in the frame of the hit, unlike in the routines that just set the step.
  Hei_launch_step(task);
}

void Hei_die_hop(TASK* task) {
  sprayMake(task, CHISIBUKI_BIG_Task, "CHISIBUKI_BIG_Task");
  anime(task, hitFront(task) ? 138 : 135);
  pos(task).vy = Px(2);
  // The hop gives no sideways speed of its own; clearing the flag lets the two pixels of upward
  // speed take effect.
  task->drawFlags &= static_cast<uint8_t>(~kOnGround);
  task->step = Hei_body_step;
}

void Hei_die_random(TASK* task) {
  // Half of the random values go to the collapse, the other half to animation 91.
  if (Rand_get() >= 0x8000) return Hei_die_collapse(task);
  anime(task, 91);
  task->step = Hei_body_step;
}

void Hei_die_bleed(TASK* task) {
  // A body that bleeds again after a new hit keeps this mark, so it can sprout a second spray only
  // while the mark is still 0.
  if (Hei_work(task)->sprayDone == 0) sprayMake(task, CHISIBUKI_Task, "CHISIBUKI_Task");
  anime(task, hitFront(task) ? 93 : 99);
  task->step = Hei_bleed_step;
}

using Routine = void (*)(TASK* task);

// By damage kind: ground with gore shown, ground with gore hidden, air with
// gore shown, air with gore hidden, plain. Row 0 stands for every kind
// without a row of its own (1 and 16 on).
enum Column { kGroundShown, kGroundHidden, kAirShown, kAirHidden, kPlain, kColumns };
constexpr int kKindRows = 16;
// The row comes from the damage kind, the column from ground or air and the gore setting. Kind 6
// on the ground bleeds, in the air it takes Hei_die_air, and kind 20 falls back to row 0.
const Routine kDeathTable[kKindRows][kColumns] = {
    {Hei_die_collapse, Hei_die_fling, Hei_die_collapse, Hei_die_air, Hei_die_down},       // other
    {Hei_die_collapse, Hei_die_fling, Hei_die_collapse, Hei_die_air, Hei_die_down},       // 1 (other)
    {Hei_die_collapse, Hei_die_bleed, Hei_die_collapse, Hei_die_air, Hei_die_down},       // 2
    {Hei_die_knock, Hei_die_knock, Hei_die_knock, Hei_die_knock, Hei_die_knock},          // 3
    {Hei_die_stagger, Hei_die_stagger, Hei_die_collapse, Hei_die_air, Hei_die_stagger2},  // 4
    {Hei_die_fling, Hei_die_fling, Hei_die_fling, Hei_die_fling, Hei_die_down},           // 5
    {Hei_die_bleed, Hei_die_bleed, Hei_die_air, Hei_die_air, Hei_die_down},               // 6
    {Hei_die_burn, Hei_die_burn, Hei_die_burn, Hei_die_burn, Hei_die_burn},               // 7
    {Hei_die_collapse, Hei_die_fling, Hei_die_collapse, Hei_die_air, Hei_die_down},       // 8
    {Hei_die_fling, Hei_die_fling, Hei_die_collapse, Hei_die_air, Hei_die_down},          // 9
    {Hei_die_hop, Hei_die_hop, Hei_die_hop, Hei_die_hop, Hei_die_hop},                    // 10
    {Hei_die_launch, Hei_die_launch, Hei_die_launch, Hei_die_launch, Hei_die_launch},     // 11
    {Hei_die_random, Hei_die_hop, Hei_die_collapse, Hei_die_air, Hei_die_down},           // 12
    {Hei_die_random, Hei_die_hop, Hei_die_collapse, Hei_die_air, Hei_die_down},           // 13
    {Hei_die_collapse, Hei_die_fling, Hei_die_collapse, Hei_die_air, Hei_die_down},       // 14
    {Hei_die_collapse, Hei_die_bleed, Hei_die_collapse, Hei_die_air, Hei_die_down},       // 15
};

Routine routineOf(uint8_t kind, int column) { return kDeathTable[kind < kKindRows ? kind : 0][column]; }

// Takes the damage kind off the task; the death set-up runs first.
uint8_t takeKind(TASK* task) {
  // Clearing the kind afterwards marks the hit as handled, so the death checks do nothing until
  // another hit comes in.
  Hei_die_setup(task);
  const uint8_t kind = task->hitStrength;
  task->hitStrength = 0;
  return kind;
}

// The body registers its hits while it may.
uint8_t registerHits(TASK* task) {
  // The mark must be exactly 255, and a body that has begun to blink out no longer takes hits.
  if (Hei_work(task)->hittable != 255 || (task->drawFlags2 & kBlink)) return 0;
  return Hit_regist(task);
}

bool inView(const TASK* task) {
  const int32_t sx = Int16of(task->posLink->absX) - Int16of(Camera_x);
  const int32_t sy = Int16of(task->posLink->absY) - Int16of(Camera_y);
  const VIEW_STATE& v = View;
  // The 32 added to x shifts the window: with the left edge at 0, a body at -95 is still in view
  // and one at -96 is not.
  return sx + 32 > v.visibleLeft - 64 && sx + 32 < v.visibleRight + 64 && sy > v.visibleBottom - 32 &&
         sy < v.visibleTop + 32;
}

// On the ground the body slides towards its target speed; in the air it falls towards 12 pixels
// per frame while its sideways speed eases to the same target.
void bodyMove(TASK* task) {
  HEI_DEATH_WORK* w = Hei_work(task);
  TASK_POS& p = pos(task);
  if (Task_on_ground(task)) {
    task->groundSpeed = Ease_floor(task->groundSpeed, w->targetSpeed, 2);
    Obj_move_ground(task);
    if (Map_regs.flags & (kMoveOffFloor | kMoveHighLayer)) w->drop = 255;
    // On this kind of ground a body with the pass-through flag lets go of the floor and falls on
    // from the next frame.
    if ((task->drawFlags & kPassThrough) && task->groundAttr == kGroundPassThrough) {
      task->drawFlags &= static_cast<uint8_t>(~kOnGround);
      w->drop = 255;
    }
  } else {
    p.vy = Ease_floor(p.vy, Px(-12), 5);
    p.vx = Ease_floor(p.vx, w->targetSpeed, 5);
    // Kept equal to the air speed, so a landing body goes on sliding at the pace it flew.
    task->groundSpeed = p.vx;
    if ((task->drawFlags & kPassThrough) && w->drop)
      Obj_move_thru(task);
    else
      Obj_move(task);
    if (Map_regs.flags & kMoveOffFloor) task->drawFlags |= kPassThrough;
  }
  // Taken after the move, so the animation sees whether the body stands in this frame.
  w->grounded = Task_on_ground(task) ? 255 : 0;
}

}  // namespace

void Hei_pal_set(TASK* task) {
  Pal_release(task);
  Pal_set(task, Gore_hidden() ? kPalGoreHidden : kPalGoreShown, 0);
}

// Readies the body for any death routine, before the routine sets its own speeds and step. The
// protected flag doubles as the sign of an earlier death.
void Hei_die_setup(TASK* task) {
  task->objectId = static_cast<int16_t>(kSoldierEnemyId);
  Obj_set(task, kSoldierBank);
  HEI_DEATH_WORK* w = Hei_work(task);
  // A body dying again keeps what its first death gave it.
  if (!(task->drawFlags2 & kProtectedBody)) {
    w->hittable = 255;
    w->sprayDone = 0;
  }
  // A dying body has no hit box until something gives it one, as Hei_fling_step does.
  task->hitDef = nullptr;
  task->drawFlags2 |= kProtectedBody;
  Hei_pal_set(task);
  Spawn_group_leave(task);
  w->grounded = Task_on_ground(task) ? 255 : 0;
  w->drop = 0;
  w->targetSpeed = 0;
  task->groundSpeed = 0;
  w->linger = 0;
  w->pick = 0;
}

void Hei_die_fling(TASK* task) {
  HEI_DEATH_WORK* w = Hei_work(task);
  TASK_POS& p = pos(task);
  // From -1 to just under 3 pixels, so a few bodies drift against the push. A draw of 0x8000 gives
  // 2 - 1 = 1 pixel, or -1 when pushed towards -x.
  p.vx = Sub32(randomSpeed(4), Px(1));
  if (pushedToMinusX(task)) p.vx = Neg32(p.vx);
  // With the target equal to the speed, the easing in bodyMove leaves the flight unslowed.
  w->targetSpeed = p.vx;
  p.vy = Add32(randomSpeed(8), Px(4));
  if (Rand_get() >= 0x8000) task->drawFlags ^= kFlipX;
  // Starts at 128 to 191, against the 256 of the other deaths, so the tumbling speed varies from
  // body to body.
  Anime_set(task, 143, static_cast<int16_t>(128 + (Rand_get() & 63)));
  task->drawFlags &= static_cast<uint8_t>(~kOnGround);
  task->step = Hei_fling_step;
}

void Hei_death_check(TASK* task) {
  if (task->hitStrength == 0) return;
  const bool ground = Task_on_ground(task);
  const uint8_t kind = takeKind(task);
  const bool hidden = Gore_hidden() != 0;
  const int column = ground ? (hidden ? kGroundHidden : kGroundShown) : (hidden ? kAirHidden : kAirShown);
  routineOf(kind, column)(task);
}

void Hei_death_force(TASK* task) {
  if (task->hitStrength == 0) return;
  // Set before the check so that the set-up takes this for a repeated death and does not turn
  // hittable back to 255.
  task->drawFlags2 |= kProtectedBody;
  Hei_work(task)->hittable = 0;
  Hei_death_check(task);
}

void Hei_death_plain(TASK* task) {
  if (task->hitStrength == 0) return;
  routineOf(takeKind(task), kPlain)(task);
}

void Hei_chg_hongkong(TASK* task) {
  Hei_die_setup(task);
  // The routine itself serves as the step: it runs once, throws the body and replaces itself with
  // Hei_fling_step.
  task->step = Hei_die_fling;
}

// ---- the steps ----
void Hei_collapse_step(TASK* task) {
  // The animation is chosen here and not in the routine, so a collapse set off in the middle of
  // another step takes hold on the next one.
  anime(task, 92);
  task->step = Hei_body_step;
  Hei_body_step(task);
}

void Hei_launch_step(TASK* task) {
  TASK_POS& p = pos(task);
  // Slows the climb alone; once the speed is negative, bodyMove handles the fall.
  if (p.vy >= 0) p.vy = Decay_floor(p.vy, 4);
  Hei_body_step(task);
}

void Hei_fling_step(TASK* task) {
  HEI_DEATH_WORK* w = Hei_work(task);
  TASK_ANIME& a = *task->animeLink;
  if (!Task_on_ground(task)) {
    // The change lies between -10 and 5, so the tumbling slows on the whole, but not below 32.
    int32_t speed = a.speed + static_cast<int32_t>(Rand_get() & 15) - 10;
    a.speed = static_cast<int16_t>(speed < 32 ? 32 : speed);
    if (pos(task).vy < 0) task->hitDef = &kFlungBody;
  } else {
    w->targetSpeed = 0;
    a.speed = 256;
  }
  // With gore shown, a hit on the flung body turns the fling into a collapse. This frame still
  // finishes with the normal body step.
  if (!Gore_hidden() && registerHits(task)) Hei_die_collapse(task);
  Hei_body_step(task);
}

void Hei_bleed_step(TASK* task) {
  // Comes before the check so that a hit taken in this frame is acted on in this frame.
  registerHits(task);
  // A new hit restarts the death with its kind.
  Hei_death_check(task);
  Hei_body_step(task);
}

void Hei_body_step(TASK* task) {
  if (!inView(task)) Task_exit(task);
  bodyMove(task);

  HEI_DEATH_WORK* w = Hei_work(task);
  // The variables are global, so the body's state goes in just before the animation runs and is
  // taken back right after. In between, the animation can change it, for example to set the linger
  // time.
  int32_t* v = Game_Work.animeVars;
  v[0] = w->sprayDone;
  v[1] = w->pick;
  v[2] = w->grounded;
  v[3] = w->linger;
  v[4] = w->drop;
  v[5] = w->targetSpeed;
  v[9] = 1;
  Obj_set_priority(task);
  const uint8_t ended = Anime_exec(task);
  w->sprayDone = static_cast<uint8_t>(v[0]);
  w->pick = static_cast<uint8_t>(v[1]);
  w->grounded = static_cast<uint8_t>(v[2]);
  w->linger = static_cast<uint8_t>(v[3]);
  w->drop = static_cast<uint8_t>(v[4]);
  w->targetSpeed = v[5];
  // Filled with 1 on each call, so the hit box goes in the frame the animation clears it.
  if (v[9] == 0) task->hitDef = nullptr;
  if (ended) Task_exit(task);

  // Kept n frames, then blinking for 30 (the first blink count is taken in
  // the frame the blinking starts).
  if (!(task->drawFlags2 & kBlink) && w->linger != 0 && --w->linger == 0) {
    task->drawFlags2 |= kBlink;
    w->linger = 30;
  }
  if (task->drawFlags2 & kBlink) {
    if (w->linger == 0) Task_exit(task);
    --w->linger;
  }
}

}  // namespace soldier
