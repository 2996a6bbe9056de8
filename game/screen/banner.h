// The mission banners: "MISSION 1 START" when a mission begins (enemy id
// 0xD8 of the spawn script) and "MISSION 1 COMPLETE" after the stage result
// (the stage flow), or the FINAL MISSION forms, spelled by single letters
// (Moji_Task) that fly in, spin to rest, blink and scatter. Neither shows
// outside a game a player has started.
#pragma once
#include <cstdint>

#include "game/core/task.h"

constexpr uint16_t kBannerStartEnemyId = 0xD8;

// The banner task's work area; the creator writes row + 1 into the first word.
struct BANNER_WORK {
  int16_t row;
  uint16_t next;   // the next letter of the row's list
  uint16_t count;  // the row's letters
  int16_t timer;
  int32_t numberCell;
  uint8_t banner;  // kBannerComplete or kBannerStart
};

// A letter's work area: its record copied in, the number cell, the spin
// (16.8 turns, 0x10000 one turn), the position and velocity (16.16, view
// coordinates, y up) and whether this frame drew it.
struct MOJI_WORK {
  uint16_t cell;
  int16_t targetX, targetY;
  uint16_t numberCell;
  int32_t spin;
  int32_t x, y, vx, vy;
  uint8_t shown;
};

// Banner phases, the banner's second message byte.
enum : uint8_t { kMojiFlyIn = 0, kMojiBlink = 1, kMojiScatter = 2 };

void Mission_Complete_Task(TASK* task);
void Mission_Start_Task(TASK* task);
void Moji_Task(TASK* task);

// What a letter shows at spin A (256 per turn): the horizontal zoom, whether
// it shows its back (mirrored, back palette), and the brightness steps
// (towards palette 512 when positive, 513 when negative).
struct MOJI_LOOK {
  int16_t zoomX;
  bool back;
  int brightness;
};
MOJI_LOOK Moji_look(int32_t spin);
// One axis of the steering towards the resting point: the new velocity.
int32_t Moji_steer(int32_t velocity, int32_t position, int32_t target);
// One axis of the scatter from the centre (160, 128): the velocity.
int32_t Moji_scatter_x(int32_t x);
int32_t Moji_scatter_y(int32_t y);
