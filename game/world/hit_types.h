// The records of the hit system that the ride table and the object services
// read: HIT_BOX, and a victim's damage definition HIT_DEF. The hit pages and
// the damage rules that use the rest of HIT_DEF are the hit system's own.
#pragma once
#include <cstdint>

// A rectangle relative to an object's position, whole pixels, as drawn for
// an object that is not mirrored: x to x + w, y to y + h (y up). A list of
// boxes ends with a box whose four values are 0x8000.
struct HIT_BOX {
  int16_t x, y, w, h;
};
constexpr int16_t kHitBoxEnd = -0x8000;

struct HIT_DEF {
  uint16_t key;
  uint16_t sideFlags;
  const uint16_t* factors;  // default, then {type, factor} pairs to type 0xFFFF; may be null
  uint8_t fixedDamage;
  uint8_t mode;
  HIT_BOX bounds;
  const HIT_BOX* boxes;  // ends with the marker box; empty: the bounds alone
};

struct TASK;
// Debug: queues the outline of the box placed on the task, in screen pixels
// (y up); mirroring negates the offset and the size of that axis.
void Hit_box_draw(const TASK* task, const HIT_BOX* box, uint32_t colour);
