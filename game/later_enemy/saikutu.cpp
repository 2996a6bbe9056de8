// The living miners: their start, walks, distance keeping, leaps, swings, throws and leave.
#include "game/later_enemy/saikutu.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sprite.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs a miner through state functions. The two start tasks read the maker's words, set the kind
// (0 for miner A, 1 or 2 for miner B) and choose the first state. A step moves and animates,
// requests a new state where one is due, and hands over to a shared tail for hits and death. While
// he walks or stands, a countdown leads to a decision: kind 0 leaps at the player, the others
// throw. Short states such as turn, landing and swing go back through the stored resume state, so
// a state that may be interrupted has to set it on entry.
constexpr uint16_t kPriority = 0x8820;
constexpr uint16_t kPalette = 4179, kFlashPalette = 4182;
constexpr uint8_t kMirrored = 0x01, kLayerOption0 = 0x08, kLayerOption1 = 0x10;
constexpr uint8_t kNoDamage = 0x40, kKilled = 0x80;
constexpr uint8_t kProbeWall = 0x01, kProbeDrop = 0x02;
constexpr int32_t kWalkSpeed = 0x38400, kJumpSpeed = 0x28000, kLeaveSpeed = 0x44C00;
constexpr int32_t kLeapGravity = 0x8000;

const ATTACK_DEF kPickaxe{{-38, 4, 26, 32}, 2, 28, 1, 10, nullptr};
// Damage 0, so it only asks whether somebody is in reach. It extends 36 px ahead, within the
// pickaxe's 38.
const ATTACK_DEF kSwingSensor{{-36, 4, 16, 32}, 2, 0, 1, 0, nullptr};
const int16_t kTailBox[4] = {-48, -48, 96, 96};
// No margin at all: idleStep uses it to notice at once that he has left the screen, long before
// the tail box would remove him.
const int16_t kNoBox[4] = {0, 0, 0, 0};

void minerFields(TASK* t, std::string& out) {
  const SAIKUTU_WORK* w = Saikutu_work(t);
  char text[48];
  std::snprintf(text, sizeof text, " fl %04X cd %u dyn %u", w->flags, w->countdown, w->vars[2]);
  out += text;
}
const EnemyFamily kMinerFamily{true, minerFields};

SAIKUTU_WORK* work(TASK* t) { return Saikutu_work(t); }
// Distances in this code are counted forward. 56 becomes -56 for a miner facing left, and a
// negative distance means behind him.
int16_t ahead(const TASK* t, int16_t n) { return Enemy_faces_right(t) ? n : static_cast<int16_t>(-n); }
int32_t ahead32(const TASK* t, int32_t v) { return Enemy_faces_right(t) ? v : -v; }
bool passive(TASK* t) { return work(t)->flags & kSkPassive; }
void flag(TASK* t, uint16_t bits, bool on) {
  SAIKUTU_WORK* w = work(t);
  w->flags = static_cast<uint16_t>(on ? w->flags | bits : w->flags & ~bits);
}
void interruptible(TASK* t, bool on) { flag(t, kSkInterruptible, on); }
// After start() this word holds the finished period. Saikutu_period divides a 16-bit value by 256,
// so it is at most 255 and fits the countdown byte.
uint16_t actionPeriod(TASK* t) { return static_cast<uint16_t>(work(t)->words[0]); }
void restartCountdown(TASK* t) { work(t)->countdown = static_cast<uint8_t>(actionPeriod(t)); }
// Counts the decision countdown down; true once it is 0.
bool countdownOut(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  // The test keeps the byte from wrapping to 255. A countdown that has run out stays at 0, so a
  // decision put off by another state is asked for again later.
  if (w->countdown) --w->countdown;
  return w->countdown == 0;
}
int16_t preferred(TASK* t) { return work(t)->words[3]; }

// ---- ground tests and probes ----

void groundMove(TASK* t) { Task_on_ground(t) ? Obj_move_ground(t) : Obj_move_gravity(t); }
// For states that stand still: no walking, but the map is still checked, so that a floor that
// disappears is noticed and gravity takes over.
void groundHold(TASK* t) { Task_on_ground(t) ? Obj_map_check(t) : Obj_move_gravity(t); }

bool inView(const TASK* t, int16_t m) {
  const int32_t x = Screen_x(t), y = Screen_y(t);
  return x >= View_left() + m && x <= View_right() - m && y >= View_bottom() + m && y <= View_top() - m;
}
bool nearEdgeAhead(const TASK* t, int16_t m) {
  return Enemy_faces_right(t) ? Screen_x(t) > View_right() - m : Screen_x(t) < View_left() + m;
}
bool edgeInWalkDirection(const TASK* t, bool left) {
  return left ? Screen_x(t) < View_left() + 32 : Screen_x(t) > View_right() - 32;
}
bool edgeInWalkDirection(TASK* t) { return edgeInWalkDirection(t, work(t)->flags & kSkReverse); }
// The preferred word is a screen x here. With target 100 and speed to the right, x 90 gives a
// distance of 10 and true; x 102 gives -2 and false, so he stops once he has reached or passed it.
bool targetAhead(TASK* t) {
  const int32_t d = preferred(t) - Screen_x(t);
  return d != 0 && (d < 0) == (t->groundSpeed < 0);
}

// Walks n pixels forward (negative: backward) in thought; the probe flags
// say what it met. True when nothing stopped it.
bool pathProbe(TASK* t, int16_t n) {
  Map_can_walk(t, ahead(t, n));
  SAIKUTU_WORK* w = work(t);
  if (Map_regs.flags & kMapWall) w->probe |= kProbeWall;
  if (!(Map_regs.flags & kMapGround)) w->probe |= kProbeDrop;
  // The probe bits add up over a frame, so a block found by an earlier probe still counts here.
  // The tails clear them for the next frame.
  return (w->probe & (kProbeWall | kProbeDrop)) == 0;
}
// A probe is blocked by a wall (the result's bit 2), as the path probe reads
// it; landing on a floor is no block.
void line(TASK* t, int16_t x1, int16_t y1, int16_t x2, int16_t y2) { Map_try_line(t, x1, y1, x2, y2); }

// Whether the miner may walk on; when not, probe bit 1 says a jump is there.
bool pathCheck(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (w->probe & kProbeDrop) {
    line(t, ahead(t, 56), 50, ahead(t, 66), -120);
    w->probe = (Map_regs.flags & kMapGround) ? kProbeDrop : 0;
    return false;
  }
  // At a wall two lines are tried: one looks for a ledge between 50 above and 50 below, the other
  // makes sure that the way up over his head is free. Only when both succeed is the wall turned
  // into the jump bit.
  if (!(w->probe & kProbeWall)) return true;
  line(t, ahead(t, 56), 50, ahead(t, 40), -50);
  if (Map_regs.flags & kMapGround) {
    line(t, 0, 45, ahead(t, 20), 80);
    if (!(Map_regs.flags & kMapWall)) w->probe = kProbeDrop;
  }
  return false;
}
bool pathFails(TASK* t, int16_t n) {
  pathProbe(t, n);
  return !pathCheck(t);
}

TASK* targetPlayer(const TASK* t) {
  TASK* p = nullptr;
  return Player_target(t, &p) == 0 ? p : nullptr;
}
bool noPlayer() {
  uint8_t mask = 0;
  return Player_mask_get(&mask) != 0;
}

// Not a plain question: a true answer also starts the turn's cooldown, so ask only where a turn
// follows. A player at exactly his own x does not count as behind.
bool playerBehind(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  TASK* p = targetPlayer(t);
  if (!p || (w->flags & kSkTurnCool)) return false;
  const int16_t d = static_cast<int16_t>(Screen_x(p) - Screen_x(t));
  if (Enemy_faces_right(t) ? d >= 0 : d <= 0) return false;
  w->turnCool = 10;
  flag(t, kSkTurnCool, true);
  return true;
}

// A player on the ground straight over or under the miner, in reach of a
// jump or a drop through the floor; its side is kept in the flags.
bool playerOverhead(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (w->kind == 1) return false;
  TASK* p = targetPlayer(t);
  if (!p || !Task_on_ground(p)) return false;
  const int16_t dx = static_cast<int16_t>(Screen_x(p) - Screen_x(t));
  const int16_t dy = static_cast<int16_t>(Screen_y(p) - Screen_y(t));
  // The player must be less than 20 px away sideways and at least 32 px up or down.
  if (std::abs(dx) >= 20 || std::abs(dy) < 32) return false;
  // The line begins a quarter of the way to the player and covers half of the sideways distance.
  // For dx 10 and dy 48 it runs from (0, 12) to (5, 48).
  if (dy > 0)
    line(t, 0, static_cast<int16_t>(dy / 4), static_cast<int16_t>(dx / 2), dy);
  else
    line(t, 0, dy, static_cast<int16_t>(dx / 2), static_cast<int16_t>(dy / 4));
  if (Map_regs.flags & kMapWall) return false;
  flag(t, kSkAbove, dy >= 32 && dy <= 50);
  return true;
}

bool swingCheck(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (passive(t)) return false;
  // The cooldown is counted only in states that call this check, so it stands still during a turn
  // or a landing.
  if (w->flags & kSkSwingCool) {
    if (--w->swingCool < 0) flag(t, kSkSwingCool, false);
    return false;
  }
  // A swing also has to wait for the countdown: with a period of 120 it must be below 80, which is
  // 41 frames after a restart. A period of 40 or less rules swings out.
  return inView(t, 32) && Enemy_attack(t, &kSwingSensor) && w->countdown < actionPeriod(t) - 40;
}

// The cooldown goes below 0 before it ends, so the 10 set by playerBehind lasts until the 11th
// call.
void countTurnCool(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if ((w->flags & kSkTurnCool) && --w->turnCool < 0) flag(t, kSkTurnCool, false);
}

// ---- states ----

void Saikutu_wander(TASK* t);
void Saikutu_walk(TASK* t);
void Saikutu_walk_to(TASK* t);
void Saikutu_stop(TASK* t);
void Saikutu_reposition(TASK* t);
void Saikutu_idle(TASK* t);
void Saikutu_stand(TASK* t);
void Saikutu_advance(TASK* t);
void Saikutu_back_off(TASK* t);
void Saikutu_walk_back(TASK* t);
void Saikutu_decide_a(TASK* t);
void Saikutu_decide_b(TASK* t);
void Saikutu_throw(TASK* t);
void Saikutu_leap_attack(TASK* t);
void Saikutu_leap_landing(TASK* t);
void Saikutu_leap_in(TASK* t);
void Saikutu_jump_forward(TASK* t);
void Saikutu_jump_up(TASK* t);
void Saikutu_hop_back(TASK* t);
void Saikutu_airborne(TASK* t);
void Saikutu_fall(TASK* t);
void Saikutu_landing(TASK* t);
void Saikutu_turn(TASK* t);
void Saikutu_swing(TASK* t);
void Saikutu_flinch(TASK* t);
void Saikutu_wait(TASK* t);
void Saikutu_leave(TASK* t);
void Saikutu_leave_walk(TASK* t);
void Saikutu_leave_turn(TASK* t);

struct Resume {
  TaskFn entry;
  const char* name;
};
#define SK_RESUME(fn) \
  { fn, #fn }
// Indexed directly by SaikutuState, so the entries must stay in the order of its values. Entry 0
// means no state, and Saikutu_state_next replaces it before use.
const Resume kResumes[] = {
    {nullptr, nullptr},          SK_RESUME(Saikutu_walk),      SK_RESUME(Saikutu_reposition),
    SK_RESUME(Saikutu_idle),     SK_RESUME(Saikutu_stand),     SK_RESUME(Saikutu_advance),
    SK_RESUME(Saikutu_back_off), SK_RESUME(Saikutu_walk_back), SK_RESUME(Saikutu_decide_a),
    SK_RESUME(Saikutu_wander),   SK_RESUME(Saikutu_throw),     SK_RESUME(Saikutu_leave_walk),
};
#undef SK_RESUME

void resumeSet(TASK* t, SaikutuState s) { work(t)->resume = s; }
// The resume state, from the next frame.
void toResume(TASK* t) { Saikutu_state_next(t, work(t)->resume); }
void toDecide(TASK* t) {
  if (work(t)->kind == 0)
    Enemy_next(t, Saikutu_decide_a);
  else
    Enemy_next(t, Saikutu_decide_b);
}

void commonTail(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (Hit_regist(t) && t->hitStrength) {
    // Leaps, turns and landings are not interruptible: the hit still counts there, but the
    // movement goes on.
    if (w->flags & kSkInterruptible) Enemy_next(t, Saikutu_flinch);
    // Strength 7 kills outright, and strength 9 draws no blood.
    if (t->hitStrength == 7) t->drawFlags2 |= kKilled;
    if (t->hitStrength != 9 && !(t->drawFlags2 & kKilled)) Saikutu_blood(t);
  }
  if ((w->flags & kSkBloodCool) && --w->bloodCool < 0) flag(t, kSkBloodCool, false);
  // Comes last among the state requests, so death replaces the flinch and whatever the step chose.
  // The strength is cleared only for a miner who lives on.
  if (t->drawFlags2 & kKilled)
    Enemy_next(t, Saikutu_death);
  else
    t->hitStrength = 0;
  if (Screen_out(t, kTailBox)) Task_exit(t);
  w->probe = 0;
}

void walkingTail(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  // The stay counts only in states that use this tail. start() turns 0 into 220, and a negative
  // value never runs out. The flag remains set, so the leave is requested again if a swing or a
  // death took its place.
  if (w->words[1] > 0 && --w->words[1] == 0) flag(t, kSkStayOver, true);
  if (w->flags & kSkStayOver) Enemy_next(t, Saikutu_leave);
  if (swingCheck(t)) Enemy_next(t, Saikutu_swing);
  countTurnCool(t);
  commonTail(t);
}

void animate(TASK* t) { Saikutu_anime(t); }

// ---- walking ----

void Saikutu_wander(TASK* t) {
  // Gives 0 to 46. In 8 of 47 cases he advances, otherwise he walks with a timer of 28 to 66
  // frames.
  const uint16_t r = static_cast<uint16_t>(Rand_get() % 47);
  work(t)->walkTimer = static_cast<int8_t>(20 + r);
  if (r < 8) return Enemy_enter(t, Saikutu_advance);
  interruptible(t, true);
  Enemy_enter(t, Saikutu_walk);
}

void walkSetup(TASK* t, SaikutuState resume) {
  t->groundSpeed = ahead32(t, kWalkSpeed);
  Anime_set(t, 1, 256);
  resumeSet(t, resume);
}

// The checks stand in rising order of weight, since a later request replaces an earlier one: an
// expired timer gives way to a blocked path, and that to a missing player or a fall.
void walkStep(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  groundMove(t);
  animate(t);
  if (--w->walkTimer < 0) Enemy_next(t, Saikutu_stop);
  if (nearEdgeAhead(t, 16)) Enemy_next(t, Saikutu_turn);
  if (countdownOut(t)) Enemy_next(t, Saikutu_stop);
  if (pathFails(t, 8)) {
    // After pathFails the drop bit means a jump is possible, so he leaps over the gap or onto the
    // ledge; otherwise he hops back from the obstacle.
    if (w->probe & kProbeDrop)
      Enemy_next(t, Saikutu_jump_forward);
    else
      Enemy_next(t, Saikutu_hop_back);
  }
  if (playerOverhead(t)) {
    flag(t, kSkOverhead, true);
    Enemy_next(t, Saikutu_stop);
  }
  if (noPlayer()) Enemy_next(t, Saikutu_wait);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  walkingTail(t);
}
void Saikutu_walk(TASK* t) {
  walkSetup(t, kSkResumeWalk);
  flag(t, kSkOverhead, false);
  Enemy_then(t, walkStep);
}

void walkToStep(TASK* t) {
  groundMove(t);
  animate(t);
  if (!targetAhead(t)) Enemy_next(t, Saikutu_stop);
  // The path is probed as Walk probes it: unprobed, the check would always
  // pass and the miner would walk on the spot at a wall for good.
  if (pathFails(t, 8)) {
    if (work(t)->probe & kProbeDrop)
      Enemy_next(t, Saikutu_jump_forward);
    else
      Enemy_next(t, Saikutu_stop);
  }
  if (noPlayer()) Enemy_next(t, Saikutu_wait);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  commonTail(t);
}
void Saikutu_walk_to(TASK* t) {
  // An interruption does not bring him back to this walk: after a jump over a gap he goes on in
  // the ordinary walk, without the target.
  walkSetup(t, kSkResumeWalk);
  interruptible(t, true);
  Enemy_then(t, walkToStep);
}

void stopStep(TASK* t) {
  groundHold(t);
  if (Saikutu_anime(t)) {
    // The countdown is read but not lowered here. Time left means finding a new place; 0 means
    // that the stop was made for a decision.
    if (work(t)->countdown)
      Enemy_next(t, Saikutu_reposition);
    else
      toDecide(t);
  }
  commonTail(t);
}
void Saikutu_stop(TASK* t) {
  Anime_set(t, 57, 256);
  Obj_stop(t);
  interruptible(t, true);
  Enemy_then(t, stopStep);
}

void Saikutu_reposition(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (w->kind == 2) return Enemy_enter(t, Saikutu_stand);
  // Set by walkStep or advanceStep when the player was above or below. He either jumps up, or gets
  // kLayerOption0 for the drop through the floor, which airborneStep takes away on landing.
  if (w->flags & kSkOverhead) {
    flag(t, kSkOverhead, false);
    if (w->flags & kSkAbove) return Enemy_enter(t, Saikutu_jump_up);
    t->drawFlags |= kLayerOption0;
  }
  flag(t, kSkSwingCool, false);
  Enemy_enter(t, Saikutu_idle);
}

// Miner B kind 1 keeps its preferred distance ± 40 from the player.
void distanceKeeping(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (w->kind != 1) return;
  TASK* p = targetPlayer(t);
  if (!p) return;
  const int16_t dx = static_cast<int16_t>(std::abs(Screen_x(p) - Screen_x(t)));
  const int16_t dy = static_cast<int16_t>(std::abs(Screen_y(p) - Screen_y(t)));
  const int16_t pref = preferred(t);
  // With a preferred distance of 100 he stays put from 61 to 139 px. This test comes first, so
  // with a preferred distance of 50 even a player 20 px away does not move him.
  if (dx > pref - 40 && dx < pref + 40) return;
  // Too close to back away from: he turns round and walks off, by way of the resume state.
  if (dx < 35 && dy < 32) {
    resumeSet(t, kSkResumeWalkBack);
    return Enemy_next(t, Saikutu_turn);
  }
  if (dx >= pref) {
    if (edgeInWalkDirection(t, !Enemy_faces_right(t)) || pathFails(t, 8)) return;
    return Enemy_next(t, Saikutu_advance);
  }
  // The edge is tested on the side behind him and the probe goes 8 px backward, because he keeps
  // facing the player as he retreats.
  if (edgeInWalkDirection(t, Enemy_faces_right(t)) || !pathProbe(t, -8)) return;
  Enemy_next(t, Saikutu_back_off);
}

void idleStep(TASK* t) {
  groundHold(t);
  animate(t);
  if (countdownOut(t)) toDecide(t);
  // Called after the decision, so keeping the distance goes first. The decision is not lost: the
  // countdown remains at 0 and the next walking state asks again.
  distanceKeeping(t);
  if (Screen_out(t, kNoBox)) Enemy_next(t, Saikutu_walk_back);
  if (playerBehind(t)) Enemy_next(t, Saikutu_turn);
  if (noPlayer()) Enemy_next(t, Saikutu_wait);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  walkingTail(t);
}
void Saikutu_idle(TASK* t) {
  Anime_set(t, 0, 256);
  Obj_stop(t);
  resumeSet(t, kSkResumeIdle);
  interruptible(t, true);
  Enemy_then(t, idleStep);
}

void standStep(TASK* t) {
  groundHold(t);
  animate(t);
  if (countdownOut(t)) toDecide(t);
  if (playerBehind(t)) Enemy_next(t, Saikutu_turn);
  // A player nearer than the preferred distance and less than 32 px higher or lower drives this
  // miner away for good.
  if (TASK* p = targetPlayer(t))
    if (std::abs(Screen_x(p) - Screen_x(t)) < preferred(t) && std::abs(Screen_y(p) - Screen_y(t)) < 32)
      Enemy_next(t, Saikutu_leave);
  if (noPlayer()) Enemy_next(t, Saikutu_wait);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  walkingTail(t);
}
void Saikutu_stand(TASK* t) {
  Anime_set(t, 0, 256);
  Obj_stop(t);
  resumeSet(t, kSkResumeStand);
  interruptible(t, true);
  Enemy_then(t, standStep);
}

void advanceStep(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (edgeInWalkDirection(t)) return Enemy_enter(t, Saikutu_reposition);
  Obj_move_ground(t);
  animate(t);
  if (playerBehind(t)) Enemy_next(t, Saikutu_turn);
  // An expired timer is not enough: he goes on until he is 32 px inside the view, so he does not
  // stop half hidden at the edge.
  if (--w->walkTimer < 0 && inView(t, 32)) Enemy_next(t, Saikutu_reposition);
  if (playerOverhead(t)) {
    flag(t, kSkOverhead, true);
    Enemy_next(t, Saikutu_reposition);
  }
  if (countdownOut(t)) toDecide(t);
  if (pathFails(t, 8)) {
    // Only about half of the advances may jump, as drawn on entry. Without that he stops in front
    // of a gap even when it could be crossed.
    if ((w->probe & kProbeDrop) && (w->flags & kSkRandomJump))
      Enemy_next(t, Saikutu_jump_forward);
    else
      Enemy_next(t, Saikutu_reposition);
  }
  if (noPlayer()) Enemy_next(t, Saikutu_wait);
  walkingTail(t);
}
void Saikutu_advance(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  // Must match the direction of this walk, because the animation sets the speed through speedCall
  // and takes its sign from this flag. Obj_stop below only clears the old speed.
  flag(t, kSkReverse, !Enemy_faces_right(t));
  flag(t, kSkAdvancing, true);
  flag(t, kSkRandomJump, Rand_get() & 1);
  interruptible(t, true);
  w->walkTimer = static_cast<int8_t>(10 + Rand_get() % 31);
  Anime_set(t, 58, 256);
  Obj_stop(t);
  resumeSet(t, kSkResumeAdvance);
  Enemy_then(t, advanceStep);
}

void backOffStep(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (edgeInWalkDirection(t)) Enemy_next(t, Saikutu_reposition);
  Obj_move_ground(t);
  animate(t);
  if (playerBehind(t)) Enemy_next(t, Saikutu_turn);
  if (--w->walkTimer < 0) Enemy_next(t, Saikutu_reposition);
  // Outside the view the decision waits. The countdown stays at 0, so it follows as soon as he is
  // 32 px inside.
  if (countdownOut(t) && inView(t, 32)) toDecide(t);
  // Backward, a wall or a missing floor simply ends the walk; pathCheck is not asked, so no jump
  // comes of it.
  if (!pathProbe(t, -8)) Enemy_next(t, Saikutu_reposition);
  if (noPlayer()) Enemy_next(t, Saikutu_wait);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  walkingTail(t);
}
void Saikutu_back_off(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  w->walkTimer = static_cast<int8_t>(10 + Rand_get() % 31);
  interruptible(t, true);
  Anime_set(t, 59, 256);
  flag(t, kSkReverse, Enemy_faces_right(t));
  flag(t, kSkAdvancing, false);
  Obj_stop(t);
  resumeSet(t, kSkResumeBackOff);
  Enemy_then(t, backOffStep);
}

// A walk of fixed length to get clear of the player or back into view. The swing is blocked for 41
// checks, so the walk is not cut short by one at its start.
void Saikutu_walk_back(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  w->walkTimer = 35;
  w->swingCool = 40;
  flag(t, kSkSwingCool, true);
  interruptible(t, true);
  Enemy_enter(t, Saikutu_walk);
}

// ---- decisions ----

void Saikutu_decide_a(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  Anime_set(t, 8, 256);
  if (passive(t)) {
    restartCountdown(t);
    return Enemy_enter(t, Saikutu_wander);
  }
  if (!inView(t, 32)) return Enemy_enter(t, Saikutu_wander);
  // Cleared so that playerBehind gives a fresh answer. If he has to turn, the countdown is not
  // restarted and the resume state brings him straight back to this decision.
  flag(t, kSkTurnCool, false);
  if (playerBehind(t)) {
    resumeSet(t, kSkResumeDecide);
    return Enemy_enter(t, Saikutu_turn);
  }
  restartCountdown(t);
  Obj_stop(t);
  TASK* p = targetPlayer(t);
  if (!p) return Enemy_enter(t, Saikutu_wander);
  const int16_t dx = static_cast<int16_t>(Screen_x(p) - Screen_x(t));
  const int16_t dy = static_cast<int16_t>(Screen_y(p) - Screen_y(t));
  const int16_t a = Saikutu_leap_reach(dx, Enemy_faces_right(t));
  // A target on his level or above needs no gap. For one well below and close by, the floor half
  // way there must be missing, or the leap would end on his own floor.
  bool drop = true;
  if (std::abs(dy) < 32) {
    if (std::abs(a) < 30) Rand_get();
  } else if (dy < 0 && std::abs(a) < 36) {
    pathProbe(t, static_cast<int16_t>(std::abs(a) / 2));
    drop = w->probe & kProbeDrop;
  }
  const int frames = Saikutu_leap_frames(a, dy, drop);
  if (frames == 0) return Enemy_enter(t, Saikutu_wander);
  const int16_t h = static_cast<int16_t>(std::abs(dy));
  line(t, static_cast<int16_t>(a - 10), static_cast<int16_t>(h + 10), static_cast<int16_t>(a + 10),
       static_cast<int16_t>(h - 10));
  if (Map_regs.flags & kMapWall) return Enemy_enter(t, Saikutu_wander);
  int32_t vx = a, vy = h;
  Ballistic_vel(&vx, &vy, -kLeapGravity, static_cast<int16_t>(frames));
  t->posLink->vx = vx;
  t->posLink->vy = vy;
  t->drawFlags &= static_cast<uint8_t>(~kDrawOnGround);
  interruptible(t, false);
  Enemy_enter(t, Saikutu_leap_attack);
}

void Saikutu_decide_b(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  if (passive(t)) {
    restartCountdown(t);
    return Enemy_enter(t, Saikutu_advance);
  }
  w->vars[2] = static_cast<uint8_t>(w->words[4]);
  if (!inView(t, 16)) return Enemy_enter(t, Saikutu_advance);
  // words[2] is the number of throws in a round and words[5] the short pause between them. With 3
  // throws left, the first two are followed by the short pause; the third refills the counter and
  // starts the full period.
  --w->throwsLeft;
  w->countdown = static_cast<uint8_t>(w->words[5]);
  if (w->throwsLeft <= 0) {
    w->throwsLeft = static_cast<int8_t>(w->words[2]);
    restartCountdown(t);
  }
  Enemy_enter(t, Saikutu_throw);
}

void throwStep(TASK* t) {
  groundHold(t);
  if (Saikutu_anime(t)) Enemy_next(t, Saikutu_reposition);
  if (swingCheck(t)) Enemy_next(t, Saikutu_swing);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  commonTail(t);
}
void Saikutu_throw(TASK* t) {
  // A throw cut off by a flinch starts over through the resume state. This test then sends him on
  // when vars[2] no longer holds a stick.
  if (static_cast<int8_t>(work(t)->vars[2]) <= 0) return Enemy_enter(t, Saikutu_advance);
  Anime_set(t, 12, 256);
  resumeSet(t, kSkResumeThrow);
  interruptible(t, true);
  Enemy_then(t, throwStep);
}

// ---- leaps and jumps ----

void leapAttackStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  const TASK_POS saved = p;
  Obj_move(t);
  p.vy = Sub32(p.vy, kLeapGravity);
  // The test for a falling speed keeps the floor he jumps from from counting as the landing.
  if (p.vy < 0 && Task_on_ground(t)) {
    // The move into the ground is undone; the landing settles the miner.
    p = saved;
    Pos_update(t);
    return Enemy_next(t, Saikutu_leap_landing);
  }
  animate(t);
  commonTail(t);
}
void Saikutu_leap_attack(TASK* t) { Enemy_then(t, leapAttackStep); }

void leapLandingStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Saikutu_fall_ease(p.vy);
  // Closes 1/32 of the gap to the ground speed per frame: from 0x20000 towards 0 the first step is
  // -0x1000. It matters only until he touches the floor, where Obj_stop ends it.
  p.vx = Add32(p.vx, Sub32(t->groundSpeed, p.vx) / 32);
  if (Task_on_ground(t))
    Obj_map_check(t);
  else
    Obj_move(t);
  if (Saikutu_anime(t)) {
    if (playerBehind(t)) {
      resumeSet(t, kSkResumeWander);
      Enemy_next(t, Saikutu_turn);
    } else {
      Enemy_next(t, Saikutu_wander);
    }
  }
  if (Task_on_ground(t)) Obj_stop(t);
  commonTail(t);
}
void Saikutu_leap_landing(TASK* t) {
  Anime_set(t, 9, 256);
  interruptible(t, false);
  Enemy_then(t, leapLandingStep);
}

void leapInStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Sub32(p.vy, kLeapGravity);
  animate(t);
  if (Task_on_ground(t)) Enemy_next(t, Saikutu_landing);
  // He cannot be hurt while he rises into the scene. From the top of the leap he can, and he moves
  // to layer 1, which brings forward the miners that started on layer 2.
  if (p.vy >= 0) {
    t->drawFlags2 |= kNoDamage;
  } else {
    t->drawFlags2 &= static_cast<uint8_t>(~kNoDamage);
    t->drawLayer = 1;
  }
  Hit_regist(t);
  // The leap in does not use the common tail: a hit that neither kills nor has strength 25 is
  // wiped, with no flinch and no blood.
  if (t->hitStrength == 25 || (t->drawFlags2 & kKilled))
    Enemy_next(t, Saikutu_death);
  else
    t->hitStrength = 0;
  if (Screen_out(t, kTailBox)) Task_exit(t);
  work(t)->probe = 0;
}
void Saikutu_leap_in(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  // The two miners keep the target's x, y and flight time in different words, so the kind must be
  // set before this state is entered.
  const bool a = w->kind == 0;
  const int16_t tx = a ? w->words[3] : w->words[7], ty = a ? w->words[4] : w->words[8];
  const int16_t frames = a ? w->words[5] : w->words[9];
  int32_t vx = tx - Screen_x(t), vy = ty - Screen_y(t);
  Ballistic_vel(&vx, &vy, -kLeapGravity, frames);
  t->posLink->vx = vx;
  t->posLink->vy = vy;
  Anime_set(t, 3, 256);
  resumeSet(t, kSkResumeReposition);
  interruptible(t, false);
  Enemy_then(t, leapInStep);
}

void jump(TASK* t, int32_t groundSpeed, int32_t vy) {
  Anime_set(t, 3, 256);
  t->groundSpeed = groundSpeed;
  t->posLink->vy = vy;
  t->posLink->vx = groundSpeed;
  interruptible(t, false);
  Enemy_enter(t, Saikutu_airborne);
}
void Saikutu_jump_forward(TASK* t) { jump(t, ahead32(t, kJumpSpeed), 0x8A000); }
void Saikutu_jump_up(TASK* t) { jump(t, 0, 0x8A000); }
void Saikutu_hop_back(TASK* t) {
  if (playerBehind(t)) return Enemy_enter(t, Saikutu_turn);
  // With no floor 16 px behind him, a hop would carry him into the gap, so he turns and wanders
  // off the other way instead.
  if (!pathProbe(t, -16) && (work(t)->probe & kProbeDrop)) {
    resumeSet(t, kSkResumeWander);
    return Enemy_enter(t, Saikutu_turn);
  }
  resumeSet(t, kSkResumeReposition);
  jump(t, ahead32(t, -kJumpSpeed), 0x2E000);
}

void airborneStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Saikutu_fall_ease(p.vy);
  Obj_move(t);
  animate(t);
  if (Task_on_ground(t)) {
    Enemy_next(t, Saikutu_landing);
    t->drawFlags &= static_cast<uint8_t>(~kLayerOption0);
  }
  commonTail(t);
}
void Saikutu_airborne(TASK* t) { Enemy_then(t, airborneStep); }

void Saikutu_fall(TASK* t) {
  Anime_set(t, 3, 256);
  interruptible(t, false);
  Obj_stop(t);
  t->posLink->vy = 0;
  Enemy_enter(t, Saikutu_airborne);
}

// A short animation that returns to the resume state; `fall` when it falls
// off the ground meanwhile.
void playThenResume(TASK* t, bool fall) {
  groundHold(t);
  if (Saikutu_anime(t)) toResume(t);
  if (fall && !Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  commonTail(t);
}
void landingStep(TASK* t) { playThenResume(t, false); }
void Saikutu_landing(TASK* t) {
  Anime_set(t, 5, 256);
  interruptible(t, false);
  Enemy_then(t, landingStep);
}
void turnStep(TASK* t) { playThenResume(t, true); }
void Saikutu_turn(TASK* t) {
  Anime_set(t, 2, 256);
  interruptible(t, false);
  Enemy_then(t, turnStep);
}
void swingStep(TASK* t) { playThenResume(t, false); }
void Saikutu_swing(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  // The resume state is left alone, so after the swing he goes back to what he was doing. The
  // cooldown prevents an immediate second swing.
  Anime_set(t, 7, 256);
  w->swingCool = 40;
  flag(t, kSkSwingCool, true);
  Obj_stop(t);
  interruptible(t, true);
  Enemy_then(t, swingStep);
}
void flinchStep(TASK* t) { playThenResume(t, true); }
void Saikutu_flinch(TASK* t) {
  Anime_set(t, 68, 256);
  // Further hits during the flinch cannot start it again, so steady fire does not hold him in
  // place.
  interruptible(t, false);
  Enemy_then(t, flinchStep);
}

void waitStep(TASK* t) {
  groundHold(t);
  animate(t);
  if (!noPlayer()) toResume(t);
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  commonTail(t);
}
void Saikutu_wait(TASK* t) {
  Anime_set(t, 0, 256);
  flag(t, kSkSwingCool | kSkTurnCool, false);
  interruptible(t, true);
  Obj_stop(t);
  Enemy_then(t, waitStep);
}

void leaveStep(TASK* t) {
  groundMove(t);
  animate(t);
  if (swingCheck(t)) Enemy_next(t, Saikutu_swing);
  if (pathFails(t, 8)) {
    if (work(t)->probe & kProbeDrop)
      Enemy_next(t, Saikutu_jump_forward);
    else
      Enemy_next(t, Saikutu_leave_turn);
  }
  if (!Task_on_ground(t)) Enemy_next(t, Saikutu_fall);
  commonTail(t);
}
// On its way out: returning to it after a swing, a landing or the turn at a
// wall keeps the way it faces (only the leave's start turns it about).
void Saikutu_leave_walk(TASK* t) {
  Anime_set(t, 1, 256);
  Obj_stop(t);
  t->groundSpeed = ahead32(t, kLeaveSpeed);
  resumeSet(t, kSkResumeLeave);
  interruptible(t, false);
  Enemy_then(t, leaveStep);
}
void Saikutu_leave(TASK* t) {
  t->drawFlags ^= kMirrored;
  Saikutu_leave_walk(t);
}
void Saikutu_leave_turn(TASK* t) {
  resumeSet(t, kSkResumeLeave);
  Enemy_enter(t, Saikutu_turn);
}

// ---- the start ----

void start(TASK* t) {
  SAIKUTU_WORK* w = work(t);
  Enemy_priority(t, kPriority);
  Pal_set(t, kPalette, 0);
  Pal_flash(t, kFlashPalette);
  Obj_set(t, kMinerBank);
  w->flags = 0;
  w->probe = 0;
  w->vars[0] = 0;
  w->vars[2] = static_cast<uint8_t>(Level_value(t, kSaikutuDynamiteLevel));
  t->hitPoints = static_cast<int16_t>(Level_value(t, kSaikutuHitPointsLevel));
  if (w->words[3] < Screen_x(t))
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  else
    t->drawFlags |= kMirrored;
  // The word comes in as the maker's factor and is overwritten with the finished period, so
  // start() must run only once for a miner.
  w->words[0] = static_cast<int16_t>(Saikutu_period(Level_value(t, kSaikutuPeriodLevel), w->words[0]));
  w->countdown = static_cast<uint8_t>(actionPeriod(t));
  if (w->words[1] == 0) w->words[1] = 220;
  Enemy_family_set(t, &kMinerFamily);
}

}  // namespace

SAIKUTU_WORK* Saikutu_work(TASK* task) { return Task_work<SAIKUTU_WORK>(task); }

void Saikutu_state_next(TASK* task, uint32_t state) {
  // A miner without a state to return to wanders, or advances.
  if (state == 0 || state >= sizeof kResumes / sizeof kResumes[0])
    state = work(task)->kind ? kSkResumeAdvance : kSkResumeWander;
  Enemy_state_store(task, kResumes[state].entry, kResumes[state].name);
}

uint8_t Saikutu_anime(TASK* task) {
  static const AnimBinding kBinding{{{0, offsetof(SAIKUTU_WORK, vars)},
                                     {1, offsetof(SAIKUTU_WORK, vars) + 1},
                                     {2, offsetof(SAIKUTU_WORK, vars) + 2},
                                     {3, offsetof(SAIKUTU_WORK, vars) + 3}},
                                    4,
                                    -1};
  return Enemy_draw_grouped(task, static_cast<uint16_t>(task->drawPriority), kBinding);
}

uint8_t Saikutu_stick_anime(TASK* task) {
  static const AnimBinding kBinding{{{0, offsetof(DYNAMITE_WORK, vars)},
                                     {1, offsetof(DYNAMITE_WORK, vars) + 1},
                                     {2, offsetof(DYNAMITE_WORK, vars) + 2},
                                     {3, offsetof(DYNAMITE_WORK, vars) + 3}},
                                    4,
                                    -1};
  return Enemy_draw_grouped(task, static_cast<uint16_t>(task->drawPriority), kBinding);
}

// The level's value is in 256ths and a factor of 0 means 120: 128 with 120 gives 15,360 / 256 = 60
// frames. The product is cut to 16 bits before the division, so it has to stay below 65,536 for
// the result to hold.
uint16_t Saikutu_period(uint16_t percentValue, int16_t factor) {
  const uint16_t f = factor ? static_cast<uint16_t>(factor) : 120;
  return static_cast<uint16_t>(static_cast<uint16_t>(percentValue * f) / 256);
}

// Only distances outside 40 to 170 are changed. With r 20, a wish of 200 becomes 190 and a wish of
// 10 becomes 20.
int16_t Saikutu_spread(int16_t preferred, uint16_t r) {
  if (preferred > 170) return static_cast<int16_t>(170 + r);
  if (preferred < 40) return static_cast<int16_t>(40 - r);
  return preferred;
}

// Moves vy 1/32 of the way towards -0x100000, which thus acts as the greatest falling speed. From
// rest the first step is -0x8000; from a jump's 0x8A000 it is -0xC500, which leaves 0x7DB00.
int32_t Saikutu_fall_ease(int32_t vy) { return Add32(vy, Sub32(Neg32(vy), 0x100000) / 32); }

// Aims 32 px short of the player, so he lands in front of him: a distance of 100 gives 68, signed
// by the facing, and anything up to 32 gives 0.
int16_t Saikutu_leap_reach(int16_t dx, bool facingRight) {
  int16_t a = static_cast<int16_t>(std::abs(dx) - 32);
  if (a < 0) a = 0;
  return facingRight ? a : static_cast<int16_t>(-a);
}

// Returns the flight time, or 0 when the leap is refused. Less than 32 px of height allows a reach
// of 70 in 21 frames; 32 to 55 px allows 35 in 14 frames, and a lower target also needs a gap
// ahead.
int Saikutu_leap_frames(int16_t a, int16_t dy, bool dropAhead) {
  const int reach = std::abs(a), height = std::abs(dy);
  if (height >= 56) return 0;
  if (height < 32) return reach >= 71 ? 0 : 21;
  if (reach >= 36) return 0;
  if (dy < 0 && !dropAhead) return 0;
  return 14;
}

void Saikutu_A_Task(TASK* task) {
  SAIKUTU_WORK* w = work(task);
  w->kind = 0;
  start(task);
  if (w->words[6] == -1) flag(task, kSkPassive, true);
  const int16_t entry = w->words[2];
  if (entry == 1 || entry == 2) Obj_drop_ground(task);
  // Entries 2 and 3 both leap in, 30 frames long unless the maker says otherwise. Entry 2 is first
  // put on the ground, while entry 3 starts from where it was placed, on layer 2.
  if (entry == 2 || entry == 3) {
    if (w->words[5] == 0) w->words[5] = 30;
    if (entry == 3) task->drawLayer = 2;
    return Enemy_enter(task, Saikutu_leap_in);
  }
  Enemy_enter(task, Saikutu_wander);
}

void Saikutu_B_Task(TASK* task) {
  SAIKUTU_WORK* w = work(task);
  const int16_t entry = w->words[6];
  // Must come before start(), which compares this word with his screen x to choose his facing.
  if (w->words[3] == 0 && entry >= 2 && entry <= 4) w->words[3] = 50;
  start(task);
  for (int k : {4, 2}) {
    // 0 takes the level's value. A negative value, from the maker or the level, makes him passive:
    // he neither throws nor swings.
    if (w->words[k] == 0) w->words[k] = static_cast<int16_t>(Level_value(task, kSaikutuDynamiteLevel));
    if (w->words[k] < 0) flag(task, kSkPassive, true);
  }
  w->vars[2] = static_cast<uint8_t>(w->words[4]);
  w->words[5] =
      static_cast<int16_t>(Saikutu_period(Level_value(task, kSaikutuPeriodLevel), w->words[5] ? w->words[5] : 20));
  if (entry >= 1 && entry <= 3) Obj_drop_ground(task);
  if (entry == 3 || entry == 4) {
    if (w->words[9] == 0) w->words[9] = 30;
    if (entry == 4) task->drawLayer = 2;
    w->kind = 2;
    return Enemy_enter(task, Saikutu_leap_in);
  }
  if (entry == 2) {
    w->kind = 2;
    return Enemy_enter(task, Saikutu_walk_to);
  }
  w->kind = 1;
  w->words[3] = Saikutu_spread(w->words[3], static_cast<uint16_t>(Rand_get() % 47));
  Enemy_enter(task, Saikutu_advance);
}

// ---- the animation calls ----

namespace {

void layerCall(TASK* t, AnimOperands&) { t->drawFlags |= kLayerOption1; }
void pickaxeCall(TASK* t, AnimOperands&) { Enemy_attack(t, &kPickaxe); }
void throwCall(TASK* t, AnimOperands&) { Saikutu_throw_stick(t); }
void speedCall(TASK* t, AnimOperands& in) {
  Obj_stop(t);
  const int32_t v = Px(in.s8());
  t->groundSpeed = (Saikutu_work(t)->flags & kSkReverse) ? -v : v;
}

}  // namespace

// The number before the function is the size of the call's operands: only speedCall reads a byte
// from the script, so it alone has 1.
void Saikutu_calls() {
  Anim_call_register(kMinerLayerCall, kOwnerLater, "Saikutu_layer", 0, layerCall);
  Anim_call_register(kPickaxeCall, kOwnerLater, "Saikutu_pickaxe", 0, pickaxeCall);
  Anim_call_register(kThrowCall, kOwnerLater, "Saikutu_dynamite_throw", 0, throwCall);
  Anim_call_register(kScriptSpeedCall, kOwnerLater, "Saikutu_speed", 1, speedCall);
}

}  // namespace later_enemy
