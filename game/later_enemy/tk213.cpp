// The gunner: its entrances, its sight, its walks, jumps, turns and bursts, the post, and its deaths.
#include "game/later_enemy/tk213.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs a gunner on foot from its entrance to its death. The set-up reads the spawn words, then a
// descent, a warp-in or a drop to the ground is picked. Standing acts as the hub: its tests choose
// walks, jumps, turns and bursts, which lead back to it, while a gunner with a post walks to its
// home x and fires from there. The states share the target, the sight flags and two cooldowns. The
// common tail counts those down, takes hits and requests the death, and a second tail adds the
// check for lost ground.
constexpr uint16_t kPriority = 0x8820;
constexpr uint8_t kMirrored = 0x01, kLayerOption0 = 0x08;
constexpr uint8_t kWallHit = 0x01, kKilled = 0x80;
constexpr int16_t kEdge = 48;
constexpr int16_t kSeWarp = 178;   // "SE_MARSWARP"
constexpr int16_t kSeShot = 46;    // "SE_UFOSLSER"
constexpr int16_t kSeAlien = 177;  // "SE_B4VMARS"
constexpr int16_t kSeDeath = 64;   // "SE_B4_EXP5"

const HIT_DEF kStanding{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
const HIT_DEF kAirborne{6, 2, nullptr, 0, 0, {-8, 16, 16, 16}, nullptr};
const int16_t kOutBox[4] = {-8, 0, 16, 32};
// Picked by sightBox. Each box runs from its negative x up to 0, so it covers one side of the
// gunner and not both.
const HIT_BOX kSightBoxes[4] = {
    {-192, -48, 192, 112}, {-96, -16, 96, 64}, {-256, -48, 256, 144}, {-256, -256, 256, 512}};
constexpr uint16_t kNormal[3] = {192, 392, 2143}, kWarp[3] = {2152, 2155, 2154}, kBurst[3] = {195, 395, 2144};
bool gRowNoted = false;

void gunnerFields(TASK* t, std::string& out) {
  const TK213_WORK* w = Task_work<TK213_WORK>(t);
  char text[48];
  std::snprintf(text, sizeof text, " fl %02X shots %d sc %u", w->flags, w->shotsLeft, w->shotCounter);
  out += text;
}
const EnemyFamily kGunnerFamily{true, gunnerFields};

TK213_WORK* work(TASK* t) { return Task_work<TK213_WORK>(t); }
bool has(TASK* t, uint8_t f) { return work(t)->flags & f; }
void flag(TASK* t, uint8_t f, bool on) {
  TK213_WORK* w = work(t);
  w->flags = static_cast<uint8_t>(on ? w->flags | f : w->flags & ~f);
}
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
int32_t forward(TASK* t, int32_t v) { return Enemy_faces_right(t) ? v : -v; }
TASK* target(TASK* t) { return Task_from(work(t)->target); }
void priorities(TASK* t) { Enemy_priority(t, kPriority); }
uint32_t sightPick(TASK* t) {
  const uint16_t v = level(t, kTk213SightLevel);
  return v > 3 ? 3 : v;
}

// ---- the sight and the tests ----

void retarget(TASK* t) {
  uint8_t index = 0;
  TASK* now = target(t);
  // A target is kept as long as it is still a player, so the gunner does not swap between players
  // from frame to frame. Tk213_burst_end is where it picks afresh.
  if (now && Player_index_of(now, &index)) return;
  TASK* p = nullptr;
  Player_target(t, &p);
  work(t)->target = Task_ref(p);
}

// Sorts the target into three cases: inside the box sets both flags, outside it but within its x
// range leaves kGnInX, and further away clears both. outOfRange() is the middle case, a target too
// high or too low.
void sight(TASK* t) {
  TK213_WORK* w = work(t);
  TASK* p = target(t);
  uint8_t index = 0;
  const HIT_BOX* box = &kSightBoxes[w->sightBox & 3];
  if (p && Player_index_of(p, &index) && Obj_box_out(t, p, box)) {
    flag(t, kGnInBox, false);
    flag(t, kGnInX, Obj_box_out_x(t, p, box) == 0);
  } else {
    // Also taken with no valid target, so the gunner does not advance towards nobody. canFire
    // makes its own player test, and targetDx answers 0x7FFF when there is no target, which rules
    // out evading.
    flag(t, kGnInBox | kGnInX, true);
  }
}

// Looks just at the edge being approached. In a view from 0 to 320 a positive speed answers true
// past 272, a negative one below 48, and a speed of 0 answers false.
bool nearEdge(TASK* t, int32_t speed) {
  if (speed == 0) return false;
  return speed > 0 ? Screen_x(t) > View_right() - kEdge : Screen_x(t) < View_left() + kEdge;
}
bool ledgeAhead(TASK* t) { return Map_can_walk(t, Int16of(t->groundSpeed)) == 0; }
bool canFire(TASK* t) {
  TASK* p = nullptr;
  return work(t)->fireCooldown <= 0 && Obj_point_in_view(t, -44, 17) && Player_target(t, &p) == 0;
}
bool turnTest(TASK* t) {
  TK213_WORK* w = work(t);
  if (w->turnCooldown > 0) return false;
  w->turnCooldown = 0;
  retarget(t);
  TASK* p = target(t);
  return p && Obj_in_front(t, p);
}
int32_t targetDx(TASK* t) {
  TASK* p = target(t);
  return p ? Int16of(p->posLink->absX) - Int16of(t->posLink->absX) : 0x7FFF;
}
int32_t targetDy(TASK* t) {
  TASK* p = target(t);
  return p ? Int16of(p->posLink->absY) - Int16of(t->posLink->absY) : 0;
}
// Starts a retreat within 40 pixels if there is room behind. The speed is negated because
// groundSpeed points forward while standing. keepBackingOff lets go at 57, and the 17 pixels
// between stop the gunner from switching back and forth at one distance.
bool evadeTest(TASK* t) { return has(t, kGnInBox) && std::abs(targetDx(t)) < 40 && !nearEdge(t, -t->groundSpeed); }
bool outOfRange(TASK* t) { return has(t, kGnInX) && !has(t, kGnInBox); }
// At a ledge with the target beyond the x range, this and jumpUpTest both pass, and callers test
// the upward jump last. The other half splits on height, with larger y being higher.
bool jumpDownTest(TASK* t) { return (!has(t, kGnInX) && ledgeAhead(t)) || (outOfRange(t) && targetDy(t) < 0); }
bool jumpUpTest(TASK* t) { return (!has(t, kGnInX) && ledgeAhead(t)) || (outOfRange(t) && targetDy(t) > 0); }
bool keepBackingOff(TASK* t) {
  return has(t, kGnInX) && !(t->drawFlags2 & kWallHit) && !nearEdge(t, t->groundSpeed) && std::abs(targetDx(t)) < 57;
}

void Tk213_death(TASK* t);
void Tk213_airborne(TASK* t);

void tail(TASK* t) {
  TK213_WORK* w = work(t);
  if (w->turnCooldown > 0) --w->turnCooldown;
  if (w->fireCooldown > 0) --w->fireCooldown;
  // hitStrength is cleared for survivors alone. A killed gunner keeps it because Tk213_death reads
  // it to choose the kind of death.
  Hit_regist(t);
  if (t->drawFlags2 & kKilled)
    Enemy_next(t, Tk213_death);
  else
    t->hitStrength = 0;
  if (Screen_out(t, kOutBox)) Task_exit(t);
}
void fallTail(TASK* t) {
  if (!Task_on_ground(t)) Enemy_next(t, Tk213_airborne);
  tail(t);
}

// ---- the states ----

void Tk213_advance(TASK* t);
void Tk213_back_off(TASK* t);
void Tk213_evade(TASK* t);
void Tk213_turn(TASK* t);
void Tk213_jump_up(TASK* t);
void Tk213_jump_down(TASK* t);
void Tk213_hop_back(TASK* t);
void Tk213_edge_jump(TASK* t);
void Tk213_land(TASK* t);
void Tk213_fire(TASK* t);
void Tk213_shot(TASK* t);
void Tk213_burst_end(TASK* t);
void Tk213_post(TASK* t);
void Tk213_hold(TASK* t);

void Tk213_ground_check(TASK* t) {
  if (Obj_ground_class3(t)) return Enemy_enter(t, Tk213_hold);
  Enemy_enter(t, Tk213_stand);
}

void holdStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  if (Task_on_ground(t)) {
    Obj_map_check(t);
    if (!Obj_ground_class3(t)) Enemy_next(t, Tk213_stand);
  } else {
    if (p.vy > -0x20000) p.vy = -0x20000;
    Obj_move_gravity(t);
  }
  Tk213_anime(t);
  fallTail(t);
}
void Tk213_hold(TASK* t) {
  t->hitDef = &kStanding;
  Obj_stop(t);
  Anime_set(t, 3, 256);
  Enemy_then(t, holdStep);
}

// Does not go through tail(): the warp registers no hits, and the damage box stays null until the
// next state sets one. It therefore has to test for leaving the screen itself.
void warpStep(TASK* t) {
  TK213_WORK* w = work(t);
  Obj_map_check(t);
  if (Tk213_anime(t)) {
    w->entrance = 0;
    Obj_map_check(t);
    Pal_set(t, kNormal[w->paletteRow], 0);
    if (Task_on_ground(t))
      Enemy_next(t, Tk213_ground_check);
    else
      Enemy_next(t, Tk213_airborne);
  }
  if (Screen_out(t, kOutBox)) Task_exit(t);
}
void Tk213_warp_in(TASK* t) {
  TK213_WORK* w = work(t);
  Enemy_se(kSeWarp);
  Anime_set(t, 2, 256);
  Pal_set(t, kWarp[w->paletteRow], 0);
  t->palSlot = t->slotList[0];
  t->hitDef = nullptr;
  Obj_stop(t);
  Enemy_then(t, warpStep);
}

void descentStep(TASK* t) {
  TK213_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  if (has(t, kGnPost) && std::abs(w->homeX - Int16of(p.absX)) < 8) {
    flag(t, kGnHome, true);
    p.vx = 0;
  }
  Obj_move(t);
  Obj_set_priority(t);
  Tk213_anime(t);
  if (canFire(t)) {
    Tk213_descent_shot(t);
    ++w->shotCounter;
    w->fireCooldown = static_cast<int16_t>(level(t, kTk213DescentFireLevel));
  }
  if (Task_on_ground(t)) Enemy_next(t, Tk213_land);
  tail(t);
}
void Tk213_descent(TASK* t) {
  TK213_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  p.vy = -static_cast<int32_t>(level(t, kTk213DescentSpeedLevel)) * 256;
  t->hitDef = &kAirborne;
  if (has(t, kGnLayer)) t->drawFlags |= kLayerOption0;
  // A gunner with a post drifts towards its home at walking speed while vy brings it down.
  // descentStep stops the drift within 8 pixels and marks the post as reached.
  if (has(t, kGnPost)) p.vx = w->homeX < Int16of(p.absX) ? -w->walkSpeed : w->walkSpeed;
  w->fireCooldown = static_cast<int16_t>(level(t, kTk213DescentFireLevel));
  Anime_set(t, 12, 256);
  Enemy_then(t, descentStep);
}

void standStep(TASK* t) {
  TK213_WORK* w = work(t);
  Obj_map_check(t);
  Tk213_anime(t);
  retarget(t);
  sight(t);
  if (Screen_x(t) > View_right() - kEdge) Enemy_next(t, Tk213_edge_jump);
  // Delays the advance after a wall hit; without it, standing would send the gunner into the same
  // wall again at once. The other tests below still run meanwhile.
  if (w->holdOff)
    --w->holdOff;
  else if (!has(t, kGnInX))
    Enemy_next(t, Tk213_advance);
  if (evadeTest(t)) Enemy_next(t, Tk213_evade);
  if (jumpDownTest(t)) Enemy_next(t, Tk213_jump_down);
  if (jumpUpTest(t)) Enemy_next(t, Tk213_jump_up);
  if (Screen_x(t) < View_left() + kEdge) Enemy_next(t, Tk213_edge_jump);
  if (has(t, kGnInBox) && canFire(t)) Enemy_next(t, Tk213_fire);
  if (turnTest(t)) Enemy_next(t, Tk213_turn);
  fallTail(t);
}
void standEntry(TASK* t) {
  TK213_WORK* w = work(t);
  t->hitDef = &kStanding;
  if (t->drawFlags2 & kWallHit) w->holdOff = 16;
  if (has(t, kGnPost)) return Enemy_enter(t, Tk213_post);
  w->stepTimer = 0;
  Obj_stop(t);
  // The gunner stands still, since standStep checks the map and does not move, but the speed must
  // point forward because ledgeAhead and evadeTest read it. Set after Obj_stop so that the stop
  // cannot clear it.
  t->groundSpeed = forward(t, w->walkSpeed);
  Anime_set(t, 3, 256);
  Enemy_then(t, standStep);
}

// One random bit chooses between a hop and walking backwards. Tk213_back_off sets no speed itself,
// so the backward speed must be in place before it is entered, here and in Tk213_resume.
void Tk213_evade(TASK* t) {
  if (Rand_get() & 0x80) return Enemy_enter(t, Tk213_hop_back);
  t->groundSpeed = forward(t, -work(t)->walkSpeed);
  Enemy_enter(t, Tk213_back_off);
}

// Step timer out: true when it was, the timer held at 0.
bool stepOut(TASK* t) {
  TK213_WORK* w = work(t);
  // A timer of 8 holds for eight calls and answers true from the ninth on. A timer of 0 answers
  // true at once, so a walk started from standing tests its exits on each frame.
  if (--w->stepTimer >= 0) return false;
  w->stepTimer = 0;
  return true;
}

void advanceStep(TASK* t) {
  Obj_move_ground(t);
  Tk213_anime(t);
  sight(t);
  if (nearEdge(t, t->groundSpeed)) Enemy_next(t, Tk213_stand);
  if (stepOut(t)) {
    if (has(t, kGnInX) || (t->drawFlags2 & kWallHit)) Enemy_next(t, Tk213_stand);
    if (jumpDownTest(t)) Enemy_next(t, Tk213_jump_down);
    if (jumpUpTest(t)) Enemy_next(t, Tk213_jump_up);
    if (has(t, kGnInBox) && canFire(t)) Enemy_next(t, Tk213_fire);
    if (turnTest(t)) Enemy_next(t, Tk213_turn);
  }
  fallTail(t);
}
void Tk213_advance(TASK* t) {
  TK213_WORK* w = work(t);
  t->groundSpeed = forward(t, w->walkSpeed);
  // Stays 0 when coming from standing. After a burst it turns the random 8 to 36 frames into 16 to
  // 72.
  w->stepTimer = static_cast<int16_t>(w->stepTimer * 2);
  Anime_set(t, 4, 256);
  Enemy_then(t, advanceStep);
}

void backOffStep(TASK* t) {
  Obj_move_ground(t);
  Tk213_anime(t);
  sight(t);
  if (nearEdge(t, t->groundSpeed)) Enemy_next(t, Tk213_stand);
  if (stepOut(t)) {
    if (!keepBackingOff(t)) Enemy_next(t, Tk213_stand);
    if (has(t, kGnInBox) && canFire(t)) Enemy_next(t, Tk213_fire);
    if (turnTest(t)) Enemy_next(t, Tk213_turn);
  }
  fallTail(t);
}
void Tk213_back_off(TASK* t) {
  Anime_set(t, 5, 256);
  Enemy_then(t, backOffStep);
}

void turnStep(TASK* t) {
  Obj_map_check(t);
  if (Tk213_anime(t)) {
    t->drawFlags ^= kMirrored;
    Enemy_next(t, Tk213_stand);
  }
  fallTail(t);
}
void Tk213_turn(TASK* t) {
  t->hitDef = &kStanding;
  Anime_set(t, 6, 256);
  work(t)->turnCooldown = 6;
  Enemy_then(t, turnStep);
}

// ---- jumps ----

void crouchStep(TASK* t) {
  TK213_WORK* w = work(t);
  Obj_map_check(t);
  if (Tk213_anime(t)) {
    // The jump kind travels in the top two bits of flags from crouch() to here, so the flag
    // constants have to stay within the low six.
    const uint8_t kind = static_cast<uint8_t>(w->flags >> 6);
    const Tk213Launch l = Tk213_launch(kind, Rand_get() & 0x80);
    TASK_POS& p = *t->posLink;
    p.vy = l.vy;
    w->gravity = l.gravity;
    p.vx = forward(t, l.vx);
    if (l.layer == 0) t->drawFlags &= static_cast<uint8_t>(~kLayerOption0);
    if (l.layer == 1) t->drawFlags |= kLayerOption0;
    Enemy_next(t, Tk213_airborne);
  }
  fallTail(t);
}
void crouch(TASK* t, uint8_t kind) {
  TK213_WORK* w = work(t);
  w->flags = static_cast<uint8_t>((w->flags & 0x3F) | kind << 6);
  t->hitDef = &kStanding;
  Anime_set(t, 11, 256);
  Enemy_then(t, crouchStep);
}
void Tk213_jump_up(TASK* t) { crouch(t, 0); }
void Tk213_hop_back(TASK* t) { crouch(t, 1); }
void Tk213_jump_down(TASK* t) { crouch(t, 2); }
void Tk213_edge_jump(TASK* t) { crouch(t, 3); }

void airborneStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Add32(p.vy, work(t)->gravity);
  Tk213_anime(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk213_land);
  tail(t);
}
void Tk213_airborne(TASK* t) {
  TK213_WORK* w = work(t);
  // A gunner that walked off a ledge arrives with the 0 left by its last landing and gets a
  // default pull. A jump has already stored its own negative gravity, which is kept.
  if (w->gravity >= 0) w->gravity = -0x5000;
  Anime_set(t, 12, 256);
  t->hitDef = &kAirborne;
  Enemy_then(t, airborneStep);
}

void landStep(TASK* t) {
  Obj_map_check(t);
  if (Tk213_anime(t)) Enemy_next(t, Tk213_stand);
  fallTail(t);
}
void Tk213_land(TASK* t) {
  work(t)->gravity = 0;
  Obj_stop(t);
  t->drawFlags &= static_cast<uint8_t>(~kLayerOption0);
  t->hitDef = &kStanding;
  Anime_set(t, 14, 256);
  Enemy_then(t, landStep);
}

// ---- the burst ----

void fireStep(TASK* t) {
  Obj_map_check(t);
  if (Tk213_anime(t)) Enemy_next(t, Tk213_shot);
  fallTail(t);
}
void Tk213_fire(TASK* t) {
  TK213_WORK* w = work(t);
  w->shotCounter = 0;
  t->hitDef = &kStanding;
  w->shotsLeft = static_cast<int8_t>(level(t, kTk213BurstLevel));
  Anime_set(t, 7, 256);
  Enemy_then(t, fireStep);
}

void shotStep(TASK* t) {
  TK213_WORK* w = work(t);
  Obj_map_check(t);
  if (Tk213_anime(t)) {
    if (w->shotsLeft <= 0) {
      Enemy_next(t, Tk213_burst_end);
    } else {
      ++w->shotCounter;
      if (w->fireCooldown <= 0) Enemy_next(t, Tk213_shot);
    }
  }
  fallTail(t);
}
void Tk213_shot(TASK* t) {
  TK213_WORK* w = work(t);
  // Counted down on entry, so a burst level of 3 runs this state three times, with 2, 1 and 0
  // left. At 0 shotStep goes on to the burst's end.
  --w->shotsLeft;
  Enemy_se(kSeShot);
  w->fireCooldown = static_cast<int16_t>(level(t, kTk213ShotGapLevel));
  Anime_set(t, 8, 256);
  Enemy_then(t, shotStep);
}

// After a burst the gunner walks backwards, unless the view's edge is close behind, when it
// advances instead. One with a post goes back to guarding it.
void Tk213_resume(TASK* t) {
  t->hitDef = &kStanding;
  if (has(t, kGnPost)) return Enemy_enter(t, Tk213_post);
  t->groundSpeed = forward(t, -work(t)->walkSpeed);
  if (nearEdge(t, t->groundSpeed)) return Enemy_enter(t, Tk213_advance);
  Enemy_enter(t, Tk213_back_off);
}
void burstEndStep(TASK* t) {
  Obj_map_check(t);
  if (Tk213_anime(t)) Enemy_next(t, Tk213_resume);
  fallTail(t);
}
void Tk213_burst_end(TASK* t) {
  TK213_WORK* w = work(t);
  // The mask leaves multiples of 4 from 0 to 28, so the walk after the burst has 8 to 36 frames
  // before stepOut lets most of its tests run.
  w->stepTimer = static_cast<int16_t>((Rand_get() & 0x1C) + 8);
  w->sightBox = sightPick(t);
  TASK* p = nullptr;
  Player_target(t, &p);
  w->target = Task_ref(p);
  w->fireCooldown = static_cast<int16_t>(level(t, kTk213FireCooldownLevel));
  Anime_set(t, 10, 256);
  Enemy_then(t, burstEndStep);
}

// ---- the post ----

bool nearHome(TASK* t) { return std::abs(work(t)->homeX - Int16of(t->posLink->absX)) < 8; }

void goHomeStep(TASK* t) {
  Obj_move_ground(t);
  Tk213_anime(t);
  // A wall counts as arrival too, or a blocked gunner would keep walking against it. Its post is
  // then wherever it stopped.
  if ((t->drawFlags2 & kWallHit) || nearHome(t)) {
    flag(t, kGnHome, true);
    Enemy_next(t, Tk213_post);
  }
  fallTail(t);
}
void Tk213_go_home(TASK* t) {
  TK213_WORK* w = work(t);
  const bool homeLeft = w->homeX < Int16of(t->posLink->absX);
  // Equal values mean it faces away from home. With home at 100 and the gunner at 300 facing
  // right, both are true: it turns, and the turn leads through standing and the post back here,
  // now facing left.
  if (homeLeft == Enemy_faces_right(t)) return Enemy_enter(t, Tk213_turn);
  t->groundSpeed = forward(t, w->walkSpeed);
  Anime_set(t, 4, 256);
  Enemy_then(t, goHomeStep);
}

void holdPostStep(TASK* t) {
  Obj_map_check(t);
  Tk213_anime(t);
  if (canFire(t)) Enemy_next(t, Tk213_fire);
  if (turnTest(t)) Enemy_next(t, Tk213_turn);
  fallTail(t);
}
void Tk213_hold_post(TASK* t) { Enemy_then(t, holdPostStep); }

void Tk213_post(TASK* t) {
  t->hitDef = &kStanding;
  if (!has(t, kGnHome)) return Enemy_enter(t, Tk213_go_home);
  Anime_set(t, 3, 256);
  Enemy_enter(t, Tk213_hold_post);
}

// ---- deaths ----

void deathSound() { Enemy_se(Stage_work()->areaNumber ? kSeAlien : kSeDeath); }
void deathEnd(TASK* t, bool ended) {
  if (ended) Task_exit(t);
  if (Screen_out(t, kOutBox)) Task_exit(t);
}

void collapseStep(TASK* t) {
  Obj_map_check(t);
  deathEnd(t, Tk213_anime(t));
}
void Tk213_collapse(TASK* t) {
  priorities(t);
  deathSound();
  Obj_stop(t);
  Anime_set(t, 18, 256);
  Enemy_then(t, collapseStep);
}

void burstStep(TASK* t) {
  Obj_map_check(t);
  deathEnd(t, Tk213_anime(t));
}
void Tk213_burst(TASK* t) {
  priorities(t);
  deathSound();
  Obj_stop(t);
  Pal_release(t);
  Pal_set(t, kBurst[work(t)->paletteRow], 0);
  Anime_set(t, 19, 256);
  Enemy_then(t, burstStep);
}

void flungLandedStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 3);
  Obj_move_gravity(t);
  deathEnd(t, Tk213_anime(t));
}
void flungAirStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 4);
  Obj_move_gravity(t);
  Tk213_anime(t);
  if (Task_on_ground(t)) {
    Anime_set(t, 22, 256);
    t->step = flungLandedStep;
  }
  deathEnd(t, false);
}
void Tk213_flung(TASK* t) {
  TASK_POS& p = *t->posLink;
  int32_t vx = 0, vy = 0;
  // Bit 15 is forced on before the shift, so the strength runs from 0x20000 to 0x3FFFC. The hit
  // direction is scaled to a 256-step circle, so direction 3 becomes 48. The horizontal part is
  // added to the speed the gunner already has.
  Polar_vel(static_cast<int32_t>((Rand_get() & 0xFFFF) | 0x8000) << 2,
            static_cast<uint8_t>((t->hitDirection * 16) & 255), &vx, &vy);
  p.vx = Add32(p.vx, vx);
  if (Task_on_ground(t)) {
    priorities(t);
    deathSound();
    Anime_set(t, Gore_hidden() ? 22 : 20, 256);
    Pal_release(t);
    Pal_set(t, 2130, 0);
    return Enemy_then(t, flungLandedStep);
  }
  Tk213_feelers(t);
  deathSound();
  priorities(t);
  Anime_set(t, 21, 256);
  Pal_release(t);
  Pal_set(t, 2130, 0);
  Enemy_then(t, flungAirStep);
}

// The order of the tests decides: a strength of 7 flings the gunner on the ground or in the air,
// other kills in the air burst it, and on the ground an explosive one bursts or collapses on a
// random bit.
void Tk213_death(TASK* t) {
  Spawn_group_leave(t);
  t->hitDef = nullptr;
  if (t->hitStrength == 7) return Enemy_enter(t, Tk213_flung);
  if (!Task_on_ground(t)) return Enemy_enter(t, Tk213_burst);
  if (Dmg_is_explosive(t) && (Rand_get() & 0x80)) return Enemy_enter(t, Tk213_burst);
  Enemy_enter(t, Tk213_collapse);
}

// ---- set-up ----

void setup(TASK* t) {
  TK213_WORK* w = work(t);
  int16_t* words = w->words;
  Obj_set(t, kGunnerBank);
  if (words[0]) w->flags |= kGnLayer;
  int16_t home = words[1];
  if (words[2] == 0) {
    // With word 2 at 0 the home x is given relative to the map frame and camera and is converted
    // here. Otherwise it is taken as it stands.
    int16_t y = 0;
    Pos_add_map_frame(&home, &y);
    home = static_cast<int16_t>(home + Camera_ix());
  }
  w->homeX = home;
  // Three palette rows: another row is row 0.
  w->paletteRow =
      static_cast<uint8_t>(Enemy_word_in_range(t, 3, static_cast<int16_t>(words[3] & 0xFF), 0, 2, 0, &gRowNoted));
  w->gunKind = static_cast<uint8_t>(words[4]);
  w->entrance = words[5] ? 255 : 0;
  for (int k = 0; k < 6; ++k) words[k] = 0;
  Pal_set(t, kNormal[w->paletteRow], 0);
  Pal_flash(t, 2178);
  priorities(t);
  Obj_stop(t);
  Obj_map_check(t);
  t->hitPoints = static_cast<int16_t>(level(t, kTk213HitPointsLevel));
  w->fireCooldown = static_cast<int16_t>(level(t, kTk213FireCooldownLevel));
  w->walkSpeed = static_cast<int32_t>(level(t, kTk213WalkSpeedLevel)) * 256;
  t->hitDef = &kStanding;
  TASK* p = nullptr;
  Player_target(t, &p);
  w->target = Task_ref(p);
  w->sightBox = sightPick(t);
  Enemy_family_set(t, &kGunnerFamily);
}

void enter(TASK* t) {
  // y grows upwards, so this is a gunner above the view. The test comes before the entrance word,
  // so one placed up there descends and does not warp in.
  if (Screen_y(t) > View_top()) return Enemy_enter(t, Tk213_descent);
  if (work(t)->entrance) return Enemy_enter(t, Tk213_warp_in);
  Obj_drop_ground(t);
  Enemy_enter(t, Tk213_ground_check);
}

}  // namespace

void Tk213_stand(TASK* task) { standEntry(task); }

uint8_t Tk213_anime(TASK* task) {
  int32_t* vars = Game_Work.animeVars;
  // The two script variables live as bytes in the work area. The first is read unsigned and the
  // second signed, so a stored 0xFF comes back as 255 in one and -1 in the other.
  vars[0] = task->work[kTk213Var0];
  vars[1] = static_cast<int8_t>(task->work[kTk213Var1]);
  const uint8_t ended = Anime_exec(task);
  task->work[kTk213Var0] = static_cast<uint8_t>(vars[0]);
  task->work[kTk213Var1] = static_cast<uint8_t>(vars[1]);
  return ended;
}

// Values are vy, gravity, forward speed and layer. Kind 0 has two arcs, 0x99999 / 0x7AE1 and
// 0x8CCCC / 0x70A3, which both peak after about 20 frames, the second carrying further forward. A
// negative forward speed jumps backwards, and a layer of -1 leaves the layer bit as it is.
Tk213Launch Tk213_launch(uint8_t kind, bool randBit) {
  switch (kind & 3) {
    case 0: return randBit ? Tk213Launch{0x99999, -0x7AE1, 0xCCCC, 0} : Tk213Launch{0x8CCCC, -0x70A3, 0x13333, 0};
    case 1: return {0x66666, -0xA3D7, -0x26666, -1};
    case 2: return randBit ? Tk213Launch{0x44444, -0x91A2, 0x11111, 1} : Tk213Launch{0x66666, -0x147AE, 0, 1};
    default: return {0x66666, -0x6D3A, 0x66666, -1};
  }
}

void Tk213_Task(TASK* task) {
  setup(task);
  enter(task);
}

void Tk213z_Task(TASK* task) {
  setup(task);
  // Has to come between the two calls: enter may start the descent, which reads the flag to drift
  // home.
  flag(task, kGnPost, true);
  enter(task);
}

void Tk213_Death_Fall_Task(TASK* task) {
  setup(task);
  task->posLink->vy = static_cast<int32_t>(Rand_get() & 15) << 15;
  Enemy_enter(task, Tk213_death);
}

void Tk213_reset_notes() { gRowNoted = false; }

// ---- the animation calls ----

namespace {

void groundFlagCall(TASK* t, AnimOperands&) {
  const uint8_t g = Task_on_ground(t) ? 255 : 0;
  // Both places are written because Tk213_anime copies the shared variable back over the byte
  // after the script step. The byte alone would be overwritten.
  t->work[kTk213Var0] = g;
  Game_Work.animeVars[0] = g;
}
void groundShotCall(TASK* t, AnimOperands&) { Tk213_ground_shot(t); }
void feelersCall(TASK* t, AnimOperands&) { Tk213_feelers(t); }

}  // namespace

void Tk213_calls() {
  Anim_call_register(kGroundFlagCall, kOwnerLater, "Tk213_ground_flag", 0, groundFlagCall);
  Anim_call_register(kGroundShotCall, kOwnerLater, "Tk213_gun_make", 0, groundShotCall);
  Anim_call_register(kFeelersCall, kOwnerLater, "Tk213_feelers_make", 0, feelersCall);
}

}  // namespace later_enemy
