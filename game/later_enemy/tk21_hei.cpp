// The armed vehicle's soldier: out of the hatch, the missile and the launcher thrown away, the flight or death.
#include <cstdio>
#include <string>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/later_enemy/tk21.h"
#include "game/soldier/tk01_states.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs the soldier riding on the vehicle from appearing at the hatch until it leaves or dies. It
// either climbs out at once or aims, launches and throws the launcher away; both paths meet in the
// jump, where it becomes a common soldier. On the hatch, each state follows the vehicle, plays one
// animation and ends in a shared tail that handles hits and the vehicle's loss. The launcher field
// tracks what is held, so that a throw or a death drops the right object. The missile and the
// dropped launchers are separate tasks with their own steps.
constexpr uint16_t kSoldierBank = 25, kSoldierPalette = 538;
constexpr uint8_t kMirrored = 0x01, kLayerOption0 = 0x08;
constexpr uint8_t kWallHit = 0x01, kKilled = 0x80;
constexpr int16_t kSeRocket = 154;  // "SE_ROCKETS"

const ATTACK_DEF kMissile{{-8, -4, 16, 8}, 9, 28, 1, 16, nullptr};
// The missile's own damage box, the size of its off-screen box, of a class
// the players' shots reach.
const HIT_DEF kMissileBody{6, 2, nullptr, 0, 0, {-8, -4, 16, 8}, nullptr};
const int16_t kPartBox[4] = {-8, -4, 16, 8};
constexpr uint8_t kMissileCycle[4] = {0, 1, 0, 2};

TK21_HEI_WORK* soldier(TASK* t) { return Task_work<TK21_HEI_WORK>(t); }
TK21_PART_WORK* part(TASK* t) { return Task_work<TK21_PART_WORK>(t); }
// For the soldier's own task, whose parent is the vehicle.
TK21_WORK* vehicle(TASK* t) { return Task_work<TK21_WORK>(t->parent); }

void soldierFields(TASK* t, std::string& out) {
  const TK21_HEI_WORK* w = soldier(t);
  char text[32];
  std::snprintf(text, sizeof text, " bh %u atm %u", w->behaviour, w->launcher);
  out += text;
}
const EnemyFamily kSoldierFamily{false, soldierFields};
const EnemyFamily kMissileFamily{true, nullptr};

void follow(TASK* t) {
  Pos_update(t);
  t->drawPriority = static_cast<int16_t>(t->parent->drawPriority - 1);
}

void Tk21_hei_death(TASK* t);

// A soldier whose vehicle is gone ends here with no death animation. After the jump this no longer
// runs.
void tail(TASK* t) {
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) Enemy_next(t, Tk21_hei_death);
  t->hitStrength = 0;
  if (!Task_parent_alive(t)) Task_exit(t);
}

// 1 drops the launcher with its missile still in place and 2 the fired one; with anything else
// nothing is dropped. A soldier killed while aiming thus drops the first kind.
void launcherDrop(TASK* t) {
  TK21_HEI_WORK* w = soldier(t);
  TASK* d = &DummyTask;
  if (w->launcher == 1)
    d = Task_make(t, Tk21_Atm_Task, 32, "Tk21_Atm_Task");
  else if (w->launcher == 2)
    d = Task_make(t, Tk21_No_Atm_Task, 32, "Tk21_No_Atm_Task");
  else
    w->launcher = 0;
  if (d != &DummyTask) Obj_set_child(t, d, 0, 0);
}

// A state that plays its animation on the hatch, then goes on to `next`.
template <TaskFn next>
void onBoard(TASK* t, const char* name) {
  follow(t);
  if (Tk21_anime(t)) Enemy_state_store(t, next, name);
  tail(t);
}

void Tk21_hei_jump_off(TASK* t);
void Tk21_hei_launch(TASK* t);
void Tk21_hei_throw_away(TASK* t);

void climbStep(TASK* t) { onBoard<Tk21_hei_jump_off>(t, "Tk21_hei_jump_off"); }
void Tk21_hei_climb_out(TASK* t) {
  // From here on behaviour no longer holds the spawn choice: 1 marks a soldier that climbed
  // straight out, 0 one that aimed. The jump reads it to pick the way of running.
  soldier(t)->behaviour = 1;
  Anime_set(t, 158, 256);
  Enemy_then(t, climbStep);
}

void aimStep(TASK* t) { onBoard<Tk21_hei_launch>(t, "Tk21_hei_launch"); }
void Tk21_hei_aim(TASK* t) {
  soldier(t)->launcher = 1;
  soldier(t)->behaviour = 0;
  Anime_set(t, 160, 256);
  Enemy_then(t, aimStep);
}

void launchStep(TASK* t) { onBoard<Tk21_hei_throw_away>(t, "Tk21_hei_throw_away"); }
void Tk21_hei_launch(TASK* t) {
  Anime_set(t, 161, 256);
  Enemy_then(t, launchStep);
}

void throwStep(TASK* t) { onBoard<Tk21_hei_jump_off>(t, "Tk21_hei_jump_off"); }
void Tk21_hei_throw_away(TASK* t) {
  launcherDrop(t);
  Anime_set(t, 159, 256);
  Enemy_then(t, throwStep);
}

// The facing is flipped before vx is chosen, so the leap goes the new way. The vehicle is told
// that its soldier has left, and object id, bank and family are changed before the common
// soldier's state takes over.
void Tk21_hei_jump_off(TASK* t) {
  TK21_HEI_WORK* w = soldier(t);
  TASK_POS& p = *t->posLink;
  t->drawFlags ^= kMirrored;
  // Off the hatch and into the map, a common soldier from here on.
  Obj_to_map(t);
  p.vy = 0x44444;
  w->gravity = -0x91A2;
  p.vx = Enemy_faces_right(t) ? 0x11111 : -0x11111;
  Enemy_priority(t, 0x8820);
  vehicle(t)->soldierPresent = 0;
  Enemy_family_set(t, nullptr);
  t->objectId = 0x0c;
  Obj_set(t, kSoldierBank);
  if (w->behaviour == 1)
    soldier::Tk01_Run_Away_Plain(t);
  else
    soldier::Tk01_Run_Away(t);
}

void deathStep(TASK* t) {
  follow(t);
  // follow() has just set the parent's priority minus 1; adding 1 puts the body level with the
  // vehicle, so 100 gives 99 and then 100 again.
  t->drawPriority = static_cast<int16_t>(t->drawPriority + 1);
  if (Tk21_anime(t) || !Task_parent_alive(t)) Task_exit(t);
}
// The flip comes first because the facing picks the animation. The death step doesn't run tail(),
// so a further hit can't start the death again.
void Tk21_hei_death(TASK* t) {
  Obj_flip_parent(t);
  Anime_set(t, Enemy_faces_right(t) ? 162 : 163, 256);
  launcherDrop(t);
  vehicle(t)->soldierPresent = 0;
  Enemy_then(t, deathStep);
}

// ---- the missile and the launchers ----

void missileStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  // Speed grows by a thirty-second each frame, doubling in about 23: 0x10000 becomes 0x10800.
  // Division rounds towards zero, so both directions gain alike.
  p.vx = Add32(p.vx, p.vx / 32);
  p.vy = Add32(p.vy, part(t)->animWord);
  const uint8_t slot = kMissileCycle[Frame_counter & 3];
  // The cycle shows slot 0 on even frames and slots 1 and 2 in turn on odd ones. A slot that isn't
  // held is skipped and the last palette stays: with one held, slot 0 shows throughout.
  if (slot < t->slotsHeld) t->palSlot = t->slotList[slot];
  Tk21_anime(t);
  // A missile that strikes something or meets a wall explodes before its own hits are registered.
  if (Enemy_attack(t, &kMissile) || (t->drawFlags2 & kWallHit)) return Tk21_explode(t);
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) return Tk21_explode(t);
  t->hitStrength = 0;
  if (Screen_out(t, kPartBox)) Task_exit_tree(t);
}

void debrisStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  p.vy = Add32(p.vy, part(t)->gravity);
  if (t->drawFlags2 & kWallHit) Task_exit_tree(t);
  Tk21_anime(t);
  if (Screen_out(t, kPartBox)) Task_exit_tree(t);
}
void launcher(TASK* t, uint32_t animation) {
  TASK_POS& p = *t->posLink;
  Obj_set(t, 22);
  Pal_set(t, kSoldierPalette, 0);
  // The launcher rises first: 0x99999 less ten times 0xF5C2 leaves 5, so it begins to fall on the
  // eleventh frame. Touching a wall ends it.
  p.vy = 0x99999;
  part(t)->gravity = -0xF5C2;
  Enemy_priority(t, 0xE0ED);
  p.vx = 0xCCCC;
  Anime_set(t, animation, 256);
  Task_enter(t, debrisStep);
}

}  // namespace

// behaviour must be set by the maker before this runs. The soldier is placed at the hatch before
// its x is compared with the player's, and an equal x counts as the player being to the right.
// With no player found the facing is left as it was.
void Tk21_Hei_Task(TASK* task) {
  TK21_HEI_WORK* w = soldier(task);
  TASK* v = task->parent;
  w->launcher = 0;
  Obj_at_parent(task, Enemy_faces_right(v) ? 4 : -4, 40);
  Obj_set(task, kSoldierBank);
  Pal_set(task, kSoldierPalette, 0);
  TASK* p = nullptr;
  if (Player_target(task, &p) == 0) {
    if (Int16of(p->posLink->absX) >= Int16of(task->posLink->absX))
      task->drawFlags |= kMirrored;
    else
      task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  }
  Enemy_family_set(task, &kSoldierFamily);
  // 1 always aims, 2 aims on an odd random draw, and any other value climbs out. The draw is made
  // for 2 alone.
  const bool aims = w->behaviour == 1 || (w->behaviour == 2 && (Rand_get() & 1));
  if (aims) return Enemy_enter(task, Tk21_hei_aim);
  Enemy_enter(task, Tk21_hei_climb_out);
}

// Works on the soldier's task, not the missile's. The launcher counts as fired even if no missile
// task could be made, so the empty one is thrown away later.
void Tk21_missile_fire(TASK* task) {
  Enemy_se(kSeRocket);
  TASK* smoke = Task_make(task, Tk21_Atmsmk_Task, 32, "Tk21_Atmsmk_Task");
  if (smoke != &DummyTask) Obj_set_child(task, smoke, 0, 0);
  TASK* m = Task_make(task, Tk21_Missail_Task, 32, "Tk21_Missail_Task");
  if (m != &DummyTask) Obj_set_child(task, m, -16, 16);
  soldier(task)->launcher = 2;
}

void Tk21_Missail_Task(TASK* task) {
  TASK_POS& p = *task->posLink;
  Enemy_priority(task, 0xE0EF);
  task->drawFlags |= kLayerOption0;
  Obj_set(task, 22);
  // The order matters: kMissileCycle picks palettes by their place in the slot list.
  for (uint16_t n : {534, 978, 871}) Pal_set(task, n, 0);
  if (task->slotsHeld) task->palSlot = task->slotList[0];
  p.vx = Enemy_faces_right(task) ? Px(1) : -Px(1);
  p.vy = 0;
  task->hitPoints = 1;
  task->hitDef = &kMissileBody;
  Hit_no_score(task);
  Anime_set(task, 6, 256);
  Enemy_family_set(task, &kMissileFamily);
  Enemy_state_note(task, "Tk21_missile_flight");
  Task_enter(task, missileStep);
}

void Tk21_Atm_Task(TASK* task) { launcher(task, 4); }
void Tk21_No_Atm_Task(TASK* task) { launcher(task, 5); }

}  // namespace later_enemy
