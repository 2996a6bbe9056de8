// The object load tasks, which feed the object stream's request slots, and
// the accessors of the offset-table pack ("cmp_all.pak").
//
// Pack (little-endian): four header words (word 3 the entry count n), then
// n + 1 offsets from the start of the pack (0 = no entry; the last marks the
// end of the data). Entry i runs from its offset to the next non-zero offset.
#pragma once
#include <cstdint>

struct TASK;

// StageObjLoadTask's work area; its creator fills the stage index.
struct STAGE_OBJ_LOAD_WORK {
  int32_t stage;
  int32_t row;  // the next row of the stage's list
};
// PlayerObjLoadTask's work area; its creator fills all but the row counter.
// The set rows are character 0's banks of the stage's player-form list, so
// the offset is the character.
struct PLAYER_OBJ_LOAD_WORK {
  uint8_t slot;        // 0 player 1, 1 player 2
  uint8_t bankOffset;  // the character, added to each set row
  uint8_t stage;       // the stage object-list number: the background area
  uint8_t row;
};

// Requests the stage's banks one after another, then makes its list the
// loaded one; sets the parent's first message byte to 1 when done.
void StageObjLoadTask(TASK* task);
// Requests the banks of the stage's set rows (plus the offset) the player's
// areas do not already hold; sets the parent's first message byte to 1 when done.
void PlayerObjLoadTask(TASK* task);

// Entry i of a pack of packSize bytes, null when it has none or its bytes do
// not lie inside the pack.
const uint8_t* Pack_entry(const uint8_t* pack, uint32_t packSize, uint32_t i);
// Its size in bytes, 0 the same way.
uint32_t Pack_entry_size(const uint8_t* pack, uint32_t packSize, uint32_t i);
