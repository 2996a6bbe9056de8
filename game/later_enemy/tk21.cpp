// The armed vehicle: its patrol, brakes, volleys and revs, its deaths and wreck, its shells and effects.
#include "game/later_enemy/tk21.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy/geo_mirror.h"
#include "game/world/effect_bursts.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/smokes.h"
#include "game/world/spawn.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Drives an armed vehicle through a loop of drive, brake, halt and accelerate, with branches into
// a cannon volley, a rev, a blast reaction and several deaths. A state's entry function sets the
// animation and speeds, then hands over to its step function, which advances the animation and
// requests the next state. The living states end their steps in a tail that takes the hits and
// notices the kill. Animation scripts call back into the functions near the end to make the
// shells, soldier, wreck and item, so a state's work is split between its step and its script.
// Tk21_install and Tk21_calls must run beforehand.
constexpr uint16_t kPriority = 0x8800, kWreckPriority = 0x8820;
constexpr uint8_t kMirrored = 0x01, kLayerOption0 = 0x08;
constexpr uint8_t kWallHit = 0x01, kEvenFrames = 0x08, kKilled = 0x80;
constexpr int16_t kSeEngine = 149;  // "SE_CATPN1"
constexpr int16_t kSeCannon = 80;   // "SE_B4_TCAN5"
constexpr int16_t kSeBlast = 73;    // "SE_B4_EXPMT"
constexpr int16_t kSeShell = 63;    // "SE_B4_EXP3"

const HIT_DEF kBody{2, 2, nullptr, 0, 0, {-18, 0, 48, 48}, nullptr};
const RIDE_BOX kRide{1, 32, {-32, -4, 64, 36}};
// Indexed by Tk21Ram, so the order here must follow that enum. Entry 0 is empty filler for
// kRamNone, which ram() skips before it indexes.
const ATTACK_DEF kRams[4] = {
    {{0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
    {{-32, 0, 32, 8}, 4, 28, 1, 16, nullptr},
    {{0, 0, 32, 8}, 4, 28, 1, 16, nullptr},
    {{-28, 0, 56, 8}, 4, 28, 1, 16, nullptr},
};
const ATTACK_DEF kShell{{-20, -14, 10, 20}, 12, 28, 1, 16, nullptr};
const ATTACK_DEF kCrush{{-32, -1, 64, 5}, 9, 28, 6, 4096, nullptr};
const int16_t kVehicleBox[4] = {-48, 0, 96, 24};
const int16_t kPartBox[4] = {-8, -4, 16, 8};

constexpr enemy::Geo_shape<8, 3>::Cells kWreckCells = {88, 88, 60, 92, 92, 61, 88, 88, 88, 60, 88, 88,
                                                       88, 88, 61, 88, 60, 88, 88, 88, 88, 88, 88, 61};
constinit enemy::Geo_shape<8, 3> gWreckA{kWreckCells, -4, 0, -4, 0};
constinit enemy::Geo_shape<8, 3> gWreckB{kWreckCells, -4, 0, -4, 0x8000};

// Call 180's rush: one explosion every 2 frames, 8 of them, over the wreck.
TaskFn gRushPieces[16];
Rush_Row gRushRow{1, 2, 16, -32, 64, 0, 48, 0, 1, {nullptr}};
uint32_t gRushHandle = 0;

void vehicleFields(TASK* t, std::string& out) {
  const TK21_WORK* w = Task_work<TK21_WORK>(t);
  char text[64];
  std::snprintf(text, sizeof text, " fl %02X sol %u shots %d ct %d", w->flags, w->soldierPresent, w->shotsLeft,
                w->cannonTimer);
  out += text;
}
const EnemyFamily kVehicleFamily{true, vehicleFields};

TK21_WORK* work(TASK* t) { return Task_work<TK21_WORK>(t); }
bool has(TASK* t, uint8_t f) { return work(t)->flags & f; }
// Facing and travel are separate: the reversing flag inverts the direction without mirroring the
// vehicle. Facing right with the flag set compares true with true, so the vehicle travels left.
bool travelsRight(TASK* t) { return Enemy_faces_right(t) != has(t, kTk21Reversing); }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }
void engineOff() { Se_stop(kSeEngine); }

// The vehicle's step: the script's variable 3 sets or clears its ram.
uint8_t anime(TASK* t) {
  const uint8_t ended = Tk21_anime(t);
  // Tk21_anime presets variable 3 to -1, so a script that leaves it alone keeps the current ram.
  // It has to be read straight after the step because the variables are shared through Game_Work.
  const int32_t ram = Game_Work.animeVars[3];
  if (ram == 0) work(t)->ram = kRamNone;
  if (ram == 1) work(t)->ram = kRamScripted;
  return ended;
}

void speedUp(TASK* t) { t->anime.speed = Tk21_speed_up(work(t)->speedUp++); }

// Counts the timer down by one per call and then tests it, so a timer of 1 reaches 0 and can
// answer true in the same call. Some steps call it just for the countdown and drop the answer.
// Firing also needs a zero result from Player_target and a screen x from 16 to 288.
bool cannonReady(TASK* t) {
  TK21_WORK* w = work(t);
  if (w->cannonTimer > 0) --w->cannonTimer;
  if (w->cannonTimer > 0) return false;
  TASK* p = nullptr;
  const int16_t sx = Screen_x(t);
  return Player_target(t, &p) == 0 && sx >= 16 && sx <= 288;
}

bool revReady(TASK* t) {
  TK21_WORK* w = work(t);
  // Unlike the cannon's timer, the call that brings this one to 0 still answers false. It runs in
  // driveStep and haltStep, so the cooldown stands still in the other states.
  if (w->revCooldown > 0) {
    --w->revCooldown;
    return false;
  }
  TASK* p = nullptr;
  int16_t d = 0;
  return Player_target(t, &p) == 0 && Player_nearest_x(t, &p, &d) == 0;
}

void ram(TASK* t) {
  const uint32_t r = work(t)->ram;
  if (r != kRamNone && r < 4) Enemy_attack(t, &kRams[r]);
}

bool patrolTurn(TASK* t) {
  return Tk21_patrol_turn(has(t, kTk21RightHalf), t->groundSpeed > 0, Screen_x(t), View_left(), View_right());
}

void Tk21_death(TASK* t);
void Tk21_explosive_death(TASK* t);
void Tk21_blast_reaction(TASK* t);

// Shared end of a living step. The kill is looked for after the step's own tests, so the death is
// the last state requested in the frame. hitStrength is cleared here, which is why commonTail
// judges the hit before calling.
void tailEnd(TASK* t, bool explosive) {
  if (t->drawFlags2 & kKilled) {
    engineOff();
    if (explosive)
      Enemy_next(t, Tk21_explosive_death);
    else
      Enemy_next(t, Tk21_death);
  }
  t->hitStrength = 0;
  if (Screen_out_dir(t, kVehicleBox)) Task_exit(t);
}
void commonTail(TASK* t) {
  const bool hit = Hit_regist(t) && t->hitStrength;
  const bool explosive = hit && Dmg_is_explosive(t);
  if (explosive) Enemy_next(t, Tk21_blast_reaction);
  tailEnd(t, explosive);
}
// The states that clear any hit before the tail: no blast reaction, and a
// kill is a plain one.
void quietTail(TASK* t) {
  Hit_regist(t);
  t->hitStrength = 0;
  tailEnd(t, false);
}

// ---- the patrol ----

void Tk21_drive(TASK* t);
void Tk21_reverse(TASK* t);
void Tk21_brake(TASK* t);
void Tk21_halt(TASK* t);
void Tk21_accelerate(TASK* t);
void Tk21_rev(TASK* t);
void Tk21_fire(TASK* t);
void Tk21_shot(TASK* t);
void Tk21_burst(TASK* t);
void Tk21_final_blast(TASK* t);

void parkedStep(TASK* t) {
  Obj_move(t);
  if (!Obj_ground_class3(t)) Enemy_next(t, Tk21_drive);
  anime(t);
  commonTail(t);
}
void Tk21_parked(TASK* t) {
  Anime_set(t, 5, 256);
  Enemy_then(t, parkedStep);
}

void driveStep(TASK* t) {
  Obj_move_flat(t);
  if ((t->drawFlags2 & kWallHit) || t->posLink->vx == 0) Enemy_next(t, Tk21_reverse);
  anime(t);
  if (patrolTurn(t)) Enemy_next(t, Tk21_reverse);
  if (cannonReady(t)) Enemy_next(t, Tk21_brake);
  if (revReady(t)) Enemy_next(t, Tk21_brake);
  ram(t);
  commonTail(t);
}
void Tk21_drive(TASK* t) {
  TK21_WORK* w = work(t);
  if (has(t, kTk21Parked)) return Enemy_enter(t, Tk21_halt);
  Enemy_se(kSeEngine);
  Obj_stop(t);
  const bool right = travelsRight(t);
  w->ram = right ? kRamRight : kRamLeft;
  Anime_set(t, right ? 3 : 2, 256);
  t->groundSpeed = right ? Px(1) : -Px(1);
  w->speedUp = 0;
  // Comes after Anime_set so that the speed left is 128: the count was just reset, and (0 / 16 +
  // 1) * 128 is 128. driveStep does not raise it further; brakeStep does.
  speedUp(t);
  Enemy_then(t, driveStep);
}

void Tk21_reverse(TASK* t) {
  // Flips the travel direction alone. groundSpeed keeps its old sign, so the brake still works
  // against the old motion, and the new direction takes effect when Tk21_accelerate asks
  // travelsRight.
  work(t)->flags ^= kTk21Reversing;
  Enemy_enter(t, Tk21_brake);
}

void brakeStep(TASK* t) {
  TK21_WORK* w = work(t);
  Obj_move_flat(t);
  if (w->acceleration) {
    if (t->groundSpeed) t->groundSpeed = Add32(t->groundSpeed, w->acceleration);
    if (t->groundSpeed == 0) w->acceleration = 0;
  } else {
    t->groundSpeed = 0;
  }
  speedUp(t);
  if (anime(t)) Enemy_next(t, Tk21_halt);
  cannonReady(t);
  // Still rolling, it runs down what it meets as it does driving.
  ram(t);
  commonTail(t);
}
void Tk21_brake(TASK* t) {
  TK21_WORK* w = work(t);
  const bool backing = Enemy_faces_right(t) ? t->groundSpeed < 0 : t->groundSpeed > 0;
  Anime_set(t, backing ? 7 : 6, 256);
  w->speedUp = 0;
  // One thirty-second of the speed, against it: 0x10000 gives -0x800 and reaches exactly 0 after
  // 32 frames. The step looks for exactly 0, so the starting speed should be a multiple of 32.
  // Below 32 the quotient is 0 and the step stops the vehicle at once.
  w->acceleration = -(t->groundSpeed / 32);
  Enemy_then(t, brakeStep);
}

void haltStep(TASK* t) {
  if (anime(t)) {
    // A stationary vehicle replays its animation here instead of moving off, so the halt is its
    // resting state between volleys and revs.
    if (has(t, kTk21Parked))
      Anime_set(t, 5, 256);
    else
      Enemy_next(t, Tk21_accelerate);
  }
  if (cannonReady(t)) Enemy_next(t, Tk21_fire);
  if (revReady(t)) Enemy_next(t, Tk21_rev);
  commonTail(t);
}
void Tk21_halt(TASK* t) {
  engineOff();
  Obj_stop(t);
  Anime_set(t, 5, 256);
  Enemy_then(t, haltStep);
}

void accelerateStep(TASK* t) {
  Obj_move_flat(t);
  t->groundSpeed = Add32(t->groundSpeed, work(t)->acceleration);
  if (anime(t)) Enemy_next(t, Tk21_drive);
  commonTail(t);
}
void Tk21_accelerate(TASK* t) {
  if (cannonReady(t)) return Enemy_enter(t, Tk21_fire);
  if (has(t, kTk21Parked)) return Enemy_enter(t, Tk21_halt);
  const bool right = travelsRight(t);
  Anime_set(t, right ? 14 : 9, 256);
  // Added once per frame until the animation ends. Tk21_drive then sets the full speed itself, so
  // the animation's length does not have to match the ramp.
  work(t)->acceleration = right ? 0x800 : -0x800;
  Enemy_then(t, accelerateStep);
}

void revStep(TASK* t) {
  Obj_map_check(t);
  if (anime(t)) Enemy_next(t, Tk21_halt);
  ram(t);
  quietTail(t);
}
void Tk21_rev(TASK* t) {
  TK21_WORK* w = work(t);
  Obj_stop(t);
  Enemy_se(kSeEngine);
  w->ram = kRamNone;
  // Kept in a signed byte, so the level value has to stay at or below 127. It is loaded at the rev
  // but counts down later, when revReady is called again.
  w->revCooldown = static_cast<int8_t>(level(t, kTk21RevCooldownLevel));
  // The low two bits pick the speed: 0 to 3 give 128, 256, 384 and 512, and a level of 5 gives 256
  // again.
  Anime_set(t, 4, static_cast<int16_t>(((level(t, kTk21RevSpeedLevel) & 3) + 1) * 128));
  Enemy_then(t, revStep);
}

// ---- the cannon ----

void fireStep(TASK* t) {
  TK21_WORK* w = work(t);
  Obj_map_check(t);
  if (anime(t)) {
    // Resetting the number here makes the volley's first shell number 1, since cannonCall
    // increments before use.
    w->shotNumber = 0;
    w->shotsLeft = static_cast<int8_t>(level(t, kTk21VolleyLevel));
    Enemy_next(t, Tk21_shot);
  }
  quietTail(t);
}
void Tk21_fire(TASK* t) {
  Obj_stop(t);
  Anime_set(t, 21, 256);
  Enemy_then(t, fireStep);
}

// Within a volley cannonTimer measures the gap between shots; at the end it is loaded with the
// reload time again. With 3 shots the gap runs out at 3 left and at 2 left, and both times
// Tk21_shot is requested. With 1 left no further shot follows, and the end of the animation leads
// to the halt.
void shotStep(TASK* t) {
  TK21_WORK* w = work(t);
  Obj_map_check(t);
  if (anime(t) && w->shotsLeft < 2) {
    w->cannonTimer = static_cast<int16_t>(level(t, kTk21ReloadLevel));
    Enemy_next(t, Tk21_halt);
  }
  if (w->shotsLeft > 0 && --w->cannonTimer <= 0) {
    w->cannonTimer = 0;
    if (--w->shotsLeft > 0) Enemy_next(t, Tk21_shot);
  }
  quietTail(t);
}
void Tk21_shot(TASK* t) {
  TK21_WORK* w = work(t);
  w->cannonTimer = static_cast<int16_t>(level(t, kTk21ShotGapLevel));
  // Animation 22 serves the last shot and gaps over 60 frames, 23 the quicker ones. No shell is
  // made here; cannonCall makes it when an animation script calls it.
  Anime_set(t, w->shotsLeft < 2 || w->cannonTimer > 60 ? 22 : 23, 256);
  Obj_stop(t);
  Enemy_then(t, shotStep);
}

void blastStep(TASK* t) {
  if (anime(t)) Enemy_next(t, Tk21_accelerate);
  cannonReady(t);
  quietTail(t);
}
void Tk21_blast_reaction(TASK* t) {
  Obj_stop(t);
  engineOff();
  Anime_set(t, 29, 256);
  Enemy_then(t, blastStep);
}

// ---- deaths ----

void deathStep(TASK* t) {
  Obj_map_check(t);
  if (anime(t) && work(t)->soldierPresent == 0) Enemy_next(t, Tk21_burst);
  if (!Task_on_ground(t)) Enemy_next(t, Tk21_final_blast);
  if (Screen_out_dir(t, kVehicleBox)) Task_exit(t);
}
void Tk21_death(TASK* t) {
  Obj_stop(t);
  Anime_set(t, 30, 256);
  TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB5X7"), 32, "EFECT_BOMB5X7");
  if (b != &DummyTask) Obj_set_child(t, b, -24, 0);
  engineOff();
  // Soldier present is set by the soldier's own making (call 179) alone: a
  // refused soldier, or none at all, leaves nothing for the wreck to wait on.
  Enemy_then(t, deathStep);
}

void burstStep(TASK* t) {
  Obj_map_check(t);
  if (anime(t)) {
    if (!has(t, kTk21Wreck)) Enemy_next(t, Tk21_final_blast);
  }
  // wreckCall sets the solid shape first; as long as the vehicle holds a slot, the shape is set
  // again here on each pass. A slot of 255 is treated as none.
  if (has(t, kTk21Wreck) && t->geoSlot != 255)
    GeoObj_set(t, (has(t, kTk21B) ? gWreckB : gWreckA).facing(Enemy_faces_right(t)));
  if (!Task_on_ground(t)) Enemy_next(t, Tk21_final_blast);
  if (Screen_out_dir(t, kVehicleBox)) Task_exit(t);
}
// Common to both bursts, and entered after the caller has set its animation. The spawn group is
// left here and not in Tk21_death, so a vehicle still waiting for its soldier remains in the
// group.
void burstEntry(TASK* t) {
  Spawn_group_leave(t);
  Obj_stop(t);
  engineOff();
  Enemy_then(t, burstStep);
}
void Tk21_burst(TASK* t) {
  Anime_set(t, 31, 256);
  burstEntry(t);
}
void Tk21_explosive_death(TASK* t) {
  Anime_set(t, 32, 256);
  burstEntry(t);
}

void finalStep(TASK* t) { Task_exit(t); }
void Tk21_final_blast(TASK* t) {
  Enemy_se(kSeBlast);
  TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB5X7"), 32, "EFECT_BOMB5X7");
  if (b != &DummyTask) Obj_set_child(t, b, 0, 0);
  Blast_burst1(t);
  // Puts off the exit: finalStep ends the task on its next run, after the blasts have been started
  // from a vehicle that still exists.
  t->step = finalStep;
}

void setup(TASK* t, uint8_t variant) {
  TK21_WORK* w = work(t);
  int16_t* words = w->words;
  w->flags = variant;
  if (words[0]) w->flags |= kTk21Parked;
  if (words[1]) w->flags |= kTk21Raised;
  if (words[3]) w->flags |= kTk21Palette;
  w->behaviour = static_cast<uint8_t>(words[2]);
  w->itemKind = words[4];
  w->itemParam = words[5];
  for (int k = 0; k < 6; ++k) words[k] = 0;
  Obj_set(t, kVehicleBank);
  Enemy_priority(t, kPriority);
  Obj_drop_ground(t);
  Obj_stop(t);
  Pal_set(t, has(t, kTk21Palette) ? 972 : 754, 0);
  Pal_flash(t, 773);
  t->hitPoints = static_cast<int16_t>(level(t, kTk21HitPointsLevel));
  w->cannonTimer = static_cast<int16_t>(level(t, kTk21ReloadLevel));
  // Decided once from the starting position. Tk21_patrol_turn holds the vehicle to that side's
  // band from then on.
  if (Screen_x(t) >= 160) w->flags |= kTk21RightHalf;
  w->flags &= static_cast<uint8_t>(~kTk21Reversing);
  t->hitDef = &kBody;
  Ride_regist(t, &kRide);
  Damsmk_start(t, 0);
  Enemy_family_set(t, &kVehicleFamily);
  if (Obj_ground_class3(t)) return Enemy_enter(t, Tk21_parked);
  Enemy_enter(t, Tk21_drive);
}

// ---- the shell and the effects ----

void shellStep(TASK* t) {
  Obj_move(t);
  Tk21_anime(t);
  if (Enemy_attack(t, &kShell) || (t->drawFlags2 & kWallHit)) return Tk21_explode(t);
  if (Screen_out(t, kPartBox)) Task_exit_tree(t);
}

void effectStep(TASK* t) {
  Pos_update(t);
  if (Tk21_anime(t)) Task_exit_tree(t);
  if (t->message[0] && Screen_out(t, kPartBox)) Task_exit_tree(t);
}

}  // namespace

// Rises by 128 every 16 counts up to 512: count 0 gives 128, count 40 gives (2 + 1) * 128 = 384,
// and 48 or more gives 512.
int16_t Tk21_speed_up(uint16_t c) { return static_cast<int16_t>((std::min(c / 16, 3) + 1) * 128); }

// In a view from 0 to 320 a left-half vehicle turns past 144 going right and below 40 going left;
// a right-half one turns past 280 and below 176. The direction matters: a vehicle outside its band
// but heading back in is not turned again.
bool Tk21_patrol_turn(bool rightHalf, bool movingRight, int32_t sx, int32_t left, int32_t right) {
  if (!rightHalf) return movingRight ? sx > left + 144 : sx < left + 40;
  return movingRight ? sx > right - 40 : sx < right - 144;
}

uint8_t Tk21_anime(TASK* task) {
  int32_t* vars = Game_Work.animeVars;
  // The same offset serves every work area of the family, so one function can animate the vehicle,
  // its shells and the effects. animWord cannot be moved in one struct alone.
  int32_t& word = *reinterpret_cast<int32_t*>(task->work + kTk21AnimWord);
  vars[0] = word;
  vars[1] = task->posLink->vy;
  vars[2] = 1;
  vars[3] = -1;
  const uint8_t ended = Anime_exec(task);
  word = vars[0];
  task->posLink->vy = vars[1];
  if (vars[2] == 0) task->hitDef = nullptr;
  return ended;
}

void Tk21_explode(TASK* task) {
  Pal_release(task);
  Enemy_priority(task, 0x1001);
  task->hitDef = nullptr;
  Enemy_state_note(task, "Tk21_explode");
  Enemy_se(kSeShell);
  // The effect function is called on the shell's own task, so the shell turns into its explosion
  // without a new task. Its palette and damage box have to be given up first.
  Enemy_effect("EFECT_BOMB3X4")(task);
}

void Tk21_effect(TASK* task, uint16_t bank, uint16_t palette, uint16_t priority, uint32_t animation, bool offScreen) {
  Obj_set(task, bank);
  Pal_set(task, palette, 0);
  Enemy_priority(task, priority);
  Anime_set(task, animation, 256);
  task->message[0] = offScreen ? 1 : 0;
  Task_enter(task, effectStep);
}

void Tk21a_Task(TASK* task) { setup(task, kTk21Wreck); }
void Tk21b_Task(TASK* task) { setup(task, kTk21Wreck | kTk21B); }
void Tk21c_Task(TASK* task) { setup(task, 0); }

void Tk21_Canon_Task(TASK* task) {
  const TK21_PART_WORK* w = Task_work<TK21_PART_WORK>(task);
  TASK_POS& p = *task->posLink;
  const int32_t speed = static_cast<int16_t>(Level_value(task, kTk21ShellSpeedLevel));
  p.vx = Enemy_faces_right(task) ? speed * 256 : -speed * 256;
  p.vy = 0;
  if (w->flags & kTk21Raised) p.y = Add32(p.y, Px(8));
  Obj_set(task, 22);
  Anime_set(task, 2, 256);
  Pal_set(task, 975, 0);
  // Shells of a volley get rising priorities: number 1 has 0xE0F0, number 2 has 0xE0F1.
  Enemy_priority(task, static_cast<uint16_t>(0xE0EF + w->shotNumber));
  task->drawFlags |= kLayerOption0;
  Pos_update(task);
  Task_enter(task, shellStep);
}

void Tk21_Canonsmk_Task(TASK* task) {
  task->drawFlags ^= kMirrored;
  Tk21_effect(task, 24, 520, static_cast<uint16_t>(0x1001 + Task_work<TK21_PART_WORK>(task)->shotNumber), 11, false);
}
void Tk21_Ba_Hibana_Task(TASK* task) { Tk21_effect(task, 24, 840, 0xE0ED, 10, true); }
void Tk21_Suna_Task(TASK* task) { Tk21_effect(task, 24, 516, 0xE0ED, 93, true); }
void Tk21_Atmsmk_Task(TASK* task) {
  Obj_at_parent(task, 0, 0);
  Tk21_effect(task, 22, 536, 0x1001, 3, true);
}

// ---- the animation calls ----

namespace {

template <TaskFn fn>
void partCall(TASK* t, const char* name, int16_t dx, int16_t dy) {
  TASK* p = Task_make(t, fn, 32, name);
  if (p != &DummyTask) Obj_set_child(t, p, dx, dy);
}

void blinkCall(TASK* t, AnimOperands&) { t->drawFlags2 |= kEvenFrames; }
void sandCall(TASK* t, AnimOperands&) { partCall<Tk21_Suna_Task>(t, "Tk21_Suna_Task", 0, 0); }
void sparksCall(TASK* t, AnimOperands&) { partCall<Tk21_Ba_Hibana_Task>(t, "Tk21_Ba_Hibana_Task", 0, 0); }
void cannonCall(TASK* t, AnimOperands&) {
  TK21_WORK* w = work(t);
  Enemy_se(kSeCannon);
  ++w->shotNumber;
  TASK* s = Task_make(t, Tk21_Canon_Task, 32, "Tk21_Canon_Task");
  if (s != &DummyTask) {
    Obj_set_child(t, s, -30, 44);
    // Written after Task_make, so this relies on the shell not having run yet: Tk21_Canon_Task
    // reads the number for its priority and the flags for its raised start.
    Task_work<TK21_PART_WORK>(s)->shotNumber = w->shotNumber;
    Task_work<TK21_PART_WORK>(s)->flags = w->flags;
  }
  TASK* m = Task_make(t, Tk21_Canonsmk_Task, 32, "Tk21_Canonsmk_Task");
  if (m != &DummyTask) {
    Obj_set_child(t, m, 0, 10);
    Task_work<TK21_PART_WORK>(m)->shotNumber = w->shotNumber;
  }
}
void wreckCall(TASK* t, AnimOperands&) {
  if (has(t, kTk21Wreck)) {
    Enemy_priority(t, kWreckPriority);
    GeoObj_set(t, (has(t, kTk21B) ? gWreckB : gWreckA).facing(Enemy_faces_right(t)));
    Enemy_attack(t, &kCrush);
  }
  // From here the solid shape, where there is one, stands in for the ride box; variant C is left
  // with neither.
  Ride_regist(t, nullptr);
}
void soldierCall(TASK* t, AnimOperands&) {
  TK21_WORK* w = work(t);
  TASK* s = Task_make(t, Tk21_Hei_Task, 16, "Tk21_Hei_Task");
  // A refused soldier leaves the wreck nothing to wait for.
  if (s == &DummyTask) return;
  Obj_set_child(t, s, 0, 0);
  w->soldierPresent = 255;
  Task_work<TK21_HEI_WORK>(s)->behaviour = w->behaviour;
}
void rushCall(TASK* t, AnimOperands&) {
  Enemy_se(kSeBlast);
  Efect_rush_start(t, gRushHandle);
}
void missileCall(TASK* t, AnimOperands&) { Tk21_missile_fire(t); }
void itemCall(TASK* t, AnimOperands&) {
  const TK21_WORK* w = work(t);
  const uint16_t words[7] = {
      static_cast<uint16_t>(w->itemKind), static_cast<uint16_t>(w->itemParam), 0, 0, 0, 0, 0xFFFF};
  Enemy_drop_item(t, words, 0, 0);
}

}  // namespace

void Tk21_install() {
  for (int i = 0; i < 16; ++i) gRushPieces[i] = Enemy_effect(i % 2 ? "EFECT_BOMB3X4" : "EFECT_BOMB2X3");
  gRushRow.function.table = gRushPieces;
  gRushHandle = Rush_row_register(&gRushRow);
}

void Tk21_calls() {
  Anim_call_register(kBlinkCall, kOwnerLater, "Tk21_blink", 0, blinkCall);
  Anim_call_register(kSandCall, kOwnerLater, "Tk21_suna_make", 0, sandCall);
  Anim_call_register(kSparksCall, kOwnerLater, "Tk21_hibana_make", 0, sparksCall);
  Anim_call_register(kCannonCall, kOwnerLater, "Tk21_canon_fire", 0, cannonCall);
  Anim_call_register(kWreckCall, kOwnerLater, "Tk21_wreck", 0, wreckCall);
  Anim_call_register(kSoldierCall, kOwnerLater, "Tk21_hei_make", 0, soldierCall);
  Anim_call_register(kRushCall, kOwnerLater, "Tk21_bomb_rush", 0, rushCall);
  Anim_call_register(kMissileCall, kOwnerLater, "Tk21_missail_fire", 0, missileCall);
  Anim_call_register(kItemCall, kOwnerLater, "Tk21_item_drop", 0, itemCall);
}

}  // namespace later_enemy
