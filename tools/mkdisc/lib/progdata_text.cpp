// The text layer's tables. Fix_Char_Table: a row is a mode ("H", "K", "h" or
// "k"), the value of every code not given, then runs of three values: first
// code, count, the first code's value (each further code of the run takes the
// next value). Fix_Kanji_Table: a row is a tile and a two-byte code.
#include <array>

#include "game/data/fix_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void charRow(RowReader& in, TableOut& out) {
  const std::string mode = in.text();
  if (mode.size() != 1) in.fail("a mode is one character, not \"" + mode + "\"");
  std::array<uint16_t, kFixCharCodes> values;
  values.fill(in.u16());
  while (!in.done()) {
    const uint8_t first = in.u8();
    const uint16_t count = in.u16();
    const uint16_t value = in.u16();
    if (first + count > static_cast<int>(kFixCharCodes)) in.fail("a run past code 255");
    for (uint16_t i = 0; i < count; ++i) values[first + i] = static_cast<uint16_t>(value + i);
  }
  out.put8(static_cast<uint8_t>(mode[0]));
  out.put8(0);
  for (uint16_t v : values) out.put16(v);
}

void kanjiRow(RowReader& in, TableOut& out) {
  out.put16(in.u16());
  out.put16(in.u16());
}

}  // namespace

extern const ProgTableWriter kFixCharWriter{&kFixCharTable, charRow};
extern const ProgTableWriter kFixKanjiWriter{&kFixKanjiTable, kanjiRow};

}  // namespace mkdisc
