// Stage_Table: the 14 stage records (record 8 is record 6 again). Row: kind
// flags (8-bit), a spare byte, the area count (16-bit, at least 1) and the
// blob offset of the STAGE_AREA entries (32-bit), 44 bytes each: close kind
// 0-5, reveal kind 0-7 (bytes), scroll script and first route point (indexes
// into their tables, 0xFFFF none), event table 0-25, start position, music
// 0-19 (16-bit each), the label (30 bytes, at most 29 characters and a zero),
// background area 0-23 (16-bit).
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kStageTable;

constexpr int kStageRecords = 14;
constexpr uint16_t kStageNone = 0xFFFF;
constexpr int kStageLabelBytes = 30;

struct STAGE_AREA {
  uint8_t closeKind;
  uint8_t revealKind;
  uint16_t scrollScript;  // kStageNone: none
  uint16_t routePoint;    // kStageNone: none
  uint16_t eventTable;
  uint16_t startPosition;
  uint16_t music;
  char label[kStageLabelBytes];
  uint16_t backgroundArea;
};

bool Stage_table_present();
uint8_t Stage_record_flags(uint32_t record);
uint32_t Stage_record_areas(uint32_t record);
// Area i of a record (i below its count).
STAGE_AREA Stage_record_area(uint32_t record, uint32_t i);
