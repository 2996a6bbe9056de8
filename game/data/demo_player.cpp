// Demo_Player_Table: the players the demo stages place, read and checked at load.
#include "game/data/demo_player.h"

namespace {

// Finds the two players of a demo stage's area by a linear search over the rows. The check at load
// refuses a second row for the same stage and area, so the first match is the only one.
constexpr uint32_t kDemoAt = 0, kAreaAt = 1, kPlayer1At = 2, kPlayer2At = 4;

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint8_t demo = t.u8(n, kDemoAt), area = t.u8(n, kAreaAt);
    if (demo >= kDemoStages) return check.fail(n, "demo stage %u, there are %u", demo, kDemoStages);
    // Only earlier rows are compared, so a repeat is reported at the later row.
    for (uint32_t m = 0; m < n; ++m)
      if (t.u8(m, kDemoAt) == demo && t.u8(m, kAreaAt) == area)
        return check.fail(n, "demo stage %u area %u again (row %u has it)", demo, area, m);
  }
}

}  // namespace

const TableDef kDemoPlayerTable{0x52, "Demo_Player_Table", 6, validate};

bool Demo_Player_Table(uint32_t demo, uint32_t area, uint16_t pair[2]) {
  // Set before the search, so the pair reads as absent on the false return too.
  pair[0] = pair[1] = 0x8000;
  const TableView& t = Prog_data().table(kDemoPlayerTable);
  for (uint32_t n = 0; n < t.rows(); ++n)
    if (t.u8(n, kDemoAt) == demo && t.u8(n, kAreaAt) == area) {
      pair[0] = t.u16(n, kPlayer1At);
      pair[1] = t.u16(n, kPlayer2At);
      return true;
    }
  return false;
}
