// The staff roll's program data beside its template list (Menu_Sprite_Table,
// list kListStaffRoll).
//
// Tables (little-endian rows):
//   Roll_Credit_Table  59 rows: template entry, gap in pixels of scroll
//                      (16-bit each); 58 credits, then the end record, whose
//                      template entry is 0 (its gap is the last one added)
//   Roll_Chain_Table   8 rows: for band tiles 8-15 in order, the tile (list
//                      entry, 8-bit) a tile is put next to when it has left
//                      the screen
//   Roll_Tex_Table     1 row: blob offset, length (32-bit each) of the
//                      0x4800-byte block reloaded into texture slot 15
//
// The load refuses another count of credits, a credit naming entry 0 or an
// entry past the template, an end record naming an entry, gaps that add up
// to 0, a chain leaving its band, and a block of another size.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

constexpr int kRollCredits = 58;
constexpr int kRollBandTiles = 8;
constexpr int kRollFirstBandTile = 8;  // upper band 8-11, lower band 12-15

struct ROLL_CREDIT {
  uint16_t entry;  // of the roll's template; 0 ends the schedule
  uint16_t gap;
};

extern const TableDef kRollCreditTable;
extern const TableDef kRollChainTable;
extern const TableDef kRollTexTable;

// The schedule, end record included, into out (room for kRollCredits + 1);
// without program data out holds only an end record. The records before it.
int Roll_schedule_fetch(ROLL_CREDIT* out);
// The tile that band tile `tile` (8-15) is put next to; the tile itself
// without program data.
int Roll_chain(int tile);
// The slot-15 block (kTitleTexBlockBytes), null without program data.
const uint8_t* Roll_tex_block();
