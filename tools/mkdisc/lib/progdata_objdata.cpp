// The object banks' tables: animation scripts (a row is one animation in the
// assembler's mnemonics, or `null`), hit-box lists, the banks' ranges, the
// constant palettes and the player characters' set rows.
#include "game/common/le.h"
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
  std::vector<AnimeBlockFault> faults;
  const std::vector<uint8_t> script = assembleAnimeScript(in, &faults);
  if (script.empty()) in.fail("an empty script (write null for no animation)");
  for (const AnimeBlockFault& f : faults) out.note(in.where(), "offset " + std::to_string(f.offset) + ": " + f.text);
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

// A noted script names its bank and the animation's number in it.
void scriptsFinish(const ProgImage& image, const ProgTable& table) {
  if (table.notes.empty()) return;
  const ProgNote& n = table.notes.front();
  std::string place = "animation row " + std::to_string(n.row) + " (no bank)";
  for (const ProgTable& t : image.tables) {
    if (t.id != kObjBankDataTable.id) continue;
    for (uint32_t b = 0; (b + 1) * kObjBankDataTable.rowSize <= t.rows.size(); ++b) {
      const uint8_t* r = t.rows.data() + b * kObjBankDataTable.rowSize;
      const uint32_t first = Le_u32(r), count = Le_u32(r + 4);
      if (n.row >= first && n.row - first < count)
        place = "bank " + std::to_string(b) + ", animation " + std::to_string(n.row - first);
    }
  }
  throw ProgDataError(n.where + place + ", " + n.text);
}

}  // namespace

extern const ProgTableWriter kAnimeScriptWriter{&kAnimeScriptTable, scriptRow, scriptsFinish};
extern const ProgTableWriter kHitBoxListWriter{&kHitBoxListTable, hitRow};
extern const ProgTableWriter kObjBankDataWriter{&kObjBankDataTable, bankRow};
extern const ProgTableWriter kPaletteBankWriter{&kPaletteBankTable, paletteRow};

}  // namespace mkdisc
