// The Ogrob, its gun, shells and trails, acid drops, death and foot parts, and Ogro_In_Front_Window.
#include "game/alien/ogrob.h"

#include <cstdio>

#include "game/alien/alien_common.h"
#include "game/alien/ogroa.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/player/player_water.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"

namespace alien {

using namespace enemy;

namespace {

// Steers a walking alien towards a place with its target 48 to 104 px in front, and attacks with
// shells or a bouncing acid drop. The standing state is the hub: walks, hops, turns and attacks
// come back to it, and most choices are made there. The gun is a child task placed by the body's
// animation variables; the body requests shots through its shot field and the gun clears it when
// done. Shells, trails, drops and foot parts are further tasks using the same work structure, most
// made by animation calls. Shell and trail refer to each other, and small drops to their Ogrob, so
// each can tell when to end.
constexpr uint16_t kBodyPriority = 0x881D;
constexpr uint16_t kBodyDrawn = 4;
constexpr uint16_t kGunPriority = 6;
constexpr uint16_t kEffectPriority = 5;
constexpr uint16_t kDropPriority = 0xE0EF;
constexpr uint16_t kBlastPriority = 0x1001;
constexpr uint8_t kGunHidden = 0x01, kSeen = 0x02;
constexpr int32_t kShotGravity = 0x8000;
constexpr uint16_t kBurstBank = 23;

const ATTACK_DEF kShellAttack{{-4, -4, 8, 8}, 6, 28, 1, 16, nullptr};
const ATTACK_DEF kLargeDropAttack{{-8, 4, 16, 16}, 6, 28, 1, 16, nullptr};
const ATTACK_DEF kSmallDropAttack{{-2, 4, 6, 6}, 6, 28, 1, 16, nullptr};
const RIDE_BOX kRideBox{1, 44, {-32, 0, 56, 48}};

const int16_t kExitBox[4] = {-48, -48, 96, 96};
const int16_t kShellExitBox[4] = {-8, -8, 16, 16};
const int16_t kDropExitBox[4] = {-16, -16, 32, 32};
const int16_t kSmallExitBox[4] = {-8, -8, 16, 16};
const int16_t kBehindBox[4] = {32, 0, 32, 0};

// The foot parts by index: their flight {frames, height, distance} and their
// place on the body.
constexpr FlightRow kFootFlights[6] = {{18, 42, 27}, {18, 52, 27}, {26, 31, 32},
                                       {26, 42, 32}, {26, 64, 36}, {26, 74, 36}};
constexpr int16_t kFootAt[6][2] = {{34, 10}, {-34, 10}, {32, 10}, {-32, 10}, {30, 10}, {-30, 10}};

// Ties script variables 0 to 2 to three successive bytes of vars. The first two place the gun and
// the drop effect on the body, and the third is a countdown for the body's last state, so moving
// or widening vars breaks all of these.
const AnimBinding kVars{
    {{0, offsetof(OGROB_WORK, vars)}, {1, offsetof(OGROB_WORK, vars) + 1}, {2, offsetof(OGROB_WORK, vars) + 2}}, 3, -1};

OGROB_WORK* work(TASK* t) { return Task_work<OGROB_WORK>(t); }
TASK* target(TASK* t) { return Alien_linked(work(t)->target); }
bool walksRight(TASK* t) { return work(t)->direction == 0; }
int32_t dirSign(TASK* t) { return walksRight(t) ? 1 : -1; }

void fields(TASK* t, std::string& out) {
  const OGROB_WORK* w = work(t);
  char text[48];
  std::snprintf(text, sizeof text, " dir %d at %d", w->direction, w->attackTimer);
  out += text;
}
const EnemyFamily kOgrobFamily{true, fields};
const EnemyFamily kPartFamily{false, nullptr};

// The body draws as a group of its own, within it at priority 4.
uint8_t animateBody(TASK* t) { return Enemy_draw_grouped(t, kBodyDrawn, kVars); }
uint8_t animate(TASK* t) { return Enemy_anime_exec(t, kVars); }

void pick(TASK* t) {
  TASK* p = nullptr;
  work(t)->target = Player_target(t, &p) == 0 ? Task_ref(p) : kNoTask;
}

// True while the target stays a player in play.
bool refresh(TASK* t) {
  OGROB_WORK* w = work(t);
  TASK* now = target(t);
  uint8_t index = 0;
  if (!now || !Player_index_of(now, &index)) {
    pick(t);
    w->retarget = 80;
    return false;
  }
  // A timed new pick still returns true, since a player was held when the call began. The count
  // goes by calls, and retreatHop adds one of its own in the frames where it is asked.
  if (w->retarget-- == 0) {
    w->retarget = 80;
    pick(t);
  }
  return true;
}

// The screen band 24-288 refuses a step that would leave it.
bool bandRefuses(TASK* t, int32_t s) {
  // Only a step outwards is refused, so a body beyond the edge can still walk back in. At x 50 a
  // step of -33 would end at 17 and is refused, while +33 ends at 83 and is allowed.
  const int32_t after = Screen_x(t) + s;
  return (s < 0 && after < 24) || (s > 0 && after > 288);
}
bool inAttackBand(TASK* t) {
  const int16_t sx = Screen_x(t);
  return sx >= -7 && sx <= 287;
}
// Any of the probes 0-40 px ahead (sign 1) or behind (-1) is blocked.
bool lineBlocked(TASK* t, int sign) {
  // Six probes, 8 px apart and starting at the body's own place, so that an obstacle between here
  // and the full distance is not stepped over.
  for (int k = 0; k <= 40; k += 8)
    if (Map_try_move(t, fwd(t, sign * k), 0)) return true;
  return false;
}
bool nearFront(TASK* t, int16_t n) {
  TASK* p = target(t);
  return p && Ogro_Near_Front(t, p, n);
}
bool window(TASK* t, int16_t far, int16_t near) {
  TASK* p = target(t);
  return p && Ogro_In_Front_Window(t, p, far, near);
}

// The distance rule behind the movement: within 48 to 104 px it stands and attacks, closer than 48
// it may back off, and further away it advances.
bool shootWindow(TASK* t) { return target(t) && inAttackBand(t) && !Screen_out(t, kBehindBox) && window(t, 104, 48); }

// 1 walk on, 0 stay, -1 hop down.
int advance(TASK* t) {
  if (nearFront(t, 104) && !Screen_out(t, kBehindBox)) return 0;
  // Looks 33 px ahead, far more than the 1 px a frame it walks, so it stops well before an edge or
  // a wall.
  const int32_t s = 33 * dirSign(t);
  if (bandRefuses(t, s) || lineBlocked(t, 1)) return 0;
  // Map_result must be read straight after Map_can_walk, before another query replaces it.
  // Standable ground with a wall counts as stay; no ground means a hop down, unless the target is
  // less than 64 px ahead or behind it.
  if (Map_can_walk(t, static_cast<int16_t>(s))) return (Map_result() & kMapWall) ? 0 : 1;
  return nearFront(t, 64) ? 0 : -1;
}

bool backOff(TASK* t) {
  if (!nearFront(t, 48)) return false;
  const int32_t s = -33 * dirSign(t);
  if (bandRefuses(t, s) || lineBlocked(t, -1)) return false;
  return Map_can_walk(t, static_cast<int16_t>(s)) && !(Map_result() & kMapWall);
}

bool retreatHop(TASK* t) { return refresh(t) && nearFront(t, 24) && (Rand_get() & 1) == 0; }
// More than 24 px behind is needed, which keeps it from turning repeatedly while the target stands
// at its own x.
bool turnTest(TASK* t) { return nearFront(t, -24); }
bool markPassed(TASK* t) {
  // The mark is a screen x. It is passed when the remaining distance and the speed have opposite
  // signs: walking right with the mark at 200, x 200 gives 0 and is not yet passed, and x 201
  // gives -1 and is.
  const int32_t m = work(t)->mark - Screen_x(t);
  return m != 0 && (m < 0) != (t->groundSpeed < 0);
}

// ---- the body's states ----

void Ogrob_walk_in(TASK* t);
void Ogrob_stand(TASK* t);
void Ogrob_walk(TASK* t);
void Ogrob_back_walk(TASK* t);
void Ogrob_hop_back(TASK* t);
void Ogrob_hop_down(TASK* t);
void Ogrob_fall(TASK* t);
void Ogrob_landing(TASK* t);
void Ogrob_turn(TASK* t);
void Ogrob_shoot(TASK* t);
void Ogrob_drop_attack(TASK* t);
void Ogrob_death(TASK* t);
void Ogrob_last(TASK* t);
void Ogrob_burst(TASK* t);

void endOfFrame(TASK* t) {
  Hit_regist(t);
  t->hitStrength = 0;
  if (killed(t)) Enemy_next(t, Ogrob_death);
  Alien_off_screen_end(t, work(t)->flags, kSeen, kPointBox, kExitBox, kExitBox);
}

// Leaving the ground from a walk or a stand.
void fallIfOff(TASK* t) {
  if (Task_on_ground(t)) return;
  Obj_stop(t);
  // airStep takes its gravity and x speed from the work area, where the last hop's values may
  // remain, so both must be set before a plain fall.
  work(t)->gravity = -kGravity;
  work(t)->hopSpeed = 0;
  Enemy_next(t, Ogrob_fall);
}

void attackChoice(TASK* t) {
  // This window is 16 px further out than the one that stopped the walk. A target at 48 to 63 px
  // therefore gets the drop attack, and one at 64 to 112 px gets shells three times in four.
  if (window(t, 112, 64)) {
    if (Rand_get() & 3)
      Enemy_next(t, Ogrob_shoot);
    else
      Enemy_next(t, Ogrob_drop_attack);
  } else if (inAttackBand(t) && retreatHop(t)) {
    Enemy_next(t, Ogrob_hop_back);
  } else {
    Enemy_next(t, Ogrob_drop_attack);
  }
}

void walkInStep(TASK* t) {
  Obj_move_ground(t);
  animateBody(t);
  refresh(t);
  if (bandRefuses(t, whole(t->groundSpeed)) || lineBlocked(t, 1) || markPassed(t)) Enemy_next(t, Ogrob_stand);
  fallIfOff(t);
  endOfFrame(t);
}
void Ogrob_walk_in(TASK* t) {
  Anime_set(t, 2, 256);
  t->groundSpeed = 0x10000 * dirSign(t);
  Enemy_then(t, walkInStep);
}

void standStep(TASK* t) {
  OGROB_WORK* w = work(t);
  Obj_map_check(t);
  animateBody(t);
  refresh(t);
  if (w->attackTimer > 0) --w->attackTimer;
  if (shootWindow(t)) {
    if (w->attackTimer == 0) attackChoice(t);
  } else if (target(t)) {
    const int a = advance(t);
    if (a == 1) {
      Enemy_next(t, Ogrob_walk);
    } else if (a == -1) {
      Enemy_next(t, Ogrob_hop_down);
    } else {
      // These requests can follow each other in one frame and the last one holds: a target behind
      // also passes backOff's distance test, so the turn has to come after it. A ready attack
      // likewise replaces the walk backwards.
      if (backOff(t)) Enemy_next(t, Ogrob_back_walk);
      if (turnTest(t))
        Enemy_next(t, Ogrob_turn);
      else if (w->attackTimer == 0)
        attackChoice(t);
    }
  }
  fallIfOff(t);
  endOfFrame(t);
}
void Ogrob_stand(TASK* t) {
  Anime_set(t, 1, 256);
  Obj_stop(t);
  // The turn and the drop attack hide the gun and do not show it again themselves. They end by
  // coming here, so this is where it returns.
  work(t)->flags &= static_cast<uint8_t>(~kGunHidden);
  Enemy_then(t, standStep);
}

void walkStep(TASK* t) {
  Obj_move_ground(t);
  animateBody(t);
  refresh(t);
  if (shootWindow(t)) {
    Enemy_next(t, Ogrob_stand);
  } else {
    // The full walking test is repeated each frame, and any answer but 1 hands over to the stand,
    // which works out whether to hop, turn or attack.
    if (!target(t) || advance(t) != 1) Enemy_next(t, Ogrob_stand);
    if (bandRefuses(t, whole(t->groundSpeed))) Enemy_next(t, Ogrob_stand);
  }
  fallIfOff(t);
  endOfFrame(t);
}
void Ogrob_walk(TASK* t) {
  Anime_set(t, 2, 256);
  t->groundSpeed = 0x10000 * dirSign(t);
  Enemy_then(t, walkStep);
}

void backWalkStep(TASK* t) {
  OGROB_WORK* w = work(t);
  Obj_move_ground(t);
  animateBody(t);
  refresh(t);
  if (shootWindow(t)) {
    Enemy_next(t, Ogrob_stand);
  } else {
    // Every 64 frames there is an even chance to stop. The timer is then 0, so the stand that
    // follows can attack at once; otherwise it is wound up again.
    if (w->attackTimer > 0 && --w->attackTimer == 0) {
      if (Rand_get() & 1)
        w->attackTimer = 64;
      else
        Enemy_next(t, Ogrob_stand);
    }
    if (!target(t) || turnTest(t) || !backOff(t)) Enemy_next(t, Ogrob_stand);
    if (bandRefuses(t, whole(t->groundSpeed))) Enemy_next(t, Ogrob_stand);
  }
  fallIfOff(t);
  endOfFrame(t);
}
void Ogrob_back_walk(TASK* t) {
  if (retreatHop(t)) return Enemy_enter(t, Ogrob_hop_back);
  Anime_set(t, 3, 256);
  t->groundSpeed = -0x10000 * dirSign(t);
  work(t)->attackTimer = 64;
  Enemy_then(t, backWalkStep);
}

// The hops and the fall: the x speed holds while rising.
void airStep(TASK* t) {
  OGROB_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  // While rising, the x speed is set again each frame, so a wall that stops the body does not
  // cancel the hop, and it can still clear the edge higher up. Once vy is no longer positive, vx
  // is left as it is.
  if (p.vy > 0) p.vx = w->hopSpeed;
  Obj_move(t);
  p.vy = Add32(p.vy, w->gravity);
  animateBody(t);
  if (Task_on_ground(t)) Enemy_next(t, Ogrob_landing);
  endOfFrame(t);
}
// The crouch (animation 4 once), then the jump.
void crouchStep(TASK* t) {
  OGROB_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Obj_map_check(t);
  if (animateBody(t)) {
    Anime_set(t, 4, 256);
    t->groundSpeed = w->hopSpeed < 0 ? -0x10000 : 0x10000;
    // 6.4 px a frame upwards against 0.64 of gravity: the move comes before the gravity, so it
    // rises for 10 frames and 0.64 x 55 = 35.2 px. At 2.4 px a frame sideways it covers up to 24
    // px in that time.
    p.vy = 0x66666;
    w->gravity = -0xA3D7;
    p.vx = w->hopSpeed;
    t->step = airStep;
  }
  endOfFrame(t);
}
void hop(TASK* t, int sign) {
  Anime_set(t, 4, 256);
  Obj_map_check(t);
  work(t)->hopSpeed = fwd32(t, 0x26666 * sign);
  Enemy_then(t, crouchStep);
}
void Ogrob_hop_back(TASK* t) { hop(t, -1); }
void Ogrob_hop_down(TASK* t) { hop(t, 1); }
void Ogrob_fall(TASK* t) { Enemy_then(t, airStep); }

void landingStep(TASK* t) {
  Obj_map_check(t);
  if (animateBody(t)) Enemy_next(t, Ogrob_stand);
  endOfFrame(t);
}
void Ogrob_landing(TASK* t) {
  Anime_set(t, 6, 256);
  Enemy_then(t, landingStep);
}

void turnStep(TASK* t) {
  Obj_map_check(t);
  if (animateBody(t)) {
    // dirSign reads direction, while fwd and the window tests read the facing. The two must agree
    // after the turn, or the body would test one side and walk to the other.
    work(t)->direction ^= 1;
    Enemy_next(t, Ogrob_stand);
  }
  endOfFrame(t);
}
void Ogrob_turn(TASK* t) {
  Anime_set(t, 35, 256);
  work(t)->flags |= kGunHidden;
  Enemy_then(t, turnStep);
}

void shootStep(TASK* t) {
  OGROB_WORK* w = work(t);
  Obj_map_check(t);
  animateBody(t);
  // The body only waits here. The gun sees shot become 1, plays its firing animation and writes 0
  // back when that ends, so a shot request without a gun would never finish.
  if (w->shot == 0) {
    w->attackTimer = 24;
    Enemy_next(t, Ogrob_stand);
  }
  endOfFrame(t);
}
void Ogrob_shoot(TASK* t) {
  Anime_set(t, 1, 256);
  work(t)->shot = 1;
  Enemy_then(t, shootStep);
}

// The drop attack's animations in turn: 16, 17 (with the drop effect), 19,
// 21, 33.
void dropStep(TASK* t) {
  Obj_map_check(t);
  if (animateBody(t)) {
    switch (t->animeLink->number) {
      case 16:
        Anime_set(t, 17, 256);
        Task_make(t, Ogrob_Drop_Effect_Task, 16, "Ogrob_Drop_Effect_Task");
        break;
      case 17: Anime_set(t, 19, 256); break;
      case 19: Anime_set(t, 21, 256); break;
      case 21: Anime_set(t, 33, 256); break;
      default: work(t)->attackTimer = 48; Enemy_next(t, Ogrob_stand);
    }
  }
  endOfFrame(t);
}
void Ogrob_drop_attack(TASK* t) {
  OGROB_WORK* w = work(t);
  Anime_set(t, 16, 256);
  // The drop effect is placed by these two variables as the gun is, so values left by the last
  // animation are cleared before this one sets its own.
  w->vars[0] = w->vars[1] = 0;
  w->flags |= kGunHidden;
  Enemy_then(t, dropStep);
}

void blast(TASK* t) {
  TASK* b = Task_make(t, Enemy_effect("EFECT_BOMB5X7"), 32, "EFECT_BOMB5X7");
  Obj_set_child(t, b, 0, 0);
  Enemy_priority(b, kBlastPriority);
}

void dyingEnd(TASK* t) { Alien_off_screen_end(t, work(t)->flags, kSeen, kPointBox, kExitBox, kExitBox); }

void deathStep(TASK* t) {
  if (Task_on_ground(t))
    Obj_map_check(t);
  else
    Obj_move_gravity(t);
  // The number is taken before animating so that the tests below refer to the animation shown this
  // frame. The falling one, 9, is left only by reaching the ground, even if it ends earlier; 8 and
  // 10 lead on when they end.
  const uint32_t shown = t->animeLink->number;
  const uint8_t ended = animateBody(t);
  if (shown == 9 && Task_on_ground(t)) {
    Obj_map_check(t);
    Anime_set(t, 10, 256);
  } else if (ended && shown != 9) {
    Enemy_next(t, Ogrob_last);
  }
  dyingEnd(t);
}
void Ogrob_death(TASK* t) {
  Spawn_group_leave(t);
  Ride_regist(t, nullptr);
  Enemy_se(64);
  blast(t);
  Anime_set(t, Task_on_ground(t) ? 8 : 9, 256);
  Enemy_then(t, deathStep);
}

void lastStep(TASK* t) {
  OGROB_WORK* w = work(t);
  animateBody(t);
  // The script supplies the count through variable 2, and the burst comes in the frame where it
  // stands at 1 before being lowered.
  if (w->vars[2]-- == 1) Enemy_next(t, Ogrob_burst);
  dyingEnd(t);
}
void Ogrob_last(TASK* t) {
  Obj_stop(t);
  Anime_set(t, 11, 256);
  Enemy_then(t, lastStep);
}

uint32_t gDebrisRow = 0;

void Ogrob_burst(TASK* t) {
  Enemy_se(64);
  blast(t);
  const bool right = facesRight(t);
  for (int i = 5; i >= 0; --i) {
    TASK* f = Task_make(t, Ogrob_Death_Parts_Foot_Task, 32, "Ogrob_Death_Parts_Foot_Task");
    // The index is handed over in counter, from which the new task picks its animation and its
    // flight. It must be written before that task first runs.
    work(f)->counter = static_cast<uint8_t>(i);
    Obj_set_child(t, f, kFootAt[i][0], kFootAt[i][1]);
    // Each part faces away from the body's centre.
    faceRight(f, (kFootAt[i][0] >= 0) != right);
  }
  Efect_rush_start(t, gDebrisRow);
  Task_exit(t);
}

// ---- the gun and the drop effect ----

// On the body at the offset its animation gives, facing with it, flashing
// with it.
void placeOnBody(TASK* t) {
  TASK* body = t->parent;
  const OGROB_WORK* bw = work(body);
  // The script gives the offset for a body facing left and with y downwards, so x is negated when
  // facing right and y always: (10, 20) becomes (-10, -20) facing right.
  const int32_t x = facesRight(body) ? -bw->vars[0] : bw->vars[0];
  t->posLink->x = Px(x);
  t->posLink->y = Px(-bw->vars[1]);
  faceRight(t, facesRight(body));
  Pal_flash_step(t);
}
// A body that has been killed counts as gone although its task still plays the death states, so
// the gun and the drop effect vanish at once. The steps that use this go on to read the parent,
// and so they rely on Task_exit not returning.
bool bodyGone(TASK* t) { return !Task_parent_alive(t) || killed(t->parent); }

void gunIdleStep(TASK* t);
void gunFireStep(TASK* t) {
  if (bodyGone(t)) Task_exit(t);
  placeOnBody(t);
  Pos_update(t);
  if (animate(t)) {
    work(t->parent)->shot = 0;
    Anime_set(t, 13, 256);
    t->step = gunIdleStep;
  }
}
void gunIdleStep(TASK* t) {
  if (bodyGone(t)) Task_exit(t);
  TASK* body = t->parent;
  OGROB_WORK* bw = work(body);
  placeOnBody(t);
  Pos_update(t);
  // A hidden gun still follows the body, and so it is in the right place in the first frame it
  // shows again.
  if (!(bw->flags & kGunHidden)) {
    Shadow_source_set(body, 0);
    animate(t);
  }
  if (bw->shot) {
    OGROB_WORK* w = work(t);
    w->shot = bw->shot;
    TASK* p = target(body);
    // The aim is fixed when firing starts, in absolute position, so both shells go to where the
    // target was then and a moving player can get clear. Without a target the gun aims at its own
    // place.
    w->aimX = p ? p->posLink->absX : t->posLink->absX;
    w->aimY = p ? p->posLink->absY : t->posLink->absY;
    Anime_set(t, 14, 256);
    t->step = gunFireStep;
  }
}

void effectStep(TASK* t) {
  if (bodyGone(t)) Task_exit(t);
  placeOnBody(t);
  Pos_update(t);
  if (animate(t)) {
    OGROB_WORK* w = work(t);
    // The effect's animations 18, 20 and 22 go with the body's 17, 19 and 21; the third ending
    // removes it.
    if (++w->counter >= 3) Task_exit(t);
    Anime_set(t, w->counter == 1 ? 20 : 22, 256);
  }
}

// ---- shells and trails ----

void burstStep(TASK* t) {
  if (Anime_exec(t) || Screen_out(t, kDropExitBox)) Alien_exit_next(t);
}
// A shot bursts: the explosions' bank, its burst palette and animation.
void burstAs(TASK* t, uint32_t animation, int16_t sound) {
  Obj_set(t, kBurstBank);
  // The old palette is released before the burst's own is set, since the sprite now comes from
  // another bank and the task would otherwise keep both.
  Pal_release(t);
  Pal_set(t, 4220, 0);
  Anime_set(t, animation, 256);
  Enemy_se(sound);
  t->step = burstStep;
}
void Ogrob_shot_burst(TASK* t) {
  burstAs(t, 18, 62);
  Enemy_state_note(t, "Ogrob_shot_burst");
}
void Ogrob_large_burst(TASK* t) {
  burstAs(t, 20, 63);
  Enemy_state_note(t, "Ogrob_large_burst");
}

// The shot's sprite turns to its flight.
void lean(TASK* t) {
  const TASK_POS& p = *t->posLink;
  t->animeLink->rotation =
      static_cast<uint8_t>(Atan_get(static_cast<int16_t>(p.vx >> 12), static_cast<int16_t>(p.vy >> 12)) - 128);
}

void shellStep(TASK* t) {
  OGROB_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Sub32(p.vy, kShotGravity);
  lean(t);
  animate(t);
  if (Enemy_attack(t, &kShellAttack) || (t->drawFlags & kBlocked) || (t->drawFlags2 & kWall)) {
    // Letting go of the trail is what ends it: trailStep checks that the shell still refers to it.
    // This task lives on as the burst, so without this line the trail would keep flying.
    w->target = kNoTask;
    return Enemy_enter(t, Ogrob_shot_burst);
  }
  if (Screen_out(t, kShellExitBox)) Alien_exit_next(t);
}

void trailStep(TASK* t) {
  // A trail lasts while its shell flies: it ends when the shell lets go of
  // it, and when the shell is gone (a shell that leaves the view never lets
  // go).
  TASK* shell = Alien_linked(work(t)->target);
  // shell may be null here and is used just below, so this relies on Task_exit not returning.
  if (!shell || work(shell)->target != Task_ref(t)) Task_exit(t);
  TASK_POS& p = *t->posLink;
  Enemy_priority(t, static_cast<uint16_t>(shell->drawPriority - 1));
  // The trail is not attached to the shell; it started with the same velocity and repeats the same
  // move and gravity in the same order. A change to the flight in shellStep has to be made here as
  // well.
  Obj_move(t);
  p.vy = Sub32(p.vy, kShotGravity);
  lean(t);
  animate(t);
}

// ---- the acid drops ----

void launch(TASK* t, int32_t x, int32_t y, int16_t frames) {
  TASK_POS& p = *t->posLink;
  // x and y go in as whole pixels to cover and come back as the speeds that cover them in the
  // given number of frames. The gravity has to match what the flying steps subtract, and at
  // -0x8000 it is the lowest value 16 bits can hold.
  Ballistic_vel(&x, &y, static_cast<int16_t>(-kShotGravity), frames);
  p.vx = x;
  p.vy = y;
}

void largeHopStep(TASK* t);
void largeHop(TASK* t) {
  Anime_set(t, 24, 256);
  // 48 px forward in 30 frames, ending at the height it started from, so on level ground the hops
  // are equal. The first starts up at the body and lands later and further on.
  launch(t, fwd(t, 48), 0, 30);
  t->step = largeHopStep;
}
void largeSquashStep(TASK* t) {
  if (Enemy_attack(t, &kLargeDropAttack)) return Enemy_enter(t, Ogrob_large_burst);
  Obj_map_check(t);
  if (animate(t)) largeHop(t);
  if (Screen_out(t, kDropExitBox)) Alien_exit_next(t);
}
void popStep(TASK* t) {
  if (animate(t)) Alien_exit_next(t);
  if (Screen_out(t, kDropExitBox)) Alien_exit_next(t);
}
void Ogrob_large_pop(TASK* t) {
  Anime_set(t, 26, 256);
  // The bounce counter is free by now and takes a second meaning: how many small drops the pop
  // animation's call will make. It must be set before the first popStep runs that animation.
  work(t)->counter = static_cast<uint8_t>(Level_value(t, kOgrobDropsLevel));
  Enemy_then(t, popStep);
}
void largeHopStep(TASK* t) {
  OGROB_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Sub32(p.vy, kShotGravity);
  animate(t);
  if (Enemy_attack(t, &kLargeDropAttack) || (t->drawFlags2 & kWall)) return Enemy_enter(t, Ogrob_large_burst);
  if (Task_on_ground(t)) {
    // The count is tested before it is lowered, so the drop lands once more than its value: with 2
    // it bounces at two landings and pops at the third.
    if (w->counter > 0) {
      --w->counter;
      Anime_set(t, 25, 256);
      Obj_map_check(t);
      t->step = largeSquashStep;
    } else {
      return Enemy_enter(t, Ogrob_large_pop);
    }
  }
  if (Screen_out(t, kDropExitBox)) Alien_exit_next(t);
}

bool ogrobGone(TASK* t) {
  TASK* o = Task_from(work(t)->target);
  // Three ways of being gone: the reference no longer resolves, the task is idle, or the Ogrob is
  // killed but still playing its death. Small drops then burst in the air or on the ground.
  return !o || o->step == Task_idle || killed(o);
}
void smallHopStep(TASK* t);
void smallHop(TASK* t) {
  OGROB_WORK* w = work(t);
  Anime_set(t, 27, 256);
  // Each hop reuses the aim the drop was made with, so it repeats the same arc of 20 frames. There
  // is no bounce count; it goes on until it hits something, its Ogrob is gone or it leaves the
  // screen.
  launch(t, w->aimX, w->aimY, 20);
  t->step = smallHopStep;
}
void smallSquashStep(TASK* t) {
  if (Enemy_attack(t, &kSmallDropAttack) || ogrobGone(t)) return Enemy_enter(t, Ogrob_shot_burst);
  Obj_map_check(t);
  if (animate(t)) smallHop(t);
  if (Screen_out(t, kSmallExitBox)) Alien_exit_next(t);
}
void smallHopStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Sub32(p.vy, kShotGravity);
  animate(t);
  if (Enemy_attack(t, &kSmallDropAttack) || (t->drawFlags2 & kWall) || ogrobGone(t))
    return Enemy_enter(t, Ogrob_shot_burst);
  if (Task_on_ground(t)) {
    Anime_set(t, 28, 256);
    Obj_map_check(t);
    t->step = smallSquashStep;
  }
  if (Screen_out(t, kSmallExitBox)) Alien_exit_next(t);
}

// ---- the foot parts ----

void footLandedStep(TASK* t) {
  OGROB_WORK* w = work(t);
  animateBody(t);
  if (w->vars[2] != 0) {
    t->drawFlags2 |= kBlink;
    // From 25 the part blinks for 25 frames and goes in the next.
    --w->vars[2];
  } else {
    Task_exit(t);
  }
  Alien_off_screen_end(t, w->flags, kSeen, kPointBox, kExitBox, kExitBox);
}
void footFlightStep(TASK* t) {
  OGROB_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  if (p.vy > 0) p.vx = w->hopSpeed;
  Obj_move(t);
  p.vy = Add32(p.vy, w->gravity);
  w->rotation = static_cast<int16_t>(w->rotation + w->spinRate);
  // Rotation has 8 fraction bits and the sprite takes the upper byte. At 3584 a frame that is 14
  // steps of 256, or a full turn in a little over 18 frames.
  t->animeLink->rotation = static_cast<uint8_t>(static_cast<uint16_t>(w->rotation) >> 8);
  animateBody(t);
  if (Task_on_ground(t)) {
    Obj_stop(t);
    t->step = footLandedStep;
  }
  Alien_off_screen_end(t, w->flags, kSeen, kPointBox, kExitBox, kExitBox);
}

// ---- the calls ----

void shellCall(TASK* gun, AnimOperands&) {
  OGROB_WORK* g = work(gun);
  // Shells belong to the common parent and not to the gun, so those in flight survive the end of
  // the gun and its body.
  TASK* s = Task_make_child(&Object_Parent, Ogrob_Bullet_Task, 16, "Ogrob_Bullet_Task");
  s->objectId = gun->objectId;
  OGROB_WORK* w = work(s);
  w->shot = g->shot;
  const bool right = facesRight(gun);
  const bool first = g->shot == 1;
  const int16_t dx = static_cast<int16_t>(first ? 12 : 24);
  Obj_copy_pos(gun, s, right ? dx : static_cast<int16_t>(-dx), static_cast<int16_t>(first ? 50 : 51));
  // The first shell lands 24 px short of the target, towards the Ogrob.
  const int32_t aimX = first ? Add32(g->aimX, Px(right ? -24 : 24)) : g->aimX;
  // The aim becomes an offset from the shell's own start, so the shell has to be placed before
  // this; its task turns the offset into a 30-frame flight.
  w->aimX = Sub32(aimX, s->posLink->absX);
  w->aimY = Sub32(g->aimY, s->posLink->absY);
  // Counts on the gun's own copy, which makes the next call in this animation the second shell.
  // The body's field stays at 1 until the animation ends.
  ++g->shot;
}

void largeDropCall(TASK* body, AnimOperands&) {
  TASK* d = Task_make(body, Ogrob_Large_Drop_Task, 16, "Ogrob_Large_Drop_Task");
  Obj_set_child(body, d, -7, 45);
}

void smallDropsCall(TASK* drop, AnimOperands&) {
  const int n = work(drop)->counter;
  for (int i = 0; i < n; ++i) {
    TASK* s = Task_make(&Object_Parent, Ogrob_Small_Drop_Task, 16, "Ogrob_Small_Drop_Task");
    Obj_set_child(drop, s, 0, 0);
    s->objectId = drop->objectId;
    OGROB_WORK* w = work(s);
    w->target = Alien_ref(drop->parent);
    // A fan: the first drop highest and nearest.
    w->aimX = fwd(s, 32 + i * (32 / n));
    w->aimY = 72 - i * (64 / n);
  }
}

// The debris of the burst: pieces of two colours.
const PIECE_ROW kDebrisA{kBoxJ, 120};
const PIECE_ROW kDebrisB{kBoxJ, 118};
void debrisA(TASK* t) { Efect_debris(t, 4222, &kDebrisA); }
void debrisB(TASK* t) { Efect_debris(t, 4223, &kDebrisB); }
const TaskFn kDebrisMakers[16] = {debrisA, debrisA, debrisA, debrisA, debrisA, debrisA, debrisA, debrisA,
                                  debrisB, debrisB, debrisB, debrisB, debrisB, debrisB, debrisB, debrisB};
const Rush_Row kDebrisRow{1, 255, 10, -16, 32, 32, 32, 0, 1, {nullptr}};
// A writable copy, because Ogrob_rows_install fills in the table of makers before registering it.
// The registered row must stay valid, hence static storage.
Rush_Row gDebrisRowData = kDebrisRow;

}  // namespace

uint8_t Ogro_In_Front_Window(const TASK* self, const TASK* other, int16_t far, int16_t near) {
  // Both ends count and far must not be below near. Facing left the offsets are negative: for 104
  // and 48, a target 60 px to the left gives -60, which lies between -104 and -48.
  const int16_t d = static_cast<int16_t>(xOf(other) - xOf(self));
  if (facesRight(self)) return near <= d && d <= far ? 255 : 0;
  return -far <= d && d <= -near ? 255 : 0;
}

void Ogrob_Task(TASK* t) {
  OGROB_WORK* w = work(t);
  Obj_set(t, kOgrobBank);
  Enemy_priority(t, kBodyPriority);
  t->drawFlags |= kRenderer;
  Pal_set(t, 4215, 0);
  Pal_set(t, 4216, 0);
  t->palSlot = t->slotList[0];
  Pal_flash(t, 4218);
  player::Water_wade_3(t);
  t->hitPoints = static_cast<int16_t>(Level_value(t, kOgrobHitPointsLevel));
  w->vars[2] = 0;
  // Cleared before the gun is made, because the gun starts firing whenever it finds this nonzero.
  w->shot = 0;
  w->flags = 0;
  if (w->direction == 0) faceRight(t, true);
  Obj_drop_ground(t);
  pick(t);
  Task_make(t, Ogrob_Gun_Task, 16, "Ogrob_Gun_Task");
  Ride_regist(t, &kRideBox);
  Enemy_family_set(t, &kOgrobFamily);
  // A nonzero mark is the screen x it walks to before it starts to fight; with 0 it begins
  // standing where it was placed.
  if (w->mark != 0)
    Enemy_next(t, Ogrob_walk_in);
  else
    Enemy_next(t, Ogrob_stand);
}

void Ogrob_Gun_Task(TASK* t) {
  Obj_set(t, kOgrobBank);
  Obj_at_parent(t, 0, 0);
  Pal_set(t, 4216, 0);
  Pal_flash(t, 4219);
  Enemy_priority(t, kGunPriority);
  t->drawFlags |= kRenderer;
  Anime_set(t, 13, 256);
  Enemy_then(t, gunIdleStep);
}

void Ogrob_Drop_Effect_Task(TASK* t) {
  Obj_set(t, kOgrobBank);
  Obj_at_parent(t, 0, 0);
  Pal_set(t, 4217, 0);
  Pal_flash(t, 4218);
  work(t)->counter = 0;
  Enemy_priority(t, kEffectPriority);
  t->drawFlags |= kRenderer;
  Anime_set(t, 18, 256);
  Enemy_then(t, effectStep);
}

void Ogrob_Bullet_Task(TASK* t) {
  OGROB_WORK* w = work(t);
  t->drawFlags |= kDig;
  Obj_set(t, kOgrobBank);
  Pal_set(t, 4221, 0);
  Anime_set(t, 30, 256);
  player::Water_wade_1(t);
  launch(t, whole(w->aimX), whole(w->aimY), 30);
  TASK* trail = Task_make(&Object_Parent, Ogrob_Bullet_Effect_Task, 16, "Ogrob_Bullet_Effect_Task");
  Obj_set_child(t, trail, 0, 0);
  trail->posLink->vx = t->posLink->vx;
  trail->posLink->vy = t->posLink->vy;
  work(trail)->target = Task_ref(t);
  // When no task is free the maker returns the dummy task. The shell then records no trail, and
  // flies on without one.
  w->target = trail == &DummyTask ? kNoTask : Task_ref(trail);
  Enemy_family_set(t, &kPartFamily);
  Enemy_state_note(t, "Ogrob_shell");
  Enemy_then(t, shellStep);
}

void Ogrob_Bullet_Effect_Task(TASK* t) {
  t->drawFlags |= kDig;
  Obj_set(t, kOgrobBank);
  Pal_set(t, 4221, 0);
  Anime_set(t, 31, 256);
  Enemy_then(t, trailStep);
}

void Ogrob_Large_Drop_Task(TASK* t) {
  OGROB_WORK* w = work(t);
  Enemy_priority(t, kDropPriority);
  t->drawFlags |= kDig;
  Obj_set(t, kOgrobBank);
  Pal_set(t, 4217, 0);
  player::Water_wade_1(t);
  w->counter = static_cast<uint8_t>(Level_value(t, kOgrobBouncesLevel));
  Enemy_state_note(t, "Ogrob_large_drop");
  // Launches and moves within the same frame, so the drop is not seen hanging still at the body
  // for its first frame.
  largeHop(t);
  largeHopStep(t);
}

void Ogrob_Small_Drop_Task(TASK* t) {
  Enemy_priority(t, kDropPriority);
  t->drawFlags |= kDig;
  Obj_set(t, kOgrobBank);
  Pal_set(t, 4217, 0);
  player::Water_wade_0(t);
  Enemy_state_note(t, "Ogrob_small_drop");
  smallHop(t);
  smallHopStep(t);
}

void Ogrob_Death_Parts_Foot_Task(TASK* t) {
  OGROB_WORK* w = work(t);
  t->drawFlags |= kDig;
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority + 1));
  Obj_set(t, kOgrobBank);
  w->counter &= 7;
  player::Water_wade_0(t);
  Anime_set(t, 38 + (w->counter % 6), 256);
  Pal_set(t, 4215, 0);
  const Flight f = Enemy_flight(kFootFlights[w->counter % 6]);
  TASK_POS& p = *t->posLink;
  p.vy = f.vy;
  w->gravity = f.gravity;
  w->hopSpeed = facesRight(t) ? Neg32(f.vx) : f.vx;
  w->vars[2] = 25;
  w->spinRate = 3584;
  w->rotation = 0;
  Enemy_family_set(t, &kPartFamily);
  Enemy_state_note(t, "Ogrob_foot");
  Enemy_then(t, footFlightStep);
}

void Ogrob_calls_register() {
  Anim_call_register(kShellCall, kOwnerAliens, "Ogrob_shell_make", 0, shellCall);
  Anim_call_register(kLargeDropCall, kOwnerAliens, "Ogrob_large_drop_make", 0, largeDropCall);
  Anim_call_register(kSmallDropsCall, kOwnerAliens, "Ogrob_small_drops_make", 0, smallDropsCall);
}

void Ogrob_rows_install() {
  gDebrisRowData.function.table = kDebrisMakers;
  // Until this has run gDebrisRow is still 0 and does not name this row, so it has to come before
  // an Ogrob can burst.
  gDebrisRow = Rush_row_register(&gDebrisRowData);
}

}  // namespace alien
