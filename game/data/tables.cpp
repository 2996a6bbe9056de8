// The registry of the program's tables: one line per table, validated in this
// order (a table whose rows point into another comes after it). Ids are
// unique; the next free one is 9 (0x30-0x32 are taken; the text layer's and
// the sound requests' tables take 0x40-0x43, the screens' 0x50-0x51, the demo
// players' 0x52).
#include "game/data/demo_data.h"
#include "game/data/demo_player.h"
#include "game/data/enemy_kind.h"
#include "game/data/fix_data.h"
#include "game/data/geo_map_data.h"
#include "game/data/hit_def.h"
#include "game/data/level_data.h"
#include "game/data/menu_data.h"
#include "game/data/motion_data.h"
#include "game/data/objdata.h"
#include "game/data/progdata.h"
#include "game/data/sound_data.h"

namespace {

const TableDef* const kTables[] = {
    &kDemoDataTable,  &kHitDefTable,  &kAnimeScriptTable, &kHitBoxListTable, &kObjBankDataTable,  &kPaletteBankTable,
    &kPlayerSetTable, &kGeoMapTable,  &kLevelTable,       &kEnemyKindTable,  &kMotionScriptTable, &kMenuSpriteTable,
    &kTitleTexTable,  &kFixCharTable, &kFixKanjiTable,    &kSeTable,         &kSeRemapTable,      &kDemoPlayerTable,
};

}  // namespace

std::span<const TableDef* const> Prog_tables() { return kTables; }
