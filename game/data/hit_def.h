// Hit_Def_Table: the victims' damage definitions (HIT_DEF), which the object
// banks' hit-box lists name by row and animation scripts and task code put
// into a task's hit definition field.
//
// A row, 24 bytes little-endian:
//   0  key (16-bit)          2  side flags (16-bit)
//   4  fixed damage (8-bit)  5  mode (8-bit)        6  0 (16-bit)
//   8  bounding box x, y, w, h (signed 16-bit each)
//   16 factor table: blob offset (32-bit), kNoHitData for none
//   20 box list: blob offset (32-bit), kNoHitData for an empty list
// The blob holds the factor tables (a default factor, then {type, factor}
// pairs up to the type 0xFFFF) and the box lists (boxes of four signed 16-bit
// values up to the box whose four values are all 0x8000). The check refuses
// a table or list that does not end inside the blob.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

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

constexpr uint32_t kNoHitData = 0xFFFFFFFFu;
constexpr uint16_t kFactorEnd = 0xFFFF;

struct HitDefLayout {
  static constexpr uint32_t kRowSize = 24;
  static constexpr uint32_t kKeyAt = 0, kSideAt = 2, kFixedAt = 4, kModeAt = 5, kBoundsAt = 8;
  static constexpr uint32_t kFactorsAt = 16, kBoxesAt = 20;
};

extern const TableDef kHitDefTable;

// The number of definitions, 0 without program data.
uint32_t Hit_def_count();
// Definition n, or null when there is no such row. The records stay valid
// until the program data is loaded again.
const HIT_DEF* Hit_def_get(uint32_t n);
