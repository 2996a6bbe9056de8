// The front-end screens' program data: their sprite lists and templates, and
// the six texture blocks of the coin-check title.
//
// Tables (little-endian rows):
//   Menu_Sprite_Table  row: list number (32-bit), then one MENU_SPRITE's 14
//                      words (floats as their bit patterns); a list's entries
//                      are its rows in table order, ended by an entry whose
//                      state is -2
//   Title_Tex_Table    6 rows: blob offset, length (32-bit each) of a
//                      0x4800-byte VQ block
//
// The load refuses a list without its end marker inside its cap, one shorter
// than its screen addresses, rows after the end marker, and a texture slot
// outside 0-63.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"
#include "game/data/progdata.h"

enum MenuListId : uint32_t {
  kListPublisherLogo,
  kListDistributorLogo,
  kListTitle,  // the template of the title and the coin-check title
  kListRating,
  kListGameOver,   // the game over screen's template
  kListScoreRank,  // the score rank screen's template
  kListSelect,
  kListSelectTemplates,
  kListSoundLogo,  // the sound middleware's logo
  kListAllOver,    // the mission all-over screen's template
  kListStaffRoll,  // the staff roll's template: bars, bands, credits, closing pictures
  kMenuLists
};

struct MenuListShape {
  const char* name;
  int cap;        // the end marker's index is at most this
  int addressed;  // entries the screen reads or writes by number
};
const MenuListShape& Menu_list_shape(uint32_t list);

// The staff roll's template: bars, bands and credit slots (entries 0-37, the
// roll list), then the three closing pictures' six pieces each (38-55); the
// credit pictures may follow.
constexpr int kRollTemplateEntries = 56;

constexpr int kTitleTexBlocks = 6;
constexpr uint32_t kTitleTexBlockBytes = 0x4800;

extern const TableDef kMenuSpriteTable;
extern const TableDef kTitleTexTable;

// Entries of the list in the table before its end marker (validators).
int Menu_list_rows(const TableView& table, uint32_t list);

// Checks a table of 0x4800-byte texture blocks: `count` rows of blob offset
// and length, each block inside the blob (validators).
void Menu_blocks_check(const TableView& table, uint32_t count, const char* user, TableCheck& check);

// Copies the list, end marker included, into out (room for cap + 1 entries);
// the entries copied less the marker. Without program data out holds only
// the end marker and 0 comes back.
int Menu_list_fetch(uint32_t list, MENU_SPRITE* out);
// Coin-check title block n (kTitleTexBlockBytes), null without program data.
const uint8_t* Title_tex_block(uint32_t n);
