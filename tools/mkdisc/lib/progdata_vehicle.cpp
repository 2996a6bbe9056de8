// The vehicles' records. Mount_Record_Table: a row is the six signed offsets
// "GUNX GUNY GRENADEX GRENADEY MUZZLEX MUZZLEY". Anchor_Record_Table: a row is
// "X Y".
#include "game/data/mount_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void offsets(RowReader& in, TableOut& out, int count) {
  for (int i = 0; i < count; ++i) out.put8(static_cast<uint8_t>(in.integer(-128, 127, "offset")));
  in.end();
}

void mountRow(RowReader& in, TableOut& out) { offsets(in, out, 6); }
void anchorRow(RowReader& in, TableOut& out) { offsets(in, out, 2); }

}  // namespace

extern const ProgTableWriter kMountRecordWriter{&kMountRecordTable, mountRow};
extern const ProgTableWriter kAnchorRecordWriter{&kAnchorRecordTable, anchorRow};

}  // namespace mkdisc
