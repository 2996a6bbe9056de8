// The registry of the program's tables: one line per table, validated in this
// order (a table whose rows point into another comes after it). Ids are
// unique; the next free one is 2.
#include "game/data/demo_data.h"
#include "game/data/progdata.h"

namespace {

const TableDef* const kTables[] = {
    &kDemoDataTable,
};

}  // namespace

std::span<const TableDef* const> Prog_tables() { return kTables; }
