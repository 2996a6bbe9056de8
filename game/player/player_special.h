// The weapons that fire something other than a bullet: the runner that drops
// and races along the ground (13), the rolling flame with its chain of fire
// (4 and 9), the bomb that bounces three times (14) and the heavy shell (15);
// and the short explosions animation scripts place (call rows 14 and 15).
//
// Each shot gives back the live-shot slot it holds, once, whichever way it
// ends.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/player/player_weapons.h"
#include "game/world/hits.h"

namespace player {

struct RUNNER_WORK {
  uint8_t direction;
  uint8_t owner;
  uint8_t weapon;
  uint8_t dash;    // 255: launched moving the way it faces
  uint8_t splash;  // 255 once its splash was made
  uint8_t stop;    // 255 after a move that reported result bit 0x20
  uint8_t weaponCopy;
  uint8_t attackDelay;
  const ATTACK_DEF* table;
  uint8_t pose;  // 0-4, read by its dash smoke
};

struct FLAME_WORK {
  uint16_t angle;  // 8.8
  uint8_t owner;
  uint8_t weapon;
  int16_t life;  // a segment's counter
  int32_t savedVy;
  uint8_t spawn;
  uint8_t segments;    // bit 7 after the first segment
  uint8_t variant;     // 0 weapon 4, 255 weapon 9
  int32_t offX, offY;  // a segment's place behind the one it chases
};

struct BOUNDER_WORK {
  uint8_t direction;
  uint8_t owner;
  uint8_t weapon;
  uint8_t surface;  // angle of the surface last met
  int32_t savedVx, savedVy;
  uint8_t bounces;
  uint8_t weaponCopy;
};

struct SHELL_WORK {
  uint8_t direction;
  uint8_t owner;
  uint8_t weapon;
  uint8_t splash;
  int32_t targetVx, targetVy;
  uint8_t weaponCopy;
};

// What the script explosions carry from their maker to their first frame.
struct SCRIPT_BOMB_WORK {
  const ATTACK_DEF* attack;  // null: no attack
};

// The shots keep the three bytes the shot set-up writes first.
static_assert(offsetof(RUNNER_WORK, weapon) == 2 && offsetof(BOUNDER_WORK, weapon) == 2);
static_assert(offsetof(SHELL_WORK, weapon) == 2);
static_assert(sizeof(RUNNER_WORK) <= kShotHoldAt && sizeof(FLAME_WORK) <= kShotHoldAt);
static_assert(sizeof(BOUNDER_WORK) <= kShotHoldAt && sizeof(SHELL_WORK) <= kShotHoldAt);

extern const ATTACK_DEF Runner_Bomb_Table[8];
extern const ATTACK_DEF Proc_Bomb_Def[3];
extern const ATTACK_DEF Flame_Head_Def;
extern const ATTACK_DEF Flame_Segment_Def;
extern const ATTACK_DEF Bounder_Def;
extern const ATTACK_DEF Bomb_Nml_Def;
extern const ATTACK_DEF Shell_Def[2];  // horizontal, vertical
extern const ATTACK_DEF Hard_Shell_Bomb_Def;

// The shot tasks.
void Pshot_runner(TASK* task);     // 13
void Pshot_flame(TASK* task);      // 4
void Pshot_flame_alt(TASK* task);  // 9
void Pshot_bounder(TASK* task);    // 14
void Pshot_shell(TASK* task);      // 15

// What they make.
void DASH_SMOKE_TASK(TASK* task);
void FIRE_1ST_TASK(TASK* task);
void FIRE_TASK(TASK* task);
void BOMB_NML_TASK(TASK* task);
void HARD_SHELL_BOMB_TASK(TASK* task);
void BOMB_TASK(TASK* task);
void proc_BOMB_TASK(TASK* task);

// The later bounce's horizontal speed on a surface of the angle (64 level):
// its size kept up to 3 px, pointing down the slope.
int32_t Bounder_slope_vx(int32_t savedVx, uint8_t surface);

// Call rows 14 and 15: {x, y, animation select, attack} at the animated task.
TASK* Anim_proc_bomb(TASK* task, int8_t x, int8_t y, uint8_t select, uint8_t attack);
TASK* Anim_bomb(TASK* task, int8_t x, int8_t y, uint8_t select, uint8_t index);
void Player_special_anim_calls();

}  // namespace player
