// The players' rocket and blast shots (weapons 2, 3, 7, 8 and 12), the muzzle
// flash some weapons show, the rockets' smoke trail, and the shot set-up
// every player and vehicle shot receives from its maker.
//
// A rocket steers by two harmless warning attacks ahead of it: every attack
// leaves the touched tasks with the most and the fewest hit points in the hit
// system's result slots. Every rocket and blast gives back the live-shot
// slot it holds, once, however it ends.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/player/player_weapons.h"
#include "game/world/hits.h"

namespace player {

// The shot parameters: the first three bytes of a new shot's work area.
void Pshot_set(TASK* shot, uint8_t direction, uint8_t player, uint8_t weapon);
// The same with weapon kind + 20 (the vehicle guns).
void Pshot_set_vehicle(TASK* shot, uint8_t direction, uint8_t player, uint8_t weapon);

struct ROCKET_WORK {
  uint16_t angle;  // 8.8; the high byte is the direction
  uint8_t player;
  uint8_t weapon;
  const ATTACK_DEF* warnA;
  const ATTACK_DEF* warnB;
  const ATTACK_DEF* contactH;
  const ATTACK_DEF* contactV;
  const ATTACK_DEF* homingContact;
  const ATTACK_DEF* homingWarn;
  int32_t drop;     // horizontal rocket: added to vy every frame
  int32_t damping;  // the drop spring's second term
  int16_t turnRate;
  uint16_t turnTarget;
  uint16_t heading;
  uint8_t spriteDir;  // 0-31
  uint8_t targetChoice;
  uint8_t variant;  // 3, 8 or 12
  uint8_t burstAnim;
  uint8_t life;
  uint8_t vertical;  // 255: flies along y
};
static_assert(offsetof(ROCKET_WORK, player) == 2 && offsetof(ROCKET_WORK, weapon) == 3);
static_assert(sizeof(ROCKET_WORK) <= kShotHoldAt);

struct BLAST_WORK {
  uint8_t direction;
  uint8_t player;
  uint8_t weapon;
  uint8_t subKind;  // 0-3
  uint8_t var15;    // the script's attack switch, kept between frames
};

// The smoke trail: halfword 0 the distance behind the rocket in pixels,
// halfword 1 the weapon kind; a ring of segments behind it.
struct SMOKE_SEGMENT {
  uint8_t heading;
  uint8_t speed;
  int8_t turnRate;
  uint8_t life;
  uint8_t growth;
  uint8_t spare;
  uint16_t length;  // 1/256 pixels
};
constexpr int kSmokeSegments = 8;
struct SMOKE_TRAIL_WORK {
  int16_t distance;
  uint16_t weapon;
  uint8_t speed;
  uint8_t next;  // the ring's next record
  uint8_t tick;
  uint8_t spare;
  SMOKE_SEGMENT segments[kSmokeSegments];
};

struct FIRE_WORK {
  uint8_t weapon;
  uint8_t direction;
};

// Attack definitions.
extern const ATTACK_DEF Rocket_Contact[2][2];  // [rocket 3, 8][horizontal, vertical]
extern const ATTACK_DEF Rocket_Warn_H[2];      // A, B
extern const ATTACK_DEF Rocket_Warn_V[2];
extern const ATTACK_DEF Homing_Contact;
extern const ATTACK_DEF Homing_Warn;
extern const ATTACK_DEF Blast_Attack[2][3];  // [blast 2, 7][toward ±x, up, down]

// The shot tasks by weapon kind.
void Pshot_rocket(TASK* task);         // 3
void Pshot_rocket_strong(TASK* task);  // 8
void Pshot_homing(TASK* task);         // 12
// The homing rocket without its own palette (the vehicle gun's kind 21).
void Pshot_homing_plain(TASK* task);
void Pshot_blast(TASK* task);        // 2
void Pshot_blast_large(TASK* task);  // 7
// The two variants of palette 2156, which no shot table of the forms names.
void Pshot_blast_2(TASK* task);
void Pshot_blast_3(TASK* task);

// The muzzle flash of weapons 3, 8 and 12-15; nothing for the others.
void Pwpn_Fire_start(TASK* player, uint8_t weapon, uint8_t direction, int16_t dx, int16_t dy);
void Pwpn_Fire_Task(TASK* task);
// 255 for the weapon kinds with a muzzle flash.
extern const uint8_t Pwpn_Fire_Table[20];

// A rocket's smoke trail, a child of the rocket.
TASK* P_rocket_smoke_make(TASK* rocket, int16_t distance, uint16_t weapon);
void P_ROCKET_SMOKE_TASK(TASK* task);

}  // namespace player
