// Collision_Map_Table: the collision layers' cell maps, read and checked at load.
#include "game/data/collision_data.h"

#include "game/data/data_lists.h"

namespace {

// Checks at load that each map's entries lie in the blob and that every column's cells lie within
// those entries, then hands out maps by number. Map numbers start at 1 while rows start at 0, and
// the failure messages use map numbers. A CollisionMap borrows its cells from the table and does
// not own them.
constexpr uint32_t kWidthAt = 0, kHeightAt = 2, kOffsetAt = 4, kEntriesAt = 8;
// Wider than any stage: a column index must stay a signed 16-bit value.
constexpr uint32_t kMaxSide = 0x800;

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint32_t w = t.u16(n, kWidthAt), h = t.u16(n, kHeightAt);
    const uint32_t offset = t.u32(n, kOffsetAt), entries = t.u32(n, kEntriesAt);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
      return check.fail(n, "map %u: a map of %u x %u, each side 1 to %u", n + 1, w, h, kMaxSide);
    // The 64-bit comparison comes first so that entries * 2 cannot wrap in the second test:
    // 0x80000000 entries would otherwise become 0 bytes.
    if (uint64_t{entries} * 2 > t.blobSize() || !t.blobHas(offset, entries * 2))
      return check.fail(n, "map %u: %u cell entries at %u run past the table's %u bytes", n + 1, entries, offset,
                        t.blobSize());
    // The loop below reads 2 x w column offsets, so they must fit first.
    if (entries < 2 * w)
      return check.fail(n, "map %u: %u entries cannot hold the %u column offsets", n + 1, entries, 2 * w);
    const uint8_t* cells = t.blobAt(offset, entries * 2);
    for (uint32_t c = 0; c < 2 * w; ++c) {
      // Offsets count from their own entry: column 3 holding 50 starts at entry 53, and with h =
      // 10 needs at least 73 entries.
      const uint32_t first = c + Le_u16(cells + 2 * c);
      if (uint64_t{first} + 2 * h > entries)
        return check.fail(n, "map %u: column %u's %u cells from entry %u run past the map's %u entries", n + 1, c,
                          2 * h, first, entries);
    }
  }
}

}  // namespace

const TableDef kCollisionMapTable{20, "Collision_Map_Table", 12, validate};

uint32_t Collision_maps() { return Prog_data().table(kCollisionMapTable).rows(); }

bool Collision_map(uint32_t n, CollisionMap* map) {
  const TableView& t = Prog_data().table(kCollisionMapTable);
  // Zero is refused before the subtraction, which would wrap. Either refusal leaves *map
  // untouched.
  if (n == 0 || n > t.rows()) return false;
  const uint32_t row = n - 1;
  map->width = t.u16(row, kWidthAt);
  map->height = t.u16(row, kHeightAt);
  map->entries = t.u32(row, kEntriesAt);
  map->cells = t.blobAt(t.u32(row, kOffsetAt), map->entries * 2);
  return map->cells != nullptr;
}
