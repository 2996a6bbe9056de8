// Object_Set_Table: the 133 object banks by number, each with its code and
// the two file names made from it ("pvr_" + code + ".bin" for its textures,
// "cmp_" + code + ".bin" for its composition), the stage bank lists and the
// player-form lists. The banks' animation tables and hit-box lists are
// program data (game/data/objdata.h).
#pragma once
#include <array>
#include <cstdint>

constexpr int kObjBanks = 133;
constexpr int kObjStageLists = 25;
constexpr int kObjPlayerLists = 24;

struct OBJECT_SET_ROW {
  int32_t bank;  // = the row number; -1 ends a list
  const char* code;
  const char* textureFile;
  const char* compositionFile;
};

// Rows 0-132 and the end row (bank -1, names null).
extern const std::array<OBJECT_SET_ROW, kObjBanks + 1> Object_Set_Table;

// Bank lists in the row form, each ended by the end row. Entry 0 of
// Object_Stage_Lists is the boot list of the common banks, entry s + 1 the
// list of stage index s (null: none).
extern const OBJECT_SET_ROW* const Object_Stage_Lists[kObjStageLists];
// By the stage object-list number: the player-form list (banks of character
// 0; the loader adds the character).
extern const OBJECT_SET_ROW* const Object_Player_Lists[kObjPlayerLists];
// The bank of row `slot` of the player-form list of stage object-list number
// `stage` (character 0's), -1 past its end or for a number without a list.
int32_t Player_set_row(uint32_t stage, uint32_t slot);

// The tags this program chose where the bank codes leave them open.
struct ObjCodeTags {
  const char* characters[6];  // the six player characters, in order
  const char* vehiclePrefix;  // the letters of the vehicle banks 4 and 71-76
};
extern const ObjCodeTags kObjCodeTags;
