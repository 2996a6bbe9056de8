// Demo_Player_Table: a row is "DEMO AREA PLAYER1 PLAYER2".
#include "game/data/demo_player.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void demoPlayerRow(RowReader& in, TableOut& out) {
  out.put8(static_cast<uint8_t>(in.integer(0, kDemoStages - 1, "demo stage")));
  out.put8(in.u8());
  out.put16(in.u16());
  out.put16(in.u16());
  in.end();
}

}  // namespace

extern const ProgTableWriter kDemoPlayerWriter{&kDemoPlayerTable, demoPlayerRow};

}  // namespace mkdisc
