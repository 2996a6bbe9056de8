// The support soldiers' weapons: shield, arm gun, grenades, bullets, flashes, spent cases, the dropped rifle and the
// test shot.
#include <cstdio>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/later_enemy/ouen_common.h"
#include "game/later_enemy/ouen_hei.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Builds what the support soldiers carry, fire and drop, and the debug list's test shot, each as a
// task of its own. The soldier's animation scripts reach the calls registered at the end, which
// make the weapon tasks as his children; each task function sets look and velocity, then hands
// over to a step. Shield and arm stay tied to the soldier and read his work area every frame, and
// the shield also reports its breaking back to him. Bullets and grenades fly on their own until
// they strike something or leave the view.
constexpr uint8_t kMirrored = 0x01, kDig = 0x08, kTouched = 0x20, kRenderer = 0x40;
constexpr uint8_t kKilled = 0x80;
constexpr int16_t kSeRifle = 132;  // "SE_B4_RIFLE"
constexpr int16_t kSeHit = 134;    // "SE_TK331HIT"
constexpr int16_t kSeBlast = 91;   // "SE_B4_EXPBC"
constexpr uint16_t kShotPriority = 0xE0EF;
constexpr uint16_t kFlashPriority = 0xE0ED;

// Every attack of theirs hits the enemy sides for 1.
const ATTACK_DEF kStrike1{{-32, 32, 32, 8}, 2, 28, 6, 1, nullptr};
// The second strike reaches farther, from -54 to -24 where the first covers -32 to 0. shieldStep
// picks between them by the soldier's variable 2.
const ATTACK_DEF kStrike2{{-54, 8, 30, 24}, 2, 28, 6, 1, nullptr};
const ATTACK_DEF kPistol{{-4, -4, 8, 8}, 6, 28, 6, 1, nullptr};
// The bullet starts at -31 and the box runs from -4 to 22 about it, back towards the soldier. An
// enemy standing closer than the muzzle is therefore struck too.
const ATTACK_DEF kRifleFirst{{-4, -4, 26, 8}, 6, 28, 6, 1, nullptr};
const ATTACK_DEF kRifle{{-4, -4, 8, 8}, 6, 28, 6, 1, nullptr};
const ATTACK_DEF kMachineGun{{0, 0, 1, 1}, 6, 28, 6, 1, nullptr};
const ATTACK_DEF kGrenade{{-6, -6, 12, 12}, 9, 28, 6, 1, nullptr};
// The debug list's test shot hits the players.
const ATTACK_DEF kTestGrenade{{-6, -6, 12, 12}, 9, 28, 1, 1, nullptr};
const ATTACK_DEF kTestBullet{{0, 0, 1, 1}, 6, 28, 1, 1, nullptr};
// Four columns, each 32 pixels wide, from nearest to farthest. The index of the one that finds an
// enemy is also the row of kArcs, so the two must keep the same order.
const ATTACK_DEF kRangeProbes[4] = {{{-32, -48, 32, 144}, 6, 28, 6, 0, nullptr},
                                    {{-64, -48, 32, 144}, 6, 28, 6, 0, nullptr},
                                    {{-96, -48, 32, 144}, 6, 28, 6, 0, nullptr},
                                    {{-128, -48, 32, 144}, 6, 28, 6, 0, nullptr}};
constexpr int16_t kSmallBox[4] = {-8, -8, 16, 16};
constexpr int16_t kRifleBox[4] = {-16, -16, 32, 32};
constexpr int16_t kGrenadeBox[4] = {-16, -64, 32, 80};
constexpr int16_t kTestGrenadeBox[4] = {-64, -64, 128, 80};

// Each row flies flatter, longer and farther than the one before. Row 0 rises at 8.53 and loses
// 0.57 a frame, so it is back at its starting height after 29 frames, about 31 pixels on; the
// others get about 93, 156 and 219 pixels.
constexpr OuenArc kArcs[4] = {
    {0x88888, -0x91A2, 0x11111}, {0x57C57, -0x503F, 0x2BE2B}, {0x40000, -0x3333, 0x40000}, {0x2D82D, -0x205D, 0x4FA4F}};
struct TestArc {
  int32_t vy, gravity;
};
// Only the vertical part, since the horizontal speed comes from the task's own word. Rows 1 to 3
// are rows 0 to 2 of kArcs, after one steeper throw.
constexpr TestArc kTestArcs[4] = {{0xCCCCC, -0x10624}, {0x88888, -0x91A2}, {0x57C57, -0x503F}, {0x40000, -0x3333}};
// Every other shot goes straight and those between alternate up and down; 3 is about 4 degrees.
constexpr int8_t kSpread[8] = {0, 3, 0, -3, 0, 2, 0, -2};
// Indexed by the soldier's animation variable 0, whose script thus chooses how the shield is held.
constexpr uint8_t kShieldAnims[7] = {82, 83, 72, 75, 77, 79, 81};

// The shield's and the arm's own variables 0-3; variable 4 drops the box.
const AnimBinding kPartAnim{{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4, 4};
// The one variable lies at byte 3 of the arm's work area, the byte armStep fills.
const AnimBinding kArmAnim{{{3, 3}}, 1, -1};
const EnemyFamily kShieldFamily{true, nullptr};

bool gArcNoted = false;
bool gPoseNoted = false;

// Valid only while the soldier lives, so the steps test Task_parent_alive before calling it.
OUEN_HEI_WORK* soldierOf(TASK* t) { return Task_work<OUEN_HEI_WORK>(t->parent); }
bool right(const TASK* t) { return t->drawFlags & kMirrored; }
void look(TASK* t, uint16_t bank, uint32_t animation) {
  Obj_set(t, bank);
  Anime_set(t, animation, 256);
}
void shotLook(TASK* t, uint16_t palette, uint32_t animation) {
  Enemy_priority(t, kShotPriority);
  t->drawFlags |= kDig;
  Pal_set(t, palette, 0);
  look(t, 22, animation);
}
void drawGrouped(TASK* t, uint16_t priority, const AnimBinding& binding) {
  if (t->drawFlags & kRenderer)
    Enemy_draw_grouped(t, priority, binding);
  else
    Enemy_anime_exec(t, binding);
}

// ---- the shield ----
void shieldFly(TASK* t) {
  // The flying shield is no longer drawn grouped with the soldier.
  t->drawFlags &= static_cast<uint8_t>(~kRenderer);
  Enemy_priority(t, kFlashPriority);
  Obj_set(t, 77);
  Ouen_shield_flight(t, 84);
}

void shieldStep(TASK* t) {
  OUEN_SHIELD_WORK* s = Task_work<OUEN_SHIELD_WORK>(t);
  TASK* soldier = t->parent;
  if (!Task_parent_alive(t)) {
    t->step = Task_exit_tree;
    return;
  }
  OUEN_HEI_WORK* w = soldierOf(t);
  // Only a change of pose loads an animation; loading it each frame would hold the shield at its
  // first picture.
  if (w->vars[0] != s->vars[0]) {
    s->vars[0] = w->vars[0];
    // A pose past the seven the shield has keeps the animation it plays.
    if (s->vars[0] < 7) {
      look(t, 77, kShieldAnims[s->vars[0]]);
    } else if (!gPoseNoted) {
      gPoseNoted = true;
      logPrintf("Ouen_T65_Shield_Task: bank %u has no shield pose %u\n", unsigned{soldier->bankNumber},
                unsigned{s->vars[0]});
    }
  }
  Pos_update(t);
  // Speed and facing are copied every frame, before drawing, so that the shield keeps time with
  // the soldier and turns with him.
  t->anime.speed = soldier->anime.speed;
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kMirrored) | (soldier->drawFlags & kMirrored));
  drawGrouped(t, 30, kPartAnim);
  const OuenHeiKind& k = Ouen_hei_kind(w->kind);
  // The bash counts only during the fire animation and while the script holds variable 2 above 0:
  // 1 takes the first strike, any other value the second.
  if (soldier->anime.number == static_cast<uint32_t>(k.fire) && w->vars[2] != 0)
    Enemy_attack(t, w->vars[2] == 1 ? &kStrike1 : &kStrike2);
  // Asked before the shield's own hits: once the soldier is dead there is nobody left to pass a
  // hit to.
  if (soldier->drawFlags2 & kKilled) return Enemy_next(t, shieldFly);
  if (Hit_regist(t)) {
    // The soldier flashes along with his shield.
    soldier->flashCount = t->flashCount;
    if (t->drawFlags2 & kKilled) {
      // lastHit has to be filled before the death runs, which takes 0 as no hit and removes him
      // without a fall.
      w->lastHit = t->hitStrength;
      Ouen_hei_die(soldier);
      Enemy_next(t, shieldFly);
    }
    t->hitStrength = 0;
  }
}

// ---- bullets and grenades ----
void bulletStep(TASK* t, const ATTACK_DEF& attack) {
  Obj_move(t);
  Anime_exec(t);
  // Tested after the move, so the bullet strikes at the place where it is drawn. A hit and a touch
  // both turn it into a spark.
  if (Enemy_attack(t, &attack) || (t->drawFlags & kTouched)) return Ouen_spark(t);
  if (Screen_out(t, kSmallBox)) Task_exit_tree(t);
}
void pistolStep(TASK* t) { bulletStep(t, kPistol); }
void machineGunStep(TASK* t) { bulletStep(t, kMachineGun); }
void testBulletStep(TASK* t) { bulletStep(t, kTestBullet); }
void rifleStep(TASK* t) {
  OUEN_SHOT_WORK* b = Task_work<OUEN_SHOT_WORK>(t);
  // Chosen before the flag is set; the other way round the long first box would never be used.
  const ATTACK_DEF& attack = b->attack ? kRifle : kRifleFirst;
  b->attack = 1;
  bulletStep(t, attack);
}

void grenadeBlast(TASK* t, bool wall) {
  if (wall) {
    Enemy_priority(t, 0x1001);
    Enemy_se(kSeBlast);
  } else {
    Enemy_priority(t, 0x8820);
  }
  // The same task lives on as the blast, so it gives up the grenade's palettes before the effect
  // takes over.
  Pal_release(t);
  t->step = Enemy_effect("EFECT_TKTMBOMB");
}
void grenadeStep(TASK* t, int32_t gravity, const ATTACK_DEF& attack, const int16_t box[4]) {
  TASK_POS& p = *t->posLink;
  // Gravity is added before the move, so already the first frame rises by less than the starting
  // speed.
  p.vy = Add32(p.vy, gravity);
  Obj_move(t);
  Anime_exec(t);
  if (t->drawFlags & kTouched) return grenadeBlast(t, true);
  if (Enemy_attack(t, &attack) || Obj_erase_get()) return grenadeBlast(t, false);
  static constexpr uint8_t kCycle[4] = {0, 1, 2, 1};
  // Cycles the three palettes as 0, 1, 2, 1: frame 6 gives 6 & 3 = 2, the third one. With fewer
  // than three slots held the grenade keeps its colour, as the list would be read past what it
  // holds.
  if (t->slotsHeld >= 3) t->palSlot = t->slotList[kCycle[Frame_counter & 3]];
  if (Screen_out(t, box)) Task_exit(t);
}
void allyGrenadeStep(TASK* t) { grenadeStep(t, Task_work<OUEN_GRENADE_WORK>(t)->gravity, kGrenade, kGrenadeBox); }
void testGrenadeStep(TASK* t) {
  grenadeStep(t, Task_work<OUEN_KOROSU_WORK>(t)->gravity, kTestGrenade, kTestGrenadeBox);
}
void grenadeLook(TASK* t) {
  Pal_set(t, 861, 0);
  Pal_set(t, 868, 0);
  Pal_set(t, 869, 0);
  t->palSlot = t->slotList[0];
  Enemy_priority(t, kShotPriority);
  t->drawFlags |= kDig;
  look(t, 22, 66);
}

// ---- flashes, cases, the rifle, the arm ----
void flashStep(TASK* t) {
  // Comes before Pos_update, which places the flash by its parent.
  if (!Task_parent_alive(t)) Task_exit_tree(t);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit_tree(t);
}
void flashStart(TASK* t, uint16_t palette, uint32_t animation) {
  Pal_set(t, palette, 0);
  Enemy_priority(t, kFlashPriority);
  look(t, 24, animation);
  Task_enter(t, flashStep);
}

void caseStep(TASK* t) {
  Obj_move_gravity(t);
  Anime_exec(t);
  // Counted down from 12, the life falls below 0 on the 13th step, unless the case touches
  // something sooner.
  if ((t->drawFlags & kTouched) || --Task_work<OUEN_CASE_WORK>(t)->life < 0) Task_exit_tree(t);
}
void caseStart(TASK* t, uint16_t priority) {
  Enemy_priority(t, priority);
  Pal_set(t, 35, 0);
  look(t, 24, 85);
  // 4 to 35 in 256ths of a turn, about 6 to 49 degrees. 128 - a mirrors the angle for a soldier
  // facing +x, so the case flies off behind him either way.
  const uint8_t a = static_cast<uint8_t>((Rand_get() & 0x1F) + 4);
  Polar_vel(0x30000 + Rand_get(), right(t) ? static_cast<uint8_t>(128 - a) : a, &t->posLink->vx, &t->posLink->vy);
  Task_work<OUEN_CASE_WORK>(t)->life = 12;
  Task_enter(t, caseStep);
}

void rifleDropStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Set on the last landing and acted on one step later, so that landing is still moved and drawn.
  if (Task_work<OUEN_RIFLE_WORK>(t)->ending) Task_exit_tree(t);
  if (Task_on_ground(t)) {
    Enemy_blink(t, true);
    // Each landing returns half the speed. Falling at 2.5 pixels a frame gives 1.25 (0x14000) and
    // one more bounce; falling at 2 gives 1, which ends it.
    const int32_t half = Abs32(p.vy) / 2;
    if (half <= 0x13FFF)
      Task_work<OUEN_RIFLE_WORK>(t)->ending = 1;
    else
      p.vy = half;
  }
  p.vy = Sub32(p.vy, 0xA000);
  Obj_move(t);
  Anime_exec(t);
  if (Screen_out(t, kRifleBox)) Task_exit_tree(t);
}

void armStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit_tree(t);
  // Must precede the drawing, which reads the pose from this byte.
  t->work[3] = soldierOf(t)->var3;
  Pos_update(t);
  drawGrouped(t, 10, kArmAnim);
}

// ---- animation calls 189-192, 194, 195 ----
TASK* make(TASK* soldier, TaskFn fn, uint16_t reserve, const char* name, int16_t dx, int16_t dy) {
  TASK* t = Task_make(soldier, fn, reserve, name);
  Obj_set_child(soldier, t, dx, dy);
  return t;
}
void machineGunShot(TASK* soldier, int16_t dx, int16_t dy) {
  TASK* b = make(soldier, Ouen_T331_Tama_Task, 32, "Ouen_T331_Tama_Task", dx, dy);
  OUEN_SHOT_WORK* s = Task_work<OUEN_SHOT_WORK>(b);
  const OUEN_HEI_WORK* w = Task_work<OUEN_HEI_WORK>(soldier);
  // The bullet's function works out its angle from these two, so they have to be in place before
  // it first runs. They are copied because the soldier's count goes down while the bullet flies.
  s->burst = w->burst;
  s->shotsLeft = w->shotsLeft;
}
void rifleCall(TASK* t, AnimOperands&) {
  make(t, Ouen_T206_Efct_Task, 48, "Ouen_T206_Efct_Task", -31, 31);
  make(t, Ouen_T206_Tama_Task, 48, "Ouen_T206_Tama_Task", -31, 31);
}
void machineGunCall(TASK* t, AnimOperands&) {
  make(t, Ouen_T331_Yakkyou_Task, 48, "Ouen_T331_Yakkyou_Task", -11, 16);
  machineGunShot(t, -40, 16);
}
// No offset is given: the arm places itself on its parent when it starts.
void armCall(TASK* t, AnimOperands&) { Task_make(t, Ouen_T303_Arm_Task, 16, "Ouen_T303_Arm_Task"); }
void armGunCall(TASK* t, AnimOperands&) {
  make(t, Ouen_T303_Yakkyou_Task, 48, "Ouen_T303_Yakkyou_Task", 16, 48);
  machineGunShot(t, -32, 32);
}
void pistolCall(TASK* t, AnimOperands&) {
  // The pistol's sound is made here because its bullet starts silently; the rifle's and machine
  // gun's bullets make their own.
  Enemy_se(kSeRifle);
  make(t, Ouen_T65_Efct_Task, 48, "Ouen_T65_Efct_Task", 0, 0);
  make(t, Ouen_T65_Tama_Task, 32, "Ouen_T65_Tama_Task", -30, 28);
}
void grenadeCall(TASK* t, AnimOperands&) { make(t, Ouen_Grenade_Task, 32, "Ouen_Grenade_Task", 0, 32); }

}  // namespace

// The mask lets a longer burst start over: shot 8 takes entry 0 again.
int8_t Ouen_mg_spread(int shot) { return kSpread[shot & 7]; }
OuenArc Ouen_grenade_arc(int row) { return kArcs[row & 3]; }

void Ouen_T65_Shield_Task(TASK* t) {
  Enemy_priority(t, 30);
  t->drawFlags |= kRenderer;
  Pal_set(t, 568, 0);
  Pal_flash(t, 908);
  Obj_at_parent(t, 0, 0);
  // shieldStep loads a pose only when the variable changes, so the start must show the one for 0.
  look(t, 77, kShieldAnims[0]);
  Enemy_family_set(t, &kShieldFamily);
  Enemy_state_note(t, "Ouen_T65_shield");
  Task_enter(t, shieldStep);
}

void Ouen_T65_Tama_Task(TASK* t) {
  // The level value is in 1/256 pixel a frame; times 256 it becomes 16.16.
  const int32_t v = Level_value(t, kOuenPistolLevel) * 256;
  t->posLink->vx = right(t) ? v : -v;
  t->posLink->vy = 0;
  shotLook(t, 34, 63);
  Task_enter(t, pistolStep);
}

void Ouen_T206_Tama_Task(TASK* t) {
  shotLook(t, 34, 64);
  Enemy_se(kSeRifle);
  const int32_t v = Level_value(t, kOuenRifleLevel) * 256;
  t->posLink->vx = right(t) ? v : -v;
  t->posLink->vy = 0;
  // Marks the first frame, for which rifleStep takes the longer box.
  Task_work<OUEN_SHOT_WORK>(t)->attack = 0;
  Task_enter(t, rifleStep);
}

void Ouen_T331_Tama_Task(TASK* t) {
  const OUEN_SHOT_WORK* s = Task_work<OUEN_SHOT_WORK>(t);
  Enemy_priority(t, kShotPriority);
  t->drawFlags |= kDig;
  Pal_set(t, 34, 0);
  Pal_set(t, 514, 0);
  t->palSlot = t->slotList[0];
  Enemy_se(kSeHit);
  look(t, 22, 65);
  // In a burst of three shotsLeft is 3, 2, 1, so the shots are 0, 1, 2 and the angles 0, 3, 0.
  const int8_t angle = Ouen_mg_spread(s->burst - s->shotsLeft);
  Polar_vel(Level_value(t, kOuenMachineGunLevel) * 256, static_cast<uint8_t>(angle), &t->posLink->vx, &t->posLink->vy);
  // Only vx is turned round, so the spread goes up and down alike on both sides.
  if (!right(t)) t->posLink->vx = Neg32(t->posLink->vx);
  Task_enter(t, machineGunStep);
}

void Ouen_T65_Efct_Task(TASK* t) { flashStart(t, 890, 83); }
void Ouen_T206_Efct_Task(TASK* t) { flashStart(t, 162, 84); }
void Ouen_T331_Yakkyou_Task(TASK* t) { caseStart(t, kFlashPriority); }
void Ouen_T303_Yakkyou_Task(TASK* t) { caseStart(t, 0x1001); }

void Ouen_T206_Rifle_Task(TASK* t) {
  Enemy_priority(t, kFlashPriority);
  Pal_set(t, 159, 0);
  look(t, 91, 54);
  // Half a pixel a frame backwards from the way he faced, while 0x48000 throws it up at 4.5.
  t->posLink->vx = right(t) ? -0x8000 : 0x8000;
  t->posLink->vy = 0x48000;
  Task_work<OUEN_RIFLE_WORK>(t)->ending = 0;
  Task_enter(t, rifleDropStep);
}

void Ouen_T303_Arm_Task(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit_tree(t);
  // Taken once: armStep does not follow a later turn of the soldier.
  if (right(t->parent)) t->drawFlags |= kMirrored;
  Enemy_priority(t, 10);
  t->drawFlags |= kRenderer;
  Pal_set(t, 479, 0);
  Obj_at_parent(t, 0, 0);
  look(t, 90, 7);
  Task_enter(t, armStep);
}

void Ouen_Grenade_Task(TASK* t) {
  OUEN_GRENADE_WORK* g = Task_work<OUEN_GRENADE_WORK>(t);
  g->probes = 0;
  int row = -1;
  // The nearest column with an enemy wins and ends the search. An enemy found first in the column
  // from -96 to -64 gives row 2, 4 pixels a frame forward; with none in reach the row is drawn at
  // random.
  for (int k = 0; k < 4 && row < 0; ++k)
    if (Enemy_attack(t, &kRangeProbes[k])) row = k;
  if (row < 0) row = Rand_range(4);
  const OuenArc& arc = kArcs[row];
  TASK_POS& p = *t->posLink;
  p.vy = arc.vy;
  g->gravity = arc.gravity;
  p.vx = right(t) ? arc.vx : Neg32(arc.vx);
  grenadeLook(t);
  Task_enter(t, allyGrenadeStep);
}

void Ouen_Korosu_Tama_Task(TASK* t) {
  OUEN_KOROSU_WORK* k = Task_work<OUEN_KOROSU_WORK>(t);
  Obj_map_check(t);
  const int32_t v = k->speed * 256;
  // From the left part of the screen it flies towards +x, from 160 on towards -x.
  t->posLink->vx = Screen_x(t) < 160 ? v : -v;
  if (k->kind == 0) {
    shotLook(t, 34, 44);
    t->step = testBulletStep;
    return testBulletStep(t);
  }
  // The debug list's row 10 lies past the four arcs: the last one.
  int row = k->arc;
  if (row < 0 || row > 3) {
    if (!gArcNoted) {
      gArcNoted = true;
      logPrintf("Ouen_Korosu_Tama_Task: arc row %d out of range\n", row);
    }
    row = 3;
  }
  t->posLink->vy = kTestArcs[row].vy;
  k->gravity = kTestArcs[row].gravity;
  grenadeLook(t);
  Task_enter(t, testGrenadeStep);
}

void Ouen_hei_arms_calls_register() {
  Anim_call_register(189, kOwnerLater, "Ouen_rifle_shot", 0, rifleCall);
  Anim_call_register(190, kOwnerLater, "Ouen_machine_gun_shot", 0, machineGunCall);
  Anim_call_register(191, kOwnerLater, "Ouen_arm_make", 0, armCall);
  Anim_call_register(192, kOwnerLater, "Ouen_arm_gun_shot", 0, armGunCall);
  Anim_call_register(194, kOwnerLater, "Ouen_pistol_shot", 0, pistolCall);
  Anim_call_register(195, kOwnerLater, "Ouen_grenade_throw", 0, grenadeCall);
}

void Ouen_hei_arms_reset_notes() { gArcNoted = gPoseNoted = false; }

}  // namespace later_enemy
