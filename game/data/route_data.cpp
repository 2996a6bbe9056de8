// Route_Table: the scroll routes, read and checked at load.
#include "game/data/route_data.h"

#include "game/data/data_lists.h"

namespace {

// Checks the scroll routes at load and then gives out pointers to their stored records. Each
// accepted route starts at 0, rises strictly and closes with a shape of -1, so a reader can walk
// it to its end record.
constexpr uint32_t kOffsetAt = 0, kCountAt = 4, kEndAt = 6;
constexpr uint32_t kMaxSegments = 256;

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint32_t count = t.u16(n, kCountAt), offset = t.u32(n, kOffsetAt);
    if (count == 0 || count > kMaxSegments)
      return check.fail(n, "route %u: %u segments, a route has 1 to %u", n + 1, count, kMaxSegments);
    // The size covers the segments and the end record, 34 bytes for 3 segments. All later reads in
    // this pass stay inside that span.
    const uint8_t* r = t.blobAt(offset, count * kRouteSegBytes + kRouteEndBytes);
    if (!r)
      return check.fail(n, "route %u: %u segments at %u run past the table's %u bytes", n + 1, count, offset,
                        t.blobSize());
    if (Le_u16(r) != 0) return check.fail(n, "route %u: the first segment starts at %u, not 0", n + 1, Le_u16(r));
    for (uint32_t s = 0; s < count; ++s) {
      const uint8_t* seg = r + s * kRouteSegBytes;
      const int shape = Le_s16(seg + 2);
      if (shape < 0 || shape >= kRouteShapes)
        return check.fail(n, "route %u: segment %u has shape %d, not 0-35", n + 1, s, shape);
      // For the last segment this reads the end record's start, so the end too must lie past the
      // segment before it.
      const uint16_t next = Le_u16(seg + kRouteSegBytes);
      if (next <= Le_u16(seg))
        return check.fail(n, "route %u: segment %u starts at %u, not past segment %u's start %u", n + 1, s + 1, next, s,
                          Le_u16(seg));
    }
    const uint8_t* end = r + count * kRouteSegBytes;
    if (Le_s16(end + 2) != -1)
      return check.fail(n, "route %u: the end record's shape is %d, not -1", n + 1, Le_s16(end + 2));
    if (Le_u16(end) != t.u16(n, kEndAt))
      return check.fail(n, "route %u: the end record starts at %u, the row says %u", n + 1, Le_u16(end),
                        t.u16(n, kEndAt));
  }
}

}  // namespace

const TableDef kRouteTable{21, "Route_Table", 8, validate};

uint32_t Route_count() { return Prog_data().table(kRouteTable).rows(); }

const uint8_t* Route_records(uint32_t n, uint32_t* segments) {
  const TableView& t = Prog_data().table(kRouteTable);
  // Zero must be caught before n - 1 is formed, as the unsigned subtraction would wrap. On this
  // return *segments is left unwritten.
  if (n == 0 || n > t.rows()) return nullptr;
  const uint32_t count = t.u16(n - 1, kCountAt);
  if (segments) *segments = count;
  return t.blobAt(t.u32(n - 1, kOffsetAt), count * kRouteSegBytes + kRouteEndBytes);
}
