// The object banks' tables: animation scripts (a row is one animation in the
// assembler's mnemonics, or `null`), hit-box lists, the banks' ranges, the
// constant palettes and the player characters' set rows.
#include "game/data/objdata.h"
#include "tools/mkdisc/lib/anime_asm.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void scriptRow(RowReader& in, TableOut& out) {
  if (in.peekWord() == "null") {
    in.word();
    out.put32(0);
    return;
  }
  const std::vector<uint8_t> script = assembleAnimeScript(in);
  if (script.empty()) in.fail("an empty script (write null for no animation)");
  // Offset 0 of the blob is reserved: it stands for no animation.
  if (out.blobSize() == 0) out.blobAdd({0});
  out.put32(out.blobAdd(script));
}

void hitRow(RowReader& in, TableOut& out) { out.put16(in.u16()); }

void bankRow(RowReader& in, TableOut& out) {
  for (int i = 0; i < 4; ++i) out.put32(in.u32());
}

void paletteRow(RowReader& in, TableOut& out) {
  out.put16(in.u16());
  out.put16(in.u16());
  for (int i = 0; i < kPalColors; ++i) out.put16(in.u16());
}

void playerSetRow(RowReader& in, TableOut& out) {
  out.put8(in.u8());
  out.put8(in.u8());
  out.put16(in.u16());
}

}  // namespace

extern const ProgTableWriter kAnimeScriptWriter{&kAnimeScriptTable, scriptRow};
extern const ProgTableWriter kHitBoxListWriter{&kHitBoxListTable, hitRow};
extern const ProgTableWriter kObjBankDataWriter{&kObjBankDataTable, bankRow};
extern const ProgTableWriter kPaletteBankWriter{&kPaletteBankTable, paletteRow};
extern const ProgTableWriter kPlayerSetWriter{&kPlayerSetTable, playerSetRow};

}  // namespace mkdisc
