// Demo_Data_Table: the recorded input of the two attract demos, one stream of
// kDemoStreamBytes per demo. Rows: {blob offset, length} (32-bit each).
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

constexpr uint32_t kDemoStreams = 2;
constexpr uint32_t kDemoStreamBytes = 1536;

extern const TableDef kDemoDataTable;

// Demo n's stream (kDemoStreamBytes), or null when n is not a demo or the
// program data is not loaded.
const uint8_t* Demo_Data_Table(uint32_t n);
