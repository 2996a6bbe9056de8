// The birds 0xb8-0xbb: flying across, perching, hopping and taking off.
#include "game/enemy_vehicle/bird.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/vehicle_parts.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

// Runs four bird tasks through small pairs of entry and step. The perched kinds wait on a test (a
// player's distance, stage progress or a hit) that also leaves a side sign in angle. The take-off
// turns that sign into a launch angle and, when its counter runs out, joins the climb and glide
// pair in which the flying kind starts. Steps move the bird and leave drawing order, animation and
// the off-view exit to frameEnd.
constexpr uint16_t kFlyingPriority = 0x8838, kPalette = 760;
const HIT_DEF kBirdBody{0, 2, nullptr, 0, 0, {-48, -48, 96, 96}, nullptr};
const int16_t kOutBox[4] = {-32, -32, 64, 64};
const EnemyFamily kShotBirdFamily{true, nullptr};

BIRD_WORK* bird(TASK* t) { return Task_work<BIRD_WORK>(t); }

// Every frame's end: drawn, and gone once off the view.
uint8_t frameEnd(TASK* t) {
  Obj_set_priority(t);
  const uint8_t ended = Anime_exec(t);
  if (Screen_out(t, kOutBox)) Task_exit_tree(t);
  return ended;
}

// Player 1, else player 2: near within 96 px; the side noted (-1 when the
// player is at larger x).
bool playerNear(TASK* t) {
  TASK* p = nullptr;
  // Player 2 is looked up only when player 1 is not in play, so a far player 1 hides a near player
  // 2.
  if (!Player_in_play(0, &p) && !Player_in_play(1, &p)) return false;
  const int32_t x = Int16of(t->posLink->absX), px = Int16of(p->posLink->absX);
  // Written even when the player is too far. Bird at 100, player at 150: angle -1, distance 50,
  // near. A distance of exactly 96 is not near.
  bird(t)->angle = x < px ? -1 : 0;
  return std::abs(px - x) < 96;
}

// ---- flight ----

void Bird_climb(TASK* t);
void Bird_glide(TASK* t);

void move(TASK* t) {
  BIRD_WORK* w = bird(t);
  TASK_POS& p = *t->posLink;
  Pos_move(t);
  // The position has already moved with the old velocity. An acceleration of 14 adds 3584, which
  // is 14/256 px a frame.
  p.vy = Add32(p.vy, w->accelY * 256);
  p.vx = Add32(p.vx, w->accelX * 256);
}

void climbStep(TASK* t) {
  BIRD_WORK* w = bird(t);
  move(t);
  // y grows upward, so this is the ceiling, 32 px under the view's top. The glide's first step
  // runs inside this call and does its own frameEnd, hence the return.
  if (Screen_y(t) >= View_top() - 32) return Enemy_enter(t, Bird_glide);
  if (w->counter-- == 1) Enemy_next(t, Bird_glide);
  frameEnd(t);
}
void Bird_climb(TASK* t) {
  BIRD_WORK* w = bird(t);
  w->accelY = 14;
  w->accelX = 0;
  // Gives 8 to 15. The step compares before it decrements, so a counter of 8 fires on the eighth
  // run, the first being in this same frame.
  w->counter = static_cast<int16_t>((Rand_get() & 7) | 8);
  Anime_set(t, 5, 256);
  Enemy_then(t, climbStep);
}

void glideStep(TASK* t) {
  BIRD_WORK* w = bird(t);
  move(t);
  if (Screen_y(t) < View_bottom() + 96)
    Enemy_next(t, Bird_climb);
  else if (w->counter-- == 1)
    Enemy_next(t, Bird_climb);
  frameEnd(t);
}
void Bird_glide(TASK* t) {
  BIRD_WORK* w = bird(t);
  // accelX keeps the 0 set by the climb, the one state that leads here.
  w->accelY = -14;
  w->counter = static_cast<int16_t>((Rand_get() & 7) | 8);
  Anime_set(t, 6, 256);
  Enemy_then(t, glideStep);
}

// ---- the take-off ----

void takeOffFlight(TASK* t) {
  BIRD_WORK* w = bird(t);
  Pos_move(t);
  if (w->counter-- == 1) {
    Enemy_priority(t, kFlyingPriority);
    // The climb out is over: the vertical speed is dropped and the full launch speed goes
    // sideways, so the bobbing flight starts level.
    t->posLink->vy = 0;
    t->posLink->vx = Towards_facing(t, w->speed * 256);
    Enemy_next(t, Bird_climb);
  }
  frameEnd(t);
}
void takeOffLaunch(TASK* t) {
  BIRD_WORK* w = bird(t);
  TASK_POS& p = *t->posLink;
  w->speed = static_cast<int16_t>(Rand_range(256) + 768);
  Polar_vel(w->speed * 256, static_cast<uint8_t>(w->angle), &p.vx, &p.vy);
  Anime_set(t, 5, 256);
  p.y = Add32(p.y, Px(4));
  Pos_update(t);
  // Stored directly, not through Enemy_next, so the noted state name stays Bird_take_off through
  // all three steps.
  t->step = takeOffFlight;
  frameEnd(t);
}
void takeOffFirst(TASK* t) {
  Pos_update(t);
  t->step = takeOffLaunch;
  frameEnd(t);
}
// Up and away from the side the player (or the hit) came from.
void Bird_take_off(TASK* t) {
  BIRD_WORK* w = bird(t);
  w->counter = static_cast<int16_t>((Rand_get() & 0xF) + 30);
  const uint8_t r = static_cast<uint8_t>((Rand_get() >> 8) & 0x1F);
  // The sign is read here for the last time and the field then holds the launch angle: -1 gives 80
  // to 111, 0 gives 16 to 47. Both ranges stay below 128 and fit int8_t.
  if (w->angle < 0) {
    Face_right(t, false);
    w->angle = static_cast<int8_t>(r + 80);
  } else {
    Face_right(t, true);
    w->angle = static_cast<int8_t>(r + 16);
  }
  Enemy_then(t, takeOffFirst);
}

// ---- 0xb9 ----

void Bird_perch(TASK* t);
void Bird_perch_b(TASK* t);
void Bird_hop(TASK* t);

bool takeOffTest(TASK* t) {
  BIRD_WORK* w = bird(t);
  if (w->word1 == 0) return playerNear(t);
  // Stage progress has no side, so 0 is put in, which the take-off reads as leaving to the right.
  w->angle = 0;
  return Stage_progress() >= w->mark;
}

void idleEnd(TASK* t) {
  if (takeOffTest(t)) return Enemy_next(t, Bird_take_off);
  switch (Rand_get() & 3) {
    case 0: return Enemy_next(t, Bird_perch);
    case 1: return Enemy_next(t, Bird_perch_b);
    // 2 and 3 both land here, so half of the draws hop and a quarter goes to either perch.
    default: return Enemy_next(t, Bird_hop);
  }
}

void perchStep(TASK* t) {
  Pos_update(t);
  // The take-off test waits for the animation's end, so this bird finishes its pose before it
  // reacts.
  if (frameEnd(t)) idleEnd(t);
}
void Bird_perch(TASK* t) {
  Anime_set(t, 3, 256);
  Enemy_then(t, perchStep);
}
void Bird_perch_b(TASK* t) {
  Anime_set(t, 4, 256);
  Enemy_then(t, perchStep);
}

void hopStep(TASK* t) {
  Pos_move(t);
  if (frameEnd(t)) {
    if (takeOffTest(t))
      Enemy_next(t, Bird_take_off);
    else
      Enemy_next(t, Bird_perch);
  }
}
void Bird_hop(TASK* t) {
  BIRD_WORK* w = bird(t);
  w->word0 = static_cast<int16_t>(Rand_get() & 1);
  t->posLink->vx = w->word0 ? 0x8000 : -0x8000;
  Face_right(t, w->word0 != 0);
  Anime_set(t, 2, 256);
  Enemy_then(t, hopStep);
}

// ---- 0xba: it looks every frame ----

void watchStep(TASK* t) {
  Pos_update(t);
  if (playerNear(t)) Enemy_next(t, Bird_take_off);
  frameEnd(t);
}
void Bird_watch(TASK* t) { Enemy_then(t, watchStep); }

// ---- 0xbb ----

void Bird_d_perch(TASK* t);
void Bird_d_perch_b(TASK* t);

void shotPerchStep(TASK* t) {
  BIRD_WORK* w = bird(t);
  Pos_update(t);
  if (frameEnd(t)) {
    if (Rand_get() & 1)
      Enemy_next(t, Bird_d_perch_b);
    else
      Enemy_next(t, Bird_d_perch);
  }
  // Comes after the choice of pose, so that the take-off replaces a perch stored in the same
  // frame.
  if (Hit_regist(t)) {
    w->angle = static_cast<int8_t>(t->hitDirection) < 0 ? -1 : 0;
    t->hitStrength = 0;
    Enemy_next(t, Bird_take_off);
  }
}
void Bird_d_perch(TASK* t) {
  Anime_set(t, 3, 256);
  Enemy_then(t, shotPerchStep);
}
void Bird_d_perch_b(TASK* t) {
  Anime_set(t, 4, 256);
  Enemy_then(t, shotPerchStep);
}

void perched(TASK* t) {
  Obj_set(t, kBirdBank);
  Enemy_priority(t, 0);
  Pal_set(t, kPalette, 0);
}

constexpr EnemyKind kKinds[] = {
    {0xb8, 66, Bird_A_Task}, {0xb9, 67, Bird_B_Task}, {0xba, -1, Bird_C_Task}, {0xbb, 68, Bird_D_Task}};

}  // namespace

void Bird_A_Task(TASK* t) {
  BIRD_WORK* w = bird(t);
  Obj_set(t, kBirdBank);
  Enemy_priority(t, kFlyingPriority);
  Face_right(t, (w->word0 & 1) != 0);
  t->posLink->vx = Towards_facing(t, w->word1 * 256);
  Pal_set(t, kPalette, 0);
  Enemy_enter(t, Bird_climb);
}

void Bird_B_Task(TASK* t) {
  BIRD_WORK* w = bird(t);
  perched(t);
  Face_right(t, (w->word0 & 1) != 0);
  // The wait is relative to the progress at spawn: progress 1000 with word1 200 gives a mark of
  // 1200.
  w->mark = Stage_progress() + w->word1;
  Enemy_enter(t, Bird_perch);
}

void Bird_C_Task(TASK* t) {
  perched(t);
  Face_right(t, (bird(t)->word0 & 1) != 0);
  // Set here because Bird_watch sets no animation of its own.
  Anime_set(t, 3, 256);
  Enemy_enter(t, Bird_watch);
}

void Bird_D_Task(TASK* t) {
  perched(t);
  t->hitDef = &kBirdBody;
  t->hitPoints = 0x7000;
  if (bird(t)->word0 != 0) t->drawLayer = 2;
  Face_right(t, (Rand_get() & 1) != 0);
  Enemy_family_set(t, &kShotBirdFamily);
  Enemy_enter(t, Bird_d_perch);
}

void Bird_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], nullptr); }

}  // namespace enemy_vehicle
