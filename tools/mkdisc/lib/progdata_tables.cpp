// The tables mkdisc writes: one line per table, beside the program's own
// registry (game/data/tables.cpp).
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

extern const ProgTableWriter kDemoDataWriter;

namespace {

const ProgTableWriter* const kWriters[] = {
    &kDemoDataWriter,
};

}  // namespace

std::span<const ProgTableWriter* const> progTableWriters() { return kWriters; }

}  // namespace mkdisc
