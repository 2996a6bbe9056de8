// The allied shield soldier: his shield, guard, bash, rifle volleys, bullets, sparks, flashes and deaths.
#include "game/later_enemy/ouen_shi.h"

#include <cstdio>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/later_enemy/ouen_common.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_work.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace later_enemy {

using namespace enemy;

namespace {

// The soldier, his shield, the hand, the bullet and the flashes run as separate tasks. A state is
// an entry function that prepares it and a step function that then runs once a frame. After the
// jump in he settles in guardStep; an enemy in reach leads from there through the bash states, a
// clear shot through the volley states, and both lead back to guard. Soldier and shield share
// state: the shield follows his animation variable 0 and writes hit and broken flags and the death
// type into his work, which damageResolution turns into a flinch or a death. Bullets come from the
// rifle's animation call, not from a state.
constexpr uint8_t kMirrored = 0x01, kFlipY = 0x02, kDig = 0x08, kRenderer = 0x40;
constexpr uint8_t kBlocked = 0x01, kCeiling = 0x02, kKilled = 0x80;
constexpr uint16_t kBank = 77;
constexpr uint16_t kPalette = 568, kItemPalette = 967;
constexpr uint16_t kPriority = 0x882F;
// These gravities are negative and get added to vy. The jump's rise turns into a fall on the 23rd
// frame: 559,240 - 23 x 24,855 = -12,425.
constexpr int32_t kJumpRise = 0x88888, kJumpGravity = -0x6117, kFallGravity = -0x8000;
// Positive, unlike the two above, because standingPhysics subtracts it.
constexpr int32_t kStandGravity = 0x5000;
constexpr uint8_t kAirborneAfter = 6;
constexpr int16_t kSeRifle = 132;  // "SE_B4_RIFLE"

// The body by pose, the players' side.
const HIT_DEF kBodyA{6, 1, nullptr, 0, 0, {0, 4, 12, 32}, nullptr};
const HIT_DEF kBodyB{6, 1, nullptr, 0, 0, {-8, 0, 24, 32}, nullptr};
const HIT_DEF kBodyC{6, 1, nullptr, 0, 0, {-8, 4, 24, 28}, nullptr};
// Indexed with pose & 7, so it must keep eight entries. Pose 4 (the volley) and pose 6 (the swing)
// share box C; pose 3 alone uses box B.
const HIT_DEF* const kBody[8] = {&kBodyA, &kBodyA, &kBodyA, &kBodyB, &kBodyC, &kBodyA, &kBodyC, &kBodyA};
// The shield by its pose (variable 0's low four bits): none for some.
const HIT_DEF kShieldA{8, 1, nullptr, 0, 0, {-24, 0, 24, 40}, nullptr};
const HIT_DEF kShieldB{8, 1, nullptr, 0, 0, {-24, 0, 28, 40}, nullptr};
const HIT_DEF kShieldC{8, 1, nullptr, 0, 0, {-12, 32, 32, 20}, nullptr};
const HIT_DEF* const kShield[16] = {&kShieldA, &kShieldB, &kShieldA, &kShieldA, &kShieldA, &kShieldA,
                                    &kShieldA, &kShieldC, nullptr,   &kShieldC, nullptr,   &kShieldC,
                                    nullptr,   nullptr,   nullptr,   nullptr};
// Shares its index with kShield, the low four bits of variable 0, so the two tables must be
// changed together.
constexpr uint8_t kShieldAnim[16] = {47, 48, 9, 12, 34, 36, 38, 15, 0, 49, 50, 23, 0, 51, 0, 0};
constexpr int16_t kOutBox[4] = {-24, -64, 48, 128};
constexpr int16_t kSmallBox[4] = {-8, -8, 16, 16};

// Works like a bash but with damage 0, so it only reports what it touches. Unmirrored he faces -x:
// this box covers x -37 to -5 in front of him, the next one 20 to 40 behind.
const ATTACK_DEF kFrontSensor{{-37, 8, 32, 32}, 2, 0, 6, 0, nullptr};
const ATTACK_DEF kRearSensor{{20, 8, 20, 32}, 2, 0, 6, 0, nullptr};
// The bashes and the bullet carry damage 1: with none they would hurt
// nothing.
const ATTACK_DEF kBash1{{-32, 32, 32, 8}, 2, 28, 6, 1, nullptr};
const ATTACK_DEF kBash2{{-54, 8, 30, 24}, 2, 28, 6, 1, nullptr};
const ATTACK_DEF kBullet{{-4, -4, 8, 8}, 6, 28, 6, 1, nullptr};

// Binds animation variables 0-2 to the vars bytes in the soldier's work. That is how variable 0
// reaches the shield and variable 2 reaches bashAttack.
const AnimBinding kSoldierAnim{
    {{0, offsetof(OUENSHI_WORK, vars)}, {1, offsetof(OUENSHI_WORK, vars) + 1}, {2, offsetof(OUENSHI_WORK, vars) + 2}},
    3,
    3};
const AnimBinding kPartAnim{{{0, 0}, {1, 1}, {2, 2}}, 3, 3};

const EnemyFamily kFamily{true, nullptr};

OUENSHI_WORK* work(TASK* t) { return Task_work<OUENSHI_WORK>(t); }
OUEN_SHIELD_WORK* shieldWork(TASK* t) { return Task_work<OUEN_SHIELD_WORK>(t); }
void play(TASK* t, uint32_t n) { Anime_set(t, n, 256); }
bool flag(TASK* t, uint8_t f) { return work(t)->flags & f; }
void setFlag(TASK* t, uint8_t f, bool on) {
  OUENSHI_WORK* w = work(t);
  w->flags = static_cast<uint8_t>(on ? w->flags | f : w->flags & ~f);
}
// The shield is looked up through its handle at each use. Callers must expect null or DummyTask;
// damageResolution takes both to mean that he has no shield.
TASK* shieldOf(TASK* t) { return Task_from(work(t)->shield); }
// The body's sprites, its shield's and its hand's sort as one group.
uint8_t anim(TASK* t) { return Enemy_draw_grouped(t, 0, kSoldierAnim); }

// Moves first, then sets the speed for the next frame: vy is cleared on the ground and lowered off
// it. vx is dropped every time, so a standing state cannot drift.
void standingPhysics(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  if (Task_on_ground(t))
    p.vy = 0;
  else
    p.vy = Sub32(p.vy, kStandGravity);
  p.vx = 0;
}

// Counts frames in a row off the ground. The first five still return false and the sixth returns
// true, so a short gap under his feet does not start a fall. One frame on the ground restarts the
// count, and the count stops at 6 so the byte cannot wrap.
bool airborne(TASK* t) {
  OUENSHI_WORK* w = work(t);
  if (Task_on_ground(t)) {
    w->air = 0;
    return false;
  }
  if (w->air < kAirborneAfter) ++w->air;
  return w->air >= kAirborneAfter;
}

// An enemy soldier's body (class key 6) in front, or behind (noted).
bool sensors(TASK* t) {
  // Front is asked first, so with enemies on both sides he bashes forward and kShiBehind stays as
  // it was. Once set, the flag lasts until OuenShi_turn clears it.
  if (Enemy_attack(t, &kFrontSensor) == 6) return true;
  if (Enemy_attack(t, &kRearSensor) != 6) return false;
  setFlag(t, kShiBehind, true);
  return true;
}

// He fires only when he is at least 16 px inside both side edges, a target player is found and the
// timer has run down. The timer is shared: the volley's wait and the bash's wait both hold the
// rifle back here.
bool readyToFire(TASK* t) {
  const int16_t sx = Screen_x(t);
  TASK* p = nullptr;
  return sx >= View_left() + 16 && sx <= View_right() - 16 && Player_target(t, &p) == 0 && work(t)->timer <= 0;
}

// The timer would wrap after 32,768 frames and silence the rifle as long.
void timerDown(TASK* t) {
  OUENSHI_WORK* w = work(t);
  if (w->timer > INT16_MIN) --w->timer;
}

// True when it changed something: a hit taken, or the shield's.
bool damageResolution(TASK* t) {
  OUENSHI_WORK* w = work(t);
  if (t->hitDef) t->hitDef = kBody[w->pose & 7];
  TASK* shield = shieldOf(t);
  const bool hasShield = shield && shield != &DummyTask;
  // A hit on the body itself. It kills when there is no shield or the shield has broken. Behind a
  // holding shield, strength 1 is ignored, while a stronger hit is kept as the death type and
  // reported to the caller without killing.
  if (Hit_regist(t)) {
    if (!hasShield) {
      t->drawFlags2 |= kKilled;
    } else if (flag(t, kShiShieldBroke)) {
      w->deathType = shield->hitStrength;
      t->drawFlags2 |= kKilled;
    } else {
      if (t->hitStrength == 1) return false;
      w->deathType = t->hitStrength;
    }
    return true;
  }
  // The body was not hit, so the flags left by shieldStep decide. A broken shield kills him; a
  // shield that held passes on its flash count, so that both flash together.
  if (!flag(t, kShiShieldHit)) return false;
  if (!hasShield) {
    t->drawFlags2 |= kKilled;
  } else if (flag(t, kShiShieldBroke)) {
    w->deathType = shield->hitStrength;
    t->drawFlags2 |= kKilled;
  } else {
    t->flashCount = shield->flashCount;
  }
  return true;
}

void endStep(TASK* t) {
  Ride_regist(t, nullptr);
  Task_exit(t);
}
// The side margins differ: 64 px past the left edge but 128 px past the right one.
bool offScreen(TASK* t) {
  const int16_t sx = Screen_x(t);
  return sx < View_left() - 64 || sx > View_right() + 128 || Screen_out_dir(t, kOutBox);
}

void OuenShi_ready(TASK* t);
void OuenShi_guard(TASK* t);
void OuenShi_brace(TASK* t);
void OuenShi_turn(TASK* t);
void OuenShi_bash(TASK* t);
void OuenShi_bash_swing(TASK* t);
void OuenShi_recover(TASK* t);
void OuenShi_volley(TASK* t);
void OuenShi_shot(TASK* t);
void OuenShi_lower(TASK* t);
void OuenShi_flinch(TASK* t);
void OuenShi_fall(TASK* t);
void OuenShi_death(TASK* t);

// Common end of the living states except guardStep, which has its own version with a flinch. It
// must come after a state's own transitions: death then replaces whatever was requested, and
// leaving the screen replaces even death.
void tail(TASK* t) {
  timerDown(t);
  if (damageResolution(t)) t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) Enemy_next(t, OuenShi_death);
  if (offScreen(t)) t->step = endStep;
}

// To a bash: behind first turns about.
void bashNext(TASK* t) {
  if (flag(t, kShiBehind))
    Enemy_next(t, OuenShi_turn);
  else
    Enemy_next(t, OuenShi_bash);
}

// The sensors are asked on landing, so an enemy at the landing spot is bashed at once instead of
// after the ready and guard states.
void jumpInStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, work(t)->gravity);
  Obj_move(t);
  if (Task_on_ground(t)) {
    if (sensors(t))
      bashNext(t);
    else
      Enemy_next(t, OuenShi_ready);
  }
  anim(t);
  tail(t);
}
void OuenShi_jump_in(TASK* t) { Enemy_then(t, jumpInStep); }

void fallStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, work(t)->gravity);
  Obj_move(t);
  if (Task_on_ground(t)) Enemy_next(t, OuenShi_ready);
  anim(t);
  tail(t);
}
// Entered after six frames in the air. The speed gained in standingPhysics is kept, about six
// times 0x5000 or 0x1E000 downward, and from here on the stronger fall gravity applies.
void OuenShi_fall(TASK* t) {
  OUENSHI_WORK* w = work(t);
  w->gravity = kFallGravity;
  w->pose = 1;
  play(t, 7);
  Enemy_then(t, fallStep);
}

// A standing state that plays its animation and goes on at its end.
void standing(TASK* t, TaskFn onEnd, const char* name) {
  standingPhysics(t);
  // Requested first, so that the fall, death and off-screen checks below can still replace it.
  if (anim(t)) Enemy_state_store(t, onEnd, name);
  if (airborne(t)) Enemy_next(t, OuenShi_fall);
  tail(t);
}

void readyStep(TASK* t) { standing(t, OuenShi_guard, "OuenShi_guard"); }
void OuenShi_ready(TASK* t) {
  Obj_stop(t);
  play(t, 14);
  Enemy_then(t, readyStep);
}

// The state the others return to. Sensors come before the rifle, so an enemy in reach is bashed
// even when a shot is ready. It does not use standing() because it has no follow-up at the
// animation's end, and because a hit that does not kill leads to a flinch here alone.
void guardStep(TASK* t) {
  OUENSHI_WORK* w = work(t);
  standingPhysics(t);
  anim(t);
  if (sensors(t))
    Enemy_next(t, OuenShi_brace);
  else if (readyToFire(t))
    Enemy_next(t, OuenShi_volley);
  if (airborne(t)) Enemy_next(t, OuenShi_fall);
  timerDown(t);
  // Read before the hit is resolved and hitStrength is cleared, while the type of the hit is still
  // known. It picks flinch animation 40 for an explosive hit and 43 for others.
  const bool explosive = Dmg_is_explosive(t) != 0;
  if (damageResolution(t)) {
    t->hitStrength = 0;
    w->flinch = explosive ? 40 : 43;
    Enemy_next(t, OuenShi_flinch);
  }
  if (t->drawFlags2 & kKilled) Enemy_next(t, OuenShi_death);
  if (offScreen(t)) t->step = endStep;
}
// Makes a new hand on each entry. The hands do not pile up because handStep ends its task as soon
// as the soldier's step is no longer guardStep; renaming or splitting that step must take the hand
// along.
void OuenShi_guard(TASK* t) {
  TASK* hand = Task_make(t, OuenShi_Hand_Task, 16, "OuenShi_Hand_Task");
  Obj_set_child(t, hand, 0, 0);
  hand->drawFlags = t->drawFlags;
  play(t, 18);
  Enemy_then(t, guardStep);
}

// The side was already noted by the sensors() call in guardStep, so bashNext can choose between
// turn and bash when the animation ends.
void braceStep(TASK* t) {
  standingPhysics(t);
  if (anim(t)) bashNext(t);
  if (airborne(t)) Enemy_next(t, OuenShi_fall);
  tail(t);
}
void OuenShi_brace(TASK* t) {
  play(t, 22);
  Enemy_then(t, braceStep);
}

void turnStep(TASK* t) { standing(t, OuenShi_bash, "OuenShi_bash"); }
void OuenShi_turn(TASK* t) {
  // The flag is used up here; left set, it would send the next bash through the turn again even
  // with the enemy in front.
  setFlag(t, kShiBehind, false);
  Obj_stop(t);
  work(t)->pose = 2;
  play(t, 5);
  Enemy_then(t, turnStep);
}

void bashStep(TASK* t) { standing(t, OuenShi_bash_swing, "OuenShi_bash_swing"); }
void OuenShi_bash(TASK* t) {
  OUENSHI_WORK* w = work(t);
  Obj_stop(t);
  w->pose = 5;
  // One swing for each bash. swingStep lowers this to 0 and goes on to the recovery; a start value
  // of 2 would repeat the swing once.
  w->count = 1;
  play(t, 33);
  Enemy_then(t, bashStep);
}

// Variable 2 is the hit window set by the animation: 0 strikes nothing, 1 uses the high box, other
// values use the lower box that reaches further forward. The attack is made again in each frame
// the variable stays set.
void bashAttack(TASK* t) {
  const uint8_t v = work(t)->vars[2];
  if (v == 1)
    Enemy_attack(t, &kBash1);
  else if (v != 0)
    Enemy_attack(t, &kBash2);
}
void swingStep(TASK* t) {
  OUENSHI_WORK* w = work(t);
  standingPhysics(t);
  const bool ended = anim(t);
  bashAttack(t);
  // Needs the animation's end and an expired timer in the same frame. The tail counts the timer
  // after this test, so the 10 set on entry allows an exit on the 11th step at the earliest.
  if (ended && w->timer <= 0) {
    if (--w->count > 0)
      Enemy_next(t, OuenShi_bash_swing);
    else
      Enemy_next(t, OuenShi_recover);
  }
  if (airborne(t)) Enemy_next(t, OuenShi_fall);
  tail(t);
}
void OuenShi_bash_swing(TASK* t) {
  OUENSHI_WORK* w = work(t);
  w->timer = 10;
  w->pose = 6;
  play(t, 35);
  Enemy_then(t, swingStep);
}

void recoverStep(TASK* t) {
  standingPhysics(t);
  if (anim(t)) {
    if (sensors(t))
      bashNext(t);
    else
      Enemy_next(t, OuenShi_ready);
  }
  if (airborne(t)) Enemy_next(t, OuenShi_fall);
  tail(t);
}
void OuenShi_recover(TASK* t) {
  OUENSHI_WORK* w = work(t);
  // Uses the same timer as readyToFire, so a bash also delays the next volley.
  w->timer = static_cast<int16_t>(Level_value(t, kOuenShiBashWaitLevel));
  w->pose = 7;
  play(t, 37);
  Enemy_then(t, recoverStep);
}

void volleyStep(TASK* t) { standing(t, OuenShi_shot, "OuenShi_shot"); }
void OuenShi_volley(TASK* t) {
  OUENSHI_WORK* w = work(t);
  // Held in a signed byte, so the level's value must not exceed 127. With 3, OuenShi_shot is
  // entered three times and shotStep then goes on to lower the rifle.
  w->count = static_cast<int8_t>(Level_value(t, kOuenShiShotsLevel));
  w->pose = 4;
  play(t, 26);
  Enemy_then(t, volleyStep);
}

void shotStep(TASK* t) {
  OUENSHI_WORK* w = work(t);
  standingPhysics(t);
  if (anim(t) && w->timer <= 0) {
    if (--w->count <= 0)
      Enemy_next(t, OuenShi_lower);
    else
      Enemy_next(t, OuenShi_shot);
  }
  if (airborne(t)) Enemy_next(t, OuenShi_fall);
  tail(t);
}
// Sets only the interval and the animation. The bullet and flash are made by rifleCall when the
// animation calls it.
void OuenShi_shot(TASK* t) {
  work(t)->timer = static_cast<int16_t>(Level_value(t, kOuenShiIntervalLevel));
  play(t, 85);
  Enemy_then(t, shotStep);
}

void lowerStep(TASK* t) { standing(t, OuenShi_guard, "OuenShi_guard"); }
void OuenShi_lower(TASK* t) {
  work(t)->timer = static_cast<int16_t>(Level_value(t, kOuenShiWaitLevel));
  play(t, 30);
  Enemy_then(t, lowerStep);
}

void flinchStep(TASK* t) { standing(t, OuenShi_guard, "OuenShi_guard"); }
void OuenShi_flinch(TASK* t) {
  play(t, work(t)->flinch);
  Enemy_then(t, flinchStep);
}

// The carried item goes off with him.
void itemDeathStep(TASK* t) {
  Pos_update(t);
  if (anim(t) || offScreen(t)) endStep(t);
}
// There are two endings. With gore shown and an item carried, he drops the item once, guarded by
// kShiReleased, and plays his own animation beside the item's bomb. Otherwise the common soldier
// death takes over, and the stored death type goes back into hitStrength first, because the tail
// had cleared it.
void OuenShi_death(TASK* t) {
  OUENSHI_WORK* w = work(t);
  t->flashCount = -1;
  t->drawFlags &= static_cast<uint8_t>(~kRenderer);
  if (w->deathType == 0) Task_exit(t);
  if (!Gore_hidden() && flag(t, kShiCarries)) {
    if (!flag(t, kShiReleased)) {
      setFlag(t, kShiReleased, true);
      const uint16_t words[7] = {static_cast<uint16_t>(w->item), 0, 0, 0, 0, 0, 0xFFFF};
      Enemy_drop_item(t, words, 0, 4);
    }
    Pal_release(t);
    Pal_set(t, 927, 0);
    TASK* bomb = Task_make(t, OuenShi_Item_Bomb_Task, 32, "OuenShi_Item_Bomb_Task");
    Obj_set_child(t, bomb, 0, 24);
    Obj_set(t, soldier::kSoldierBank);
    play(t, 92);
    Enemy_family_set(t, nullptr);
    return Enemy_then(t, itemDeathStep);
  }
  t->hitStrength = w->deathType;
  Enemy_family_set(t, nullptr);
  soldier::Hei_death_force(t);
  t->step(t);
}

// ---- the shield ----
void shieldFlight(TASK* t);

void shieldStep(TASK* t) {
  OUEN_SHIELD_WORK* s = shieldWork(t);
  TASK* soldier = t->parent;
  if (!Task_parent_alive(t)) {
    Ride_regist(t, nullptr);
    Task_exit_tree(t);
  }
  OUENSHI_WORK* w = work(soldier);
  // The animation is started only when the pose changes; starting it in each frame would hold it
  // at its beginning.
  if (w->vars[0] != s->vars[0]) {
    s->vars[0] = w->vars[0];
    play(t, kShieldAnim[s->vars[0] & 15]);
  }
  Pos_update(t);
  s->vars[3] = w->flags;
  t->anime.speed = soldier->anime.speed;
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kMirrored) | (soldier->drawFlags & kMirrored));
  Enemy_anime_exec(t, kPartAnim);
  // Tested before the shield's own hits, so once the soldier is dead it flies off whatever killed
  // him.
  if (soldier->drawFlags2 & kKilled) return Enemy_next(t, shieldFlight);
  if (t->hitDef) t->hitDef = kShield[s->vars[0] & 15];
  if (Hit_regist(t)) {
    w->flags |= kShiShieldHit;
    if (t->drawFlags2 & kKilled) {
      w->flags |= kShiShieldHit | kShiShieldBroke;
      w->deathType = t->hitStrength;
      Enemy_next(t, shieldFlight);
    } else {
      // Cleared only while the shield holds. When it breaks the strength is kept, because
      // damageResolution still reads it as the death type.
      t->hitStrength = 0;
    }
  } else {
    w->flags &= static_cast<uint8_t>(~kShiShieldHit);
  }
}

void shieldFlight(TASK* t) { Ouen_shield_flight(t, 45); }

// ---- the rifle's bullet, its sparks and flash ----
void sparkStep(TASK* t) {
  Pos_update(t);
  if (Enemy_anime_exec(t, kPartAnim) || !Ouen_in_view(t)) Task_exit_tree(t);
}
// Gives -7 to 8: the low four random bits, 0 to 15, less 7.
int16_t jitter() { return static_cast<int16_t>((Rand_get() & 15) - 7); }
void moveBy(TASK* t, int16_t dx, int16_t dy) {
  TASK_POS& p = *t->posLink;
  p.x = Add32(p.x, Px(dx));
  p.y = Add32(p.y, Px(dy));
  Pos_update(t);
}
void sparkLook(TASK* t, uint32_t animation) {
  Obj_set(t, 24);
  Enemy_priority(t, 0xE0ED);
  play(t, animation);
  t->step = sparkStep;
}
// Turns the bullet's own task into the spark instead of making a new one. The scatter runs along
// the surface: up and down when blocked, sideways on a ceiling, and in both directions elsewhere
// unless the ground angle is 64, where the height is left alone.
void wallSpark(TASK* t) {
  Pal_release(t);
  Pal_set(t, 514, 0);
  if (Task_work<OUENSHI_BULLET_WORK>(t)->direction >= 64) t->drawFlags |= kMirrored;
  uint32_t animation = 51;
  if (t->drawFlags2 & kBlocked) {
    moveBy(t, 0, jitter());
    animation = 52;
  } else if (t->drawFlags2 & kCeiling) {
    moveBy(t, jitter(), 0);
    t->drawFlags |= kFlipY;
  } else {
    const int16_t dx = jitter();
    moveBy(t, dx, t->groundAngle != 64 ? jitter() : 0);
  }
  sparkLook(t, animation);
  sparkStep(t);
}

void bulletStep(TASK* t) {
  OUENSHI_BULLET_WORK* b = Task_work<OUENSHI_BULLET_WORK>(t);
  Obj_move(t);
  // The attack is tested before the map, so a target standing against a wall is still hit.
  if (Enemy_attack(t, &kBullet)) return Ouen_spark(t);
  // The 255 also acts as a latch: once it is set, the water is not asked again.
  if (b->water == 0 && soldier::Water_blast_0(t)) b->water = 255;
  if (t->drawFlags & 0x20) {
    if (b->water) Task_exit(t);
    return wallSpark(t);
  }
  Enemy_anime_exec(t, kPartAnim);
  if (Screen_out(t, kSmallBox)) Task_exit_tree(t);
}

void flashStep(TASK* t) {
  Pos_update(t);
  if (Enemy_anime_exec(t, kPartAnim) || Screen_out(t, kSmallBox)) Task_exit_tree(t);
}

void handStep(TASK* t) {
  if (!Task_parent_alive(t) || t->parent->step != guardStep) Task_exit_tree(t);
  Pos_update(t);
  Enemy_anime_exec(t, kPartAnim);
}

void rifleCall(TASK* t, AnimOperands&) {
  Enemy_se(kSeRifle);
  TASK* flash = Task_make(t, OuenShi_Guneff_U_Task, 48, "OuenShi_Guneff_U_Task");
  Obj_set_child(t, flash, 0, 0);
  TASK* bullet = Task_make(t, OuenShi_Gun_U_Task, 32, "OuenShi_Gun_U_Task");
  Obj_set_child(t, bullet, -2, 51);
  bullet->drawFlags = t->drawFlags;
}

}  // namespace

void OuenShi_Up_Task(TASK* t) {
  OUENSHI_WORK* w = work(t);
  w->flags = 0;
  if (w->facing)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  w->facing = 0;
  if (w->item) w->flags |= kShiCarries;
  Obj_stop(t);
  Obj_map_check(t);
  // The absolute x, as the design has it: in the boss's arena it never
  // holds, and the maker's facing stands.
  if (Int16of(t->posLink->absX) < View_right() - 64) t->drawFlags |= kMirrored;
  Pal_set(t, flag(t, kShiCarries) ? kItemPalette : kPalette, 0);
  Obj_set(t, kBank);
  t->drawFlags |= kRenderer;
  Enemy_priority(t, kPriority);
  w->vars[1] = 0;
  t->hitPoints = 1;
  w->pose = 0;
  t->hitDef = kBody[0];
  TASK* shield = Task_make(t, OuenShi_Shield_Task, 16, "OuenShi_Shield_Task");
  Obj_set_child(t, shield, 0, 0);
  // DummyTask stands for a task that could not be made, so the handle is stored as kNoTask and he
  // counts as having no shield.
  w->shield = shield == &DummyTask ? kNoTask : Task_ref(shield);
  shieldWork(shield)->vars[3] = w->flags;
  w->timer = static_cast<int16_t>(Level_value(t, kOuenShiWaitLevel));
  soldier::Water_wade_2(t);
  Obj_stop(t);
  Obj_move(t);
  TASK_POS& p = *t->posLink;
  // Comes after the map check and the move above, so whatever height they left is replaced before
  // the rise begins.
  p.y = Px(Camera_iy() - 32);
  p.vy = kJumpRise;
  p.vx = 0;
  w->gravity = kJumpGravity;
  w->pose = 0;
  play(t, 6);
  Pos_update(t);
  Enemy_family_set(t, &kFamily);
  Enemy_next(t, OuenShi_jump_in);
}

void OuenShi_Shield_Task(TASK* t) {
  Obj_at_parent(t, 0, 0);
  Obj_set(t, kBank);
  Pal_set(t, kPalette, 0);
  Enemy_priority(t, 1);
  t->hitPoints = static_cast<int16_t>(Level_value(t, kOuenShiShieldHpLevel));
  t->hitDef = kShield[0];
  play(t, kShieldAnim[0]);
  Enemy_family_set(t, &kFamily);
  Enemy_state_note(t, "OuenShi_shield");
  Task_enter(t, shieldStep);
}

void OuenShi_Hand_Task(TASK* t) {
  t->objectId = t->parent->objectId;
  Obj_set(t, kBank);
  Pal_set(t, kPalette, 0);
  t->drawFlags |= kRenderer;
  play(t, 19);
  Obj_at_parent(t, 0, 0);
  Enemy_priority(t, 2);
  Task_enter(t, handStep);
}

void OuenShi_Gun_U_Task(TASK* t) {
  OUENSHI_BULLET_WORK* b = Task_work<OUENSHI_BULLET_WORK>(t);
  TASK_POS& p = *t->posLink;
  b->direction = 64;
  b->water = 0;
  Obj_set(t, 22);
  const int32_t speed = Level_value(t, kOuenPistolLevel);
  // The level's value is scaled by 256, so 1,024 gives 0x40000 a frame. With vx at 0 the shot goes
  // straight up.
  p.vy = 256 * speed;
  p.vx = 0;
  Enemy_priority(t, 0xE0EF);
  t->drawFlags |= kDig;
  Pal_set(t, 34, 0);
  play(t, 44);
  Task_enter(t, bulletStep);
}

void OuenShi_Guneff_U_Task(TASK* t) {
  Obj_set(t, kBank);
  play(t, 56);
  Enemy_priority(t, 0xE0ED);
  Pal_set(t, 890, 0);
  Task_enter(t, flashStep);
}

// Shares flashStep with the muzzle flash: it follows its parent and goes when its animation ends
// or it leaves the screen.
void OuenShi_Item_Bomb_Task(TASK* t) {
  Obj_set(t, 23);
  Pal_set(t, 525, 0);
  play(t, 14);
  Task_enter(t, flashStep);
}

void OuenShi_calls_register() {
  Anim_call_register(kOuenShiRifleCall, kOwnerLater, "OuenShi_rifle_shot", 0, rifleCall);
}

}  // namespace later_enemy
