// Demo_Player_Table: the players the demo stages (6, 7 and 8) place in their
// areas. Rows {demo stage (stage - 6, 0-2), area, player 1, player 2}: 8-bit,
// 8-bit, 16-bit, 16-bit. A player value 0-5 is a character, 6 or more a
// random one; bit 15 set: that player is absent.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

constexpr uint32_t kDemoStages = 3;

extern const TableDef kDemoPlayerTable;

// The pair of the demo stage's area; false (both absent) when the table has
// no row for it or the program data is not loaded.
bool Demo_Player_Table(uint32_t demo, uint32_t area, uint16_t pair[2]);
