// The tables mkdisc writes: one line per table, beside the program's own
// registry (game/data/tables.cpp).
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

// These declarations must match the definitions in the tables' own files in name, type and
// namespace. The definitions there say `extern` too, since a const object would otherwise stay
// local to its file.
extern const ProgTableWriter kDemoDataWriter;
extern const ProgTableWriter kHitDefWriter;
extern const ProgTableWriter kAnimeScriptWriter;
extern const ProgTableWriter kHitBoxListWriter;
extern const ProgTableWriter kObjBankDataWriter;
extern const ProgTableWriter kPaletteBankWriter;
extern const ProgTableWriter kGeoMapWriter;
extern const ProgTableWriter kLevelWriter;
extern const ProgTableWriter kEnemyKindWriter;
extern const ProgTableWriter kMotionScriptWriter;
extern const ProgTableWriter kMenuSpriteWriter;
extern const ProgTableWriter kTitleTexWriter;
extern const ProgTableWriter kRollCreditWriter;
extern const ProgTableWriter kRollChainWriter;
extern const ProgTableWriter kRollTexWriter;
extern const ProgTableWriter kBannerLetterWriter;
extern const ProgTableWriter kPrisonerNameWriter;
extern const ProgTableWriter kRankTextWriter;
extern const ProgTableWriter kFixCharWriter;
extern const ProgTableWriter kFixKanjiWriter;
extern const ProgTableWriter kSeWriter;
extern const ProgTableWriter kSeRemapWriter;
extern const ProgTableWriter kDemoPlayerWriter;
// The stage tables' writers, all defined in progdata_stage.cpp.
extern const ProgTableWriter kCollisionMapWriter, kLayerScriptWriter, kRouteWriter, kBgAnimSetWriter, kBgAreaWriter,
    kBgArea7Writer, kBgWriteWriter, kBgDigMaskWriter, kItemKindWriter, kRoutePointSetWriter, kRoutePointWriter,
    kScrollScriptWriter, kStageWriter;
extern const ProgTableWriter kMotionRowWriter;
extern const ProgTableWriter kPlayerMotionMapWriter;
extern const ProgTableWriter kMountRecordWriter, kAnchorRecordWriter;

namespace {

// A declaration above is not enough: progTableWriters hands out just what is listed here, so a new
// table needs its writer in both places. The entries are plain addresses, fixed before any code
// runs, so the list does not depend on the order in which the files' objects are initialized. Each
// points at a named object, so none is null.
const ProgTableWriter* const kWriters[] = {
    &kDemoDataWriter,     &kHitDefWriter,       &kAnimeScriptWriter, &kHitBoxListWriter,  &kObjBankDataWriter,
    &kPaletteBankWriter,  &kGeoMapWriter,       &kLevelWriter,       &kEnemyKindWriter,   &kMotionScriptWriter,
    &kMenuSpriteWriter,   &kTitleTexWriter,     &kRollCreditWriter,  &kRollChainWriter,   &kRollTexWriter,
    &kCollisionMapWriter, &kLayerScriptWriter,  &kRouteWriter,       &kBgAnimSetWriter,   &kBgAreaWriter,
    &kBgArea7Writer,      &kBgWriteWriter,      &kBgDigMaskWriter,   &kItemKindWriter,    &kRoutePointSetWriter,
    &kRoutePointWriter,   &kScrollScriptWriter, &kStageWriter,       &kFixCharWriter,     &kFixKanjiWriter,
    &kSeWriter,           &kSeRemapWriter,      &kDemoPlayerWriter,  &kMotionRowWriter,   &kPlayerMotionMapWriter,
    &kBannerLetterWriter, &kPrisonerNameWriter, &kRankTextWriter,    &kMountRecordWriter, &kAnchorRecordWriter,
};

}  // namespace

// The span takes its length from the array, so adding an entry needs no count to be changed. It
// copies nothing and owns nothing; the array lives as long as the program, so callers may keep the
// span.
std::span<const ProgTableWriter* const> progTableWriters() { return kWriters; }

}  // namespace mkdisc
