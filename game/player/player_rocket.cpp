// The players' rockets and blasts, the muzzle flash, the smoke trail and the shot set-up.
#include "game/player/player_rocket.h"

#include <algorithm>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace player {

namespace {

// Runs the players' rockets, blasts and muzzle flashes as tasks: a start function sets up look,
// palette and attacks, then installs a step function for the following frames. The maker stores
// the shot parameters first, and the start function reads them from the work area. Rockets publish
// their current heading in message[1]; their smoke child lays its trail from it and stops once
// kKilled is set. Steering reads the hit system's victim slots right after a warning attack,
// before another attack replaces them. Values for the animation scripts pass through the shared
// Game_Work.animeVars, so they are written just before the animation call.
constexpr uint16_t kPriority = 0xE000;
constexpr uint8_t kTouched = 0x20;
constexpr uint8_t kLayerBit = 0x08;
constexpr int32_t kAcceleration = 0x6000;  // 0.375 px per frame per frame
constexpr int32_t kHomingSpeed = 8 << 16;
constexpr int16_t kScreenPoint[4] = {0, 0, 0, 0};

// Both fields get the same 16 bits, but the draw priority is cast to signed: 0xE000 becomes -8192
// there.
void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

ROCKET_WORK* rocket(TASK* t) { return Task_work<ROCKET_WORK>(t); }
BLAST_WORK* blast(TASK* t) { return Task_work<BLAST_WORK>(t); }

// The shot parameters rearranged: the direction becomes an 8.8 angle.
void rocketParams(TASK* t) {
  // The parameters lie in the area ROCKET_WORK is about to occupy, so all three are copied out
  // before the clear; clearing first would leave direction, player and weapon 0.
  const uint8_t direction = t->work[0], player = t->work[1], weapon = t->work[2];
  ROCKET_WORK* w = rocket(t);
  *w = ROCKET_WORK{};
  // Direction 0x40 becomes 0x4000; the low eight bits give the homing rocket room for finer turns.
  w->angle = static_cast<uint16_t>(direction << 8);
  w->player = player;
  w->weapon = weapon;
}

// Follows its position and ends with the burst's animation.
void burstStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Marked killed (no further hits), the slot given back, the burst's
// animation.
void burst(TASK* t, uint16_t bank, uint32_t animation, bool releasePalettes) {
  Obj_set(t, bank);
  if (releasePalettes) Pal_release(t);
  // smokeStep also reads this mark on its parent, so no new smoke is laid while the burst plays.
  t->drawFlags2 |= kKilled;
  Shot_slot_give_back(t);
  Anime_set(t, animation, 256);
  t->step = burstStep;
  burstStep(t);
}

// ---- rockets 3 and 8 ----

void rocketBurst(TASK* t) { burst(t, 9, rocket(t)->vertical ? 17 : 16, true); }

void rocketStep(TASK* t) {
  ROCKET_WORK* w = rocket(t);
  TASK_POS& p = *t->posLink;
  // The narrow box goes first and the wide one is tried only when it found nobody, so a target
  // nearly straight ahead wins over one off to the side.
  Hit_attack(t, w->warnB);
  if (!Hit_victim_max_hp) Hit_attack(t, w->warnA);
  TASK* target = Hit_victim_max_hp;
  if (w->vertical) {
    if (target) {
      // The speed aimed for is a quarter of the distance: a target 40 pixels to the right gives 10
      // pixels per frame.
      const int32_t aim = Sub32(target->posLink->absX, p.absX) >> 2;
      p.vx = Ease_floor(p.vx, aim, 6);
    }
  } else {
    if (target) {
      int32_t tx, ty;
      Obj_target_point(target, &tx, &ty);
      const int32_t aim = Sub32(Px(ty), p.absY) >> 2;
      p.vy = Ease_floor(p.vy, aim, 6);
    }
    // The drop and its spring run every frame, target or not.
    p.vy = Add32(p.vy, w->drop);
    // Both updates need the old drop. damping sums the drops already added to vy, and the new drop
    // eases toward a quarter of -(drop + damping). On the first frame drop is -0x20000 and damping
    // 0, so the goal is 0x8000 and damping becomes -0x20000: the rocket sinks first and is then
    // pulled back.
    const int32_t drop = w->drop;
    w->drop = Ease_floor(drop, Sub32(Neg32(drop), w->damping) >> 2, 1);
    w->damping = Add32(w->damping, drop);
  }
  // Begins each frame from the launch direction again, so the tilt below does not pile up over
  // frames.
  t->message[1] = static_cast<uint8_t>(w->angle >> 8);
  // A vertical rocket starts from rest and gains 0.375 pixels per frame each step, reaching 6
  // after 16 steps. Draw flag 0x02 turns the thrust downward, 0x01 to the left.
  if (w->vertical)
    p.vy = (t->drawFlags & 2) ? Sub32(p.vy, kAcceleration) : Add32(p.vy, kAcceleration);
  else {
    p.vx = (t->drawFlags & 1) ? Sub32(p.vx, kAcceleration) : Add32(p.vx, kAcceleration);
    const int tilt = 8 * Int16of(w->damping);
    t->message[1] = static_cast<uint8_t>((t->drawFlags & 1) ? t->message[1] + tilt : t->message[1] - tilt);
  }
  Obj_move(t);
  // A horizontal rocket may scrape along the ground while its drop is still negative; otherwise a
  // touch bursts it. A vertical rocket's drop stays 0 from the cleared work area, so any touch
  // ends it.
  if ((t->drawFlags & kTouched) && (!(t->drawFlags & kGrounded) || w->drop >= 0)) return rocketBurst(t);
  Anime_exec(t);
  // Each burst returns at once, so the screen test below cannot give the slot back a second time.
  if (Hit_attack(t, w->vertical ? w->contactV : w->contactH)) return rocketBurst(t);
  if (Screen_out(t, kScreenPoint)) {
    Shot_slot_give_back(t);
    Task_exit(t);
  }
}

void rocketStart(TASK* t, int strong) {
  rocketParams(t);
  ROCKET_WORK* w = rocket(t);
  const uint8_t direction = static_cast<uint8_t>(w->angle >> 8);
  w->variant = strong ? 8 : 3;
  Obj_set(t, 9);
  // 0x00 and 0x80 are the horizontal directions. Any low bit means vertical, with 0x80 choosing
  // down: 0x40 flies up, 0xC0 down.
  if (direction & 0x7F) {
    w->vertical = 255;
    w->warnA = &Rocket_Warn_V[0];
    w->warnB = &Rocket_Warn_V[1];
    if (direction & 0x80) t->drawFlags |= 0x02;  // straight down
    Anime_set(t, strong ? 21 : 8, 256);
  } else {
    w->warnA = &Rocket_Warn_H[0];
    w->warnB = &Rocket_Warn_H[1];
    w->drop = -0x20000;
    w->damping = 0;
    Anime_set(t, strong ? 24 : 12, 256);
  }
  P_rocket_smoke_make(t, 4, w->weapon);
  Player_sound(103);
  setPriority(t, kPriority);
  t->drawFlags |= kLayerBit;
  Pal_set(t, 892, 0);
  // Only vy is cleared; the vx given by the maker stays, and a horizontal rocket's thrust builds
  // on it.
  t->posLink->vy = 0;
  w->contactH = &Rocket_Contact[strong][0];
  w->contactV = &Rocket_Contact[strong][1];
  t->step = rocketStep;
  // Must come last: the first step runs at once and already uses the warning and contact pointers
  // set above.
  rocketStep(t);
}

// ---- the homing rocket ----

void homingBurst(TASK* t) { burst(t, 14, rocket(t)->burstAnim, false); }

void homingStep(TASK* t) {
  ROCKET_WORK* w = rocket(t);
  TASK_POS& p = *t->posLink;
  Hit_attack(t, w->homingWarn);
  // The choice is drawn once in homingStart, so a rocket keeps to one rule all its life: bit 7 set
  // goes for the fewest hit points, clear for the most.
  TASK* target = (w->targetChoice & 0x80) ? Hit_victim_min_hp : Hit_victim_max_hp;
  // A target replaces only the high byte. Without one the wanted heading wanders by -2048 to 2047
  // a frame, up to 11.25 degrees either way on a circle of 65536.
  if (target)
    w->turnTarget = static_cast<uint16_t>((w->turnTarget & 0xFF) | Obj_angle_to_target(t, target) << 8);
  else
    w->turnTarget = static_cast<uint16_t>(w->turnTarget + (Rand_get() & 0xFFF) - 2048);
  // The 16-bit cast takes the shorter way round: heading 0xF000 and target 0x1000 differ by
  // 0x2000. From turn rate 0 that gives 4096 >> 2 = 1024, so the turn builds up over several
  // frames.
  const int16_t off = static_cast<int16_t>(w->turnTarget - w->heading);
  w->turnRate = static_cast<int16_t>(w->turnRate + (((off >> 1) - w->turnRate) >> 2));
  w->heading = static_cast<uint16_t>(w->heading + w->turnRate);
  // Each of the 32 sprite directions spans 2048 units. Heading 0 gives 0, but 256 already gives 1.
  // The mask brings the top headings, where the sum reaches 65536, back to 0.
  w->spriteDir = static_cast<uint8_t>(((w->heading + 1792) >> 11) & 31);
  t->message[1] = static_cast<uint8_t>(w->heading >> 8);
  // The speed creeps up by a random amount under half a pixel and drops back to 8 on reaching 16,
  // so the flight surges.
  t->groundSpeed = Add32(t->groundSpeed, Rand_get() & 0x7FFF);
  if (t->groundSpeed >= (16 << 16)) t->groundSpeed = kHomingSpeed;
  int32_t vx, vy;
  Polar_vel_fine(t->groundSpeed, w->heading, &vx, &vy);
  p.vx = Ease_floor(p.vx, vx, 1);
  p.vy = Ease_floor(p.vy, vy, 1);
  Obj_move(t);
  // smokeStep writes the same shared entry for its segments, so the direction has to be stored
  // again each frame.
  Game_Work.animeVars[1] = w->spriteDir;
  Anime_exec(t);
  if (t->drawFlags & kTouched) return homingBurst(t);
  if (Hit_attack(t, w->homingContact)) return homingBurst(t);
  if (Screen_out(t, kScreenPoint)) {
    Shot_slot_give_back(t);
    Task_exit(t);
  }
  Blast_mark(t);
  // life starts at 60 and the burst comes when it reaches 1, on the 59th step counting the one
  // homingStart runs.
  if (--w->life <= 1) return homingBurst(t);
}

void homingStart(TASK* t, bool ownPalette) {
  rocketParams(t);
  ROCKET_WORK* w = rocket(t);
  Obj_set(t, 14);
  w->homingContact = &Homing_Contact;
  w->burstAnim = 7;
  P_rocket_smoke_make(t, 16, w->weapon);
  Anime_set(t, 2, 256);
  if (ownPalette) Pal_set(t, 514, 0);
  w->life = 60;
  w->variant = 12;
  setPriority(t, kPriority);
  Player_sound(103);
  w->homingWarn = &Homing_Warn;
  // The sprite directions cover the whole circle, so the left-facing bit is dropped.
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~0x01) | kLayerBit);
  t->groundSpeed = kHomingSpeed;
  Polar_vel_fine(kHomingSpeed, w->angle, &t->posLink->vx, &t->posLink->vy);
  // The first turn rate is random within a span of 2048 placed by the launch angle. Straight up
  // and down get -1024 to 1023. Angle 0 gets 1024 to 3071 and 0x8000 gets -3072 to -1025, both
  // curving upward. Without its own case 0xC000 would get a bias of -5120 and swing hard to one
  // side.
  const int16_t bias =
      w->angle == 0xC000 ? -1024 : static_cast<int16_t>(-(static_cast<int16_t>(w->angle - 16385) >> 3) - 1025);
  w->turnRate = static_cast<int16_t>((Rand_get() & 0x7FF) + bias);
  w->heading = w->angle;
  w->turnTarget = w->angle;
  w->targetChoice = static_cast<uint8_t>(Rand_get());
  t->step = homingStep;
  homingStep(t);
}

// ---- the blasts ----

// Which of the three attacks the direction takes: toward ±x, up, or down.
int blastAim(uint8_t direction) {
  // 0x00 and 0x80 give 0, 0x40 gives 1 and 0xC0 gives 2.
  if (!(direction & 0x7F)) return 0;
  return (direction & 0x80) ? 2 : 1;
}

void blastAttack(TASK* t) {
  const BLAST_WORK* w = blast(t);
  // The low bit picks the row, so sub-kinds 2 and 3 strike exactly like 0 and 1 and differ only in
  // palette and animation.
  Hit_attack(t, &Blast_Attack[w->subKind & 1][blastAim(w->direction)]);
}

void blastStep(TASK* t) {
  BLAST_WORK* w = blast(t);
  TASK_POS& p = *t->posLink;
  // An eighth of the speed goes each frame, 8 pixels to 7. The division rounds toward zero, so
  // both signs slow alike.
  p.vx = Sub32(p.vx, p.vx / 8);
  p.vy = Sub32(p.vy, p.vy / 8);
  Pos_move(t);
  // The attack follows the value the script left last frame. The shared entry is loaded before the
  // script and saved after it, so other tasks' scripts cannot disturb this blast's switch.
  if (w->var15) blastAttack(t);
  int32_t* v = Game_Work.animeVars;
  v[15] = w->var15;
  const uint8_t end = Anime_exec(t);
  w->var15 = static_cast<uint8_t>(v[15]);
  if (end) {
    Shot_slot_give_back(t);
    Task_exit(t);
  }
}

void blastStart(TASK* t, uint8_t subKind) {
  BLAST_WORK* w = blast(t);
  w->subKind = subKind;
  w->var15 = 0;
  static constexpr uint32_t kAnimations[4] = {2, 6, 10, 14};
  Pal_set(t, subKind >= 2 ? 2156 : 923, 0);
  Obj_set(t, 11);
  Player_sound(104);
  setPriority(t, 0x1110);
  Anime_set(t, kAnimations[subKind], 256);
  const int aim = blastAim(w->direction);
  t->animeLink->rotation = aim ? 64 : 0;
  if (aim == 2) t->drawFlags |= 0x02;
  // The position is brought up to date before the opening attack, which strikes whatever var15
  // says. Unlike the rockets, a blast does not run its step at once.
  Pos_update(t);
  blastAttack(t);
  t->step = blastStep;
}

// ---- the muzzle flash ----

void fireStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = Sub32(p.vx, p.vx / 32);
  p.vy = Sub32(p.vy, p.vy / 8);
  Pos_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

// ---- the smoke trail ----

SMOKE_TRAIL_WORK* trail(TASK* t) { return Task_work<SMOKE_TRAIL_WORK>(t); }

uint8_t speedByte(const TASK_POS& p) {
  // 64 bits keep the doubling and the absolute value of the lowest speed from overflowing. Twice
  // the larger part plus the smaller stands in for the true length: 8 and 3 pixels give 19, plus
  // 16 makes 35.
  const int64_t ax = std::abs(int64_t{p.vx}), ay = std::abs(int64_t{p.vy});
  const int64_t s = ((2 * std::max(ax, ay) + std::min(ax, ay)) >> 16) + 16;
  return static_cast<uint8_t>(std::min<int64_t>(s, 255));
}

}  // namespace

const ATTACK_DEF Rocket_Contact[2][2] = {
    {{{0, -4, 24, 8}, 9, 9, 6, 30, nullptr}, {{-4, 0, 8, 24}, 9, 9, 6, 30, nullptr}},
    {{{0, -4, 24, 8}, 9, 9, 6, 45, nullptr}, {{-4, 0, 8, 24}, 9, 9, 6, 45, nullptr}},
};
// The warnings hurt nothing: no damage and no hit strength.
const ATTACK_DEF Rocket_Warn_H[2] = {{{0, -60, 128, 120}, 1, 0, 6, 0, nullptr},
                                     {{0, -32, 128, 64}, 1, 0, 6, 0, nullptr}};
const ATTACK_DEF Rocket_Warn_V[2] = {{{-48, 0, 96, 128}, 1, 0, 6, 0, nullptr},
                                     {{-16, 0, 32, 128}, 1, 0, 6, 0, nullptr}};
const ATTACK_DEF Homing_Contact{{-4, -4, 8, 8}, 9, 9, 6, 30, nullptr};
const ATTACK_DEF Homing_Warn{{-128, -128, 256, 256}, 1, 0, 6, 0, nullptr};
// The up and down rows hold the same box; a downward blast is set apart by the 0x02 flag
// blastStart raises.
const ATTACK_DEF Blast_Attack[2][3] = {
    {{{0, -24, 88, 48}, 10, 10, 6, 200, nullptr},
     {{-24, -8, 48, 96}, 11, 11, 6, 200, nullptr},
     {{-24, -8, 48, 96}, 10, 10, 6, 200, nullptr}},
    {{{0, -24, 120, 48}, 10, 10, 6, 300, nullptr},
     {{-24, -8, 48, 136}, 11, 11, 6, 300, nullptr},
     {{-24, -8, 48, 136}, 10, 10, 6, 300, nullptr}},
};

// Has to run before the shot's task first does, since its start function reads these bytes
// straight away.
void Pshot_set(TASK* shot, uint8_t direction, uint8_t player, uint8_t weapon) {
  uint8_t* w = shot->work;
  w[0] = direction;
  w[1] = player;
  w[2] = weapon;
}

void Pshot_set_vehicle(TASK* shot, uint8_t direction, uint8_t player, uint8_t weapon) {
  Pshot_set(shot, direction, player, static_cast<uint8_t>(weapon + 20));
}

void Pshot_rocket(TASK* t) { rocketStart(t, 0); }
void Pshot_rocket_strong(TASK* t) { rocketStart(t, 1); }
void Pshot_homing(TASK* t) { homingStart(t, true); }
void Pshot_homing_plain(TASK* t) { homingStart(t, false); }
void Pshot_blast(TASK* t) { blastStart(t, 0); }
void Pshot_blast_large(TASK* t) { blastStart(t, 1); }
void Pshot_blast_2(TASK* t) { blastStart(t, 2); }
void Pshot_blast_3(TASK* t) { blastStart(t, 3); }

const uint8_t Pwpn_Fire_Table[20] = {0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};

void Pwpn_Fire_start(TASK* player, uint8_t weapon, uint8_t direction, int16_t dx, int16_t dy) {
  // The range test guards the table index; kinds made by Pshot_set_vehicle start at 20 and would
  // lie beyond it.
  if (weapon >= 20 || !Pwpn_Fire_Table[weapon]) return;
  TASK* f = Task_make(&Object_Parent, Pwpn_Fire_Task, 48, "Pwpn_Fire_Task");
  const bool left = player->drawFlags & 1;
  Obj_copy_pos(player, f, left ? static_cast<int16_t>(-dx) : dx, dy);
  f->drawFlags = static_cast<uint8_t>((f->drawFlags & ~3) | (player->drawFlags & 3));
  FIRE_WORK* w = Task_work<FIRE_WORK>(f);
  w->weapon = weapon;
  // Mirrors left and right only: 0 becomes 0x80, while 0x40 and 0xC0 come out unchanged.
  w->direction = left ? static_cast<uint8_t>(-direction - 128) : direction;
}

void Pwpn_Fire_Task(TASK* t) {
  const FIRE_WORK* w = Task_work<FIRE_WORK>(t);
  Obj_set(t, 24);
  setPriority(t, kPriority);
  Pal_set(t, 892, 0);
  if (w->direction & 0x40) {
    Anime_set(t, 190, 256);
    if (w->direction & 0x80) t->drawFlags |= 0x02;
  } else {
    Anime_set(t, 189, 256);
  }
  t->step = fireStep;
  fireStep(t);
}

TASK* P_rocket_smoke_make(TASK* rocket, int16_t distance, uint16_t weapon) {
  TASK* s = Task_make_child(rocket, P_ROCKET_SMOKE_TASK, 16, "P_ROCKET_SMOKE_TASK");
  // DummyTask goes back with its work area untouched.
  if (s == &DummyTask) return s;
  SMOKE_TRAIL_WORK* w = trail(s);
  w->distance = distance;
  w->weapon = weapon;
  return s;
}

namespace {

void smokeStep(TASK* t) {
  SMOKE_TRAIL_WORK* w = trail(t);
  TASK* parent = t->parent;
  const bool lives = Task_alive(parent) && !(parent->drawFlags2 & kKilled);
  TASK_POS& p = *t->posLink;
  const uint8_t back = static_cast<uint8_t>((parent ? parent->message[1] : 0) - 128);
  if (lives) {
    const TASK_POS& pp = *parent->posLink;
    int32_t dx, dy;
    Polar_vel_px(w->distance, back, &dx, &dy);
    Pos_init_fixed(&p, Pos_from(pp.parent), Add32(pp.x, dx), Add32(pp.y, dy));
    w->speed = speedByte(pp);
    // Odd ticks lay a segment. A slot of the ring is reused after 16 frames, when its segment has
    // 1 of 17 frames left, so the ring stays full while the rocket flies.
    if (++w->tick & 1) {
      w->segments[w->next] = SMOKE_SEGMENT{back, w->speed, 0, 17, 0, 0, 0};
      w->next = static_cast<uint8_t>((w->next + 1) % kSmokeSegments);
    }
  }
  Pos_update(t);
  // Newest first, each placed from the point of the one before it.
  const int32_t headX = p.absX, headY = p.absY;
  int32_t x = headX, y = headY;
  bool any = false;
  for (int k = 1; k <= kSmokeSegments; ++k) {
    // next is the slot to fill, so the one before it is the newest; adding kSmokeSegments keeps
    // the index from going negative.
    SMOKE_SEGMENT& s = w->segments[(w->next + kSmokeSegments - k) % kSmokeSegments];
    if (s.life == 0) continue;
    --s.life;
    any = true;
    // Older segments bend toward the direction now behind the rocket through a gradually changing
    // rate, so the trail swings after a turn with some lag.
    const int8_t off = static_cast<int8_t>(back - s.heading);
    s.turnRate = static_cast<int8_t>(s.turnRate + ((off / 2 - s.turnRate) / 2));
    s.heading = static_cast<uint8_t>(s.heading + s.turnRate);
    s.growth = static_cast<uint8_t>(std::min(255, s.growth + w->speed));
    // The cap of 4096 is 16 pixels. At speed 35 growth runs 35, 70 and length 140, 420, so the
    // first whole pixel comes in the second frame.
    s.length = static_cast<uint16_t>(std::min(4096, s.length + 4 * s.growth));
    int32_t dx, dy;
    Polar_vel_px(static_cast<int16_t>(s.length >> 8), s.heading, &dx, &dy);
    x = Add32(x, dx);
    y = Add32(y, dy);
    Game_Work.animeVars[1] = s.life;
    // One task shows all its segments by moving its own position to each and running a copy of the
    // animation state, which leaves the original unadvanced. The head position is put back after
    // the loop.
    p.absX = x;
    p.absY = y;
    TASK_ANIME look = t->anime;
    Anime_run(t, &look);
  }
  p.absX = headX;
  p.absY = headY;
  // Once the rocket is gone, the task stays until its last segment has run out.
  if (!lives && !any) Task_exit(t);
}

}  // namespace

void P_ROCKET_SMOKE_TASK(TASK* t) {
  Obj_set(t, 24);
  Pal_set(t, 892, 0);
  setPriority(t, 0x1001);
  Anime_set(t, 174, 256);
  t->step = smokeStep;
  smokeStep(t);
}

}  // namespace player
