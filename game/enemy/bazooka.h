// The bazooka the foot soldiers of both sides carry (bank 80): an aim
// rounded to the weapon's steps, the firing animation and the muzzle by aim
// and facing, the barrel's raise and lower, the fire routine with its probe
// from the shoulder, the shells (along an aim, or straight ahead), the
// back-blast smoke, and the bazooka a dying or fleeing soldier drops. The
// enemies' parts carry "Tk61", the allies' "OuenBaz"; the allies' shells hit
// the enemy sides.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace enemy {

constexpr uint16_t kBazookaBank = 80;
constexpr uint16_t kBazookaPalette = 5308;

// An aim's rounding: the bias added, then the mask (4, 8 or 16 directions).
struct BazookaAim {
  uint8_t bias, mask;
};
constexpr BazookaAim kAim4{32, 0xC0}, kAim8{16, 0xE0}, kAim16{8, 0xF0};

// The aim index (0-15, sixteenths of a turn) of an angle.
uint8_t Bazooka_aim_index(uint8_t angle, uint8_t bias, uint8_t mask);
// The firing animation of an aim index for the facing (right: flip x set).
uint8_t Bazooka_fire_anim(uint8_t aim, bool right);
struct BazookaOffset {
  int16_t x, y;
};
// The muzzle of an aim index (0-15) from the soldier, added unmirrored: the
// right-facing row differs at index 12 only.
BazookaOffset Bazooka_muzzle(uint8_t aim, bool right);
// The barrel's raise goal in elevation half-steps: above the horizontal
// (indexes 0-8, animation 41's 17 frames) and below it (9-15, animation
// 43's 13 frames).
uint8_t Bazooka_raise_goal_high(uint8_t aim, bool right);
uint8_t Bazooka_raise_goal_low(uint8_t aim, bool right);
// The lowering's start from the elevation step: a barrel past the vertical
// (8 half-steps above, 6 below) comes down on the other side; true when the
// soldier then turns about.
bool Bazooka_lower_from(uint8_t* step, bool low);

// Whose bazooka: the names its parts are made with and what its shells hit.
enum class BazookaSide : uint8_t { kEnemy, kAlly };
// One shell along the aim index from the muzzle (the row of `right`), its
// back-blast smoke there; a muzzle the soldier's shoulder (15 px up) cannot
// reach bursts the shell on its first run.
void Bazooka_fire(TASK* soldier, uint8_t aim, bool right, BazookaSide side);
// The bazooka flying out of the soldier's hands from (dx, dy), mirrored as
// the soldier faces, away from the hit's side (`direction`, the hit
// direction byte).
TASK* Bazooka_drop(TASK* soldier, int16_t dx, int16_t dy, uint8_t direction, BazookaSide side);

// The shells' work: life, aim index, water latch.
struct BAZOOKA_SHELL_WORK {
  int16_t life;
  uint8_t aim;
  uint8_t water;  // 255 once the shell has met water
};
static_assert(sizeof(BAZOOKA_SHELL_WORK) == 4);
struct BAZOOKA_DROP_WORK {
  int32_t gravity;
};

// The parts, by their names.
void Tk61_Canon_Task(TASK* task);
void Tk61_Canon_Lr_Task(TASK* task);  // straight ahead
void Tk61_Canonsmk_Task(TASK* task);
void Tk61_Drop_Bzkr_Task(TASK* task);
void OuenBaz_Canon_Task(TASK* task);
void OuenBaz_Canonsmk_Task(TASK* task);
void OuenBaz_Drop_Bzkr_Task(TASK* task);
// A shell's burst, also its first step when the fire routine's probe met the
// map.
[[noreturn]] void Bazooka_shell_burst(TASK* task);

}  // namespace enemy
