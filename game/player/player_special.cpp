// The special weapons' shots: the runner, the rolling flame, the bombs and the script explosions.
#include "game/player/player_special.h"

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "glue/kit_misc.h"

namespace player {

namespace {

// Each weapon here is a task whose step pointer is its state: a start routine reads the set-up
// left in the work area, and the steps then move, animate and test the attack, changing the
// pointer to pass to the next state. The runner falls, walks and dashes, the flame head leaves a
// chain of segments behind it, and the bouncing bomb and heavy shell end in explosion tasks. A
// shot that ends gives its slot back once, whether it hit, ran out or left the screen. Moves leave
// their results in the shared Map_regs, so these are read straight after the move. Script rows
// make two further explosions whose attack is chosen by an operand.
constexpr uint16_t kShotPriority = 0xE000;
constexpr uint16_t kFlamePriority = 0x1110;
constexpr uint16_t kBombPriority = 0x1001;
constexpr uint8_t kLayerBit = 0x08;
constexpr uint8_t kLowLayers = 0x10;
constexpr uint8_t kTouched = 0x20;
constexpr uint8_t kFlipY = 0x02;
constexpr uint8_t kWallContact = 0x01;
constexpr uint8_t kCeilingContact = 0x02;
constexpr uint16_t kStopResult = 0x20;

constexpr int16_t kRunnerBox[4] = {-48, -32, 80, 64};
constexpr int16_t kFlameBox[4] = {-32, -32, 64, 64};
constexpr int16_t kBounderBox[4] = {-16, 0, 32, 32};
constexpr int16_t kShellBox[4] = {-48, -48, 72, 64};
constexpr int16_t kBombBox[4] = {-32, -32, 64, 64};

void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}
bool mirrored(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
// Replaces the two low draw flags, horizontal and vertical flip, and leaves the others alone.
void copyFacing(const TASK* from, TASK* to) {
  to->drawFlags = static_cast<uint8_t>((to->drawFlags & ~3) | (from->drawFlags & 3));
}
// A random signed 16-bit value: up to half a pixel either way.
int32_t randomSigned() { return static_cast<int16_t>(Rand_get()); }

// An explosion runs its animation (following its position unless told) and
// ends with it or off screen.
void explosionStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || Screen_out(t, kBombBox)) Task_exit(t);
}
// Without the position update the explosion stays where its first frame put it.
void explosionStepStill(TASK* t) {
  if (Anime_exec(t) || Screen_out(t, kBombBox)) Task_exit(t);
}

// ---- the runner ----

RUNNER_WORK* runner(TASK* t) { return Task_work<RUNNER_WORK>(t); }

void runnerEnd(TASK* t);
void runnerDashStart(TASK* t);
void runnerWalkStart(TASK* t);
void runnerAirStep(TASK* t);

void runnerEndStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// The slot is returned before the closing animation, so the player need not wait for it to finish.
// The end step tests no attack.
void runnerEnd(TASK* t) {
  Shot_slot_give_back(t);
  Anime_set(t, 10, 256);
  t->step = runnerEndStep;
  runnerEndStep(t);
}

// Has to follow the move directly, because Map_regs is shared and the next probe overwrites it.
void runnerStopFlag(TASK* t) { runner(t)->stop = (Map_regs.flags & kStopResult) ? 255 : 0; }

// The pose its dash smoke and script read from the slope under it.
void runnerPose(TASK* t) {
  RUNNER_WORK* w = runner(t);
  uint8_t pose = 2;
  if (t->drawFlags & kGrounded) {
    // Shifted into a signed 16-bit value, ground angles from 128 up turn negative and fall into
    // the first case, pose 2. Level ground, 64, is 0x4000 and gives 2 as well, while 32 is 0x2000
    // and gives 0.
    const int16_t g = static_cast<int16_t>(t->groundAngle << 8);
    pose = g <= 0x1000   ? 2
           : g <= 0x2B00 ? 0
           : g <= 0x3B00 ? 1
           : g <= 0x4500 ? 2
           : g <= 0x5500 ? 3
           : g <= 0x7000 ? 4
                         : 2;
    // Facing left swaps the slopes: 0 with 4 and 1 with 3, while 2 stays.
    if (mirrored(t)) pose = static_cast<uint8_t>(4 - pose);
  }
  w->pose = pose;
  Game_Work.animeVars[0] = pose;
}

// Called last in the steps, since it may end the runner and so must have the final word on
// t->step. With the starting delay of 3 the first three calls test no attack.
void runnerCheck(TASK* t) {
  RUNNER_WORK* w = runner(t);
  if (w->attackDelay) {
    --w->attackDelay;
  } else if (Hit_attack(t, &w->table[0])) {
    return runnerEnd(t);
  }
  if (w->stop) return runnerEnd(t);
  if (Screen_out(t, kRunnerBox)) {
    Shot_slot_give_back(t);
    Task_exit(t);
  }
  // The flag keeps the splash to one per runner.
  if (!w->splash && Water_blast_1(t)) w->splash = 255;
  Blast_mark(t);
}

void runnerFall(TASK* t) {
  t->posLink->vy = Sub32(t->posLink->vy, Px(1));
  Obj_move(t);
  runnerStopFlag(t);
}

// On the ground along it; off it, falling back into the air step.
void runnerGroundMove(TASK* t) {
  if (t->drawFlags & kGrounded) {
    // Any fall speed is dropped on the ground, so that running off an edge later starts the fall
    // from 0.
    t->posLink->vy = 0;
    Obj_move_ground(t);
    runnerStopFlag(t);
  } else {
    runnerFall(t);
    Anime_set(t, 3, 256);
    t->step = runnerAirStep;
  }
  runnerPose(t);
}

void runnerAirStep(TASK* t) {
  runnerFall(t);
  runnerPose(t);
  Anime_exec(t);
  // The dash flag was settled at launch. The new state starts with the next step, unless the check
  // below ends the runner first.
  if (t->drawFlags & kGrounded) t->step = runner(t)->dash ? runnerDashStart : runnerWalkStart;
  runnerCheck(t);
}

void runnerWalkStep(TASK* t) {
  runnerGroundMove(t);
  // The ground move may just have switched to the air step. Without the comparison, an animation
  // ending on that same step would replace it with the dash.
  if (t->step == runnerWalkStep && Anime_exec(t)) t->step = runnerDashStart;
  runnerCheck(t);
}

void runnerWalkStart(TASK* t) {
  Anime_set(t, 5, 256);
  // Carries the speed from the air over to the ground movement, which works from groundSpeed.
  t->groundSpeed = t->posLink->vx;
  t->step = runnerWalkStep;
  runnerWalkStep(t);
}

void runnerDashStep(TASK* t) {
  const int32_t top = mirrored(t) ? Px(-16) : Px(16);
  // Closes half the remaining gap on each step: from 0 the speed goes 8, 12, 14 px and on towards
  // 16, with the sign of the facing.
  t->groundSpeed = Add32(t->groundSpeed, Sub32(top, t->groundSpeed) / 2);
  runnerGroundMove(t);
  Anime_exec(t);
  // Set after the ground move, so a wall wins over a change to the air step.
  if (t->drawFlags2 & kWallContact) t->step = runnerEnd;
  runnerCheck(t);
}

void runnerDashStart(TASK* t) {
  Player_sound(97);
  Anime_set(t, 6, 256);
  // The dash builds up from a standstill, whatever speed the walk had.
  t->groundSpeed = 0;
  TASK* smoke = Task_make(t, DASH_SMOKE_TASK, 48, "DASH_SMOKE_TASK");
  if (smoke != &DummyTask) Obj_set_child(t, smoke, 0, 0);
  t->step = runnerDashStep;
  runnerDashStep(t);
}

// Used for shots aimed downwards: there is no walk or dash, and landing ends the runner.
void runnerDropStep(TASK* t) {
  Obj_move_gravity(t);
  runnerStopFlag(t);
  Anime_exec(t);
  if (t->drawFlags & kGrounded) t->step = runnerEnd;
  runnerCheck(t);
}

void dashSmokeStep(TASK* t) {
  // Follows the runner's draw priority, or keeps its own when there is no parent.
  t->drawPriority = t->parent ? t->parent->drawPriority : t->drawPriority;
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// ---- the flame ----

FLAME_WORK* flame(TASK* t) { return Task_work<FLAME_WORK>(t); }

void flameFinishStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 4);
  p.vy = Decay_floor(p.vy, 4);
  Obj_move(t);
  // The head outlives its flight until the last segment is gone, because the segments read its
  // flags and position.
  if (!Task_has_child(t)) Task_exit(t);
}

void flameFinish(TASK* t) {
  // The segments look at this flag on their parent and play out faster once it is set.
  t->drawFlags2 |= kKilled;
  Shot_slot_give_back(t);
  t->step = flameFinishStep;
  flameFinishStep(t);
}

void flameSegment(TASK* head) {
  FLAME_WORK* w = flame(head);
  // The top bit of segments records that the first piece exists. It is set after the task has been
  // made, so a failed attempt is repeated as a first piece.
  const bool first = !(w->segments & 0x80);
  TASK* s = first ? Task_make(head, FIRE_1ST_TASK, 16, "FIRE_1ST_TASK") : Task_make(head, FIRE_TASK, 48, "FIRE_TASK");
  if (s == &DummyTask) return;
  if (first) w->segments |= 0x80;
  FLAME_WORK* sw = flame(s);
  sw->angle = w->angle;
  sw->variant = w->variant;
  sw->life = w->life;
  sw->weapon = w->weapon;
  sw->owner = w->owner;
  Obj_copy_pos(head, s, 0, 0);
  copyFacing(head, s);
}

void flameStep(TASK* t) {
  FLAME_WORK* w = flame(t);
  TASK_POS& p = *t->posLink;
  // Kept from before the move, because the floor contact would otherwise cost the flame its upward
  // speed.
  w->savedVy = p.vy;
  Obj_move(t);
  Hit_attack(t, &Flame_Head_Def);
  if (!(t->drawFlags & kGrounded)) {
    p.vx = Decay_floor(p.vx, 3);
  } else {
    // The floor does not stop it: it keeps rising and is steered level.
    p.vy = w->savedVy;
    w->angle = mirrored(t) ? 128 << 8 : 0;
    p.vx = Ease_floor(p.vx, mirrored(t) ? Px(-8) : Px(8), 3);
  }
  // The target rise is 8 px less the sideways speed: a flame at 3 px sideways tends to 5 px up,
  // and one at the full 8 px to none.
  p.vy = Ease_floor(p.vy, Sub32(Px(8), Abs32(p.vx)), 4);
  // From 12 the count goes below zero on the thirteenth step, and the finish begins on the step
  // after.
  if (Screen_out(t, kFlameBox) || --w->life < 0) t->step = flameFinish;
  Anime_exec(t);
  // The byte wraps, which spaces the segments: from 0 it runs 0, 96, 192, 32, 128, 224, 64, 160,
  // and the values below 160 make a segment, five in every eight steps.
  const bool spawn = w->spawn < 160;
  w->spawn = static_cast<uint8_t>(w->spawn + 96);
  if (spawn) flameSegment(t);
}

void flameStart(TASK* t, bool alt) {
  // These bytes share the memory that is cleared as FLAME_WORK next, so they must be read out
  // first.
  const uint8_t direction = t->work[0], owner = t->work[1], weapon = t->work[2];
  FLAME_WORK* w = flame(t);
  *w = FLAME_WORK{};
  w->angle = static_cast<uint16_t>(direction << 8);
  w->owner = owner;
  w->weapon = weapon;
  Obj_set(t, 12);
  Pal_set(t, alt ? 2166 : 900, 0);
  Anime_set(t, alt ? 14 : 3, 256);
  w->variant = alt ? 255 : 0;
  Player_sound(101);
  setPriority(t, kFlamePriority);
  t->drawFlags |= kLayerBit;
  // Sets the velocity outright, so the speed carried over from the player's launch does not count
  // for the flame.
  Polar_vel(Px(8), direction, &t->posLink->vx, &t->posLink->vy);
  w->life = 12;
  Pos_update(t);
  t->step = flameStep;
}

void segmentStep(TASK* t) {
  FLAME_WORK* w = flame(t);
  TASK_POS& p = *t->posLink;
  // The one just before it in the ring: the next newer segment, or the head.
  const TASK* ahead = Task_prev(t);
  const TASK_POS& a = *ahead->posLink;
  const int32_t tx = Add32(a.absX, w->offX), ty = Add32(a.absY, w->offY);
  // Steers towards a point beside the piece ahead, with a sixteenth of the distance as target
  // speed, so the chain trails smoothly instead of snapping into place.
  p.vx = Ease_floor(p.vx, Sub32(tx, p.absX) >> 4, 4);
  p.vy = Ease_floor(p.vy, Sub32(ty, p.absY) >> 4, 4);
  Pos_move(t);
  // life was copied from the head and here counts upwards. The attack is tested on multiples of 4,
  // so a segment that starts with 10 tests on its second step and every fourth after that.
  if (++w->life % 4 == 0) Hit_attack(t, &Flame_Segment_Def);
  const bool headDone = t->parent && (t->parent->drawFlags2 & kKilled);
  TASK_ANIME& an = *t->animeLink;
  // Moves an eighth of the way to the target speed: 768 goes to 688 when heading for 128. The
  // shift rounds down, so a climb towards 384 stops at 377.
  an.speed = static_cast<int16_t>(an.speed + (((headDone ? 384 : 128) - an.speed) >> 3));
  if (Anime_exec(t) || Screen_out(t, kFlameBox)) Task_exit(t);
}

void segmentStart(TASK* t) {
  FLAME_WORK* w = flame(t);
  TASK_POS& p = *t->posLink;
  Pal_set(t, w->variant == 255 ? 2166 : 900, 0);
  setPriority(t, kFlamePriority);
  w->offX = w->offY = 0;
  // With both components 0 there is no direction to take, and the offset stays 0.
  if (Int16of(p.vx) || Int16of(p.vy)) {
    Polar_vel(Px(16), Atan_get(Int16of(p.vx), Int16of(p.vy)), &w->offX, &w->offY);
    // Turned round so that the offset points 16 px behind the motion.
    w->offX = Neg32(w->offX);
    w->offY = Neg32(w->offY);
  }
  // Half the inherited speed plus up to a pixel either way, which spreads the pieces out.
  p.vx = Add32(p.vx / 2, randomSigned() * 2);
  p.vy = Add32(p.vy / 2, randomSigned() * 2);
  Pos_update(t);
  t->step = segmentStep;
}

// ---- the bouncing bomb ----

BOUNDER_WORK* bounder(TASK* t) { return Task_work<BOUNDER_WORK>(t); }

void bounderFlightStep(TASK* t);

void bounderBurst(TASK* t) {
  Player_sound(62);
  Pos_update(t);
  // The explosion hangs under the free-object parent because the bomb itself exits at the end of
  // this routine. It takes over the attack flags for its own test.
  TASK* e = Task_make(&Object_Parent, BOMB_NML_TASK, 48, "BOMB_NML_TASK");
  if (e != &DummyTask) {
    e->attackFlags = t->attackFlags;
    Obj_copy_pos(t, e, 0, 0);
    copyFacing(t, e);
  }
  Shot_slot_give_back(t);
  Task_exit(t);
}

void bounderCheck(TASK* t) {
  // Replaces whatever step was chosen before it, so a hit or a wall on the same step wins over a
  // bounce.
  if (Hit_attack(t, &Bounder_Def) || (t->drawFlags2 & kWallContact)) t->step = bounderBurst;
  if (Screen_out_dir(t, kBounderBox)) {
    Shot_slot_give_back(t);
    Task_exit(t);
  }
  Blast_mark(t);
}

void bounderAfterBounce(TASK* t) {
  Pos_update(t);
  Anime_exec(t);
  // Must come before the check, which may still turn the next step into the burst.
  t->step = bounderFlightStep;
  bounderCheck(t);
}

void bounderFirstBounce(TASK* t) {
  TASK_POS& p = *t->posLink;
  Player_sound(98);
  // The first bounce ignores the speed of impact: about 13 px up, and about 3 px forward by the
  // facing.
  p.vy = Add32(Px(13), randomSigned() * 2);
  const int32_t vx = Add32(Px(3), randomSigned());
  p.vx = mirrored(t) ? Neg32(vx) : vx;
  bounderAfterBounce(t);
}

void bounderLaterBounce(TASK* t) {
  BOUNDER_WORK* w = bounder(t);
  TASK_POS& p = *t->posLink;
  // Sends it back up with seven eighths of the fall speed: -8 px becomes 7. On a level surface,
  // 64, the sideways speed is kept.
  p.vy = Sub32(w->savedVy >> 3, w->savedVy);
  if (w->surface != 64) p.vx = Bounder_slope_vx(w->savedVx, w->surface);
  bounderAfterBounce(t);
}

void bounderCeilingBounce(TASK* t) {
  BOUNDER_WORK* w = bounder(t);
  // The result points down whatever the sign of the saved speed, again at seven eighths: 8 px up
  // becomes 7 px down.
  t->posLink->vy = Neg32(Abs32(Sub32(w->savedVy, w->savedVy / 8)));
  bounderAfterBounce(t);
}

void bounderFlightStep(TASK* t) {
  BOUNDER_WORK* w = bounder(t);
  TASK_POS& p = *t->posLink;
  // Gravity is 2 px per step up to the first landing and 1.3125 px afterwards.
  p.vy = Sub32(p.vy, w->bounces == 0 ? Px(2) : 0x15000);
  // The speeds are saved before the move, which may alter them on contact, and the bounce steps
  // work from the saved ones.
  w->savedVx = p.vx;
  w->savedVy = p.vy;
  Obj_move(t);
  w->surface = (t->drawFlags & kGrounded) ? t->groundAngle : static_cast<uint8_t>(Map_regs.shape >> 8);
  if (t->drawFlags & kGrounded) {
    Anime_set(t, 3, 256);
    // Landings are counted from 0: the first is the fixed bounce, the next two depend on speed and
    // slope, and the fourth bursts. The chosen step runs on the next turn, and the count goes up
    // after the choice.
    t->step = w->bounces == 0 ? bounderFirstBounce : w->bounces == 3 ? bounderBurst : bounderLaterBounce;
    ++w->bounces;
    Water_blast_0(t);
  } else if (t->drawFlags2 & kCeilingContact) {
    Anime_set(t, 4, 256);
    t->step = bounderCeilingBounce;
  }
  Anime_exec(t);
  bounderCheck(t);
}

// ---- the heavy shell ----

SHELL_WORK* shell(TASK* t) { return Task_work<SHELL_WORK>(t); }

bool shellLevel(uint8_t direction) { return direction == 0 || direction == 128; }

void shellBurst(TASK* t) {
  Player_sound(100);
  TASK* e = Task_make(t, HARD_SHELL_BOMB_TASK, 48, "HARD_SHELL_BOMB_TASK");
  if (e != &DummyTask) {
    Obj_set_child(t, e, 0, 0);
    e->attackFlags = t->attackFlags;
  }
  Shot_slot_give_back(t);
  Task_exit(t);
}

void shellStep(TASK* t) {
  SHELL_WORK* w = shell(t);
  TASK_POS& p = *t->posLink;
  // Both axes ease from the launch speed towards the target, so the owner's motion fades out
  // instead of being cut off.
  p.vx = Ease_floor(p.vx, w->targetVx, 1);
  p.vy = Ease_floor(p.vy, w->targetVy, 1);
  Obj_move(t);
  Anime_exec(t);
  // The attack box follows the direction: row 0 is wide for level flight, row 1 tall for vertical.
  if (Hit_attack(t, &Shell_Def[shellLevel(w->direction) ? 0 : 1])) t->step = shellBurst;
  if (!w->splash && Water_blast_1(t)) w->splash = 255;
  if (t->drawFlags & kTouched) t->step = shellBurst;
  if (Screen_out(t, kShellBox)) {
    Shot_slot_give_back(t);
    Task_exit(t);
  }
  Blast_mark(t);
}

// ---- the script explosions ----

struct Reported {
  // The first count entries are the banks already logged. The two script routines have a list
  // each, so one does not silence the other.
  uint16_t banks[16];
  int count;
};
Reported gBadBomb, gBadProcBomb;

// A script's operand that names no attack: logged once per bank.
void badOperand(Reported& r, const char* routine, const TASK* task, const char* what, unsigned value) {
  const uint16_t bank = task->bankNumber;
  for (int i = 0; i < r.count; ++i)
    if (r.banks[i] == bank) return;
  if (r.count < 16) r.banks[r.count++] = bank;
  logPrintf("%s - bank %u: %s %u names no attack; the explosion does none\n", routine, unsigned{bank}, what, value);
}

TASK* scriptBomb(TASK* task, TaskFn fn, const char* name, int8_t x, int8_t y, uint8_t select,
                 const ATTACK_DEF* attack) {
  // Made under the free-object parent, so the explosion does not depend on the task whose script
  // asked for it.
  TASK* b = Task_make(&Object_Parent, fn, 48, name);
  if (b == &DummyTask) return b;
  b->attackFlags = task->attackFlags;
  Obj_set(b, 23);
  // Widened to 16 bits before use, since negating -128 gives 128, which a signed byte cannot hold.
  const int16_t dx = (task->drawFlags & kMirrored) ? static_cast<int16_t>(-x) : x;
  const int16_t dy = (task->drawFlags & kFlipY) ? static_cast<int16_t>(-y) : y;
  Obj_copy_pos(task, b, dx, dy);
  copyFacing(task, b);
  static constexpr uint32_t kAnimations[3] = {18, 20, 22};
  // A select of 3 or more sets no animation here.
  if (select < 3) Anime_set(b, kAnimations[select], 256);
  // May be null, in which case the first frame skips the test and the explosion is just shown.
  Task_work<SCRIPT_BOMB_WORK>(b)->attack = attack;
  return b;
}

// Its first frame: the one test of its attack, then its animation.
void scriptBombStart(TASK* t, uint16_t palette, TaskFn step) {
  Pal_set(t, palette, 0);
  setPriority(t, kBombPriority);
  Pos_update(t);
  // Tested once, on the first frame; the steps that follow do not test again.
  if (const ATTACK_DEF* a = Task_work<SCRIPT_BOMB_WORK>(t)->attack) Hit_attack(t, a);
  t->step = step;
  step(t);
}

void callProcBomb(TASK* task, AnimOperands& ops) {
  // Read in separate declarations to fix the order of the bytes, which the arguments of a call
  // would not.
  const int8_t x = ops.s8(), y = ops.s8();
  const uint8_t select = ops.u8(), attack = ops.u8();
  Anim_proc_bomb(task, x, y, select, attack);
}
void callBomb(TASK* task, AnimOperands& ops) {
  const int8_t x = ops.s8(), y = ops.s8();
  const uint8_t select = ops.u8(), index = ops.u8();
  Anim_bomb(task, x, y, select, index);
}

}  // namespace

// Side mask 6 throughout.
const ATTACK_DEF Runner_Bomb_Table[8] = {
    {{-14, 0, 28, 16}, 9, 9, 6, 30, nullptr},   {{-16, -8, 32, 48}, 5, 5, 6, 10, nullptr},
    {{-24, -16, 48, 64}, 5, 5, 6, 10, nullptr}, {{-40, -24, 80, 96}, 5, 5, 6, 10, nullptr},
    {{-14, 0, 28, 16}, 9, 9, 6, 36, nullptr},   {{-16, -8, 32, 48}, 5, 5, 6, 12, nullptr},
    {{-24, -16, 48, 64}, 5, 5, 6, 12, nullptr}, {{-40, -24, 80, 96}, 5, 5, 6, 12, nullptr},
};
const ATTACK_DEF Proc_Bomb_Def[3] = {
    {{-16, -8, 32, 48}, 5, 5, 6, 30, nullptr},
    {{-24, -16, 48, 64}, 5, 5, 6, 10, nullptr},
    {{-40, -24, 80, 96}, 5, 5, 6, 10, nullptr},
};
const ATTACK_DEF Flame_Head_Def{{-16, -16, 32, 32}, 7, 7, 6, 20, nullptr};
const ATTACK_DEF Flame_Segment_Def{{-8, -8, 16, 16}, 7, 7, 6, 1, nullptr};
const ATTACK_DEF Bounder_Def{{-5, 2, 10, 10}, 9, 9, 6, 30, nullptr};
const ATTACK_DEF Bomb_Nml_Def{{-24, -16, 48, 64}, 5, 5, 6, 1, nullptr};
// Row 0 is the level shell's box, 16 by 10, and row 1 the vertical one's, 10 by 16.
const ATTACK_DEF Shell_Def[2] = {{{-12, -5, 16, 10}, 12, 12, 6, 100, nullptr},
                                 {{-5, -3, 10, 16}, 12, 12, 6, 100, nullptr}};
const ATTACK_DEF Hard_Shell_Bomb_Def{{-24, 0, 48, 136}, 5, 5, 6, 50, nullptr};

void Pshot_runner(TASK* t) {
  RUNNER_WORK* w = runner(t);
  TASK_POS& p = *t->posLink;
  w->weaponCopy = w->weapon;
  Obj_set(t, 13);
  Player_sound(99);
  setPriority(t, kShotPriority);
  Pal_set(t, 2082, 0);
  w->attackDelay = 3;
  t->drawFlags |= kLowLayers;
  Water_wade_1(t);
  w->table = Runner_Bomb_Table;
  const uint8_t d = w->direction;
  // Angles above 128 point down. Level to the left is exactly 128 and goes on to the level case
  // below.
  if (d > 128) {
    Anime_set(t, 4, 256);
    t->drawFlags |= kLayerBit;
    p.vx = 0;
    p.vy = Px(-6);
    t->step = runnerDropStep;
    return runnerDropStep(t);
  }
  // The sideways speed for a level shot; an upward one is slower sideways at 1 px but climbs at
  // 3.5 px.
  int32_t base = 0x1C000;  // 1.75 px
  if (d == 0 || d == 128) {
    Anime_set(t, 3, 256);
    p.vy = 0;
  } else {
    Anime_set(t, 2, 256);
    p.vy = 0x38000;  // 3.5 px
    base = Px(1);
  }
  // The owner's motion at the launch carries over; running the way it faces
  // makes it dash at once on landing.
  const int32_t launch = p.vx;
  // The base speed follows the facing while the launch speed has its own sign: facing left with -2
  // px carried over gives -3.75 px for a level shot.
  p.vx = Add32(mirrored(t) ? Neg32(base) : base, launch);
  // Both signs must agree: a launch of -2 px facing left sets the flag, and the same launch facing
  // right clears it.
  if (launch) w->dash = (launch < 0) == mirrored(t) ? 255 : 0;
  t->step = runnerAirStep;
  runnerAirStep(t);
}

void DASH_SMOKE_TASK(TASK* t) {
  Obj_set(t, 24);
  Pal_set(t, 516, 0);
  // The smoke takes its look from the slope the runner was on when the dash began; without a
  // parent it uses the level pose.
  const uint8_t pose = t->parent ? Task_work<RUNNER_WORK>(t->parent)->pose : 2;
  Anime_set(t, pose >= 1 && pose <= 3 ? 35 : pose == 4 ? 37 : 36, 256);
  t->step = dashSmokeStep;
  dashSmokeStep(t);
}

void Pshot_flame(TASK* t) { flameStart(t, false); }
void Pshot_flame_alt(TASK* t) { flameStart(t, true); }

void FIRE_1ST_TASK(TASK* t) {
  FLAME_WORK* w = flame(t);
  Obj_set(t, 12);
  // Bit 0x40 of the direction separates the upright quarters from the level ones: 64 picks
  // animation 8, while 0 and 128 pick 5.
  Anime_set(t, (w->angle >> 8) & 0x40 ? 8 : 5, 768);
  segmentStart(t);
}

void FIRE_TASK(TASK* t) {
  FLAME_WORK* w = flame(t);
  Obj_set(t, 12);
  // Mirrors about half of the segments at random, which breaks up the repetition along the chain.
  if (Rand_get() >= 0x8000) t->drawFlags ^= kMirrored;
  const bool alt = w->variant == 255;
  Anime_set(t, (w->angle >> 8) & 0x40 ? (alt ? 18 : 9) : (alt ? 16 : 6), 768);
  segmentStart(t);
}

void Pshot_bounder(TASK* t) {
  BOUNDER_WORK* w = bounder(t);
  TASK_POS& p = *t->posLink;
  w->weaponCopy = w->weapon;
  Pal_set(t, 2078, 0);
  setPriority(t, kShotPriority);
  Obj_set(t, 15);
  Player_sound(99);
  t->drawFlags |= kLowLayers;
  int32_t vx0, vy0;
  Polar_vel(Px(8), w->direction, &vx0, &vy0);
  p.vy = Add32(p.vy, vy0);
  int32_t h = Abs32(vx0);
  // Whatever the angle, the sideways speed stays in a narrow band: a vertical shot is lifted to
  // 0.625 px and a level one cut from 8 to 1.625 px. The random part is added after the limits.
  h = h < 0xA000 ? 0xA000 : h > 0x1A000 ? 0x1A000 : h;  // 0.625 .. 1.625 px
  h = Add32(h, Rand_get());
  p.vx = Add32(p.vx, mirrored(t) ? Neg32(h) : h);
  w->bounces = 0;
  Anime_set(t, 2, 256);
  t->step = bounderFlightStep;
  bounderFlightStep(t);
}

// The size comes from the incoming speed, capped at 3 px, and the sign from the surface alone: 5
// px on surface 40 gives 3, on surface 90 gives -3. The caller leaves out the level surface, 64.
int32_t Bounder_slope_vx(int32_t savedVx, uint8_t surface) {
  // No division by the bounce's cosines: a bomb falling straight down (whose
  // cosine is 0) would trap. Below 64 the surface faces +x, so down its
  // slope is +x.
  int32_t size = Abs32(savedVx);
  if (size > Px(3)) size = Px(3);
  return surface < 64 ? size : Neg32(size);
}

void BOMB_NML_TASK(TASK* t) {
  Obj_set(t, 23);
  Pal_set(t, 888, 0);
  setPriority(t, kBombPriority);
  Anime_set(t, 44, 256);
  // The attack is tested here once, so the flags copied by the burst must be in place before this
  // task first runs.
  Hit_attack(t, &Bomb_Nml_Def);
  t->step = explosionStep;
  explosionStep(t);
}

void Pshot_shell(TASK* t) {
  SHELL_WORK* w = shell(t);
  w->weaponCopy = w->weapon;
  Pal_set(t, 892, 0);
  setPriority(t, kShotPriority);
  Obj_set(t, 17);
  Player_sound(110);
  t->drawFlags |= kLayerBit;
  if (shellLevel(w->direction)) {
    Anime_set(t, 2, 256);
    w->targetVx = Px(12);
    w->targetVy = 0;
  } else {
    Anime_set(t, 3, 256);
    // Level directions were handled above, so 128 and up means a downward shot here; the flip then
    // also turns the vertical target round.
    if (w->direction >= 128) t->drawFlags |= kFlipY;
    w->targetVx = 0;
    w->targetVy = Px(12);
  }
  // The target was set up for facing right, so a mirrored shell gets -12 px.
  if (mirrored(t)) w->targetVx = Neg32(w->targetVx);
  if (t->drawFlags & kFlipY) w->targetVy = Neg32(w->targetVy);
  t->step = shellStep;
  shellStep(t);
}

void HARD_SHELL_BOMB_TASK(TASK* t) {
  Obj_set(t, 23);
  Hit_attack(t, &Hard_Shell_Bomb_Def);
  Pal_set(t, 888, 0);
  setPriority(t, kBombPriority);
  Anime_set(t, 2, 256);
  // The blast of a downward shell must not appear upside down, so the vertical flip is dropped
  // before its first step.
  t->drawFlags &= static_cast<uint8_t>(~kFlipY);
  Player_sound(100);
  t->step = explosionStep;
  explosionStep(t);
}

// The two explosions differ in palette and in their step: this one updates its position, the other
// stays put.
void BOMB_TASK(TASK* t) { scriptBombStart(t, 2088, explosionStep); }
void proc_BOMB_TASK(TASK* t) { scriptBombStart(t, 867, explosionStepStill); }

TASK* Anim_proc_bomb(TASK* task, int8_t x, int8_t y, uint8_t select, uint8_t attack) {
  // A select outside the table is logged, and the explosion is still made, without an attack.
  const ATTACK_DEF* def = attack < 3 ? &Proc_Bomb_Def[attack] : nullptr;
  if (!def) badOperand(gBadProcBomb, "Anim_proc_bomb", task, "attack select", attack);
  return scriptBomb(task, proc_BOMB_TASK, "proc_BOMB_TASK", x, y, select, def);
}

TASK* Anim_bomb(TASK* task, int8_t x, int8_t y, uint8_t select, uint8_t index) {
  // Indexes 0 to 6 stand for rows 1 to 7; row 0 is left out because the runner uses it for its own
  // contact test.
  const ATTACK_DEF* def = index < 7 ? &Runner_Bomb_Table[index + 1] : nullptr;
  if (!def) badOperand(gBadBomb, "Anim_bomb", task, "attack index", index);
  return scriptBomb(task, BOMB_TASK, "BOMB_TASK", x, y, select, def);
}

void Player_special_anim_calls() {
  // Four operand bytes for both rows, matching the reads in the callbacks.
  Anim_call_register(14, kOwnerPlayers, "Anim_proc_bomb", 4, callProcBomb);
  Anim_call_register(15, kOwnerPlayers, "Anim_bomb", 4, callBomb);
}

}  // namespace player
