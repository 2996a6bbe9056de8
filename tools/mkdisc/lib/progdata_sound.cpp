// The sound requests' tables. Se_Table: a row is the fields of one sound
// number in row order, the zero bytes left out: driver byte 0, driver byte 1,
// bank, number, kind, volume, pan, pitch, target volume, target pan, target
// pitch, volume ramp, pan ramp, pitch ramp. Se_Remap_Table: a row is a set,
// the number remapped and the number played instead.
#include "game/data/sound_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

// A signed byte, written as its 8 bits.
uint8_t s8(RowReader& in) {
  const int16_t v = in.s16();
  if (v < -128 || v > 127) in.fail("value " + std::to_string(v) + " does not fit a signed byte");
  return static_cast<uint8_t>(v);
}

void seRow(RowReader& in, TableOut& out) {
  out.put8(in.u8());
  out.put8(in.u8());
  out.put8(s8(in));   // bank
  out.put8(s8(in));   // number
  out.put8(in.u8());  // kind
  out.put8(s8(in));   // volume
  out.put8(s8(in));   // pan
  out.put8(0);
  out.put16(static_cast<uint16_t>(in.s16()));  // pitch
  out.put8(s8(in));                            // target volume
  out.put8(s8(in));                            // target pan
  out.put16(static_cast<uint16_t>(in.s16()));  // target pitch
  out.put16(0);
  for (int ramp = 0; ramp < 3; ++ramp) out.put32(static_cast<uint32_t>(in.s32()));
}

void remapRow(RowReader& in, TableOut& out) {
  out.put8(in.u8());
  out.put8(0);
  out.put16(in.u16());
  out.put16(in.u16());
}

}  // namespace

extern const ProgTableWriter kSeWriter{&kSeTable, seRow};
extern const ProgTableWriter kSeRemapWriter{&kSeRemapTable, remapRow};

}  // namespace mkdisc
