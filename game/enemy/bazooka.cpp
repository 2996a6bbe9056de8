// The foot soldiers' bazooka: aim rows, raise and lower, the fire routine, shells, smoke and the dropped bazooka.
#include "game/enemy/bazooka.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace enemy {

namespace {

// Fires the bazooka and runs the tasks that come out of it. Bazooka_fire makes the smoke and the
// shell, probes the map from the shoulder and leaves the aim in the shell's work. On its first run
// the shell turns that aim into a velocity, and shellStart then installs the step for its side. A
// shell ends in Bazooka_shell_burst, or without a burst in water or off the screen. The smoke and
// the dropped bazooka follow the same pattern of a start function that enters a step.
constexpr uint8_t kFireAnimLeft[16] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 58, 59, 60, 61, 62, 63, 64};
// The left row reflected about the vertical: entry a is the left row's entry (8 - a) & 15, so aim
// 0 gives 56 and aim 9 gives 64. A change to one row needs the matching change in the other.
constexpr uint8_t kFireAnimRight[16] = {56, 55, 54, 53, 52, 51, 50, 49, 48, 64, 63, 62, 61, 60, 59, 58};
// Offsets are x then y, with y upwards: index 0 points to +x, 4 straight up, 8 to -x and 12
// straight down.
constexpr BazookaOffset kMuzzle[16] = {{28, 30},  {24, 42},  {14, 50},  {4, 56},   {0, 56},   {-4, 56},
                                       {-14, 50}, {-24, 42}, {-28, 30}, {-28, 24}, {-26, 14}, {-18, 10},
                                       {-12, 8},  {18, 10},  {26, 14},  {28, 24}};
constexpr BazookaOffset kMuzzleRight12{12, 8};

constexpr uint16_t kShellBank = 22;
constexpr uint16_t kShellPalette = 891;
constexpr uint16_t kShellPriority = 0xE0EF;
constexpr uint16_t kShellAnim = 57;
constexpr int16_t kShellLife = 150;
constexpr int16_t kSeShell = 77;  // "SE_B4_TCAN2"
constexpr uint16_t kSmokeBank = 23;
constexpr uint16_t kSmokePalette = 5153;
constexpr uint16_t kBurstPriority = 0x1001;
constexpr uint16_t kDropPriority = 0xE0ED;
constexpr uint16_t kDropAnim = 105;
// Speeds are in 1/65536 pixel a frame: about 4.8 up and 0.8 sideways. Gravity takes about 0.48 off
// the rise each frame, so the bazooka climbs for some ten frames before it falls.
constexpr int32_t kDropRise = 0x4CCCC;
constexpr int32_t kDropDrift = 0xCCCC;
constexpr int32_t kDropGravity = -0x7AE1;
constexpr int16_t kShoulder = 15;
constexpr int16_t kSmallBox[4] = {-16, -16, 32, 32};
constexpr uint8_t kDig = 0x08;
constexpr uint8_t kTouched = 0x20;

const ATTACK_DEF kEnemyShell{{-4, -4, 8, 8}, 9, 28, 1, 10, nullptr};
// The allies' shells would hurt nothing with no damage: they carry 1.
const ATTACK_DEF kAllyShell{{-4, -4, 8, 8}, 9, 28, 6, 1, nullptr};

BAZOOKA_SHELL_WORK* shell(TASK* t) { return Task_work<BAZOOKA_SHELL_WORK>(t); }

int16_t sine(uint8_t a) { return Sine_Table[a]; }
// The sum is an int and does not wrap at 256: angle 255 reads entry 319, so the table has to run a
// quarter turn past the full one.
int16_t cosine(uint8_t a) { return Sine_Table[a + 64]; }

void shellStep(TASK* t, const ATTACK_DEF& attack) {
  BAZOOKA_SHELL_WORK* w = shell(t);
  Obj_move(t);
  // The latch keeps its value once set, so the water test is not made again after the first
  // contact.
  if (w->water == 0 && soldier::Water_blast_0(t)) w->water = 255;
  // Neither call returns. A shell that touches after meeting water ends with no burst, and a dry
  // one bursts at once.
  if (t->drawFlags & kTouched) {
    if (w->water) Task_exit(t);
    Bazooka_shell_burst(t);
  }
  Anime_exec(t);
  // These tests only replace the step, which takes effect on the next run, and the last one to
  // match wins: a shell that hits something in the frame it leaves the view ends without a burst.
  // With a life of 150 the burst is chosen on the 150th step.
  if (--w->life <= 0) t->step = Bazooka_shell_burst;
  if (Enemy_attack(t, &attack)) t->step = Bazooka_shell_burst;
  if (Screen_out(t, kSmallBox)) t->step = Task_exit_tree;
}
void enemyShellStep(TASK* t) { shellStep(t, kEnemyShell); }
void allyShellStep(TASK* t) { shellStep(t, kAllyShell); }

void shellStart(TASK* t, TaskFn step) {
  BAZOOKA_SHELL_WORK* w = shell(t);
  Obj_set(t, kShellBank);
  w->life = kShellLife;
  w->water = 0;
  Pal_set(t, kShellPalette, 0);
  Enemy_priority(t, kShellPriority);
  t->drawFlags |= kDig;
  Enemy_se(kSeShell);
  Anime_set(t, kShellAnim, 256);
  Task_enter(t, step);
}

// Along the aim: 1,024 is 4 pixels a frame.
void aimedShell(TASK* t, TaskFn step) {
  const int32_t speed = Level_value(t, kBazookaShellSpeedLevel);
  // Sixteenths of a turn become a 256-step angle. Aim 4 gives 64, where the cosine is 0 and the
  // sine 256, so a level value of 1,024 makes vy 0x40000, or 4 pixels a frame straight up.
  const uint8_t a = static_cast<uint8_t>(shell(t)->aim * 16);
  t->posLink->vy = sine(a) * speed;
  t->posLink->vx = cosine(a) * speed;
  shellStart(t, step);
}

void smokeStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t) || Screen_out(t, kSmallBox)) Task_exit_tree(t);
}
void smokeStart(TASK* t) {
  Obj_set(t, kSmokeBank);
  Pal_set(t, kSmokePalette, 0);
  Enemy_priority(t, kBurstPriority);
  Anime_set(t, 5, 256);
  Task_enter(t, smokeStep);
}

void dropStep(TASK* t) {
  Obj_move(t);
  // On landing the step is replaced instead of the task being ended here, so Anime_exec below
  // still runs for this frame.
  if (Task_on_ground(t))
    t->step = Task_exit_tree;
  else
    t->posLink->vy = Add32(t->posLink->vy, Task_work<BAZOOKA_DROP_WORK>(t)->gravity);
  Anime_exec(t);
  if (Screen_out(t, kSmallBox)) t->step = Task_exit_tree;
}
void dropStart(TASK* t) {
  Obj_set(t, kBazookaBank);
  Pal_set(t, kBazookaPalette, 0);
  Enemy_blink(t, true);
  t->posLink->vy = kDropRise;
  Task_work<BAZOOKA_DROP_WORK>(t)->gravity = kDropGravity;
  // The byte is read as signed: 1 to 127 drift to the right, while 0 and 128 to 255 drift to the
  // left.
  t->posLink->vx = static_cast<int8_t>(t->hitDirection) > 0 ? kDropDrift : -kDropDrift;
  Enemy_priority(t, kDropPriority);
  Anime_set(t, kDropAnim, 256);
  Task_enter(t, dropStep);
}

}  // namespace

// The sum wraps at 256 before the mask, so angles just under a full turn round to index 0. With
// kAim8, angle 250 gives 266, wrapped to 10 and masked to 0, while angle 50 gives 66, masked to
// 64, index 4.
uint8_t Bazooka_aim_index(uint8_t angle, uint8_t bias, uint8_t mask) {
  return static_cast<uint8_t>((static_cast<uint8_t>(angle + bias) & mask) >> 4);
}

uint8_t Bazooka_fire_anim(uint8_t aim, bool right) { return (right ? kFireAnimRight : kFireAnimLeft)[aim & 15]; }

BazookaOffset Bazooka_muzzle(uint8_t aim, bool right) {
  return right && (aim & 15) == 12 ? kMuzzleRight12 : kMuzzle[aim & 15];
}

// Counts from the side the soldier faces, for aims 0-8 only. Aim 2 is 4 when facing right and 12
// when facing left, which is past the vertical at 8.
uint8_t Bazooka_raise_goal_high(uint8_t aim, bool right) {
  return static_cast<uint8_t>(2 * static_cast<uint8_t>(right ? aim : 8 - aim));
}
// For aims 9-15 only, giving 0 to 12. Aim 14 is 2 when facing right and 10 when facing left.
uint8_t Bazooka_raise_goal_low(uint8_t aim, bool right) {
  return static_cast<uint8_t>(2 * static_cast<uint8_t>(right ? 15 - aim : aim - 9));
}

// Reflects the step about the vertical. A high step of 12 becomes 16 - 12 = 4 and answers true; 8
// stays 8 but also answers true. The step must not exceed the span, or the subtraction wraps.
bool Bazooka_lower_from(uint8_t* step, bool low) {
  const uint8_t limit = low ? 6 : 8, span = low ? 12 : 16;
  if (*step < limit) return false;
  *step = static_cast<uint8_t>(span - *step);
  return true;
}

void Bazooka_fire(TASK* soldier, uint8_t aim, bool right, BazookaSide side) {
  const bool ally = side == BazookaSide::kAlly;
  const BazookaOffset m = Bazooka_muzzle(aim, right);
  TASK* smoke = ally ? Task_make(soldier, OuenBaz_Canonsmk_Task, 32, "OuenBaz_Canonsmk_Task")
                     : Task_make(soldier, Tk61_Canonsmk_Task, 32, "Tk61_Canonsmk_Task");
  Obj_copy_attr(soldier, smoke);
  Obj_copy_pos(soldier, smoke, m.x, m.y);
  TASK* shot = ally ? Task_make(soldier, OuenBaz_Canon_Task, 32, "OuenBaz_Canon_Task")
                    : Task_make(soldier, Tk61_Canon_Task, 32, "Tk61_Canon_Task");
  uint8_t met = 0;
  {
    // The soldier is lifted 15 pixels only for the probe. The scope puts the position back at the
    // closing brace, before the shell is placed from it below.
    Probe_scope keep(soldier);
    TASK_POS& p = *soldier->posLink;
    p.y = Add32(p.y, Px(kShoulder));
    p.absY = Add32(p.absY, Px(kShoulder));
    met = Map_probe_move(soldier, shot, 2, m.x, m.y);
  }
  // A shell that could not be made is the shared dummy, so leave before a step or an aim is
  // written into it.
  if (shot == &DummyTask) return;
  // Replaces the shell's entry function before its first run, so a blocked shell never gets a
  // velocity.
  if (met) shot->step = Bazooka_shell_burst;
  shell(shot)->aim = aim;
  Obj_copy_attr(soldier, shot);
  Obj_copy_pos(soldier, shot, m.x, m.y);
}

TASK* Bazooka_drop(TASK* soldier, int16_t dx, int16_t dy, uint8_t direction, BazookaSide side) {
  TASK* d = side == BazookaSide::kAlly ? Task_make(soldier, OuenBaz_Drop_Bzkr_Task, 32, "OuenBaz_Drop_Bzkr_Task")
                                       : Task_make(soldier, Tk61_Drop_Bzkr_Task, 32, "Tk61_Drop_Bzkr_Task");
  Obj_set_child(soldier, d, dx, dy);
  // dropStart picks the drift from this byte on the first run, so it has to be stored before then.
  d->hitDirection = direction;
  return d;
}

void Bazooka_shell_burst(TASK* t) {
  Enemy_priority(t, kBurstPriority);
  Pal_release(t);
  TASK* e = Task_make(t, Enemy_effect("EFECT_BOMB3X4"), 48, "EFECT_BOMB3X4");
  Obj_set_child(t, e, 0, 0);
  Task_exit(t);
}

void Tk61_Canon_Task(TASK* task) { aimedShell(task, enemyShellStep); }
void OuenBaz_Canon_Task(TASK* task) { aimedShell(task, allyShellStep); }

void Tk61_Canon_Lr_Task(TASK* task) {
  // There is no sine factor here, so the 256 brings the level value to the same scale as an aimed
  // shell's: 1,024 is again 4 pixels a frame.
  const int32_t speed = Level_value(task, kBazookaShellSpeedLevel) * 256;
  task->posLink->vx = task->drawFlags & soldier::kMirrored ? speed : -speed;
  task->posLink->vy = 0;
  shellStart(task, enemyShellStep);
}

void Tk61_Canonsmk_Task(TASK* task) { smokeStart(task); }
void OuenBaz_Canonsmk_Task(TASK* task) { smokeStart(task); }

void Tk61_Drop_Bzkr_Task(TASK* task) {
  task->objectId = 0x1a;
  dropStart(task);
}
void OuenBaz_Drop_Bzkr_Task(TASK* task) { dropStart(task); }

}  // namespace enemy
