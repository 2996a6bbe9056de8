// Level_Table: the objects' difficulty tables, one row per table. A table is
// a run of 16-bit values in the blob (row: its byte offset and its count of
// values, 32-bit each): the mode (0 plain, 1 percent, 2 group), rows of a
// difficulty key and 16 values (first key 0, keys rising) ended by the key
// 0xFFFF; in mode 2 then the groups' own mode (0 or 1) and groups of 8 values,
// which the rows' values name.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kLevelTable;

constexpr uint16_t kLevelEndKey = 0xFFFF;
constexpr uint32_t kLevelColumns = 16;

struct LevelTableView {
  const uint8_t* values = nullptr;  // count little-endian 16-bit values
  uint32_t count = 0;
  uint16_t at(uint32_t i) const { return Le_u16(values + 2 * i); }
};

uint32_t Level_tables();
// Table n, or an empty view when n is not a table.
LevelTableView Level_table(uint32_t n);
