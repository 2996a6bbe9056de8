// The players' grenades: the hand grenade that bounces, spins and bursts on
// its second landing, the fire bomb that bursts on a body or spreads a row of
// fire patches along the ground, and the sky form's homing rocket. Each is a
// task taken from grenade_func_tbl by form and bomb kind; each counts itself
// in its owner's live grenades while it lives and gives the count back once,
// however it ends.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hits.h"

namespace player {

// The first bytes of every grenade's work area, written by its maker.
struct GRENADE_SETUP {
  uint8_t player;
  uint8_t player2;  // kept, not read
  uint16_t angle;   // the throw angle × 256
  uint8_t kind;     // not read
  uint8_t aimed;
};
static_assert(sizeof(GRENADE_SETUP) == 6 && offsetof(GRENADE_SETUP, angle) == 2);

struct HAND_GRENADE_WORK {
  GRENADE_SETUP setup;
  uint16_t spinAcc;  // 8192 steps a turn
  int16_t spin;      // accumulator steps per frame
  uint16_t contact;  // 8.8 surface angle of the last move
  int16_t bounces;
  int32_t savedVx, savedVy;  // before this frame's move
  uint8_t burstFrame;        // the burst's next attack, 0-2
  uint8_t ended;
};

struct FIRE_BOMB_WORK {
  GRENADE_SETUP setup;
  int16_t spreadTimer;
  int8_t spreadCount;
  uint8_t ended;
};
struct FIRE_PATCH_WORK {
  int8_t steps;
};

struct GRENADE_ROCKET_WORK {
  GRENADE_SETUP setup;  // the angle is the heading, 8.8
  int32_t turnRate;     // 8.8 angle units × 65536 per frame
  uint16_t frameSelect;
  uint16_t homing;  // frames of steering left
  int32_t targetSpeed;
  uint8_t ended;
};

extern const ATTACK_DEF Grenade_hand_def;
extern const ATTACK_DEF Grenade_hand_burst_def[2];
extern const ATTACK_DEF Grenade_fire_probe_def;
extern const ATTACK_DEF Grenade_fire_burst_def;
extern const ATTACK_DEF Grenade_fire_patch_def;
extern const ATTACK_DEF Grenade_rocket_def;
extern const ATTACK_DEF Grenade_rocket_search_def;
extern const ATTACK_DEF Grenade_rocket_burst_def;

constexpr uint16_t kRocketHomingFrames = 450;

void Grenade_set(TASK* grenade, uint8_t angle, uint8_t player, uint8_t player2, uint8_t kind, uint8_t aimed);

void Pgrenade_hand(TASK* task);
void Pgrenade_fire(TASK* task);
void Pgrenade_rocket(TASK* task);
void FIRE_EFCT_TASK(TASK* task);

// The grenade task of a form (0-3) and bomb kind (0-3; above 3 counts as 0),
// null where the table has none.
TaskFn Grenade_task(uint8_t form, uint8_t kind);

// The body of Obj_air_drag, which the items reach through their player slot:
// horizontal speed 1/16 of the way to 0 (at least one unit), vertical 1/16 of
// the way to the falling speed of about 15.67 px.
void Air_drag(TASK* task);

// The rider's grenade thrown out of a vehicle: the grenade task, or the dummy
// task when the player is not alive or has no grenades left.
TASK* Player_grenade_throw(TASK* thrower, int n, int16_t dx, int16_t dy);

}  // namespace player
