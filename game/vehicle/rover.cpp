// The cannon cart: loose, hitched behind the donkey, its pole and cannon, the runaway and the wreck.
#include "game/vehicle/rover.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/sound.h"
#include "game/vehicle/ass.h"
#include "game/vehicle/ride_kit.h"
#include "game/vehicle/tank_shell.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace vehicle {

namespace {

using namespace ride;

constexpr uint16_t kPriority = 2048;
constexpr uint16_t kPalette = 4318, kSmokePalette = 4319, kWreckPalette = 867;
constexpr uint16_t kCannonAnim = 18, kFiringAnim = 20, kPoleAnim = 22, kSmokeAnim = 24;
constexpr int16_t kSoundBlast = 59;
constexpr int16_t kSmokeFrames = 10;
// Speeds are 16.16 pixels a frame with y upward: 0x8000 is half a pixel, kJump 4.5 pixels up,
// kFallTarget 16 down.
constexpr int32_t kHalf = 0x8000, kRolling = 2 << 16, kJumpPull = 1 << 16, kJump = 0x48000;
constexpr int32_t kRunStep = 0x8000, kRunTop = 3 << 16, kFallTarget = -(16 << 16);
constexpr int8_t kPoleSwing = -8, kPoleDroop = 24;
constexpr int8_t kPoleLimit = 56;
constexpr uint8_t kHitchedFlag = 0x08, kPoseFlag = 0x02;
constexpr uint8_t kMessageEnd = 0, kMessageLoose = 1;

// The order is fixed: the values index Ass_Pose_Table and are also compared with the donkey's own
// pose.
enum Pose : uint8_t { kStopped, kRight, kLeft, kJumping, kLanding };

const HIT_DEF kHitch{6, 1, nullptr, 0, 0, {22, 8, 8, 24}, nullptr};
const ATTACK_DEF kMuzzleBlast{{-16, -4, 56, 32}, 5, 5, 6, 50, nullptr};
// Round the cart, as the tank's charge blast: the box the design gives lay
// from 256 to 768 pixels above it.
const ATTACK_DEF kWreckBlast{{-320, -256, 640, 512}, 5, 5, 6, 10, nullptr};
const int16_t kStageBox[4] = {-80, -32, 112, 64};
constexpr Puff kPuffs[4] = {{-14, 40, 10}, {10, -16, 7}, {9, 37, 7}, {-7, -4, 5}};

uint8_t gSolidCells[6] = {0x59, 0x59, 0x59, 0x59, 0x59, 0x59};
GEO_MAP gSolid{0, 0, 6, 1, 0x8000, gSolidCells};

ROVER_WORK* rw(TASK* t) { return Rover_work(t); }
bool facesLeft(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }

// Besides restarting the cart's animation it raises kPoseFlag, by which cannonStep learns that it
// must change its own animation to match.
void setPose(TASK* t, uint8_t pose) {
  ROVER_WORK* w = rw(t);
  w->pose = pose;
  Anime_set(t, Ass_Pose_Table[pose].rover, 256);
  w->flags |= kPoseFlag;
}

// The parts read what lies in vars: 4 and 5 place the cannon, 6 and 7 the pole's pivot.
// hitchedStep takes a nonzero result as the animation's end.
uint8_t animate(TASK* t) { return anime(t, rw(t)->vars, 8); }

// Null when the link gives no donkey, so test the result before use.
TASK* assOf(TASK* t) { return Vehicle_linked(rw(t)->ass); }

void smoke(TASK* t) {
  ROVER_WORK* w = rw(t);
  // Counting down from 10, nine calls return here and the tenth makes a pair of puffs, one
  // drifting each way.
  if (--w->smoke > 0) return;
  w->smoke = kSmokeFrames;
  for (int16_t vx : {-4, 4}) {
    TASK* s = Task_make(t, ROVER_SMOKE_TASK, 16, "ROVER_SMOKE_TASK");
    if (s == &DummyTask) continue;
    Obj_copy_pos(t, s, static_cast<int16_t>(facesLeft(t) ? 24 : -24), 72);
    s->posLink->vx = Px(vx);
    s->posLink->vy = Px(4);
  }
}

void runaway(TASK* t);

// Smoke, the solid on its back, the donkey's messages.
void roverFrame(TASK* t) {
  smoke(t);
  GeoObj_set_at(t, &gSolid, -20, 60);
  // Without a donkey linked, neither the end message nor the facing test below applies.
  if (Task_ref_is_none(rw(t)->ass)) return;
  if (t->message[kMessageEnd]) Task_exit_tree(t);
  TASK* ass = assOf(t);
  if (ass && facesLeft(ass)) {
    // Left for the pole, which goes from pulling to drooping when it sees this; the cart itself
    // changes step through runaway.
    t->message[kMessageLoose] = 1;
    runaway(t);
  }
}

// The pole's pull and the cart's own speed, slowed by an eighth and by half a
// pixel a frame toward 0.
int32_t pulledSpeed(TASK* t) {
  const ROVER_WORK* w = rw(t);
  // Under a steady pull of 1 pixel the speed settles at 3: 1 + 3 = 4, less an eighth is 3.5, less
  // the half is 3 again. From rest a pull of half a pixel moves nothing, as 0.4375 falls below the
  // half.
  int32_t s = Add32(w->pullX, t->posLink->vx);
  s = Sub32(s, s >> 3);
  // Clamping to exactly 0 matters: hitchedStep goes back to the stopped pose only when the speed
  // equals 0.
  if (s > 0) s = s > kHalf ? s - kHalf : 0;
  if (s < 0) s = s < -kHalf ? s + kHalf : 0;
  t->groundSpeed = t->posLink->vx = s;
  return s;
}

void followAssPriority(TASK* t) {
  TASK* ass = assOf(t);
  if (!ass) return;
  t->basePriority = ass->basePriority;
  // Facing right, the cart's value is one above the donkey's; facing left, they are equal.
  t->drawPriority = static_cast<int16_t>(ass->drawPriority + (facesLeft(ass) ? 0 : 1));
}

void jumping(TASK* t);

void hitchedStep(TASK* t) {
  ROVER_WORK* w = rw(t);
  const int32_t s = pulledSpeed(t);
  // A landing plays to its end before the speed may choose a pose again. The rolling poses start
  // above 2 pixels a frame but last until the speed is 0, so a slow cart doesn't flicker between
  // poses.
  if (w->pose != kLanding) {
    if (s > kRolling && w->pose != kRight) setPose(t, kRight);
    if (s < -kRolling && w->pose != kLeft) setPose(t, kLeft);
    if (s == 0 && w->pose != kStopped) setPose(t, kStopped);
  }
  TASK* ass = assOf(t);
  // The cart leaves the ground only when the donkey is in its jumping pose and the pole already
  // pulls up by more than 1 pixel. The return skips the rest of the hitched frame.
  if (ass && Ass_work(ass)->pose == kJumping && w->pullY > kJumpPull) return jumping(t);
  followAssPriority(t);
  Obj_move_ground_pl(t);
  if (animate(t) && w->pose == kLanding) setPose(t, kStopped);
  roverFrame(t);
}

void jumpingStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Closes 1/32 of the gap to the fall speed each frame: from 4.5 the first step takes off 20.5 /
  // 32, about 0.64, leaving 3.86.
  p.vy = Add32(p.vy, Sub32(kFallTarget, p.vy) >> 5);
  pulledSpeed(t);
  followAssPriority(t);
  Obj_move_pl(t);
  if (Task_on_ground(t)) {
    setPose(t, kLanding);
    Vehicle_note(t, "Rover_hitched");
    t->step = hitchedStep;
  }
  animate(t);
  // Kept last: roverFrame may switch the step to runawayStep, and a step set after it, such as
  // hitchedStep above, would undo that.
  roverFrame(t);
}

void looseStep(TASK* t) {
  ROVER_WORK* w = rw(t);
  // The pole raises this flag once it has swung onto the donkey's hitch point. The cart measures
  // nothing itself; it only passes the news to the donkey and changes step.
  if (w->flags & kHitchedFlag) {
    if (TASK* ass = assOf(t)) Ass_work(ass)->flags |= kHitched;
    setPose(t, kStopped);
    Vehicle_note(t, "Rover_hitched");
    return Task_enter(t, hitchedStep);
  }
  if (Task_on_ground(t))
    Obj_move(t);
  else
    Obj_move_gravity(t);
  animate(t);
  // Done in the loose step alone, so a hitched or runaway cart no longer registers its hitch box.
  Hit_regist(t);
  roverFrame(t);
}

void jumping(TASK* t) {
  setPose(t, kJumping);
  t->posLink->vy = kJump;
  t->drawFlags &= static_cast<uint8_t>(~kOnGround);
  Vehicle_note(t, "Rover_jumping");
  Task_enter(t, jumpingStep);
}

void explosionStep(TASK* t) {
  Vehicle_note(t, "Rover_exp");
  Obj_map_check(t);
  if (Anime_exec(t)) Task_exit(t);
}

void wreck(TASK* t) {
  Vehicle_note(t, "Rover_wreck");
  Obj_stop(t);
  Se_req(kSoundBlast, 0);
  Hit_attack(t, &kWreckBlast);
  // The qualifier selects the ride kit's function, which the one-argument wreck here would
  // otherwise hide.
  ride::wreck(t, kPuffs, ROVER_EXP_TASK, "ROVER_EXP_TASK", 8);
  Task_exit_tree(t);
}

void runawayStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // The test comes before the addition: from rest 3 pixels are reached in six frames, while 2.75
  // still goes to 3.25. A cart that is already faster keeps its speed.
  if (p.vx < kRunTop) p.vx = Add32(p.vx, kRunStep);
  t->groundSpeed = p.vx;
  Obj_move_ground_pl(t);
  animate(t);
  if (t->drawFlags2 & kWallHit) return wreck(t);
  smoke(t);
  GeoObj_set_at(t, &gSolid, -20, 60);
  if (Stage_out_dir(t, kStageBox)) Task_exit_tree(t);
}

void runaway(TASK* t) {
  setPose(t, kRight);
  t->hitDef = nullptr;
  Vehicle_note(t, "Rover_runaway");
  // runawayStep no longer calls roverFrame, so from here the donkey's messages and facing have no
  // effect on the cart.
  t->step = runawayStep;
}

// The pole and the cannon each hold one of these. The pole copies the donkey's link once, on
// leaving its waiting state; the cannon copies it afresh each frame.
struct PART_WORK {
  uint8_t started;
  uint8_t state;    // the pole's: 0 waiting, 1 swinging, 2 pulling, 3 drooping
  uint8_t ownShot;  // the cannon's
  uint8_t pose;
  TaskRef ass;
};

PART_WORK* pw(TASK* t) { return Task_work<PART_WORK>(t); }

// The pole's pivot on its cart, and its priority.
void atPivot(TASK* t, TASK* rover) {
  const ROVER_WORK* w = rw(rover);
  Obj_at_parent(t, static_cast<int16_t>(facesLeft(rover) ? -w->vars[6] : w->vars[6]), w->vars[7]);
  Pos_update(t);
  Shadow_source_set(rover, w->vars[7]);
  t->basePriority = rover->basePriority;
  t->drawPriority = static_cast<int16_t>(rover->drawPriority + (facesLeft(rover) ? 0 : 1));
}

// From the pivot to the donkey's hitch point, whole pixels.
bool toHitch(TASK* t, int32_t* dx, int32_t* dy) {
  // With no donkey the result is false and dx and dy are left as they were.
  TASK* ass = Vehicle_linked(pw(t)->ass);
  if (!ass) return false;
  const ASS_WORK* a = Ass_work(ass);
  const int16_t hx = facesLeft(ass) ? static_cast<int16_t>(-a->vars[6]) : a->vars[6];
  *dx = Int16of(ass->posLink->absX) + hx - Int16of(t->posLink->absX);
  *dy = Int16of(ass->posLink->absY) + a->vars[7] - Int16of(t->posLink->absY);
  return true;
}

// Rounds down, not toward 0: 1.625 gives 1.5, and -0.125 gives -0.5.
int32_t halfPixels(int32_t v) { return v & ~0x7FFF; }

void poleStep(TASK* t) {
  PART_WORK* w = pw(t);
  TASK* rover = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  ROVER_WORK* r = rw(rover);
  // Must precede toHitch, which measures from the pole's own absolute position.
  atPivot(t, rover);
  int32_t dx = 0, dy = 0;
  switch (w->state) {
    case 0:
      t->anime.rotation = 64;
      if (!Task_ref_is_none(r->ass)) {
        w->ass = r->ass;
        w->state = 1;
      }
      Vehicle_note(t, "Rover_pole_waiting");
      break;
    case 1:
      t->anime.rotation = static_cast<uint8_t>(t->anime.rotation + kPoleSwing);
      Vehicle_note(t, "Rover_pole_swinging");
      if (!toHitch(t, &dx, &dy)) break;
      // The signed byte difference keeps the test right across 0: for a target of 250, rotation 0
      // gives 6 and swings on, then 248 gives -2 and snaps to 250.
      if (const uint8_t target = Atan_get(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
          static_cast<int8_t>(t->anime.rotation - target) <= 0) {
        t->anime.rotation = target;
        r->flags |= kHitchedFlag;
        w->state = 2;
      }
      break;
    case 2: {
      Vehicle_note(t, "Rover_pole_pulling");
      if (!toHitch(t, &dx, &dy)) {
        // With the donkey gone the pull must be cleared, or the last one would drive the cart on;
        // pulledSpeed then slows it to a stop.
        r->pullX = r->pullY = 0;
      } else {
        int8_t a = static_cast<int8_t>(Atan_get(static_cast<int16_t>(dx), static_cast<int16_t>(dy)));
        a = a < -kPoleLimit ? static_cast<int8_t>(-kPoleLimit) : a > kPoleLimit ? kPoleLimit : a;
        t->anime.rotation = static_cast<uint8_t>(a);
        int32_t cx = 0, cy = 0;
        Polar_vel(5 << 16, static_cast<uint8_t>(a), &cx, &cy);
        // The pull is whatever exceeds a pole of 5 pixels. A level hitch point 8 pixels ahead
        // pulls by 3, and one 3 pixels ahead pushes back by 2.
        r->pullX = halfPixels(Sub32(Px(dx), cx));
        r->pullY = halfPixels(Sub32(Px(dy), cy));
      }
      if (rover->message[kMessageLoose]) w->state = 3;
      break;
    }
    default:
      Vehicle_note(t, "Rover_pole_drooping");
      t->anime.rotation = static_cast<uint8_t>(t->anime.rotation + kPoleDroop);
      break;
  }
  Anime_exec(t);
}

uint16_t cannonAnim(uint8_t pose) {
  // Landing has the plain cannon instead of its table entry, and a pose of 9 or more falls back to
  // row 0.
  return pose == kLanding ? kCannonAnim : Ass_Pose_Table[pose < 9 ? pose : 0].cannon;
}

void cannonStep(TASK* t) {
  PART_WORK* w = pw(t);
  TASK* rover = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  ROVER_WORK* r = rw(rover);
  Vehicle_note(t, w->ownShot ? "Cannon_firing" : "Cannon");
  Obj_set_flip(rover, t);
  t->basePriority = rover->basePriority;
  t->drawPriority = static_cast<int16_t>(rover->drawPriority + 1);
  w->pose = r->pose;
  w->ass = r->ass;
  Obj_at_parent(t, static_cast<int16_t>(facesLeft(rover) ? -r->vars[4] : r->vars[4]), r->vars[5]);
  Pos_update(t);
  TASK* ass = Vehicle_linked(w->ass);
  if (!w->ownShot && ass && (Ass_work(ass)->flags & kShotPending)) {
    // Taking the request down at once makes one firing of it. The low attack bits pass from the
    // donkey to the cannon here, and from the cannon to the shell when it is made.
    Ass_work(ass)->flags &= static_cast<uint8_t>(~kShotPending);
    w->ownShot = 1;
    Anime_set(t, kFiringAnim, 256);
    t->attackFlags = static_cast<uint8_t>((t->attackFlags & ~3) | (ass->attackFlags & 3));
  }
  // While firing, a change of pose waits: the flag stays up and the firing animation isn't cut
  // short.
  if (!w->ownShot && (r->flags & kPoseFlag)) {
    r->flags &= static_cast<uint8_t>(~kPoseFlag);
    Anime_set(t, cannonAnim(w->pose), 256);
  }
  t->drawPriority = rover->drawPriority;
  const uint8_t ended = Anime_exec(t);
  if (ended && w->ownShot) {
    w->ownShot = 0;
    // Requests raised during the firing animation are dropped, not saved for another shot.
    if (ass) Ass_work(ass)->flags &= static_cast<uint8_t>(~kShotPending);
    Anime_set(t, cannonAnim(w->pose), 256);
  }
}

}  // namespace

ROVER_WORK* Rover_work(TASK* rover) { return Task_work<ROVER_WORK>(rover); }

// Sets up the cart with its cannon and pole, then waits in looseStep. From there it goes to
// hitchedStep, back and forth with jumpingStep, and through runaway to runawayStep, which ends in
// the wreck or off the stage. If either part can't be made, the whole tree is ended.
void Rover_Task(TASK* t) {
  ROVER_WORK* w = rw(t);
  Vehicle_trace_as(t, "Rover_Task");
  Obj_set(t, kAssBank);
  Pal_set(t, kPalette, 0);
  Vehicle_priority(t, kPriority);
  if (Task_make(t, CANNON_VIEW_TASK, 16, "CANNON_VIEW_TASK") == &DummyTask) Task_exit_tree(t);
  if (Task_make(t, ROVER_JOINT_TASK, 16, "ROVER_JOINT_TASK") == &DummyTask) Task_exit_tree(t);
  t->hitDef = &kHitch;
  w->smoke = kSmokeFrames;
  setPose(t, kStopped);
  Vehicle_note(t, "Rover_loose");
  Task_enter(t, looseStep);
}

void CANNON_VIEW_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  PART_WORK* w = pw(t);
  // Set up in its first frame; from the next on it follows its cart.
  if (lookOnce(t, &w->started, Look{kAssBank, kPalette, kPriority, kCannonAnim})) {
    Obj_at_parent(t, 0, 0);
    return;
  }
  // Called rather than set as the step: Rover_cannon_shot recognises the cannon by its step still
  // being CANNON_VIEW_TASK.
  cannonStep(t);
}

void ROVER_JOINT_TASK(TASK* t) {
  PART_WORK* w = pw(t);
  if (lookOnce(t, &w->started, Look{kAssBank, kPalette, kPriority, kPoleAnim})) t->anime.rotation = 64;
  poleStep(t);
}

void ROVER_SMOKE_TASK(TASK* t) {
  TASK* rover = t->parent;
  lookOnce(t, &t->work[0], Look{kAssBank, kSmokePalette, kPriority, kSmokeAnim});
  Vehicle_note(t, "Rover_smoke");
  // A puff outlives its cart: it then keeps its last priority and ends with its animation.
  if (Task_parent_alive(t)) {
    t->basePriority = rover->basePriority;
    t->drawPriority = static_cast<int16_t>(rover->drawPriority - (t->posLink->vx >= 0 ? 4 : 0));
  }
  Pos_move(t);
  Shadow_off();
  if (Anime_exec(t)) Task_exit(t);
}

void ROVER_EXP_TASK(TASK* t) {
  if (!t->work[0]) {
    t->work[0] = 255;
    explosionLook(t, kWreckPalette);
    const int32_t x = t->posLink->x, y = t->posLink->y;
    // Sixteen passes from 96 down to 36, around straight up at 64, each throwing a fast item and a
    // slow one two units further round: 32 in all.
    for (int n = 96; n >= 36; n -= 4) {
      int32_t vx = 0, vy = 0;
      Polar_vel(8 << 16, static_cast<uint8_t>(n), &vx, &vy);
      Item_spray_make(t, x, y, vx, vy);
      Polar_vel(4 << 16, static_cast<uint8_t>(n + 2), &vx, &vy);
      Item_spray_make(t, x, y, vx, vy);
    }
    t->step = explosionStep;
  }
  explosionStep(t);
}

void Rover_cannon_shot(TASK* t, AnimOperands&) {
  if (t->step != CANNON_VIEW_TASK || !Task_parent_alive(t)) return;
  // Tank_cannon_fire_carry reads this flag from the cannon; without it the flash would take its
  // airborne form and not follow the muzzle.
  t->drawFlags |= kOnGround;
  const bool left = facesLeft(t);
  const int16_t lx = Int16of(t->posLink->x), ly = Int16of(t->posLink->y);
  // The muzzle lies 24 ahead and 72 above the cart, but the offset is counted from the cannon, so
  // the cannon's own is taken off: at x 6 facing right 18 remain, at -6 facing left -18.
  const int16_t dx = static_cast<int16_t>(left ? -(24 + lx) : 24 - lx);
  const int16_t dy = static_cast<int16_t>(72 - ly);
  TASK* ass = Vehicle_linked(pw(t)->ass);
  const uint8_t kind = ass ? Ass_work(ass)->head.bombKind : kBombNormalShell;
  const TASK_POS& cart = *t->parent->posLink;
  // Passes the cart's velocity explicitly, since the cannon is merely placed on the cart each
  // frame and has no speed of its own to lend.
  Tank_cannon_fire_carry(t, kind, dx, dy, 0, 8, 0, cart.vx, cart.vy);
  Hit_attack(t, &kMuzzleBlast);
}

}  // namespace vehicle
