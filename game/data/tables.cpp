// The registry of the program's tables: one line per table, validated in this
// order (a table whose rows point into another comes after it). Ids are
// unique; the next free one is 9 (0x30-0x32 are taken; the stage tables take
// 20-32, the text layer's and the sound requests' 0x40-0x43, the screens'
// 0x50-0x51, 0x53-0x55 and 0x58-0x5A, the demo players' 0x52, the player motions' 0x60-0x61,
// the vehicles' records 0x70-0x71).
#include "game/data/banner_data.h"
#include "game/data/bg_data.h"
#include "game/data/collision_data.h"
#include "game/data/demo_data.h"
#include "game/data/demo_player.h"
#include "game/data/enemy_kind.h"
#include "game/data/fix_data.h"
#include "game/data/geo_map_data.h"
#include "game/data/hit_def.h"
#include "game/data/level_data.h"
#include "game/data/menu_data.h"
#include "game/data/motion_data.h"
#include "game/data/mount_data.h"
#include "game/data/objdata.h"
#include "game/data/player_motion.h"
#include "game/data/prisoner_names.h"
#include "game/data/progdata.h"
#include "game/data/rank_texts.h"
#include "game/data/roll_data.h"
#include "game/data/route_data.h"
#include "game/data/route_point_data.h"
#include "game/data/script_data.h"
#include "game/data/sound_data.h"
#include "game/data/stage_data.h"

namespace {

const TableDef* const kTables[] = {
    &kDemoDataTable,
    &kHitDefTable,
    &kAnimeScriptTable,
    &kHitBoxListTable,
    &kObjBankDataTable,
    &kPaletteBankTable,
    &kGeoMapTable,
    &kLevelTable,
    &kEnemyKindTable,
    &kMotionScriptTable,
    &kMenuSpriteTable,
    &kTitleTexTable,
    &kRollCreditTable,
    &kRollChainTable,
    &kRollTexTable,
    &kBannerLetterTable,
    &kPrisonerNameTable,
    &kRankTextTable,
    // The stages: maps and scripts first, the stage records last.
    &kCollisionMapTable,
    &kLayerScriptTable,
    &kRouteTable,
    &kBgAnimSetTable,
    &kBgAreaTable,
    &kBgArea7Table,
    &kBgWriteTable,
    &kBgDigMaskTable,
    &kItemKindList,
    &kRoutePointSetTable,
    &kRoutePointTable,
    &kScrollScriptTable,
    &kStageTable,
    &kFixCharTable,
    &kFixKanjiTable,
    &kSeTable,
    &kSeRemapTable,
    &kDemoPlayerTable,
    &kMotionRowTable,
    &kPlayerMotionMapTable,
    &kMountRecordTable,
    &kAnchorRecordTable,
};

}  // namespace

std::span<const TableDef* const> Prog_tables() { return kTables; }
