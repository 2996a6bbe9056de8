// The players' hand grenades, fire bombs and rocket grenades, and the air drag.
#include "game/player/player_grenade.h"

#include <algorithm>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/player/player_pad.h"
#include "game/player/player_rocket.h"
#include "game/player/player_shot.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/effects.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace player {

// Runs the thrown explosives as tasks whose step pointer is the state machine.
// Player_grenade_throw takes one from the player's stock, picks the task by form and kind and
// fills the GRENADE_SETUP at the head of its work area, which the task's first step needs for
// angle, speed and owner. That entry step loads the graphics, counts the grenade in with
// Player_grenade_in and goes straight into its flight step. Flight ends in a burst, in a spread of
// fire patches or off the screen, and these endings go through grenadeEnded, whose flag lets the
// count be given back once.
const ATTACK_DEF Grenade_hand_def{{-6, -6, 12, 12}, 9, 9, 6, 100, nullptr};
const ATTACK_DEF Grenade_hand_burst_def[2] = {{{-40, -16, 80, 32}, 5, 5, 6, 1, nullptr},
                                              {{-24, -16, 48, 112}, 5, 5, 6, 1, nullptr}};
const ATTACK_DEF Grenade_fire_probe_def{{-8, -8, 16, 16}, 7, 0, 6, 0, nullptr};
const ATTACK_DEF Grenade_fire_burst_def{{-40, -32, 80, 128}, 7, 7, 6, 80, nullptr};
const ATTACK_DEF Grenade_fire_patch_def{{-16, 0, 32, 32}, 7, 7, 6, 15, nullptr};
const ATTACK_DEF Grenade_rocket_def{{-6, -6, 12, 12}, 9, 9, 6, 100, nullptr};
const ATTACK_DEF Grenade_rocket_search_def{{-128, -128, 256, 256}, 1, 0, 6, 0, nullptr};
const ATTACK_DEF Grenade_rocket_burst_def{{-32, -32, 64, 64}, 5, 5, 6, 1, nullptr};

namespace {

constexpr uint16_t kFlightPriority = 0xE000, kBurstPriority = 0x1001;
constexpr uint8_t kLayerBit = 0x08, kLowLayers = 0x10, kTouched = 0x20;
constexpr uint32_t kInfiniteBombs = 0x400;
// Speeds are 16.16 pixels a frame with up positive, so a falling speed is negative.
constexpr int32_t kFallingSpeed = -0xFAC68;
// About 11.78 px a frame, and 17.68 when aimed, one and a half times as fast. The fire bomb's pair
// keeps the same ratio.
constexpr int32_t kHandSpeed = 0xBC897, kHandAimedSpeed = 0x11ACE2;
constexpr int32_t kFireSpeed = 0xA4F84, kFireAimedSpeed = 0xF7746;
constexpr int16_t kHandSpin = 640;
constexpr int32_t kPatchStep = 16 << 16;
constexpr int32_t kRocketSpeed = 8 << 16, kRocketTopSpeed = 0x180000, kRocketThrust = 0x7FFF;
constexpr int16_t kRocketSmokeDistance = 16;

void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

GRENADE_SETUP* setup(TASK* t) { return Task_work<GRENADE_SETUP>(t); }

// One report per grenade, whichever way it ends.
void grenadeEnded(uint8_t* ended, uint8_t player) {
  // Several endings can meet in one grenade, such as a second landing on the frame it leaves the
  // screen, so the flag must be zeroed when the task starts and tested here.
  if (*ended) return;
  *ended = 255;
  Player_grenade_out(player);
}

// The throw's velocity added to the thrower's horizontal motion; the
// vertical part replaces the thrower's.
void launch(TASK* t, int32_t speed) {
  int32_t x, y;
  // The set-up angle is 8.8, and its top byte is the direction in 256 steps a turn.
  Polar_vel(speed, static_cast<uint8_t>(setup(t)->angle >> 8), &x, &y);
  TASK_POS& p = *t->posLink;
  p.vy = y;
  p.vx = Add32(p.vx, x);
}

// Whether the grenade is on screen: strictly inside horizontally (widened by
// `margin` either side) and between the bottom and 64 px above the top.
bool onScreen(const TASK* t, int32_t margin) {
  const VIEW_STATE& v = View;
  const int32_t sx = Int16of(Sub32(t->posLink->absX, Camera_x));
  const int32_t sy = Int16of(Sub32(t->posLink->absY, Camera_y));
  return v.visibleLeft - margin < sx && sx < v.visibleRight + margin && v.visibleBottom < sy && sy < v.visibleTop + 64;
}

void stop(TASK* t) { t->posLink->vx = t->posLink->vy = 0; }

TaskFn effect(const char* name) {
  const Effect_Name_Row* row = Effect_by_name(name);
  return row ? row->function : nullptr;
}

// ---- hand grenade ----
HAND_GRENADE_WORK* hand(TASK* t) { return Task_work<HAND_GRENADE_WORK>(t); }

// The first two steps attack once each, first with a wide box and then with a narrower, taller
// one; after that only the animation plays on. burstFrame stops at 2, which keeps the index inside
// the two-entry table.
void handBurstStep(TASK* t) {
  HAND_GRENADE_WORK* w = hand(t);
  if (w->burstFrame < 2) Hit_attack(t, &Grenade_hand_burst_def[w->burstFrame++]);
  Pos_update(t);
  if (Anime_exec(t) || !onScreen(t, 32)) Task_exit(t);
}

// Entered one frame after the flight ends, because the flight only stores it in t->step. The
// flight palette is released before the burst's is set, and the first burst step is called
// directly so that its attack falls in this same frame.
void handBurst(TASK* t) {
  Obj_set(t, 23);
  Player_sound(91);
  Pal_release(t);
  Pal_set(t, 888, 0);
  setPriority(t, kBurstPriority);
  Anime_set(t, 44, 256);
  hand(t)->burstFrame = 0;
  t->step = handBurstStep;
  handBurstStep(t);
}

// The rebound off the surface of angle a: the part across the surface is
// reversed and the spin pulls the rebound along the surface towards its own
// turning, while the surface's drag moves the spin half way to the rolling
// speed. The pull uses the spin from before the drag.
void bounce(TASK* t) {
  HAND_GRENADE_WORK* w = hand(t);
  const uint8_t a = static_cast<uint8_t>(w->contact >> 8);
  // The cosine is read a quarter turn further on, so the table must reach index 319 for an angle
  // of 255.
  const int32_t s = Sine_Table[a], c = Sine_Table[a + 64];
  const int32_t vx = w->savedVx, vy = w->savedVy, spin = w->spin;
  // (s, -c) points along the surface, d is the speed along it and (tx, ty) that part as a vector;
  // twice that vector less the incoming speed is the mirrored speed. With s = 256 and c = 0, a
  // level floor, d is vx >> 8, tx gives vx back and the rebound is (vx, -vy), apart from dropped
  // low bits.
  const int32_t d = Sub32(Mul32(s, vx >> 8), Mul32(c, vy >> 8)) >> 8;
  const int32_t tx = Mul32(s, d), ty = Mul32(Neg32(c), d);
  const int32_t rx = Sub32(Shl32(tx, 1), vx), ry = Sub32(Shl32(ty, 1), vy);
  // On that level floor this is about vx >> 11: 8 px a frame rolls at 256 spin units, so a spin of
  // 640 eases half way to 448.
  const int32_t roll = Sub32(Mul32(s, tx >> 8), Mul32(c, ty >> 8)) >> 11;
  w->spin = static_cast<int16_t>(Ease_floor(spin, roll, 1));
  // The speed along the surface that the spin asks for, before scaling by s and c. A spin of 640
  // gives 5120, which times 256 is 20 px a frame; the rebound goes half way there, so 8 px along a
  // level floor becomes 14.
  const int32_t k = static_cast<int16_t>(Shl32(spin, 3));
  TASK_POS& p = *t->posLink;
  p.vx = Add32(rx, Sub32(Mul32(k, s), tx) >> 1);
  p.vy = Add32(ry, Sub32(Mul32(Neg32(k), c), ty) >> 1);
  // bounces starts at 1: the first landing leaves 0 and the grenade flies on, the second leaves -1
  // and bursts. stop() then throws away the rebound just worked out.
  if (--w->bounces < 0) {
    grenadeEnded(&w->ended, w->setup.player);
    stop(t);
    t->step = handBurst;
  }
}

void handFlightStep(TASK* t) {
  HAND_GRENADE_WORK* w = hand(t);
  TASK_POS& p = *t->posLink;
  // The attack is tried before the move, and any non-zero result ends the flight without the
  // grenade moving again.
  if (Hit_attack(t, &Grenade_hand_def)) {
    Obj_map_check(t);
    grenadeEnded(&w->ended, w->setup.player);
    stop(t);
    Anime_exec(t);
    t->step = handBurst;
    return;
  }
  // bounce() needs the incoming speed, so it is kept before Obj_move can change it on contact.
  w->savedVx = p.vx;
  w->savedVy = p.vy;
  Obj_move(t);
  // Map_regs is shared by the collision code, so the surface is copied before another call can
  // overwrite it.
  w->contact = Map_regs.shape;
  if (t->drawFlags & kGrounded) {
    Blast_mark(t);
    bounce(t);
  }
  Air_drag(t);
  // The mask keeps the accumulator within one turn for either sign of spin: 100 with a spin of
  // -640 wraps to 7652.
  w->spinAcc = static_cast<uint16_t>((w->spinAcc + w->spin) & 8191);
  // Loses 1/32 a frame, so 640 becomes 620. The shift rounds down, which leaves a positive spin
  // below 32 as it is and brings a negative one to 0.
  w->spin = static_cast<int16_t>(w->spin - (w->spin >> 5));
  // A value of 0-31 for the animation, passed in a slot shared by all tasks, so it must be written
  // just before Anime_exec.
  Game_Work.animeVars[0] = w->spinAcc >> 8;
  Anime_exec(t);
  if (!onScreen(t, 0)) {
    grenadeEnded(&w->ended, w->setup.player);
    Task_exit(t);
  }
}

// ---- fire bomb ----
FIRE_BOMB_WORK* fire(TASK* t) { return Task_work<FIRE_BOMB_WORK>(t); }

// Used both as a step and as a direct call. Task_exit does not come back, so nothing after a call
// to this runs.
[[noreturn]] void fireEnd(TASK* t) {
  grenadeEnded(&fire(t)->ended, fire(t)->setup.player);
  Task_exit(t);
}

// Makes a patch at the bomb's position that will take `steps` moves of groundSpeed along the
// ground before it burns. The fields are filled here because the patch's own first step reads
// them, and the attack flags carry over from the bomb.
TASK* firePatch(TASK* bomb, uint16_t reserve, int8_t steps, int32_t groundSpeed) {
  TASK* f = Task_make_child(bomb, FIRE_EFCT_TASK, reserve, "FIRE_EFCT_TASK");
  Obj_set_child(bomb, f, 0, 0);
  f->attackFlags = bomb->attackFlags;
  Task_work<FIRE_PATCH_WORK>(f)->steps = steps;
  f->groundSpeed = groundSpeed;
  return f;
}

void fireSpreadStep(TASK* t) {
  FIRE_BOMB_WORK* w = fire(t);
  Obj_map_check(t);
  // Sends out a pair, one patch to each side, on every second frame. The counter doubles as the
  // distance: pairs 1 to 4 take 1 to 4 moves of 16 px, so the row reaches 64 px either way from
  // the middle patch.
  if (--w->spreadTimer <= 0) {
    ++w->spreadCount;
    w->spreadTimer = 2;
    firePatch(t, 32, w->spreadCount, kPatchStep);
    firePatch(t, 32, w->spreadCount, Neg32(kPatchStep));
  }
  // The fourth pair makes the count 4 and ends the spread; leaving the screen ends it sooner. The
  // bomb itself goes on the next frame.
  if (w->spreadCount > 3 || !onScreen(t, 0)) t->step = fireEnd;
}

void fireSpread(TASK* t) {
  FIRE_BOMB_WORK* w = fire(t);
  Disp_off(t);
  w->spreadCount = 0;
  t->groundSpeed = 0;
  t->posLink->y = Add32(t->posLink->y, 4);
  Pos_update(t);
  // The middle patch takes no moves, so its ground speed does not matter.
  firePatch(t, 16, 0, kPatchStep);
  // Zero makes the first pair come out in this same frame, through the direct call below.
  w->spreadTimer = 0;
  Player_sound(101);
  t->step = fireSpreadStep;
  fireSpreadStep(t);
}

// The explosion picture is a separate child task, while the damage is done here by the bomb, which
// then ends at once.
[[noreturn]] void fireBurst(TASK* t) {
  Player_sound(91);
  TASK* e = Task_make_child(t, effect("EFECT_BOMB5X7_FIRE"), 32, "EFECT_BOMB5X7_FIRE");
  Obj_set_child(t, e, 0, 0);
  setPriority(e, kBurstPriority);
  Hit_attack(t, &Grenade_fire_burst_def);
  fireEnd(t);
}

void fireFlightStep(TASK* t) {
  const uint16_t r = Hit_attack(t, &Grenade_fire_probe_def);
  // Only results 1 and 2 burst the bomb; with any other result it flies on. fireBurst does not
  // return, so the move below is skipped.
  if (r == 1 || r == 2) fireBurst(t);
  Obj_move(t);
  Air_drag(t);
  Anime_exec(t);
  // Landing is tested before the screen edge, so a bomb that lands while just outside still starts
  // its spread, whose own screen test then cuts it short.
  if (t->drawFlags & kGrounded)
    t->step = fireSpread;
  else if (!onScreen(t, 0))
    t->step = fireEnd;
}

void patchStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || !onScreen(t, 0)) Task_exit(t);
}

void patchFirstStep(TASK* t) {
  // All the moves are made within one frame, so the patch first appears at its final place.
  for (int8_t i = 0; i < Task_work<FIRE_PATCH_WORK>(t)->steps; ++i) {
    Obj_move_ground(t);
    // A patch that loses the ground on the way is dropped before it attacks, so the fire does not
    // carry on past an edge.
    if (!(t->drawFlags & kGrounded)) Task_exit(t);
  }
  Pos_update(t);
  // The patch attacks once, here; patchStep only plays out the animation.
  Hit_attack(t, &Grenade_fire_patch_def);
  t->step = patchStep;
}

// ---- rocket ----
GRENADE_ROCKET_WORK* rocket(TASK* t) { return Task_work<GRENADE_ROCKET_WORK>(t); }

void rocketBurstStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void rocketBurstShow(TASK* t) {
  Obj_set(t, 23);
  setPriority(t, kBurstPriority);
  t->drawFlags2 |= kKilled;
  Pal_release(t);
  Pal_set(t, 2059, 0);
  Anime_set(t, 22, 256);
  stop(t);
  t->step = rocketBurstStep;
  rocketBurstStep(t);
}

// The blast attack is made in the frame of contact, at the place of contact, and the burst picture
// follows on the next frame.
void rocketBurst(TASK* t) {
  Player_sound(64);
  grenadeEnded(&rocket(t)->ended, rocket(t)->setup.player);
  Hit_attack(t, &Grenade_rocket_burst_def);
  t->step = rocketBurstShow;
}

void rocketFlightStep(TASK* t) {
  GRENADE_ROCKET_WORK* w = rocket(t);
  // The touched flag is tested before this frame's move, so contact left over from the last step
  // ends the flight here.
  if (Hit_attack(t, &Grenade_rocket_def) || (t->drawFlags & kTouched)) return rocketBurst(t);
  // Adds just under half a pixel a frame and reaches the cap of 24 px on the 49th step. As it
  // starts from 0, the rocket first slows from 8 px to about 7.06 and then speeds up.
  w->targetSpeed = std::min(Add32(w->targetSpeed, kRocketThrust), kRocketTopSpeed);
  uint16_t& heading = w->setup.angle;
  int32_t u = 0;
  if (w->homing) {
    // The steering time runs down whether or not there is a target.
    --w->homing;
    Hit_attack(t, &Grenade_rocket_search_def);
    // The search attack above leaves its choice in this global, so it must be read before any
    // other attack is made. With no target u stays 0.
    if (Hit_victim_max_hp) {
      // 0x80 aims at the middle of the 8-bit direction step.
      const uint16_t aim = static_cast<uint16_t>((Obj_angle_to_target(t, Hit_victim_max_hp) << 8) + 0x80);
      // The signed 16-bit difference takes the shorter way round: heading 0xF000 and aim 0x1080
      // give +0x2080, through zero. Times 8192 is one eighth of it in 16.16, here 1040 units, and
      // from rest the easing below turns 520 in the first frame.
      u = static_cast<int16_t>(aim - heading) * 8192;
    }
  }
  // Without a target, or once homing has run out, the turn rate halves each frame and the rocket
  // straightens.
  w->turnRate = Ease_floor(w->turnRate, u, 1);
  heading = static_cast<uint16_t>(heading + (w->turnRate >> 16));
  t->groundSpeed = Ease_floor(t->groundSpeed, w->targetSpeed, 3);
  int32_t px, py;
  Polar_vel(t->groundSpeed, static_cast<uint8_t>(heading >> 8), &px, &py);
  TASK_POS& p = *t->posLink;
  // The actual speed follows the heading by an eighth a frame, so the rocket swings wide in turns
  // and sheds the thrower's motion gradually.
  p.vx = Ease_floor(p.vx, px, 3);
  p.vy = Ease_floor(p.vy, py, 3);
  // Rounds the heading to the nearest of 32 directions, held in the high byte: 0x4000 gives
  // 0x0800, direction 8, and 0xFFFF rounds round to 0.
  w->frameSelect = static_cast<uint16_t>(((heading >> 3) + 128) & 0x1F00);
  t->message[1] = static_cast<uint8_t>(heading >> 8);
  Obj_move(t);
  const VIEW_STATE& v = View;
  const int32_t sx = Int16of(Sub32(p.absX, Camera_x)), sy = Int16of(Sub32(p.absY, Camera_y));
  // Stricter than onScreen(): the rocket gets no extra 64 px above the top.
  if (!(v.visibleLeft < sx && sx < v.visibleRight && v.visibleBottom < sy && sy < v.visibleTop)) {
    grenadeEnded(&w->ended, w->setup.player);
    Task_exit(t);
  }
  Game_Work.animeVars[1] = w->frameSelect >> 8;
  Anime_exec(t);
}

// Rows are forms and columns bomb kinds. Column 0 is null in every row, so an out-of-range kind,
// which is folded to 0, gives no task.
constexpr TaskFn kGrenadeTable[4][4] = {
    {nullptr, Pgrenade_hand, Pgrenade_fire, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, Pgrenade_rocket, Pgrenade_rocket, Pgrenade_rocket},
};

}  // namespace

void Grenade_set(TASK* grenade, uint8_t angle, uint8_t player, uint8_t player2, uint8_t kind, uint8_t aimed) {
  GRENADE_SETUP* s = setup(grenade);
  s->player = player;
  s->player2 = player2;
  s->angle = static_cast<uint16_t>(angle << 8);
  s->kind = kind;
  s->aimed = aimed;
}

TaskFn Grenade_task(uint8_t form, uint8_t kind) { return kGrenadeTable[form & 3][kind > 3 ? 0 : kind]; }

// The shift rounds down, so a target of 0 would leave a small negative speed moving past rest.
// With 15, a speed of -1 gains (15 + 1) >> 4 = 1 and stops, and 0 gains nothing and stays.
void Air_drag(TASK* task) {
  TASK_POS& p = *task->posLink;
  const int32_t toward = p.vx <= 0 ? 15 : 0;
  p.vx = Ease_floor(p.vx, toward, 4);
  p.vy = Ease_floor(p.vy, kFallingSpeed, 4);
}

void Pgrenade_hand(TASK* t) {
  HAND_GRENADE_WORK* w = hand(t);
  Obj_set(t, 18);
  Pal_set(t, 636, 0);
  Anime_set(t, 2, 256);
  launch(t, w->setup.aimed ? kHandAimedSpeed : kHandSpeed);
  w->spinAcc = 0;
  // The facing must be read before kMirrored is cleared below; from then on the turn is shown by
  // the animation value.
  w->spin = (t->drawFlags & kMirrored) ? -kHandSpin : kHandSpin;
  setPriority(t, kFlightPriority);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags | kLowLayers) & ~kMirrored);
  w->bounces = 1;
  w->ended = 0;
  Water_wade_1(t);
  Player_grenade_in(w->setup.player);
  t->step = handFlightStep;
  handFlightStep(t);
}

void Pgrenade_fire(TASK* t) {
  FIRE_BOMB_WORK* w = fire(t);
  Obj_set(t, 19);
  Pal_set(t, 515, 0);
  Anime_set(t, 2, 256);
  launch(t, w->setup.aimed ? kFireAimedSpeed : kFireSpeed);
  t->drawFlags |= kLowLayers;
  w->ended = 0;
  Player_grenade_in(w->setup.player);
  setPriority(t, kFlightPriority);
  t->step = fireFlightStep;
  fireFlightStep(t);
}

// Drops to the ground before the first step, whose moves end the patch if it is not grounded.
void FIRE_EFCT_TASK(TASK* t) {
  Obj_set(t, 24);
  Obj_drop_ground(t);
  Pal_set(t, 213, 0);
  setPriority(t, kBurstPriority);
  Anime_set(t, 185, 256);
  t->step = patchFirstStep;
  patchFirstStep(t);
}

void Pgrenade_rocket(TASK* t) {
  GRENADE_ROCKET_WORK* w = rocket(t);
  Obj_set(t, 20);
  t->message[1] = static_cast<uint8_t>(w->setup.angle >> 8);
  P_rocket_smoke_make(t, kRocketSmokeDistance, 0);
  Anime_set(t, 2, 256);
  Pal_set(t, 2158, 0);
  w->ended = 0;
  Player_grenade_in(w->setup.player);
  setPriority(t, kFlightPriority);
  Player_sound(103);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags | kLayerBit) & ~kMirrored);
  w->targetSpeed = 0;
  TASK_POS& p = *t->posLink;
  w->turnRate = static_cast<uint16_t>(Neg32(p.vy) >> 6);
  t->groundSpeed = kRocketSpeed;
  int32_t x, y;
  Polar_vel(kRocketSpeed, static_cast<uint8_t>(w->setup.angle >> 8), &x, &y);
  // Unlike launch(), this adds to the thrower's vertical motion as well.
  p.vx = Add32(p.vx, x);
  p.vy = Add32(p.vy, y);
  w->homing = kRocketHomingFrames;
  t->step = rocketFlightStep;
  rocketFlightStep(t);
}

TASK* Player_grenade_throw(TASK* thrower, int n, int16_t dx, int16_t dy) {
  TASK* player = Player_by_nonzero(n);
  if (!Task_alive(player)) return &DummyTask;
  PLAYER_WORK* pw = Player_work(player);
  // With the debug flag set, the stock is neither tested nor reduced.
  if (!(Debug_flags & kInfiniteBombs)) {
    if (pw->bombs == 0) return &DummyTask;
    --pw->bombs;
  }
  const uint8_t kind = pw->bomb_kind > 3 ? 0 : pw->bomb_kind;
  TASK* g = Task_make_child(&Object_Parent, Grenade_task(pw->form, kind), 16, "grenade_func");
  // Directions run 256 to a turn with 64 straight up, so 32 and 96 are the upward diagonals.
  g->attackFlags = thrower->attackFlags;
  // The launch mirrors the offset by the thrower's facing.
  uint8_t angle = (thrower->drawFlags & kMirrored) ? 96 : 32;
  uint8_t aimed = 0;
  // Only this character aims. Input towards the facing is tested first, then up or down alone;
  // down counts only in the air. With none of these the default diagonal and the slower speed
  // stay.
  if (pw->character == 2) {
    const uint16_t in = Pad_player_get(pw->port)->pressed;
    const bool airborne = !(thrower->drawFlags & kGrounded);
    const bool left = thrower->drawFlags & kMirrored;
    if (!left && (in & kRight)) {
      aimed = 1;
      angle = (in & kUp) ? 32 : (airborne && (in & kDown)) ? 224 : 16;
    } else if (left && (in & kLeft)) {
      aimed = 1;
      angle = (in & kUp) ? 96 : (airborne && (in & kDown)) ? 208 : 80;
    } else if (in & kUp) {
      aimed = 1, angle = 64;
    } else if (airborne && (in & kDown)) {
      aimed = 1, angle = 192;
    }
  }
  Grenade_set(g, angle, pw->port, pw->port, kind, aimed);
  // A failed creation gives the dummy task, which is returned without being launched.
  if (g != &DummyTask) Pl_child_launch(thrower, g, dx, dy);
  return g;
}

}  // namespace player
