// The players' and their vehicle guns' bullets: their kinds, flight, glances, splashes and hits.
#include "game/player/player_bullet.h"

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/score.h"
#include "game/core/scroll.h"
#include "game/core/sprite.h"
#include "game/player/player_rocket.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/hit_damage.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace player {

namespace {

// The boxes stretch back along the path, so a fast bullet cannot pass a
// target between two frames.
constexpr HIT_BOX kBoxes[16] = {
    {-16, -2, 20, 4},  {-16, -8, 18, 11}, {-13, -13, 14, 17}, {-8, -16, 7, 20}, {-3, -16, 4, 20}, {-4, -16, 11, 18},
    {-5, -13, 17, 14}, {-5, -8, 20, 7},   {-4, -3, 20, 4},    {-3, -4, 18, 11}, {-2, -5, 14, 17}, {0, -5, 7, 20},
    {-2, -4, 4, 20},   {-8, -3, 11, 18},  {-13, -2, 17, 14},  {-16, 0, 20, 7},
};

// The entries of a table differ only in their box, whose index is the bullet's dir16.
constexpr ATTACK_DEF def(int i, uint16_t damage) { return ATTACK_DEF{kBoxes[i], 6, 6, 6, damage, nullptr}; }

// Speeds are 16.16, so this is 16 pixels per frame.
constexpr int32_t kFlightSpeed = 16 << 16;
constexpr int32_t kFastDropSpeed = 28 << 16;
constexpr uint16_t kPriority = 0xE000;
constexpr uint16_t kHitPriority = 0xE0ED;
constexpr uint8_t kPassThrough = 45;  // the pass-through vehicle gun's bullets
constexpr uint8_t kTouched = 0x20;
constexpr uint8_t kWall = 0x01;
constexpr uint8_t kCeiling = 0x02;

BULLET_WORK* work(TASK* t) { return Task_work<BULLET_WORK>(t); }

void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

// A random offset of -7 to +8 pixels, 16.16.
int32_t jitter() { return Px((Rand_get() & 15) - 7); }

bool playerOwned(const TASK* t) { return (t->attackFlags & 3) != 0; }

// The screen point of the task's absolute position, whole pixels.
void screenPoint(const TASK* t, int32_t* sx, int32_t* sy) {
  *sx = Int16of(t->posLink->absX) - Camera_ix();
  *sy = Int16of(t->posLink->absY) - Camera_iy();
}

// ---- the common set-up and start ----

struct Kind {
  uint16_t bank;
  uint16_t palette;
  int16_t sound;  // when player-owned
  uint32_t animation;
  uint8_t hitStyle;
};

// A new bullet arrives with its weapon in dir32 and its player in dir16. Both must be read here,
// before commonStart calls Bullet_dir_set and overwrites them with directions.
void commonSetup(TASK* t) {
  BULLET_WORK* w = work(t);
  w->weaponCopy = w->dir32;
  w->table = Bullet_Table_A;
  w->character = Player_work(Player_task_get(w->dir16 == 0 ? 0 : 1))->character;
}

// Sets the default flight speed as well, so a kind with its own speed must set it after this call.
void kindSetup(TASK* t, const Kind& k) {
  BULLET_WORK* w = work(t);
  Obj_set(t, k.bank);
  Pal_set(t, k.palette, 0);
  if (playerOwned(t)) Player_sound(k.sound);
  Anime_set(t, k.animation, 256);
  w->hitStyle = k.hitStyle;
  w->speed = kFlightSpeed;
}

void flightStep(TASK* t);

// The slot its shot holds comes back when it stops being a bullet, or the
// weapon would never fire again.
[[noreturn]] void bulletEnd(TASK* t) {
  Shot_slot_give_back(t);
  Task_exit(t);
}

// Must come last in a kind's start: it turns speed and direction into a velocity and runs the
// first flight step at once, so later changes to speed would have no effect.
void commonStart(TASK* t) {
  BULLET_WORK* w = work(t);
  w->glances = 3;
  setPriority(t, kPriority);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags | 0x08) & ~0x01);
  Polar_vel(w->speed, w->direction, &t->posLink->vx, &t->posLink->vy);
  Bullet_dir_set(w);
  t->step = flightStep;
  flightStep(t);
}

// The kind is told by the table's address. The drop definitions are single entries, not rows of
// sixteen, so they must not be indexed by direction.
bool falling(const BULLET_WORK* w) { return w->table == &Bullet_Drop_Def || w->table == &Bullet_Drop_Fast_Def; }

// A hit effect at the bullet, its style and weapon copied.
void hitMake(TASK* bullet) {
  TASK* h = Task_make(&Object_Parent, BUL_HIT_TASK, 48, "BUL_HIT_TASK");
  BUL_HIT_WORK* hw = Task_work<BUL_HIT_WORK>(h);
  hw->hitStyle = work(bullet)->hitStyle;
  hw->weaponCopy = work(bullet)->weaponCopy;
  Obj_copy_pos(bullet, h, 0, 0);
}

// Returns only for pass-through bullets, which leave the effect and fly on; others end here and
// give back their slot.
void endWithHit(TASK* t) {
  hitMake(t);
  if (work(t)->weaponCopy != kPassThrough) bulletEnd(t);
}

void afterMove(TASK* t);

// After a glance the bullet tests with a box that deals no damage until it touches nothing, and
// only then becomes a live bullet again. Otherwise the body it just left could turn it at once.
void glanceStep(TASK* t) {
  Obj_move(t);
  if (!Hit_attack(t, &Bullet_Glance_Def)) t->step = flightStep;
  afterMove(t);
}

// Turns the bullet back with some scatter. The constant 24704 is 96.5 in 256ths and the random
// part adds just under 64, so a bullet heading 0 leaves at 96 to 160, around the reverse of 128.
void glance(TASK* t) {
  BULLET_WORK* w = work(t);
  Player_sound(108);
  // Starting from 3, three glances are allowed and the fourth ends the bullet as a hit.
  if (--w->glances < 0) return endWithHit(t);
  // Back within 32 steps of the reverse direction.
  w->direction = static_cast<uint8_t>(((w->direction << 8) + (Rand_get() & 0x3FFF) + 24704) >> 8);
  // Velocity and sprite directions both derive from the direction, so both are worked out again.
  Polar_vel(w->speed, w->direction, &t->posLink->vx, &t->posLink->vy);
  Bullet_dir_set(w);
  hitMake(t);
  t->step = glanceStep;
  afterMove(t);
}

// Acts on the result of Hit_attack: 1 glances off, the others end the bullet with a hit effect and
// differ only in sound.
void strike(TASK* t, uint16_t result) {
  switch (result) {
    case 1: return glance(t);
    case 3:
    case 6:
      // Sound 109 is left out when the victim is already marked killed; with no victim known it is
      // played.
      if (!Hit_victim_top_key || !(Hit_victim_top_key->drawFlags2 & kKilled)) Player_sound(109);
      return endWithHit(t);
    case 5: return endWithHit(t);
    default: Player_sound(107); return endWithHit(t);
  }
}

void flightStep(TASK* t) {
  BULLET_WORK* w = work(t);
  const bool drops = falling(w);
  if (drops) {
    TASK_POS& p = *t->posLink;
    // A dropping bullet eases towards 12 pixels per frame downwards while its sideways speed dies
    // away, so its path bends to the vertical.
    p.vy = Ease_floor(p.vy, Px(-12), 4);
    p.vx = Decay_floor(p.vx, 4);
  }
  Obj_move(t);
  // dir16 passes through the script's variables in afterMove, so it is masked again to stay within
  // the sixteen entries.
  const uint16_t result = Hit_attack(t, drops ? w->table : &w->table[w->dir16 & 15]);
  if (result) return strike(t, result);
  afterMove(t);
}

// The bullet task itself becomes the spark instead of making a new one. It will end through
// Bul_hit_step, which knows nothing of shot slots, so the slot is given back here.
void terrainSpark(TASK* t) {
  BULLET_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Shot_slot_give_back(t);
  Obj_set(t, 24);
  if (w->direction >= 64 && w->direction < 192) t->drawFlags |= 0x01;
  setPriority(t, kHitPriority);
  // The spark is scattered along the surface: up and down on a wall, sideways on a ceiling or the
  // ground. The wall is tested first, so a corner counts as a wall. Ground at an angle other than
  // 64 is scattered in y as well.
  if (t->drawFlags2 & kWall) {
    p.y = Add32(p.y, jitter());
    Anime_set(t, 72, 256);
  } else if (t->drawFlags2 & kCeiling) {
    p.x = Add32(p.x, jitter());
    t->drawFlags |= 0x02;
    Anime_set(t, 71, 256);
  } else {
    p.x = Add32(p.x, jitter());
    if (t->groundAngle != 64) p.y = Add32(p.y, jitter());
    Anime_set(t, 71, 256);
  }
  Pal_release(t);
  Pal_set(t, 514, 0);
  t->step = Bul_hit_step;
  Bul_hit_step(t);
}

// The common end of the flight and glance steps: water, terrain, script, screen edge, then ageing.
// Terrain comes before the script, so a bullet that touched something is not drawn again as a
// bullet.
void afterMove(TASK* t) {
  BULLET_WORK* w = work(t);
  // Once set, inWater stays set and the water is not tested again, so a bullet makes at most one
  // splash.
  if (w->inWater == 0 && Water_blast_0(t)) w->inWater = 255;
  if (t->drawFlags & kTouched) {
    if (t->drawFlags & kGrounded) Blast_mark(t);
    if (w->inWater) bulletEnd(t);  // under water: no spark
    return terrainSpark(t);
  }
  int32_t* v = Game_Work.animeVars;
  // The script picks its frame from these shared variables and may change them, so they are copied
  // back right after it runs.
  v[0] = w->dir16, v[1] = w->dir32, v[2] = w->dir64, v[3] = w->age, v[4] = w->phase;
  Anime_exec(t);
  w->dir16 = static_cast<uint8_t>(v[0]), w->dir32 = static_cast<uint8_t>(v[1]);
  w->dir64 = static_cast<uint8_t>(v[2]), w->age = static_cast<uint8_t>(v[3]), w->phase = static_cast<uint8_t>(v[4]);
  // The bullet's test is strict: on the edge it has left.
  int32_t sx, sy;
  screenPoint(t, &sx, &sy);
  if (!(sx > View.visibleLeft && sx < View.visibleRight && sy > View.visibleBottom && sy < View.visibleTop))
    bulletEnd(t);
  // Steps of 3 pass through all sixteen phases before repeating; 14 is followed by 1.
  w->phase = static_cast<uint8_t>((w->phase + 3) & 15);
  // The starting ageStep delays the first rise; after that the age goes up by one each frame until
  // it stays at 5.
  if (--w->ageStep <= 0) {
    if (w->age < 5) ++w->age;
    w->ageStep = 1;
  }
}

// ---- the burst ----

constexpr uint16_t kBurstFactors[] = {256, kDamageKillAll, 0, kFactorEnd};
// The box equals that of Bullet_Burst_Def, so the burst can be struck wherever it strikes.
const HIT_DEF kBurstBody{6, 1, kBurstFactors, 0, 0, {-16, -24, 24, 48}, nullptr};

void burstStep(TASK* t) {
  BULLET_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 2);
  Pos_move(t);
  if (Anime_exec(t)) {
    Anime_set(t, 44, 256);
    t->drawFlags2 |= 0x08;
  }
  // Grows by a quarter each frame and is held at 255: from 64 it goes 80, 100, 125, 156, 195, then
  // 255. The int keeps the sum from wrapping in the byte.
  if (t->zoomByteY < 240) {
    const int z = t->zoomByteY + (t->zoomByteY >> 2);
    t->zoomByteY = static_cast<uint8_t>(z > 240 ? 255 : z);
  } else if (t->zoomByteY > 240) {
    t->zoomByteY = 255;
  }
  // For four frames after a hit the burst neither strikes nor registers to be struck.
  if (w->hitCooldown) {
    --w->hitCooldown;
  } else {
    Hit_regist(t);
    if (t->hitStrength) {  // struck: the parry pays once per strike
      t->hitPoints = 0;
      // Bit 1 of the attack flags means the second player, who then gets the gauge.
      Player_gauge_add((t->attackFlags & 2) ? 1 : 0, 100);
      Score_award(256, t->attackFlags, 0, t);
      t->hitStrength = 0;
      Player_sound(62);
    }
    if (const uint16_t r = Hit_attack(t, &Bullet_Burst_Def)) {
      w->hitCooldown = 4;
      switch (r) {
        case 1:
        case 2:
        case 8: Player_sound(96); break;
        case 3: Player_sound(109); break;
        case 4:
        case 6: Player_sound(94); break;
        case 7: Player_sound(95); break;
        default: break;
      }
    }
  }
  // Life starts at 12 and Pshot_burst runs the first step itself, so the twelfth step is the last.
  if (--w->life == 0) Task_exit(t);
}

}  // namespace

// Tables A, B and C share their boxes and deal 10, 15 and 20 damage.
const ATTACK_DEF Bullet_Table_A[16] = {def(0, 10),  def(1, 10),  def(2, 10),  def(3, 10), def(4, 10),  def(5, 10),
                                       def(6, 10),  def(7, 10),  def(8, 10),  def(9, 10), def(10, 10), def(11, 10),
                                       def(12, 10), def(13, 10), def(14, 10), def(15, 10)};
const ATTACK_DEF Bullet_Table_B[16] = {def(0, 15),  def(1, 15),  def(2, 15),  def(3, 15), def(4, 15),  def(5, 15),
                                       def(6, 15),  def(7, 15),  def(8, 15),  def(9, 15), def(10, 15), def(11, 15),
                                       def(12, 15), def(13, 15), def(14, 15), def(15, 15)};
const ATTACK_DEF Bullet_Table_C[16] = {def(0, 20),  def(1, 20),  def(2, 20),  def(3, 20), def(4, 20),  def(5, 20),
                                       def(6, 20),  def(7, 20),  def(8, 20),  def(9, 20), def(10, 20), def(11, 20),
                                       def(12, 20), def(13, 20), def(14, 20), def(15, 20)};
// A dropping bullet changes direction as it falls, so its box is centred and the same for every
// direction.
const ATTACK_DEF Bullet_Drop_Def{{-8, -8, 16, 16}, 6, 6, 6, 10, nullptr};
const ATTACK_DEF Bullet_Drop_Fast_Def{{-8, -8, 16, 16}, 6, 6, 6, 4, nullptr};
const ATTACK_DEF Bullet_Glance_Def{{-12, -12, 24, 24}, 6, 0, 6, 0, nullptr};
const ATTACK_DEF Bullet_Burst_Def{{-16, -24, 24, 48}, 27, 27, 6, 100, nullptr};

void Bullet_dir_set(BULLET_WORK* w) {
  // All three round up by bit 5 of the direction, whatever their step.
  const unsigned d = w->direction;
  // Direction 40 has bit 5 set and gives 3, 5 and 10; 24 has not and gives 1, 3 and 6. The masks
  // wrap the top end, so 250 gives 0 in sixteenths.
  const bool up = (d & 0x20) != 0;
  w->dir16 = static_cast<uint8_t>(((up ? d + 15 : d) / 16) & 15);
  w->dir32 = static_cast<uint8_t>(((up ? d + 7 : d) / 8) & 31);
  w->dir64 = static_cast<uint8_t>(((up ? d + 3 : d) / 4) & 63);
}

void Pshot_default(TASK* t) {
  commonSetup(t);
  kindSetup(t, {7, 514, 105, 3, 0});
  // Character 0 deals double damage here, 20 against 10. The table is chosen after commonSetup,
  // which fills in the character and a default table.
  work(t)->table = work(t)->character == 0 ? Bullet_Table_C : Bullet_Table_A;
  commonStart(t);
}

void Pshot_rapid(TASK* t) {
  commonSetup(t);
  kindSetup(t, {8, 514, 102, 6, 0});
  // Here character 0 gets the stronger table only in play mode 1.
  work(t)->table = work(t)->character == 0 && hook::Play_mode() == 1 ? Bullet_Table_C : Bullet_Table_A;
  commonStart(t);
}

void Pshot_rapid_strong(TASK* t) {
  commonSetup(t);
  kindSetup(t, {8, 514, 102, 10, 0});
  work(t)->table = work(t)->character == 0 && hook::Play_mode() == 1 ? Bullet_Table_C : Bullet_Table_B;
  commonStart(t);
}

namespace {
// Prepares without starting, so callers can still change the table, speed or phase before
// commonStart. Character 1 deals 15 instead of 10.
void vehicleShot(TASK* t, const Kind& k) {
  commonSetup(t);
  kindSetup(t, k);
  work(t)->table = work(t)->character == 1 ? Bullet_Table_B : Bullet_Table_A;
}
}  // namespace

void Vshot_tracer(TASK* t) {
  vehicleShot(t, {8, 2180, 116, 16, 1});
  // A random phase keeps tracers fired together from looking alike. afterMove brings it into 0 to
  // 15.
  work(t)->phase = static_cast<uint8_t>(Rand_get());
  work(t)->ageStep = 1;
  commonStart(t);
}

void Vshot_small(TASK* t) {
  vehicleShot(t, {7, 982, 116, 6, 0});
  commonStart(t);
}

void Vshot_plain(TASK* t) {
  vehicleShot(t, {8, 982, 116, 7, 0});
  commonStart(t);
}

void Vshot_drop(TASK* t) {
  vehicleShot(t, {7, 982, 116, 6, 0});
  // Replaces the table picked by character, so drops deal the same damage for everyone, and makes
  // falling recognise the bullet.
  work(t)->table = &Bullet_Drop_Def;
  commonStart(t);
}

void Vshot_drop_fast(TASK* t) {
  vehicleShot(t, {7, 982, 116, 6, 0});
  work(t)->table = &Bullet_Drop_Fast_Def;
  work(t)->speed = kFastDropSpeed;
  commonStart(t);
}

// Does not go through commonStart, since the burst flies only left or right, has its own step and
// lives for a fixed time.
void Pshot_burst(TASK* t) {
  BULLET_WORK* w = work(t);
  commonSetup(t);
  Obj_set(t, 1);
  Pal_set(t, 4140, 0);
  w->life = 12;
  setPriority(t, kPriority);
  t->posLink->vx = kFlightSpeed;
  if (w->direction >= 128) {
    t->posLink->vx = -kFlightSpeed;
    t->drawFlags |= 0x01;
  }
  t->posLink->vy = 0;
  t->zoomByteY = 64;
  const uint16_t r = Rand_get();
  // Splits the 16-bit random range into three nearly equal parts, one for each sound.
  Player_sound(r < 0x5556 ? 327 : r <= 0xAAAA ? 328 : 329);
  t->hitDef = &kBurstBody;  // enemy attacks strike it: a parry
  Anime_set(t, 43, 256);
  t->step = burstStep;
  burstStep(t);
}

void Bul_hit_step(TASK* t) {
  Pos_update(t);
  // The hit effect's test is inclusive: on the edge it is still drawn.
  int32_t sx, sy;
  // Both the hit effect task and a bullet turned spark come through here. One that is off screen
  // ends before its script draws.
  screenPoint(t, &sx, &sy);
  if (sx < View.visibleLeft || sx > View.visibleRight || sy < View.visibleBottom || sy > View.visibleTop) Task_exit(t);
  Shadow_off();
  if (Anime_exec(t)) Task_exit(t);
}

void BUL_HIT_TASK(TASK* t) {
  const BUL_HIT_WORK* w = Task_work<BUL_HIT_WORK>(t);
  Pal_set(t, 514, 0);
  setPriority(t, kHitPriority);
  Disp_off(t);
  Obj_set(t, 24);
  // Style 1 is the tracers' own effect; other kinds in this table of styles pass 0. hitMake fills
  // the style in, so the task depends on being made there.
  Anime_set(t, w->hitStyle == 1 ? 7 : 142, 256);
  t->posLink->x = Add32(t->posLink->x, jitter());
  t->posLink->y = Add32(t->posLink->y, jitter());
  t->step = Bul_hit_step;
  Bul_hit_step(t);
}

// Indexed by vehicle gun kind, so the order must be kept and a new kind needs its entry at its own
// number.
const TaskFn VAL_BULLET_TASK_TBL[kVehicleGunKinds] = {
    Vshot_plain,     Vshot_small,     Vshot_plain,  Vshot_plain,        Vshot_plain, Vshot_plain,  // 0-5
    Vshot_plain,     Vshot_tracer,    Vshot_tracer, Vshot_drop,         Vshot_plain, Vshot_plain,  // 6-11
    Vshot_plain,     Vshot_plain,     Vshot_plain,  Vshot_plain,        Vshot_plain, Vshot_plain,  // 12-17
    Vshot_plain,     Vshot_plain,     Vshot_tracer, Pshot_homing_plain,                            // 18-21
    Vshot_plain,     Vshot_plain,     Vshot_tracer, Vshot_plain,        Vshot_plain,               // 22-26
    Vshot_drop_fast, Vshot_drop_fast,                                                              // 27, 28
};

}  // namespace player
