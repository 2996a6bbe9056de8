// The sound requests' tables.
//
// Se_Table: one 28-byte row per sound number 0-331, little-endian: driver
// bytes (0, 1), bank (2, signed), number in the bank or voice number (3,
// signed), kind (4: 0 none, 1 and 2 effect, 3 voice), volume (5), pan (6),
// 0 (7), pitch (8, 16-bit), target volume (10), target pan (11), target pitch
// (12, 16-bit), 0 (14-15), volume, pan and pitch ramp times (16, 20, 24,
// 32-bit). A voice row's number is below kVoiceCount.
//
// Se_Remap_Table: the remap lists of the sound sets, a pair per row in list
// order: set (1-4), a spare byte, the number remapped (162-331) and the
// number played instead (1-331), 16-bit each.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kSeTable;
extern const TableDef kSeRemapTable;

constexpr uint32_t kSeRows = 332;
constexpr uint32_t kSeRowSize = 28;
constexpr int kSeLast = 331;
constexpr int kSeRemapFirst = 162;
constexpr int kSoundSets = 5;
constexpr int kVoiceCount = 35;

// Offsets in a Se_Table row.
struct SeRow {
  static constexpr uint32_t kBank = 2, kNumber = 3, kKind = 4, kVolume = 5, kPan = 6, kPitch = 8, kTargetVolume = 10,
                            kTargetPan = 11, kTargetPitch = 12, kVolumeRamp = 16, kPanRamp = 20, kPitchRamp = 24;
};
enum : uint8_t { kSeKindNone = 0, kSeKindEffect = 1, kSeKindEffect2 = 2, kSeKindVoice = 3 };

// Copies the 332 rows into table (kSeRows x kSeRowSize bytes); false, with the
// table zeroed, when the program data is not loaded.
bool Se_table_copy(uint8_t* table);
// The number set's list plays in place of n, or n itself.
uint16_t Se_remap(int set, uint16_t n);
