// The vehicles' attachment points, chosen by their animations through the
// animation-call routines that take a 16-bit index.
//
// Table Mount_Record_Table, a row per mount record (6 signed bytes): the
// tank's vulcan mount x, y, its grenade point x, y and its cannon muzzle x, y,
// pixels from the body's centre as drawn facing right (y up).
// Table Anchor_Record_Table, a row per anchor record (2 signed bytes): the
// jet's cockpit point x, y, where its pilot, gun and effects stand.
// Neither table has a blob; the load refuses one.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

struct MOUNT_RECORD {
  int8_t gunX, gunY;
  int8_t grenadeX, grenadeY;
  int8_t muzzleX, muzzleY;
};
struct ANCHOR_RECORD {
  int8_t x, y;
};

extern const TableDef kMountRecordTable;
extern const TableDef kAnchorRecordTable;

// Record n into *out; false (and *out all 0) when the table has no row n.
bool Mount_record_get(uint32_t n, MOUNT_RECORD* out);
bool Anchor_record_get(uint32_t n, ANCHOR_RECORD* out);
