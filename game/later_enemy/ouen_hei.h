// The support soldiers (id 0x84): soldiers on the players' side who hop into
// the scene, walk to a stand position, keep their place on the screen as the
// camera moves on, and fire at any enemy in their weapon's reach; nine kinds
// by look and weapon (grenades, a riot shield with a pistol or for bashing,
// a rifle, a machine gun, an arm gun, none). Their weapons, shots, flashes,
// spent cases and sparks carry enemies' looks and hit enemy-side boxes only;
// the test shot of the debug list hits the players.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

struct OUEN_HEI_WORK {
  int16_t kind;       // word 0: 0-8
  int16_t stop;       // word 1: the screen x it stops at (compared unsigned)
  int16_t hitPoints;  // word 2: 0 is stored back as 1
  int16_t burst;      // word 3: shots a burst, 0 the kind's
  int16_t direction;  // word 4: 0 by its screen side, 1 towards -x, else +x
  int16_t word5;
  int32_t gravity;
  uint32_t wideBox;  // the screen box for leaving the view: 1 the wide one
  int16_t resume;    // the screen x at which a +x walker walks on
  int16_t interval;  // the fire interval's count
  uint8_t shotsLeft;
  uint8_t ready;
  uint8_t seen;  // a target
  uint8_t probePhase;
  uint8_t var3;  // animation variable 3 (the arm gun's pose)
  uint8_t lastHit;
  uint8_t vars[3];  // animation variables 0-2
  uint8_t walking;  // 255 while the walk runs
  uint8_t plusX;    // 255 moving towards +x
};
static_assert(offsetof(OUEN_HEI_WORK, gravity) == 12 && offsetof(OUEN_HEI_WORK, resume) == 20);
static_assert(offsetof(OUEN_HEI_WORK, shotsLeft) == 24 && offsetof(OUEN_HEI_WORK, var3) == 28);
static_assert(offsetof(OUEN_HEI_WORK, vars) == 30 && offsetof(OUEN_HEI_WORK, plusX) == 34);

// A kind's look, animations (-1: the step is skipped) and default burst.
struct OuenHeiKind {
  uint16_t bank, palette;
  int16_t stand, hop, walk, aim, ready, fire, recover;
  uint8_t burst;
};
const OuenHeiKind& Ouen_hei_kind(int kind);
constexpr int kOuenHeiKinds = 9;

void Ouen_Hei_Task(TASK* task);
// The weapons' tasks.
void Ouen_T65_Shield_Task(TASK* task);
void Ouen_T65_Tama_Task(TASK* task);
void Ouen_T65_Efct_Task(TASK* task);
void Ouen_T206_Tama_Task(TASK* task);
void Ouen_T206_Efct_Task(TASK* task);
void Ouen_T206_Rifle_Task(TASK* task);
void Ouen_T331_Tama_Task(TASK* task);
void Ouen_T331_Yakkyou_Task(TASK* task);
void Ouen_T303_Arm_Task(TASK* task);
void Ouen_T303_Yakkyou_Task(TASK* task);
void Ouen_Grenade_Task(TASK* task);
// The debug list's test shot: words 0 kind (0 a bullet, else a grenade), 1
// speed in 1/256 px a frame, 2 the grenade's arc row (0-3).
void Ouen_Korosu_Tama_Task(TASK* task);

struct OUEN_KOROSU_WORK {
  int16_t kind, speed, arc;
  int16_t spare;
  int32_t gravity;
};
// The grenade's: its vertical acceleration and probe count.
struct OUEN_GRENADE_WORK {
  int32_t gravity;
  int16_t probes;
};
// The machine gun's bullet: the soldier's burst and shots left.
struct OUEN_SHOT_WORK {
  uint32_t attack;  // the rifle's: 0 its first frame's, 1 the rest
  int16_t burst;
  uint8_t shotsLeft;
};
struct OUEN_CASE_WORK {
  int16_t life;
};
struct OUEN_RIFLE_WORK {
  uint8_t ending;
};

// The rows the weapons' animation calls and the soldier's own take:
// 187-195 (193 with its one byte).
void Ouen_hei_calls_register();
void Ouen_hei_arms_calls_register();
// The machine gun's spread: the angle (256ths of a turn) of the n-th shot of
// a burst.
int8_t Ouen_mg_spread(int shot);
// The grenade's arc row {vy, gravity, vx} (16.16).
struct OuenArc {
  int32_t vy, gravity, vx;
};
OuenArc Ouen_grenade_arc(int row);
// The soldier's death from the next frame, with the hit he keeps (his
// shield's when it broke).
void Ouen_hei_die(TASK* soldier);
// The notes logged once a run are forgotten (tests).
void Ouen_hei_reset_notes();
void Ouen_hei_arms_reset_notes();

}  // namespace later_enemy
