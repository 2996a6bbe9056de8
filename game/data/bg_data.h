// The background areas' program data.
//
// Bg_Area_Table, one row per background area 0-23: the area's animation set
// (16-bit, 0xFFFF none), a spare 16-bit 0, then per layer 0-2 its width and
// height in pages (16-bit each) and the blob offset of its map (32-bit):
// width x height 32-bit page numbers, column by column (entry row + column x
// height), -2 for no page; pages are file numbers 0-510 of the page file.
//
// Bg_Anim_Set_Table, by animation set number: the blob offset (32-bit) and
// count (16-bit, then a spare) of the set's entries, 22 bytes each: animation
// file number, flags (bits 0-1 the layer, bits 2-4 the depth kind 0-2 or
// 4-6), x, y (map pixels), columns, rows (at most 9 records in all), frames
// (1-8), period, repeat spacing, repeat count, first image (16-bit each).
//
// Bg_Write_Table, one row per area: blob offset and count (at most 72) of the
// area's overwrite entries, 6 bytes each: x, y (map pixels of a page's corner)
// and layer 0-2 (signed 16-bit each).
//
// Bg_Area7_Table, 60 rows, one per page slot of area 7: the map index in the
// slot's layer map (-2 no page), the slot's offset x and y, and its starting
// wanted state (a page, or -2 nothing known, -3 nothing to show) (signed
// 16-bit each).
//
// Bg_Dig_Mask_Table, five rows, one per edge-code bit 0-4: blob offset and
// count (at most 64) of the table's code offsets (bytes 0-63) inside a dug
// cell's 64 codes.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kBgAnimSetTable;
extern const TableDef kBgAreaTable;
extern const TableDef kBgWriteTable;
extern const TableDef kBgArea7Table;
extern const TableDef kBgDigMaskTable;

constexpr int kBgAreas = 24;
constexpr int kBgLayers = 3;
constexpr int kBgSlots = 60;
constexpr int32_t kBgNoPage = -2;
// A page file's header is 4,096 bytes: after its first 8 bytes room for 511
// (offset, size) pairs, so its file numbers run 0-510.
constexpr int32_t kBgMaxPages = 511;
constexpr int kBgAnimRecords = 9;
constexpr int kBgAnimFrames = 8;
constexpr int kBgWriteEntries = 72;
constexpr int kBgDigMasks = 5;
constexpr int kBgDigMaskCodes = 64;

struct BgLayerMap {
  uint16_t width = 0, height = 0;
  const uint8_t* pages = nullptr;  // width x height 32-bit page numbers
  int32_t page(uint32_t i) const { return Le_s32(pages + 4 * i); }
};

struct BgAnimEntry {
  uint16_t file, flags;
  int16_t x, y;
  uint16_t columns, rows, frames, period, spacing, repeat, first;
};

struct BgWriteEntry {
  int16_t x, y, layer;
};

struct BgArea7Slot {
  int16_t mapIndex, x, y, preset;
};

// False when the area (or its table) is not in the program data.
bool Bg_area_present(uint32_t area);
uint16_t Bg_area_anim_set(uint32_t area);
BgLayerMap Bg_area_map(uint32_t area, int layer);
uint32_t Bg_anim_sets();
// Entries of animation set n (0 for a set that does not exist).
uint32_t Bg_anim_set_size(uint32_t n);
BgAnimEntry Bg_anim_set_entry(uint32_t n, uint32_t i);
uint32_t Bg_write_list_size(uint32_t area);
BgWriteEntry Bg_write_list_entry(uint32_t area, uint32_t i);
bool Bg_area7_present();
BgArea7Slot Bg_area7_slot(uint32_t slot);
uint32_t Bg_dig_mask_size(uint32_t bit);
uint8_t Bg_dig_mask_code(uint32_t bit, uint32_t i);
