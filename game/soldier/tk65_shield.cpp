// The shield soldier's made tasks: the shield with its own hit points, the
// hand over the planted shield, the gun shots and their flashes and sparks,
// the carried item and the item carrier's explosion; the routines of bank 77
// that set damage boxes and fire the gun.
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_work.h"
#include "game/soldier/tk65.h"
#include "game/soldier/tk65_states.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace soldier::tk65 {

namespace {

constexpr uint8_t kTouched = 0x20;
// kCeiling and kUpsideDown share a value but not a byte: wallSpark reads the first from drawFlags2
// and sets the second in drawFlags.
constexpr uint8_t kCeiling = 0x02;
constexpr uint8_t kUpsideDown = 0x02;
constexpr uint8_t kBlinking = 0x08;
constexpr uint16_t kEffectPriority = 0xe0ed;
constexpr uint16_t kShotPriority = 0xe0ef;
const int16_t kSmallOutBox[4] = {-8, -8, 16, 16};

// The damage boxes the routines set: the body's (class key 6) and the
// shield's (class key 8).
constexpr HIT_DEF box(uint16_t key, int16_t x, int16_t y, int16_t w, int16_t h) {
  return HIT_DEF{key, 2, nullptr, 0, 0, {x, y, w, h}, nullptr};
}
// The boxes are written for the unmirrored soldier, who faces left, so negative x lies ahead: the
// standing body fills 0 to 12 while kShieldFront covers -24 to 0 in front of it.
const HIT_DEF kStanding = box(6, 0, 4, 12, 32);       // 79
const HIT_DEF kWalking = box(6, 4, 4, 8, 32);         // 80
const HIT_DEF kAiming = box(6, -16, 4, 24, 28);       // 81
const HIT_DEF kCrouchLow = box(6, -12, 16, 24, 16);   // 85
const HIT_DEF kCrouchHigh = box(6, -8, 0, 24, 32);    // 87
const HIT_DEF kCoverAimHigh = box(6, -8, 4, 24, 28);  // 88
const HIT_DEF kCoverAimLow = box(6, -12, 4, 24, 28);  // 89
const HIT_DEF kShieldFront = box(8, -24, 0, 24, 40);  // 82
const HIT_DEF kShieldWalk = box(8, -24, 0, 28, 40);   // 92
const HIT_DEF kShieldHigh = box(8, -12, 32, 32, 20);  // 84
const HIT_DEF kShieldLow = box(8, -16, -4, 32, 20);   // 86

const ATTACK_DEF kGunShot{{-4, -4, 8, 8}, 6, 28, 1, 16, nullptr};
// Indexed by ram_phase - 1: phase 1 strikes with a flat strip 32 to 40 up, phase 2 with a taller
// box that reaches further ahead, to -54.
const ATTACK_DEF kRam[2] = {
    {{-32, 32, 32, 8}, 2, 28, 1, 16, nullptr},
    {{-54, 8, 30, 24}, 2, 28, 1, 16, nullptr},
};

// The shield's animation by the body's pose; 0: the shield keeps its own.
constexpr uint32_t kShieldAnim[16] = {47, 48, 0, 0, 34, 36, 38, 15, 0, 49, 50, 23, 25, 51, 0, 0};

// The planted, raised shield's top as a moving solid, left to right.
uint8_t gSolidCells[2][4] = {{72, 76, 80, 84}, {84, 80, 76, 72}};
// Indexed by facing: entry 1 serves the mirrored shield, so it runs through the same four cells in
// reverse order.
GEO_MAP gSolid[2] = {{-2, 4, 4, 1, 0x8000, gSolidCells[0]}, {-2, 4, 4, 1, 0x8000, gSolidCells[1]}};

bool facesRight(const TASK* t) { return t->drawFlags & kMirrored; }

// drawPriority is signed, so kEffectPriority 0xe0ed is stored there as -7955 while basePriority
// keeps 57581.
void priority(TASK* t, uint16_t p) {
  t->basePriority = p;
  t->drawPriority = static_cast<int16_t>(p);
}

// Moves the local and the absolute position by the same whole pixels, so the two stay in step
// without a Pos_update.
void shift(TASK* t, int32_t dx, int32_t dy) {
  TASK_POS& p = *t->posLink;
  p.x = Add32(p.x, Px(dx));
  p.absX = Add32(p.absX, Px(dx));
  p.y = Add32(p.y, Px(dy));
  p.absY = Add32(p.absY, Px(dy));
}
// The low four bits give 0 to 15, so the result runs from -7 to 8 pixels.
int32_t jitter() { return static_cast<int32_t>(Rand_get() & 15) - 7; }

// Does not return, so callers go straight on to their next line for the case where the task lives.
// The ride entry is cleared before the task goes.
[[noreturn]] void end(TASK* t) {
  Ride_regist(t, nullptr);
  Task_exit_tree(t);
}

// ---- the shield ----

void shieldRestStep(TASK* s) {
  // attack_timer is reused as the rest countdown: set to 30 on landing, it ends the shield on the
  // 30th step.
  TK65_WORK* w = work(s);
  Tk65_anime_exec(s);
  if (--w->attack_timer <= 0 || Screen_out(s, kSmallOutBox)) end(s);
}

// The flight of the shield knocked off: 1 once it lands.
bool fly(TASK* s) {
  Obj_move(s);
  // Gravity comes after the move, so the first frame of a flight travels at the full launch speed.
  s->posLink->vy = Add32(s->posLink->vy, work(s)->fall_gravity);
  Tk65_anime_exec(s);
  if (Screen_out(s, kSmallOutBox)) end(s);
  return s->drawFlags & kOnGround;
}

void shieldBounceStep(TASK* s) {
  if (!fly(s)) return;
  Obj_stop(s);
  s->drawFlags2 |= kBlinking;
  work(s)->attack_timer = 30;
  Soldier_state_note(s, "Tk65_shield_rest");
  s->step = shieldRestStep;
}

// The first landing turns into a bounce with a stronger pull: vy 0x99999 is 629145, five times
// 125829, so it reaches exactly 0 after 5 frames and the shield then falls into shieldBounceStep's
// landing.
void shieldFlyStep(TASK* s) {
  if (!fly(s)) return;
  TASK_POS& p = *s->posLink;
  p.vy = 0x99999;
  p.vx = 0x33333;
  work(s)->fall_gravity = -125829;
  Anime_set(s, 45, 256);
  Soldier_state_note(s, "Tk65_shield_bounce");
  s->step = shieldBounceStep;
}

// Both ends of the shield come here, the body killed or its own hit points used up. Without a
// hitDef it takes no more hits, and the new step no longer follows the body. From 503316, less
// 40265 a frame, vy turns negative on the 13th frame.
void flyOff(TASK* s) {
  Soldier_state_note(s, "Tk65_shield_fly");
  Obj_to_map(s);
  s->hitDef = nullptr;
  Pal_flash_reset(s);
  s->hitStrength = 0;
  shift(s, -8, 18);
  TASK_POS& p = *s->posLink;
  p.vy = 0x7ae14;
  p.vx = 0x3d70a;
  work(s)->fall_gravity = -40265;
  Anime_set(s, 45, 256);
  s->step = shieldFlyStep;
}

// Follows the body for one frame: pose, flags, speed, facing and priorities are copied first, then
// the shield animates and takes hits. A missing or idle body ends it before any of the body's work
// is read.
void shieldStep(TASK* s) {
  TASK* body = s->parent;
  if (!body || body->step == Task_idle) end(s);
  TK65_WORK* w = work(s);
  const TK65_WORK* bw = work(body);
  // The animation is restarted only when the pose changes, or it would never get past its first
  // step. Pose 4 starts animation 34; pose 3 has a 0 in the table, so the pose is noted but the
  // current animation runs on.
  if (bw->pose != w->pose) {
    w->pose = bw->pose;
    if (const uint32_t a = kShieldAnim[w->pose & 15]) Anime_set(s, a, 256);
  }
  Pos_update(s);
  // This overwrites the shield's whole flag byte, kT65ShieldHit included, so that bit has to be
  // settled again from Hit_regist further down.
  w->t65_flags = bw->t65_flags;
  s->anime.speed = body->anime.speed;
  s->drawFlags = static_cast<uint8_t>((s->drawFlags & ~kMirrored) | (body->drawFlags & kMirrored));
  priority(s, body->basePriority);
  s->drawPriority = body->drawPriority;
  Tk65_anime_exec(s);
  // Tested before Hit_regist, so the shield of a dead soldier leaves without taking another hit.
  if (body->drawFlags2 & kKilled) return flyOff(s);
  if (Hit_regist(s)) {
    s->hitStrength = 0;
    // The hit is marked in the shield's own work, not the body's. It lasts until the shield's next
    // step.
    w->t65_flags |= kT65ShieldHit;
  } else {
    w->t65_flags &= static_cast<uint8_t>(~kT65ShieldHit);
  }
  if (s->drawFlags2 & kKilled) {
    // The body's step is replaced from outside, so whatever state it was in gives way to
    // Tk65_lose_shield when it next runs.
    body->step = Tk65_lose_shield;
    flyOff(s);
  }
}

// ---- the hand ----

void handStep(TASK* h) {
  TASK* body = h->parent;
  // inCover compares the body's step with the cover step, so raising the gun, flinching or falling
  // ends the hand. cover() makes a new one on each return.
  if (!body || !inCover(body)) end(h);
  h->drawPriority = body->drawPriority;
  Pos_update(h);
  Tk65_anime_exec(h);
}

// ---- shots, flashes and sparks ----

void sparkStep(TASK* t) {
  // The spark ends with its animation or as soon as it is on or past an edge of the view, since
  // the comparisons are strict.
  Pos_update(t);
  const bool ended = Anime_exec(t);
  const int16_t sx = Tk01_screen_x(t), sy = Tk01_screen_y(t);
  if (ended || !(sx > View_left() && sx < View_right()) || !(sy > View_bottom() && sy < View_top())) end(t);
}

// The shot task itself becomes the spark, so its palette is released before the new one is set,
// and its speed is cleared to hold the spark in place.
void sparkLooks(TASK* t) {
  Obj_set(t, 24);
  Pal_release(t);
  Pal_set(t, 514, 0);
  priority(t, kEffectPriority);
  t->posLink->vx = t->posLink->vy = 0;
  t->hitDef = nullptr;
}

void playerSpark(TASK* t) {
  Soldier_state_note(t, "Tk65_player_spark");
  Pal_release(t);
  Pal_set(t, 514, 0);
  shift(t, jitter(), jitter());
  Obj_set(t, 24);
  priority(t, kEffectPriority);
  t->posLink->vx = t->posLink->vy = 0;
  Anime_set(t, 142, 256);
  t->step = sparkStep;
}

void wallSpark(TASK* t) {
  Soldier_state_note(t, "Tk65_wall_spark");
  // Taken before sparkLooks sets the object up anew, so the contact bits are those the shot's last
  // move left.
  const uint8_t second = t->drawFlags2;
  sparkLooks(t);
  // Shots going right (0) stay unmirrored; up (0x40), left (0x80) and down (0xc0) are mirrored.
  if (work(t)->shot_angle >= 0x40)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  // A wall wins over a ceiling, and anything else counts as floor. The scatter runs along the
  // surface: up and down on a wall, sideways on a ceiling or floor.
  if (second & kWallHit) {
    Anime_set(t, 52, 256);
    shift(t, 0, jitter());
  } else if (second & kCeiling) {
    Anime_set(t, 51, 256);
    shift(t, jitter(), 0);
    t->drawFlags |= kUpsideDown;
  } else {
    Anime_set(t, 51, 256);
    shift(t, jitter(), 0);
    // At any ground angle other than 64 the spark is scattered in height as well.
    if (t->groundAngle != 64) shift(t, 0, jitter());
  }
  t->step = sparkStep;
}

// The shot moves first and then tests the players before the map, so a shot that reaches a player
// and a wall in one frame gives the player's spark.
void gunStep(TASK* t) {
  TK65_WORK* w = work(t);
  Obj_move(t);
  if (Hit_attack(t, &kGunShot)) return playerSpark(t);
  // shot_water latches, so Water_blast_0 is no longer asked once it has answered. A shot that has
  // met water then ends at a wall without a spark.
  if (!w->shot_water && Water_blast_0(t)) w->shot_water = 1;
  if (t->drawFlags & kTouched) {
    if (w->shot_water) Task_exit(t);
    return wallSpark(t);
  }
  Anime_exec(t);
  if (Screen_out(t, kSmallOutBox)) end(t);
}

// dx and dy pick one axis and its sign. The level value is shifted up 8 bits: 0x400 becomes
// 0x40000, which is 4 pixels a frame with 16 fraction bits. gunStep runs at once, so the shot
// already moves in its first frame.
void gunSetup(TASK* t, uint8_t angle, int dx, int dy, const char* name) {
  Soldier_state_note(t, name);
  TK65_WORK* w = work(t);
  w->shot_angle = angle;
  w->shot_water = 0;
  Obj_set(t, 22);
  const int32_t s = Shl32(Level_value(t, kTk65ShotSpeedLevel), 8);
  t->posLink->vx = dx * s;
  t->posLink->vy = dy * s;
  priority(t, kShotPriority);
  t->drawFlags |= 0x08;
  Pal_set(t, 34, 0);
  Anime_set(t, 44, 256);
  t->step = gunStep;
  gunStep(t);
}

void flashStep(TASK* t) {
  Pos_update(t);
  if (Tk65_anime_exec(t) || Screen_out(t, kSmallOutBox)) end(t);
}

void flashSetup(TASK* t, uint32_t animation, bool forward, const char* name) {
  Soldier_state_note(t, name);
  Obj_set(t, kShieldBank);
  if (forward) Pal_set(t, 5274, 0);
  Pal_set(t, 890, 0);
  Anime_set(t, animation, 256);
  priority(t, kEffectPriority);
  t->step = flashStep;
  flashStep(t);
}

enum class Aim { kForward, kUp, kDown };

void fire(TASK* t, Aim aim) {
  struct Make {
    TaskFn flash, shot;
    const char *flashName, *shotName;
    int16_t dx, dy;
  };
  // Indexed by Aim, so the rows must keep the enum's order. The offsets put the shot 30 ahead and
  // 28 up, 51 up, or at the feet.
  static const Make kMakes[3] = {
      {Guneff_Task, Gun_Task, "Guneff_Task", "Gun_Task", -30, 28},
      {Guneff_U_Task, Gun_U_Task, "Guneff_U_Task", "Gun_U_Task", -2, 51},
      {Guneff_D_Task, Gun_D_Task, "Guneff_D_Task", "Gun_D_Task", -5, 0},
  };
  const Make& m = kMakes[static_cast<int>(aim)];
  // The sound is asked for before the tasks are made, so it plays even when no task is free for
  // the flash or the shot.
  Se_req(132, 0);
  TASK* f = Task_make_child(t, m.flash, 48, m.flashName);
  if (f != &DummyTask) Obj_set_child(t, f, 0, 0);
  TASK* s = Task_make_child(t, m.shot, 32, m.shotName);
  if (s != &DummyTask) {
    Obj_set_child(t, s, m.dx, m.dy);
    work(s)->t65_flags = work(t)->t65_flags;
  }
}

// ---- the carried item and the carrier's explosion ----

void itemOut(TASK* t, int16_t dy, int32_t vy) {
  TK65_WORK* w = work(t);
  // Death and the loss of the shield can both ask for the item; the dropped bit lets just the
  // first through. It is set below even when Item_make gives the dummy, so there is one try.
  if (!(w->t65_flags & kT65Item) || (w->t65_flags & kT65ItemDropped)) return;
  ITEM_CREATE c{};
  c.kind = static_cast<uint16_t>(w->item_kind);
  c.lifetime = static_cast<uint16_t>(w->item_arg);
  c.creator = -1;
  TASK* item = Item_make(c);
  if (item != &DummyTask) {
    Obj_copy_pos(t, item, 0, dy);
    item->posLink->vy = vy;
  }
  w->t65_flags |= kT65ItemDropped;
}

// Shared by the explosion and the dying carrier, whose step Tk65_die_with_item sets to this.
void bombStep(TASK* t) {
  Pos_update(t);
  if (Tk65_anime_exec(t) || farOff(t)) {
    Ride_regist(t, nullptr);
    Task_exit(t);
  }
}

// ---- the routines ----

template <const HIT_DEF* kDef>
void boxCall(TASK* t, AnimOperands&) {
  // The box is a template argument, so each one gets a routine of its own and the operands go
  // unread.
  t->hitDef = kDef;
}
template <void (*kFire)(TASK*)>
void fireCall(TASK* t, AnimOperands&) {
  kFire(t);
}

}  // namespace

void standBox(TASK* t) { t->hitDef = &kStanding; }

// Hands out the shared table, not a copy, so a write through the pointer would change the solid
// for every soldier with that facing.
GEO_MAP* shieldSolid(TASK* t) { return &gSolid[facesRight(t) ? 1 : 0]; }

void Shield_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  TK65_WORK* w = work(task);
  task->objectId = 0x2a;
  Obj_set(task, kShieldBank);
  // Read before anything here writes it, so the maker must fill in t65_flags before the shield
  // first runs.
  const bool item = w->t65_flags & kT65Item;
  Pal_set(task, item ? 967 : 568, 0);
  Pal_flash(task, item ? 369 : 908);
  task->hitPoints = static_cast<int16_t>(Level_value(task, kTk65ShieldHpLevel));
  task->hitDef = &kShieldFront;
  Obj_at_parent(task, 0, 0);
  // Pose 0 matches animation 47 in kShieldAnim, so the first shieldStep changes the animation only
  // if the body is in another pose.
  w->pose = 0;
  Anime_set(task, 47, 256);
  task->step = shieldStep;
  shieldStep(task);
}

void Hand_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  Obj_set(task, kShieldBank);
  Pal_set(task, work(task)->t65_flags & kT65Item ? 967 : 568, 0);
  // high() reads the hand's own flags, which cover() copied from the body when it made the hand.
  Anime_set(task, high(task) ? 19 : 21, 256);
  Obj_at_parent(task, 0, 0);
  task->hitDef = nullptr;
  task->step = handStep;
  handStep(task);
}

void Gun_Task(TASK* task) {
  const bool right = facesRight(task);
  gunSetup(task, right ? 0 : 0x80, right ? 1 : -1, 0, __func__);
}
void Gun_U_Task(TASK* task) { gunSetup(task, 0x40, 0, 1, __func__); }
void Gun_D_Task(TASK* task) {
  // A downward shot looks the same for both facings; wallSpark sets the mirror again from the
  // angle.
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  gunSetup(task, 0xc0, 0, -1, __func__);
}

void Guneff_Task(TASK* task) { flashSetup(task, 55, true, __func__); }
void Guneff_U_Task(TASK* task) { flashSetup(task, 56, false, __func__); }
void Guneff_D_Task(TASK* task) { flashSetup(task, 57, false, __func__); }

void Item_Bomb_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  Obj_set(task, 23);
  Pal_set(task, 525, 0);
  Anime_set(task, 14, 256);
  task->step = bombStep;
  bombStep(task);
}

}  // namespace soldier::tk65

namespace soldier {

using namespace tk65;

// animeVars is shared by whatever animates, so the three variables are loaded from this task's
// work before the step and stored back after it. The script may change them, and the body's pose
// reaches the shield this way.
uint8_t Tk65_anime_exec(TASK* task) {
  TK65_WORK* w = work(task);
  int32_t* v = Game_Work.animeVars;
  v[0] = w->pose;
  v[1] = w->guard_down;
  v[2] = w->ram_phase;
  v[3] = 1;
  const uint8_t ended = Anime_exec(task);
  w->pose = static_cast<uint8_t>(v[0]);
  w->guard_down = static_cast<uint8_t>(v[1]);
  w->ram_phase = static_cast<uint8_t>(v[2]);
  // Tested after the step, so a script that clears variable 3 wins over a box that a routine set
  // in the same step.
  if (v[3] == 0) task->hitDef = nullptr;
  return ended;
}

void Tk65_ram_attack(TASK* task) {
  // Phase 0 and phases above 2 strike nothing, which also keeps the index within kRam.
  const uint8_t phase = work(task)->ram_phase;
  if (phase == 1 || phase == 2) Hit_attack(task, &kRam[phase - 1]);
}

void Tk65_fire(TASK* task) { fire(task, Aim::kForward); }
void Tk65_fire_up(TASK* task) { fire(task, Aim::kUp); }
void Tk65_fire_down(TASK* task) { fire(task, Aim::kDown); }

void Tk65_item_drop(TASK* task) { itemOut(task, 4, 0); }
void Tk65_item_throw(TASK* task) { itemOut(task, 16, Px(8)); }

// The carrier changes to the common soldier's bank, loses its damage box and plays out under
// bombStep, with the explosion as a child 24 above it. With gore hidden it takes another palette
// and animation 92 is not set.
void Tk65_die_with_item(TASK* task) {
  Soldier_state_note(task, __func__);
  Pal_release(task);
  const bool hidden = Gore_hidden();
  Pal_set(task, hidden ? 931 : 927, 0);
  TASK* b = Task_make_child(task, Item_Bomb_Task, 32, "Item_Bomb_Task");
  if (b != &DummyTask) Obj_at_parent(b, 0, 24);
  Obj_set(task, kSoldierBank);
  if (!hidden) Anime_set(task, 92, 256);
  task->hitDef = nullptr;
  task->step = bombStep;
}

void Tk65_anim_calls_register() {
  struct Row {
    uint32_t index;
    const char* name;
    AnimCallRoutine routine;
  };
  static const Row kRows[] = {
      {79, "Tk65_box_stand", boxCall<&kStanding>},
      {80, "Tk65_box_walk", boxCall<&kWalking>},
      {81, "Tk65_box_aim", boxCall<&kAiming>},
      {82, "Tk65_box_shield", boxCall<&kShieldFront>},
      {83, "Tk65_fire", fireCall<Tk65_fire>},
      {84, "Tk65_box_shield_high", boxCall<&kShieldHigh>},
      {85, "Tk65_box_crouch_low", boxCall<&kCrouchLow>},
      {86, "Tk65_box_shield_low", boxCall<&kShieldLow>},
      {87, "Tk65_box_crouch_high", boxCall<&kCrouchHigh>},
      {88, "Tk65_box_cover_aim_high", boxCall<&kCoverAimHigh>},
      {89, "Tk65_box_cover_aim_low", boxCall<&kCoverAimLow>},
      {90, "Tk65_fire_up", fireCall<Tk65_fire_up>},
      {91, "Tk65_fire_down", fireCall<Tk65_fire_down>},
      {92, "Tk65_box_shield_walk", boxCall<&kShieldWalk>},
  };
  // The index is the number the bank's scripts call a routine by. Rows can change places, but a
  // changed number would run the wrong routine.
  for (const Row& r : kRows) Anim_call_register(r.index, kOwnerSoldiers, r.name, 0, r.routine);
}

}  // namespace soldier
