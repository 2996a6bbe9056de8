// Se_Table and the sound requests' other tables, read and checked at load.
#include "game/data/sound_data.h"

#include <cstring>

namespace {

// Checks the sound table and the remap list at load, then serves a whole copy of the first and
// single lookups in the second. The sound table must have exactly kSeRows rows, because the copy
// has that fixed size.
void validateRows(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() != kSeRows)
    return check.fail(TableCheck::kWholeTable, "%u rows, the sound numbers need %u", t.rows(), kSeRows);
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint8_t kind = t.u8(n, SeRow::kKind);
    if (kind > kSeKindVoice) return check.fail(n, "kind %u, the kinds are 0 to 3", kind);
    // Read as signed, so 0xFF is -1 and is refused for a voice. Rows of other kinds may hold any
    // number here.
    const int voice = static_cast<int8_t>(t.u8(n, SeRow::kNumber));
    if (kind == kSeKindVoice && (voice < 0 || voice >= kVoiceCount))
      return check.fail(n, "voice number %d, the voices are 0 to %d", voice, kVoiceCount - 1);
  }
}

void validateRemaps(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint8_t set = t.u8(r, 0);
    const uint16_t from = t.u16(r, 2), to = t.u16(r, 4);
    if (set < 1 || set >= kSoundSets)
      return check.fail(r, "sound set %u, the lists are sets 1 to %d", set, kSoundSets - 1);
    if (from < kSeRemapFirst || from > kSeLast)
      return check.fail(r, "number %u is remapped, only %d to %d are", from, kSeRemapFirst, kSeLast);
    if (to < 1 || to > kSeLast) return check.fail(r, "number %u played instead, the sounds are 1 to %d", to, kSeLast);
  }
}

}  // namespace

const TableDef kSeTable{0x42, "Se_Table", kSeRowSize, validateRows};
const TableDef kSeRemapTable{0x43, "Se_Remap_Table", 6, validateRemaps};

// The caller's buffer must hold kSeRows * kSeRowSize bytes. It is filled in both cases, with zeros
// when false is returned.
bool Se_table_copy(uint8_t* table) {
  const TableView& t = Prog_data().table(kSeTable);
  if (t.rows() != kSeRows) {
    std::memset(table, 0, kSeRows * kSeRowSize);
    return false;
  }
  std::memcpy(table, t.row(0), kSeRows * kSeRowSize);
  return true;
}

// The first matching row wins, as the load does not refuse repeats, and the result is not looked
// up again. Set 0 has no rows, so its numbers come back unchanged.
uint16_t Se_remap(int set, uint16_t n) {
  const TableView& t = Prog_data().table(kSeRemapTable);
  for (uint32_t r = 0; r < t.rows(); ++r)
    if (t.u8(r, 0) == set && t.u16(r, 2) == n) return t.u16(r, 4);
  return n;
}
