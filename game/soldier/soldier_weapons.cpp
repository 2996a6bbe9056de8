// The soldiers' projectiles.
#include "game/soldier/soldier_weapons.h"

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_work.h"
#include "game/world/effects.h"
#include "game/world/level.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace soldier {

// Flies the soldiers' grenades, mines, bombs and rockets from launch to explosion. A soldier's
// animation call reaches Hei_weapon_launch, which makes the projectile's task from a row of
// kLaunches and places it at the soldier. The entry function of that task then sets up graphics,
// speeds and work, installs the step function and runs it at once, so the first frame already
// moves. From then on the step function runs until the projectile leaves the screen or bursts,
// either through an effect made as its child or by becoming the effect itself.
const ATTACK_DEF Hei_Grenade_Attack{{-6, -6, 12, 12}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF Hei_Mine_Blast{{-8, 0, 16, 24}, 9, 28, 7, 16, nullptr};
const ATTACK_DEF Hei_Bomb_Rolling{{-8, 0, 16, 8}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF Hei_Bomb_Blast{{-16, 0, 32, 16}, 9, 28, 1, 100, nullptr};
const ATTACK_DEF Hei_Rocket_Attack{{-8, -4, 8, 8}, 9, 28, 1, 16, nullptr};
const HIT_DEF Hei_Rocket_Damage{4, 2, nullptr, 0, 0, {-8, -8, 16, 16}, nullptr};

namespace {

constexpr uint16_t kWeaponBank = 22;
constexpr int16_t kWeaponPriority = static_cast<int16_t>(0xe0ef);
constexpr int16_t kBlastPriority = 0x1001;
constexpr int16_t kOutBox[4] = {-8, -8, 16, 16};
constexpr HIT_BOX kAimBox{-320, -256, 320, 512};
constexpr uint8_t kTouched = 0x20;
constexpr uint8_t kPassThrough = 0x10;
constexpr uint8_t kBombTerrainOption = 0x10;
constexpr uint8_t kProtected = 0x40;
constexpr int kExplosionReserve = 48;

// Null when the effect table lacks the name; becomeExplosion then simply ends the task.
TaskFn effect(const char* name) {
  const Effect_Name_Row* row = Effect_by_name(name);
  return row ? row->function : nullptr;
}

void priority(TASK* t, int16_t p) {
  t->basePriority = static_cast<uint16_t>(p);
  t->drawPriority = p;
}

// An explosion effect made as the task's child at its point; the task ends.
[[noreturn]] void explodeAsChild(TASK* t, const char* name) {
  Pal_release(t);
  priority(t, kBlastPriority);
  TASK* e = Task_make_child(t, effect(name), kExplosionReserve, name);
  Obj_set_child(t, e, 0, 0);
  // Task_exit does not return, so callers need no return after this function.
  Task_exit(t);
}

// The task itself goes on as the medium explosion.
void becomeExplosion(TASK* t, int16_t p) {
  Pal_release(t);
  priority(t, p);
  // The effect keeps using this task, so the rocket's damage definition must not stay attached to
  // it.
  t->hitDef = nullptr;
  if (const TaskFn e = effect("EFECT_BOMB3X4")) {
    // The effect also runs in this same frame, so the caller must leave its own step afterwards
    // without touching the task's motion.
    t->step = e;
    e(t);
  } else {
    Task_exit(t);
  }
}

// ---- grenade ----

void grenadeStep(TASK* t) {
  GRENADE_WORK* w = Task_work<GRENADE_WORK>(t);
  // The flag was set at the end of an earlier step, so the burst comes one frame after the
  // contact. A grenade that is also off screen in the contact frame ends without one.
  if (w->explode) explodeAsChild(t, "EFECT_TKTMBOMB");
  TASK_POS* p = t->posLink;
  p->vx = Decay_floor(p->vx, 5);
  p->vy = Ease_floor(p->vy, Px(-12), 5);
  Obj_move(t);
  Anime_exec(t);
  // Runs back and forth through the three palettes set by HEI_GRENADE_Task, one per frame; an
  // index beyond the slots really held leaves the palette as it is.
  static const uint8_t kCycle[4] = {0, 1, 2, 1};
  const uint8_t k = kCycle[Frame_counter & 3];
  if (k < t->slotsHeld) t->palSlot = t->slotList[k];
  if ((t->drawFlags & kTouched) || Hit_attack(t, &Hei_Grenade_Attack) || Obj_erase_get()) w->explode = 1;
  if (Screen_out(t, kOutBox)) Task_exit(t);
}

// ---- mine ----

void mineBlast(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Shared tail of the falling, waiting and warning states. The frame that starts the blast returns
// before reaching it, and mineBlast does not use it.
void mineEnd(TASK* t) {
  if ((Frame_counter & 3) == 0 && t->slotsHeld) t->palSlot = t->slotList[0];
  if (Screen_out(t, kOutBox)) Task_exit(t);
}

// State 0 falls, 1 waits on the fuse, 2 plays the warning animation and 3 marks the blast, which
// mineBlast finishes. Landing falls through into state 1, so that state's work begins in the
// landing frame.
void mineStep(TASK* t) {
  MINE_WORK* w = Task_work<MINE_WORK>(t);
  TASK_POS* p = t->posLink;
  switch (w->state) {
    case 0:
      if (t->drawFlags & kOnGround) {
        Obj_stop(t);
        t->groundSpeed = 0;
        w->fuse = 120;
        w->state = 1;
        Anime_set(t, 81, 256);
      } else {
        p->vy = Ease_floor(p->vy, Px(-16), 5);
        Obj_move(t);
        Anime_exec(t);
        break;
      }
      [[fallthrough]];
    case 1:
      // A waiting mine can lose its ground; it then drops again without going back to state 0, so
      // the fuse is not reset.
      if (t->drawFlags & kOnGround) {
        Obj_move_ground(t);
      } else {
        p->vy = Ease_floor(p->vy, Px(-12), 5);
        Obj_move(t);
      }
      // The fuse goes down only in frames where Anime_exec returns non-zero, not in every frame.
      // From 120 it takes 121 such frames to get below 0.
      if (Anime_exec(t) && --w->fuse < 0) {
        w->state = 2;
        Anime_set(t, 82, 256);
      }
      break;
    default:
      Pos_update(t);
      if (Anime_exec(t)) {
        Se_req(62, 0);
        Obj_set(t, 23);
        // The blast strikes once, here; mineBlast only plays the animation out.
        Hit_attack(t, &Hei_Mine_Blast);
        // The mine's own palettes are dropped before 875 is set, so that the blast does not hold
        // them as well.
        Pal_release(t);
        priority(t, kBlastPriority);
        Pal_set(t, 875, 0);
        Anime_set(t, 41, 256);
        w->state = 3;
        t->step = mineBlast;
        return;
      }
      break;
  }
  mineEnd(t);
}

// ---- bomb ----

void bombExplode(TASK* t) {
  // The attack has to come first, because becomeExplosion hands the task over to the effect or
  // ends it.
  Hit_attack(t, &Hei_Bomb_Blast);
  Se_req(62, 0);
  becomeExplosion(t, kBlastPriority);
}

void bombStep(TASK* t) {
  BOMB_WORK* w = Task_work<BOMB_WORK>(t);
  TASK_POS* p = t->posLink;
  p->vx = Decay_floor(p->vx, 6);
  p->vy = Ease_floor(p->vy, Px(-16), 6);
  if (t->drawFlags & kOnGround) {
    const uint8_t g = t->groundAngle;
    int32_t x = 0, s = 0;
    // Splits the rolling speed along the ground angle. Both speeds then ease towards the same
    // component, vy with its sign turned, so the bomb follows the slope gradually.
    Polar_vel(w->roll, g, &x, &s);
    p->vx = Ease_floor(p->vx, s, 3);
    p->vy = Ease_floor(p->vy, Neg32(s), 3);
    // The index is not wrapped: with g at 255 it reaches 319, so the table must run a quarter turn
    // past a full circle.
    const int32_t slope = Sine_Table[g] - Sine_Table[g + 64];
    w->roll = Ease_floor(w->roll, slope, 3);
  }
  Obj_move(t);
  // Adds 64 for each whole pixel of roll, in either direction, and wraps at 2048, which gives
  // animation variable 10 the values 0 to 7. At 3 pixels per frame spin goes 192, 384, 576 and the
  // variable 0, 1, 2. It is written just before Anime_exec because animeVars is shared between
  // tasks.
  w->spin = static_cast<uint16_t>((w->spin + (Abs32(w->roll) >> 16) * 64) & 2047);
  Game_Work.animeVars[10] = w->spin / 256;
  Anime_exec(t);
  Hit_regist(t);
  bool explode = false;
  // Speeds are 16.16, so this means about half a pixel per frame or less. A bomb at rest bursts
  // only when both its roll and its vx are this slow.
  const auto slow = [](int32_t v) { return v >= -0x8000 && v < 0x8000; };
  if (slow(w->roll)) {
    Blast_mark(t);
    if (slow(p->vx)) explode = true;
  }
  if ((t->drawFlags2 & kWallHit) || Hit_attack(t, &Hei_Bomb_Rolling) || (t->drawFlags2 & kKilled)) explode = true;
  // Tested before the burst, so a bomb that leaves the screen ends without an explosion.
  if (Screen_out(t, kOutBox)) Task_exit(t);
  if (explode) bombExplode(t);
}

// ---- rocket ----

void rocketStep(TASK* t) {
  ROCKET_WORK* w = Task_work<ROCKET_WORK>(t);
  TASK_POS* p = t->posLink;
  p->vx = Ease_floor(p->vx, t->groundSpeed, 4);
  // Steers towards a height of 24 above the ground, or downwards as if 64 too high when none is
  // found. With the ground at distance 40, h is -16 and adds -0.125 pixel per frame, while the vy
  // >> 3 term brakes; the two balance at 1 pixel per frame downwards.
  int32_t h = -64;
  if (Map_ground_below(t, -64)) h = 24 - Abs32(Map_regs.distance);
  p->vy = Sub32(Add32(p->vy, Shl32(h, 9)), p->vy >> 3);
  // Picks the animation by climb: whole speeds of -5 and below give 0, -4 to 3 give 1, and 4 or
  // more give 2.
  const int32_t whole = Int16of(p->vy) + 4;
  w->pitch = whole < 0 ? 0 : whole < 8 ? 1 : 2;
  if (Water_blast_1(t)) {
    becomeExplosion(t, static_cast<int16_t>(0xe0ed));
    return;
  }
  // Obj_move may change vx, for instance at a wall; putting it back keeps the easing towards
  // groundSpeed undisturbed.
  w->savedVx = p->vx;
  Obj_move(t);
  p->vx = w->savedVx;
  Game_Work.animeVars[11] = w->pitch;
  Anime_exec(t);
  if (Screen_out(t, kOutBox)) Task_exit(t);
  // Being shot does not burst the rocket: it loses its forward speed and is thrown upwards, and
  // since groundSpeed is left alone here, the next steps speed it up again.
  if (Hit_regist(t)) {
    t->hitStrength = 0;
    p->vx = 0;
    w->savedVx = 0;
    p->vy = Add32(p->vy, Px(4));
  }
  if (Hit_attack(t, &Hei_Rocket_Attack) || (t->drawFlags2 & kWallHit)) {
    Se_req(62, 0);
    explodeAsChild(t, "EFECT_BOMB3X4");
  }
}

// ---- the animation calls ----

struct Launch {
  TaskFn task;
  int16_t up;
  uint16_t style;
  const char* name;
};
const Launch kLaunches[6] = {
    {HEI_GRENADE_Task, 32, 0, "Hei_grenade_throw"}, {HEI_GRENADE_Task, 24, 1, "Hei_grenade_crouch"},
    {HEI_GRENADE_Task, 32, 2, "Hei_grenade_back"},  {HEI_MINE_Task, 0, 0, "Hei_mine_lay"},
    {HEI_BOMB_Task, 20, 0, "Hei_bomb_roll"},        {HEI_ROCKET_Task, 44, 0, "Hei_rocket_fire"},
};

// The call table stores a plain function without a row argument, so each row gets its own instance
// with the number built in.
template <uint32_t kRow>
void launchCall(TASK* task, AnimOperands&) {
  Hei_weapon_launch(task, kRow);
}

}  // namespace

TASK* Hei_weapon_launch(TASK* soldier, uint32_t row) {
  // Rows 69 to 74 map to entries 0 to 5, so 73 picks the bomb; the remainder keeps any other row
  // inside the table.
  const Launch& l = kLaunches[(row - 69) % 6];
  TASK* t = Task_make_child(&Object_Parent, l.task, 32, l.name);
  Obj_copy_pos(soldier, t, 0, l.up);
  Obj_set_flip(soldier, t);
  // Must be set before the new task first runs, because HEI_GRENADE_Task reads the style to choose
  // its direction.
  if (l.task == HEI_GRENADE_Task) Task_work<GRENADE_WORK>(t)->style = l.style;
  // The bomb looks up its hit points with Level_value, so it takes over the soldier's level
  // column.
  if (l.task == HEI_BOMB_Task) t->levelColumn = soldier->levelColumn;
  return t;
}

void Hei_weapon_calls_register() {
  Anim_call_register(69, kOwnerSoldiers, kLaunches[0].name, 0, launchCall<69>);
  Anim_call_register(70, kOwnerSoldiers, kLaunches[1].name, 0, launchCall<70>);
  Anim_call_register(71, kOwnerSoldiers, kLaunches[2].name, 0, launchCall<71>);
  Anim_call_register(72, kOwnerSoldiers, kLaunches[3].name, 0, launchCall<72>);
  Anim_call_register(73, kOwnerSoldiers, kLaunches[4].name, 0, launchCall<73>);
  Anim_call_register(74, kOwnerSoldiers, kLaunches[5].name, 0, launchCall<74>);
}

void HEI_GRENADE_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  GRENADE_WORK* w = Task_work<GRENADE_WORK>(task);
  Obj_set(task, kWeaponBank);
  for (uint16_t pal : {861, 868, 869}) Pal_set(task, pal, 0);
  priority(task, kWeaponPriority);
  task->drawFlags |= kPassThrough;
  Anime_set(task, 79, 256);
  // The backward throw turns the grenade about before Tk01_ahead works out its speed.
  if (w->style == 2) task->drawFlags ^= kMirrored;
  // Throw used when no player is found in the box: a sets the upward speed and b the forward
  // speed, 32 being 1 pixel per frame.
  int32_t a = 64, b = 32;
  TASK* p = nullptr;
  if (Player_target_box(task, &p, &kAimBox) == 0) {
    const int16_t gx = Int16of(task->posLink->absX), gy = Int16of(task->posLink->absY);
    const int16_t dy = static_cast<int16_t>(Int16of(p->posLink->absY) - gy);
    const uint16_t dx = static_cast<uint16_t>(std::abs(Int16of(p->posLink->absX) - gx));
    const int32_t height = gy - Int16of(Camera_y);
    a = height > View.visibleRight - 80 ? 64 : dy <= 96 ? 80 : 112;
    // Only two values of b can come out: 32 when r is below 32, otherwise 96. A level player 100
    // pixels away gives a = 80, r = 40 and b = 96, or 3 pixels per frame; at 20 pixels b is 32. If
    // dx is less than dy / 2, reach wraps to a large number and r becomes a / 2.
    const uint16_t reach = static_cast<uint16_t>(dx - dy / 2);
    const uint16_t r = reach < a / 2 ? reach : static_cast<uint16_t>(a / 2);
    b = ((r + 32) & 0xffc0) + 32;
  }
  TASK_POS* pos = task->posLink;
  pos->vy = static_cast<int32_t>((static_cast<int64_t>(a) * 0x36666) >> 5);
  pos->vx = Tk01_ahead(task, Shl32(b, 11));
  task->step = grenadeStep;
  grenadeStep(task);
}

void HEI_MINE_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  Obj_set(task, kWeaponBank);
  priority(task, kWeaponPriority);
  task->drawFlags |= kPassThrough;
  Anime_set(task, 80, 256);
  Pal_set(task, 530, 0);
  Pal_set(task, 531, 0);
  TASK_POS* p = task->posLink;
  p->y = Add32(p->y, Px(24));
  p->x = Add32(p->x, Tk01_ahead(task, Px(24)));
  // x and y were just moved 24 pixels up and ahead of the launch point, so the absolute position
  // is worked out again before the first step.
  Pos_calc(p);
  p->vx = Tk01_ahead(task, 0x18000);
  *Task_work<MINE_WORK>(task) = MINE_WORK{};
  task->step = mineStep;
  mineStep(task);
}

void HEI_BOMB_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  task->objectId = kSoldierEnemyId;
  Obj_set(task, kWeaponBank);
  Pal_set(task, kSoldierPalette, 0);
  task->drawFlags2 |= kBombTerrainOption;
  task->hitPoints = static_cast<int16_t>(Level_value(task, kHeiBombLifeLevel));
  priority(task, kWeaponPriority);
  Anime_set(task, 78, 256);
  TASK_POS* p = task->posLink;
  p->vx = Tk01_ahead(task, Px(2));
  p->vy = Px(2);
  BOMB_WORK* w = Task_work<BOMB_WORK>(task);
  w->roll = Tk01_ahead(task, Px(3));
  w->spin = 0;
  task->step = bombStep;
  bombStep(task);
}

void HEI_ROCKET_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  task->objectId = kSoldierEnemyId;
  Obj_set(task, kWeaponBank);
  task->drawFlags2 |= kProtected;
  task->drawFlags |= kPassThrough;
  priority(task, kWeaponPriority);
  Pal_set(task, kSoldierPalette, 0);
  Anime_set(task, 76, 256);
  TASK_POS* p = task->posLink;
  p->vy = Px(2);
  p->vx = 0;
  // For the rocket this is the speed that vx eases towards, not a speed along the ground; it
  // starts from 0 and gathers pace.
  task->groundSpeed = Tk01_ahead(task, Px(6));
  task->hitDef = &Hei_Rocket_Damage;
  Task_work<ROCKET_WORK>(task)->pitch = 1;
  task->step = rocketStep;
  rocketStep(task);
}

}  // namespace soldier
