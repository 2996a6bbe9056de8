// The beam of weapons 6 and 11: the players' animation scripts renew a beam
// record per player (call rows 4 and 13), and one LASER_TASK per player draws
// the beam from the muzzle to the first wall, body or screen edge, deals its
// damage along the way, throws sparks where it stops, and fades out a few
// frames after the renewals stop. The stage loop keeps the beams' sound.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hits.h"

namespace player {

struct LASER_AIM {
  int16_t x, y;  // the muzzle from the player, pixels, facing right
  int16_t keep;  // frames it stays lit
  int8_t code;   // 0 level, 1 up, -1 down, else an angle
  TaskRef task;  // the player's LASER_TASK; resolves to nothing once it is gone
};
extern LASER_AIM Laser_aims[2];
// 255 while player n's LASER_TASK runs.
uint8_t Laser_alive(int n);
// The LASER_TASKs running, counted in the ring: a beam killed with its
// player's children (a rejoin, a restart) is gone from the count at once.
int8_t Laser_live_count();
// Whether sound 106 is held.
extern int8_t Laser_sound_flag;

struct LASER_WORK {
  uint8_t player;
  uint8_t direction;  // 0 level, 64 up, 192 down, else the angle
  int16_t keep;
  uint16_t stamp;  // the frame of the last follow
  int16_t x, y;    // the muzzle, x as mirrored
  uint8_t var1, var2;
  uint8_t blocked;  // 255: the muzzle lies inside the map
  uint8_t endFlag;  // 1: the last trace met a wall or a body
  uint8_t variant;  // bit 0 weapon 11, bit 1 form 1
  uint8_t followed;
  uint8_t turned;  // the player turned round in the last follow
};

struct SPARK_WORK {
  int32_t accel;
  uint8_t done;
};

extern const ATTACK_DEF Laser_Level_Def[2][2];   // [lit, fading][variant 1, others]
extern const ATTACK_DEF Laser_Sloped_Def[2][2];  // the same
extern const ATTACK_DEF Laser_Blocked_Def;

void Laser_aim_set(int n, int16_t x, int16_t y, int8_t code);
void Laser_keep(TASK* player, int n, int16_t frames);
void Laser_off(int n);
void Laser_reset();
void Laser_sound_step();

void LASER_TASK(TASK* task);
void SPARK_TASK(TASK* task);
void SPARKu_TASK(TASK* task);
void SPARKd_TASK(TASK* task);

// The renewal of the animation scripts: the muzzle at (x, y) from the
// player, the direction code; weapons 6 and 11 only.
void Player_laser_beam(TASK* task, int16_t x, int16_t y, int8_t code);
void Player_beam_anim_calls();

}  // namespace player
