// The Ogro's death dispatch and deaths, its six death parts, and its larvae, spat or shed.
#include "game/alien/ogro.h"
#include "game/alien/ogro_states.h"
#include "game/alien/ogroa.h"
#include "game/common/ease.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/player/player_water.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace alien {

using namespace enemy;

// The first index is a set drawn at random, the second the part number. Each part draws its own
// set, so one death can mix all four. Horizontal speeds are given for an Ogro facing right and are
// negated for one facing left.
const PieceFlight kDeathPartFlights[4][6] = {
    {{0xCCCCC, -0xDA74, -0x22222},
     {0xCCCCC, -0x147AE, 0x19999},
     {0x88888, -0x12345, -0x66666},
     {0x111111, -0x2468A, 0x44444},
     {0x88888, -0x12345, -0x66666},
     {0x111111, -0x2468A, 0x44444}},
    {{0xF5C28, -0x13A92, -0x28F5C},
     {0x88888, -0x91A2, 0x11111},
     {0x51EB8, -0x68DB, -0x3D70A},
     {0x88888, -0x91A2, 0x22222},
     {0x51EB8, -0x68DB, -0x3D70A},
     {0x88888, -0x91A2, 0x22222}},
    {{0x111111, -0x12345, -0x22222},
     {0x133333, -0x1EB85, 0x19999},
     {0x111111, -0x2468A, -0x66666},
     {0x199999, -0x369D0, 0x44444},
     {0x111111, -0x2468A, -0x66666},
     {0x199999, -0x369D0, 0x44444}},
    {{0x111111, -0x12345, -0x22222},
     {0x66666, -0xA3D7, 0x19999},
     {0x44444, -0x91A2, -0x88888},
     {0x44444, -0x91A2, 0x66666},
     {0x22222, -0x2468, -0x33333},
     {0x44444, -0x48D1, 0x44444}},
};

// Read like the parts' table, with the larva's row number as the second index. A negative
// horizontal speed throws the larva out behind the Ogro, and the larva is then turned to face that
// way.
const PieceFlight kShedLarvaFlights[4][6] = {
    {{0x3D70A, -0x4EA4, -0x1EB85},
     {0x66666, -0xA3D7, 0xCCCC},
     {0x66666, -0xDA74, -0x44444},
     {0x71C71, -0xCA45, 0x1C71C},
     {0x44444, -0x91A2, -0x44444},
     {0x88888, -0x12345, 0x33333}},
    {{0x66666, -0xDA74, -0x22222},
     {0x66666, -0xA3D7, 0xCCCC},
     {0x38E38, -0x6522, -0x38E38},
     {0x66666, -0xA3D7, 0x19999},
     {0x38E38, -0x6522, -0x2AAAA},
     {0x3D70A, -0x4EA4, 0x1EB85}},
    {{0x44444, -0x91A2, -0x22222},
     {0x66666, -0xA3D7, 0xCCCC},
     {0x44444, -0x91A2, -0x44444},
     {0x44444, -0x91A2, 0x44444},
     {0x38E38, -0x6522, -0x2AAAA},
     {0x88888, -0x12345, 0x22222}},
    {{0x66666, -0xA3D7, -0x26666},
     {0x33333, -0x51EB, 0x19999},
     {0x22222, -0x48D1, -0x44444},
     {0x22222, -0x48D1, 0x33333},
     {0x19999, -0x28F5, -0x26666},
     {0x38E38, -0x6522, 0x38E38}},
};

namespace {

// Added to 4224 to give a part's palette: palette 2 takes offset 6 and so 4230.
constexpr uint16_t kPaletteOffsets[6] = {0, 5, 6, 7, 8, 9};
// These three tables share the part index. A part's landed animation is its flying one plus 1, and
// its clean one plus 2, so part 1 goes from 18 to 19 or 20. Parts 2 and 3 share a look, as do 4
// and 5.
constexpr uint32_t kPartFlying[6] = {15, 18, 21, 21, 24, 24};
constexpr uint32_t kPartLanded[6] = {16, 19, 22, 22, 25, 25};
constexpr uint32_t kPartClean[6] = {17, 20, 23, 23, 26, 26};
const ATTACK_DEF kBiteAttack{{-12, 0, 24, 24}, 6, 28, 1, 16, nullptr};
const HIT_BOX kReachBox{-12, 0, 24, 24};
const int16_t kPartExitBox[4] = {-8, 0, 32, 32};
const int16_t kLarvaExitBox[4] = {-8, 0, 16, 32};
constexpr int32_t kCrawlSpeed = 0x4000;

OGRO_WORK* work(TASK* t) { return ogroWork(t); }
const EnemyFamily kPieceFamily{false, nullptr};
const EnemyFamily kLarvaFamily{true, nullptr};

// ---- the deaths ----

void Ogro_flung(TASK* t);
void Ogro_burn(TASK* t);
void Ogro_charred(TASK* t);
void Ogro_collapse(TASK* t);
void Ogro_burst(TASK* t);

void exitAtEnd(TASK* t) {
  if (Ogro_animate(t)) Alien_exit_next(t);
}

// The random low 16 bits with bit 15 forced on give 0x8000 to 0xFFFF. Shifted left by 2 that is
// 0x20000 to 0x3FFFC, or 2 to just under 4 px a frame in 16.16.
int32_t flingSpeed() { return Shl32(static_cast<int32_t>((Rand_get() & 0xFFFF) | 0x8000), 2); }

void flungLandStep(TASK* t) {
  Obj_map_check(t);
  exitAtEnd(t);
  Ogro_off_screen(t);
}
void flungStep(TASK* t) {
  Obj_move_gravity(t);
  // The animation call stands first because the second test is skipped when the first fails. The
  // other way round, the animation would stand still for as long as the Ogro is in the air.
  if (Ogro_animate(t) && Task_on_ground(t)) {
    Anime_set(t, 13, 256);
    t->step = flungLandStep;
  }
  Ogro_off_screen(t);
}
// The hit direction, in sixteenths of a turn, becomes a signed angle in 256ths, and its negated
// size folds both sides onto one half of the circle. Directions 4 and 12 give 64 and -64, and both
// end as 192. Widening to int before the abs lets -128 through without overflow.
void Ogro_flung(TASK* t) {
  const int32_t speed = flingSpeed();
  const int8_t s = static_cast<int8_t>(t->hitDirection << 4);
  const Vel v = Alien_polar(speed, static_cast<uint8_t>(-std::abs(int{s})));
  t->posLink->vx = v.x;
  t->posLink->vy = v.y;
  Anime_set(t, 12, 256);
  Enemy_then(t, flungStep);
}

void charredStep(TASK* t) {
  t->posLink->vx = Decay_floor(t->posLink->vx, 3);
  Obj_move_gravity(t);
  exitAtEnd(t);
  Ogro_off_screen(t);
}
void Ogro_charred(TASK* t) {
  Anime_set(t, 28, 256);
  Enemy_then(t, charredStep);
}

// In the air the burning lasts until the ground is reached, whatever the animation reports; on the
// ground a timer ends it instead.
void burnAirStep(TASK* t) {
  t->posLink->vx = Decay_floor(t->posLink->vx, 4);
  Obj_move_gravity(t);
  Ogro_animate(t);
  if (Task_on_ground(t)) Enemy_next(t, Ogro_charred);
  Ogro_off_screen(t);
}
void burnGroundStep(TASK* t) {
  t->posLink->vx = Decay_floor(t->posLink->vx, 3);
  Obj_move_gravity(t);
  Ogro_animate(t);
  if (--work(t)->timer <= 0) Enemy_next(t, Ogro_charred);
  Ogro_off_screen(t);
}
// Only the horizontal part of the fling is used, and it is added to the speed the Ogro already
// had. An airborne Ogro loses its rise but keeps its fall. With gore hidden the burning stage is
// skipped and the charred one entered directly.
void Ogro_burn(TASK* t) {
  const int32_t speed = flingSpeed();
  const Vel v = Alien_polar(speed, static_cast<uint8_t>(t->hitDirection * 16));
  t->posLink->vx = Add32(t->posLink->vx, v.x);
  Enemy_priority(t, kOgroPriority);
  Pal_release(t);
  Pal_set(t, 4225, 0);
  Anime_set(t, 27, 256);
  if (!Task_on_ground(t)) {
    if (t->posLink->vy > 0) t->posLink->vy = 0;
    if (Gore_hidden()) return Enemy_enter(t, Ogro_charred);
    return Enemy_then(t, burnAirStep);
  }
  // Counted down before the test in burnGroundStep, so the 24th step is the one that moves on to
  // the charred state.
  work(t)->timer = 24;
  if (Gore_hidden()) return Enemy_enter(t, Ogro_charred);
  Enemy_then(t, burnGroundStep);
}

void inPlaceStep(TASK* t) {
  Obj_map_check(t);
  exitAtEnd(t);
  Ogro_off_screen(t);
}
void Ogro_collapse(TASK* t) {
  Anime_set(t, 11, 256);
  Enemy_then(t, inPlaceStep);
}
void Ogro_burst(TASK* t) {
  Anime_set(t, 14, 256);
  Enemy_then(t, inPlaceStep);
}

// ---- the larvae ----

void Larva_airborne(TASK* t);
void Larva_slide(TASK* t);
void Larva_brake(TASK* t);
void Larva_crawl_start(TASK* t);
void Larva_crawl(TASK* t);
void Larva_hop(TASK* t);
void Larva_swell(TASK* t);
void Larva_burst(TASK* t);
void Larva_death(TASK* t);
void airborneStep(TASK* t);

// Forward by the facing, backward while word 0 says so.
int32_t larvaFwd(TASK* t, int32_t v) { return work(t)->facing ? Neg32(fwd32(t, v)) : fwd32(t, v); }
// A larva moves right when it faces right and goes forward, or faces left and goes backward. Word
// 0 set while facing right therefore gives false.
bool movesRight(TASK* t) { return (work(t)->facing != 0) != facesRight(t); }

// Closes each larva step. With hits set, both a kill and the erase signal lead to Larva_death; the
// crawl's start, the crawl and the hop ask for that. The airborne, sliding and braking steps take
// only the erase signal, through eraseKills, and a swelling, bursting or dying larva takes
// neither. The screen test comes last and applies to every state.
void larvaEnd(TASK* t, bool hits) {
  if (hits) {
    Hit_regist(t);
    if (killed(t)) Enemy_next(t, Larva_death);
    t->hitStrength = 0;
    if (Obj_erase_get()) Enemy_next(t, Larva_death);
  }
  if (Screen_out(t, kLarvaExitBox)) Alien_exit_next(t);
}
void eraseKills(TASK* t) {
  if (Obj_erase_get()) Enemy_next(t, Larva_death);
}
// The spin rate is 8.8 fixed point over a 256-unit circle. The starting 4096 turns the sprite 16
// units a frame, a full turn in 16 frames.
void larvaSpin(TASK* t) {
  t->animeLink->rotation =
      static_cast<uint8_t>(t->animeLink->rotation + (static_cast<uint16_t>(work(t)->spinRate) >> 8));
}
// Switches the step directly, without going through Larva_airborne: the larva is already raised to
// its centre, and a second entry would lift it by another 8 px. The -1 in the timer keeps
// brakeStep's later test for 1 from also starting the crawl on this frame.
void offTheGround(TASK* t) {
  work(t)->gravity = -kGravity;
  work(t)->timer = -1;
  t->step = airborneStep;
  Enemy_state_note(t, "Larva_airborne");
}

// The position is kept at the larva's centre, 8 px above its feet, so it is lowered for the move
// and the ground test and raised again afterwards. Gravity is applied after the move and first
// counts on the next frame.
void airborneStep(TASK* t) {
  larvaSpin(t);
  Ogro_to_feet(t);
  Obj_move(t);
  if (Task_on_ground(t)) Enemy_next(t, Larva_slide);
  Ogro_to_centre(t);
  t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity);
  Ogro_animate(t);
  eraseKills(t);
  larvaEnd(t, false);
}
// Must be entered with the position at the feet and centre at 0, since it lifts by 8 px and
// records the matching -8. The caller sets the velocity and gravity. A fifth of the way to the
// target is put aside for the slide after landing.
void Larva_airborne(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 31, 256);
  Ogro_lift(t, 8, true);
  w->centre = Px(-8);
  w->spinRate = 4096;
  w->distance = w->targetX / 5;
  Enemy_then(t, airborneStep);
}

// At least 0.25 px a frame the way it moves; true when the slide is over.
bool slowest(TASK* t) {
  OGRO_WORK* w = work(t);
  if (movesRight(t)) {
    if (t->groundSpeed < kCrawlSpeed) t->groundSpeed = kCrawlSpeed;
    return w->distance < 0;
  }
  if (t->groundSpeed > -kCrawlSpeed) t->groundSpeed = -kCrawlSpeed;
  return w->distance > 0;
}

// Three things end the slide: a wall, the frame count running out, or the distance being used up.
// Speed is subtracted from the distance before slowest can raise it to the minimum.
void slideStep(TASK* t) {
  OGRO_WORK* w = work(t);
  larvaSpin(t);
  Ogro_to_feet(t);
  Obj_move_ground(t);
  if (!Task_on_ground(t)) offTheGround(t);
  if (t->drawFlags2 & kWall) Enemy_next(t, Larva_brake);
  if (w->jumpFrames-- == 0) Enemy_next(t, Larva_brake);
  Ogro_to_centre(t);
  w->distance = Sub32(w->distance, t->groundSpeed);
  t->posLink->vy = 0;
  Ogro_animate(t);
  if (slowest(t)) Enemy_next(t, Larva_brake);
  eraseKills(t);
  larvaEnd(t, false);
}
// Carries the flight's horizontal speed over to the ground. The timer set here is not used by the
// slide but by brakeStep, whose own entry leaves it alone.
void Larva_slide(TASK* t) {
  OGRO_WORK* w = work(t);
  Enemy_priority(t, 0xE0EF);
  t->posLink->vy = 0;
  w->accel = fwd32(t, 0x3000);
  w->jumpFrames = 50;
  w->timer = 10;
  t->groundSpeed = t->posLink->vx;
  Enemy_then(t, slideStep);
}

// Loses 0x3000 of speed a frame, but slowest holds it at the crawl speed, so the larva never stops
// or reverses here. From 10, the timer reads 1 on the tenth step, which starts the crawl.
void brakeStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_spin_slower(t, 256, 0);
  Ogro_to_feet(t);
  Obj_move_ground(t);
  if (!Task_on_ground(t)) offTheGround(t);
  Ogro_to_centre(t);
  t->groundSpeed = Sub32(t->groundSpeed, w->accel);
  slowest(t);
  t->posLink->vy = 0;
  Ogro_animate(t);
  if (w->timer-- == 1) Enemy_next(t, Larva_crawl_start);
  eraseKills(t);
  larvaEnd(t, false);
}
void Larva_brake(TASK* t) { Enemy_then(t, brakeStep); }

void crawlStartStep(TASK* t) {
  Obj_move_ground(t);
  if (Ogro_animate(t)) Enemy_next(t, Larva_crawl);
  if (!Task_on_ground(t)) {
    // Set here because Larva_airborne does not set gravity itself. Its lift is right at this
    // point, as the crawl's start has already put centre back to 0.
    work(t)->gravity = -kGravity;
    Enemy_next(t, Larva_airborne);
  }
  larvaEnd(t, true);
}
// The larva uncurls: its position drops from the centre to the feet before centre is cleared, as
// the move needs the old value.
void Larva_crawl_start(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 32, 256);
  Alien_move_by(t, 0, w->centre);
  w->centre = 0;
  t->groundSpeed = larvaFwd(t, kCrawlSpeed);
  Enemy_then(t, crawlStartStep);
}

// Without a target the larva keeps its last direction and speed. Ground it cannot walk on makes it
// hop, while 240 frames of crawling or a player within reach make it swell.
void crawlStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_refresh(t);
  if (TASK* p = ogroTarget(t)) {
    // A target that passes behind it is followed backward, without a turn.
    w->facing = Ogro_Near_Front(t, p, 0) ? 1 : 0;
    t->groundSpeed = larvaFwd(t, kCrawlSpeed);
  }
  Obj_move_ground(t);
  Ogro_animate(t);
  if (!Map_can_walk(t, whole(t->groundSpeed))) Enemy_next(t, Larva_hop);
  if (--w->timer == 0 || Player_in_box(t, &kReachBox)) Enemy_next(t, Larva_swell);
  larvaEnd(t, true);
}
void Larva_crawl(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 35, 256);
  w->timer = 240;
  // Clears the spat larva's old target distance, so the landing after a later hop gets a slide
  // distance of 0 and goes to the brake almost at once.
  w->targetX = 0;
  Enemy_then(t, crawlStep);
}

void hopStep(TASK* t) {
  Obj_map_check(t);
  if (Ogro_animate(t)) {
    // Rises at 5.33 px a frame and loses 0.89 px a frame each frame, so the top comes after six
    // frames, about 18.7 px up.
    t->posLink->vy = 0x55555;
    work(t)->gravity = -0xE38E;
    t->posLink->vx = larvaFwd(t, 0x8000);
    Enemy_next(t, Larva_airborne);
  }
  larvaEnd(t, true);
}
void Larva_hop(TASK* t) {
  Anime_set(t, 33, 256);
  Enemy_then(t, hopStep);
}

void swellStep(TASK* t) {
  Obj_map_check(t);
  if (Ogro_animate(t)) Enemy_next(t, Larva_burst);
  larvaEnd(t, false);
}
void Larva_swell(TASK* t) {
  Pal_release(t);
  Pal_set(t, 4226, 0);
  Anime_set(t, 34, 256);
  Enemy_then(t, swellStep);
}

void burstStep(TASK* t) {
  Obj_map_check(t);
  // The result is kept so that an attack on the animation's last frame is still made before the
  // larva exits.
  const uint8_t ended = Ogro_animate(t);
  // Bites only on frames where var1 is nonzero; both larva tasks start it at 0.
  if (work(t)->var1) Enemy_attack(t, &kBiteAttack);
  if (ended) Alien_exit_next(t);
  larvaEnd(t, false);
}
void Larva_burst(TASK* t) {
  Pal_release(t);
  Pal_set(t, 4227, 0);
  Anime_set(t, 38, 256);
  Enemy_then(t, burstStep);
}

void deathGroundStep(TASK* t) {
  Obj_map_check(t);
  exitAtEnd(t);
  larvaEnd(t, false);
}
void deathAirStep(TASK* t) {
  Obj_move_gravity(t);
  exitAtEnd(t);
  larvaEnd(t, false);
}
// A larva that dies while curled is first brought down to its feet, so that the ground test and
// the death animation start from there. In the air a fall is stopped and begins anew, while a rise
// is kept.
void Larva_death(TASK* t) {
  OGRO_WORK* w = work(t);
  if (w->centre != 0) {
    Alien_move_by(t, 0, w->centre);
    w->centre = 0;
  }
  if (Task_on_ground(t)) {
    Anime_set(t, 37, 256);
    return Enemy_then(t, deathGroundStep);
  }
  if (t->posLink->vy < 0) t->posLink->vy = 0;
  Anime_set(t, 36, 256);
  Enemy_then(t, deathAirStep);
}

// Shared by both larva tasks and to be called before they set their velocity, because it zeroes
// both components and moves once with them.
void larvaBase(TASK* t) {
  Obj_set(t, kOgroBank);
  Pal_set(t, 4226, 0);
  player::Water_wade_0(t);
  Hit_no_score(t);
  t->posLink->vx = t->posLink->vy = 0;
  Obj_move(t);
  Enemy_family_set(t, &kLarvaFamily);
}

// ---- the death parts ----

void partLandedStep(TASK* t) {
  Obj_map_check(t);
  exitAtEnd(t);
  if (Screen_out(t, kPartExitBox)) Alien_exit_next(t);
}
void partStep(TASK* t) {
  const OGRO_WORK* w = work(t);
  Obj_move(t);
  t->posLink->vy = Add32(t->posLink->vy, w->gravity);
  Ogro_animate(t);
  if (Task_on_ground(t)) {
    const int i = w->mode % 6;
    // Whether gore is hidden is asked at the landing, not when the part is made, and decides
    // between the two landed looks.
    Anime_set(t, Gore_hidden() ? kPartClean[i] : kPartLanded[i], 256);
    t->step = partLandedStep;
  }
  if (Screen_out(t, kPartExitBox)) Alien_exit_next(t);
}

// ---- the calls ----

void partsCall(TASK* t, AnimOperands&) {
  for (int16_t i = 0; i < 6; ++i) {
    TASK* p = Task_make(t, Ogro_Death_Parts_Task, 32, "Ogro_Death_Parts_Task");
    Obj_set_child(t, p, 0, 0);
    work(p)->mode = i;
    work(p)->palette = work(t)->palette;
  }
}

void larvaCall(TASK* t, AnimOperands&) {
  const OGRO_WORK* w = work(t);
  TASK* l = Task_make(t, Ogro_Larva_Task, 32, "Ogro_Larva_Task");
  Obj_set_child(t, l, -16, 16);
  OGRO_WORK* lw = work(l);
  lw->target = w->target;
  // Still a position in the world at this point; Ogro_Larva_Task turns it into a distance from the
  // larva.
  lw->targetX = w->targetX;
  lw->flags = w->flags;
  lw->facing = 0;
}

}  // namespace

// Picks the death in order of precedence. Larvae inside come first: six are shed and the Ogro
// bursts, even if it was burnt. Then come the burst and ricochet flags, then fire. An uncurled
// Ogro on the ground collapses, and one that is curled or in the air is flung. The position is
// brought down to the feet beforehand, so the larvae and the ground test start there.
void Ogro_death(TASK* t) {
  OGRO_WORK* w = work(t);
  Spawn_group_leave(t);
  t->flashCount = -1;
  if (w->centre != 0) {
    Alien_shift_by(t, 0, w->centre);
    w->centre = 0;
  }
  if (w->larvae & 1) {
    for (int16_t row = 5; row >= 0; --row) {
      TASK* l = Task_make(t, Ogro_Death_Larva_Task, 32, "Ogro_Death_Larva_Task");
      Obj_set_child(t, l, 0, 0);
      OGRO_WORK* lw = work(l);
      lw->mode = row;
      lw->target = w->target;
      lw->flags = w->flags;
      lw->targetX = 0;
    }
    Enemy_next(t, Ogro_burst);
  } else if (w->deathKind & (kBurst | kRicocheting)) {
    Enemy_next(t, Ogro_burst);
  } else if (w->deathKind & kBurnt) {
    Enemy_next(t, Ogro_burn);
  } else if (Task_on_ground(t) && !(w->deathKind & kCurled)) {
    Enemy_next(t, Ogro_collapse);
  } else {
    Enemy_next(t, Ogro_flung);
  }
  Ogro_off_screen(t);
}

void Ogro_Death_Parts_Task(TASK* t) {
  OGRO_WORK* w = work(t);
  const int i = w->mode % 6;
  const PieceFlight& f = kDeathPartFlights[Rand_get() & 3][i];
  t->posLink->vy = f.vy;
  w->gravity = f.gravity;
  t->posLink->vx = facesRight(t) ? f.vx : Neg32(f.vx);
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority + 1));
  t->drawFlags |= kDig;
  Obj_set(t, kOgroBank);
  // The unsigned cast makes a negative palette large, so it falls back to entry 0 like one above
  // 5.
  const uint16_t v = static_cast<uint16_t>(w->palette) <= 5 ? static_cast<uint16_t>(w->palette) : 0;
  Pal_set(t, static_cast<uint16_t>(4224 + kPaletteOffsets[v]), 0);
  Anime_set(t, kPartFlying[i], 256);
  Enemy_family_set(t, &kPieceFamily);
  Enemy_state_note(t, "Ogro_part");
  Enemy_then(t, partStep);
}

void Ogro_Larva_Task(TASK* t) {
  OGRO_WORK* w = work(t);
  larvaBase(t);
  w->gravity = -0x38E3;
  w->targetX = Sub32(w->targetX, t->posLink->absX);
  const int32_t d = whole(w->targetX);
  // Sets the speed that covers two fifths of the distance in 24 frames. For a target 120 px away,
  // 2 * 120 / 5 is 48 px, and the result is 0x20000, or 2 px a frame. Larva_airborne then puts
  // aside 120 / 5 = 24 px for the slide. The 64-bit product leaves room for the multiplication.
  t->posLink->vx = static_cast<int32_t>(int64_t{2 * d / 5} * 0x20000 / 24) >> 1;
  t->posLink->vy = 0;
  w->var1 = 0;
  Enemy_enter(t, Larva_airborne);
}

void Ogro_Death_Larva_Task(TASK* t) {
  OGRO_WORK* w = work(t);
  larvaBase(t);
  const PieceFlight& f = kShedLarvaFlights[Rand_get() & 3][w->mode % 6];
  TASK_POS& p = *t->posLink;
  p.vy = f.vy;
  w->gravity = f.gravity;
  p.vx = facesRight(t) ? f.vx : Neg32(f.vx);
  // Done after the speed has been mirrored by the parent's facing. The larva must face the way it
  // flies, with word 0 clear, because slowest would otherwise push its speed the opposite way on
  // landing.
  faceRight(t, p.vx >= 0);
  w->facing = 0;
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority + 1));
  w->var1 = 0;
  Enemy_enter(t, Larva_airborne);
}

// Ties the two call numbers to the functions that make the parts and the spat larva.
void Ogro_calls_register() {
  Anim_call_register(kPartsCall, kOwnerAliens, "Ogro_parts_make", 0, partsCall);
  Anim_call_register(kLarvaCall, kOwnerAliens, "Ogro_larva_make", 0, larvaCall);
}

}  // namespace alien
