// The object banks' program data: their animation scripts, animation tables
// and hit-box lists, and the constant palette banks 0-5.
//
// Tables (little-endian rows):
//   Anime_Script_Table  row: the script offset of one animation (32-bit; 0 =
//                       no animation); blob: every script, offset 0 reserved
//   Hit_Box_List        row: an index into the HIT_DEF table (16-bit)
//   Obj_Bank_Data       133 rows, one per bank: first animation row, animation
//                       count, first hit-box row, hit-box count (32-bit each);
//                       the bank's animation n is Anime_Script_Table row
//                       first + n, its hit-box set k Hit_Box_List row first + k
//   Palette_Bank_Table  row: bank (0-5), palette (0-511), 16 colours (16-bit
//                       each); palettes that no row gives are colour 0
//
// Every script is checked at load (game/data/anime_script.h), naming the
// bank, the animation and the offset of the fault.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kAnimeScriptTable;
extern const TableDef kHitBoxListTable;
extern const TableDef kObjBankDataTable;
extern const TableDef kPaletteBankTable;

constexpr int kPalConstBanks = 6;
constexpr int kPalBankPalettes = 512;
constexpr int kPalColors = 16;
constexpr int kPlayerCharacters = 6;

// A bank's animation table: count script offsets (little-endian 32-bit, 0 =
// no animation).
struct OBJ_ANIME_TABLE {
  const uint8_t* offsets;
  uint32_t count;
  uint16_t bank;
};
// A bank's hit-box list: count HIT_DEF indexes (little-endian 16-bit).
struct OBJ_HIT_LIST {
  const uint8_t* indexes;
  uint32_t count;
};

// Null when the bank has no animations (or no program data is loaded). The
// record stays valid until the program data is loaded again.
const OBJ_ANIME_TABLE* Obj_anime_table(uint32_t bank);
// Null when the bank has no hit-box list.
const OBJ_HIT_LIST* Obj_hit_list(uint32_t bank);
// Animation n's script offset, 0 when there is none.
uint32_t Obj_anime_script(const OBJ_ANIME_TABLE* table, uint32_t n);
uint16_t Obj_hit_index(const OBJ_HIT_LIST* list, uint32_t k);
// The script blob (null and 0 without program data).
const uint8_t* Anime_scripts(uint32_t* size);

// Palette `palette` of constant bank `bank` (below 6): its 16 colours, or
// null when the program data gives none.
const uint8_t* Palette_bank_colors(uint32_t bank, uint32_t palette);
